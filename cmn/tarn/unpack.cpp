/*
 * Unpacks the 0x10 and 0x90 streams and reads the sizes of the other known methods. The public
 * functions are thin wrappers: they turn their lengths into unsigned bounds and go through Unpack,
 * SizeOf or Decode, with ReadHeader settling the size and where the commands start. Decode does
 * two jobs, writing with a destination and only counting without one, so lengths and data come
 * from the same checks. No state is kept between calls; SYS_reporterrors only decides whether a
 * failure is printed.
 */
#include "cmn/tarn/unpack.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace {

typedef unsigned char u8;

// As a source length it lets the bounds checks pass for a caller that gave none; as a destination
// size Unpack replaces it with the header's size.
const uint32_t kUnbounded = 0xFFFFFFFFu;

uint32_t ReadBE(const u8* p, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

enum Status { STATUS_OK, STATUS_BADCODE, STATUS_BROKEN };

struct Header {
    uint32_t size = 0;    // unpacked size
    uint32_t length = 0;  // bytes before the first command
};

int Width(u8 code) { return (code & 0x80) ? 4 : 3; }
bool Decodable(u8 code) { return (code & 0x7E) == 0x10; }  // 0x10 and 0x90, bit 0 free

// Only the methods the decoder reads; false for any other code or a header that would not fit.
bool ReadHeader(const u8* s, uint32_t srclength, Header* h) {
    if (srclength < 2 || s[1] != 0xFB || !Decodable(s[0])) return false;
    int w = Width(s[0]);
    // For code 0x91 the fields are 4 bytes wide and one is skipped, so the size is read at 6 and
    // the commands start at 10, the longest header.
    uint32_t at = 2 + ((s[0] & 1) ? w : 0);
    if (srclength < at + w) return false;
    h->size = ReadBE(s + at, w);
    h->length = at + w;
    return true;
}

// Walks (and, with a destination, writes) the commands after the header. Every literal run
// and back-copy is checked against the source length and the destination size first.
Status Decode(u8* dst, uint32_t dstsize, const u8* s, uint32_t srclength, uint32_t* consumed) {
    Header h;
    if (!ReadHeader(s, srclength, &h)) return STATUS_BADCODE;
    if (h.size > dstsize) return STATUS_BROKEN;
    uint32_t in = h.length, out = 0;
    for (;;) {
        if (in >= srclength) return STATUS_BROKEN;
        uint32_t b0 = s[in], literals, length = 0, distance = 0, need;
        bool last = false;
        // The command's width follows from b0 alone and is checked first, so that c[1] to c[3] are
        // read only when they lie inside the source.
        if (b0 < 0x80) {
            need = 2;
        } else if (b0 < 0xC0) {
            need = 3;
        } else if (b0 < 0xE0) {
            need = 4;
        } else {
            need = 1;
        }
        if (srclength - in < need) return STATUS_BROKEN;
        const u8* c = s + in;
        if (b0 < 0x80) {
            literals = b0 & 3;
            // Lengths run from 3 to 10 and distances from 1 to 1,024, the last being 768 + 255 +
            // 1.
            length = ((b0 >> 2) & 7) + 3;
            distance = ((b0 & 0x60) << 3) + c[1] + 1;
        } else if (b0 < 0xC0) {
            literals = c[1] >> 6;
            length = (b0 & 0x3F) + 4;
            distance = ((c[1] & 0x3F) << 8) + c[2] + 1;
        } else if (b0 < 0xE0) {
            literals = b0 & 3;
            // At most 768 + 255 + 5 = 1,028 bytes, from as far back as 65,536 + 65,280 + 255 + 1 =
            // 131,072.
            length = ((b0 & 0x0C) << 6) + c[3] + 5;
            distance = ((b0 & 0x10) << 12) + (c[1] << 8) + c[2] + 1;
        } else if (b0 < 0xFC) {
            // Runs go in steps of four, from 4 for E0 to 112 for FB; the odd one to three bytes
            // ride on other commands.
            literals = ((b0 & 0x1F) << 2) + 4;
        } else {
            literals = b0 & 3;
            last = true;
        }
        in += need;

        // Written as subtractions because in + literals could wrap when srclength is near the top
        // of its range. in and out never pass their limits, so the differences cannot go below
        // zero.
        if (srclength - in < literals || h.size - out < literals) return STATUS_BROKEN;
        if (dst) std::memcpy(dst + out, s + in, literals);
        in += literals;
        out += literals;

        if (length) {
            // A distance above out would reach before the first byte; the literals just copied
            // already count.
            if (distance > out || h.size - out < length) return STATUS_BROKEN;
            if (dst) {
                // Byte by byte: a distance below the length repeats a pattern.
                u8* to = dst + out;
                const u8* from = to - distance;
                for (uint32_t i = 0; i < length; ++i) to[i] = from[i];
            }
            out += length;
        }
        if (last) break;
    }
    if (consumed) *consumed = in;
    return STATUS_OK;
}

uint32_t Size(int count) { return count < 0 ? 0 : static_cast<uint32_t>(count); }

int Unpack(void* destination, uint32_t dstsize, const void* source, uint32_t srclength, bool report) {
    const u8* s = static_cast<const u8*>(source);
    Header h;
    Status status = STATUS_BADCODE;
    if (source && ReadHeader(s, srclength, &h)) {
        // Decode takes a null destination as a request to count only, so a null with bytes to
        // write has to be turned away here or it would pass as success.
        if (!destination && h.size) {
            status = STATUS_BROKEN;
        } else {
            // An unbounded caller promises a destination of the header's size.
            status = Decode(static_cast<u8*>(destination), dstsize == kUnbounded ? h.size : dstsize, s,
                            srclength, nullptr);
        }
    }
    if (status == STATUS_OK) return static_cast<int>(h.size);
    if (report && SYS_reporterrors) {
        if (status == STATUS_BADCODE) {
            unsigned code = 0;
            if (source && srclength >= 2) code = (s[0] << 8) | s[1];
            SYS_printf("unpack - INVALID PACK CODE (%x)\n", code);
        } else {
            SYS_printf("unpack - BROKEN PACKED DATA\n");
        }
    }
    return 0;
}

// The unpacked size; `known` tells a known method (whose size may be 0) from anything else.
int SizeOf(const void* source, uint32_t srclength, bool* known = nullptr) {
    if (known) *known = false;
    if (!source || srclength < 2) return 0;
    const u8* s = static_cast<const u8*>(source);
    if (s[1] != 0xFB) return 0;
    Header h;
    if (Decodable(s[0])) {
        if (!ReadHeader(s, srclength, &h)) return 0;
        if (known) *known = true;
        return static_cast<int>(h.size);
    }
    // These methods have their size straight after the pack code, even with bit 0 set: 0x31 is
    // masked to 0x30 and still read at offset 2.
    switch (s[0] & 0x7E) {
        case 0x18: case 0x1A: case 0x30: case 0x32: case 0x34: case 0x46: {
            int w = Width(s[0]);
            if (srclength < static_cast<uint32_t>(2 + w)) return 0;
            if (known) *known = true;
            return static_cast<int>(ReadBE(s + 2, w));
        }
    }
    return 0;
}

}  // namespace

int unpack(void* destination, const void* source) {
    return Unpack(destination, kUnbounded, source, kUnbounded, true);
}

int unpackquiet(void* destination, const void* source) {
    return Unpack(destination, kUnbounded, source, kUnbounded, false);
}

int unpackbuffer(void* destination, int dstsize, const void* source, int srclength) {
    return Unpack(destination, Size(dstsize), source, Size(srclength), true);
}

int unpackbufferquiet(void* destination, int dstsize, const void* source, int srclength) {
    return Unpack(destination, Size(dstsize), source, Size(srclength), false);
}

int unpacksizequiet(const void* source) { return SizeOf(source, kUnbounded); }

int unpacksize(const void* source) {
    bool known;
    int size = SizeOf(source, kUnbounded, &known);
    if (!known && SYS_reporterrors) {
        const u8* s = static_cast<const u8*>(source);
        SYS_printf("unpacksize - INVALID PACK CODE (%x)\n", s ? (s[0] << 8) | s[1] : 0);
    }
    return size;
}

int unpacksizebuffer(const void* source, int srclength) { return SizeOf(source, Size(srclength)); }

bool unpackable(const void* source, int srclength) {
    Header h;
    return source && ReadHeader(static_cast<const u8*>(source), Size(srclength), &h);
}

int unpacklengthbuffer(const void* source, int srclength, int* compressedlength) {
    uint32_t consumed = 0;
    Header h;
    const u8* s = static_cast<const u8*>(source);
    uint32_t length = Size(srclength);
    // The header is read first because its size serves as Decode's destination bound, so that
    // bound is met from the start and only the commands can fail.
    bool ok = source && ReadHeader(s, length, &h) && Decode(nullptr, h.size, s, length, &consumed) == STATUS_OK;
    if (compressedlength) *compressedlength = ok ? static_cast<int>(consumed) : 0;
    return ok ? static_cast<int>(h.size) : 0;
}

int unpacklength(const void* source, int* compressedlength) {
    uint32_t consumed = 0;
    Header h;
    const u8* s = static_cast<const u8*>(source);
    bool ok = source && ReadHeader(s, kUnbounded, &h) && Decode(nullptr, h.size, s, kUnbounded, &consumed) == STATUS_OK;
    if (compressedlength) *compressedlength = ok ? static_cast<int>(consumed) : 0;
    return ok ? static_cast<int>(h.size) : 0;
}

int unpackdecode(void* destination, const void* source, int* consumed) {
    uint32_t used = 0;
    Header h;
    const u8* s = static_cast<const u8*>(source);
    // The destination is required, since with a null one Decode would only count and still report
    // success.
    bool ok = source && destination && ReadHeader(s, kUnbounded, &h) &&
              Decode(static_cast<u8*>(destination), h.size, s, kUnbounded, &used) == STATUS_OK;
    if (consumed) *consumed = ok ? static_cast<int>(used) : 0;
    return ok ? static_cast<int>(h.size) : 0;
}
