/*
 * Compresses a buffer in one greedy pass. Pack writes the header, then looks up earlier positions
 * with the same 3-byte hash, and Writer turns the longest encodable match and the literals before
 * it into commands. Head holds the newest position per hash and prev links to older ones, so both
 * must be updated for the bytes a copy covers too. The end command comes last, followed at most by
 * filling in the compressed size.
 */
#include "tools/datakit/lib/pack.h"

#include <vector>

namespace datakit {

namespace {

const uint32_t kWindow = 131072;
const uint32_t kMaxLength = 1028;
const int kChainDepth = 64;
const int kHashBits = 16;

uint32_t Hash(const uint8_t* p) {
    uint32_t v = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    return (v * 2654435761u) >> (32 - kHashBits);
}

// The shortest command that can carry a copy of `length` bytes from `distance` back.
bool Encodable(uint32_t length, uint32_t distance) {
    // A farther copy costs more command bytes, so its minimum length rises: 3 bytes at distance
    // 1024 can be encoded, 3 bytes at 1025 cannot.
    return (length >= 3 && distance <= 1024) || (length >= 4 && distance <= 16384) ||
           (length >= 5 && distance <= kWindow);
}

struct Writer {
    Bytes* out;
    PackStats* stats;
    void Count(int form) {
        // Counts add to what the caller's stats already hold; a null stats turns counting off.
        if (stats) ++stats->forms[form];
    }
    // Whole runs of 4..112 literals; leaves 0..3 for the next command.
    void Literals(const uint8_t* p, uint32_t* count) {
        while (*count > 3) {
            uint32_t k = *count & ~3u;
            if (k > 112) k = 112;
            // The largest run, 112, gives 0xE0 + 27 = 0xFB, which leaves 0xFC to 0xFF free for the
            // end command.
            out->push_back(static_cast<uint8_t>(0xE0 + ((k - 4) >> 2)));
            out->insert(out->end(), p, p + k);
            p += k;
            *count -= k;
            Count(PACK_LITERALS);
        }
    }
    // Needs nlits of 0 to 3 and a pair that Encodable accepts, since the lengths are stored less
    // 3, 4 or 5 and would wrap below that.
    void Copy(const uint8_t* lits, uint32_t nlits, uint32_t length, uint32_t distance) {
        uint32_t d = distance - 1;
        if (length <= 10 && distance <= 1024) {
            // Length 5 at distance 300 with 2 literals: d is 299 (0x12B), so the bytes are 0x20 |
            // 0x08 | 2 = 0x2A, then 0x2B.
            out->push_back(static_cast<uint8_t>(((d >> 3) & 0x60) | ((length - 3) << 2) | nlits));
            out->push_back(static_cast<uint8_t>(d));
            Count(PACK_SHORT);
        } else if (length <= 67 && distance <= 16384) {
            out->push_back(static_cast<uint8_t>(0x80 | (length - 4)));
            out->push_back(static_cast<uint8_t>((nlits << 6) | (d >> 8)));
            out->push_back(static_cast<uint8_t>(d));
            Count(PACK_MEDIUM);
        } else {
            uint32_t l = length - 5;
            // Bit 16 of d and bits 8 and 9 of l go into the first byte; the largest l, 1028 - 5 =
            // 1023, just fits in 10 bits.
            out->push_back(static_cast<uint8_t>(0xC0 | ((d >> 12) & 0x10) | ((l >> 6) & 0x0C) | nlits));
            out->push_back(static_cast<uint8_t>(d >> 8));
            out->push_back(static_cast<uint8_t>(d));
            out->push_back(static_cast<uint8_t>(l));
            Count(PACK_LONG);
        }
        out->insert(out->end(), lits, lits + nlits);
    }
};

}  // namespace

Bytes Pack(const void* data, size_t size, const PackOptions& options, PackStats* stats) {
    const uint8_t* in = static_cast<const uint8_t*>(data);
    bool wide = options.wide || size > 0xFFFFFF;
    int width = wide ? 4 : 3;
    Bytes out;
    out.push_back(static_cast<uint8_t>((wide ? 0x90 : 0x10) | (options.compressedSize ? 1 : 0)));
    out.push_back(0xFB);
    size_t csizeAt = out.size();
    // Holds the place of a size that is known only once the last command is written.
    if (options.compressedSize) out.insert(out.end(), width, 0);
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));

    Writer w{&out, stats};
    std::vector<int32_t> head(size_t(1) << kHashBits, -1);
    std::vector<int32_t> prev(size);
    // Reads 3 bytes, so callers must keep at + 3 <= size.
    auto insert = [&](size_t at) {
        uint32_t h = Hash(in + at);
        prev[at] = head[h];
        head[h] = static_cast<int32_t>(at);
    };

    size_t pos = 0, literalStart = 0;
    while (pos + 3 <= size) {
        uint32_t bestLength = 0, bestDistance = 0;
        uint32_t limit = size - pos < kMaxLength ? static_cast<uint32_t>(size - pos) : kMaxLength;
        int32_t cand = head[Hash(in + pos)];
        for (int depth = 0; cand >= 0 && depth < kChainDepth; ++depth, cand = prev[cand]) {
            uint32_t distance = static_cast<uint32_t>(pos - cand);
            // Chains run from newest to oldest, so the candidates after this one are farther
            // still.
            if (distance > kWindow) break;
            uint32_t length = 0;
            while (length < limit && in[cand + length] == in[pos + length]) ++length;
            // Strictly longer, so the nearest of equal matches wins. A match may run past pos into
            // its own output: eight equal bytes become one literal and a copy of 7 from distance
            // 1.
            if (length > bestLength && Encodable(length, distance)) {
                bestLength = length;
                bestDistance = distance;
                if (length == limit) break;
            }
        }
        if (!bestLength) {
            insert(pos++);
            continue;
        }
        uint32_t pending = static_cast<uint32_t>(pos - literalStart);
        w.Literals(in + literalStart, &pending);
        w.Copy(in + pos - pending, pending, bestLength, bestDistance);
        for (size_t end = pos + bestLength; pos < end; ++pos) {
            if (pos + 3 <= size) insert(pos);
        }
        literalStart = pos;
    }
    uint32_t pending = static_cast<uint32_t>(size - literalStart);
    w.Literals(in + literalStart, &pending);
    // The last 0 to 3 literals ride on the end command; empty input still gets one.
    out.push_back(static_cast<uint8_t>(0xFC | pending));
    out.insert(out.end(), in + size - pending, in + size);
    w.Count(PACK_END);

    if (options.compressedSize) {
        // Counts the whole output, header included, so it must follow the last push.
        for (int i = width - 1, v = 0; i >= 0; --i, ++v)
            out[csizeAt + v] = static_cast<uint8_t>(out.size() >> (8 * i));
    }
    return out;
}

}  // namespace datakit
