// Little-endian fields of file images and byte streams, read and written byte-wise so that a
// field at any offset is safe.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t BYTES_get16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint32_t BYTES_get32(const void* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline float BYTES_getfloat(const void* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void BYTES_put16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void BYTES_put32(void* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void BYTES_putfloat(void* p, float v) { std::memcpy(p, &v, 4); }
