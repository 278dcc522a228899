#pragma once
// The selection's outcome, steps, questions and events live with the select-data threads.
#include "db/load/TQuorSelectDataThreadTypes.h"
