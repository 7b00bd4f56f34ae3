// The last five upload measurements in "bandwidthhistory.txt" of the save-data folder, oldest
// first, one "value check" line each, and their average. Module state, main thread.
#pragma once

#include <cstdint>

namespace BandwidthHistory {

// Takes the valid lines of the file, adds the value (kilobits per second) and rewrites it.
void AddValue(int32_t value);
// Of the valid lines, cut to two significant digits; 0 without any.
int32_t GetHistoricalAverage();
// A line's check value: the CRC of the value's four bytes in little-endian order.
uint32_t CheckValue(int32_t value);

}  // namespace BandwidthHistory
