/*
 * Turns the locale's short date and long time patterns into the three global format strings. A
 * pattern is split into quoted and unquoted pieces, only the unquoted ones are edited, and joining
 * them gives a pattern with its literals intact. BuildDateTimeFormats runs both conversions before
 * it assigns the globals; until its first run they keep their initial values.
 */
#include "kernel/QuorDisplayFormats.h"

#include <vector>

QString DateTimeDisplayFormat = QStringLiteral("dd.MM.yyyy  HH:mm:ss");
QString DateDisplayFormat = QStringLiteral("dd.MM.yyyy");
QString TimeDisplayFormat = QStringLiteral("HH:mm:ss");

namespace {

// A format cut into pieces: quoted literals stay apart, so that letters inside them are
// never taken for format letters.
struct Piece {
    QString text;
    bool quoted = false;
};

// The quote marks stay in the text, so joining the pieces unchanged gives back the input: d 'de'
// MMMM is cut into "d ", "'de'" and " MMMM". A quote that is never closed takes the rest of the
// string as one quoted piece, because mid() stops at the end.
std::vector<Piece> split(const QString &AFormat)
{
    std::vector<Piece> out;
    QString cur;
    int i = 0;
    while (i < AFormat.size()) {
        if (AFormat[i] == QLatin1Char('\'')) {
            if (!cur.isEmpty())
                out.push_back({cur, false});
            cur.clear();
            int j = i + 1;
            while (j < AFormat.size() && AFormat[j] != QLatin1Char('\''))
                ++j;
            out.push_back({AFormat.mid(i, j - i + 1), true});
            i = j + 1;
        } else {
            cur += AFormat[i++];
        }
    }
    if (!cur.isEmpty())
        out.push_back({cur, false});
    return out;
}

QString join(const std::vector<Piece> &APieces)
{
    QString s;
    for (const auto &p : APieces)
        s += p.text;
    return s;
}

bool containsUnquoted(const std::vector<Piece> &APieces, const QString &AWhat)
{
    for (const auto &p : APieces)
        if (!p.quoted && p.text.contains(AWhat))
            return true;
    return false;
}

// Replaces the first unquoted occurrence of AWhat; true when there was one.
bool replaceFirst(std::vector<Piece> &APieces, const QString &AWhat, const QString &ABy)
{
    for (auto &p : APieces) {
        if (p.quoted)
            continue;
        const int at = p.text.indexOf(AWhat);
        if (at >= 0) {
            p.text.replace(at, AWhat.size(), ABy);
            return true;
        }
    }
    return false;
}

// The first unquoted position of any of the letters: piece index and offset.
bool firstOf(const std::vector<Piece> &APieces, QChar A, QChar B, QChar &AFound)
{
    for (const auto &p : APieces) {
        if (p.quoted)
            continue;
        for (QChar c : p.text)
            if (c == A || c == B) {
                AFound = c;
                return true;
            }
    }
    return false;
}

} // namespace

namespace QuorDisplayFormats {

QString DateFormatOf(const QString &ALocaleShortDate)
{
    // The pair is looked for first because replacing a d inside dd would give three letters.
    // d.M.yy becomes dd.MM.yy, while ddd or MMMM already contains its pair and stays as it is.
    auto pieces = split(ALocaleShortDate);
    if (!containsUnquoted(pieces, QStringLiteral("dd")))
        replaceFirst(pieces, QStringLiteral("d"), QStringLiteral("dd"));
    // Qt's months are upper case ("mm" would be minutes).
    if (!containsUnquoted(pieces, QStringLiteral("MM")))
        replaceFirst(pieces, QStringLiteral("M"), QStringLiteral("MM"));
    return join(pieces);
}

QString TimeFormatOf(const QString &ALocaleLongTime, bool AThousandths)
{
    auto pieces = split(ALocaleLongTime);
    // Drop the time-zone letter with the blanks that separated it from the rest.
    for (auto &p : pieces) {
        if (p.quoted)
            continue;
        QString s;
        for (int i = 0; i < p.text.size(); ++i) {
            if (p.text[i] != QLatin1Char('t')) {
                s += p.text[i];
                continue;
            }
            while (i + 1 < p.text.size() && p.text[i + 1] == QLatin1Char('t'))
                ++i;
            // Blanks go from one side only, so that what follows keeps its separator: "h:mm t AP"
            // becomes "h:mm AP", and "t HH:mm" becomes "HH:mm".
            if (!s.isEmpty() && s.back().isSpace()) {
                while (!s.isEmpty() && s.back().isSpace())
                    s.chop(1);
            } else {
                while (i + 1 < p.text.size() && p.text[i + 1].isSpace())
                    ++i;
            }
        }
        p.text = s;
    }
    QString t = join(pieces).trimmed();
    pieces = split(t);
    if (!containsUnquoted(pieces, QStringLiteral("hh")) && !containsUnquoted(pieces, QStringLiteral("HH"))) {
        QChar h;
        // h and H mean different clocks when AM/PM is shown, so the letter found is doubled in its
        // own case: h:mm:ss AP becomes hh:mm:ss AP.
        if (firstOf(pieces, QLatin1Char('h'), QLatin1Char('H'), h))
            replaceFirst(pieces, QString(h), QString(h) + h);
    }
    // The milliseconds go directly behind the seconds, ahead of an AM/PM mark: hh:mm:ss.zzz AP.
    // Without an unquoted ss nothing is added.
    if (AThousandths)
        replaceFirst(pieces, QStringLiteral("ss"), QStringLiteral("ss.zzz"));
    return join(pieces);
}

} // namespace QuorDisplayFormats

void BuildDateTimeFormats(bool AThousandths, const QLocale &ALocale)
{
    const QString d = QuorDisplayFormats::DateFormatOf(ALocale.dateFormat(QLocale::ShortFormat));
    const QString t = QuorDisplayFormats::TimeFormatOf(ALocale.timeFormat(QLocale::LongFormat), AThousandths);
    DateTimeDisplayFormat = d + QStringLiteral("  ") + t;
    DateDisplayFormat = d;
    TimeDisplayFormat = t;
}
