#pragma once
// Small stateless helpers: numbers as text, file-name and character tests, temperature units,
// UTC now, a read-only stream that copies up to a key, and queries of the operating system.
#include "platform/TDateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QBuffer;
class QIODevice;

// Fixed-point text of AValue with ADecimals decimals and "." as the decimal point, right-aligned
// in at least AWidth characters. Ties are rounded away from zero on the shortest decimal form
// of the number (2.5 -> "3", 0.125 -> "0.13", 1.005 -> "1.01"), as a person reading the value
// expects; NaN and infinities give "NAN", "INF" and "-INF".
QString FloatToTextDec(int AWidth, int ADecimals, double AValue);
// The same with the first "." replaced by the decimal separator of the default locale.
QString FloatToTextLocal(int AWidth, int ADecimals, double AValue);

// Shorter than 256 characters and none of " * / : < > ? \ |. Note that "." and ".." pass: this
// is not a test that a name stays inside a folder.
bool IsValidFileName(const QString &AText);
// AAll false: some character of AText is in ASet; AAll true: every character of ASet occurs in
// AText. An empty set gives true in both modes.
bool ContainsCharsOf(const QString &AText, const QString &ASet, bool AAll);
// a..z turned into A..Z, other characters unchanged; at most 255 characters are kept.
QString UpperCaseShortStr(const QString &AText);

double CelsiusToFahrenheit(double X);
double FahrenheitToCelsius(double X);

class TUtilsConvert {
public:
    // The current UTC date and time, with milliseconds.
    static TDateTime NowUTC();
    static QString IfThenStr(bool AFlag, const QString &ATrue, const QString &AFalse)
    {
        return AFlag ? ATrue : AFalse;
    }
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// A read-only view of a memory stream (not owned). Reading and seeking go to the buffer;
// writing raises. Errors are plain exceptions "Class <name>: <message>".
class TReadStream {
public:
    explicit TReadStream(QBuffer *AStream);
    virtual ~TReadStream() = default;
    TReadStream(const TReadStream &) = delete;
    TReadStream &operator=(const TReadStream &) = delete;

    const QString &ClassName() const { return m_className; }
    qint64 Read(char *ABuffer, qint64 ACount);
    qint64 Write(const char *ABuffer, qint64 ACount); // always raises
    qint64 Seek(qint64 AOffset, TSeekOrigin AOrigin);
    qint64 Position() const;
    void SetPosition(qint64 APos);
    qint64 Size() const;

protected:
    TReadStream(QBuffer *AStream, const QString &AClassName);
    [[noreturn]] void Fail(const QString &AMsg) const;
    bool ReadByte(char &c);
    QBuffer *m_stream;

private:
    QString m_className;
};

class TSearchStream : public TReadStream {
public:
    explicit TSearchStream(QBuffer *AStream);

    // Copies the bytes from the current position up to the next occurrence of the key into
    // AOut and consumes the key; at the end of the stream without the key, everything left is
    // copied. Returns the number of bytes copied: the caller tells a found key by the count
    // and the stream position.
    qint64 ReadUntilKey(const char *AKey, int AKeyLength, QIODevice *AOut);
    qint64 ReadUntilKey(const QByteArray &AKey, QIODevice *AOut);
    qint64 ReadUntilKeyToBuffer(const QByteArray &AKey, int AKeyLength, QByteArray &ABuffer);
    // Text key and result (UTF-8).
    qint64 ReadUntilKeyStr(const QString &AKey, QString &AText);
};

// Queries of the operating system (the class keeps its historical name).
class TWinAPIUtils {
public:
    // Minutes to add to local time to get UTC, daylight saving included.
    static int GetTimeZoneBias();
    // "major.minor.release.build" of the program's own executable (its build version);
    // empty for any other file, which carries no version on this platform.
    static QString GetFileVersionText(const QString &AFileName);
    static QString GetLoggedUserName();
    // Raises "Computer name not detected" when the system gives none.
    static QString GetComputerNameText();
    // Index of the last parameter equal to AName, "/"+AName or "-"+AName in any letter case;
    // 0 when none. AArgs[0] is the program (the application's arguments when omitted).
    static int FindCmdLineSwitchIndex(const QString &AName);
    static int FindCmdLineSwitchIndex(const QString &AName, const QStringList &AArgs);
    static bool CmdLineSwitchExists(const QString &AName);
    static bool CmdLineSwitchExists(const QString &AName, const QStringList &AArgs);
};
