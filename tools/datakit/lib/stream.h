// The chunk file writer of the streamer: chunks of an id (4 bytes), a size word (the size
// including this 8-byte header, at most 0xFFFFFF) and a payload. A file holds one or more
// segments; each is played by one request, starts on a 64-byte boundary of the file and ends
// with its end chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

enum : uint32_t { STREAMFILE_ALIGN = 64, STREAMFILE_MAXCHUNK = 0xFFFFFF };

struct StreamChunkData {
    uint32_t id;  // compared as a 32-bit word: "AUDI" is 'A' | 'U' << 8 | 'D' << 16 | 'I' << 24
    Bytes payload;
};

struct StreamSegment {
    uint32_t endId;  // an empty end chunk of this id closes the segment
    std::vector<StreamChunkData> chunks;
};

// The whole file and, per segment, its start offset (the offset to queue). False with a message
// when a chunk is too large, uses an id the streamer keeps for itself, or carries the end id
// before the segment's end (the request would stop there).
bool StreamBuild(const std::vector<StreamSegment>& segments, Bytes* out, std::vector<uint32_t>* offsets,
                 std::string* error);
bool StreamWriteFile(const std::string& path, const std::vector<StreamSegment>& segments,
                     std::vector<uint32_t>* offsets, std::string* error);

// An id from its four characters ("AUDI") or a number ("0x49445541"); false when neither.
bool StreamIdFromText(const std::string& text, uint32_t* id);
// The four characters of an id when they are printable, else its number in hex.
std::string StreamIdText(uint32_t id);

}  // namespace datakit
