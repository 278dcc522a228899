#pragma once
// The selection types live with the select-data threads.
#include "db/TQuorSelectDataThreadTypes.h"
