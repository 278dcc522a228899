#include "VireoLog.h"

#include "platform/OsHelpers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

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
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    for (const QString &l : lines) {
        const QString line = m_timeStamps ? TimeStamp() + u' ' + l : l;
        const QByteArray data = (line + QStringLiteral("\r\n")).toUtf8();
        if (f.write(data) != data.size() || !f.flush())
            return false;
        ++written;
    }
    f.close();
    return true;
}

void TVireoLog::WriteLog(const QString &AMsg)
{
    if (!m_enabled)
        return;
    try {
        if (m_pending && !m_pending->isEmpty()) {
            // Pending lines first and in order; the new line waits behind them if they fail.
            m_pending->append(AMsg);
            int written = 0;
            AppendLines(*m_pending, written);
            m_pending->erase(m_pending->begin(), m_pending->begin() + written);
            if (m_pending->isEmpty())
                m_pending.reset();
            return;
        }
        int written = 0;
        if (!AppendLines({AMsg}, written)) {
            m_pending = std::make_unique<QStringList>();
            m_pending->append(AMsg);
        }
    } catch (...) {
        // The log never raises into its caller.
    }
}

void TVireoLog::WriteLogIf(std::uint8_t AMask, const QString &AMsg)
{
    if (AMask & m_categories)
        WriteLog(AMsg);
}
