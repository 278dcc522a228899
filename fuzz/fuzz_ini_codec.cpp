// The INI codec: any bytes read as a file, looked up, written back and read again give the
// same document.
#include "FuzzSupport.h"
#include "platform/IniFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = quorfuzz::WriteInput(QStringLiteral("in.ini"), data, size);
    try {
        TIniFile ini(path);
        for (const QString &section : ini.ReadSections()) {
            for (const QString &key : ini.ReadSection(section)) {
                ini.ReadInteger(section.toUpper(), key.toLower(), 0);
                ini.ReadFloat(section, key, 0);
            }
            ini.ReadSectionValues(section);
        }
        ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"));
        ini.DeleteKey(QStringLiteral("Fuzz"), QStringLiteral("Other"));
        ini.EraseSection(QStringLiteral("Gone"));
        const QStringList before = ini.GetStrings();
        ini.UpdateFile();
        const TIniFile again(path);
        if (again.GetStrings() != before)
            std::abort();  // the file written does not read back as the document
    } catch (const EIniFileException &) {
    }
    return 0;
}
