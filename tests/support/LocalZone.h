#pragma once
// The process's local time zone for the length of a scope: TZ set and read again by the C
// library (Qt asks it for local times each time), the previous zone back at the end.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace quortest {

class LocalZone {
public:
    explicit LocalZone(const char *AZone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", AZone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// Zones whose clock changes make local times that do not exist or exist twice: Berlin skips
// 29 Mar 2026 02:00-02:59 and repeats 25 Oct 2026 02:00-02:59; the Chatham Islands skip
// 27 Sep 2026 02:45-03:44 and repeat 5 Apr 2026 02:45-03:44 (a 45-minute offset).
inline constexpr const char *Berlin = "Europe/Berlin";
inline constexpr const char *Chatham = "Pacific/Chatham";

} // namespace quortest
