/*
 * Checks how locale patterns become the program's date and time formats, first through whole
 * locales, then through the two rules alone, and last on a real time stamp. BuildDateTimeFormats
 * stores its results in shared global strings, so a test must build the formats it needs before
 * reading them.
 */
#include "kernel/QuorDisplayFormats.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

// The expected texts are read as UTF-8, because the Bulgarian ones hold Cyrillic letters.
struct LocaleCase {
    const char *locale;
    const char *date;
    const char *time;
    const char *timeMs;
};

TEST(DisplayFormats, LocalesInQtLetters)
{
    // Months stay months (upper case), days and hours get two digits, the zone letter goes.
    const LocaleCase cases[] = {
        {"en_US", "MM/dd/yy", "hh:mm:ss AP", "hh:mm:ss.zzz AP"},
        {"de_DE", "dd.MM.yy", "HH:mm:ss", "HH:mm:ss.zzz"},
        {"cs_CZ", "dd.MM.yy", "HH:mm:ss", "HH:mm:ss.zzz"},
        {"sk_SK", "dd. MM. yyyy", "HH:mm:ss", "HH:mm:ss.zzz"},
        {"zh_CN", "yyyy/MM/dd", "HH:mm:ss", "HH:mm:ss.zzz"},
        {"bg_BG", "dd.MM.yy 'г'.", "HH:mm:ss 'ч'.", "HH:mm:ss.zzz 'ч'."},
    };
    // The patterns come from Qt's own locale data, so a Qt with other data can change a result
    // while the rules stay the same.
    for (const auto &c : cases) {
        const QLocale loc(QString::fromLatin1(c.locale));
        BuildDateTimeFormats(false, loc);
        EXPECT_EQ(DateDisplayFormat, QString::fromUtf8(c.date)) << c.locale;
        EXPECT_EQ(TimeDisplayFormat, QString::fromUtf8(c.time)) << c.locale;
        EXPECT_EQ(DateTimeDisplayFormat, DateDisplayFormat + "  " + TimeDisplayFormat) << c.locale;
        // Only the time format is checked again, since milliseconds do not touch the date.
        BuildDateTimeFormats(true, loc);
        EXPECT_EQ(TimeDisplayFormat, QString::fromUtf8(c.timeMs)) << c.locale;
    }
}

TEST(DisplayFormats, DateRule)
{
    using QuorDisplayFormats::DateFormatOf;
    EXPECT_EQ(DateFormatOf("M/d/yy"), "MM/dd/yy");
    EXPECT_EQ(DateFormatOf("dd.MM.yy"), "dd.MM.yy");
    // Single letters are doubled and the separators, spaces included, stay: "d. M." becomes "dd.
    // MM.".
    EXPECT_EQ(DateFormatOf("d. M. yyyy"), "dd. MM. yyyy");
    EXPECT_EQ(DateFormatOf("yyyy/M/d"), "yyyy/MM/dd");
    EXPECT_EQ(DateFormatOf("d 'de' MMMM"), "dd 'de' MMMM"); // "MMMM" holds "MM"; quoted "d" untouched
    EXPECT_EQ(DateFormatOf("'d' M d"), "'d' MM dd");
}

TEST(DisplayFormats, TimeRule)
{
    using QuorDisplayFormats::TimeFormatOf;
    // The zone letter goes together with the space beside it, whether it stands at the end or at
    // the front.
    EXPECT_EQ(TimeFormatOf("h:mm:ss AP t", false), "hh:mm:ss AP");
    EXPECT_EQ(TimeFormatOf("t HH:mm:ss", true), "HH:mm:ss.zzz");
    EXPECT_EQ(TimeFormatOf("H.mm.ss t", true), "HH.mm.ss.zzz");
    // Only the hour is doubled; single minute and second letters stay, and the quoted h is plain
    // text.
    EXPECT_EQ(TimeFormatOf("AP h'h' m s t", true), "AP hh'h' m s"); // no "ss": nothing to extend
    EXPECT_EQ(TimeFormatOf("HH:mm:ss 'at' t", false), "HH:mm:ss 'at'");
}

TEST(DisplayFormats, FormatsShowTheRightFields)
{
    // Month and minute must not be confused: 2024-03-07 09:05:04.321.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 4, 321));
    BuildDateTimeFormats(true, QLocale("en_US"));
    // Month 03 and minute 05 differ, so mixing up "MM" and "mm" would show at once.
    EXPECT_EQ(when.toString(DateTimeDisplayFormat), "03/07/24  09:05:04.321 AM");
    BuildDateTimeFormats(false, QLocale("de_DE"));
    EXPECT_EQ(when.toString(DateTimeDisplayFormat), "07.03.24  09:05:04");
}

} // namespace
