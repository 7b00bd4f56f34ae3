// Whole-file reads and writes on host paths, for the writers and the program.
#pragma once

#include <cstdint>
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

}  // namespace datakit
