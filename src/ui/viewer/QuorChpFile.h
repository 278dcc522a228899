#pragma once
// Channel preset files ("*.chp"): one INI section named after the database the presets belong
// to, one "name=preset text" line per preset. Names the INI form would lose ("=", a leading
// ";" or "[", "%", or a letter-case twin of an earlier name, which INI keys do not tell
// apart) are written with those characters as "%XX"; reading decodes "%XX" again, so a file
// written by another program with plain names reads as it stands.
#include <QString>

class TQuorChanPresetList;

namespace QuorChpFile {

// The largest preset file read: far more presets than a person keeps (a preset line is at most a
// few hundred bytes), and small enough to be read at once on the window's thread.
constexpr qint64 MaxFileBytes = 1024 * 1024;

QString EncodeName(const QString &AName, bool AEncodeCase = false);
QString DecodeName(const QString &AKey);

// Writes every preset of AList (in list order) under AList's section into a new file.
// Raises EIniFileException when the file cannot be written; an existing file raises EQuorAppView
// and stays untouched.
void Save(const QString &AFileName, const TQuorChanPresetList &AList);
// Replaces the content of AList with the presets of ASection in the file (names already in
// the list are skipped). Returns the number of keys of the section (0: none for this
// database). A key that is no valid preset raises EQuorAppView; a file that cannot be read, or
// is larger than MaxFileBytes, raises EIniFileException.
int Load(const QString &AFileName, const QString &ASection, TQuorChanPresetList &AList);

} // namespace QuorChpFile
