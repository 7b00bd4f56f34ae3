// A toy target with a planted fault: one input shape reads a byte past the end.
#include "tools/fuzz/fuzz.h"

namespace {
std::vector<fuzz::Bytes> Seeds() { return {{'T', 'Z', '2', '!', 0, 0, 0, 0}}; }

volatile uint8_t gSink;

FUZZ_TARGET(planted, "planted", Seeds) {
    if (size >= 3 && data[0] == 'T' && data[1] == 'Z' && data[2] == '2') {
        uint8_t stated = size > 4 ? data[4] : 0;
        if (stated > 8) gSink = data[size];  // trusts a length byte: one past the end
    }
}
}  // namespace
