/*
 * Checks how a database API version is packed, compared and matched against a marker text.
 * ApiMarkerFailure returns an empty string for a match or the reason for a mismatch, and
 * VerifyApiVersion turns that reason into an error box and a false result. ScriptedUiSeam records
 * the box so it can be inspected.
 */
#include "model/QuorVersioning.h"
#include "platform/UiSeam.h"

#include <gtest/gtest.h>

using V = TQuorVersioning;

TEST(Versioning, PackingAndComparison)
{
    // The major number sits in the low 16 bits and the minor in the high ones: 2 * 65536 + 20 =
    // 131092. Packed values therefore cannot be ordered with a plain less-than.
    EXPECT_EQ(V::GetApiVersion(), 131092u);
    EXPECT_EQ(V::GetApiVersionStr(), "20.2");
    EXPECT_EQ(V::VersionToStr(0), "0.0");
    EXPECT_EQ(V::VersionToStr(V::PackVersion(65535, 7)), "65535.7");

    struct Case { std::uint16_t ma1, mi1, ma2, mi2; int expected; };
    const Case cases[] = {
        {20, 2, 20, 1, 1},
        {20, 2, 21, 0, -1},      // 21.0 packs smaller (21) but its major is higher
        {20, 2, 20, 2, 0},
        {0xFFFF, 0, 1, 0, 1},    // unsigned: 65535 is not -1
        {1, 0xFFFF, 1, 1, 1},
        {19, 9, 20, 0, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(V::CompareVersionParts(c.ma1, c.mi1, c.ma2, c.mi2), c.expected)
            << c.ma1 << "." << c.mi1 << " vs " << c.ma2 << "." << c.mi2;
        // The operands are swapped here, so the sign must flip; this also checks the packed and
        // the split comparison against each other.
        EXPECT_EQ(V::CompareVersion(V::PackVersion(c.ma2, c.mi2), V::PackVersion(c.ma1, c.mi1)),
                  -c.expected);
    }
    EXPECT_EQ(V::PackVersion(21, 0), 21u);
    EXPECT_TRUE(V::SameVersion(131092u, V::PackVersion(20, 2)));
    EXPECT_FALSE(V::SameVersion(131092u, V::PackVersion(20, 1)));
}

TEST(Versioning, MarkerMustCarryExactlyThisBuildsVersion)
{
    const QString guid = QStringLiteral("{0F4C2B7A-91D3-4E65-A8B0-5C7D1E2F3A49}");
    EXPECT_EQ(ApiMarkerFailure(guid + "DBAPI=20.2"), "");
    // The version must match as a whole: 20.21 and 120.2 contain 20.2 but are refused, as is a
    // trailing space.
    for (const QString &bad : {guid + "DBAPI=20.1", guid + "DBAPI=20.21", guid + "DBAPI=120.2",
                               guid + "DBAPI=20.2 ", guid + "20.2", QString(), guid + "DBAPI="})
        EXPECT_EQ(ApiMarkerFailure(bad), "DBAPI not synchronized.") << bad.toStdString();
}

TEST(Versioning, VerifyShowsTheErrorBoxOnlyOnMismatch)
{
    // Must exist before the calls below, since it is not passed to them but still collects their
    // boxes.
    ScriptedUiSeam seam;
    const QString guid = QStringLiteral("{0F4C2B7A-91D3-4E65-A8B0-5C7D1E2F3A49}");
    EXPECT_TRUE(VerifyApiVersion(guid + "DBAPI=20.2"));
    EXPECT_TRUE(seam.boxes.empty());
    EXPECT_FALSE(VerifyApiVersion(guid + "DBAPI=20.3"));
    ASSERT_EQ(seam.boxes.size(), 1u);
    EXPECT_EQ(seam.boxes[0].kind, UiBoxKind::Error);
    EXPECT_EQ(seam.boxes[0].parent, nullptr);
    EXPECT_EQ(seam.boxes[0].caption, "Error");
    EXPECT_EQ(seam.boxes[0].text, "DBAPI verification failed: DBAPI not synchronized.");
}
