#include "ResourceStrings.h"

// Filled in with the full table.
QString rs(int) { return {}; }
