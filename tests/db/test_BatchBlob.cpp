// The batch blob: byte positions of each record kind, round trips, and refused lengths.
#include "db/QuorBatchBlob.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace QuorBatchBlob;

TEST(BatchBlob, RecordSizesMatchTheEncodedRows)
{
    // An encoded blob is only its records, one after the other. A header or padding between rows
    // would make three rows differ from three times the record size.
    EXPECT_EQ(Encode(std::vector<TLoggerAnalogRow>(3)).size(), 3 * LoggerAnalogRecordSize);
    EXPECT_EQ(Encode(std::vector<TLoggerBinaryRow>(3)).size(), 3 * LoggerBinaryRecordSize);
    EXPECT_EQ(Encode(std::vector<TRqAnalogRow>(3)).size(), 3 * RqAnalogRecordSize);
    EXPECT_EQ(Encode(std::vector<TRqBinaryRow>(3)).size(), 3 * RqBinaryRecordSize);
    EXPECT_EQ(Encode(std::vector<TRqAlarmRow>(3)).size(), 3 * RqAlarmRecordSize);
}

TEST(BatchBlob, FieldsAreLittleEndianAtTheirOffsets)
{
    TRqAlarmRow r;
    // The four bytes all differ, so any wrong byte order shows.
    r.IdVirtualChannel = 0x01020304;
    r.DateTime = 1.5;
    r.IdRqUserPin = 7;
    r.Pc = true;
    r.Alarms1 = 0xA1B2;
    r.Alarms2 = 0x0102;
    r.Interrupt = true;
    const QByteArray b = Encode(std::vector<TRqAlarmRow>{r});
    EXPECT_EQ(QByteArray(b.constData(), 4), QByteArray("\x04\x03\x02\x01", 4));
    double d;
    std::memcpy(&d, b.constData() + 4, 8); // the build machine is little-endian
    EXPECT_EQ(d, 1.5);
    // The channel takes bytes 0 to 3 and the time bytes 4 to 11, so this field starts at 12 with
    // no alignment gap.
    EXPECT_EQ(uchar(b[12]), 7);
    EXPECT_EQ(uchar(b[20]), 1);
    // Alarms1 fills bytes 21 and 22 with the low byte first: 0xA1B2 is stored as B2, A1. The uchar
    // cast matters, because a signed char would turn B2 into a negative number.
    EXPECT_EQ(uchar(b[21]), 0xB2);
    EXPECT_EQ(uchar(b[22]), 0xA1);
    EXPECT_EQ(uchar(b[23]), 0x02);
    EXPECT_EQ(uchar(b[25]), 1);
}

TEST(BatchBlob, EveryKindDecodesWhatItEncoded)
{
    // The flags of the two rows are opposite to each other, so a flag read from its neighbour's
    // byte gives the wrong answer in at least one row.
    std::vector<TRqAnalogRow> ra{{5, 2, 46000.25, 9, -3.75, true, false, true}, {6, 1, 46000.5, 0, 1e9, false, true, false}};
    std::vector<TRqAnalogRow> ra2;
    QString err;
    ASSERT_TRUE(DecodeRqAnalog(2, Encode(ra), ra2, err)) << err.toStdString();
    ASSERT_EQ(ra2.size(), 2u);
    EXPECT_EQ(ra2[0].IdRqAnalogRecordType, 2);
    EXPECT_EQ(ra2[0].IdRqProcess, 9);
    EXPECT_EQ(ra2[0].Value, -3.75);
    EXPECT_TRUE(ra2[0].Alarm2);
    EXPECT_EQ(ra2[1].DateTime, 46000.5);
    EXPECT_TRUE(ra2[1].Alarm1);

    std::vector<TLoggerAnalogRow> la{{3, 46001.0, 21.5, true}}, la2;
    ASSERT_TRUE(DecodeLoggerAnalog(1, Encode(la), la2, err));
    EXPECT_EQ(la2[0].Value, 21.5);
    EXPECT_TRUE(la2[0].Interrupt);

    std::vector<TLoggerBinaryRow> lb{{3, 46001.0, true, false}}, lb2;
    ASSERT_TRUE(DecodeLoggerBinary(1, Encode(lb), lb2, err));
    EXPECT_TRUE(lb2[0].State);

    std::vector<TRqBinaryRow> rb{{4, 46002.0, false, true, true, false}}, rb2;
    ASSERT_TRUE(DecodeRqBinary(1, Encode(rb), rb2, err));
    EXPECT_TRUE(rb2[0].Interrupt);
    EXPECT_TRUE(rb2[0].Alarm1);

    TRqAlarmRow al;
    al.IdVirtualChannel = 8;
    // The largest 16-bit value must come back as 65535 and not as -1 or cut to one byte.
    al.Alarms2 = 0xFFFF;
    al.RecEnd = true;
    std::vector<TRqAlarmRow> al2;
    ASSERT_TRUE(DecodeRqAlarm(1, Encode(std::vector<TRqAlarmRow>{al}), al2, err));
    EXPECT_EQ(al2[0].Alarms2, 0xFFFF);
    EXPECT_TRUE(al2[0].RecEnd);
    EXPECT_FALSE(al2[0].PwrDn);
}

TEST(BatchBlob, LengthsThatDoNotFitTheRowCountAreRefused)
{
    const QByteArray two = Encode(std::vector<TLoggerBinaryRow>(2));
    struct Case { int rows; QByteArray data; };
    // In order: too few bytes for the count, too many, one byte short, one byte over, a negative
    // count, and a row without data. The length has to fit exactly.
    const Case cases[] = {{3, two}, {1, two}, {2, two.left(two.size() - 1)}, {2, two + 'x'}, {-1, {}}, {1, {}}};
    for (const Case &c : cases) {
        // One row is put in beforehand, so the emptiness check shows that a refusal clears the
        // output.
        std::vector<TLoggerBinaryRow> out(1);
        QString err;
        EXPECT_FALSE(DecodeLoggerBinary(c.rows, c.data, out, err)) << c.rows << " " << c.data.size();
        EXPECT_FALSE(err.isEmpty());
        EXPECT_TRUE(out.empty());
    }
    std::vector<TLoggerBinaryRow> out;
    QString err;
    // No rows and no data fit each other, so an empty batch is valid and not an error.
    EXPECT_TRUE(DecodeLoggerBinary(0, {}, out, err));
}
