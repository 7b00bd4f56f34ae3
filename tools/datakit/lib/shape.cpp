/*
 * Builds a shape bank in memory, optionally packs it, and can write it to disk. ShapeBankBuild
 * lays out the header and a fixed-size directory first, then appends each shape's records through
 * Begin, which aligns them and links each one to the record before it. Data to be kept apart waits
 * in a side list until the last record is down, because only then is its place known. Records are
 * addressed by offset, not pointer, since the buffer moves as it grows.
 */
#include "tools/datakit/lib/shape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tools/datakit/lib/pack.h"

namespace datakit {

namespace {

// Overwrites four bytes in place in the host's byte order; the buffer must already reach at + 4.
void Put32(Bytes* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }
void Put16(Bytes* b, size_t at, uint16_t v) { std::memcpy(b->data() + at, &v, 2); }
void Align16(Bytes* b) { b->resize((b->size() + 15) & ~size_t(15)); }

// Starts a record at the end of out, linking the previous one to it.
size_t Begin(Bytes* out, size_t* previous, uint8_t type, size_t headerBytes) {
    Align16(out);
    size_t at = out->size();
    // SIZE_MAX marks the first record of a chain, which has no predecessor to link.
    if (*previous != SIZE_MAX) {
        // The link is the distance from the previous record's start, low byte first in its bytes 1
        // to 3, so the type in byte 0 survives. An image at 32 with 4 pixel bytes ends at 52; the
        // next record starts at 64 and the link is 32.
        uint32_t next = uint32_t(at - *previous);
        (*out)[*previous + 1] = uint8_t(next);
        (*out)[*previous + 2] = uint8_t(next >> 8);
        (*out)[*previous + 3] = uint8_t(next >> 16);
    }
    // New bytes are zero, so a record's link stays 0 unless another record follows in its chain.
    out->resize(at + headerBytes);
    (*out)[at] = type;
    *previous = at;
    return at;
}

void Header(Bytes* out, size_t at, int width, int height, int16_t x1, int16_t y1, uint32_t flags) {
    Put16(out, at + 4, uint16_t(width));
    Put16(out, at + 6, uint16_t(height));
    Put16(out, at + 8, uint16_t(x1));
    Put16(out, at + 10, uint16_t(y1));
    Put32(out, at + 12, flags);
}

bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

}  // namespace

int ShapeTypeBits(uint8_t type) {
    // Bit 7 only says the data is packed, so it is masked off before the lookup.
    switch (type & 0x7F) {
        case 0x79: case 0x7A: case 0x60: return 4;
        case 0x7B: case 0x64: case 0x61: case 0x62: return 8;
        case 0x7E: case 0x78: case 0x6D: case 0x65: case 0x68: case 0x29: case 0x2D: return 16;
        case 0x7F: case 0x66: case 0x24: case 0x22: return 24;
        case 0x7D: case 0x6A: case 0x2A: case 0x2C: case 0x2E: return 32;
        default: return 0;
    }
}

// Adds up levels 0 to levels inclusive, halving both sides each time but never going below 1. An
// 8-bit 5 x 3 image with levels = 1 takes 15 + 2 = 17 bytes.
uint32_t ShapeImageBytes(uint8_t type, int width, int height, int levels) {
    bool dxt = type == 0x60 || type == 0x61 || type == 0x62;
    uint64_t sum = 0;
    for (int l = 0; l <= levels; ++l) {
        uint64_t w = width >> l, h = height >> l;
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        if (dxt) {
            // These types are stored in 4 x 4 blocks, so even a 1 x 1 level occupies a whole one:
            // 4 bits x 4 / 8 x 4 rows = 8 bytes for type 0x60.
            w = (w + 3) & ~uint64_t(3);
            h = (h + 3) & ~uint64_t(3);
        }
        // Each row is rounded up to whole bytes, not the level as a whole: 5 pixels of 4 bits take
        // 3 bytes per row.
        sum += (w * ShapeTypeBits(type) + 7) / 8 * h;
    }
    return uint32_t(sum);
}

bool ShapeBankBuild(const std::vector<ShapeSpec>& shapes, const ShapeBankOptions& options, Bytes* out,
                    std::string* error) {
    Bytes bank(16 + 8 * shapes.size());
    std::memcpy(bank.data(), options.signature.data(), std::min<size_t>(4, options.signature.size()));
    // An overriding count changes this field only; the directory keeps one entry per shape.
    Put32(&bank, 8, options.count < 0 ? uint32_t(shapes.size()) : uint32_t(options.count));
    std::memcpy(bank.data() + 12, options.version.data(), std::min<size_t>(4, options.version.size()));
    struct Apart {
        size_t record;
        Bytes bytes;
        bool odd;
    };
    std::vector<Apart> apart;
    // The record's bytes stay where they are as 0xEE; its data follows the bank's last record.
    auto keepApart = [&](size_t record, Bytes* bytes, bool odd) {
        // The offset word written later at the record's byte 16 covers the first four bytes of its
        // data, so shorter data is refused. The real bytes are saved before the caller's buffer
        // turns into filler of the same length.
        if (bytes->size() < 4) return false;
        apart.push_back({record, *bytes, odd});
        std::fill(bytes->begin(), bytes->end(), uint8_t(0xEE));
        return true;
    };
    for (size_t i = 0; i < shapes.size(); ++i) {
        const ShapeSpec& s = shapes[i];
        if (s.name.size() > 4) return Fail(error, "shape name longer than 4 characters: " + s.name);
        if (!ShapeTypeBits(s.type)) return Fail(error, "unknown shape type");
        std::memcpy(bank.data() + 16 + 8 * i, s.name.data(), s.name.size());
        uint32_t bytes = ShapeImageBytes(s.type, s.width, s.height, s.levels);
        // Works on a copy, since packing or filler may replace the bytes and the spec must stay as
        // given.
        Bytes pixels = s.pixels;
        if (pixels.empty()) pixels.resize(bytes);
        if (pixels.size() != bytes) return Fail(error, "pixel data of " + s.name + " does not match its size");
        if (s.packed) pixels = Pack(pixels);
        // Reset for every shape, so a chain never runs on into the next shape.
        size_t previous = SIZE_MAX;
        size_t at = Begin(&bank, &previous, uint8_t(s.type | (s.packed ? 0x80 : 0)), 16);
        Put32(&bank, 16 + 8 * i + 4, uint32_t(at));
        // x2 takes bits 0 to 11, y2 bits 16 to 27, the level count bits 28 to 31, and bit 13 means
        // swizzled. With x2 = 3, y2 = 5 and two extra levels the word is 0x20050003.
        uint32_t flags = (uint32_t(s.x2) & 0xFFF) | (uint32_t(s.y2) & 0xFFF) << 16 | uint32_t(s.levels & 15) << 28 |
                         (s.swizzled ? 0x2000u : 0u);
        Header(&bank, at, s.width, s.height, s.x1, s.y1, flags);
        // keepApart has to run before the insert below, which then appends the filler instead of
        // the pixels. Packed pixels are refused here.
        if (s.pixelsApart && (s.packed || !keepApart(at, &pixels, s.apartAtOddByte)))
            return Fail(error, "the pixels of " + s.name + " cannot be kept apart");
        bank.insert(bank.end(), pixels.begin(), pixels.end());
        if (s.clutType) {
            size_t c = Begin(&bank, &previous, s.clutType, 16);
            Header(&bank, c, s.clutEntries, 1, 0, 0, 0);
            Bytes entries = s.clut;
            // 16 entries of a 32-bit type need 64 bytes.
            size_t want = size_t(s.clutEntries) * ShapeTypeBits(s.clutType) / 8;
            if (entries.empty()) entries.resize(want);
            if (entries.size() != want) return Fail(error, "colour table of " + s.name + " does not match its size");
            if (s.clutApart && !keepApart(c, &entries, s.apartAtOddByte))
                return Fail(error, "the colour table of " + s.name + " cannot be kept apart");
            bank.insert(bank.end(), entries.begin(), entries.end());
        }
        if (s.hasLongName) {
            Begin(&bank, &previous, 0x70, 4);
            bank.insert(bank.end(), s.longName.begin(), s.longName.end());
            bank.push_back(0);
        }
        if (s.hasComment) {
            size_t c = Begin(&bank, &previous, 0x6F, 8);
            // The size is stored because a comment may hold zero bytes; the long name relies on
            // its closing zero instead.
            Put32(&bank, c + 4, uint32_t(s.comment.size()));
            bank.insert(bank.end(), s.comment.begin(), s.comment.end());
        }
        if (s.hasStampack) {
            size_t c = Begin(&bank, &previous, 0x69, 16);
            Put16(&bank, c + 4, s.stampackLength);
            if (s.stampackPayload) {
                bank[c + 6] = 0x10;
                Bytes payload = s.stampack;
                // The payload is cut or zero-filled to the length field, with 64 bytes standing
                // for a length of 0.
                payload.resize(s.stampackLength ? s.stampackLength : 64);
                bank.insert(bank.end(), payload.begin(), payload.end());
            }
        }
    }
    Align16(&bank);
    for (const Apart& a : apart) {
        // One zero byte switches between even and odd: with the bank at 96 bytes, odd data starts
        // at 97 and even data at 96.
        if (a.odd != (bank.size() % 2 == 1)) bank.push_back(0);
        uint32_t flags;
        std::memcpy(&flags, bank.data() + a.record + 12, 4);
        // The flags are read back and extended, so the coordinates and level count written earlier
        // remain.
        Put32(&bank, a.record + 12, flags | 0x1000u);
        // The offset counts from the record's own start, not from the start of the bank.
        Put32(&bank, a.record + 16, uint32_t(bank.size() - a.record));
        bank.insert(bank.end(), a.bytes.begin(), a.bytes.end());
    }
    if (!apart.empty()) Align16(&bank);
    // Taken before packing, so a packed bank carries its unpacked size here.
    Put32(&bank, 4, uint32_t(bank.size()));
    *out = options.packBank ? Pack(bank) : bank;
    return true;
}

bool ShapeBankWriteFile(const std::string& path, const std::vector<ShapeSpec>& shapes,
                        const ShapeBankOptions& options, std::string* error) {
    Bytes bank;
    // A failed build stops before WriteFile, so it leaves no file behind.
    return ShapeBankBuild(shapes, options, &bank, error) && WriteFile(path, bank, error);
}

}  // namespace datakit
