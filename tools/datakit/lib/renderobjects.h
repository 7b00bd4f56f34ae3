// Writers for the render utilities' files: the render-object table (a 20-byte header with the
// record count at byte 12, then 116-byte records) and the benchmark's "Bench.bin" path.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct RenderObjectRecord {
    std::string name;  // at most 11 characters are kept
    std::array<float, 16> transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 3> centre = {0, 0, 0};
    std::array<float, 3> worldMinimum = {0, 0, 0};
    std::array<float, 3> worldMaximum = {0, 0, 0};
};
Bytes RenderObjectTable(const std::vector<RenderObjectRecord>& records);

// The benchmark path: x, y, z per step, 12 bytes a record, no header; records beyond the given
// points repeat the last (none for an empty list). records 3600 is a whole minute.
Bytes BenchPath(const std::vector<std::array<float, 3>>& points, size_t records = 3600);

}  // namespace datakit
