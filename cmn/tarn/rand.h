// The library's random generator: six words of add-with-carry state, shared by the process
// and unguarded. The state starts as RAND_seed(0) leaves it.
#pragma once

#include <cstdint>

void RAND_seed(uint32_t seed);
// Advances the state; callers mask, take a remainder, or scale the low 16 bits by 1/65536.
uint32_t RAND_get(void);
// The same generator over a caller's own six words (the sound library keeps its own).
void RAND_seedstate(uint32_t state[6], uint32_t seed);
uint32_t RAND_next(uint32_t state[6]);
