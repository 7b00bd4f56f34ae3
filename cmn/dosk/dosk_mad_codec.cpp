// Turns MAD video chunks into planar pictures, one luma plane followed by two chroma planes of
// half width and height. DecodeFrame draws chunks from the DECODER, drops some when playback is
// behind, and hands one to Decode, which rebuilds the picture macroblock by macroblock from the
// bit reader. Init must come first; the first chunk decoded then sets the picture size and fills a
// fixed pool of frames. Frames move between a free and an in-use list under a reference count
// shared by the caller and the codec, which holds on to the last reference picture for prediction.
#define DOSK_ASSERT_FILE "cmn\\dosk_mad_codec"
#include "cmn/dosk/dosk_mad_codec.h"

#include <cmath>
#include <cstring>

#include "cmn/dosk/madcodes.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace DOSK {

namespace {

const uint32_t kTags[3] = {MAD_TAG_REF, MAD_TAG_NONREF, MAD_TAG_KEY};
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint32_t le16(const uint8_t* p) { return p[0] | p[1] << 8; }
// The chunk tag is compared in this byte order, while the numeric header fields are little-endian.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The default intra quantiser matrix of MPEG-1, row-major.
const uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83,
};

// Built once: the clamp table, the code lookup on the next 16 bits, the inverse transform's
// prescale.
struct Tables {
    // The index is a nine-bit signed pixel value centred on zero, covering -256 to 255, and the
    // entry is the finished byte. A value of -130 gives index 382, is held at -128 and comes out
    // as 0.
    uint8_t clamp[512];  // by (value >> 16) & 0x1FF
    uint8_t code[65536];  // 0 no code, 1..111 a run/level code, kEob, kEscape
    int32_t prescale[64];
    Tables() {
        for (int i = 0; i < 512; ++i) {
            const int v = i < 256 ? i : i - 512;
            clamp[i] = uint8_t((v < -128 ? -128 : v > 127 ? 127 : v) + 128);
        }
        std::memset(code, 0, sizeof code);
        // Enters a code under all 16-bit windows that begin with it, so one lookup finds a code of
        // any length. The two-bit code 10 would fill 16384 entries from 32768 on.
        auto fill = [this](uint32_t bits, int length, uint8_t value) {
            const uint32_t first = bits << (16 - length), count = 1u << (16 - length);
            for (uint32_t i = 0; i < count; ++i) code[first + i] = value;
        };
        // Stored one higher than its index so that 0 can mean no code; Coefficients subtracts the
        // one again.
        for (int i = 0; i < MAD_ACCODECOUNT; ++i) fill(MAD_ACCODES[i].code, MAD_ACCODES[i].length, uint8_t(i + 1));
        fill(MAD_EOB, MAD_EOBBITS, kEob);
        fill(MAD_ESCAPE, MAD_ESCAPEBITS, kEscape);
        // The inverse transform below works on coefficients scaled by c(u) c(v) / 8, where
        // c(0) = 1 and c(k) = sqrt(2) cos(k pi / 16); as 16.16 fractions of 1/8 (8192 = 1.0).
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                const double cu = u ? std::sqrt(2.0) * std::cos(u * M_PI / 16) : 1.0;
                const double cv = v ? std::sqrt(2.0) * std::cos(v * M_PI / 16) : 1.0;
                // The entry for u = 0, v = 0 is 8192, and for u = 1, v = 0 it is 8192 * 1.38704,
                // rounded to 11363.
                prescale[u * 8 + v] = int32_t(std::lround(8192.0 * cu * cv));
            }
    }
    // These share a byte with the run/level codes, so they must stay above the highest of those
    // and below 256.
    enum : uint8_t { kEob = 200, kEscape = 201 };
};

const Tables& tables() {
    // Built on the first call; the language makes that initialisation happen once even if threads
    // race to it.
    static const Tables t;
    return t;
}

// Multiplies 16.16 numbers through 64 bits and rounds to nearest by adding the highest bit that
// the shift drops.
int32_t fixmul(int32_t a, int32_t b) {
    const int64_t p = int64_t(a) * b;
    return int32_t(p >> 16) + ((p & 0x8000) ? 1 : 0);
}

// 16-bit little-endian words read most significant bit first through a 32-bit window; past the
// chunk's end the words read as zero.
class Bits {
public:
    Bits(const uint8_t* p, const uint8_t* end) : m_p(p), m_end(end) { m_window = Word() << 16 | Word(); }
    uint32_t Peek(int n) const { return m_window >> (32 - n); }
    // Between calls the window holds at least 16 valid bits, so n must not exceed 16, here or in
    // Peek. With 18 bits left, skipping 5 leaves 13; the next word is then placed 3 bits up from
    // the bottom, making 29.
    void Skip(int n) {
        m_window <<= n;
        m_avail -= n;
        if (m_avail < 16) {
            m_window |= Word() << (16 - m_avail);
            m_avail += 16;
        }
    }
    uint32_t Get(int n) {
        const uint32_t v = Peek(n);
        Skip(n);
        return v;
    }

private:
    uint32_t Word() {
        // A single odd byte at the end is not read either; the pointer stays put, so reading on is
        // harmless and yields zeros.
        if (m_end - m_p < 2) return 0;
        const uint32_t w = le16(m_p);
        m_p += 2;
        return w;
    }
    const uint8_t* m_p;
    const uint8_t* m_end;
    uint32_t m_window = 0;
    int m_avail = 32;
};

// Motion vector parts and brightness offsets: "0" 0, "10"+b b + 1, "11"+b b - 16.
int SmallCode(Bits& bits) {
    // Zero takes one bit, other values six; the result lies between -16 and 16.
    if (!bits.Get(1)) return 0;
    const int negative = int(bits.Get(1));
    const int b = int(bits.Get(4));
    return negative ? b - 16 : b + 1;
}

// The coefficients of one coded block (16.16, row-major); the count of positions taken.
int Coefficients(Bits& bits, const int32_t* q, int32_t* coef) {
    const Tables& t = tables();
    std::memset(coef, 0, 64 * sizeof(int32_t));
    // The first coefficient is a plain signed byte without a run. As q[0] is 65536, or 1.0, a byte
    // of 10 becomes 10.0 in 16.16.
    coef[0] = int32_t(int8_t(bits.Get(8))) * q[0];
    int pos = 1;
    // Each turn either leaves the loop or moves pos forward, so damaged data cannot keep it
    // running.
    for (;;) {
        const uint8_t c = t.code[bits.Peek(16)];
        int run, level;
        if (c == Tables::kEob) {
            bits.Skip(MAD_EOBBITS);
            break;
        }
        if (c == Tables::kEscape) {
            bits.Skip(MAD_ESCAPEBITS);
            // The escape word holds a signed 10-bit level above a 6-bit run: 0xFFC2 is level -1
            // after 2 skipped positions.
            const uint32_t x = bits.Get(16);
            level = int((x >> 6) & 0x3FF);
            if (level & 0x200) level -= 0x400;
            run = int(x & 0x3F);
        } else if (c) {
            const MAD_ACCODE& code = MAD_ACCODES[c - 1];
            bits.Skip(code.length);
            run = code.run;
            // The table holds magnitudes; the sign is a separate bit right after the code.
            level = bits.Get(1) ? -code.level : code.level;
        } else {
            break;  // no such code: the block ends here
        }
        pos += run;
        if (pos > 63) {  // a run past the block ends it
            // Stopping here keeps pos from indexing beyond the zigzag table. Returning 64 also
            // sends the block through the full transform rather than the flat shortcut.
            pos = 64;
            break;
        }
        // Runs count along the zigzag scan, but q and coef are both row-major, so the position is
        // converted before either is used.
        const int at = MAD_ZIGZAG[pos];
        // The product is formed in 64 bits and limited, since a large level times a large step may
        // not fit in 32.
        int64_t v = int64_t(level) * q[at];
        v = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v;
        coef[at] = int32_t(v);
        ++pos;
        if (pos > 63) break;
    }
    return pos;
}

// The separable 8-point AAN inverse transform of prescaled coefficients; the output needs no
// further division.
void InverseTransform(const int32_t* in, int32_t* out) {
    float tmp[64];
    float w[64];
    for (int i = 0; i < 64; ++i) w[i] = float(in[i]);
    auto line = [](const float* s, int step, float* d, int dstep) {
        // Even inputs build a0 to a3 and odd inputs b4 to b7; each mirrored pair of outputs is
        // then a sum and a difference of the two halves.
        const float e0 = s[0], e1 = s[2 * step], e2 = s[4 * step], e3 = s[6 * step];
        const float t10 = e0 + e2, t11 = e0 - e2;
        const float t13 = e1 + e3;
        const float t12 = (e1 - e3) * 1.414213562f - t13;
        const float a0 = t10 + t13, a3 = t10 - t13, a1 = t11 + t12, a2 = t11 - t12;
        const float o4 = s[1 * step], o5 = s[3 * step], o6 = s[5 * step], o7 = s[7 * step];
        const float z13 = o6 + o5, z10 = o6 - o5, z11 = o4 + o7, z12 = o4 - o7;
        const float b7 = z11 + z13;
        const float b11 = (z11 - z13) * 1.414213562f;
        const float z5 = (z10 + z12) * 1.847759065f;
        const float b10 = 1.082392200f * z12 - z5;
        const float b12 = -2.613125930f * z10 + z5;
        const float b6 = b12 - b7, b5 = b11 - b6, b4 = b10 + b5;
        d[0] = a0 + b7;
        d[7 * dstep] = a0 - b7;
        d[1 * dstep] = a1 + b6;
        d[6 * dstep] = a1 - b6;
        d[2 * dstep] = a2 + b5;
        d[5 * dstep] = a2 - b5;
        d[4 * dstep] = a3 + b4;
        d[3 * dstep] = a3 - b4;
    };
    for (int c = 0; c < 8; ++c) line(w + c, 8, tmp + c * 8, 1);  // columns into a transposed temporary
    for (int r = 0; r < 8; ++r) {
        float row[8];
        // Column c of the first pass lies in tmp[c * 8] onwards, so a stride of 8 from tmp + r
        // gathers row r across the columns.
        line(tmp + r, 8, row, 1);
        for (int x = 0; x < 8; ++x) {
            const double v = std::nearbyint(double(row[x]));
            // The limit comes before the cast because converting an out-of-range floating value to
            // an integer is undefined.
            out[r * 8 + x] = int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
        }
    }
}

int clampint(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void Unlink(MAD_FRAME* f) {
    f->prev->next = f->next;
    f->next->prev = f->prev;
    // Off a list, the links hold a recognisable bad address, so a frame must go through Append
    // before a list walk or a second Unlink can touch it.
    f->prev = f->next = reinterpret_cast<MAD_FRAME*>(uintptr_t(0xbad0f00d));
}
// Adds at the tail. Create takes from the front, so the frame that has been free longest is reused
// first.
void Append(MAD_FRAME* head, MAD_FRAME* f) {
    f->prev = head->prev;
    f->next = head;
    head->prev->next = f;
    head->prev = f;
}

}  // namespace

bool MAD_istag(uint32_t tag) {
    for (uint32_t t : kTags)
        if (t == tag) return true;
    return false;
}

MAD_CODEC_INTERNAL::MAD_CODEC_INTERNAL() {
    // Each head is a sentinel linked to itself, so an empty list needs no null checks; it is empty
    // when head->next is the head.
    m_inuse.prev = m_inuse.next = &m_inuse;
    m_free.prev = m_free.next = &m_free;
}

MAD_CODEC_INTERNAL::~MAD_CODEC_INTERNAL() {
    for (MAD_FRAME* head : {&m_inuse, &m_free})
        while (head->next != head) {
            MAD_FRAME* f = head->next;
            Unlink(f);
            // Frames still referenced are reported but freed all the same, so a picture pointer
            // must not outlive the codec. The codec's own held reference picture can trigger this
            // message too.
            if (f->m_ReferenceCount >= 1) PRINT_printf(2, " DOSK:: Warning: in ~MAD_FRAME() m_ReferenceCount >= 1 ");
            if (f->m_Shape) g_dosk_sys.Free(f->m_Shape);
            Destroy(f);
        }
}

int MAD_CODEC_INTERNAL::Init(DECODER* decoder, CHUNK*) {
    m_framecount = 0;
    m_reference = nullptr;
    m_decoder = decoder;
    return 2;
}

// The first chunk gives the frame rate and picture size and fills the pool.
bool MAD_CODEC_INTERNAL::SetUp(const CHUNK* chunk) {
    if (chunk->size < MAD_HEADER_BYTES) return false;
    const uint32_t duration = le32(chunk->data + 12);
    const int width = int(le16(chunk->data + 16));
    const int height = int(le16(chunk->data + 18));
    // The pictures are whole macroblocks; sizes that are not cannot be decoded safely.
    if (!width || !height || width % 16 || height % 16 || width > MAD_MAXSIZE || height > MAD_MAXSIZE) return false;
    m_duration = duration;
    m_width = width;
    m_height = height;
    // A zero duration would make the rate infinite: such a movie shows no frames.
    m_fps = duration ? float(1000.0 / (duration / 65535.0)) : 0.0f;
    int32_t count = m_decoder->GetUserValue();
    // Gives a pool of 1 to 64 frames. A user value of 1 gives two, enough to decode a picture
    // while the previous reference is held, provided the caller has released its earlier ones.
    count = (count < 0 ? 0 : count > 63 ? 63 : count) + 1;
    // Luma plus two quarter-size chroma planes, after a 16-byte header: a 16 by 16 picture takes
    // 384 + 16 = 400 bytes.
    const int32_t bytes = width * 3 * height / 2 + 16;
    for (int i = 0; i < count; ++i) {
        MAD_FRAME* f = Make<MAD_FRAME>("DOSK::MAD_FRAME");
        if (!f) break;
        f->m_Shape = static_cast<uint8_t*>(g_dosk_sys.Alloc("MAD_FRAME::m_Shape", bytes, 16, 0, g_dosk_sys.MemClass));
        if (!f->m_Shape) {
            Destroy(f);
            // Running out of memory just leaves a smaller pool; if it is empty, Create reports it
            // and returns null.
            break;
        }
        std::memset(f->m_Shape, 0, 16);
        f->m_Shape[0] = MAD_SHAPETYPE;
        f->m_Shape[4] = uint8_t(width);
        f->m_Shape[5] = uint8_t(width >> 8);
        f->m_Shape[6] = uint8_t(height);
        f->m_Shape[7] = uint8_t(height >> 8);
        Append(&m_free, f);
    }
    // Cleared last, so a chunk refused above leaves the set-up to be tried again with the next
    // one.
    m_first = 0;
    return true;
}

MAD_FRAME* MAD_CODEC_INTERNAL::Create(int count, const char* who) {
    if (m_free.next == &m_free) {
        PRINT_printf(2, "MAD_CODEC_INTERNAL::%s() out of frames did you call CODEC::ReleaseFrame( FRAME *Frame )\n", who);
        return nullptr;
    }
    MAD_FRAME* f = m_free.next;
    Unlink(f);
    Append(&m_inuse, f);
    f->m_ReferenceCount = count;
    return f;
}

FRAME* MAD_CODEC_INTERNAL::DecodeFrame(int target) {
    CHUNK* chunk = m_decoder->GetNextChunk();
    // Counts chunks taken from the stream, skipped ones included, so the number stays comparable
    // with target.
    if (chunk) ++m_framecount;
    auto next = [this](CHUNK* c) {
        m_decoder->ReleaseChunk(c);
        CHUNK* n = m_decoder->GetNextChunk();
        if (n) ++m_framecount;
        return n;
    };
    if (chunk && !m_first) {
        // The chunk in hand is already counted: at count 11 with target 15, skip is 4 and the
        // search for a key picture starts. That search may run past the target, or to the end of
        // the movie if no key picture follows.
        const int skip = target - m_framecount;
        if (skip > 2) {
            while (chunk && be32(chunk->data) != MAD_TAG_KEY) chunk = next(chunk);
        } else {
            // When only one or two behind, just non-reference pictures are dropped, since no other
            // picture is predicted from them. The first picture of another kind stops the
            // skipping.
            for (int i = 0; i < skip && chunk && be32(chunk->data) == MAD_TAG_NONREF; ++i) chunk = next(chunk);
        }
    }
    if (!chunk) {
        // Gives up the codec's own hold; a picture the caller still has stays valid until it is
        // released.
        if (m_reference) ReleaseFrame(m_reference);
        m_reference = nullptr;
        return nullptr;
    }
    // This can also be null, for a malformed chunk or an exhausted pool, and the chunk is released
    // either way.
    MAD_FRAME* frame = Decode(chunk);
    m_decoder->ReleaseChunk(chunk);
    return frame;
}

MAD_FRAME* MAD_CODEC_INTERNAL::Decode(const CHUNK* chunk) {
    if (m_first && !SetUp(chunk)) return nullptr;
    if (chunk->size < MAD_HEADER_BYTES) return nullptr;
    const uint32_t tag = be32(chunk->data);
    MAD_FRAME* frame = nullptr;
    // Type 1 lets macroblocks use prediction; a key picture sets 0, and then no mode bits are
    // read.
    int type = 1;
    if (tag == MAD_TAG_KEY) {
        // A key picture predicts from nothing, so the old reference goes first and its frame may
        // be reused at once.
        if (m_reference) ReleaseFrame(m_reference);
        m_reference = nullptr;
        // One count is for the caller and one for m_reference, so the picture outlives the
        // caller's release.
        frame = Create(2, "CreateIorP");
        type = 0;
    } else if (tag == MAD_TAG_REF) {
        // The old reference stays held until this picture is complete, because its blocks copy
        // from it.
        frame = Create(2, "CreateIorP");
    } else if (tag == MAD_TAG_NONREF) {
        frame = Create(1, "CreateB");
    } else {
        DOSK_ASSERT(0, "0");
        return nullptr;
    }
    if (!frame) return nullptr;

    const Tables& t = tables();
    const int w = m_width, h = m_height, cw = w / 2, ch = h / 2;
    uint8_t* y = frame->Y();
    uint8_t* u = y + w * h;
    uint8_t* v = u + cw * ch;
    const uint8_t* ry = m_reference ? m_reference->Y() : nullptr;
    const uint8_t* ru = ry ? ry + w * h : nullptr;
    const uint8_t* rv = ru ? ru + cw * ch : nullptr;
    int32_t q[64];
    const int32_t scale = int8_t(chunk->data[21]);
    q[0] = fixmul(8 << 16, t.prescale[0]);
    // The shift by 13 makes scale times matrix entry, divided by 8, a 16.16 number. With scale 1
    // and entry 16 that is 2.0, and a prescale of 11363 gives a step of 22726.
    for (int i = 1; i < 64; ++i) q[i] = fixmul(scale * kIntraMatrix[i] << 13, t.prescale[i]);
    Bits bits(chunk->data + MAD_HEADER_BYTES, chunk->data + chunk->size);
    int32_t coef[64], block[64];
    for (int my = 0; my < h; my += 16)
        for (int mx = 0; mx < w; mx += 16) {
            int predicted = 0, mvx = 0, mvy = 0;
            if (type == 1) {
                // A 1 bit predicts all six blocks; 01 is followed by a six-bit mask, and 00
                // predicts none. In the mask, bits 0 to 3 are the luma blocks and bits 4 and 5 the
                // chroma, so 01 000011 predicts the top two luma blocks.
                if (bits.Peek(1)) {
                    bits.Skip(1);
                    predicted = 0x3F;
                } else if (bits.Peek(2) == 1) {
                    predicted = int(bits.Get(8) & 0x3F);
                } else {
                    bits.Skip(2);
                }
                // Vectors are present only if some block is predicted; reading them otherwise
                // would put the bit position out of step for the rest of the picture.
                if (predicted) {
                    mvx = SmallCode(bits);
                    mvy = SmallCode(bits);
                }
            }
            // The reference block, kept inside the picture.
            const int lx = clampint(mx + mvx, 0, w - 16), ly = clampint(my + mvy, 0, h - 16);
            // Chroma planes are half size, so the vector is halved, rounding down: -3 becomes -2.
            const int cx = clampint(mx / 2 + (mvx >> 1), 0, cw - 8), cy = clampint(my / 2 + (mvy >> 1), 0, ch - 8);
            for (int b = 0; b < 6; ++b) {
                uint8_t* dst;
                const uint8_t* src;
                int stride;
                if (b < 4) {
                    const int ox = (b & 1) * 8, oy = (b >> 1) * 8;
                    dst = y + (my + oy) * w + mx + ox;
                    src = ry ? ry + (ly + oy) * w + lx + ox : nullptr;
                    stride = w;
                } else {
                    const int at = (my / 2) * cw + mx / 2;
                    dst = (b == 4 ? u : v) + at;
                    src = ry ? (b == 4 ? ru : rv) + cy * cw + cx : nullptr;
                    stride = cw;
                }
                if (predicted & (1 << b)) {
                    // A predicted block carries one brightness offset, from -32 to 32, and no
                    // coefficients. Without a reference picture it starts from mid-grey.
                    const int32_t d = 2 * SmallCode(bits);
                    for (int r = 0; r < 8; ++r)
                        for (int c = 0; c < 8; ++c)
                            block[r * 8 + c] = int32_t((src ? src[r * stride + c] - 128 : 0) + d) << 16;
                } else if (Coefficients(bits, q, coef) == 1) {
                    // With the first coefficient alone, the transform would give this same value
                    // everywhere, so it is skipped: a byte of 10 gives 138 in all 64 pixels.
                    for (int i = 0; i < 64; ++i) block[i] = coef[0];
                } else {
                    InverseTransform(coef, block);
                }
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c) dst[r * stride + c] = t.clamp[(block[r * 8 + c] >> 16) & 0x1FF];
            }
        }
    if (tag == MAD_TAG_REF) {
        // The swap waits until the picture is fully decoded. A non-reference picture leaves
        // m_reference alone and belongs to the caller only.
        if (m_reference) ReleaseFrame(m_reference);
        m_reference = frame;
    } else if (tag == MAD_TAG_KEY) {
        m_reference = frame;
    }
    return frame;
}

void MAD_CODEC_INTERNAL::ReleaseFrame(FRAME* frame) {
    MAD_FRAME* f = static_cast<MAD_FRAME*>(frame);
    if (!f) return;
    DOSK_ASSERT(f->m_ReferenceCount - 1 >= 0, "Frame->m_ReferenceCount >= 0");
    if (f->m_ReferenceCount <= 0) return;  // already free: counting further would corrupt the lists
    // The caller and the codec both release through here; only the last release puts the frame
    // back in the pool, where Create may hand it out to be overwritten.
    if (--f->m_ReferenceCount == 0) {
        Unlink(f);
        Append(&m_free, f);
    }
}

}  // namespace DOSK
