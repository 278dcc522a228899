#include "VireoLog.h"

#include "platform/OsHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

const TWriteOptionsInitRec WriteOptionsInit[8] = {
    {"woUser", 0},    {"woCommon", 1},  {"woMouse", 2},   {"woData", 3},
    {"woComm", 4},    {"woCustom1", 5}, {"woCustom2", 6}, {"woCustom3", 7},
};

const QString TVireoLog::EndMarker = QStringLiteral("- - - - ------ -------------------- ------ - - - -");

TVireoLog::TVireoLog(const QString &AFileName)
    : TVireoLog(AFileName, locateBesideExe(QStringLiteral("cil.cnf")))
{
}

TVireoLog::TVireoLog(const QString &AFileName, const QString &ASwitchFile)
    : m_fileName(AFileName), m_switchFile(ASwitchFile)
{
    m_enabled = QFileInfo(m_switchFile).isFile();
    if (m_enabled)
        LoadLogOptions();
}

TVireoLog::~TVireoLog()
{
    if (m_writeEndMarker)
        WriteLog(EndMarker);
}

void TVireoLog::LoadLogOptions()
{
    QFile f(m_switchFile);
    // A switch file that cannot be read enables nothing by name, hence every category.
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!f.atEnd()) {
            const QString raw = QString::fromUtf8(f.readLine()).remove(u'\n').remove(u'\r');
            if (raw.isEmpty() || raw.startsWith(u';'))
                continue;
            const QString name = raw.trimmed();
            for (const TWriteOptionsInitRec &r : WriteOptionsInit)
                if (name == QLatin1String(r.Name))
                    m_categories |= std::uint8_t(1u << r.Bit);
        }
    }
    if (m_categories == 0)
        m_categories = 255;
}

QString TVireoLog::TimeStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd hh:mm:ss zzz"));
}

bool TVireoLog::AppendLines(const QStringList &lines, int &written)
{
    written = 0;
    QFile f(m_fileName);
    // Unbuffered: each line goes to the file in one write, so a failure is seen for the line
    // that caused it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    for (const QString &l : lines) {
        const QString line = m_timeStamps ? TimeStamp() + u' ' + l : l;
        const QByteArray data = (line + QStringLiteral("\r\n")).toUtf8();
        const qint64 start = f.size();
        const qint64 n = f.write(data);
        if (n != data.size()) {
            // A line cut short (disk full, size limit) is taken back so that writing it again
            // later does not leave it twice; when it cannot be taken back, the part on disk is
            // all there will be of it.
            if (n > 0 && !f.resize(start))
                ++written;
            return false;
        }
        ++written;
    }
    f.close();
    return true;
}

void TVireoLog::Keep(const QString &AMsg)
{
    if (!m_pending)
        m_pending = std::make_unique<std::vector<TPendingLine>>();
    // A log file that stays unwritable must not grow the program's memory without end: the
    // oldest lines are kept (they show how the trouble began), later ones are only counted,
    // in a note that takes their place.
    if (int(m_pending->size()) < MaxPending)
        m_pending->push_back({AMsg, 0});
    else if (m_pending->back().Dropped > 0)
        ++m_pending->back().Dropped;
    else
        m_pending->push_back({QString(), 1});
}

QString TVireoLog::LineText(const TPendingLine &ALine)
{
    if (ALine.Dropped == 0)
        return ALine.Text;
    return QStringLiteral("%1 log lines could not be written and were dropped").arg(ALine.Dropped);
}

void TVireoLog::WriteLog(const QString &AMsg)
{
    if (!m_enabled)
        return;
    try {
        // Pending lines first and in order; the new line waits behind them if they fail.
        const int kept = PendingCount();
        QStringList batch;
        if (m_pending)
            for (const TPendingLine &l : *m_pending)
                batch.append(LineText(l));
        batch.append(AMsg);
        int written = 0;
        AppendLines(batch, written);
        if (m_pending)
            m_pending->erase(m_pending->begin(), m_pending->begin() + std::min(written, kept));
        if (written <= kept)
            Keep(AMsg);
        if (m_pending && m_pending->empty())
            m_pending.reset();
    } catch (...) {
        // The log never raises into its caller.
    }
}

void TVireoLog::WriteLogIf(std::uint8_t AMask, const QString &AMsg)
{
    if (AMask & m_categories)
        WriteLog(AMsg);
}
