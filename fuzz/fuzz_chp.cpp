// Channel preset files "*.chp": the section of one database read into a preset list.
#include "FuzzSupport.h"
#include "model/TQuorChanPresetList.h"
#include "ui/viewer/QuorChpFile.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = quorfuzz::WriteInput(QStringLiteral("in.chp"), data, size);
    TQuorChanPresetList list;
    try {
        QuorChpFile::Load(path, QStringLiteral("{1D2C3B4A-0000-1111-2222-333344445555}"), list);
        for (int i = 0; i < list.Count(); ++i)
            list.FindByName(list.GetItem(i)->Name());
    } catch (const std::exception &) {
        // "Opening from file failed"
    }
    return 0;
}
