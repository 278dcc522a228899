#pragma once
// The alter-script engine: steps an existing measurement database up through its versions.
//
// An alter script is a sequence of sections separated by kAlterSplitter. A section holds, in
// this order: any text (ignored), "FROM:", the from-version, "TO:", the to-version,
// "PARTS_CNT:", the number of parts, kAlterHeaderEnd, then its parts separated by kAlterNextPart.
// Section i (from 0) must start from entry i of the version list. A section runs only when the
// database is at its from-version; its parts must bring the database to the to-version (they
// write keyVersion themselves), so the following section then finds its own from-version.
//
// Each section's parts run in one transaction: a failing part leaves the database at the
// version it had before the section. A section (or part) that holds only blanks counts as
// empty, so a line break after the last separator does not end a script as corrupted.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <functional>

using TUpgradeProgressEvent = std::function<void(int PercentOfSections, int PercentOfParts,
                                                 const QString &SectionText, const QString &PartText)>;

inline constexpr const char kAlterSplitter[] = "ALTER_DB_SCRIPT_SPLITTER__6A32B6DF-125E-49FD-A058-C0E03664D905";
inline constexpr const char kAlterHeaderEnd[] = "ALTER_DB_SCRIPT_HEADER_END__6A32B6DF-125E-49FD-A058-C0E03664D905";
inline constexpr const char kAlterNextPart[] = "NEXT_PART__6A32B6DF-125E-49FD-A058-C0E03664D905";

// The versions the sections start from, packed (major in the low 16 bits, minor in the high).
const QList<quint32> &UpgradeDbVerList();

// What the engine runs on: one open connection of the database being upgraded.
class IQuorAlterTarget {
public:
    virtual ~IQuorAlterTarget() = default;
    virtual quint32 ReadDbVersion() = 0;
    virtual void ExecScript(const QString &AText) = 0;
    virtual void BeginSection() = 0;
    virtual void CommitSection() = 0;
    virtual void RollbackSection() = 0;
    virtual int UpgradeVerCount() = 0;
    virtual bool IsUpgradeVerAt(int AIndex, quint32 AVersion) = 0;
};

// "major.minor" of a packed version.
QString VerToStr(quint32 AVersion);

// Runs the script's sections on ATarget; with AUseLimit, stops before the first section whose
// to-version is above ALimitVersion. A bad script raises the corrupted-script error (EQuorApp);
// a failing part raises it with the part's place and the server's own text.
void RunAlterScript(const QByteArray &AScript, bool AUseLimit, quint32 ALimitVersion, IQuorAlterTarget &ATarget,
                    const TUpgradeProgressEvent &AProgress);

// The corrupted-script error with its detail.
[[noreturn]] void RaiseCorruptedAlterScript(const QString &ADetail);
// "major.minor" (blanks around it allowed) packed; anything else is the corrupted-script error.
quint32 StrToVerOrCorrupt(const QString &AText);

// The one-off patches of old databases, over what they need of a connection.
class IQuorPatchTarget {
public:
    virtual ~IQuorPatchTarget() = default;
    // The rows of a query (no parameters); raises on failure.
    virtual int CountRows(const QString &ASql) = 0;
    // The newest (major, minor) of keyVersion; raises unless exactly one row comes back.
    virtual quint32 ReadNewestVersion() = 0;
    virtual void Exec(const QString &ASql) = 0;
};

// Kind 3: patch 9.0 on a database at 9.0 when the program's own version is 9.0; kind 4: calls
// ACallback (AData) when a 9.0 database needs that patch. Never raises.
void ApplyDbPatchesOn(int AKind, quint32 AProgramVersion, IQuorPatchTarget &ATarget,
                      const std::function<void(void *)> &ACallback, void *AData);
// The batch of patch 9.0 (further sensor models and the compression of two data types).
QString Patch90Batch();
