#pragma once
// Channels of every data type and their loaded samples, as the history load hands them over.
#include "model/QuorAppFolders.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace graphtest {

struct Fixture {
    std::vector<std::unique_ptr<TQuorChannelInfo>> Channels;
    TFlatDataLists Lists;

    // A selected channel of a type ("Dev<n>", "Ch<n>").
    TQuorChannelInfo &AddChannel(TDataType type, int decimals = 1, bool online = false);
    // Its entry in the lists, with count samples a minute apart from start.
    TFlatData &AddData(TQuorChannelInfo &ch, int count, TDateTime start, bool join = false);
};

// One of each data type with a few samples; a note on the analog channel's third sample,
// an alarm on the analog channel from sample 2 to 4, a two-state channel that toggles.
void FillEveryType(Fixture &f, int samples = 10);

TDateTime BaseTime();

// Two days of minute samples from BaseTime: analog channels (slow waves, one apart from the
// next), then two-state ones (toggling at their own pace); a break in every line at sample
// interruptAt when it is not negative.
void FillTwoDays(Fixture &f, int analog, int binary, int interruptAt = -1);

// The application's data folder moved to a folder while in scope.
struct DataFolderScope {
    explicit DataFolderScope(const QString &folder) : old(QuorAppFolders::AppDataFolder)
    {
        QuorAppFolders::AppDataFolder = folder + '/';
    }
    ~DataFolderScope() { QuorAppFolders::AppDataFolder = old; }
    QString old;
};

// A file in build/artifacts/, the folder made when missing.
QString Artifact(const QString &name);

// A tool's standard output; empty when it does not finish within 30 s.
QString RunTool(const QString &tool, const QStringList &args);

} // namespace graphtest
