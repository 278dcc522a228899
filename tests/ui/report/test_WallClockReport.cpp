// The table report in local zones with clock changes: the interval and every row of the PDF
// show the stored sample times, also those in the hour the local clock skips or repeats.
#include "grid/WallClockDays.h"

#include "TestEnv.h"
#include "kernel/QuorDisplayFormats.h"
#include "ui/report/QuorReportOutput.h"
#include "ui/report/uQuorViewerPrint.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>

using namespace gridfix;

namespace {

QString pdfText(const QString &AFile)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), AFile, QStringLiteral("-")});
    return p.waitForFinished(60000) ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

// The display text of a stamp made from its date and its time of day alone.
QString shownAs(TDateTime AValue)
{
    return dt::toQDate(AValue).toString(DateDisplayFormat) + QStringLiteral("  ")
        + dt::toQTime(AValue).toString(TimeDisplayFormat);
}

} // namespace

TEST(WallClockReport, PdfRowsAndIntervalShowEveryTimeInOrder)
{
    const QLocale prev;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    BuildDateTimeFormats(false, QLocale(QLocale::English, QLocale::UnitedStates));
    quortest::ScratchDir dir;
    for (const ZoneCase &c : Zones) {
        const quortest::LocalZone zone(c.zone);
        ChangeDays days(c);
        // The interval runs from the first sample of the skipped hour to the last of the
        // repeated one.
        const std::size_t n = days.stamps.size() / 2;
        const bool springFirst = c.springMonth < c.autumnMonth;
        const TDateTime from = days.stamps[springFirst ? 12 : n + 12];
        const TDateTime to = days.stamps[springFirst ? n + 23 : 23];
        TDMViewerPrint p;
        p.SetSource(days.table, &days.f.chans, std::min(from, to), std::max(from, to));
        p.PrepareReport(false);
        const QString pdf = dir.file(QStringLiteral("%1.pdf").arg(QString::fromLatin1(c.zone).replace(u'/', u'_')));
        ASSERT_FALSE(WriteReportPdf(p.Report(), pdf));
        const QString text = pdfText(pdf).simplified();
        ASSERT_FALSE(text.isEmpty()) << c.zone;
        const QString interval = QStringLiteral("from %1 to %2").arg(shownAs(std::min(from, to)), shownAs(std::max(from, to)));
        EXPECT_TRUE(text.contains(interval.simplified())) << c.zone << " " << interval.toStdString() << "\n" << text.toStdString();
        // Every row's time, in the table's order.
        qsizetype at = text.indexOf(QStringLiteral("Date and time"));
        ASSERT_GE(at, 0) << c.zone;
        for (const TDateTime t : days.stamps) {
            const QString s = shownAs(t).simplified();
            const qsizetype next = text.indexOf(s, at);
            EXPECT_GT(next, at) << c.zone << " " << s.toStdString();
            at = std::max(at, next);
        }
    }
    QLocale::setDefault(prev);
    BuildDateTimeFormats(false, prev);
}
