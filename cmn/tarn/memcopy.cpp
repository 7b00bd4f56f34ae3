// Copy and fill with a variant picked from the processor flags. Every variant aligns the
// destination first, moves 32-byte blocks, then 8-byte blocks, then a 4, 2, 1-byte tail.
#include <emmintrin.h>

#include <cstring>

#include "cmn/tarn/sys.h"
#include "pc/tarn/cpu.h"

namespace {

// Expects n below 8: a remainder of 7 goes as 4, 2 and 1. The references move the caller's
// pointers and count along.
inline void tail(uint8_t*& d, const uint8_t*& s, uint32_t& n) {
    if (n >= 4) { std::memcpy(d, s, 4); d += 4; s += 4; n -= 4; }
    if (n >= 2) { std::memcpy(d, s, 2); d += 2; s += 2; n -= 2; }
    if (n >= 1) { *d++ = *s++; --n; }
}

// Copies one step for each low address bit that is set. With an address ending in 5 and a target
// of 8 it moves 1 byte, then 2, and is aligned. If n runs short the address may stay unaligned,
// but then n is below 8 and the block loops do not run.
inline void alignTo(uint8_t*& d, const uint8_t*& s, uint32_t& n, uintptr_t to) {
    for (uintptr_t step = 1; step < to && n; step <<= 1)
        if ((uintptr_t(d) & step) && n >= step) {
            std::memcpy(d, s, step);
            d += step; s += step; n -= step;
        }
}

void copyPlain(uint8_t* d, const uint8_t* s, uint32_t n) {
    alignTo(d, s, n, 4);
    for (; n >= 32; n -= 32, d += 32, s += 32) std::memcpy(d, s, 32);
    for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
    tail(d, s, n);
}

void copyWide(uint8_t* d, const uint8_t* s, uint32_t n) {
    alignTo(d, s, n, 8);
    for (; n >= 32; n -= 32, d += 32, s += 32) {
        uint64_t a, b, c, e;
        std::memcpy(&a, s, 8); std::memcpy(&b, s + 8, 8); std::memcpy(&c, s + 16, 8); std::memcpy(&e, s + 24, 8);
        std::memcpy(d, &a, 8); std::memcpy(d + 8, &b, 8); std::memcpy(d + 16, &c, 8); std::memcpy(d + 24, &e, 8);
    }
    for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
    tail(d, s, n);
}

// Streaming stores fault unless the destination is 16-byte aligned, so alignTo must come first.
// The source may have any alignment, hence the unaligned loads.
void copyStream(uint8_t* d, const uint8_t* s, uint32_t n) {
    alignTo(d, s, n, 16);
    for (; n >= 32; n -= 32, d += 32, s += 32) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + 16), b);
    }
    // Streaming stores are weakly ordered. The fence makes them visible before any store that
    // follows.
    _mm_sfence();
    for (; n >= 8; n -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
    tail(d, s, n);
}

void fillWith(void (*copy)(uint8_t*, const uint8_t*, uint32_t), uint8_t* d, uint8_t v, uint32_t n) {
    // Fill from a 64-byte pattern block through the same variant's moves.
    alignas(16) uint8_t pattern[64];
    std::memset(pattern, v, sizeof(pattern));
    // A length of 70 goes as 32, 32 and 6. The pattern is one repeated byte, so it does not matter
    // where in it a move starts.
    while (n) {
        uint32_t k = n > 32 ? 32 : n;
        // keep the destination's alignment pattern: copy in chunks of 32
        copy(d, pattern, k);
        d += k;
        n -= k;
    }
}

using CopyFn = void (*)(uint8_t*, const uint8_t*, uint32_t);

CopyFn variantFn(MEM_VARIANT v) {
    switch (v) {
        case MEM_VARIANT_SSE: return copyStream;
        case MEM_VARIANT_MOVNT:
        case MEM_VARIANT_MMX: return copyWide;
        default: return copyPlain;
    }
}

MEM_VARIANT mmxOrPlain() { return ISMMX ? MEM_VARIANT_MMX : MEM_VARIANT_PLAIN; }

}  // namespace

// When the processor has both flags, copies take MOVNT and so copyWide, while MEM_clearvariant
// asks for SSE first and gets copyStream.
MEM_VARIANT MEM_copyvariant(void) {
    if (ISMOVNT) return MEM_VARIANT_MOVNT;
    if (ISSSE) return MEM_VARIANT_SSE;
    return mmxOrPlain();
}

MEM_VARIANT MEM_fillvariant(void) { return MEM_copyvariant(); }

MEM_VARIANT MEM_clearvariant(void) {
    if (ISSSE) return MEM_VARIANT_SSE;
    if (ISMOVNT) return MEM_VARIANT_MOVNT;
    return mmxOrPlain();
}

// The areas must not overlap; MEM_move handles those that do.
void MEM_copy(void* dst, const void* src, uint32_t count) {
    variantFn(MEM_copyvariant())(static_cast<uint8_t*>(dst), static_cast<const uint8_t*>(src), count);
}

// Only the low byte of the value is used, so 0x1234 fills with 0x34.
void MEM_fill(void* dst, uint32_t value, uint32_t count) {
    fillWith(variantFn(MEM_fillvariant()), static_cast<uint8_t*>(dst), uint8_t(value), count);
}

void MEM_clear(void* dst, uint32_t count) {
    fillWith(variantFn(MEM_clearvariant()), static_cast<uint8_t*>(dst), 0, count);
}

void MEM_move(void* dst, const void* src, uint32_t count) {
    uint8_t* d = static_cast<uint8_t*>(dst);
    const uint8_t* s = static_cast<const uint8_t*>(src);
    if (s < d && d < s + count) {
        // The destination starts inside the source, so copying from the end reads each byte before
        // it is overwritten.
        for (uint32_t i = count; i-- > 0;) d[i] = s[i];
        return;
    }
    if (d < s && s < d + count) {
        // Destination below an overlapping source: a forward byte copy is safe, block moves
        // of the fast variants are not.
        for (uint32_t i = 0; i < count; ++i) d[i] = s[i];
        return;
    }
    MEM_copy(dst, src, count);
}

// Takes the source first, the reverse of MEM_move.
void MEM_bcopy(const void* src, void* dst, uint32_t count) { MEM_move(dst, src, count); }
