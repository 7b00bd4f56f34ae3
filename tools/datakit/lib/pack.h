// The packer of the library's packed data format (code 0x10 or 0x90, then 0xFB): a greedy
// sliding-window encoder that uses every command form the decoder knows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct PackOptions {
    bool wide = false;            // 4-byte size fields (forced above 16 MB)
    bool compressedSize = false;  // a compressed-size field before the unpacked size
};

// Commands written, by form.
enum { PACK_SHORT, PACK_MEDIUM, PACK_LONG, PACK_LITERALS, PACK_END, PACK_FORMS };
struct PackStats {
    uint32_t forms[PACK_FORMS] = {};
};

Bytes Pack(const void* data, size_t size, const PackOptions& options = {}, PackStats* stats = nullptr);
inline Bytes Pack(const Bytes& data, const PackOptions& options = {}, PackStats* stats = nullptr) {
    return Pack(data.data(), data.size(), options, stats);
}

}  // namespace datakit
