/*
 * Pins down how TIniFile reads, edits and rewrites INI text. Most tests write exact bytes to a
 * scratch file, open it, and compare either the values read or the bytes left after UpdateFile;
 * others build the document in memory with an empty file name. Edits stay in the object until
 * UpdateFile, which also decides on encoding and line ends, so several tests open the file a
 * second time to see what really arrived. Lookups ignore letter case, while stored names keep
 * their first spelling.
 */
#include "platform/IniFile.h"
#include "TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Opened without text mode, so no line ends are translated and the tests control CR LF, LF and
// encoding byte by byte.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened looks like an empty one here; the callers compare with non-empty
// content, so they notice.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(IniFile, WindowsSemanticsOfNamesAndValues)
{
    quortest::ScratchDir dir;
    const QString path = dir.file("QuorViewer.ini");
    writeFile(path, "; branding\r\n"
                    "[Label]\r\n"
                    "Company = Acme = Corp ; not a comment\r\n"
                    "appname=\r\n"
                    "COMPANY=second is ignored\r\n"
                    "no equals sign\r\n"
                    "\r\n"
                    "[ splash ]\r\n"
                    "1=Data loggers\r\n"
                    "[label]\r\n"
                    "companylong=Acme Long\r\n");
    TIniFile ini(path);
    // The first "=" splits the line and the blanks around both parts go, so the rest, "=" and ";"
    // included, belongs to the value.
    EXPECT_EQ(ini.ReadString("label", "company"), "Acme = Corp ; not a comment");
    EXPECT_EQ(ini.ReadString("LABEL", "CompanyLong"), "Acme Long"); // repeated section merged
    EXPECT_EQ(ini.ReadString("label", "appname", "dflt"), "");      // present but empty
    EXPECT_EQ(ini.ReadString("label", "missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Splash", "1"), "Data loggers");
    // "[ splash ]" loses its inner blanks, and the later "[label]" is not listed again because it
    // continues "[Label]".
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Label", "splash"}));
    EXPECT_EQ(ini.ReadSection("label"), (QStringList{"Company", "appname", "companylong"}));
    EXPECT_TRUE(ini.SectionExists("SPLASH"));
    EXPECT_FALSE(ini.SectionExists("ChartReport"));
    EXPECT_TRUE(ini.ValueExists("label", "APPNAME"));
    EXPECT_FALSE(ini.ValueExists("label", "no equals sign"));
    EXPECT_FALSE(ini.Modified());
}

TEST(IniFile, TypedReadersFallBackToDefaults)
{
    // The braces matter: with QString() in their place this line would declare a function instead
    // of an object.
    TIniFile ini(QString{});
    ini.SetStrings({"[S]", "dec=-42", "hex=0x1F", "dollar=$FFFFFFFF", "bad=12abc", "big=99999999999",
                    "b1=1", "b0=0", "bx=yes", "f=3.25", "fbad=x1"});
    struct Case { const char *key; int def; int expected; };
    // Hex digits fill the 32 bits of an int, so $FFFFFFFF is -1. 99999999999 exceeds 2147483647
    // and gives the default, and so does 12abc, which is not cut down to 12.
    for (const Case &c : {Case{"dec", 0, -42}, Case{"hex", 0, 31}, Case{"dollar", 0, -1},
                          Case{"bad", 7, 7}, Case{"big", 7, 7}, Case{"missing", 5, 5}})
        EXPECT_EQ(ini.ReadInteger("s", c.key, c.def), c.expected) << c.key;
    EXPECT_TRUE(ini.ReadBool("S", "b1", false));
    EXPECT_FALSE(ini.ReadBool("S", "b0", true));
    // Read with both defaults, which shows that the result comes from the default and not from the
    // text "yes".
    EXPECT_TRUE(ini.ReadBool("S", "bx", true)); // unreadable: the default
    EXPECT_FALSE(ini.ReadBool("S", "bx", false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "f", 0), 3.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "fbad", 1.5), 1.5);
}

TEST(IniFile, FloatsUseTheFormatLocale)
{
    TIniFile ini(QString{});
    ini.SetFormatLocale(QLocale(QLocale::German, QLocale::Germany));
    ini.WriteFloat("S", "v", 1234.5);
    EXPECT_EQ(ini.ReadString("S", "v"), "1234,5"); // no group separator
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "v"), 1234.5);
    ini.WriteString("S", "c", "2.75"); // written elsewhere with a point
    // The point is the group separator in German, yet the text must read as 2.75 and not as 275.
    EXPECT_DOUBLE_EQ(ini.ReadFloat("S", "c"), 2.75);
    ini.WriteFloat("S", "r", 0.1 + 0.2);
    EXPECT_EQ(ini.ReadFloat("S", "r"), 0.1 + 0.2); // reads back the same number
}

TEST(IniFile, WritesKeepOrderAndReachTheFileOnlyOnUpdate)
{
    quortest::ScratchDir dir;
    const QString path = dir.file("chart.ini");
    writeFile(path, "[A]\nx=1\n; keep me\ny=2\n[B]\nz=3\n");
    {
        TIniFile ini(path);
        ini.WriteString("a", "X", "10"); // replaced in place, first spelling kept
        ini.WriteString("A", "w", "new");
        ini.WriteString("C", "k", "line1\nline2");
        ini.DeleteKey("B", "Z");
        ini.EraseSection("nothing");
        EXPECT_TRUE(ini.Modified());
        // freed without UpdateFile: the file is unchanged
    }
    EXPECT_EQ(readFile(path), "[A]\nx=1\n; keep me\ny=2\n[B]\nz=3\n");

    TIniFile ini(path);
    // The same edits again, this time saved. The value now breaks with CR LF, and the pair becomes
    // a single space in the file.
    ini.WriteString("a", "X", "10");
    ini.WriteString("A", "w", "new");
    ini.WriteString("C", "k", "line1\r\nline2");
    ini.DeleteKey("B", "Z");
    // The new key w follows the last key of [A], [B] keeps its header after losing its one key,
    // and [C] is appended. The rewrite leaves a blank line after each of these sections.
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    // LF line ends are kept; a line break in a value cannot add keys to the file
    EXPECT_EQ(readFile(path), "[A]\nx=10\n; keep me\ny=2\nw=new\n\n[B]\n\n[C]\nk=line1 line2\n\n");
    TIniFile again(path);
    EXPECT_EQ(again.ReadSectionValues("a"), (QStringList{"x=10", "y=2", "w=new"}));

    // A repeated key: the first one is read, the later line survives a rewrite.
    TIniFile dup(QString{});
    dup.SetStrings({"[S]", "k=first", "K=second"});
    EXPECT_EQ(dup.ReadString("s", "k"), "first");
    dup.WriteString("S", "k", "changed");
    EXPECT_EQ(dup.GetStrings(), (QStringList{"[S]", "k=changed", "K=second", ""}));
    // Removes the section from this object's document; the file is not written again.
    again.EraseSection("b");
    EXPECT_EQ(again.ReadSections(), (QStringList{"A", "C"}));
}

TEST(IniFile, NewFilesUseCrLfAndEncodingsRoundTrip)
{
    quortest::ScratchDir dir;
    const QString fresh = dir.file("fresh.ini");
    TIniFile ini(fresh);
    EXPECT_TRUE(ini.ReadSections().isEmpty()); // missing file: empty document
    ini.WriteString("Quor", "Server", QStringLiteral("Zürich"));
    ini.UpdateFile();
    EXPECT_EQ(readFile(fresh), QByteArray("[Quor]\r\nServer=Z\xC3\xBCrich\r\n\r\n"));

    const QString latin = dir.file("latin.ini");
    // The byte FC followed by "r" is not valid UTF-8, so the file is read in a single-byte code
    // page and has to go back in it.
    writeFile(latin, "[Quor]\r\nServer=Z\xFCrich\r\n");
    TIniFile l(latin);
    EXPECT_EQ(l.ReadString("quor", "server"), QStringLiteral("Zürich"));
    // UpdateFile writes although nothing was changed: the blank line that ends the section is new
    // in the bytes below.
    l.UpdateFile();
    EXPECT_EQ(readFile(latin), QByteArray("[Quor]\r\nServer=Z\xFCrich\r\n\r\n"));

    const QString bom = dir.file("bom.ini");
    // The byte order mark must not become part of the first header, or section S would not be
    // found, and it has to survive the rewrite.
    writeFile(bom, "\xEF\xBB\xBF[S]\nk=\xC3\xA9\n");
    TIniFile b(bom);
    EXPECT_EQ(b.ReadString("S", "k"), QStringLiteral("é"));
    b.UpdateFile();
    EXPECT_TRUE(readFile(bom).startsWith("\xEF\xBB\xBF[S]\n"));
}

TEST(IniFile, UnreadableAndUnwritablePathsRaise)
{
    quortest::ScratchDir dir;
    // A folder where a file is expected cannot be read.
    EXPECT_THROW(TIniFile{dir.path()}, EIniFileException);
    // A path below a regular file cannot be written.
    writeFile(dir.file("plain"), "x");
    // Constructing does not throw: a path below a regular file counts as a missing file, so the
    // error comes with UpdateFile. Modified stays true because the edit has not been saved.
    TIniFile ini(dir.file("plain") + "/sub.ini");
    ini.WriteString("S", "k", "v");
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_TRUE(ini.Modified());
}

TEST(IniFile, LargeDocumentsKeepTheirOrderAndFindNamesInAnyCase)
{
    // Many sections and keys, written in an order that is neither sorted nor hashed.
    constexpr int sections = 5000;
    QStringList lines;
    QStringList order;
    for (int i = 0; i < sections; ++i) {
        // 7919 and 5000 share no factor, so each number from 0 to 4999 turns up once: i = 1 gives
        // 2919 and i = 2 gives 838. The largest product, 4999 * 7919, still fits an int.
        const int n = (i * 7919) % sections;
        const QString name = QStringLiteral("Sec%1%2").arg(n).arg(i % 2 ? "a" : "B");
        order << name;
        lines << u'[' + name + u']' << QStringLiteral("Zeta=%1").arg(n) << QStringLiteral("alpha=x=%1").arg(n)
              << QStringLiteral("ZETA=shadowed");
    }
    // order[10] is "Sec4190B", repeated here as "[SEC4190B]". It merges into the earlier section,
    // so the section count stays at 5000.
    lines << QStringLiteral("[%1]").arg(order[10].toUpper()) << QStringLiteral("late=continues the first");
    TIniFile ini(QString{});
    ini.SetStrings(lines);
    EXPECT_EQ(ini.ReadSections(), order);
    EXPECT_EQ(ini.SectionCount(), sections);
    for (int i : {0, 10, 2500, sections - 1}) {
        // Cuts "Sec" and the closing letter off the name: "Sec4190B" gives "4190", the number its
        // keys were built from.
        const QString n = order[i].mid(3).chopped(1);
        EXPECT_EQ(ini.ReadString(order[i].toLower(), "zeta"), n) << i;
        EXPECT_EQ(ini.ReadString(order[i].toUpper(), "ALPHA"), "x=" + n) << i;  // first "=" splits
    }
    EXPECT_EQ(ini.ReadSection(order[10]), (QStringList{"Zeta", "alpha", "late"}));

    // Erasing and deleting in the middle keeps the rest in place; a name used again comes last.
    ini.EraseSection(order[1].toUpper());
    ini.DeleteKey(order[2], "ZETA");
    EXPECT_FALSE(ini.SectionExists(order[1]));
    // The shadowed ZETA line does not step in for the deleted key: the section lists alpha alone,
    // though the line stays in the text, as checked below.
    EXPECT_EQ(ini.ReadSection(order[2]), QStringList{"alpha"});
    ini.WriteString(order[1], "k", "v");
    ini.WriteString(order[2], "zeta", "again");
    QStringList expected = order;
    // The erased section was written again, so it moves from index 1 to the end while the others
    // close up.
    expected.move(1, expected.size() - 1);
    EXPECT_EQ(ini.ReadSections(), expected);
    EXPECT_EQ(ini.ReadSection(order[2]), (QStringList{"alpha", "zeta"}));
    const QStringList text = ini.GetStrings();
    const qsizetype at = text.indexOf(u'[' + order[2] + u']');
    ASSERT_GE(at, 0);
    EXPECT_EQ(text.mid(at, 5), (QStringList{u'[' + order[2] + u']', "alpha=x=" + order[2].mid(3).chopped(1),
                                             "ZETA=shadowed", "zeta=again", ""}));
}

TEST(IniFile, TheTextReadsBackAsItWasWritten)
{
    // A file read in a single-byte code page (it holds bytes that are not UTF-8) is written back
    // in it while that keeps its text; the text read again is always the text written.
    struct Case {
        const char *what;
        QByteArray file;
        std::vector<std::pair<QString, QString>> writes;  // key, value in section [T]
        std::vector<std::pair<QString, QString>> reads;   // after writing and reading again
        QByteArray bytes;                                 // the file written, when it is known
    };
    // In the code page "Ã©tÃ©" is the bytes C3 A9 74 C3 A9, which are also valid UTF-8 for "été".
    // Once the lone E9 of "café" is gone, such a file would read back as UTF-8 with another name,
    // so the writer cannot simply keep the code page. "Dvořák" forces a change too, since ř has no
    // byte there.
    const Case cases[] = {
        {"a name that looks like UTF-8, once the only other byte is gone",
         "[T]\r\nOld=caf\xE9\r\n",
         {{"Old", "cafe"}, {"Name", QStringLiteral("Ã©tÃ©")}},
         {{"Old", "cafe"}, {"Name", QStringLiteral("Ã©tÃ©")}},
         {}},
        {"a name that looks like UTF-8 beside a byte that is not",
         "[T]\r\nOld=caf\xE9\r\n",
         {{"Name", QStringLiteral("Ã©tÃ©")}},
         {{"Old", QStringLiteral("café")}, {"Name", QStringLiteral("Ã©tÃ©")}},
         {}},
        {"letters of the code page stay in it",
         "[T]\r\nOld=caf\xE9\r\n",
         {{"Name", QStringLiteral("Müller")}},
         {{"Old", QStringLiteral("café")}, {"Name", QStringLiteral("Müller")}},
         "[T]\r\nOld=caf\xE9\r\nName=M\xFCller\r\n\r\n"},
        {"a letter beyond the code page",
         "[T]\r\nOld=caf\xE9\r\n",
         {{"Name", QStringLiteral("Dvořák")}},
         {{"Old", QStringLiteral("café")}, {"Name", QStringLiteral("Dvořák")}},
         {}},
        {"a UTF-8 file",
         "[T]\nName=\xC3\xA9t\xC3\xA9\n",
         {{"Other", QStringLiteral("Ã©tÃ©")}},
         {{"Name", QStringLiteral("été")}, {"Other", QStringLiteral("Ã©tÃ©")}},
         "[T]\nName=\xC3\xA9t\xC3\xA9\nOther=\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9\n\n"},
    };
    quortest::ScratchDir dir;
    for (const Case &c : cases) {
        // The cases share one path; writeFile truncates it, so nothing of the case before remains.
        const QString path = dir.file("enc.ini");
        writeFile(path, c.file);
        {
            TIniFile ini(path);
            for (const auto &[key, value] : c.writes)
                ini.WriteString("T", key, value);
            ini.UpdateFile();
        }
        const TIniFile again(path);
        for (const auto &[key, value] : c.reads)
            EXPECT_EQ(again.ReadString("T", key), value) << c.what << ": " << key.toStdString();
        // Without expected bytes the encoding is left open and just the text read back has to
        // match.
        if (!c.bytes.isEmpty()) {
            EXPECT_EQ(readFile(path), c.bytes) << c.what;
        }
    }
}

TEST(IniFile, AFileBeyondItsLimitIsRefusedByName)
{
    quortest::ScratchDir dir;
    const QString path = dir.file("conn.ini");
    // 8 + 7 + 2000 + 2 = 2017 bytes, above the first limit of 1000 and below the second of 4000.
    writeFile(path, QByteArray("[Quor]\r\nServer=") + QByteArray(2000, 'x') + "\r\n");
    try {
        TIniFile ini(path, 1000);
        // Reached when the constructor does not throw, which would mean that the limit was
        // ignored.
        FAIL() << "read";
    } catch (const EIniFileException &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
    }
    const TIniFile within(path, 4000);
    EXPECT_EQ(within.ReadString("quor", "server").size(), 2000);
    const TIniFile missing(dir.file("none.ini"), 10);  // a missing file is still an empty one
    EXPECT_TRUE(missing.ReadSections().isEmpty());
}
