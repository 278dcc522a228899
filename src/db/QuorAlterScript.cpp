/*
 * Brings a database up through its versions by running the sections of an alter script, and
 * applies the one-off patches to databases at 9.0. RunAlterScript cuts the script into sections
 * with one TMarkerReader; a second reader on each section is passed from readVersions to
 * readPartsCount to runParts, and each continues where the one before stopped, so that order is
 * fixed. A malformed script or a failing part surfaces as the corrupted-script error, while a
 * patch failure ends in the log. Versions travel packed in a quint32 throughout.
 */
#include "db/QuorAlterScript.h"

#include "model/QuorExceptions.h"
#include "platform/ResourceStrings.h"

#include <QtMath>

namespace {

// Packs without masking, so both numbers must fit 16 bits: a larger major would spill into the
// minor. 16.1 becomes 16 | (1 << 16) = 65552.
constexpr quint32 ver(quint32 major, quint32 minor) { return major | (minor << 16); }

// Reads a script forward: each call returns the text up to the next marker and steps past it,
// or the rest of the text when the marker does not come again.
class TMarkerReader {
public:
    explicit TMarkerReader(QByteArray text) : m_text(std::move(text)) {}
    // A missing marker is not reported here. It moves the position to the end, so the next call
    // returns an empty array, and that is what the header checks of the callers notice.
    QByteArray UpTo(const QByteArray &marker)
    {
        const qsizetype at = m_text.indexOf(marker, m_pos);
        QByteArray r;
        if (at < 0) {
            r = m_text.mid(m_pos);
            m_pos = m_text.size();
        } else {
            r = m_text.mid(m_pos, at - m_pos);
            m_pos = at + marker.size();
        }
        return r;
    }

private:
    QByteArray m_text;
    qsizetype m_pos = 0;
};

bool isEmptyText(const QByteArray &t) { return t.trimmed().isEmpty(); }

QString withVersion(int id, quint32 v) { return rs(id).replace(QStringLiteral("%s"), VerToStr(v)); }

// Program exceptions carry their text as a QString; what() of the others is taken as UTF-8.
QString causeOf(const std::exception &e)
{
    if (auto q = dynamic_cast<const EQuorBase *>(&e))
        return q->message();
    return QString::fromUtf8(e.what());
}

struct TSectionHeader {
    quint32 From = 0;
    quint32 To = 0;
};

// Leaves the reader just behind "PARTS_CNT:", where readPartsCount goes on. The shortest version,
// "0.0", has three characters, hence the size tests. They also catch a missing marker: without
// "TO:", the from-text swallows the rest of the section and the to-text comes back empty.
TSectionHeader readVersions(TMarkerReader &section)
{
    section.UpTo("FROM:");
    const QByteArray fromText = section.UpTo("TO:");
    if (fromText.size() < 3)
        RaiseCorruptedAlterScript(QStringLiteral("Getting \"from: failed"));
    const QByteArray toText = section.UpTo("PARTS_CNT:");
    if (toText.size() < 3)
        RaiseCorruptedAlterScript(QStringLiteral("Getting \"to\" failed"));
    TSectionHeader h;
    h.From = StrToVerOrCorrupt(QString::fromUtf8(fromText));
    h.To = StrToVerOrCorrupt(QString::fromUtf8(toText));
    return h;
}

// Leaves the reader at the first part. Zero or a negative count passes here, but then the first
// non-blank part raises in runParts.
int readPartsCount(TMarkerReader &section)
{
    const QByteArray cntText = section.UpTo(kAlterHeaderEnd);
    if (cntText.isEmpty())
        RaiseCorruptedAlterScript(QStringLiteral("Getting \"parts count\" failed"));
    bool ok = false;
    const int cnt = cntText.trimmed().toInt(&ok);
    if (!ok)
        RaiseCorruptedAlterScript(QStringLiteral("Convert \"parts count\" to INT failed"));
    return cnt;
}

// The parts of one section, in one transaction.
void runParts(TMarkerReader &section, const TSectionHeader &h, int partsCnt, int sectionPercent,
              IQuorAlterTarget &target, const TUpgradeProgressEvent &progress)
{
    // Stands before the try, so a transaction that could not be started is not rolled back.
    target.BeginSection();
    try {
        int j = 0;
        // The first blank part ends the loop, whether it is the end of the section or just white
        // space between two markers.
        for (QByteArray part = section.UpTo(kAlterNextPart); !isEmptyText(part); part = section.UpTo(kAlterNextPart)) {
            // Tested before the part runs, so a surplus part is not executed. It also guarantees
            // that partsCnt is at least 1 where the progress below divides by it.
            if (j >= partsCnt)
                RaiseCorruptedAlterScript(QStringLiteral("Parts count is different then entered in \"parts count\" in header"));
            try {
                target.ExecScript(QString::fromUtf8(part));
            } catch (const std::exception &e) {
                // Wraps the cause with the versions and the part's number counted from 1; the
                // outer handler then rolls the section back before the error leaves.
                RaiseCorruptedAlterScript(QStringLiteral("Execution alter script part failed (From: %1 To: %2 Part: %3.)\r\n%4")
                                              .arg(VerToStr(h.From), VerToStr(h.To), QString::number(j + 1), causeOf(e)));
            }
            if (progress)
                progress(sectionPercent, qRound((j + 1) * 100.0 / partsCnt), withVersion(rsid::DbUpgradeUpgrading, h.From),
                         rs(rsid::DbUpgradePartDone).replace(QStringLiteral("%s"), QString::number(j + 1)));
            ++j;
        }
        // Inside the try, so that a failing commit is rolled back as well.
        target.CommitSection();
    } catch (...) {
        target.RollbackSection();
        throw;
    }
}

} // namespace

// The position in this list matters, not just the value: section i of a script is compared with
// entry i. A new version goes where its section stands in the script.
const QList<quint32> &UpgradeDbVerList()
{
    static const QList<quint32> list = {ver(0, 0),  ver(4, 0),  ver(4, 1),  ver(5, 0),  ver(6, 0),  ver(7, 0),
                                        ver(7, 1),  ver(8, 0),  ver(9, 0),  ver(10, 0), ver(11, 0), ver(12, 0),
                                        ver(13, 0), ver(14, 0), ver(15, 0), ver(16, 0), ver(16, 1), ver(17, 0),
                                        ver(18, 0), ver(19, 0), ver(20, 0), ver(20, 1)};
    return list;
}

QString VerToStr(quint32 AVersion)
{
    return QStringLiteral("%1.%2").arg(AVersion & 0xFFFF).arg(AVersion >> 16);
}

void RaiseCorruptedAlterScript(const QString &ADetail)
{
    throw EQuorApp(QStringLiteral("[Internal] TQuorDMBase.UpgradeDatabase - Corrupted ALTER SCRIPT (") + ADetail +
                   QLatin1Char(')'));
}

// The dot must have at least one character before it, so ".5" and "16" fail; "16.1.2" fails
// because "1.2" is no integer. The range test keeps each number within its 16 bits before ver()
// packs them.
quint32 StrToVerOrCorrupt(const QString &AText)
{
    const QString t = AText.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    bool ok1 = false, ok2 = false;
    const int major = dot > 0 ? t.left(dot).toInt(&ok1) : 0;
    const int minor = dot > 0 ? t.mid(dot + 1).toInt(&ok2) : 0;
    if (!ok1 || !ok2 || major < 0 || minor < 0 || major > 0xFFFF || minor > 0xFFFF)
        RaiseCorruptedAlterScript(QStringLiteral("inner proc StrToVer"));
    return ver(quint32(major), quint32(minor));
}

// Checks the place and from-version of each section it reaches, even one it then skips, so a
// script out of step with the version list raises even on an up-to-date database. Sections already
// committed stay committed when a later one raises.
void RunAlterScript(const QByteArray &AScript, bool AUseLimit, quint32 ALimitVersion, IQuorAlterTarget &ATarget,
                    const TUpgradeProgressEvent &AProgress)
{
    TMarkerReader script(AScript);
    const int count = ATarget.UpgradeVerCount();
    for (int s = 0;; ++s) {
        const QByteArray sectionText = script.UpTo(kAlterSplitter);
        if (isEmptyText(sectionText))
            return;
        TMarkerReader section(sectionText);
        const TSectionHeader h = readVersions(section);
        // Versions compare by major, then minor.
        auto key = [](quint32 v) { return (quint64(v & 0xFFFF) << 16) | (v >> 16); };
        // The packed form cannot be compared directly, since the minor sits in the high bits: 16.1
        // is 65552 but 17.0 is 17. The keys are 1048577 and 1114112, in the right order. The test
        // comes before the rest of the header is read, so sections beyond the limit are not
        // checked further.
        if (AUseLimit && key(ALimitVersion) < key(h.To))
            return;
        const int partsCnt = readPartsCount(section);
        if (s > count - 1)
            RaiseCorruptedAlterScript(QStringLiteral(
                "Upgrades in alter script file are different then entered int constant array UPGRADE_DB_VER_LIST"));
        if (!ATarget.IsUpgradeVerAt(s, h.From))
            RaiseCorruptedAlterScript(QStringLiteral(
                "\"From\" version is different then current in constant array UPGRADE_DB_VER_LIST"));
        // The share counts sections passed, skipped ones included: with 22 versions the first
        // section reports 5 percent and the last 100.
        const int sectionPercent = qRound((s + 1) * 100.0 / count);
        if (AProgress)
            AProgress(sectionPercent, 0, withVersion(rsid::DbUpgradeVerifying, h.From), QString());
        // Read anew for each section, because the section before may just have raised the version.
        // A database at 7.0 skips the sections from 0.0 to 6.0, runs the one from 7.0 and then
        // matches the next.
        if (ATarget.ReadDbVersion() == h.From)
            runParts(section, h, partsCnt, sectionPercent, ATarget, AProgress);
    }
}

// ---- patches ----

QString Patch90Batch()
{
    return QStringLiteral(
        "INSERT INTO keySensTypes (id_sens_type, description) VALUES\n"
        "  (65, 'Pt1000 temperature'), (66, 'Thermocouple K temperature'), (67, 'Thermocouple J temperature'),\n"
        "  (68, 'Dew point'), (69, 'Absolute humidity'), (70, 'Barometric pressure'),\n"
        "  (71, 'Differential pressure'), (72, 'Carbon dioxide');\n"
        "INSERT INTO keyPhysChanNumbers (id_phys_chan_number, description) VALUES\n"
        "  (65, '65th physical channel'), (66, '66th physical channel'), (67, '67th physical channel'),\n"
        "  (68, '68th physical channel'), (69, '69th physical channel'), (70, '70th physical channel'),\n"
        "  (71, '71st physical channel'), (72, '72nd physical channel'), (73, '73rd physical channel'),\n"
        "  (74, '74th physical channel');\n"
        "UPDATE keyDataTypes SET compress_applicable = 1, anlg_bias = 0.3, max_gap_in_sec = 300 WHERE id_data_type = 4;\n"
        "UPDATE keyDataTypes SET compress_applicable = 1, max_gap_in_sec = 300 WHERE id_data_type = 6;\n");
}

namespace {

// Does its work once: the batch is run only if keyVersion has exactly one 8.0 row and sensor type
// 65, the first id the batch inserts, is absent. The number in each error text tells which of the
// three steps failed.
void runPatch90(IQuorPatchTarget &t)
{
    int at8 = 0, has65 = 0;
    try {
        at8 = t.CountRows(QStringLiteral("select null from keyVersion where major = 8 and minor = 0"));
    } catch (const std::exception &e) {
        throw EQuor(QStringLiteral("Patch90: 1: ") + causeOf(e));
    }
    if (at8 != 1)
        return;
    try {
        has65 = t.CountRows(QStringLiteral("select null from keySensTypes where id_sens_type = 65"));
    } catch (const std::exception &e) {
        throw EQuor(QStringLiteral("Patch90: 2: ") + causeOf(e));
    }
    if (has65 != 0)
        return;
    try {
        t.Exec(Patch90Batch());
    } catch (const std::exception &e) {
        throw EQuor(QStringLiteral("Patch90: 3: ") + causeOf(e));
    }
}

} // namespace

// Both kinds require the newest version to be 9.0. Kind 3 changes the database itself; kind 4 only
// looks for sensor type 93 and leaves the action to the callback, which may be empty.
void ApplyDbPatchesOn(int AKind, quint32 AProgramVersion, IQuorPatchTarget &ATarget,
                      const std::function<void(void *)> &ACallback, void *AData)
{
    try {
        const quint32 v = ATarget.ReadNewestVersion();
        if (AKind == 3) {
            if (v == AProgramVersion && v == ver(9, 0))
                runPatch90(ATarget);
        } else if (AKind == 4 && v == ver(9, 0)) {
            int rows = 0;
            try {
                rows = ATarget.CountRows(QStringLiteral("select null from keySensTypes where id_sens_type = 93"));
            } catch (const std::exception &) {
                // Replaces the server's own text, so the log shows this message alone.
                throw EQuor(QStringLiteral("Error checking if patch 9.0 (MSSQL2005 not supports query hing \"forceseek\") is needed"));
            }
            if (rows == 1 && ACallback)
                ACallback(AData);
        }
    } catch (const std::exception &e) {
        // The patches are a courtesy to old databases: a failure leaves the database as it was.
        qInfo("Database patch not applied: %s", qPrintable(causeOf(e)));
    }
}
