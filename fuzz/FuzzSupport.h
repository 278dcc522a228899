#pragma once
// What every fuzz target shares: one application object, a scratch folder of the process, and
// the fuzzer's bytes written as a file there.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace quorfuzz {

// Makes the application object (once) and the scratch folder; the program's data folder is
// pointed into it, so nothing outside is read or written.
void Init(int *argc, char ***argv);
// The scratch folder, with a trailing "/".
QString Scratch();
// Writes the bytes to the named file of the scratch folder (replacing it) and returns its path.
QString WriteInput(const QString &AName, const uint8_t *AData, size_t ASize);
// Removes everything in the scratch folder but the folder itself.
void ClearScratch();

} // namespace quorfuzz
