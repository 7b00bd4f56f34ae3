// Fuzz targets: each reader of outside data gets a function that takes bytes and must neither
// crash nor read or write outside what it was given, whatever the bytes are. The driver
// (driver.cpp) mutates inputs from each target's seeds, which datakit writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

using Bytes = std::vector<uint8_t>;

struct Target {
    const char* name;
    // One run over one input. Must leave no state behind that changes a later run.
    void (*run)(const uint8_t* data, size_t size);
    // The starting inputs.
    std::vector<Bytes> (*seeds)();
};

// Targets register themselves from static constructors in their own files.
struct Registrar {
    Registrar(const char* name, void (*run)(const uint8_t*, size_t), std::vector<Bytes> (*seeds)());
};
const std::vector<Target>& Targets();

// The folder under the fuzz root where targets that read files put their input.
const char* WorkFolder();

// Where the build has the platform (env.cpp), a target's process counts the message boxes its
// inputs raise, by the file and line of the assert behind each, and answers them as a headless
// run does; BoxCounts says "file:line n, ..." (most first), empty when none came.
void CountBoxes() __attribute__((weak));
std::string BoxCounts() __attribute__((weak));

}  // namespace fuzz

#define FUZZ_TARGET(ident, name, seedfn)                                    \
    static void FuzzRun_##ident(const uint8_t* data, size_t size);         \
    static fuzz::Registrar gFuzzRegistrar_##ident(name, FuzzRun_##ident, seedfn); \
    static void FuzzRun_##ident(const uint8_t* data, size_t size)
