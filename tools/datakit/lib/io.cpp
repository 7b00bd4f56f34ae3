/*
 * Reads and writes whole files in binary mode, so line ends pass unchanged. Failures return false
 * and fill the error text if one is wanted.
 */
#include "tools/datakit/lib/io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace datakit {

bool ReadFile(const std::string& path, Bytes* data, std::string* error) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Cleared only once the file is open: a failed open leaves the caller's bytes alone, while a
    // read error leaves a partial result.
    data->clear();
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0) data->insert(data->end(), chunk, chunk + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok && error) *error = path + ": read error";
    return ok;
}

bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // The error code keeps this from throwing; a folder that could not be made shows up as a
    // failed open.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    // An empty block may come without an address.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Closing flushes buffered bytes and can itself fail, so it runs first and counts even after a
    // failed write.
    ok = std::fclose(f) == 0 && ok;
    if (!ok && error) *error = path + ": write error";
    return ok;
}

}  // namespace datakit
