/*
 * Zeroes the whole control block, at construction and at every Reset.
 */
#include "source/utilities/input/carcontrol.h"

#include <cstring>

CarControl::CarControl() { Reset(); }

void CarControl::Reset() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
