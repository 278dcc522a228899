/*
 * Formats numbers, tests names, searches streams and queries the system. The free functions keep
 * no state between calls; the stream classes work on the caller's QBuffer and move its position.
 * Overloads funnel into one worker each: the ReadUntilKey variants end in the pointer version,
 * which takes bytes through ReadByte, and the switch queries end in the FindCmdLineSwitchIndex
 * that takes a list. FloatToTextLocal edits the result of FloatToTextDec.
 */
#include "QuorUtils.h"

#include "model/QuorExceptions.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <charconv>
#include <cmath>
#include <pwd.h>
#include <unistd.h>
#include <vector>

QString FloatToTextDec(int AWidth, int ADecimals, double AValue)
{
    QString out;
    if (std::isnan(AValue)) {
        out = QStringLiteral("NAN");
    } else if (std::isinf(AValue)) {
        out = AValue < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    } else {
        const int decimals = std::clamp(ADecimals, 0, 64);
        bool neg = std::signbit(AValue);
        char buf[64];
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // double. Rounding then works on these decimal digits instead of the binary value, which
        // is why 1.005 can round up.
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(AValue),
                                       std::chars_format::scientific);
        const std::string sci(buf, res.ptr);
        // "d.ddde+XX": the digits and the count of digits before the decimal point
        const std::size_t e = sci.find('e');
        std::string digits;
        for (std::size_t i = 0; i < e; ++i)
            if (sci[i] != '.')
                digits += sci[i];
        // The exponent plus one is the position of the decimal point within digits: 1.005 gives
        // "1005" and 1, 0.00123 gives "123" and -2.
        int point = std::stoi(sci.substr(e + 1)) + 1;

        // Number of leading digits that survive. For 1.005 with 2 decimals it is 3: "100" is kept,
        // the next digit 5 rounds it to "101", and the text is "1.01". A negative count means the
        // value is below half of the last place, so kept stays empty and the result is zero.
        const int keep = point + decimals;
        std::string kept;
        if (keep >= 0) {
            kept = digits.substr(0, std::min<std::size_t>(std::size_t(keep), digits.size()));
            const bool roundUp = std::size_t(keep) < digits.size() && digits[std::size_t(keep)] >= '5';
            if (roundUp) {
                int i = int(kept.size()) - 1;
                while (i >= 0 && kept[std::size_t(i)] == '9')
                    kept[std::size_t(i--)] = '0';
                if (i >= 0) {
                    ++kept[std::size_t(i)];
                } else {
                    // The carry ran out of the front, so the number gains a digit: 9.99 with 1
                    // decimal goes from "99" to "00" to "100", the point moves from 1 to 2, and
                    // the text is "10.0". With nothing kept, 0.07 becomes "0.1" the same way.
                    kept.insert(kept.begin(), '1');
                    ++point;
                }
            }
        }
        // Positions outside kept read as '0', which supplies the zeros after the point in 0.001 as
        // well as the trailing ones in 1500, whose digits are just "15".
        const auto digitAt = [&](int pos) { // pos 0 is the first digit of kept
            return pos >= 0 && pos < int(kept.size()) ? kept[std::size_t(pos)] : '0';
        };
        std::string text;
        if (point <= 0)
            text = "0";
        for (int i = 0; i < point; ++i)
            text += digitAt(i);
        if (decimals > 0) {
            text += '.';
            for (int i = 0; i < decimals; ++i)
                text += digitAt(point + i);
        }
        if (text.find_first_not_of("0.") == std::string::npos)
            neg = false; // no "-0.00"
        out = QString::fromLatin1(neg ? "-" + text : text);
    }
    if (out.size() < AWidth)
        out = QString(AWidth - out.size(), u' ') + out;
    return out;
}

QString FloatToTextLocal(int AWidth, int ADecimals, double AValue)
{
    QString s = FloatToTextDec(AWidth, ADecimals, AValue);
    const QString sep = QLocale().decimalPoint();
    if (sep != QStringLiteral(".")) {
        // "NAN" and "INF" have no point, so they pass unchanged.
        const qsizetype i = s.indexOf(u'.');
        if (i >= 0)
            s.replace(i, 1, sep);
    }
    return s;
}

bool IsValidFileName(const QString &AText)
{
    static const QString bad = QStringLiteral("\"*/:<>?\\|");
    return AText.size() < 256 && !ContainsCharsOf(AText, bad, false);
}

bool ContainsCharsOf(const QString &AText, const QString &ASet, bool AAll)
{
    if (ASet.isEmpty())
        return true;
    for (QChar c : ASet) {
        const bool in = AText.contains(c);
        if (AAll && !in)
            return false;
        if (!AAll && in)
            return true;
    }
    // Reaching the end means that no character of the set was missing when AAll is true, and that
    // none was found when it is false.
    return AAll;
}

QString UpperCaseShortStr(const QString &AText)
{
    QString r = AText.left(255);
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return r;
}

double CelsiusToFahrenheit(double X) { return X * 9 / 5 + 32; }
double FahrenheitToCelsius(double X) { return (X - 32) * 5 / 9; }

TDateTime TUtilsConvert::NowUTC()
{
    return dt::fromQDateTime(QDateTime::currentDateTimeUtc());
}

// ---- streams ----

TReadStream::TReadStream(QBuffer *AStream) : TReadStream(AStream, QStringLiteral("TReadStream")) {}

TReadStream::TReadStream(QBuffer *AStream, const QString &AClassName)
    : m_stream(AStream), m_className(AClassName)
{
    // Must come before isOpen, which would use the null pointer. A buffer that is already open
    // keeps its mode and position, and it has to outlive this object.
    if (!m_stream)
        Fail(QStringLiteral("Inicialized stream object must be passed as constructor parameter"));
    if (!m_stream->isOpen())
        m_stream->open(QIODevice::ReadOnly);
}

void TReadStream::Fail(const QString &AMsg) const
{
    throw EQuorBase(QStringLiteral("Class ") + m_className + QStringLiteral(": ") + AMsg);
}

qint64 TReadStream::Read(char *ABuffer, qint64 ACount)
{
    // QIODevice::read gives -1 on an error; this turns it into 0, so callers see an error and the
    // end of the data alike.
    return ACount <= 0 ? 0 : std::max<qint64>(0, m_stream->read(ABuffer, ACount));
}

qint64 TReadStream::Write(const char *, qint64)
{
    Fail(QStringLiteral("Invalid SearchStream operation - stream is readonly"));
}

qint64 TReadStream::Seek(qint64 AOffset, TSeekOrigin AOrigin)
{
    qint64 base = 0;
    if (AOrigin == TSeekOrigin::soCurrent)
        base = m_stream->pos();
    else if (AOrigin == TSeekOrigin::soEnd)
        base = m_stream->size();
    // A target outside the data stops at the nearer end: with 10 bytes, an offset of -20 from the
    // end goes to 0, and 5 from position 8 goes to 10.
    m_stream->seek(std::clamp<qint64>(base + AOffset, 0, m_stream->size()));
    return m_stream->pos();
}

qint64 TReadStream::Position() const { return m_stream->pos(); }
void TReadStream::SetPosition(qint64 APos) { Seek(APos, TSeekOrigin::soBeginning); }
qint64 TReadStream::Size() const { return m_stream->size(); }

bool TReadStream::ReadByte(char &c)
{
    return m_stream->getChar(&c);
}

TSearchStream::TSearchStream(QBuffer *AStream) : TReadStream(AStream, QStringLiteral("TSearchStream")) {}

qint64 TSearchStream::ReadUntilKey(const char *AKey, int AKeyLength, QIODevice *AOut)
{
    if (AKeyLength <= 0)
        Fail(QStringLiteral("Key length must be greater then zero"));
    if (!AOut)
        Fail(QStringLiteral("Parameter Data (TMemoryStream) is not assigned"));
    const std::size_t len = std::size_t(AKeyLength);
    // Borders of the key's prefixes, so that after a failed partial match the search resumes
    // inside it and no occurrence is missed, even for a key whose beginning repeats.
    std::vector<std::size_t> border(len, 0);
    // border[i] is the length of the longest beginning of the key that also ends its first i + 1
    // bytes, the whole piece itself excluded. For "aab" the values are 0, 1, 0.
    for (std::size_t i = 1, k = 0; i < len; ++i) {
        while (k > 0 && AKey[i] != AKey[k])
            k = border[k - 1];
        if (AKey[i] == AKey[k])
            ++k;
        border[i] = k;
    }
    QByteArray out;
    std::size_t m = 0;
    char c;
    // m counts the key bytes matched so far; they are held back from out until the match fails.
    // With key "aab" and data "aaab", the third 'a' fails at m = 2, one 'a' is copied, m drops to
    // 1 and the match goes on to the end, so out is "a". The loop stops before reading past the
    // key, leaving the stream right behind it.
    while (m < len && ReadByte(c)) {
        while (m > 0 && c != AKey[m]) {
            const std::size_t nm = border[m - 1];
            out.append(AKey, qsizetype(m - nm)); // these bytes cannot start an occurrence
            m = nm;
        }
        if (c == AKey[m])
            ++m;
        else
            out.append(c);
    }
    if (m < len)
        out.append(AKey, qsizetype(m)); // the stream ended inside a partial match
    AOut->write(out);
    return out.size();
}

qint64 TSearchStream::ReadUntilKey(const QByteArray &AKey, QIODevice *AOut)
{
    return ReadUntilKey(AKey.constData(), int(AKey.size()), AOut);
}

qint64 TSearchStream::ReadUntilKeyToBuffer(const QByteArray &AKey, int AKeyLength, QByteArray &ABuffer)
{
    ABuffer.clear();
    QBuffer out(&ABuffer);
    out.open(QIODevice::WriteOnly);
    // The length is capped at the key's real size; a smaller one searches for just the first bytes
    // of the key.
    return ReadUntilKey(AKey.constData(), std::min<int>(AKeyLength, int(AKey.size())), &out);
}

qint64 TSearchStream::ReadUntilKeyStr(const QString &AKey, QString &AText)
{
    if (AKey.isEmpty())
        Fail(QStringLiteral("Key was not specified"));
    const QByteArray key = AKey.toUtf8();
    QByteArray data;
    // Key length and result are counted in UTF-8 bytes, so the returned number can exceed the
    // number of characters in AText.
    const qint64 n = ReadUntilKeyToBuffer(key, int(key.size()), data);
    AText = QString::fromUtf8(data);
    return n;
}

// ---- operating system ----

int TWinAPIUtils::GetTimeZoneBias()
{
    // Qt's offset is positive east of Greenwich and the bias has the opposite sign: UTC+2 is 7200
    // seconds and gives -120.
    return -QDateTime::currentDateTime().offsetFromUtc() / 60;
}

QString TWinAPIUtils::GetFileVersionText(const QString &AFileName)
{
    if (!QCoreApplication::instance() || AFileName.isEmpty())
        return {};
    // Canonical paths resolve links, so the executable is recognised under another path too. A
    // file that does not exist has an empty canonical path and never equals self.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (self.isEmpty() || QFileInfo(AFileName).canonicalFilePath() != self)
        return {};
    QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    if (parts.size() > 4)
        return {};
    QStringList nums;
    for (const QString &p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok);
        if (!ok || v > 0xFFFF)
            return {};
        nums << QString::number(v);
    }
    while (nums.size() < 4)
        nums << QStringLiteral("0");
    return nums.join(u'.');
}

QString TWinAPIUtils::GetLoggedUserName()
{
    char buf[4096];
    passwd pw{};
    passwd *res = nullptr;
    // Asks for the effective user. The name points into buf, so it is converted before the
    // function returns.
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_name)
        return QString::fromLocal8Bit(res->pw_name);
    QString u = qEnvironmentVariable("USER");
    return u.isEmpty() ? qEnvironmentVariable("LOGNAME") : u;
}

QString TWinAPIUtils::GetComputerNameText()
{
    const QString n = QSysInfo::machineHostName();
    if (n.isEmpty())
        throw EQuorBase(QStringLiteral("Computer name not detected"));
    return n;
}

int TWinAPIUtils::FindCmdLineSwitchIndex(const QString &AName)
{
    return FindCmdLineSwitchIndex(AName, QCoreApplication::arguments());
}

int TWinAPIUtils::FindCmdLineSwitchIndex(const QString &AName, const QStringList &AArgs)
{
    // Going backwards makes the last match win. Index 0 is the program and is not tested, which
    // leaves 0 free to mean "none". One leading mark is removed, so "--log" does not match "log".
    for (int i = int(AArgs.size()) - 1; i >= 1; --i) {
        const QString &a = AArgs[i];
        if (a.compare(AName, Qt::CaseInsensitive) == 0 ||
            ((a.startsWith(u'/') || a.startsWith(u'-')) &&
             a.mid(1).compare(AName, Qt::CaseInsensitive) == 0))
            return i;
    }
    return 0;
}

bool TWinAPIUtils::CmdLineSwitchExists(const QString &AName)
{
    return FindCmdLineSwitchIndex(AName) != 0;
}

bool TWinAPIUtils::CmdLineSwitchExists(const QString &AName, const QStringList &AArgs)
{
    return FindCmdLineSwitchIndex(AName, AArgs) != 0;
}
