#include "common/random.h"

uint64_t rng_state = rng_start_value;
