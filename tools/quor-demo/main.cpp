// quor-demo: makes a demo measurement database (SQLite) and, with --follow, keeps appending
// samples to it as the acquisition service would.
#include "DemoDatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

// Returns 0 on success, 1 if the database cannot be created or opened, and 2 for invalid numbers.
// With --follow it does not return once following has begun.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quor-demo"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Creates a demo measurement database and plays the acquisition service."));
    p.addHelpOption();
    const QCommandLineOption out("out", "Folder of the database and its connection file.", "DIR", "quor-demo");
    const QCommandLineOption days("days", "Days of history.", "N", "2");
    const QCommandLineOption step("step-seconds", "Seconds between history samples.", "N", "60");
    const QCommandLineOption follow("follow", "Keep appending samples until stopped.");
    const QCommandLineOption interval("interval-seconds", "Seconds between appended samples.", "N", "5");
    const QCommandLineOption views("user-views", "Require the log-in of the database's user views.");
    const QCommandLineOption password("demo-password", "Password of the demo user \"demo\".", "TEXT", "demo");
    p.addOptions({out, days, step, follow, interval, views, password});
    // Ends the program itself after --help or an unknown option.
    p.process(app);

    TDemoOptions o;
    o.OutDir = p.value(out);
    // toInt returns 0 for unreadable text, and 0 is a valid number of days, so only these flags
    // tell the two apart.
    bool ok1 = false, ok2 = false, ok3 = false;
    o.Days = p.value(days).toInt(&ok1);
    o.StepSeconds = p.value(step).toInt(&ok2);
    o.IntervalSeconds = p.value(interval).toInt(&ok3);
    // Zero days are allowed and give each channel one sample at the current moment.
    if (!ok1 || !ok2 || !ok3 || o.Days < 0 || o.StepSeconds < 1 || o.IntervalSeconds < 1) {
        std::fprintf(stderr, "Numbers must be whole and positive.\n");
        return 2;
    }
    o.Follow = p.isSet(follow);
    o.UserViews = p.isSet(views);
    o.DemoPassword = p.value(password);

    TDemoDatabase db(o);
    QString error;
    const bool exists = QFileInfo::exists(db.DbFile());
    // Only an existing file together with --follow is continued; the history options then have no
    // effect. An existing file without --follow reaches Create, which refuses it.
    if (exists && o.Follow) {
        if (!db.Open(error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("Following %s\n", qPrintable(db.DbFile()));
    } else if (!db.Create(error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    } else {
        std::printf("Connection file: %s\n", qPrintable(db.ConnFile()));
    }
    // Output to a pipe or file may be held in a buffer, so the message is pushed out before the
    // endless loop.
    std::fflush(stdout);
    if (o.Follow)
        db.FollowForever();
    return 0;
}
