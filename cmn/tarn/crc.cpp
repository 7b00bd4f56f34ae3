#include "cmn/tarn/sys.h"

namespace {

struct Tables {
    // crc16[k][b]: byte b followed by k zero bytes, so that four bytes take one look-up each.
    uint16_t crc16[4][256];
    uint32_t crc32[256];
    Tables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i;
            for (int k = 0; k < 8; ++k) r = (r & 1) ? (r >> 1) ^ 0xA001u : r >> 1;
            crc16[0][i] = uint16_t(r);
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            crc32[i] = c;
        }
        for (int k = 1; k < 4; ++k)
            for (uint32_t i = 0; i < 256; ++i)
                crc16[k][i] = uint16_t((crc16[k - 1][i] >> 8) ^ crc16[0][crc16[k - 1][i] & 0xFF]);
    }
};
const Tables kTables;

}  // namespace

uint32_t CRC16_calc(const void* data, uint32_t count, uint32_t start) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t r = start & 0xFFFF;
    uint32_t i = 0;
    // Four bytes a step: the memory dumps take the CRC of every block, hundreds of megabytes.
    for (; i + 4 <= count; i += 4) {
        const uint32_t x =
            r ^ (uint32_t(p[i]) | uint32_t(p[i + 1]) << 8 | uint32_t(p[i + 2]) << 16 | uint32_t(p[i + 3]) << 24);
        r = kTables.crc16[3][x & 0xFF] ^ kTables.crc16[2][(x >> 8) & 0xFF] ^ kTables.crc16[1][(x >> 16) & 0xFF] ^
            kTables.crc16[0][x >> 24];
    }
    for (; i < count; ++i) r = (r >> 8) ^ kTables.crc16[0][(r ^ p[i]) & 0xFF];
    return r;
}

uint32_t CRC32_calc(const void* data, uint32_t count) {
    if (count < 4) return 0;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t r = ~((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
    for (uint32_t i = 4; i < count; ++i) r = ((r << 8) | p[i]) ^ kTables.crc32[r >> 24];
    return ~r;
}
