/*
 * Checks the general helpers by comparing their results with fixed tables: number formatting, file
 * name and character rules, unit conversion, key search in a stream, command line switches, system
 * queries and local addresses. Expected failures go through errorOf, which turns a thrown
 * exception into text that can be compared. Some tests change process-wide state, namely the
 * default locale, the TZ variable and the application version, and put it back so that later tests
 * are not affected. The executable path queries need a live QCoreApplication.
 */
#include "model/QuorExceptions.h"
#include "model/QuorUtils.h"
#include "model/uUtilsTcpIp.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Runs f and returns the message of the EQuorBase it throws, or a marker text if it returns
// normally, so a missing exception shows up as a failed comparison. Exceptions of other types pass
// through to the test framework.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EQuorBase &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// Holds a default locale for one block. On exit it sets the C locale, not the one found on entry,
// and the last check of the local format test relies on that.
struct LocaleScope {
    explicit LocaleScope(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(Utils, FloatToTextRoundsHalfAwayFromZeroAndPads)
{
    struct Case { int w, d; double v; const char *expected; };
    // Rounding follows the decimal digits as written: 1.005 is slightly below that value in
    // binary, yet must give 1.01. The width w is only a minimum, so 12345.67 overflows a width of
    // 3 uncut, while -3.14 gets three spaces to reach 8. A negative d counts as 0 decimals, and a
    // result of all zeros loses its minus sign.
    const Case cases[] = {
        {1, 2, 3.14159, "3.14"},  {1, 0, 2.5, "3"},       {1, 0, -2.5, "-3"},
        {1, 2, 0.125, "0.13"},    {1, 2, 1.005, "1.01"},  {1, 2, 999.996, "1000.00"},
        {1, 3, 0.0004, "0.000"},  {1, 2, -0.001, "0.00"}, {1, 0, 0.4, "0"},
        {1, 0, 0.5, "1"},         {1, 1, 0, "0.0"},       {1, 0, 1e20, "100000000000000000000"},
        {8, 2, -3.14159, "   -3.14"}, {3, 1, 12345.67, "12345.7"}, {1, -1, 7.7, "8"},
        {1, 4, 1e-5, "0.0000"},   {1, 5, 1.5e-5, "0.00002"},
        {1, 2, std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {1, 2, -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FloatToTextDec(c.w, c.d, c.v), QString::fromLatin1(c.expected))
            << c.w << " " << c.d << " " << c.v;
}

TEST(Utils, FloatToTextLocalUsesTheLocaleSeparator)
{
    {
        LocaleScope czech(QLocale(QLocale::Czech, QLocale::CzechRepublic));
        EXPECT_EQ(FloatToTextLocal(1, 2, 3.14159), "3,14");
        EXPECT_EQ(FloatToTextLocal(6, 1, -1234.56), "-1234,6"); // no group separators
        // The Dec variant keeps the point even while a comma locale is active, so its output does
        // not depend on the user's settings.
        EXPECT_EQ(FloatToTextDec(1, 2, 3.14159), "3.14");
    }
    EXPECT_EQ(FloatToTextLocal(1, 2, 3.14159), "3.14");
}

TEST(Utils, FileNameAndCharacterTests)
{
    struct Case { QString text; bool valid; };
    // Only forbidden characters and length decide: the empty name and ".." pass, and 255
    // characters is the last accepted length.
    const Case cases[] = {
        {"", true}, {"report.csv", true}, {"..", true}, {"C:x", false}, {"a/b", false},
        {"a\\b", false}, {"a*b", false}, {"a?b", false}, {"\"q\"", false}, {"a<b>", false},
        {"a|b", false}, {QString(255, u'x'), true}, {QString(256, u'x'), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidFileName(c.text), c.valid) << c.text.left(20).toStdString();

    // With false, one character of the set found in the text is enough; with true, all of them
    // must occur. An empty set therefore succeeds in both modes.
    EXPECT_TRUE(ContainsCharsOf("abc", "", false));
    EXPECT_TRUE(ContainsCharsOf("abc", "", true));
    EXPECT_TRUE(ContainsCharsOf("abc", "xyc", false));
    EXPECT_FALSE(ContainsCharsOf("abc", "xyc", true));
    EXPECT_TRUE(ContainsCharsOf("abc", "ca", true));
    EXPECT_FALSE(ContainsCharsOf("", "a", false));

    // Only ASCII letters change case, so é stays as it is, and longer input is cut to 255
    // characters.
    EXPECT_EQ(UpperCaseShortStr(QStringLiteral("Vireo-é_z")), QStringLiteral("VIREO-é_Z"));
    EXPECT_EQ(UpperCaseShortStr(QString(300, u'a')).size(), 255);
}

TEST(Utils, ConversionsAndNow)
{
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(100), 212);
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(-40), -40);
    EXPECT_DOUBLE_EQ(FahrenheitToCelsius(32), 0);
    EXPECT_DOUBLE_EQ(FahrenheitToCelsius(CelsiusToFahrenheit(21.3)), 21.3);
    EXPECT_EQ(TUtilsConvert::IfThenStr(true, "a", "b"), "a");
    EXPECT_EQ(TUtilsConvert::IfThenStr(false, "a", "b"), "b");

    // The clock is read on both sides of the call, so the check needs no tolerance for elapsed
    // time.
    const TDateTime before = dt::fromQDateTime(QDateTime::currentDateTimeUtc());
    const TDateTime now = TUtilsConvert::NowUTC();
    const TDateTime after = dt::fromQDateTime(QDateTime::currentDateTimeUtc());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(Utils, SearchStreamCopiesUpToTheKey)
{
    QByteArray data("abcKEYdef");
    QBuffer buf(&data);
    TSearchStream s(&buf);
    QByteArray out;
    // Returns the number of bytes copied, without the key. The key itself is consumed, so the
    // position becomes 3 + 3 = 6.
    EXPECT_EQ(s.ReadUntilKeyToBuffer("KEY", 3, out), 3);
    EXPECT_EQ(out, "abc");
    EXPECT_EQ(s.Position(), 6); // at "d"
    // No key is left, so the rest is copied up to the end. The output is replaced, not appended
    // to, and the count alone does not tell whether a key was found.
    EXPECT_EQ(s.ReadUntilKeyToBuffer("KEY", 3, out), 3);
    EXPECT_EQ(out, "def");
    EXPECT_EQ(s.Position(), s.Size());

    // The stream ends inside a partial match: the partial key is copied too.
    QByteArray d2("abcKE");
    QBuffer b2(&d2);
    TSearchStream s2(&b2);
    QString text;
    EXPECT_EQ(s2.ReadUntilKeyStr("KEY", text), 5);
    EXPECT_EQ(text, "abcKE");

    // A key whose beginning repeats is still found after a failed partial match.
    QByteArray d3("xAAABy");
    QBuffer b3(&d3);
    TSearchStream s3(&b3);
    // After "AA" the third A fails against B, but the last two A's already begin a new match. The
    // key therefore starts at index 2, "xA" comes before it, and the position ends at 2 + 3 = 5.
    EXPECT_EQ(s3.ReadUntilKeyToBuffer("AAB", 3, out), 2);
    EXPECT_EQ(out, "xA");
    EXPECT_EQ(s3.Position(), 5);

    // Key at the very start, then an empty remainder.
    QByteArray d4("KEY");
    QBuffer b4(&d4);
    TSearchStream s4(&b4);
    EXPECT_EQ(s4.ReadUntilKeyToBuffer("KEY", 3, out), 0);
    EXPECT_EQ(s4.Position(), 3);
    EXPECT_EQ(s4.ReadUntilKeyToBuffer("KEY", 3, out), 0);

    // The first stream stands at its end, and soEnd takes a negative offset: 9 - 3 = 6, the "d"
    // again.
    s.Seek(-3, TSeekOrigin::soEnd);
    char c[3];
    EXPECT_EQ(s.Read(c, 3), 3);
    EXPECT_EQ(QByteArray(c, 3), "def");
}

TEST(Utils, SearchStreamErrors)
{
    QByteArray data("abc");
    QBuffer buf(&data);
    TSearchStream s(&buf);
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    // Arguments are checked before any reading, so a refused call leaves the position where it
    // was.
    EXPECT_EQ(errorOf([&] { s.ReadUntilKey("K", 0, &sink); }),
              "Class TSearchStream: Key length must be greater then zero");
    EXPECT_EQ(s.Position(), 0); // nothing was read
    EXPECT_EQ(errorOf([&] { s.ReadUntilKey("K", 1, nullptr); }),
              "Class TSearchStream: Parameter Data (TMemoryStream) is not assigned");
    QString t;
    EXPECT_EQ(errorOf([&] { s.ReadUntilKeyStr("", t); }), "Class TSearchStream: Key was not specified");
    EXPECT_EQ(errorOf([&] { s.Write("x", 1); }),
              "Class TSearchStream: Invalid SearchStream operation - stream is readonly");
    EXPECT_EQ(errorOf([] { TSearchStream x(nullptr); }),
              "Class TSearchStream: Inicialized stream object must be passed as constructor parameter");
}

TEST(Utils, CommandLineSwitches)
{
    const QStringList args{"quorviewer", "-read_db_conn_pars_from_file", "/tmp/conn.ini"};
    EXPECT_EQ(TWinAPIUtils::FindCmdLineSwitchIndex("read_db_conn_pars_from_file", args), 1);
    struct Case { const char *name; QStringList args; int expected; };
    // Case is ignored, and one leading "-" or "/" is optional. Only one such character is dropped,
    // so "--name" does not match. The result 0 means not found, which is unambiguous because index
    // 0 holds the program name.
    const Case cases[] = {
        {"read_db_conn_pars_from_file", {"p", "/READ_DB_CONN_PARS_FROM_FILE", "f"}, 1},
        {"read_db_conn_pars_from_file", {"p", "Read_Db_Conn_Pars_From_File"}, 1},
        {"name", {"p", "-x", "-name", "/name"}, 3}, // the last one
        {"name", {"p", "--name"}, 0},
        {"name", {"name"}, 0}, // the program itself is not a parameter
        {"name", {"p", "f"}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TWinAPIUtils::FindCmdLineSwitchIndex(c.name, c.args), c.expected)
            << c.args.join(' ').toStdString();
    EXPECT_TRUE(TWinAPIUtils::CmdLineSwitchExists("x", {"p", "-X"}));
    EXPECT_FALSE(TWinAPIUtils::CmdLineSwitchExists("x", {"p"}));
}

TEST(Utils, OperatingSystemQueries)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "UTC0");
    // The C library takes over a changed TZ only after tzset, so each change is followed by one.
    tzset();
    EXPECT_EQ(TWinAPIUtils::GetTimeZoneBias(), 0);
    // POSIX writes offsets east of UTC as negative. The bias is UTC minus local time in minutes,
    // hence -120 and not 120.
    qputenv("TZ", "QUO-2"); // two hours east of UTC, no daylight saving
    tzset();
    EXPECT_EQ(TWinAPIUtils::GetTimeZoneBias(), -120);
    // An empty saved value is treated as no variable, so TZ is removed instead of being set to
    // nothing.
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();

    EXPECT_FALSE(TWinAPIUtils::GetLoggedUserName().isEmpty());
    EXPECT_FALSE(TWinAPIUtils::GetComputerNameText().isEmpty());

    const QString oldVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("3.18.0");
    // For the running executable the version comes from QCoreApplication and is padded to four
    // parts. Other paths, and a version text that cannot be parsed, give an empty string.
    EXPECT_EQ(TWinAPIUtils::GetFileVersionText(QCoreApplication::applicationFilePath()), "3.18.0.0");
    EXPECT_EQ(TWinAPIUtils::GetFileVersionText("/bin/sh"), "");
    EXPECT_EQ(TWinAPIUtils::GetFileVersionText(""), "");
    QCoreApplication::setApplicationVersion("not a version");
    EXPECT_EQ(TWinAPIUtils::GetFileVersionText(QCoreApplication::applicationFilePath()), "");
    QCoreApplication::setApplicationVersion(oldVersion);
}

TEST(Utils, LocalAddressesLeaveOutLoopbackAndDownInterfaces)
{
    TNetInterfaceList list;
    const auto add = [&](const char *a, bool up, bool loop) {
        auto i = std::make_unique<TNetInterfaceInfo>();
        i->Address = a;
        i->IsUp = up;
        i->IsLoopback = loop;
        list.push_back(std::move(i));
    };
    EXPECT_EQ(GetLocalIPsText(list), "");
    add("127.0.0.1", true, true);
    EXPECT_EQ(GetLocalIPsText(list), ""); // only the loopback interface
    add("192.168.1.5", true, false);
    add("10.0.0.7", false, false);
    add("172.16.0.2", true, false);
    EXPECT_EQ(GetLocalIPsText(list), "192.168.1.5, 172.16.0.2");

    EXPECT_EQ(errorOf([] { EnumInterfaces(nullptr); }),
              "uUtilsTcpIp.EnumInterfaces(): AList not assigned");
    // The machine's real addresses are unknown, so only rules that hold on any host are checked.
    EnumInterfaces(&list);
    for (const auto &i : list) {
        EXPECT_FALSE(i->Address.contains(u':')) << "IPv4 only";
        if (i->Address.startsWith("127.")) {
            EXPECT_TRUE(i->IsLoopback);
        }
    }
    EXPECT_FALSE(GetLocalIPsText().contains("127.0.0.1"));
}
