// The template index as a file: names in the single-byte code page of older files survive a
// save, a long index loads in its order, and an index too large to be one is neither read nor
// overwritten.
#include "graph/templates/TLightGraphPattern.h"

#include "GraphFixture.h"
#include "TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

QStringList entryNames(const TLightGraphPatternList &l)
{
    QStringList n;
    for (int i = 0; i < l.Count(); ++i)
        n << l.Items(i).Name;
    return n;
}

struct TemplateFiles : ::testing::Test {
    quortest::ScratchDir data;
    graphtest::DataFolderScope scope{data.path()};
    QString folder() const { return data.path() + "/Graph/Pattern/"; }
    QString index() const { return folder() + "source.gpl"; }
    void writeIndex(const QByteArray &bytes) const
    {
        QDir().mkpath(folder());
        QFile f(index());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray indexDigest() const
    {
        QFile f(index());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QCryptographicHash h(QCryptographicHash::Sha256);
        h.addData(&f);
        return h.result();
    }
};

} // namespace

TEST_F(TemplateFiles, NamesOfASingleByteIndexSurviveASave)
{
    // "Café" in one byte per letter; the index is read in that code page.
    writeIndex("[General]\r\nCount=2\r\nDefault=Caf\xE9\r\n"
               "[Pattern0]\r\nName=default\r\nLink=default.gpn\r\n"
               "[Pattern1]\r\nName=Caf\xE9\r\nLink=item1.gpn\r\n");
    TLightGraphPatternList list;
    LoadPatternList(list);
    ASSERT_EQ(entryNames(list), (QStringList{"default", QStringLiteral("Café")}));
    EXPECT_EQ(list.DefaultIndex, 1);
    // The only byte that was not UTF-8 goes with its entry; the new name looks like UTF-8.
    list.Delete(1);
    list.DefaultIndex = list.Add(QStringLiteral("Ã©tÃ©"), folder() + "item2.gpn");
    ASSERT_TRUE(SavePatternList(list));
    TLightGraphPatternList again;
    LoadPatternList(again);
    EXPECT_EQ(entryNames(again), (QStringList{"default", QStringLiteral("Ã©tÃ©")}));
    EXPECT_EQ(again.DefaultIndex, 1);
}

TEST_F(TemplateFiles, ALongIndexLoadsInItsOrder)
{
    constexpr int count = 20000;
    QByteArray text = "[general]\r\nCOUNT=" + QByteArray::number(count) + "\r\ndefault=T19998\r\n";
    QStringList expected;
    for (int n = count - 1; n >= 0; --n) {  // sections in reverse order, names in any case
        text += (n % 2 ? "[PATTERN" : "[Pattern") + QByteArray::number(n) + "]\r\n";
        text += n == 0 ? QByteArray("Name=default\r\nLink=default.gpn\r\n")
                       : "name=T" + QByteArray::number(n) + "\r\nLINK=" + (n % 1000 == 7 ? "" : "item.gpn") + "\r\n";
    }
    for (int n = 0; n < count; ++n)
        if (n % 1000 != 7)  // an entry without a link is dropped
            expected << (n == 0 ? QStringLiteral("default") : QStringLiteral("T%1").arg(n));
    writeIndex(text);
    TLightGraphPatternList list;
    LoadPatternList(list);
    EXPECT_EQ(entryNames(list), expected);
    ASSERT_GE(list.DefaultIndex, 0);
    EXPECT_EQ(list.Items(list.DefaultIndex).Name, "T19998");
}

TEST_F(TemplateFiles, AnIndexTooLargeToBeOneIsNeitherReadNorOverwritten)
{
    QByteArray text = "[General]\r\nCount=1\r\nDefault=big\r\n[Pattern0]\r\nName=big\r\nLink=item1.gpn\r\n[Filler]\r\n";
    const QByteArray line = "k=" + QByteArray(1000, 'x') + "\r\n";
    while (text.size() <= 33 * 1024 * 1024)
        text += line;
    writeIndex(text);
    const QByteArray before = indexDigest();
    TLightGraphPatternList list;
    LoadPatternList(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_TRUE(list.Items(0).IsDefault());
    EXPECT_FALSE(SavePatternList(list));
    EXPECT_EQ(indexDigest(), before);
}
