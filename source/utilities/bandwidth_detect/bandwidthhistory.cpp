/*
 * Keeps a rolling window of measured values in a small text file and averages what it finds there.
 * Both public calls read through ReadValidLines, which drops damaged lines, so a bad line is
 * ignored and is gone after the next rewrite. No values stay in memory between calls.
 */
#include "source/utilities/bandwidth_detect/bandwidthhistory.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/tarn/sys.h"
#include "port/fs/path.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace BandwidthHistory {
namespace {

enum { kKept = 5 };

std::string FilePath() { return Fs_MapPath((std::string(GetSaveDataPath()) + "bandwidthhistory.txt").c_str()); }

// Shifts the window one place and puts the newest last: 1 2 3 4 5 with 6 added becomes 2 3 4 5 6.
void Append(int32_t* values, int32_t value) {
    SSASSERT_EXPR(value > 0, "value > 0", "bandwidthhistory");
    std::memmove(values, values + 1, sizeof(int32_t) * (kKept - 1));
    values[kKept - 1] = value;
}

// Calls take(value) for each line whose value is not 0 and whose check value fits.
template <typename Take>
void ReadValidLines(Take take) {
    FILE* file = std::fopen(FilePath().c_str(), "r");
    if (!file) return;
    char line[1024];
    while (std::fgets(line, sizeof line, file)) {
        long long value = 0, check = 0;
        if (std::sscanf(line, "%lld %lld", &value, &check) != 2) continue;
        // The check value is printed as a signed number, so it may read back negative; the cast
        // undoes that, -1 giving 0xFFFFFFFF.
        if (value <= 0 || value > INT32_MAX || uint32_t(check) != CheckValue(int32_t(value))) continue;
        take(int32_t(value));
    }
    std::fclose(file);
}

}  // namespace

uint32_t CheckValue(int32_t value) {
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return CRC32_calc(bytes, 4);
}

void AddValue(int32_t value) {
    DEBUGPRINTF("BandwidthHistory::AddValue(%d)\n", value);
    SSASSERT_EXPR(value > 0, "new_value > 0", "bandwidthhistory");
    if (value <= 0) return;
    // Zero marks an unused slot; the window fills from the back and the writing loop skips the
    // zeros left in front.
    int32_t values[kKept] = {};
    ReadValidLines([&](int32_t v) { Append(values, v); });
    Append(values, value);
    // Opening for writing empties the file, so the old lines must have been read by now.
    FILE* file = std::fopen(FilePath().c_str(), "w");
    if (!file) return;
    for (int32_t v : values)
        if (v) std::fprintf(file, "%d %d\n", v, int32_t(CheckValue(v)));
    std::fclose(file);
}

int32_t GetHistoricalAverage() {
    DEBUGPRINTF("BandwidthHistory::GetHistoricalAverage\n");
    // Two large int32 values could already overflow a 32-bit sum.
    int64_t sum = 0;
    int32_t count = 0;
    ReadValidLines([&](int32_t v) {
        sum += v;
        ++count;
    });
    return count ? BandwidthDetect::KeepTwoDigits(int32_t(sum / count)) : 0;
}

}  // namespace BandwidthHistory
