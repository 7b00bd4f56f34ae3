/*
 * Turns segments of chunks into one block of bytes and can write it to disk. StreamBuild makes two
 * passes over the same segments: the first checks every id and size and adds up the length, the
 * second writes, so a rejected input leaves the output and the offsets empty. Both passes must
 * round and count alike, or the length checked is not the length written. The two id helpers turn
 * text into ids and back, low byte first.
 */
#include "tools/datakit/lib/stream.h"

#include <cstdio>
#include <cstdlib>

namespace datakit {
namespace {

// Kept by the streamer for its wrap marks and released chunks.
bool Reserved(uint32_t id) { return id == 0xFFFFFFFFu || id == 0xFFFFFFFEu; }

}  // namespace

bool StreamBuild(const std::vector<StreamSegment>& segments, Bytes* out, std::vector<uint32_t>* offsets,
                 std::string* error) {
    // Fills the message if the caller wants one and returns false, so a check can report and leave
    // in one statement. Faults found at a segment's end pass the chunk count as the chunk number.
    auto fail = [&](size_t s, size_t c, const char* why) {
        if (error) {
            char text[160];
            std::snprintf(text, sizeof(text), "segment %zu, chunk %zu: %s", s, c, why);
            *error = text;
        }
        return false;
    };
    out->clear();
    if (offsets) offsets->clear();
    uint64_t total = 0;
    for (size_t s = 0; s < segments.size(); ++s) {
        const StreamSegment& seg = segments[s];
        if (Reserved(seg.endId)) return fail(s, seg.chunks.size(), "the end id is one the streamer keeps for itself");
        // Same rounding as the padding in the second pass: after a segment ending at byte 72 the
        // next starts at 128, and 0 stays 0.
        total = (total + STREAMFILE_ALIGN - 1) / STREAMFILE_ALIGN * STREAMFILE_ALIGN;
        for (size_t c = 0; c < seg.chunks.size(); ++c) {
            const StreamChunkData& ch = seg.chunks[c];
            if (Reserved(ch.id)) return fail(s, c, "the id is one the streamer keeps for itself");
            if (ch.id == seg.endId)
                return fail(s, c, "the end id before the segment's end would end the request there");
            // The size word counts the 8-byte header too, so the largest payload is 16,777,207
            // bytes.
            if (ch.payload.size() > STREAMFILE_MAXCHUNK - 8)
                return fail(s, c, "the chunk is larger than its 24-bit size allows");
            total += 8 + ch.payload.size();
        }
        total += 8;
        // Requests are queued with a signed 32-bit offset.
        if (total > 0x7FFFFFFF) return fail(s, seg.chunks.size(), "the file exceeds 2 GB");
    }
    out->reserve(size_t(total));
    for (const StreamSegment& seg : segments) {
        // Zero bytes fill the gap before a segment; nothing is padded after the last one.
        out->resize((out->size() + STREAMFILE_ALIGN - 1) / STREAMFILE_ALIGN * STREAMFILE_ALIGN, 0);
        if (offsets) offsets->push_back(uint32_t(out->size()));
        for (const StreamChunkData& ch : seg.chunks) {
            Put32(out, ch.id);
            Put32(out, uint32_t(ch.payload.size() + 8));
            out->insert(out->end(), ch.payload.begin(), ch.payload.end());
        }
        Put32(out, seg.endId);
        Put32(out, 8);
    }
    return true;
}

bool StreamWriteFile(const std::string& path, const std::vector<StreamSegment>& segments,
                     std::vector<uint32_t>* offsets, std::string* error) {
    Bytes data;
    // A failed build stops here, before the file is touched. If only the write fails, the offsets
    // are already filled.
    return StreamBuild(segments, &data, offsets, error) && WriteFile(path, data, error);
}

bool StreamIdFromText(const std::string& text, uint32_t* id) {
    // This test comes before the one for four characters, so "0x1F" is the number 31 and not an id
    // spelt with those characters.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char* end;
        unsigned long long v = std::strtoull(text.c_str() + 2, &end, 16);
        // Text left over after the hex digits is refused, as is a value over 32 bits; an
        // overflowing strtoull returns its maximum and fails here too.
        if (*end || v > 0xFFFFFFFFull) return false;
        *id = uint32_t(v);
        return true;
    }
    if (text.size() != 4) return false;
    *id = uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
          uint32_t(uint8_t(text[3])) << 24;
    return true;
}

std::string StreamIdText(uint32_t id) {
    std::string s;
    for (int i = 0; i < 4; ++i) {
        char c = char(id >> (8 * i));
        // One unprintable byte turns the whole id into hex. Bytes from 0x80 up fail either way,
        // being negative where char is signed and above 0x7E where it is not.
        if (c < 0x20 || c > 0x7E) {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "0x%08X", id);
            return hex;
        }
        s += c;
    }
    return s;
}

}  // namespace datakit
