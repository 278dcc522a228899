#pragma once
// The selection's outcome, steps, questions and events are shared with the data module.
#include "db/QuorSelectTypes.h"
