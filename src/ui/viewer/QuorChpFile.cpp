/*
 * Stores a list of named presets as one section of an INI file and reads it back. Preset names
 * become keys, so characters that INI syntax would misread are percent-encoded on saving and
 * decoded on loading.
 */
#include "ui/viewer/QuorChpFile.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChanPresetList.h"
#include "platform/IniFile.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace QuorChpFile {

namespace {
// Two upper-case hex digits after a percent sign: "=" (0x3D) becomes "%3D".
QString percent(QChar c)
{
    return QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

QString EncodeName(const QString &AName, bool AEncodeCase)
{
    QString out;
    out.reserve(AName.size());
    for (qsizetype i = 0; i < AName.size(); ++i) {
        const QChar c = AName.at(i);
        // These two have a meaning only at the start of a line, so "a;b" stays as it is while ";b"
        // becomes "%3Bb".
        const bool lead = i == 0 && (c == u';' || c == u'[');
        // Limited to ASCII because decoding reads the escapes as UTF-8 bytes, which match the
        // character code only below 128.
        const bool upper = AEncodeCase && c.unicode() < 128 && c.isUpper();
        out += (c == u'=' || c == u'%' || lead || upper) ? percent(c) : QString(c);
    }
    return out;
}

QString DecodeName(const QString &AKey)
{
    if (!AKey.contains(u'%'))
        return AKey;
    return QUrl::fromPercentEncoding(AKey.toUtf8());
}

void Save(const QString &AFileName, const TQuorChanPresetList &AList)
{
    if (QFileInfo::exists(AFileName))
        throw EQuorAppView(QStringLiteral("File already exists."));
    TIniFile ini(AFileName);
    QSet<QString> keys;
    for (int i = 0; i < AList.Count(); ++i) {
        const TQuorChanPreset *p = AList.GetItem(i);
        QString key = EncodeName(p->Name());
        // INI keys ignore letter case: a twin of an earlier name keeps its letters encoded.
        if (keys.contains(key.toLower()))
            key = EncodeName(p->Name(), true);
        keys.insert(key.toLower());
        ini.WriteString(AList.Section(), key, p->PresetText());
    }
    ini.UpdateFile();
}

int Load(const QString &AFileName, const QString &ASection, TQuorChanPresetList &AList)
{
    // The old content is gone even if reading fails afterwards.
    AList.Clear();
    const TIniFile ini(AFileName, MaxFileBytes);
    const QStringList keys = ini.ReadSection(ASection);
    std::vector<std::unique_ptr<TQuorChanPreset>> read;
    read.reserve(std::size_t(keys.size()));
    try {
        for (const QString &key : keys)
            read.push_back(TQuorChanPreset::CreateFromStr(DecodeName(key), ini.ReadString(ASection, key)));
    } catch (...) {
        AList.AddMany(std::move(read));  // what was read before the failure, as one by one
        throw;
    }
    AList.AddMany(std::move(read)); // a name already listed stays out
    // Counts the keys read, not the presets kept: five keys with one repeated name return 5, while
    // the list holds 4.
    return int(keys.size());
}

} // namespace QuorChpFile
