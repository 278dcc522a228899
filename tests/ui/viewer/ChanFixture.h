#pragma once
// Channel lists for the tree tests, built without a database.
#include "model/TQuorChannelInfoList.h"

#include <memory>

namespace uitest {

inline TDeviceChannel chan(int serial, int id, TDataType type, bool online = false, int bind = -1, int devType = 0)
{
    TDeviceChannel d;
    d.SerialNumber = serial;
    d.IdVirtualChannel = id;
    d.DevType = TDevType(devType);
    d.DataType = type;
    d.DevName = QString("Dev%1").arg(serial);
    d.ChanName = QString("Ch%1").arg(id);
    d.PhysChanNumber = 1;
    d.IsOnline = online;
    d.BindOnlineToRec = bind;
    return d;
}

// Builder: add(...) in list order, then bind() joins online channels to the record twin
// that follows them.
struct ListBuilder {
    std::unique_ptr<TQuorChannelInfoList> list = std::make_unique<TQuorChannelInfoList>();
    ListBuilder &add(const TDeviceChannel &d)
    {
        list->Add(std::make_unique<TQuorChannelInfo>(d));
        return *this;
    }
    // An online channel (id) with its record twin (id + 1000) right after it.
    ListBuilder &addJoin(int serial, int id, TDataType type, int devType = 0)
    {
        add(chan(serial, id, type, true, id + 1000, devType));
        add(chan(serial, id + 1000, type, false, -1, devType));
        return *this;
    }
    std::unique_ptr<TQuorChannelInfoList> take()
    {
        list->BindOnlineChansToRecChans();
        return std::move(list);
    }
};

} // namespace uitest
