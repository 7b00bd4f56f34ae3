/*
 * Packs render records and path points into flat, zero-filled byte buffers at fixed offsets.
 */
#include "tools/datakit/lib/renderobjects.h"

#include <algorithm>
#include <cstring>

namespace datakit {

Bytes RenderObjectTable(const std::vector<RenderObjectRecord>& records) {
    Bytes t(20 + records.size() * 116, 0);
    const uint32_t n = uint32_t(records.size());
    std::memcpy(&t[12], &n, 4);
    for (size_t i = 0; i < records.size(); ++i) {
        uint8_t* r = &t[20 + i * 116];
        const RenderObjectRecord& o = records[i];
        // Copies 11 characters at most into the 12 bytes before the transform, so a 0 always ends
        // the name.
        std::memcpy(r + 4, o.name.c_str(), std::min<size_t>(o.name.size(), 11));
        std::memcpy(r + 16, o.transform.data(), 64);
        std::memcpy(r + 80, o.centre.data(), 12);
        std::memcpy(r + 92, o.worldMinimum.data(), 12);
        std::memcpy(r + 104, o.worldMaximum.data(), 12);
    }
    return t;
}

Bytes BenchPath(const std::vector<std::array<float, 3>>& points, size_t records) {
    Bytes out(records * 12, 0);
    for (size_t i = 0; i < records && !points.empty(); ++i)
        std::memcpy(&out[i * 12], points[std::min(i, points.size() - 1)].data(), 12);
    return out;
}

}  // namespace datakit
