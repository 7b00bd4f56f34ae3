/*
 * Converts banks of texture shapes to formats and sizes the graphics device accepts, in memory,
 * out of archives or for whole folders. Capabilities read from the device fill mFormats and the
 * preference table, which together with the size limits decide what each shape becomes. A bank
 * passes through ConvertBank, ConvertOneShape, ConvertShape and ResampleShape, with the result
 * built in the caller's buffer. mRoomShort tells a buffer that was too small from other failures,
 * so that only the first is retried with more room. The active TexConvOptions object steers alpha
 * examination, scaling, mipmaps and progress steps, and has to outlive the conversions that use
 * it.
 */
#include "source/utilities/file/textureconversion.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shapemem.h"
#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
#include "pc/tarn/devinfo.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "port/win/crt.h"
#include "port/win/file.h"
#include "source/sim/network/netutil.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/loadprogress.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"

// Constructed during static initialization, which already reserves the work buffer; that buffer
// comes from malloc, not from the game's MEM_ heap. Its capabilities stay empty until one of the
// read methods has run.
TextureConversion gTextureConversion;

bool TexConv_IsFormatSupported(uint32_t format) { return gTextureConversion.SupportsFormat(format); }

namespace {

// Ties a Direct3D format to its ini key, pixel depth and shape type. The DXT rows say 32 bits
// because ConvertShape lays such shapes out as 32-bit pixels and compresses them only at the end.
struct FormatRow {
    uint32_t format;
    const char* name;
    int bits;
    int type;
};

// Look-ups take the first matching row, so order matters: R5G6B5 and R3G3B2 share SHP_565, and the
// way back from SHP_565 gives R5G6B5 only because its row comes first.
const FormatRow kFormats[TC_FORMAT_ROWS] = {
    {D3DFMT_R8G8B8, "D3DFMT_R8G8B8", 24, SHP_888},
    {D3DFMT_A8R8G8B8, "D3DFMT_A8R8G8B8", 32, SHP_8888},
    {D3DFMT_R5G6B5, "D3DFMT_R5G6B5", 16, SHP_565},
    {D3DFMT_A1R5G5B5, "D3DFMT_A1R5G5B5", 16, SHP_1555},
    {D3DFMT_A4R4G4B4, "D3DFMT_A4R4G4B4", 16, SHP_4444},
    {D3DFMT_R3G3B2, "D3DFMT_R3G3B2", 8, SHP_565},
    {D3DFMT_A8, "D3DFMT_A8", 8, SHP_A8},
    {D3DFMT_A2B10G10R10, "D3DFMT_A2B10G10R10", 32, 0x6A},
    {D3DFMT_P8, "D3DFMT_P8", 8, FSH_P_8},
    {D3DFMT_DXT1, "D3DFMT_DXT1", 32, SHP_DXT1},
    {D3DFMT_DXT3, "D3DFMT_DXT3", 32, SHP_DXT3},
    {D3DFMT_DXT5, "D3DFMT_DXT5", 32, SHP_DXT5},
};

// Preferred formats by set (source bits 4, 8, 15, 16; any other) and alpha class; 0 ends a list.
const uint32_t kPreferences[2][3][5] = {
    {{D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 0},
     {D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, 0, 0},
     {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, 0, 0}},
    {{D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 0, 0},
     {D3DFMT_A1R5G5B5, D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, 0, 0},
     {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_A1R5G5B5, 0, 0}},
};

int SetOfBits(int bits) { return (bits == 4 || bits == 8 || bits == 15 || bits == 16) ? 0 : 1; }

// 0 and single-bit values count, except the top bit.
bool IsPow2(uint32_t v) { return (v & (v - 1)) == 0 && v != 0x80000000u; }
// Rounds down to a power of two: 300 gives 256, and 256 stays 256. For 0 the result is 1, but
// callers test IsPow2 first, which accepts 0, so they never pass it.
uint32_t HighestBit(uint32_t v) {
    uint32_t b = 1;
    while (v >>= 1) b <<= 1;
    return b;
}

// Rounds up to a multiple of 16: 100 becomes 112, and 112 stays 112.
uint32_t Align16(uint32_t v) { return (v + 15) & ~15u; }

// Archive headers and directories store their numbers with the high byte first, so they are read
// and written byte by byte rather than as native integers.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The stored offset counts from the record itself, not from the shape at the head of the chain; 0
// ends the chain.
const SHAPE* NextRecord(const SHAPE* r) {
    uint32_t next = SHAPE_nextoffset(r);
    return next ? reinterpret_cast<const SHAPE*>(reinterpret_cast<const uint8_t*>(r) + next) : nullptr;
}

// Bytes a record takes where it lies: a packed record holds its stream, not its image. Banks are
// checked before conversion, so a packed stream is known to end inside its bank.
uint32_t RecordBytes(const SHAPE* r) {
    // Bit 0x80 of the type marks a packed record, whose stream starts right after the 16-byte
    // header. When its length cannot be read, only the header is counted.
    if (r->type & 0x80) {
        int length = 0;
        if (!unpacklength(reinterpret_cast<const uint8_t*>(r) + 16, &length)) return 16;
        return 16 + uint32_t(length);
    }
    int size = SHAPE_size(r);
    return size > 0 ? uint32_t(size) : 16;
}

// From the shape to the end of the last record of its chain.
uint32_t ChainBytes(const SHAPE* shp) {
    // Walks to the last record and adds that record's own size, because offsets give the start of
    // each record but nothing gives the end of the last one. Padding between records is therefore
    // included in the result.
    const SHAPE* last = shp;
    for (const SHAPE* r = NextRecord(shp); r; r = NextRecord(r)) last = r;
    return uint32_t(reinterpret_cast<const uint8_t*>(last) - reinterpret_cast<const uint8_t*>(shp)) +
           RecordBytes(last);
}

// Copies a shape and its chain unchanged; the bytes written, or 0 when they do not fit room.
// Pixels kept elsewhere (SHAPE_DATAOFFSET) are brought behind their header, since the offset
// would lead outside the copy.
uint32_t CopyUnchanged(const SHAPE* shp, uint8_t* destination, uint32_t room) {
    // The plain case: pixels follow their header, the shape is packed, or its type has no pixel
    // depth. Every offset is relative, so one block move keeps the chain valid at its new place.
    if (!(shp->flags & SHAPE_DATAOFFSET) || (shp->type & 0x80) || !SHAPE_typebpp(shp->type)) {
        uint32_t bytes = ChainBytes(shp);
        if (bytes > room) return 0;
        std::memmove(destination, shp, bytes);
        return bytes;
    }
    uint32_t image = RecordBytes(shp);
    const SHAPE* chain = NextRecord(shp);
    // The chain starts at the next multiple of 16 after the image. An image record of 100 bytes
    // puts it at 112, and the 12 bytes between are cleared further down.
    uint32_t chainAt = chain ? Align16(image) : image;
    uint64_t bytes = uint64_t(chainAt) + (chain ? ChainBytes(chain) : 0);
    if (bytes > room) return 0;
    if (chain) std::memmove(destination + chainAt, chain, size_t(bytes - chainAt));
    std::memmove(destination + 16, SHAPE_data(shp), image - 16);
    SHAPE header;
    // The header is changed in a local copy, so the const source keeps its flag and its old chain
    // offset. The flag has to go, since the pixels now lie directly behind the header.
    std::memcpy(&header, shp, sizeof(header));
    header.flags &= ~SHAPE_DATAOFFSET;
    SHAPE_setnextoffset(&header, chain ? chainAt : 0);
    std::memcpy(destination, &header, sizeof(header));
    if (chainAt > image) std::memset(destination + image, 0, chainAt - image);
    return uint32_t(bytes);
}

// The text of a comment record, kept within the record's own length.
uint32_t CommentLength(const char* text) {
    // The four bytes before the text hold its capacity. Stopping there keeps a text without a
    // terminator from being read past its record.
    uint32_t length;
    std::memcpy(&length, text - 4, 4);
    return uint32_t(strnlen(text, length));
}

// Joins the two with exactly one added backslash when the folder lacks it. A null or empty folder
// therefore gives a path that starts with a backslash, not a relative one.
std::string JoinPath(const char* folder, const char* name) {
    std::string path = folder ? folder : "";
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + name;
}

bool EndsWithNoCase(const char* name, const char* ending) {
    size_t n = std::strlen(name), e = std::strlen(ending);
    return n >= e && _stricmp(name + n - e, ending) == 0;
}

}  // namespace

// ---- options ------------------------------------------------------------------------------

TexConvOptions::TexConvOptions(TextureConversion* converter) : mTC(converter) {
    // Creating an options object makes it the converter's active set at once; a null converter
    // leaves it unattached.
    if (mTC) mTC->SetOptions(this);
}

TexConvOptions::~TexConvOptions() {
    // Going out of scope brings back the defaults, not whichever set was active before. The
    // default set is itself a member of the converter and is destroyed along with it, so it must
    // not reach back here.
    if (mTC && this != mTC->GetDefaultOptions()) mTC->SetOptions(mTC->GetDefaultOptions());
}

// ---- construction and capabilities --------------------------------------------------------

TextureConversion::TextureConversion() : mDefaultOptions(this, TexConvOptions::Default{}) {
    // The active set is pointed at the defaults here by hand, so mOptions can be used without a
    // null check in all the methods below.
    mOptions = &mDefaultOptions;
    Clear();
    ReserveBuffer(TC_WORKBUFFER_SIZE);
}

TextureConversion::TextureConversion(const char* fileName, const char* folder) : TextureConversion() {
    ReadIni(fileName, folder);
}

TextureConversion::~TextureConversion() {
    // Both buffers come from malloc and belong to the converter, so they are released with free
    // and not through the MEM_ functions.
    std::free(mWorkBuffer);
    std::free(mTempBuffer);
}

void TextureConversion::Clear() {
    // Any state other than 0 means that no capabilities have been read; WriteIni refuses to run
    // until a read method has set it to 0.
    mState = 2;
    mPowerOf2 = mSquareOnly = 0;
    mMaxTextureWidth = mMaxTextureHeight = 0;
    mCrc = 0;
    std::memset(mFormats, 0, sizeof(mFormats));
    ResetFormatChoice();
}

void TextureConversion::ResetFormatChoice() { std::memset(mPreferred, 0, sizeof(mPreferred)); }

uint32_t TextureConversion::ReadIni(const char* fileName, const char* folder) {
    // Starts from empty capabilities, so a key missing from the file leaves 0 or false rather than
    // a value from an earlier read.
    Clear();
    std::string path = std::string(folder ? folder : "") + "\\" + (fileName ? fileName : "");
    IniLoadFile ini(path.c_str());
    int32_t flag = 0;
    if (ini.GetInt("General", "mPowerOf2", &flag)) mPowerOf2 = flag != 0;
    flag = 0;
    if (ini.GetInt("General", "mSquareOnly", &flag)) mSquareOnly = flag != 0;
    ini.GetUInt("General", "mMaxTextureWidth", &mMaxTextureWidth);
    ini.GetUInt("General", "mMaxTextureHeight", &mMaxTextureHeight);
    ini.GetUInt("General", "mCrc", &mCrc);
    int n = 0;
    for (const FormatRow& row : kFormats) {
        int32_t on = 0;
        // Supported formats are packed to the front of mFormats in table order; the slots behind
        // them stay 0, which SupportsFormat treats as empty.
        if (ini.GetInt("Format", row.name, &on) && on == 1) mFormats[n++] = row.format;
    }
    mState = 0;
    return TCE_Ok;
}

uint32_t TextureConversion::ReadDevice() {
    Vexl::Device* device = Vexl::Device::Get();
    // The assertion reports a missing device in checking builds; the test after it still returns
    // an error where assertions do nothing.
    SSASSERT(device, "gVexlDev");
    if (!device) return TCE_NoDevice;
    const DEVINFO* info = Vexl::RenderContextExtension::GetDeviceInfo();
    if (!info) return TCE_NoDevice;
    return ReadDeviceInfo(info);
}

uint32_t TextureConversion::ReadDeviceInfo(const DEVINFO* info) {
    Clear();
    mMaxTextureWidth = info->caps.MaxTextureWidth;
    mMaxTextureHeight = info->caps.MaxTextureHeight;
    mSquareOnly = (info->caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
    mPowerOf2 = (info->caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    // The loop below copies slot for slot, so both arrays must have the same length; a change to
    // either one then stops the build instead of reading past the end.
    static_assert(int(TC_FORMAT_SLOTS) == int(DEVINFO_TEXFORMATS));
    for (int i = 0; i < int(TC_FORMAT_SLOTS); ++i) mFormats[i] = info->texformats[i];
    // Has to come after the copy of the formats, since the choice asks SupportsFormat, which
    // searches mFormats.
    ChooseFormats();
    mState = 0;
    return TCE_Ok;
}

uint32_t TextureConversion::WriteIni(const char* fileName, const char* folder) const {
    if (mState != 0) return TCE_NotRead;
    std::string path = std::string(folder ? folder : "") + "\\" + (fileName ? fileName : "");
    IniLoadFile ini(path.c_str());
    ini.SetInt("General", "mPowerOf2", mPowerOf2 ? 1 : 0);
    ini.SetInt("General", "mSquareOnly", mSquareOnly ? 1 : 0);
    ini.SetUInt("General", "mMaxTextureWidth", mMaxTextureWidth);
    ini.SetUInt("General", "mMaxTextureHeight", mMaxTextureHeight);
    ini.SetUInt("General", "mCrc", mCrc);
    // Writes a row for every known format, 0 included, so that an older 1 in the same file does
    // not survive. P8 is written as 0, because SupportsFormat refuses it.
    for (const FormatRow& row : kFormats) ini.SetInt("Format", row.name, SupportsFormat(row.format) ? 1 : 0);
    return TCE_Ok;
}

// Compares state, limits and formats, but not mCrc or the preference table. Formats are checked by
// content and not by slot, so their order does not matter, and in one direction: each format
// supported here must be present in the other, which may have more.
bool TextureConversion::SameCaps(const TextureConversion& other) const {
    if (mState != other.mState || mPowerOf2 != other.mPowerOf2 || mSquareOnly != other.mSquareOnly ||
        mMaxTextureWidth != other.mMaxTextureWidth || mMaxTextureHeight != other.mMaxTextureHeight)
        return false;
    for (uint32_t f : mFormats) {
        if (!SupportsFormat(f)) continue;
        bool found = false;
        for (uint32_t g : other.mFormats) found = found || g == f;
        if (!found) return false;
    }
    return true;
}

bool TextureConversion::SupportsFormat(uint32_t format) const {
    // 0 is the mark of an empty slot and would otherwise match one. Paletted P8 is refused even if
    // the device lists it, so no conversion aims for it.
    if (format == 0 || format == D3DFMT_P8) return false;
    for (uint32_t f : mFormats)
        if (f == format) return true;
    return false;
}

bool TextureConversion::SupportsShapeType(int type) const { return SupportsFormat(ShapeTypeToFormat(type)); }

void TextureConversion::ChooseFormats() {
    // Used when nothing in a preference list is supported. A device with R5G6B5 alone gets it even
    // for graded alpha; with A8R8G8B8 as well, the graded lists find that first and the fallback
    // is not used.
    uint32_t fallback = SupportsFormat(D3DFMT_A1R5G5B5) ? D3DFMT_A1R5G5B5 : D3DFMT_R5G6B5;
    for (int set = 0; set < 2; ++set)
        for (int cls = 0; cls < 3; ++cls) {
            uint32_t chosen = 0;
            for (const uint32_t* f = kPreferences[set][cls]; *f && !chosen; ++f)
                if (SupportsFormat(*f)) chosen = *f;
            mPreferred[set][cls] = chosen ? chosen : fallback;
        }
}

// Returns the format ChooseFormats picked for this depth and alpha class. An empty cell falls back
// to the other depth set; the result is 0 for a class outside 0 to 2, or while neither set has
// been filled.
uint32_t TextureConversion::ChooseFormat(int sourceBits, int alphaClass) const {
    if (alphaClass < 0 || alphaClass > 2) return 0;
    int set = SetOfBits(sourceBits);
    uint32_t f = mPreferred[set][alphaClass];
    return f ? f : mPreferred[1 - set][alphaClass];
}

// ---- the format table ---------------------------------------------------------------------

const char* TextureConversion::FormatName(uint32_t format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row.name;
    return "<Unknown D3D format>";
}

int TextureConversion::FormatBits(uint32_t format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row.bits;
    // An unlisted format counts as 32 bits, the largest depth in the table, so sizes computed from
    // it are not too small for the listed depths.
    return 32;
}

int TextureConversion::FormatToShapeType(uint32_t format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format) return row.type;
    SSASSERT(false, "unsupported D3D type");
    return SHP_565;
}

uint32_t TextureConversion::ShapeTypeToFormat(int type) {
    // The mask drops the packed bit, so a packed shape maps to the same format as its unpacked
    // form.
    for (const FormatRow& row : kFormats)
        if (row.type == (type & 0x7F)) return row.format;
    SSASSERT(false, "unknown shp type");
    return D3DFMT_R5G6B5;
}

uint32_t TextureConversion::NameToFormat(const char* name) {
    for (const FormatRow& row : kFormats)
        if (name && std::strcmp(row.name, name) == 0) return row.format;
    SSASSERT(false, "unknown type string");
    return D3DFMT_R5G6B5;
}

bool TextureConversion::IsDXTFormat(uint32_t format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT3 || format == D3DFMT_DXT5;
}

// Only P8 carries a colour table, with 32-bit entries. ConvertShape passes this depth to both the
// size calculation and the creation of the shape, so 0 means no room is set aside for a table.
int TextureConversion::FormatClutDepth(uint32_t format) {
    switch (format) {
        case D3DFMT_P8: return 32;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_DXT1:
        case D3DFMT_DXT3:
        case D3DFMT_DXT5: return 0;
        default: SSASSERT(false, "no colour-table depth for format %u", unsigned(format)); return 0;
    }
}

// ---- shape checks -------------------------------------------------------------------------

int TextureConversion::AlphaClass(const SHAPE* shp, bool examine) {
    // Finds how much alpha a shape needs: none, one bit or graded. Without examine it trusts the
    // type and answers with the most that type can hold; with it, pixels are read, so a 32-bit
    // image that is fully opaque can still go to a format without alpha. DXT shapes are judged by
    // type alone, as their blocks cannot be read pixel by pixel.
    SSASSERT((shp->type & 0x80) == 0, "should be unpacked!");
    int type = Type(shp);
    if (type == SHP_DXT1) return TC_ALPHA_ONEBIT;
    if (type == SHP_DXT3 || type == SHP_DXT5) return TC_ALPHA_GRADED;
    if (const SHAPE* clut = SHAPE_findclut(shp)) {
        uint32_t buffer[256];
        const uint32_t* entries = getclutptr(shp, buffer);
        // The limit matches the local buffer of 256 entries. Any entry below full alpha makes the
        // whole image graded, whether or not a pixel uses it.
        int n = clut->width < 256 ? clut->width : 256;
        for (int i = 0; i < n; ++i)
            if ((entries[i] >> 24) < 255) return TC_ALPHA_GRADED;
        return TC_ALPHA_NONE;
    }
    int bits = SHAPE_typebpp(type);
    int w = shp->width, h = shp->height;
    switch (bits) {
        case 15: {
            if (!examine) return TC_ALPHA_ONEBIT;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = SHAPE_getpixeladdress(shp, x, y, 0);
                    // Pixels are stored low byte first, so the single alpha bit is the top bit of
                    // the second byte. One transparent pixel settles the answer.
                    if (!(p[1] & 0x80)) return TC_ALPHA_ONEBIT;
                }
            return TC_ALPHA_NONE;
        }
        case 16: {
            if (type != SHP_4444) return TC_ALPHA_NONE;
            if (!examine) return TC_ALPHA_GRADED;
            int result = TC_ALPHA_NONE;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int a = SHAPE_getpixeladdress(shp, x, y, 0)[1] >> 4;
                    // The upper four bits of the second byte are the alpha. Values 1 to 14 need
                    // graded alpha and end the search; 0 needs only one bit, but the scan goes on
                    // because a later pixel may still be graded.
                    if (a >= 1 && a <= 14) return TC_ALPHA_GRADED;
                    if (a == 0) result = TC_ALPHA_ONEBIT;
                }
            return result;
        }
        case 24: return TC_ALPHA_NONE;
        case 32: {
            if (!examine) return TC_ALPHA_GRADED;
            int result = TC_ALPHA_NONE;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int a = SHAPE_getpixeladdress(shp, x, y, 0)[3];
                    // The same rule for eight-bit alpha in the fourth byte: 0 and 255 can be kept
                    // in one bit, anything between them cannot.
                    if (a >= 1 && a <= 254) return TC_ALPHA_GRADED;
                    if (a == 0) result = TC_ALPHA_ONEBIT;
                }
            return result;
        }
        default: SSASSERT(false, "unknown bpp %u", unsigned(bits)); return TC_ALPHA_NONE;
    }
}

// Brings a size within the device's limits and rules; it never enlarges a side. With powers of two
// required and a 1024 by 1024 limit, 300 by 200 becomes 256 by 128, and 128 by 128 if shapes must
// be square too. Negative sides count as 0, so callers that need at least one pixel raise the
// result themselves.
void TextureConversion::FitSize(int* width, int* height) const {
    uint32_t mw = mMaxTextureWidth, mh = mMaxTextureHeight;
    if ((mPowerOf2 && (!IsPow2(mw) || !IsPow2(mh))) || (mSquareOnly && mw != mh)) {
        if (mPowerOf2 && mSquareOnly) {
            uint32_t m = mw < mh ? mw : mh;
            if (m > 2) m = IsPow2(m) ? m / 2 : HighestBit(m);
            mw = mh = m;
        } else if (mPowerOf2) {
            if (!IsPow2(mw)) mw = HighestBit(mw);
            if (!IsPow2(mh)) mh = HighestBit(mh);
        } else {
            mw = mh = mw < mh ? mw : mh;
        }
    }
    uint32_t w = uint32_t(*width > 0 ? *width : 0), h = uint32_t(*height > 0 ? *height : 0);
    if (w > mw) w = mw;
    if (h > mh) h = mh;
    // Rounding follows the clamp to the limits, and squaring comes last: the smaller of two powers
    // of two is again a power of two, so the earlier rule still holds.
    if (mPowerOf2) {
        if (!IsPow2(w)) w = HighestBit(w);
        if (!IsPow2(h)) h = HighestBit(h);
    }
    if (mSquareOnly && w != h) w = h = w < h ? w : h;
    *width = int(w);
    *height = int(h);
}

bool TextureConversion::NeedsConversion(const SHAPE* shp) const {
    // Single-pixel shapes are left alone whatever their format; in atlas banks they carry
    // coordinates and not an image.
    if (shp->width == 1 && shp->height == 1) return false;
    int type = Type(shp);
    SSASSERT(type != FSH_P_8, "need to get rid of paletted 8-bit src art!!");
    uint32_t wanted;
    bool dxt = SHAPE_isdxt(type);
    // A supported DXT shape keeps its format, so that it is not unpacked and compressed again for
    // nothing. Everything else is judged by depth and alpha like an ordinary image.
    if (dxt && SupportsShapeType(type)) {
        wanted = ShapeTypeToFormat(type);
    } else {
        // Pixels can be examined only when they are neither packed nor DXT-compressed, whatever
        // the option asks for.
        bool examine = mOptions->mOption4 && !(shp->type & 0x80) && !dxt;
        wanted = ChooseFormat(SHAPE_typebpp(type), AlphaClass(shp, examine));
    }
    if (wanted != ShapeTypeToFormat(type)) return true;
    int w = shp->width, h = shp->height;
    FitSize(&w, &h);
    return w != shp->width || h != shp->height;
}

// Stops at the first shape that needs work. Empty directory slots are skipped, and a bank without
// shapes needs no conversion.
bool TextureConversion::BankNeedsConversion(const void* bank) const {
    int n = SHAPE_count(bank);
    for (int i = 0; i < n; ++i) {
        const SHAPE* shp = SHAPE_pointer(bank, i);
        if (shp && NeedsConversion(shp)) return true;
    }
    return false;
}

// ---- shapes -------------------------------------------------------------------------------

uint32_t TextureConversion::ConvertShape(const SHAPE* source, SHAPE* destination, uint32_t wantedFormat,
                                         uint32_t* room, float scale) {
    // Converts one unpacked shape into destination in four steps: type, size, mipmaps, then DXT
    // compression. On entry *room is the space available; on success it becomes the bytes of the
    // whole chain, and on failure it is left unchanged although destination may be partly written.
    // Temporary shapes are freed on every way out. mRoomShort is raised only where a larger buffer
    // would help.
    SSASSERT((source->type & 0x80) == 0, "supposed to be unpacked!");
    SSASSERT(Type(source) != SHP_DXT1, "supposed to be unpacked!");
    SSASSERT(Type(source) != SHP_DXT3, "supposed to be unpacked!");
    SSASSERT(Type(source) != SHP_DXT5, "supposed to be unpacked!");
    const SHAPE* src = source;
    SHAPE* converted = nullptr;
    // DXT targets skip the type change here, because compression needs plain pixels and is the
    // last step.
    if (!IsDXTFormat(wantedFormat)) {
        int type = FormatToShapeType(wantedFormat);
        if (source->type != type) {
            converted = SHAPE_converttype(source, type);
            if (!converted) return TCE_OutOfMemory;
            src = converted;
        }
    }
    int width = src->width, height = src->height;
    FitSize(&width, &height);
    // A halved side of 1 stays 1: a shape of no pixels cannot be made.
    width = int(float(width) * scale);
    height = int(float(height) * scale);
    if (width < 1) width = 1;
    if (height < 1) height = 1;

    const char* comment = static_cast<const char*>(SHAPE_comment(src));
    void* stampack = SHAPE_stampack(src);
    // One byte more than the text, for the terminator that ResampleShape writes.
    int commentSize = comment ? int(CommentLength(comment)) + 1 : 0;
    int bits = FormatBits(wantedFormat);
    int clutDepth = FormatClutDepth(wantedFormat);
    // These arguments must stay the same as those of SHAPE_create below: exactly this many bytes
    // of the new shape are copied, so a difference would cut off its attached records or read past
    // them.
    int needed = SHAPE_createsize(width, height, bits, clutDepth, 0, commentSize, stampack ? 64 : 0);
    if (needed <= 0 || uint32_t(needed) > *room) {
        SSASSERT(false, "out of memory!");
        // A size of 0 or less means the shape cannot be laid out at all, and no larger buffer
        // would change that.
        mRoomShort = needed > 0;
        if (converted) ShapeMem_Free(converted);
        return TCE_OutOfMemory;
    }
    // Laid out as a new shape of that size, then placed in the destination.
    SHAPE* made = SHAPE_create(width, height, bits, clutDepth, 0, MEM_CLASSALIGN, commentSize, stampack ? 64 : 0);
    if (!made) {
        SSASSERT(false, "out of memory!");
        if (converted) ShapeMem_Free(converted);
        return TCE_OutOfMemory;
    }
    std::memcpy(destination, made, size_t(needed));
    ShapeMem_Free(made);
    ResampleShape(src, destination, width, height);
    // Freed only now, because src may point to the converted shape and the resampling reads from
    // it.
    if (converted) ShapeMem_Free(converted);

    if (mOptions->mOption6 && !ArgManager::IsSet(ARG_NOMIPMAP)) {
        // The shorter side decides the number of levels. A power of two stops at 8, so 64 gives
        // 32, 16 and 8, which is three levels. Other sizes go down to 1, so 48 gives 24, 12, 6, 3
        // and 1, which is five.
        int n = width < height ? width : height;
        int levels = 0;
        if (IsPow2(uint32_t(n))) {
            while (n / 2 >= 8) {
                n /= 2;
                ++levels;
            }
        } else {
            while (n >= 2) {
                n /= 2;
                ++levels;
            }
        }
        SHAPE* mipped = SHAPE_mipmap(destination, levels);
        if (!mipped) {
            SSASSERT(false, "out of memory!");
            return TCE_OutOfMemory;
        }
        // The mipmapped shape is larger than the one checked before, so its size is tested again
        // before it overwrites destination.
        uint32_t bytes = ChainBytes(mipped);
        if (bytes > *room) {
            SSASSERT(false, "out of memory?");
            mRoomShort = true;
            ShapeMem_Free(mipped);
            return TCE_OutOfMemory;
        }
        std::memcpy(destination, mipped, bytes);
        ShapeMem_Free(mipped);
    }
    if (IsDXTFormat(wantedFormat)) {
        // Compression comes after the mipmaps, because levels are made from plain pixels; it packs
        // the finished shape and replaces it in destination.
        SHAPE* packed = SHAPE_dxtpackauto(destination);
        if (!packed) {
            SSASSERT(false, "out of memory!");
            return TCE_OutOfMemory;
        }
        uint32_t bytes = ChainBytes(packed);
        if (bytes > *room) {
            SSASSERT(false, "out of memory?");
            mRoomShort = true;
            ShapeMem_Free(packed);
            return TCE_OutOfMemory;
        }
        std::memcpy(destination, packed, bytes);
        ShapeMem_Free(packed);
    }
    *room = ChainBytes(destination);
    return TCE_Ok;
}

// Writes one shape at destination and returns the end of what was written, or null. It decides
// between copying the chain untouched and converting it, and unpacks the source only when its
// pixels are needed. The source is never changed; an unpacked copy is owned here and freed on each
// path.
uint8_t* TextureConversion::ConvertOneShape(const SHAPE* source, uint8_t* destination, uint32_t room, bool examine,
                                            bool atlas) {
    SSASSERT(Type(source) != FSH_P_8, "need to get rid of paletted 8-bit src art!!");
    const SHAPE* shp = source;
    SHAPE* unpacked = nullptr;
    // In an atlas the single-pixel shapes must survive as they are, because ConvertBank later
    // rescales the coordinates in their headers.
    bool copy = atlas && source->width == 1 && source->height == 1;
    uint32_t wanted = 0;
    float scale = 1.0f;
    if (!copy) {
        int type = Type(source);
        bool dxt = SHAPE_isdxt(type);
        bool dxtSupported = dxt && SupportsShapeType(type);
        // Alpha can be examined only in plain pixels, so packed shapes and unsupported DXT shapes
        // are unpacked up front. The others wait until it is known that they must be converted.
        if (examine && ((source->type & 0x80) || (dxt && !dxtSupported))) {
            unpacked = SHAPE_unpack(source);
            if (!unpacked) return nullptr;
            shp = unpacked;
        }
        if (dxtSupported && !unpacked)
            wanted = ShapeTypeToFormat(type);
        else
            wanted = ChooseFormat(SHAPE_typebpp(Type(shp)), AlphaClass(shp, examine));
        int width = shp->width, height = shp->height;
        FitSize(&width, &height);
        // The two halvings multiply: an unsupported DXT shape of 256 by 256 with both options set
        // comes out as 64 by 64. ConvertShape receives the scale and repeats the same size
        // calculation, so the two must be changed together.
        if (dxt && !dxtSupported && mOptions->mOption8) scale *= 0.5f;
        if (mOptions->mOption7) scale *= 0.5f;
        width = int(float(width) * scale);
        height = int(float(height) * scale);
        if (width < 1) width = 1;
        if (height < 1) height = 1;
        // Mipmaps always need a conversion, so a plain copy is ruled out when they are asked for,
        // even if format and size already match.
        copy = wanted == ShapeTypeToFormat(Type(shp)) && width == shp->width && height == shp->height &&
               !mOptions->mOption6;
        if (!copy) {
            if (!unpacked && ((shp->type & 0x80) || SHAPE_isdxt(Type(shp)))) {
                unpacked = SHAPE_unpack(shp);
                if (!unpacked) return nullptr;
                shp = unpacked;
            }
            // An estimate made before any pixel work: rows rounded up to 16 bytes plus 80 bytes
            // for records. A 16-bit image 100 wide and 50 high has rows of 208 bytes and needs
            // 10480. DXT targets count as 32-bit, since they are laid out uncompressed in this
            // same room first.
            uint32_t row = (uint32_t(FormatBits(wanted)) / 8 * uint32_t(width) + 15) & ~15u;
            if (uint64_t(row) * uint32_t(height) + 80 > room) {
                mRoomShort = true;
                if (unpacked) ShapeMem_Free(unpacked);
                return nullptr;
            }
            // ConvertShape takes the room and gives back the bytes used through one variable, so a
            // copy is passed and room keeps its meaning.
            uint32_t written = room;
            uint32_t err = ConvertShape(shp, reinterpret_cast<SHAPE*>(destination), wanted, &written, scale);
            if (unpacked) ShapeMem_Free(unpacked);
            SSASSERT(err == TCE_Ok, "conversion error!");
            if (err != TCE_Ok) return nullptr;
            return destination + written;
        }
    }
    // Unchanged: the whole chain, byte for byte.
    uint32_t bytes = CopyUnchanged(shp, destination, room);
    // A length of 0 from the copy can only mean it did not fit, so this is reported as a shortage
    // of room.
    uint8_t* end = bytes ? destination + bytes : nullptr;
    if (!bytes) mRoomShort = true;
    if (unpacked) ShapeMem_Free(unpacked);
    return end;
}

// Scales by picking the nearest earlier pixel, without blending, then carries the colour table,
// comment and stampack over. The destination must already be laid out with the new size and with
// the same attached records as the source. Going from 300 columns to 256 steps by 1.171875, so
// column 5 reads source column 5 and column 6 reads column 7.
void TextureConversion::ResampleShape(const SHAPE* source, SHAPE* destination, int width, int height) {
    SSASSERT((source->type & 0x80) == 0, "supposed to be unpacked!");
    SSASSERT(!SHAPE_isdxt(Type(source)), "supposed to be unpacked!");
    int gwidth = width, gheight = height;
    SSASSERT(gwidth <= source->width, "gwidth<=width");
    SSASSERT(gheight <= source->height, "gheight<=height");
    SSASSERT(SHAPE_levels(destination) == SHAPE_levels(source), "Unequal mipmap levels");
    int bits = SHAPE_typebpp(Type(source));
    int bpp = bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : bits == 32 ? 4 : 0;
    SSASSERT(bpp != 0, "Unknown depth format.");
    int sw = source->width, sh = source->height, dw = width, dh = height;
    bool swizzled = (source->flags & SHAPE_SWIZZLED) != 0;
    // Swizzled pixels go through the copy loop even at equal size, because they have to be fetched
    // one by one to end up in plain row order.
    if (bpp && (sw != dw || sh != dh || swizzled)) {
        for (int level = 0; level <= SHAPE_levels(destination); ++level) {
            int srcRow = sw * bpp, dstRow = dw * bpp;
            SSASSERT(sw >= 1 && sh >= 1 && srcRow >= (bits >> 3), "Mipmap source exceeds dimensions");
            SSASSERT(dw >= 1 && dh >= 1 && dstRow >= (bits >> 3), "Mipmap dest exceeds dimensions");
            const uint8_t* src = SHAPE_getpixeladdress(source, 0, 0, level);
            uint8_t* dst = SHAPE_getpixeladdress(destination, 0, 0, level);
            float yRatio = float(sh) / float(dh), xRatio = float(sw) / float(dw);
            float fy = 0.0f;
            for (int y = 0; y < dh; ++y, fy += yRatio) {
                int sy = int(fy);
                // The position is a sum of float steps, and rounding may carry it to the edge; the
                // clamp keeps the last row, and below it the last column, inside the image.
                if (sy >= sh) sy = sh - 1;
                float fx = 0.0f;
                for (int x = 0; x < dw; ++x, fx += xRatio) {
                    int sx = int(fx);
                    if (sx >= sw) sx = sw - 1;
                    const uint8_t* s = swizzled ? SHAPE_getpixeladdress(source, sx, sy, level)
                                                : src + sy * srcRow + sx * bpp;
                    std::memcpy(dst + y * dstRow + x * bpp, s, size_t(bpp));
                }
            }
            // Each level halves both sides but never below 1, so a long narrow image keeps one row
            // while its length still shrinks.
            if (sw > 1) sw /= 2;
            if (sh > 1) sh /= 2;
            if (dw > 1) dw /= 2;
            if (dh > 1) dh /= 2;
        }
    } else if (bpp) {
        int levels = SHAPE_levels(destination);
        uint32_t smallest = uint32_t(dw >> levels > 0 ? dw >> levels : 1) * uint32_t(dh >> levels > 0 ? dh >> levels : 1);
        // All levels as one pixel count, since each is a quarter of the one before. 64 by 64 with
        // three levels ends at 64 pixels: (4096 - 64) * 4 / 3 + 64 = 5440, the same as 4096 + 1024
        // + 256 + 64. Without extra levels this is just width times height.
        uint32_t pixels = (uint32_t(dw) * uint32_t(dh) - smallest) * 4 / 3 + smallest;
        std::memcpy(SHAPE_data(destination), SHAPE_data(source), size_t(pixels) * size_t(bpp));
    }
    if (const SHAPE* clut = SHAPE_findclut(source)) {
        SHAPE* target = SHAPE_findclut(destination);
        SSASSERT(target, "destination has no colour table");
        if (target) {
            // The smaller table sets the count, and the limit of 1024 bytes is 256 entries of four
            // bytes, so neither table is overrun.
            int entries = clut->width < target->width ? clut->width : target->width;
            uint32_t bytes = uint32_t(entries) * uint32_t(SHAPE_typebpp(clut->type) / 8);
            std::memcpy(SHAPE_data(target), SHAPE_data(clut), bytes < 1024 ? bytes : 1024);
        }
    }
    if (const char* comment = static_cast<const char*>(SHAPE_comment(source))) {
        char* target = static_cast<char*>(SHAPE_comment(destination));
        SSASSERT(target, "destination has no comment");
        if (target) {
            uint32_t room;
            // As in the source, the capacity stands in the four bytes before the text. Longer
            // comments are cut to leave a terminator; a capacity of 0 leaves the record untouched.
            std::memcpy(&room, target - 4, 4);
            uint32_t n = CommentLength(comment);
            if (room) {
                if (n > room - 1) n = room - 1;
                std::memcpy(target, comment, n);
                target[n] = 0;
            }
        }
    }
    if (const uint8_t* stampack = static_cast<const uint8_t*>(SHAPE_stampack(source))) {
        uint8_t* target = static_cast<uint8_t*>(SHAPE_stampack(destination));
        SSASSERT(target, "destination has no stampack record");
        if (target) {
            // A short payload is copied as far as it goes.
            uint16_t length;
            std::memcpy(&length, stampack - 12, 2);
            // The record length stands 12 bytes before the payload. 0 or anything above 64 is
            // taken as the full 64 bytes, the size ConvertShape reserved.
            uint32_t bytes = length == 0 || length > 64 ? 64 : length;
            std::memcpy(target, stampack, bytes);
        }
    }
    // The destination was created from a bit depth alone, and 565, 1555 and 4444 all have 16 bits
    // in the format table; only the source's type says which one the copied pixels are.
    destination->type = source->type;
}

// ---- banks --------------------------------------------------------------------------------

uint32_t TextureConversion::ReserveBuffer(uint32_t minimum) {
    // Makes the work buffer at least this large and never shrinks it. A buffer that is already big
    // enough stays in place; otherwise its contents are lost.
    uint32_t minSizeNeeded = minimum;
    SSASSERT(minSizeNeeded > 4 * 4, "Why are you asking for such a small (maybe zero!) buffer size?");
    uint32_t wanted = minimum < 16 ? 0x80000u : (minimum > mWorkBufferSize ? minimum : mWorkBufferSize);
    if (mWorkBuffer && mWorkBufferSize >= wanted) return TCE_Ok;
    uint32_t old = mWorkBufferSize;
    // Freed before the new request, so the old and new buffers need not fit in memory together. If
    // the larger one fails, a buffer of the old size is requested again and the call still reports
    // failure.
    std::free(mWorkBuffer);
    mWorkBuffer = static_cast<uint8_t*>(std::malloc(wanted));
    mWorkBufferSize = wanted;
    if (mWorkBuffer) return TCE_Ok;
    mWorkBuffer = old ? static_cast<uint8_t*>(std::malloc(old)) : nullptr;
    mWorkBufferSize = mWorkBuffer ? old : 0;
    return TCE_OutOfMemory;
}

// Writes a whole converted bank and returns its end, or null. The layout is a 16-byte header, 8
// bytes per directory entry, then the shapes, each starting at a multiple of 16 from the bank's
// start. Five shapes therefore begin at 64, since the directory ends at 56. The size field in the
// copied header is still the source's; a caller that needs the new one sets it.
uint8_t* TextureConversion::ConvertBank(const void* source, uint8_t* destination, uint32_t room) {
    // Cleared first, so a retry decision reflects this bank and not an earlier one.
    mRoomShort = false;
    const SHAPEBANK* bank = static_cast<const SHAPEBANK*>(source);
    int count = bank->count > 0 ? bank->count : 0;
    uint64_t directoryEnd = 16 + 8 * uint64_t(count);
    if (directoryEnd > room || room < 24) {
        mRoomShort = true;
        return nullptr;
    }
    // The header alone: each directory entry is written as its shape is converted, and a bank of
    // no shapes may end with its header.
    std::memcpy(destination, source, 16);
    uint8_t* at = destination + directoryEnd;
    SHAPEBANK* out = reinterpret_cast<SHAPEBANK*>(destination);

    int ones = 0;
    for (int i = 0; i < count; ++i) {
        const SHAPE* shp = SHAPE_pointer(source, i);
        if (shp && shp->width == 1 && shp->height == 1) ++ones;
    }
    // An atlas is one real image plus single-pixel shapes that mark rectangles on it. Exactly one
    // shape must be larger: a bank of single pixels only, or one with two images, is treated shape
    // by shape.
    bool atlas = count > 1 && ones == count - 1;

    LoadProgress progress(count);
    float xScale = 1.0f, yScale = 1.0f;
    for (int i = 0; i < count; ++i) {
        if (mOptions->mOption9) progress.Step();
        uint8_t* aligned = destination + Align16(uint32_t(at - destination));
        // Checked before the gap is cleared, since the padding itself could already run past the
        // buffer.
        if (uint64_t(aligned - destination) + 5 > room) {
            mRoomShort = true;
            return nullptr;
        }
        // The gap is cleared: stale heap bytes would otherwise end up in ".cfs" files.
        std::memset(at, 0, size_t(aligned - at));
        at = aligned;
        const SHAPE* shp = SHAPE_pointer(source, i);
        SSASSERT(shp, "missing shape %d", i);
        if (!shp) return nullptr;
        std::memcpy(out->entry[i].name, bank->entry[i].name, 4);
        // Offsets count from the start of the bank, so the finished bank can be copied or saved as
        // one block.
        out->entry[i].offset = uint32_t(at - destination);
        uint8_t* next = ConvertOneShape(shp, at, room - uint32_t(at - destination), mOptions->mOption5, atlas);
        SSASSERT(next, "out of memory?");
        if (!next) return nullptr;
        const SHAPE* made = reinterpret_cast<const SHAPE*>(at);
        // Remembers how much the image shrank. Single-pixel shapes of an atlas are copied
        // unchanged, so in an atlas only the one image can set these factors.
        if (made->width != shp->width || made->height != shp->height) {
            xScale = float(made->width) / float(shp->width);
            if (made->height != shp->height) yScale = float(made->height) / float(shp->height);
        }
        at = next;
    }

    // When the atlas image has changed size, the rectangles on it must follow. This is a second
    // pass because the image may come after some of its markers in the directory.
    if (atlas && (xScale != 1.0f || yScale != 1.0f)) {
        for (int i = 0; i < count; ++i) {
            SHAPE* shp = reinterpret_cast<SHAPE*>(destination + out->entry[i].offset);
            if (shp->width != 1 || shp->height != 1) continue;
            // The far corner is packed into flags as two signed 12-bit numbers, x in bits 0 to 11
            // and y in bits 16 to 27. Shifting up and back down by 20 extends the sign: 0xFFF
            // becomes -1.
            int x2 = int32_t(shp->flags << 20) >> 20;
            int y2 = int32_t((shp->flags >> 16) << 20) >> 20;
            float sx2 = float(x2) * xScale, sy2 = float(y2) * yScale;
            shp->x1 = int16_t(float(shp->x1) * xScale);
            shp->y1 = int16_t(float(shp->y1) * yScale);
            // The far corner rounds up so that a partly covered pixel still belongs to the
            // rectangle: at half size, 33 becomes 16.5 and then 17. For a fractional y the near
            // edge also moves back by one, so a y1 of 10 ends as 4.
            uint32_t nx2 = uint32_t(int(CeilFloat(sx2))) & 0xFFF, ny2 = uint32_t(int(CeilFloat(sy2))) & 0xFFF;
            if (sy2 != float(int(sy2))) shp->y1 = int16_t(shp->y1 - 1);
            // The mask keeps the upper four bits of each half of flags, which are not part of the
            // coordinates.
            shp->flags = (shp->flags & 0xF000F000u) | nx2 | ny2 << 16;
        }
    }
    return at;
}

// Every failure comes back as TCE_OutOfMemory; a caller that must know whether a larger buffer
// would help looks at mRoomShort. *size is the room on entry and the bank's length on success, and
// is unchanged otherwise.
uint32_t TextureConversion::ConvertBankToBuffer(const void* source, uint8_t* buffer, uint32_t* size) {
    SSASSERT(buffer, "no buffer");
    if (!buffer) return TCE_OutOfMemory;
    uint8_t* end = ConvertBank(source, buffer, *size);
    if (!end) return TCE_OutOfMemory;
    *size = uint32_t(end - buffer);
    return TCE_Ok;
}

// Converts a bank into a new block that the caller owns, or returns null. The work happens in the
// converter's own buffer, so the final block can be allocated at its exact size. A buffer that has
// grown stays large for later calls.
void* TextureConversion::ConvertShapeFile(const void* source, uint32_t size) {
    if (!Vexl::Device::Get()) return nullptr;
    // Every record is checked against the bank's size before any is read.
    if (!source || !SHAPE_checkbank("ConvertShapeFile", source, size, false)) return nullptr;
    for (;;) {
        // Reset on each round, because the buffer may have grown since the last one.
        uint32_t made = mWorkBufferSize;
        if (ConvertBankToBuffer(source, mWorkBuffer, &made) == TCE_Ok) {
            void* block = MEM_alloc("ConvertShapeFile", int32_t(made), (MEM_currenttype & MEM_CLASSMASK) | MEM_CLASSALIGN);
            if (block) std::memcpy(block, mWorkBuffer, made);
            return block;
        }
        // Only a bank that ran out of room is worth a larger buffer; a broken one stays broken.
        if (!mRoomShort || mWorkBufferSize > 0x7FFFFFFFu / 2) return nullptr;
        uint32_t before = mWorkBufferSize;
        if (ReserveBuffer(2 * mWorkBufferSize) != TCE_Ok || mWorkBufferSize <= before) return nullptr;
    }
}

// ---- temporary buffer ---------------------------------------------------------------------

void TextureConversion::SetTempBufferSize(uint32_t size) {
    // The old contents are dropped and not carried over. A size of 0 still requests one byte, so
    // that a null pointer means only that memory ran out.
    std::free(mTempBuffer);
    mTempBuffer = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    mTempBufferSize = mTempBuffer ? size : 0;
}

void TextureConversion::ReleaseTempBuffer() {
    // Does nothing while a TexConvTempBuffer object is alive, since that object still copies
    // through the memory.
    if (mTempBufferRefCount) return;
    std::free(mTempBuffer);
    mTempBuffer = nullptr;
    mTempBufferSize = 0;
}

// Claims the converter's temporary buffer for its lifetime. Only one such object may exist per
// converter at a time: a second one would replace the buffer and lose what the first had stored.
TexConvTempBuffer::TexConvTempBuffer(TextureConversion* converter) : mTC(converter) {
    SSASSERT(mTC->mTempBufferRefCount == 0, "mTC->mTempBufferRefCount==0");
    mTC->mTempBufferRefCount = 1;
    mTC->SetTempBufferSize(TC_TEMPBUFFER_SIZE);
}

TexConvTempBuffer::~TexConvTempBuffer() {
    SSASSERT(mTC->mTempBufferRefCount == 1, "mTC->mTempBufferRefCount==1");
    // Gives up the claim only. The memory stays allocated until ReleaseTempBuffer, a resize or the
    // end of the converter.
    mTC->mTempBufferRefCount = 0;
}

void TexConvTempBuffer::CopyIn(const void* source, uint32_t count) {
    // Grows the buffer when needed, which discards what it held. If growing fails the recorded
    // size is 0, and the limit below then copies nothing.
    if (count > mTC->mTempBufferSize) mTC->SetTempBufferSize(count);
    SSASSERT(count <= mTC->mTempBufferSize, "count<=mTC->mTempBufferSize");
    std::memcpy(mTC->mTempBuffer, source, count < mTC->mTempBufferSize ? count : mTC->mTempBufferSize);
}

void TexConvTempBuffer::CopyOut(void* destination, uint32_t count) const {
    SSASSERT(count <= mTC->mTempBufferSize, "count<=mTC->mTempBufferSize");
    // At most the buffer's size is copied; any bytes asked for beyond that are left as they were
    // in destination.
    std::memcpy(destination, mTC->mTempBuffer, count < mTC->mTempBufferSize ? count : mTC->mTempBufferSize);
}

// ---- converted banks beside their archive -------------------------------------------------

namespace {

// The ".cfs" file when it holds a whole, sound bank that fits the block; its size, else 0.
uint32_t ReadCache(const char* cachePath, uint8_t* block, uint32_t blockSize) {
    // The length is compared with the block before reading, so a file that is too large is never
    // read in part. A missing file gives 0 without a message.
    FILE* f = Fs_fopen(cachePath, "rb");
    if (!f) return 0;
    uint32_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        long end = std::ftell(f);
        if (end > 0 && uint64_t(end) <= blockSize && std::fseek(f, 0, SEEK_SET) == 0 &&
            std::fread(block, 1, size_t(end), f) == size_t(end))
            size = uint32_t(end);
    }
    std::fclose(f);
    if (!size || !SHAPE_checkbank(cachePath, block, size, false)) {
        DEBUGPRINTF("ConvertShapeFileFromViv - %s is damaged or too large; converting again\n", cachePath);
        return 0;
    }
    return size;
}

// Written whole or not at all: a crash while writing must not leave a short cache behind.
void WriteCache(const char* cachePath, const void* bank, uint32_t size) {
    std::string temporary = std::string(cachePath) + ".tmp";
    // The bank goes to a temporary name in the same folder and then replaces the real file in one
    // move, so readers of cachePath see the old file or the complete new one. On failure the
    // temporary file is removed, and the caller still has the bank in memory.
    if (!FILE_save(temporary.c_str(), bank, int32_t(size)) ||
        !MoveFileExA(temporary.c_str(), cachePath, MOVEFILE_REPLACE_EXISTING)) {
        DEBUGPRINTF("ConvertShapeFileFromViv - unable to write %s\n", cachePath);
        DeleteFileA(temporary.c_str());
    }
}

}  // namespace

// Returns a converted bank from an archive, taking it from a .cfs file beside that archive when a
// sound one exists and writing that file after a conversion. The caller owns the returned block.
// Null means no device, a null argument, an unreadable or broken bank, or too little memory.
void* ConvertShapeFileFromViv(const char* archivePath, const char* shapeFileName) {
    if (!Vexl::Device::Get() || !archivePath || !shapeFileName) return nullptr;
    std::string cachePath(archivePath);
    size_t slash = cachePath.find_last_of('\\');
    // Keeps the folder with its backslash and swaps the name: cars\x\car.viv with body.fsh gives
    // cars\x\body.cfs. An archive path without a folder leaves just body.cfs.
    cachePath.erase(slash == std::string::npos ? 0 : slash + 1);
    std::string stem(shapeFileName);
    size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos) stem.erase(dot);
    cachePath += stem + ".cfs";

    uint32_t memtype = uint32_t(CLASS_TRACK) | MEM_CLASSALIGN;
    // The converted size is not known beforehand, so nearly all of the largest free block is
    // taken, less 1024 bytes, and the unused part is given back at the end.
    auto allocate = [&]() -> uint8_t* {
        uint32_t largest = CLASS_TRACK < 0 ? 0 : MEMCLASS_largestfree(CLASS_TRACK);
        if (largest <= 1024) return nullptr;
        return static_cast<uint8_t*>(MEM_alloc("persist shape", int32_t(largest - 1024), memtype));
    };

    uint8_t* block = nullptr;
    uint8_t* end = nullptr;
    void* bank = nullptr;
    // Only tests that the file exists, so the large block is not allocated when there is no cache
    // to read.
    if (FILE* probe = Fs_fopen(cachePath.c_str(), "rb")) {
        std::fclose(probe);
        block = allocate();
        if (block) {
            uint32_t size = ReadCache(cachePath.c_str(), block, MEM_size(block));
            if (size) {
                end = block + size;
            } else {
                // Must be released before the conversion path below: it takes up nearly the whole
                // class, and the source bank has to be loaded into that same class.
                MEM_free(block);
                block = nullptr;
            }
        }
    }
    if (!end) {
        int32_t bankSize = 0;
        // Loaded at the high end of the class and before the output block is allocated, so that
        // the block can then take the largest space still free.
        bank = ReadyViv_LoadSized(archivePath, shapeFileName, uint32_t(CLASS_TRACK) | MEM_HIGH, &bankSize);
        if (!bank) return nullptr;
        if (!SHAPE_checkbank(shapeFileName, bank, uint32_t(bankSize), true)) {
            FILESYS_freemem(bank);
            return nullptr;
        }
        block = allocate();
        if (!block) {
            FILESYS_freemem(bank);
            return nullptr;
        }
        // Written straight into the final block, without the work buffer and without a retry: the
        // block is already about as large as the class allows.
        end = gTextureConversion.ConvertBank(bank, block, MEM_size(block));
    }
    SSASSERT(end, "out of memory?");
    MEM_validate();
    // bank is null when the cache supplied the result; otherwise the source is freed before the
    // output block is resized.
    if (bank && !FILESYS_freemem(bank))
        DEBUGPRINTF("ConvertShapeFileFromViv MEM_free() error: %s(%s)\n", archivePath, shapeFileName);
    if (!end) {
        MEM_free(block);
        return nullptr;
    }
    uint32_t used = uint32_t(end - block);
    // Shrinks the block to the bytes used. If the resize gives null, the full block is returned
    // instead, as its contents are still complete.
    void* result = MEM_resize(block, int32_t(used));
    if (!result) result = block;
    // Only a fresh conversion is saved, and only if it holds more than the bare 16-byte header.
    if (bank && used > 16) WriteCache(cachePath.c_str(), result, used);
    return result;
}

// ---- archives -----------------------------------------------------------------------------

void* BigFile_New() {
    // An empty archive is just its header: the BIGF mark, the total size, the number of entries
    // and the end of the directory. QvSBIG_add relies on all three numbers, so both size and
    // directory end start at 16.
    uint8_t* big = static_cast<uint8_t*>(MEM_alloc("BigFile", 16, 0));
    if (!big) return nullptr;
    std::memcpy(big, "BIGF", 4);
    PutBE32(big + 4, 16);
    PutBE32(big + 8, 0);
    PutBE32(big + 12, 16);
    return big;
}

// Appends one file to an archive in memory and returns the archive, possibly at a new address, so
// the caller must go on with the returned pointer. A null archive starts a new one. When the
// memory runs out the result is null and the archive passed in still belongs to the caller. Names
// are not checked for duplicates.
void* QvSBIG_add(void* archive, const char* name, uint32_t size, const void* data, uint32_t alignment) {
    if (!archive) archive = BigFile_New();
    if (!archive || !name) return nullptr;
    if (alignment == 0) alignment = 1;
    // Uses division rather than a bit mask, so the alignment need not be a power of two; 0 was
    // changed to 1 above to avoid dividing by it.
    auto alignUp = [alignment](uint64_t v) { return (v + alignment - 1) / alignment * alignment; };
    uint8_t* big = static_cast<uint8_t*>(archive);
    uint32_t count = BE32(big + 8), dirEnd = BE32(big + 12);
    // A directory entry is a 4-byte offset, a 4-byte size and the name with its terminator: 14
    // bytes for a five-letter name.
    uint32_t entryBytes = 8 + uint32_t(std::strlen(name)) + 1;
    uint64_t newDirEnd = uint64_t(dirEnd) + entryBytes;

    // The existing data: from the first entry's data to the end of the last entry's.
    uint32_t firstOff = 0, dataEnd = 0;
    if (count) {
        int off = 0, sz = 0;
        // Taking just the first and last entries works while the data lies in directory order, as
        // it does in archives built by this function.
        BIG_findentry(big, nullptr, 0, &off, &sz);
        firstOff = uint32_t(off);
        BIG_findentry(big, nullptr, int(count - 1), &off, &sz);
        dataEnd = uint32_t(off) + uint32_t(sz);
    }
    // The directory grows, so the old data moves up as one piece. With alignment 16 and
    // five-letter names, a first file of 100 bytes lies at 32. Adding a second of 40 moves the
    // directory end from 30 to 44 and the first file to 48, a shift of 16. Its data then ends at
    // 148, the new file starts at 160 and the total is 200.
    uint64_t movedFirst = count ? alignUp(newDirEnd) : 0;
    uint64_t shift = count ? movedFirst - firstOff : 0;
    uint64_t fileDataOff = count ? alignUp(uint64_t(dataEnd) + shift) : alignUp(16 + uint64_t(entryBytes));
    uint64_t total = fileDataOff + size;
    // The sums are 64-bit, so an archive too large for a signed 32-bit size is caught here, before
    // anything has been changed.
    if (total > 0x7FFFFFFFu) {
        SYS_printf("QvSBIG_add - OUT OF MEMORY ALLOCATING BIG FILE\n");
        return nullptr;
    }

    uint32_t oldSize = MEM_size(big);
    uint8_t* grown = static_cast<uint8_t*>(MEM_resize(big, int32_t(total)));
    uint8_t* newbigmem = grown && MEM_size(grown) >= total ? grown : nullptr;
    uint8_t* from = big;
    if (!newbigmem) {
        newbigmem = static_cast<uint8_t*>(MEM_alloc("BigFile2", int32_t(total), 0));
        if (!newbigmem) {
            SYS_printf("QvSBIG_add - OUT OF MEMORY ALLOCATING BIG FILE\n");
            return nullptr;
        }
        // Only the header and directory are copied here; the data goes straight to its shifted
        // place below.
        std::memcpy(newbigmem, big, dirEnd < oldSize ? dirEnd : oldSize);
    }
    SSASSERT(fileDataOff + size <= MEM_size(newbigmem), "fileDataOff + datasize <= MEM_size(newbigmem)");
    // Has to happen before the new entry is written, because that entry goes where the first
    // file's data may still lie. The old and new ranges can overlap when the block grew in place.
    if (count) MEM_move(newbigmem + movedFirst, from + firstOff, dataEnd - firstOff);
    if (from != newbigmem) MEM_free(from);

    uint8_t* entry = newbigmem + dirEnd;
    PutBE32(entry, uint32_t(fileDataOff));
    PutBE32(entry + 4, size);
    std::memcpy(entry + 8, name, entryBytes - 8);
    if (size) std::memcpy(newbigmem + fileDataOff, data, size);
    // Every existing file moved by the same distance, so each stored offset gets the same shift.
    // The loop stops at the old count, as the new entry already has its final offset.
    uint8_t* p = newbigmem + 16;
    for (uint32_t i = 0; i < count; ++i) {
        PutBE32(p, BE32(p) + uint32_t(shift));
        p += 8 + std::strlen(reinterpret_cast<const char*>(p + 8)) + 1;
    }
    // The header is brought up to date last; until then the count and directory end describe the
    // archive without the new entry.
    PutBE32(newbigmem + 4, uint32_t(total));
    PutBE32(newbigmem + 8, count + 1);
    PutBE32(newbigmem + 12, uint32_t(newDirEnd));
    return newbigmem;
}

// Rebuilds an archive entry by entry, converting the shape banks and copying everything else, then
// writes it to destinationPath. buffer is scratch space for one converted bank at a time and room
// is its size. The entries keep their names and order; a bank that cannot be converted does not
// stop the others.
uint32_t TextureConversion::ConvertBigFile(const char* destinationPath, const char* sourcePath, uint8_t* buffer,
                                           uint32_t room, int memClass, uint32_t loadFlags) {
    DEBUGPRINTF("TextureConversion::ConvertBigFile(Preprocess,%s)\n", sourcePath);
    int32_t sourceSize = 0;
    uint8_t* source = static_cast<uint8_t*>(FCache_LoadFileSized(sourcePath, &sourceSize, loadFlags));
    SSASSERT(source, "unable to load %s", sourcePath);
    if (!source) return TCE_OutOfMemory;
    if (sourceSize <= 0 || BIG_checkheader(source, uint32_t(sourceSize), uint64_t(sourceSize)) == 0) {
        SSASSERT(false, "%s is no sound BIG archive", sourcePath);
        FILESYS_freemem(source);
        return TCE_OutOfMemory;
    }

    uint32_t savedType = MEM_currenttype;
    // BigFile_New and QvSBIG_add allocate without naming a class, so the wanted one is made
    // current for the loop and restored before any return that follows.
    MEM_currenttype = uint32_t(memClass);
    void* big = BigFile_New();
    int count = BIG_count(source);
    int banks = 0;
    // This first pass only counts banks for the progress display, so it is skipped when no
    // progress is shown.
    if (mOptions->mOption9)
        for (int i = 0; i < count; ++i) {
            int off = 0, sz = 0;
            const char* name = BIG_findentry(source, nullptr, i, &off, &sz);
            if (!name) break;  // the count is the file's: the directory may end first
            if (EndsWithNoCase(name, ".FSH")) ++banks;
        }
    LoadProgress progress(banks);
    for (int i = 0; big && i < count; ++i) {
        int off = 0, sz = 0;
        const char* name = BIG_findentry(source, nullptr, i, &off, &sz);
        if (!name) break;
        const uint8_t* data = source + off;
        uint32_t size = uint32_t(sz);
        if (EndsWithNoCase(name, ".FSH")) {
            if (mOptions->mOption9) progress.Step();
            // A bank that is broken or does not fit is kept as it was.
            uint32_t converted = room;
            if (!SHAPE_checkbank(name, data, size, false)) {
                DEBUGPRINTF("ConvertBigFile - %s is no sound shape bank, kept as it is\n", name);
            } else if (ConvertBankToBuffer(data, buffer, &converted) != TCE_Ok) {
                DEBUGPRINTF("ConvertBigFile - %s does not fit %u bytes, kept as it is\n", name, unsigned(room));
            } else {
                // ConvertBank copied the source's header, so the size field is corrected to the
                // converted length before the bank is stored.
                reinterpret_cast<SHAPEBANK*>(buffer)->size = converted;
                data = buffer;
                size = converted;
            }
        }
        // The data is copied into the archive at once, which is why buffer can be used again for
        // the next bank.
        void* grown = QvSBIG_add(big, name, size, data, 16);
        // On failure the old archive is still owned here and is freed; the null then ends the loop
        // and leads to the error return.
        if (!grown) MEM_free(big);
        big = grown;
    }
    MEM_currenttype = savedType;
    if (!big) {
        FILESYS_freemem(source);
        return TCE_OutOfMemory;
    }

    FILESYS_deletesync(destinationPath, 100);
    uint32_t handle = 0;
    if (FCache_OpenFile(destinationPath, FILEDEV_CREATE | FILEDEV_TRUNCATE, 100, &handle)) {
        // The archive's length is taken from its own header, which BigFile_New and QvSBIG_add keep
        // equal to the bytes in use; the memory block itself may be larger.
        int32_t total = int32_t(BE32(static_cast<uint8_t*>(big) + 4));
        if (FILESYS_writesync(handle, 0, big, total, 100) != total)
            DEBUGPRINTF("ConvertBigFile - failure writing %s\n", destinationPath);
        FILESYS_closesync(handle, 100);
    } else {
        DEBUGPRINTF("ConvertBigFile - unable to open %s\n", destinationPath);
    }
    MEM_free(big);
    FILESYS_freemem(source);
    return TCE_Ok;
}

uint32_t TextureConversion::ConvertShapeFileToFile(const char* fileName, const char* destinationFolder,
                                                   const char* sourceFolder, uint8_t* buffer, uint32_t room,
                                                   uint32_t loadFlags) {
    std::string sourcePath = JoinPath(sourceFolder, fileName);
    int32_t size = 0;
    void* bank = FCache_LoadFileSized(sourcePath.c_str(), &size, loadFlags);
    if (!bank) return TCE_OutOfMemory;
    if (size <= 0 || !SHAPE_checkbank(sourcePath.c_str(), bank, uint32_t(size), true)) {
        FILESYS_freemem(bank);
        return TCE_OutOfMemory;
    }
    uint32_t converted = room;
    uint32_t err = ConvertBankToBuffer(bank, buffer, &converted);
    // The result lies in buffer by now, so the source can go before the outcome is looked at, and
    // one call serves both cases.
    FILESYS_freemem(bank);
    if (err != TCE_Ok) {
        DEBUGPRINTF("ConvertShapeFileToFile - %s does not fit %u bytes, not written\n", sourcePath.c_str(),
                    unsigned(room));
        return err;
    }
    FILE_save(JoinPath(destinationFolder, fileName).c_str(), buffer, int32_t(converted));
    return 1;
}

namespace {

// Collects the names completely before returning, so files created by the conversions that follow
// cannot disturb the search. Folders are left out, the ending is compared without regard to case,
// and no match gives an empty list.
std::vector<std::string> FilesEndingWith(const char* ending) {
    std::vector<std::string> names;
    FILE_FINDDATA find = {};
    if (!FILE_findfirst("*.*", &find)) return names;
    do {
        if (!(find.attributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithNoCase(find.name, ending))
            names.push_back(find.name);
    } while (FILE_findnext(&find));
    FILE_findclose(&find);
    return names;
}

}  // namespace

void TextureConversion::ConvertDirectory(const char* destinationFolder, const char* sourceFolder, uint8_t* buffer,
                                         uint32_t room, uint32_t loadFlags) {
    // Makes the destination folder first, since the files are saved straight into it. Results of
    // single files are not collected, so one broken bank does not keep the rest from being
    // converted.
    EnsureFolderPathExists(destinationFolder);
    for (const std::string& name : FilesEndingWith(".FSH"))
        ConvertShapeFileToFile(name.c_str(), destinationFolder, sourceFolder, buffer, room, loadFlags);
}

void TextureConversion::ConvertDirectoryAll(const char* destinationFolder, const char* sourceFolder,
                                            uint8_t* buffer, uint32_t room, uint32_t loadFlags) {
    // Loose banks come first, and this call also creates the destination folder that the archives
    // below are written to. The same buffer serves both passes, one file after another.
    ConvertDirectory(destinationFolder, sourceFolder, buffer, room, loadFlags);
    for (const std::string& name : FilesEndingWith(".VIV"))
        ConvertBigFile(JoinPath(destinationFolder, name.c_str()).c_str(), JoinPath(sourceFolder, name.c_str()).c_str(),
                       buffer, room, int(MEM_currenttype & MEM_CLASSMASK), loadFlags);
}
