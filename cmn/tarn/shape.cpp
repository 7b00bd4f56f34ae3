// Shape banks and shape records.
#include "cmn/tarn/shape.h"
#include "cmn/tarn/shapemem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/tarn/bytes.h"
#include "cmn/tarn/file.h"
#include "cmn/tarn/filesysopts.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "cmn/tarn/unpack.h"

// Finds, checks, copies and builds shape records, which are chained by 24-bit offsets and gathered
// in banks with a directory of names and offsets. RecordSize is the central rule: the bank check,
// the chain copy and the size queries all rest on it. Loading runs SHAPE_checkbank before a bank
// is handed out, because the lookups afterwards follow offsets without knowing where the bank
// ends. Creation first computes a layout, then fills one block in the same order. Blocks for
// created and copied shapes come from three replaceable allocator functions shared by the process.
#define TARN_ASSERT_FILE "cmn\\shpclut"
#include "cmn/tarn/assert.h"

namespace {

// Indexed by the low seven bits of a record type. A 0 marks a type that is neither image nor
// colour table, and several functions use that as their test. The value 15 is a colour depth; Bits
// turns it into the 16 bits that are stored.
const uint8_t kTypeBpp[128] = {
    // 0x00
    0, 4, 8, 15, 24, 32, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x10
    4, 8, 8, 16, 16, 15, 32, 0, 4, 8, 16, 0, 12, 0, 4, 0,
    // 0x20
    15, 32, 24, 0, 24, 0, 0, 0, 0, 16, 32, 0, 32, 15, 32, 0,
    // 0x30
    16, 16, 15, 32, 0, 0, 0, 0, 32, 15, 0, 0, 0, 0, 0, 0,
    // 0x40
    4, 8, 15, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x50
    0, 0, 0, 0, 0, 0, 0, 0, 4, 8, 15, 16, 16, 24, 32, 0,
    // 0x60
    4, 8, 8, 0, 8, 16, 24, 16, 16, 0, 32, 0, 12, 16, 0, 0,
    // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 16, 4, 4, 8, 0, 32, 15, 24,
};

// Sizes past this are more than the 32-bit heap can hold.
constexpr int64_t kMaxBlock = 0x7FFF0000;

void* DefaultAlloc(const char* name, int32_t size, uint32_t memflags) { return MEM_alloc(name, size, memflags); }
void* DefaultAllocAlign(const char* name, int32_t size, uint32_t offset, uint32_t alignment, uint32_t memflags) {
    // The two interfaces order their arguments differently: alignment comes before offset here,
    // after it in the hook's own signature.
    return MEM_allocaligna(name, size, alignment, offset, memflags, true);
}
void DefaultFree(void* block) { MEM_free(block); }

// These three belong together: gFree has to accept whatever the two allocating functions return.
SHAPE_ALLOCFUNC gAlloc = DefaultAlloc;
SHAPE_ALLOCALIGNFUNC gAllocAlign = DefaultAllocAlign;
SHAPE_FREEFUNC gFree = DefaultFree;

const uint8_t* Bytes(const void* p) { return static_cast<const uint8_t*>(p); }
uint32_t U32(const void* p) { return BYTES_get32(p); }
uint16_t U16(const void* p) { return BYTES_get16(p); }

// Header fields of a record that may lie at any offset of a file image.
int TypeOf(const SHAPE* shp) { return Bytes(shp)[0]; }
// The cast keeps the sign, so a stored 0xFFFF reads as -1 and the checks for sides below 1 catch
// it.
int WidthOf(const SHAPE* shp) { return int16_t(U16(Bytes(shp) + 4)); }
int HeightOf(const SHAPE* shp) { return int16_t(U16(Bytes(shp) + 6)); }
uint32_t FlagsOf(const SHAPE* shp) { return U32(Bytes(shp) + 12); }

// Only three letters are compared, so SHPI and SHPS both match "SHP".
bool IsSignature(const void* bank, const char* three) { return std::memcmp(bank, three, 3) == 0; }

int Bits(int type) {
    int b = SHAPE_typebpp(type);
    return b == 15 ? 16 : b;
}

// Level size in pixels (or 4x4 blocks counted as pixels for DXT), halved while at least 2.
int LevelDim(int size, int level) {
    // A side never drops from 1 to 0: 5 at level 2 goes 5, 2, 1, and stays 1 at deeper levels.
    for (int l = 0; l < level && size >= 2; ++l) size /= 2;
    return size;
}

// The image rule in 64 bits; -1 when the type is no image.
int64_t ImageBytes(int type, int width, int height, int levels) {
    int b = Bits(type);
    bool dxt = SHAPE_isdxt(type);
    int64_t sum = 0;
    // The bound is inclusive because levels counts the smaller images after the full-size one; 0
    // still sums one image.
    for (int l = 0; l <= levels; ++l) {
        int64_t w = width >> l, h = height >> l;
        if (l >= 31) w = h = 0;
        if (w < 1) w = 1;
        if (h < 1) h = 1;
        // DXT data comes in whole 4x4 blocks, so a 1x1 level is counted as 4x4. At 4 bits that is
        // 2 bytes a row times 4 rows, or 8 bytes, one block.
        if (dxt) {
            w = (w + 3) & ~int64_t(3);
            h = (h + 3) & ~int64_t(3);
        }
        // Each row is rounded up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
        // SHAPE_getpixelbitoffset relies on the same rounding.
        sum += (w * b + 7) / 8 * h;
    }
    return sum;
}

int64_t ImageSize64(int type, int width, int height, int levels, int swizzled) {
    int b = Bits(type);
    // Swizzled tables of these two types may take more room than their entry count suggests. For
    // type 0x21 at 32 bits, 16 entries are counted as 24, giving 96 + 16 = 112 bytes, and 8 are
    // counted as 16, giving 80. A count of 256 is unchanged at 1040.
    if ((type == 0x20 || type == 0x21) && swizzled) {
        int64_t n = width;
        if ((n & 31) >= 16 && (n & 31) <= 23)
            n = (n & ~int64_t(31)) + 24;
        else if ((n & 31) >= 8 && (n & 31) <= 15)
            n += 8;
        return int64_t(b) * n / 8 + 16;
    }
    int64_t sum = ImageBytes(type, width, height, levels);
    // The 16 added bytes are the record header. A type without a bit depth sums to 0 and stays 0
    // instead of becoming a bare header.
    return sum == 0 ? 0 : sum + 16;
}

// Record size by the attached-record table and the image rule, reading no byte at or past
// limit (when limit is set); -1 when the record does not fit.
int64_t RecordSize(const SHAPE* shp, const uint8_t* limit, bool report) {
    const uint8_t* p = Bytes(shp);
    // Type, link and the four bytes after them must be present before any branch reads them.
    if (limit && limit - p < 8) return -1;
    int type = TypeOf(shp);
    // The top bit marks a packed record, and it is tested first because the switch below compares
    // whole type bytes. The stream starts after the 16-byte header, and the result is that header
    // plus the unpacked size, not the bytes the record occupies.
    if (type & 0x80) {
        int avail = limit ? int(limit - p - 16) : 0x7FFFFFFF;
        int size = avail >= 0 ? unpacksizebuffer(p + 16, avail) : 0;
        if (size <= 0) {
            if (report && SYS_reporterrors)
                SYS_printf(
                    "SHAPE_size - UNABLE TO DETERMINE SIZE OF PACKED SHAPE DATA.\nFIRST LONG OF SHAPE DATA IS %x",
                    (limit && limit - p < 20) ? 0u
                                              : uint32_t(p[16]) << 24 | uint32_t(p[17]) << 16 | p[18] << 8 | p[19]);
            // A bounded caller gets a refusal; an unbounded one gets 0, which CopiedBytes raises
            // to 4.
            return limit ? -1 : 0;
        }
        return 16 + int64_t(size);
    }
    switch (type) {
        case SHP_LONGNAME: {
            size_t n = limit ? strnlen(reinterpret_cast<const char*>(p + 4), size_t(limit - p - 4))
                             : std::strlen(reinterpret_cast<const char*>(p + 4));
            // The terminator itself has to lie before the limit. The result counts type and link
            // (4), the text and its terminator: "grass" makes 10 bytes.
            if (limit && p + 4 + n >= limit) return -1;
            return int64_t(n) + 5;
        }
        case SHP_COMMENT:
            // The stored length covers the text alone, so the 8 bytes of type, link and length are
            // added.
            return int64_t(U32(p + 4)) + 8;
        case SHP_STAMPACK: {
            // A length of 0 stands for 64. The payload counts only when bit 0x10 of byte 6 is set;
            // without it the record is its 16-byte header, whatever the length says.
            int len = U16(p + 4);
            if (len == 0) len = 64;
            return (p[6] & 0x10) ? 16 + len : 16;
        }
        case SHP_TABLE:
            // An 8-byte head and 8 bytes per entry: a count of 3 gives 32 bytes.
            return int64_t(U32(p + 4)) * 8 + 8;
        default:
            break;
    }
    // The flags sit at bytes 12 to 15, so the full header must be inside before they are read.
    if (limit && limit - p < 16) return -1;
    uint32_t flags = FlagsOf(shp);
    // A colour table is always sized as one row without further levels, whatever its height and
    // flags hold. The top four flag bits give an image's extra levels, 0 to 15.
    int height = SHAPE_isclut(type) ? 1 : HeightOf(shp);
    return ImageSize64(type, WidthOf(shp), height, SHAPE_isclut(type) ? 0 : int(flags >> 28),
                       (flags & SHAPE_SWIZZLED) != 0);
}

// What the converters need of an image or colour-table record beyond its size: a colour table
// with entries, an image with pixels, swizzled levels that the swizzled order can address, and
// a packed stream that decodes within the bytes there are.
bool RecordUsable(const SHAPE* rec, uint32_t avail) {
    int type = TypeOf(rec);
    if (type & 0x80) {
        int length = 0;
        // avail - 16 is unsigned and would wrap below 16; SHAPE_checkchain calls this only after
        // RecordSize has accepted the record, which needs the whole 16-byte header. The cap keeps
        // the value inside an int.
        int size = unpacklengthbuffer(Bytes(rec) + 16, int(std::min<uint32_t>(avail - 16, 0x7FFFFFFF)), &length);
        return size > 0 && length > 0;
    }
    if (!SHAPE_typebpp(type)) return true;
    // Tables leave here before the height test, because their height plays no part in their size.
    if (SHAPE_isclut(type)) return WidthOf(rec) > 0;
    // The image rule counts a side below 1 as 1; the converters would index with it as it is.
    if (WidthOf(rec) < 1 || HeightOf(rec) < 1) return false;
    uint32_t flags = FlagsOf(rec);
    return !(flags & SHAPE_SWIZZLED) || SHAPE_swizzlable(WidthOf(rec), HeightOf(rec), int(flags >> 28));
}

bool IsKnownRecord(int type) {
    // SHAPE_typebpp ignores the top bit, so packed images are known too, while the named types
    // have to match the whole byte.
    return SHAPE_typebpp(type) != 0 || type == SHP_LONGNAME || type == SHP_TABLE || type == SHP_N ||
           type == SHP_COMMENT || type == SHP_STAMPACK;
}

// The record walk from shp itself; reports (with fn) when shp is no known record.
const SHAPE* Walk(const SHAPE* shp, int wanted, const char* fn) {
    if (!shp) return nullptr;
    // Only the first record's type is examined, and a bad one is reported without stopping the
    // walk.
    if (shp->type != wanted && !IsKnownRecord(shp->type) && SYS_reporterrors)
        SYS_printf("%s - INVALID SHAPE TYPE ($%02x)\n", fn, shp->type);
    for (;;) {
        if (shp->type == wanted) return shp;
        // Links count from the start of the record holding them, not from the bank, and 0 ends the
        // chain. Being unsigned, they lead only forward.
        uint32_t next = SHAPE_nextoffset(shp);
        if (!next) return nullptr;
        shp = reinterpret_cast<const SHAPE*>(Bytes(shp) + next);
    }
}

// 17 becomes 32, while 16 stays 16.
uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }

// An image or colour-table record whose pixels (or entries) lie at the offset held at its byte
// 16 rather than behind its header.
bool DataElsewhere(const SHAPE* rec) {
    int type = TypeOf(rec);
    return !(type & 0x80) && SHAPE_typebpp(type) && (FlagsOf(rec) & SHAPE_DATAOFFSET);
}

// The bytes a copy of the record takes: at least its type and link, which the copy writes
// whatever size the record's type gives it.
uint32_t CopiedBytes(const SHAPE* rec) { return uint32_t(std::max<int64_t>(RecordSize(rec, nullptr, true), 4)); }

void ReportBadNumber(const char* fn, const void* bank) {
    const char* b = static_cast<const char*>(bank);
    SYS_printf("%s - UNRECOGNIZED SHAPE SIGNATURE AT 0x%x.\nFOUND %4.4s. SIGNATURE SHOULD BE SHPx\n", fn,
               unsigned(uintptr_t(bank)), b);
}

}  // namespace

uint32_t SHAPE_nextoffset(const SHAPE* shp) {
    // The link is three bytes, lowest first: 0x20 0x01 0x00 means 288 bytes ahead.
    return uint32_t(shp->next[0]) | uint32_t(shp->next[1]) << 8 | uint32_t(shp->next[2]) << 16;
}

void SHAPE_setnextoffset(SHAPE* shp, uint32_t offset) {
    // Just 24 bits are stored, so the largest distance a link can express is 0xFFFFFF bytes.
    shp->next[0] = uint8_t(offset);
    shp->next[1] = uint8_t(offset >> 8);
    shp->next[2] = uint8_t(offset >> 16);
}

int SHAPE_levels(const SHAPE* shp) { return int(shp->flags >> 28); }
bool SHAPE_isdxt(int type) { return type == SHP_DXT1 || type == SHP_DXT3 || type == SHP_DXT5; }
// Masking off the packed bit gives a packed record the depth of the image inside it.
int SHAPE_typebpp(int type) { return kTypeBpp[type & 0x7F]; }
int SHAPE_bpp(const SHAPE* shp) { return SHAPE_typebpp(shp->type); }

// Accepts a total depth or the digits of the channel widths, so 16 and 565 give the same type. 0
// means the depth is not supported, and CreateBytes refuses on it.
int SHAPE_depthtotype(int depth) {
    switch (depth) {
        case 4: return SHP_P4;
        case 8: return FSH_P_8;
        case 15: case 555: case 1555: return SHP_1555;
        case 16: case 565: return SHP_565;
        case 24: case 888: return SHP_888;
        case 32: case 8888: return SHP_8888;
        case 4444: return SHP_4444;
        case 6666: return 0x66;
        case 2101010: return 0x6A;
        case 484: return 0x68;
        default: return 0;
    }
}

// 0 means there is no such table type; Layout then leaves the colour table out and does not
// refuse.
int SHAPE_clutdepthtotype(int depth) {
    switch (depth) {
        case 15: return 0x2D;
        case 16: return SHP_CLUT565;
        case 18: return 0x22;
        case 24: return SHP_CLUT888;
        case 32: return SHP_CLUT8888;
        default: return 0;
    }
}

int SHAPE_is(const SHAPE* shp) { return IsKnownRecord(shp->type) ? 1 : 0; }

// The whole byte is compared, so a packed colour table (0x80 set) does not count as one.
bool SHAPE_isclut(int type) {
    switch (type) {
        case 0x20: case 0x21: case 0x22: case 0x24: case 0x29: case 0x2A: case 0x2C:
        case 0x2D: case 0x2E: case 0x30: case 0x31: case 0x32: case 0x33: case 0x38:
            return true;
        default:
            return false;
    }
}

// ---- banks

int SHAPE_count(const void* bank) {
    const SHAPEBANK* b = static_cast<const SHAPEBANK*>(bank);
    // TEX banks are accepted here, unlike in SHAPE_pointer, SHAPE_name and SHAPE_version. A wrong
    // signature is only reported; the count is still read and returned.
    if (!IsSignature(bank, "SHP") && !IsSignature(bank, "TEX") && SYS_reporterrors)
        SYS_printf("SHAPE_count - UNRECOGNIZED SHAPE SIGNATURE AT 0x%x.\nFOUND %4.4s. SIGNATURE SHOULD BE SHPx or TEXx\n",
                   unsigned(uintptr_t(bank)), b->signature);
    return b->count;
}

SHAPE* SHAPE_pointer(const void* bank, int n) {
    const SHAPEBANK* b = static_cast<const SHAPEBANK*>(bank);
    if (!IsSignature(bank, "SHP") && SYS_reporterrors) ReportBadNumber("SHAPE_pointer", bank);
    // Directory offsets count from the start of the bank, whereas record links count from their
    // record.
    if (n >= 0 && n < b->count) return reinterpret_cast<SHAPE*>(const_cast<uint8_t*>(Bytes(bank)) + b->entry[n].offset);
    // The cast turns negative numbers into huge ones, so those and numbers above a million are
    // reported. A number just past the end returns null silently.
    if (uint32_t(n) > 1000000u && SYS_reporterrors)
        SYS_printf("SHAPE_pointer - INVALID SHAPE NUMBER\n requested: %d, available: %d\n", n, b->count - 1);
    return nullptr;
}

char* SHAPE_name(const void* bank, int n, char* out) {
    const SHAPEBANK* b = static_cast<const SHAPEBANK*>(bank);
    if (!IsSignature(bank, "SHP") && SYS_reporterrors) ReportBadNumber("SHAPE_name", bank);
    if (n >= 0 && n < b->count) {
        // Exactly four bytes are written and no terminator, so a caller that wants a string has to
        // add one.
        std::memcpy(out, b->entry[n].name, 4);
    } else {
        if (SYS_reporterrors)
            SYS_printf("SHAPE_name - INVALID SHAPE NUMBER\n requested: %d, available: %d\n", n, b->count);
        std::memset(out, 0, 4);
    }
    return out;
}

// An attached long name replaces the directory name: a shape that has one is not found by its
// four-letter name. The comparison is exact, case included, and the first match wins.
SHAPE* SHAPE_search(const void* bank, const char* name) {
    const SHAPEBANK* b = static_cast<const SHAPEBANK*>(bank);
    for (int i = 0; i < b->count; ++i) {
        SHAPE* shp = reinterpret_cast<SHAPE*>(const_cast<uint8_t*>(Bytes(bank)) + b->entry[i].offset);
        const char* longname = SHAPE_longname(shp);
        // The fifth byte stays zero and terminates a directory name that uses all four letters.
        char shortname[5] = {};
        if (!longname) {
            std::memcpy(shortname, b->entry[i].name, 4);
            longname = shortname;
        }
        if (std::strcmp(longname, name) == 0) return shp;
    }
    return nullptr;
}

SHAPE* SHAPE_locate(const void* bank, const char* name) {
    SHAPE* shp = SHAPE_search(bank, name);
    if (!shp && SYS_reporterrors) SYS_printf("SHAPE_locate - '%s' SHAPE NOT FOUND\n", name);
    return shp;
}

int SHAPE_version(const void* bank) {
    const SHAPEBANK* b = static_cast<const SHAPEBANK*>(bank);
    if (!IsSignature(bank, "SHP") && SYS_reporterrors)
        SYS_printf("SHAPE_version - UNRECOGNIZED SHAPE SIGNATURE AT 0x%x.\nFOUND %4.4s. SIGNATURE SHOULD BE SHPx or TEXx\n",
                   unsigned(uintptr_t(bank)), b->signature);
    const char* v = b->version;
    // Expects a character from 'A' to 'z' and three digits: "A123" gives 123. Anything else gives
    // 0.
    if (v[0] < 'A' || v[0] > 'z') return 0;
    for (int i = 1; i < 4; ++i)
        if (v[i] < '0' || v[i] > '9') return 0;
    return (v[1] - '0') * 100 + (v[2] - '0') * 10 + (v[3] - '0');
}

char* SHAPE_filename(char* out, const char* name) {
    // out must hold the name plus 5 bytes, for ".fsh" and the terminator, as LoadBank provides.
    std::strcpy(out, name);
    const char* part = out;
    for (const char* p = out; *p; ++p)
        if (*p == ':' || *p == '/' || *p == '\\') part = p + 1;
    // The dot is sought only after the last separator, so "a.b/car" becomes "a.b/car.fsh" while
    // "a.b/car.x" is kept.
    if (!std::strchr(part, '.')) std::strcat(out, ".fsh");
    return out;
}

// Walks one chain without reading past size. Each record must have its head, its computed size and
// usable contents inside the bytes before its link is followed.
bool SHAPE_checkchain(const SHAPE* first, uint32_t size) {
    const uint8_t* base = Bytes(first);
    const uint8_t* end = base + size;
    const SHAPE* rec = first;
    for (;;) {
        uint32_t at = uint32_t(Bytes(rec) - base);
        // at never exceeds size, because the link test below leaves at least 8 bytes, so the
        // subtraction cannot wrap.
        if (size - at < 8) return false;
        int64_t bytes = RecordSize(rec, end, false);
        int type = TypeOf(rec);
        bool packed = (type & 0x80) != 0;
        // A packed record's size is its unpacked size; its stream must decode within the bytes.
        if (bytes < 0 || (!packed && bytes > int64_t(size - at))) return false;
        // Image and colour-table records (and packed ones) have their whole header here.
        if ((packed || SHAPE_typebpp(type)) && !RecordUsable(rec, size - at)) return false;
        // Pixels kept elsewhere lie past the header and the offset that names them, inside the bytes.
        if (DataElsewhere(rec) && bytes >= 16) {
            // Pixels need an offset of at least 20: the 16-byte header and the 4-byte offset
            // itself. bytes - 16 is the pixel size alone, so a 1040-byte record with offset 20
            // must have 1044 bytes left. The sum is made in 64 bits to keep a large offset from
            // wrapping.
            uint32_t data = size - at >= 20 ? U32(Bytes(rec) + 16) : 0;
            if (data < 20 || uint64_t(at) + data + uint64_t(bytes - 16) > size) return false;
        }
        uint32_t next = SHAPE_nextoffset(rec);
        if (!next) return true;
        // Leaves room for the next record's first 8 bytes. As next is above 0 here, each round
        // moves forward and the loop must end.
        if (next > size - at - 8) return false;
        rec = reinterpret_cast<const SHAPE*>(Bytes(rec) + next);
    }
}

bool SHAPE_checkbank(const char* name, const void* bank, uint32_t size, bool report) {
    const char* sig = static_cast<const char*>(bank);
    if (size < 16 || (std::memcmp(sig, "SHPI", 4) != 0 && std::memcmp(sig, "SHPS", 4) != 0)) {
        // Zero-filled, so a file shorter than four bytes prints as an empty signature.
        char found[5] = {};
        if (size >= 4) std::memcpy(found, sig, 4);
        if (report)
            SYS_printf("SHAPE_loadfile - '%s' UNRECOGNIZED SHAPEFILE SIGNATURE.\nFOUND '%4.4s'. REQUIRES '%s'.  USE FX "
                       "TO CONVERT?  ie FX %s -fsh\n",
                       name, found, "SHPI", name);
        return false;
    }
    // Every directory entry and every record of every chain must lie inside the bytes read.
    const SHAPEBANK* b = static_cast<const SHAPEBANK*>(bank);
    // 16 bytes of bank header and 8 per directory entry. The directory has to fit before the loop
    // reads its offsets, and a negative count is refused first.
    bool ok = b->count >= 0 && uint64_t(b->count) * 8 + 16 <= size;
    for (int i = 0; ok && i < b->count; ++i) {
        uint32_t offset = b->entry[i].offset;
        // A record may not start inside the bank header and needs 16 bytes of its own. size is at
        // least 16 by now, so size - 16 cannot wrap.
        ok = offset >= 16 && offset <= size - 16;
        ok = ok && SHAPE_checkchain(reinterpret_cast<const SHAPE*>(Bytes(bank) + offset), size - offset);
    }
    if (!ok) {
        if (report) SYS_printf("SHAPE_loadfile - '%s' CORRUPT SHAPEFILE. RECORDS LIE OUTSIDE ITS %u BYTES\n", name, size);
        return false;
    }
    int version = SHAPE_version(bank);
    // An old version only brings a warning; the bank still passes.
    if (report && version < SHAPE_MINVERSION)
        PRINT_printf(PRINT_ALERT,
                     "WARNING SHAPE_loadfile - '%s' OLD SHAPEFILE VERSION.\nFOUND %d. REQUIRES %d.  USE FX TO CONVERT?\n",
                     name, version, SHAPE_MINVERSION);
    return true;
}

// ---- records

int SHAPE_size(const SHAPE* shp) {
    int64_t size = RecordSize(shp, nullptr, true);
    // Sizes above the heap limit come back as 0, so callers have to treat 0 as no usable size.
    return size > kMaxBlock ? 0 : int(size);
}

int SHAPE_imagesize(int type, int width, int height, int levels, int swizzled) {
    int64_t size = ImageSize64(type, width, height, levels, swizzled);
    return size > kMaxBlock ? 0 : int(size);
}

bool SHAPE_levelsinside(const SHAPE* shp) {
    // ImageBytes counts a side below 1 as 1, so such sides have to be refused before it is asked.
    if (shp->width < 1 || shp->height < 1) return false;
    // Compares what the header's sides and levels call for with what the record holds. For a
    // packed record the right side is the unpacked size, so this shows whether its stream yields
    // every level.
    return ImageBytes(shp->type, shp->width, shp->height, SHAPE_levels(shp)) + 16 <= RecordSize(shp, nullptr, false);
}

int SHAPE_rowbytes(const SHAPE* shp) {
    if ((shp->type & 0x80) && SYS_reporterrors)
        SYS_printf("SHAPE_rowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE %02x\n", shp->type);
    if (shp->type == FSH_P_8) return shp->width;
    // Part bytes round up, as in the size rule: a 4-bit row of 5 pixels is 3 bytes.
    return (shp->width * Bits(shp->type) + 7) / 8;
}

char* SHAPE_longname(const SHAPE* shp) {
    const SHAPE* r = Walk(shp, SHP_LONGNAME, "SHAPE_longname");
    // The text follows directly after type and link. The pointer leads into the record itself, so
    // it lives no longer than the shape.
    return r ? const_cast<char*>(reinterpret_cast<const char*>(r) + 4) : nullptr;
}

void* SHAPE_comment(const SHAPE* shp) {
    const SHAPE* r = Walk(shp, SHP_COMMENT, "SHAPE_comment");
    return r ? const_cast<uint8_t*>(Bytes(r) + 8) : nullptr;
}

void* SHAPE_stampack(const SHAPE* shp) {
    const SHAPE* r = Walk(shp, SHP_STAMPACK, "SHAPE_stampack");
    // A record without bit 0x10 has no payload, so the result is null even though the record
    // exists.
    return r && (Bytes(r)[6] & 0x10) ? const_cast<uint8_t*>(Bytes(r) + 16) : nullptr;
}

SHAPE* SHAPE_findclut(const SHAPE* shp) {
    if (!shp) return nullptr;
    TARN_ASSERT(SHAPE_is(shp) != 0);
    for (;;) {
        // The search includes shp itself, so a colour table passed in is returned as its own
        // table.
        if (SHAPE_isclut(shp->type)) return const_cast<SHAPE*>(shp);
        uint32_t next = SHAPE_nextoffset(shp);
        if (!next) return nullptr;
        shp = reinterpret_cast<const SHAPE*>(Bytes(shp) + next);
    }
}

// Adds up the records exactly as SHAPE_chaincopy places them: each after the first starts on a
// multiple of 16, and the end is not padded. Records of 40 and 10 bytes give 48 + 10 = 58. The two
// loops must change together, or a copy could overrun its block.
int SHAPE_chainsize(const SHAPE* first) {
    int64_t pos = 0;
    for (const SHAPE* r = first; r;) {
        if (r != first) pos = Align16(uint32_t(pos));
        pos += CopiedBytes(r);
        if (pos > kMaxBlock) return 0;
        uint32_t next = SHAPE_nextoffset(r);
        r = next ? reinterpret_cast<const SHAPE*>(Bytes(r) + next) : nullptr;
    }
    return int(pos);
}

// destination needs SHAPE_chainsize bytes. Padding between records is left unwritten.
void SHAPE_chaincopy(SHAPE* destination, const SHAPE* first) {
    uint8_t* d = reinterpret_cast<uint8_t*>(destination);
    uint32_t pos = 0;
    SHAPE* previous = nullptr;
    for (const SHAPE* r = first; r;) {
        if (r != first) pos = Align16(pos);
        uint32_t size = CopiedBytes(r);
        SHAPE* copy = reinterpret_cast<SHAPE*>(d + pos);
        if (DataElsewhere(r) && size >= 16) {
            // The copy holds its pixels behind its header: the offset would lead outside it.
            const uint8_t* pixels = SHAPE_data(r);
            // Header and pixels are moved separately, which drops the stored offset; clearing the
            // flag then makes SHAPE_data look right behind the header.
            std::memmove(copy, r, 16);
            std::memmove(d + pos + 16, pixels, size - 16);
            copy->flags = copy->flags & ~SHAPE_DATAOFFSET;
        } else {
            std::memmove(copy, r, size);
        }
        // The source's links measure its own spacing, so each is replaced by the distance inside
        // the copy. It can only be written once the next record's place is known, so a copied
        // record starts with link 0, which also ends the chain after the last one.
        if (previous) SHAPE_setnextoffset(previous, uint32_t(d + pos - reinterpret_cast<uint8_t*>(previous)));
        SHAPE_setnextoffset(copy, 0);
        // A copied stampack record says who wrote it.
        if (r->type == SHP_STAMPACK && size > 20) {
            char text[16];
            // The number is the record's own length field, read from the source. The longest text,
            // with 65535, is nine characters and a terminator, so it fits; a payload shorter than
            // the text cuts it off.
            int n = std::snprintf(text, sizeof text, "Vexl%d", int(U16(Bytes(r) + 4)));
            std::memcpy(d + pos + 16, text, std::min<uint32_t>(uint32_t(n) + 1, size - 16));
        }
        previous = copy;
        pos += size;
        uint32_t next = SHAPE_nextoffset(r);
        r = next ? reinterpret_cast<const SHAPE*>(Bytes(r) + next) : nullptr;
    }
}

SHAPE* SHAPE_copy(const SHAPE* shp) {
    // A null shape has chain size 0 and so returns null, as does a chain that is too large.
    int size = SHAPE_chainsize(shp);
    if (size <= 0) return nullptr;
    SHAPE* copy = static_cast<SHAPE*>(gAllocAlign(SHAPE_longname(shp), size, 0, 16, MEM_CLASSALIGN));
    if (copy) SHAPE_chaincopy(copy, shp);
    return copy;
}

namespace {

// The image bytes of all levels, 64-bit; 0 after a refusal.
int64_t CreateBytes(int width, int height, int depth, int levels, bool report) {
    // The product is taken in 64 bits, since two sides of 65536 would overflow an int.
    if (width < 1 || width > 65536 || height < 1 || height > 65536 || int64_t(width) * height > 1000000000) {
        if (report && SYS_reporterrors)
            SYS_printf("createshape - INVALID SHAPE DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n", width, height,
                       depth, 65536, 65536);
        return 0;
    }
    int type = SHAPE_depthtotype(depth);
    if (!type) {
        if (report && SYS_reporterrors)
            SYS_printf("createshape - INVALID DEPTH\nrequested: %dx%dx%d BPP MUST BE 1,4,8,15,16,24,OR 32\n", width,
                       height, depth);
        return 0;
    }
    int b = Bits(type);
    int64_t sum = 0;
    for (int l = 0; l <= levels; ++l) {
        int64_t w = LevelDim(width, l), h = LevelDim(height, l);
        // For 4x4 at 32 bits with 2 extra levels the sum is 64 + 16 + 4 = 84 bytes, header not
        // included.
        sum += (w * b + 7) / 8 * h;
        if (w == 1 && h == 1) break;
    }
    if (sum > kMaxBlock) {
        if (report && SYS_reporterrors)
            SYS_printf("createshape - SHAPE TOO LARGE\nrequested: %dx%dx%d bytes: %lld\n", width, height, depth,
                       static_cast<long long>(sum));
        return 0;
    }
    return sum;
}

// Each size includes its record's own header, and 0 means the record is left out. total also holds
// the padding in front of the colour table.
struct CreateLayout {
    int type, cluttype, clutentries;
    int64_t image, clut, comment, stampack, total;
};

bool Layout(int width, int height, int depth, int clutdepth, int levels, int commentsize, int stampacksize,
            bool report, CreateLayout* out) {
    if (depth == 0) depth = 32;
    int64_t image = CreateBytes(width, height, depth, levels, report);
    if (!image) return false;
    CreateLayout& l = *out;
    l = {};
    l.type = SHAPE_depthtotype(depth);
    l.image = 16 + image;
    l.total = l.image;
    int b = SHAPE_typebpp(l.type);
    l.cluttype = clutdepth ? SHAPE_clutdepthtotype(clutdepth) : 0;
    // Only images of 8 bits or fewer get a table. For 16x16 at depth 8 with a 32-bit table, the
    // image record takes 16 + 256 = 272 bytes, already a multiple of 16, and the table 16 + 1024 =
    // 1040, so the total is 1312.
    if (b <= 8 && l.cluttype) {
        // The table record's size by the same rule its readers use.
        l.clutentries = b == 4 ? 16 : 256;
        l.clut = ImageSize64(l.cluttype, l.clutentries, 1, 0, 0);
        l.total = Align16(uint32_t(l.total)) + l.clut;
    }
    // Comment and stampack follow with no padding; SHAPE_create has to place them the same way.
    if (commentsize > 0) l.total += (l.comment = int64_t(commentsize) + 8);
    if (stampacksize > 0) l.total += (l.stampack = int64_t(stampacksize) + 16);
    if (l.total > kMaxBlock) return false;
    return true;
}

}  // namespace

int createshape(int width, int height, int depth, int levels) {
    // Pixel bytes only; SHAPE_createsize gives the whole block with headers and attached records.
    return int(CreateBytes(width, height, depth, levels, true));
}

int SHAPE_createsize(int width, int height, int depth, int clutdepth, int levels, int commentsize, int stampacksize) {
    CreateLayout l;
    return Layout(width, height, depth, clutdepth, levels, commentsize, stampacksize, true, &l) ? int(l.total) : 0;
}

SHAPE* SHAPE_create(int width, int height, int depth, int clutdepth, int levels, uint32_t memflags, int commentsize,
                    int stampacksize) {
    CreateLayout l;
    if (!Layout(width, height, depth, clutdepth, levels, commentsize, stampacksize, true, &l)) return nullptr;
    if (width > 32767 || height > 32767) {
        // The header holds signed 16-bit sizes.
        if (SYS_reporterrors)
            SYS_printf("createshape - INVALID SHAPE DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n", width, height,
                       depth, 32767, 32767);
        return nullptr;
    }
    char name[48];
    std::snprintf(name, sizeof name, "SHP%dx%dx%d", width, height, depth);
    // The block starts on a multiple of 16, so the offset rounded by Align16 puts the colour table
    // on one too.
    uint8_t* block = static_cast<uint8_t*>(gAllocAlign(name, int32_t(l.total), 0, 16, memflags));
    if (!block) {
        if (SYS_reporterrors)
            SYS_printf("SHAPE_create - OUT OF MEMORY\nrequested: %dx%dx%d bytes: %d\n", width, height, depth,
                       int(l.total));
        return nullptr;
    }
    SHAPE* shp = reinterpret_cast<SHAPE*>(block);
    // Clears the header, which leaves link 0 for an image without attached records. The pixels are
    // not written here.
    std::memset(shp, 0, 16);
    shp->type = uint8_t(l.type);
    shp->width = int16_t(width);
    shp->height = int16_t(height);
    shp->flags = uint32_t(levels & 15) << 28;
    // last is the record whose link is still open and end the first unused byte. Every attached
    // record below fills the link, then moves both on.
    SHAPE* last = shp;
    uint32_t end = uint32_t(l.image);
    if (l.clut) {
        uint32_t at = Align16(end);
        SHAPE* clut = reinterpret_cast<SHAPE*>(block + at);
        SHAPE_setnextoffset(shp, at);
        std::memset(clut, 0, 16);
        clut->type = uint8_t(l.cluttype);
        clut->width = int16_t(l.clutentries);
        clut->height = 1;
        uint8_t* e = block + at + 16;
        uint32_t bytes = uint32_t(l.clut - 16);
        // A 32-bit table starts as a grey ramp: entry i holds i in its first three bytes and 255
        // in the fourth. Other depths start with all bits set.
        if (clutdepth >= 32) {
            for (int i = 0; i < l.clutentries; ++i) {
                e[i * 4 + 0] = e[i * 4 + 1] = e[i * 4 + 2] = uint8_t(i);
                e[i * 4 + 3] = 255;
            }
        } else {
            std::memset(e, 0xFF, bytes);
        }
        last = clut;
        end = at + uint32_t(l.clut);
    }
    if (l.comment) {
        SHAPE* c = reinterpret_cast<SHAPE*>(block + end);
        SHAPE_setnextoffset(last, uint32_t(block + end - reinterpret_cast<uint8_t*>(last)));
        std::memset(c, 0, size_t(l.comment));
        c->type = SHP_COMMENT;
        uint32_t len = uint32_t(commentsize);
        // Copied bytewise because the record can start at any address: a 1x1 image of 4 bits ends
        // at 17, and the comment begins there.
        std::memcpy(block + end + 4, &len, 4);
        last = c;
        end += uint32_t(l.comment);
    }
    if (l.stampack) {
        SHAPE* s = reinterpret_cast<SHAPE*>(block + end);
        SHAPE_setnextoffset(last, uint32_t(block + end - reinterpret_cast<uint8_t*>(last)));
        std::memset(s, 0, size_t(l.stampack));
        s->type = SHP_STAMPACK;
        // This bit tells RecordSize and SHAPE_stampack that a payload follows the header; without
        // it they would see 16 bytes and no data.
        block[end + 6] = 0x10;
        // A length of 0 reads as 64; any other payload size is written so readers stay inside.
        if (stampacksize != 64) {
            uint16_t len = uint16_t(stampacksize);
            std::memcpy(block + end + 4, &len, 2);
        }
    }
    return shp;
}

void SHAPE_destroy(SHAPE* shp) {
    if (!shp) {
        if (SYS_reporterrors) SYS_printf("SHAPE_destroy - NULL POINTER ILLEGAL FOR SHAPE\n");
        return;
    }
    shp->type = 0;
    // Releases the whole block with its attached records, so shp has to be the first record of a
    // block from the matching allocator, not one reached through a link or inside a bank.
    gFree(shp);
}

uint8_t* SHAPE_data(const SHAPE* shp) {
    const uint8_t* p = Bytes(shp);
    // The offset at byte 16 counts from the start of the record, not from the end of its header.
    return const_cast<uint8_t*>((shp->flags & SHAPE_DATAOFFSET) ? p + U32(p + 16) : p + 16);
}

// The result is in bits from the start of the pixel data. At 32 bits, pixel (1, 1) of level 1 in
// an 8x8 image has start 2048, a row of 128 and a column step of 32, so 2208 bits, or byte 276.
uint32_t SHAPE_getpixelbitoffset(const SHAPE* shp, int x, int y, int level) {
    int b = Bits(shp->type);
    int w = shp->width, h = shp->height;
    // For DXT, x, y and both sides become block numbers, and a block of 64 or 128 bits takes the
    // place of a pixel. Pixel (5, 2) lies in block (1, 0).
    if (SHAPE_isdxt(shp->type)) {
        w = (w + 3) / 4;
        h = (h + 3) / 4;
        x /= 4;
        y /= 4;
        b = shp->type == SHP_DXT1 ? 64 : 128;
    }
    // Levels start where the size rule puts them (each level's rows rounded to whole bytes and
    // DXT levels to whole blocks), so levels of odd or non-power-of-two sizes never overlap.
    uint32_t start = level > 0 ? uint32_t(ImageBytes(shp->type, shp->width, shp->height, level - 1) * 8) : 0;
    for (int l = 0; l < level; ++l) {
        if (w >= 2) w /= 2;
        if (h >= 2) h /= 2;
    }
    if (shp->flags & SHAPE_SWIZZLED) return start + SHAPE_getpixeloffset(x, y, w, h, b);
    // Rows round up to a multiple of 8 bits so that they match the whole-byte rows of the size
    // rule.
    uint32_t row = (uint32_t(b) * uint32_t(w) + 7) & ~7u;
    return start + uint32_t(y) * row + uint32_t(x) * uint32_t(b);
}

uint8_t* SHAPE_getpixeladdress(const SHAPE* shp, int x, int y, int level) {
    // The division drops the position within a byte: 4-bit pixels 2 and 3 share byte 1, and the
    // bit offset tells them apart.
    return SHAPE_data(shp) + SHAPE_getpixelbitoffset(shp, x, y, level) / 8;
}

void* ShapeMem_Alloc(const char* name, int32_t size, uint32_t memflags) { return gAlloc(name, size, memflags); }
void* ShapeMem_AllocAlign(const char* name, int32_t size, uint32_t offset, uint32_t alignment, uint32_t memflags) {
    return gAllocAlign(name, size, offset, alignment, memflags);
}
void ShapeMem_Free(void* block) { gFree(block); }

// Replaces all three at once. SHAPE_destroy uses the function set at the time it runs, so shapes
// made under the old set should be gone before the change.
void SHAPE_setmemfuncs(SHAPE_ALLOCFUNC alloc, SHAPE_ALLOCALIGNFUNC allocalign, SHAPE_FREEFUNC free) {
    gAlloc = alloc;
    gAllocAlign = allocalign;
    gFree = free;
}

// ---- loading

namespace {

void* LoadBank(const char* name, uint32_t memtype, bool report) {
    // Room for the name, a possible ".fsh" and the terminator; the resize below then trims the
    // unused zeros.
    std::string path(std::strlen(name) + 5, '\0');
    SHAPE_filename(path.data(), name);
    path.resize(std::strlen(path.c_str()));
    void* bank = FILE_loadpackquiet(path.c_str(), memtype);
    if (!bank) {
        if (report) SYS_printf("SHAPE_loadfile - UNABLE TO LOAD FILE %s\n", path.c_str());
        return nullptr;
    }
    // The bytes in memory: the unpacked size of a packed file, else the file's own size.
    int32_t size = FILE_packedsize(path.c_str());
    if (size <= 0) size = FILE_size(path.c_str());
    // The check runs on the unpacked byte count, since the directory and links describe the bank
    // as it lies in memory.
    if (size <= 0 || !SHAPE_checkbank(path.c_str(), bank, uint32_t(size), report)) {
        // The bank came from the file loader, so it goes back through the file system's free
        // function and not through gFree.
        if (gFileSysOpts.free) gFileSysOpts.free(bank);
        return nullptr;
    }
    return bank;
}

}  // namespace

void* SHAPE_loadfile(const char* name, uint32_t memtype) { return LoadBank(name, memtype, true); }
// Runs the same checks as SHAPE_loadfile and returns null in the same cases, without the messages.
void* SHAPE_loadfilequiet(const char* name, uint32_t memtype) { return LoadBank(name, memtype, false); }
