/*
 * Turns the command line into a stream file: each --end opens a segment, and the chunk arguments
 * after it fill that segment in order. ParseChunk makes one chunk from one argument; CmdStream
 * gathers the segments, has StreamWriteFile write them and prints the offsets it hands back. The
 * exit code is 2 for wrong usage and 1 for a bad chunk or a failed read or write.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/stream.h"

namespace datakit {

namespace {

// ID=FILE (the file's bytes) or ID:SIZE[:BYTE] (SIZE bytes of BYTE, default 0).
bool ParseChunk(const std::string& a, StreamChunkData* chunk, std::string* error) {
    size_t eq = a.find('='), colon = a.find(':');
    // npos is the largest size_t, so the smaller position is the separator that comes first; a ':'
    // in a file name after '=' is left alone.
    size_t cut = eq < colon ? eq : colon;
    if (cut == std::string::npos || !StreamIdFromText(a.substr(0, cut), &chunk->id)) {
        *error = "bad chunk '" + a + "'";
        return false;
    }
    if (cut == eq) return ReadFile(a.substr(eq + 1), &chunk->payload, error);
    std::string rest = a.substr(colon + 1);
    size_t second = rest.find(':');
    // The end pointer points into the text: the text must outlive it.
    std::string sizeText = rest.substr(0, second);
    char* end;
    // Base 0 takes hex and octal as well, so ID:0x10:255 gives 16 bytes of 255.
    unsigned long size = std::strtoul(sizeText.c_str(), &end, 0);
    unsigned long byte = 0;
    bool ok = rest[0] && !*end && size <= STREAMFILE_MAXCHUNK - 8;
    if (ok && second != std::string::npos) {
        byte = std::strtoul(rest.c_str() + second + 1, &end, 0);
        ok = rest[second + 1] && !*end && byte <= 255;
    }
    if (!ok) {
        *error = "bad chunk size or byte in '" + a + "'";
        return false;
    }
    chunk->payload.assign(size, uint8_t(byte));
    return true;
}

}  // namespace

int CmdStream(int argc, char** argv) {
    // Requiring --end first means a segment exists before the first chunk, which segments.back()
    // below relies on.
    if (argc < 4 || std::string(argv[2]) != "--end") return 2;
    std::vector<StreamSegment> segments;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        std::string error;
        if (a == "--end") {
            if (i + 1 >= argc) return 2;
            StreamSegment seg;
            if (!StreamIdFromText(argv[++i], &seg.endId)) return 2;
            segments.push_back(seg);
        } else if (a.rfind("--", 0) == 0) {
            return 2;
        } else {
            StreamChunkData chunk;
            if (!ParseChunk(a, &chunk, &error)) {
                std::fprintf(stderr, "datakit: %s\n", error.c_str());
                return 1;
            }
            segments.back().chunks.push_back(std::move(chunk));
        }
    }
    std::vector<uint32_t> offsets;
    std::string error;
    if (!StreamWriteFile(argv[1], segments, &offsets, &error)) {
        std::fprintf(stderr, "datakit: %s\n", error.c_str());
        return 1;
    }
    // Where each request starts, for queuing.
    for (size_t s = 0; s < segments.size(); ++s)
        std::printf("segment %zu at %u: %zu chunks, end %s\n", s, offsets[s], segments[s].chunks.size(),
                    StreamIdText(segments[s].endId).c_str());
    return 0;
}

}  // namespace datakit
