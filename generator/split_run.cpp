#include "generator/generator_modes.h"

// Built on the shared bank reader.
bool run_split() { return false; }
