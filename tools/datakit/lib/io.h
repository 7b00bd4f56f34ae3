// Whole-file reads and writes on host paths, for the writers and the program.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace datakit {

typedef std::vector<uint8_t> Bytes;

bool ReadFile(const std::string& path, Bytes* data, std::string* error);
// Creates missing folders on the way.
bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error);
inline bool WriteFile(const std::string& path, const Bytes& data, std::string* error) {
    return WriteFile(path, data.data(), data.size(), error);
}

// Little-endian appends, as the game's files store their words.
inline void Put32(Bytes* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
inline void PutF(Bytes* out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(out, v);
}
// A name in a zero-filled field of `size` bytes, cut to leave its terminator.
inline void PutName(Bytes* out, const std::string& name, size_t size) {
    for (size_t i = 0; i < size; ++i) out->push_back(i < name.size() && i + 1 < size ? uint8_t(name[i]) : 0);
}
inline void Zeros(Bytes* out, size_t n) { out->insert(out->end(), n, 0); }

}  // namespace datakit
