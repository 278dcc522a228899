/*
 * Checks AppRegIni by writing through one store and reading through a second one on the same file.
 * Backslashes in a section name separate levels, whereas key names may hold separators of their
 * own.
 */
#include "platform/AppRegIni.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

TEST(AppRegIni, TypedValuesRoundTripThroughAFreshStore)
{
    quortest::ScratchDir dir;
    const QString f = dir.file("reg.ini");
    {
        // The inner block destroys the writer before the second store opens the file.
        AppRegIni r(f);
        r.WriteBool("Quor\\ViewerSettings", "Flag", true);
        r.WriteInteger("Quor\\ViewerSettings", "Int", -42);
        // The sum is 0.30000000000000004 as a double, and EXPECT_EQ below compares exactly, so
        // text rounded to 0.3 would fail.
        r.WriteFloat("Quor\\ViewerSettings", "Dbl", 0.1 + 0.2);
        r.WriteDateTime("Quor", "When", 46000.123456789);
        r.WriteString("Quor", "Text", "a=b;c");
    }
    AppRegIni r(f);
    EXPECT_TRUE(r.ReadBool("Quor\\ViewerSettings", "Flag"));
    EXPECT_EQ(r.ReadString("Quor\\ViewerSettings", "Flag"), "1");
    EXPECT_EQ(r.ReadInteger("Quor\\ViewerSettings", "Int"), -42);
    EXPECT_EQ(r.ReadFloat("Quor\\ViewerSettings", "Dbl"), 0.1 + 0.2);
    EXPECT_EQ(r.ReadDateTime("Quor", "When"), 46000.123456789);
    EXPECT_EQ(r.ReadString("Quor", "Text"), "a=b;c");
    EXPECT_EQ(r.ReadInteger("Quor", "Missing", 7), 7);
    EXPECT_EQ(r.ReadInteger("Quor", "Text", 7), 7); // not a number: default
    EXPECT_TRUE(r.SectionExists("Quor\\ViewerSettings"));
    EXPECT_FALSE(r.SectionExists("Nope"));
    EXPECT_EQ(r.ReadSubSections("Quor"), QStringList{"ViewerSettings"});
}

TEST(AppRegIni, NamesWithSeparatorsStayOneLevel)
{
    quortest::ScratchDir dir;
    const QString f = dir.file("reg.ini");
    const QString names[] = {"a/b", "c\\d", "50%", "plain"};
    {
        AppRegIni r(f);
        for (const QString &n : names)
            r.WriteString("Quor\\Presets", n, n + "-value");
    }
    AppRegIni r(f);
    QStringList keys = r.ReadSection("Quor\\Presets");
    // Both lists are sorted because the order of the keys is not part of the check.
    keys.sort();
    QStringList expected(std::begin(names), std::end(names));
    expected.sort();
    EXPECT_EQ(keys, expected);
    for (const QString &n : names)
        EXPECT_EQ(r.ReadString("Quor\\Presets", n), n + "-value");
    // A name split at its separator would show up here as a subsection such as "a" or "c".
    EXPECT_TRUE(r.ReadSubSections("Quor\\Presets").isEmpty());
    r.DeleteKey("Quor\\Presets", "a/b");
    EXPECT_FALSE(r.ValueExists("Quor\\Presets", "a/b"));
    r.EraseSection("Quor\\Presets");
    EXPECT_FALSE(r.SectionExists("Quor\\Presets"));
}
