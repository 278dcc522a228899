#pragma once
// Shows a history grid at a size and hands it a loaded table, returning once its columns are
// built (the column builder paces its steps through the event loop).
#include "ui/grid/TfrQuorHistoryGrid.h"

#include <QEventLoop>

namespace gridfix {

inline void showLoaded(TfrQuorDataGrid &AGrid, int AWidth, int AHeight, TQuorChannelInfoList &AChans,
                       TFinalDataSetPtr ATable)
{
    AGrid.resize(AWidth, AHeight);
    AGrid.show();
    QEventLoop loop;
    AGrid.OnColumnsBuilt = [&](bool) { loop.quit(); };
    AGrid.HandleSelectData(&AChans, std::move(ATable), sdrDone, 1);
    loop.exec();
    AGrid.OnColumnsBuilt = nullptr;  // the loop is gone with this call
}

} // namespace gridfix
