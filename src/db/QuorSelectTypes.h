#pragma once
// The outcome, steps, questions and callbacks of a selection belong to the select-data threads'
// unit; the data module uses them from there.
#include "db/TQuorSelectDataThreadTypes.h"
