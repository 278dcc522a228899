/*
 * Keeps the graph templates as a list in memory and carries it to and from an ini index in the
 * template folder. Loading clears the list, reads a count and walks the numbered sections, putting
 * in the built-in entry when the first section is missing; saving rewrites the sections from the
 * list and drops the surplus ones. The current template is stored by name but held in memory as a
 * position, so loading has to turn one into the other. Each operation opens the index afresh under
 * the same size limit, and ini exceptions are logged here instead of reaching the caller.
 */
#include "graph/templates/TLightGraphPattern.h"

#include "model/QuorAppFolders.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPatterns, "quor.graph.templates")

namespace {

const QString secGeneral = QStringLiteral("General");
const QString keyCount = QStringLiteral("Count");
const QString keyDefault = QStringLiteral("Default");
const QString keyName = QStringLiteral("Name");
const QString keyLink = QStringLiteral("Link");

// An index is a short list: a count beyond this is damage, not a list to walk.
constexpr int MaxPatternCount = 100000;
// Room for MaxPatternCount entries with long links; a larger index is not read, nor
// overwritten by a list that does not hold it.
constexpr qint64 MaxIndexBytes = 32 * 1024 * 1024;

QString patternSection(int n) { return QStringLiteral("Pattern") + QString::number(n); }

// The last part of a link, whichever separator the machine that wrote it used.
QString linkFileName(const QString &link)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare "item3.gpn" is cut at 0 and comes
    // back whole. "D:\old\item3.gpn" also gives "item3.gpn"; a link that ends in a separator gives
    // an empty name.
    const qsizetype cut = std::max(link.lastIndexOf(u'/'), link.lastIndexOf(u'\\'));
    return link.mid(cut + 1);
}

std::unique_ptr<TIniFile> openIndex()
{
    try {
        return std::make_unique<TIniFile>(PatternIndexFile(), MaxIndexBytes);
    } catch (const EIniFileException &e) {
        qCWarning(lcPatterns, "%s", qUtf8Printable(e.message()));
        return nullptr;
    }
}

} // namespace

bool TLightGraphPatternInfo::IsDefault() const
{
    // Both parts must match: a user's template that is merely named "default" has another link and
    // stays editable.
    return Name == QLatin1String(DefaultPatternName) && Link == QLatin1String(DefaultPatternLink);
}

int TLightGraphPatternList::Add(const QString &AName, const QString &ALink)
{
    // Each entry is its own heap object, so a reference taken from Items survives later additions.
    // It does not survive Delete or Clear.
    m_items.push_back(std::make_unique<TLightGraphPatternInfo>(AName, ALink));
    return int(m_items.size()) - 1;
}

// DefaultIndex is left as it was, so the caller has to move it when an entry at or before it goes.
// The index must be valid, as erase does not check it.
void TLightGraphPatternList::Delete(int i) { m_items.erase(m_items.begin() + i); }

void TLightGraphPatternList::Clear()
{
    m_items.clear();
    DefaultIndex = -1;
}

const TLightGraphPatternInfo *TLightGraphPatternList::Current() const
{
    // The upper bound matters too: after a Delete, or on an empty list, DefaultIndex can point
    // past the end.
    return DefaultIndex >= 0 && DefaultIndex < Count() ? &Items(DefaultIndex) : nullptr;
}

int TLightGraphPatternList::IndexOfName(const QString &AName) const
{
    // The comparison is case-sensitive, and of several equal names the first one is found.
    for (int i = 0; i < Count(); ++i)
        if (Items(i).Name == AName)
            return i;
    return -1;
}

QString PatternFolder()
{
    QString base = QuorAppFolders::AppDataFolder;
    // Before the program's folders are set (tools, tests) the user's data folder serves,
    // never the current directory.
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u'/';
    return base + QStringLiteral("Graph/Pattern/");
}

QString PatternIndexFile() { return PatternFolder() + QStringLiteral("source.gpl"); }

QString PatternFilePath(const TLightGraphPatternInfo &AInfo)
{
    if (AInfo.Link == QLatin1String(DefaultPatternLink))
        return {};
    const QString &link = AInfo.Link;
    const bool absolute = QDir::isAbsolutePath(link);
    if (absolute && QFileInfo(link).isFile())
        return link;
    const QString name = linkFileName(link);
    // With "D:\old\item3.gpn" gone from its place, the template folder is tried for "item3.gpn",
    // so a copied data folder works without rewriting its index.
    const QString inFolder = name.isEmpty() ? QString() : PatternFolder() + name;
    if (!inFolder.isEmpty() && QFileInfo(inFolder).isFile())
        return inFolder;
    // A relative link never names a file of the current directory.
    return absolute ? link : inFolder;
}

void AddDefaultPattern(int &ACount)
{
    try {
        TIniFile index(PatternIndexFile(), MaxIndexBytes);
        index.WriteInteger(secGeneral, keyCount, ACount + 1);
        // True only when the count was 0: the built-in entry then also becomes the stored current
        // one. With entries already counted, the stored current name is kept.
        if (ACount + 1 == 1)
            index.WriteString(secGeneral, keyDefault, QLatin1String(DefaultPatternName));
        index.WriteString(patternSection(0), keyName, QLatin1String(DefaultPatternName));
        index.WriteString(patternSection(0), keyLink, QLatin1String(DefaultPatternLink));
        index.UpdateFile();
    } catch (const EIniFileException &e) {
        qCWarning(lcPatterns, "%s", qUtf8Printable(e.message()));
    }
    // The count grows even when the write failed, so the loop in LoadPatternList still runs and
    // gives the built-in entry in memory.
    ++ACount;
}

void LoadPatternList(TLightGraphPatternList &AList)
{
    AList.Clear();
    QDir().mkpath(PatternFolder());
    const std::unique_ptr<TIniFile> index = openIndex();
    int count = 0;
    QString defaultName;
    if (index && index->SectionExists(secGeneral)) {
        // A negative count becomes 0 and so leads to the built-in entry; 5000000 is cut to 100000.
        count = std::clamp(index->ReadInteger(secGeneral, keyCount, 0), 0, MaxPatternCount);
        defaultName = index->ReadString(secGeneral, keyDefault);
    }
    if (count == 0 || !index || !index->SectionExists(patternSection(0)))
        AddDefaultPattern(count);
    for (int n = 0; n < count; ++n) {
        const QString section = patternSection(n);
        if (index && index->SectionExists(section)) {
            const QString link = index->ReadString(section, keyLink);
            if (link.isEmpty())
                continue;  // an entry without a file is dropped
            // List position and section number can differ: if Pattern1 has no link, Pattern2 lands
            // at position 1. The position returned by Add is therefore the one to remember, and
            // the first entry of a matching name wins.
            const int at = AList.Add(index->ReadString(section, keyName), link);
            // The current entry is known by its place in the list, not by its section.
            if (AList.Items(at).Name == defaultName && AList.DefaultIndex < 0)
                AList.DefaultIndex = at;
        } else if (n == 0) {
            const int at = AList.Add(QLatin1String(DefaultPatternName), QLatin1String(DefaultPatternLink));
            if (defaultName == QLatin1String(DefaultPatternName) && AList.DefaultIndex < 0)
                AList.DefaultIndex = at;
        }
    }
    // Reached when the stored name is missing or matches no entry, as on a first start without an
    // index: the first entry becomes current. If the list is empty, Current still returns nullptr
    // because 0 is not below the count.
    if (AList.DefaultIndex < 0 || AList.DefaultIndex >= AList.Count())
        AList.DefaultIndex = 0;
}

bool SavePatternList(const TLightGraphPatternList &AList)
{
    try {
        QDir().mkpath(PatternFolder());
        TIniFile index(PatternIndexFile(), MaxIndexBytes);
        index.WriteInteger(secGeneral, keyCount, AList.Count());
        const TLightGraphPatternInfo *current = AList.Current();
        index.WriteString(secGeneral, keyDefault, current ? current->Name : QString());
        // Sections are numbered by list position, so gaps skipped while loading are closed here.
        for (int n = 0; n < AList.Count(); ++n) {
            index.WriteString(patternSection(n), keyName, AList.Items(n).Name);
            index.WriteString(patternSection(n), keyLink, AList.Items(n).Link);
        }
        // Entries past the list (a deleted template's) would come back with a larger count.
        static const QRegularExpression entry(QStringLiteral("^Pattern(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
        // With three entries left of four, Pattern3 is erased because 3 >= 3. The anchored
        // expression leaves General and sections of other names alone.
        for (const QString &section : index.ReadSections()) {
            const QRegularExpressionMatch m = entry.match(section);
            if (m.hasMatch() && m.captured(1).toLongLong() >= AList.Count())
                index.EraseSection(section);
        }
        index.UpdateFile();
        return true;
    } catch (const EIniFileException &e) {
        qCWarning(lcPatterns, "%s", qUtf8Printable(e.message()));
        return false;
    }
}

QString NewPatternFileName()
{
    const QString folder = PatternFolder();
    // Numbers freed by deletion are used again: with item1 and item3 present the result is item2.
    // Nothing is created here, so a second call before the file is written returns the same name.
    for (int n = 1;; ++n) {
        const QString name = folder + QStringLiteral("item") + QString::number(n) + QStringLiteral(".gpn");
        if (!QFileInfo::exists(name))
            return name;
    }
}
