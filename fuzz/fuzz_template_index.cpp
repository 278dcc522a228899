// The template index "source.gpl": loaded into the list, each entry's file resolved, saved.
#include "FuzzSupport.h"
#include "graph/templates/TLightGraphPattern.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    quorfuzz::ClearScratch();
    const QString index = PatternIndexFile();
    const QString rel = index.mid(quorfuzz::Scratch().size());
    quorfuzz::WriteInput(rel, data, size);
    TLightGraphPatternList list;
    LoadPatternList(list);
    if (list.Count() > 0 && (list.DefaultIndex < 0 || list.DefaultIndex >= list.Count()))
        std::abort();  // the current entry must be one of the list
    for (int i = 0; i < list.Count(); ++i)
        PatternFilePath(list.Items(i));
    SavePatternList(list);
    return 0;
}
