#pragma once
// The message table: every text a person sees, by numeric id. rs(id) gives the text of the
// active language (a loaded translation) or the built-in English text.
#include <QString>

// Text of a resource id; an unknown id gives an empty string.
QString rs(int id);
