// A channel preset's text (as the settings store and ".chp" files hold it) parsed into its
// channel idents and written out again.
#include "FuzzSupport.h"
#include "model/TQuorChanPreset.h"

#include <exception>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        auto p = TQuorChanPreset::CreateFromStr(QStringLiteral("fuzz"), text);
        const QString written = p->PresetText();
        auto again = TQuorChanPreset::CreateFromStr(QStringLiteral("fuzz"), written);
        (void)again->Idents().size();
    } catch (const std::exception &) {
    }
    return 0;
}
