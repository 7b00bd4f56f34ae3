// Shapes: a 16-byte record header, pixel data and a chain of attached records (colour table,
// long name, comment, stampack record...), kept in ".fsh" banks with a directory of 4-character
// names. Operations take a bank or a record address and report through SYS_printf.
#pragma once

#include <cstdint>

// Records may start at any byte of a bank (a comment of odd length moves the next), so the
// record is read with byte alignment; its layout has no padding either way.
struct __attribute__((packed)) SHAPE {
    uint8_t type;     // bit 7: data packed
    uint8_t next[3];  // 24-bit offset to the next attached record, 0 ends the chain
    int16_t width;
    int16_t height;
    int16_t x1;
    int16_t y1;
    uint32_t flags;  // bits 0-11 x2, SHAPE_DATAOFFSET, SHAPE_SWIZZLED, 16-27 y2, 28-31 mip levels
};
static_assert(sizeof(SHAPE) == 16 && alignof(SHAPE) == 1);

// A bank may sit at any byte of an archive it is read from in place.
struct __attribute__((packed)) SHAPEBANKENTRY {
    char name[4];
    uint32_t offset;
};
struct __attribute__((packed)) SHAPEBANK {
    char signature[4];
    uint32_t size;
    int32_t count;
    char version[4];
    SHAPEBANKENTRY entry[1];
};
static_assert(sizeof(SHAPEBANKENTRY) == 8 && sizeof(SHAPEBANK) == 24);

enum : uint32_t {
    SHAPE_DATAOFFSET = 0x1000,  // the pixel data lies at the u32 at byte 16
    SHAPE_SWIZZLED = 0x2000,
};
enum { SHAPE_MINVERSION = 260 };

// Pixel and record type codes this platform uses.
enum : uint8_t {
    SHP_A8 = 0x64,
    SHP_DXT1 = 0x60,
    SHP_DXT3 = 0x61,
    SHP_DXT5 = 0x62,
    SHP_4444 = 0x6D,
    SHP_565 = 0x78,
    SHP_P4 = 0x79,
    SHP_P4HI = 0x7A,
    FSH_P_8 = 0x7B,
    SHP_8888 = 0x7D,
    SHP_1555 = 0x7E,
    SHP_888 = 0x7F,
    SHP_CLUT8888 = 0x2A,
    SHP_CLUT888 = 0x24,
    SHP_CLUT565 = 0x29,
    SHP_LONGNAME = 0x70,  // 'p'
    SHP_COMMENT = 0x6F,   // 'o'
    SHP_STAMPACK = 0x69,  // 'i'
    SHP_TABLE = 0x7C,     // '|'
    SHP_N = 0x6E,         // 'n'
};

uint32_t SHAPE_nextoffset(const SHAPE* shp);
void SHAPE_setnextoffset(SHAPE* shp, uint32_t offset);
int SHAPE_levels(const SHAPE* shp);
bool SHAPE_isdxt(int type);

// Bits per pixel of a type code (masked with 0x7F); 0 means not an image.
int SHAPE_typebpp(int type);
int SHAPE_bpp(const SHAPE* shp);
int SHAPE_depthtotype(int depth);
int SHAPE_clutdepthtotype(int depth);
bool SHAPE_isclut(int type);
// Non-zero for an image or an attached record.
int SHAPE_is(const SHAPE* shp);

// Banks.
int SHAPE_count(const void* bank);
SHAPE* SHAPE_pointer(const void* bank, int n);
char* SHAPE_name(const void* bank, int n, char* out);
SHAPE* SHAPE_search(const void* bank, const char* name);
SHAPE* SHAPE_locate(const void* bank, const char* name);
int SHAPE_version(const void* bank);
// The name a bank is loaded under: ".fsh" appended when the last path part has no '.'.
// out holds at least strlen(name) + 5 bytes.
char* SHAPE_filename(char* out, const char* name);
// What the loader does with a bank once its size bytes are in memory: refuses a signature other
// than SHPI or SHPS and a bank whose directory or records run outside those bytes; warns (when
// reporting) below version 260. True when the bank may be used.
bool SHAPE_checkbank(const char* name, const void* bank, uint32_t size, bool report);
// Loads a bank (".fsh" appended as above; packed files are unpacked) into a block of the memory
// type, and checks it as SHAPE_checkbank does; 0 when it cannot be used (the block is freed).
void* SHAPE_loadfile(const char* name, uint32_t memtype);
void* SHAPE_loadfilequiet(const char* name, uint32_t memtype);
// True when the record chain starting at first lies within size bytes from first.
bool SHAPE_checkchain(const SHAPE* first, uint32_t size);

// Records.
int SHAPE_size(const SHAPE* shp);
int SHAPE_imagesize(int type, int width, int height, int levels, int swizzled);
// True when the pixels of every level lie inside the record's size: a colour-table type sizes
// its record as one row (swizzled or not), whatever height the record states.
bool SHAPE_levelsinside(const SHAPE* shp);
int SHAPE_rowbytes(const SHAPE* shp);
char* SHAPE_longname(const SHAPE* shp);
void* SHAPE_comment(const SHAPE* shp);
void* SHAPE_stampack(const SHAPE* shp);
SHAPE* SHAPE_findclut(const SHAPE* shp);
// A copy of a chain holds every record's pixels behind its header, the data-offset flag cleared.
int SHAPE_chainsize(const SHAPE* first);
void SHAPE_chaincopy(SHAPE* destination, const SHAPE* first);
SHAPE* SHAPE_copy(const SHAPE* shp);
SHAPE* SHAPE_create(int width, int height, int depth, int clutdepth, int levels, uint32_t memflags, int commentsize,
                    int stampacksize);
int SHAPE_createsize(int width, int height, int depth, int clutdepth, int levels, int commentsize, int stampacksize);
int createshape(int width, int height, int depth, int levels);
void SHAPE_destroy(SHAPE* shp);
uint8_t* SHAPE_data(const SHAPE* shp);
uint8_t* SHAPE_getpixeladdress(const SHAPE* shp, int x, int y, int level);
uint32_t SHAPE_getpixelbitoffset(const SHAPE* shp, int x, int y, int level);
// Bit position of (x, y) in a swizzled level of that size.
uint32_t SHAPE_getpixeloffset(int x, int y, int width, int height, int bits);
// True when every level of that size can be swizzled: its shorter side a power of two and its
// longer side a multiple of it (the squares of the swizzled order tile it).
bool SHAPE_swizzlable(int width, int height, int levels);

typedef void* (*SHAPE_ALLOCFUNC)(const char* name, int32_t size, uint32_t memflags);
typedef void* (*SHAPE_ALLOCALIGNFUNC)(const char* name, int32_t size, uint32_t offset, uint32_t alignment,
                                      uint32_t memflags);
typedef void (*SHAPE_FREEFUNC)(void* block);
void SHAPE_setmemfuncs(SHAPE_ALLOCFUNC alloc, SHAPE_ALLOCALIGNFUNC allocalign, SHAPE_FREEFUNC free);

// Pixel types and conversion. Colour tables come out as 0xAARRGGBB entries, in the buffer (256
// entries) or a table of zeros.
void SHAPE_rampclut(uint32_t* buffer);
const uint32_t* getclutptr(const SHAPE* shp, uint32_t* buffer);
uint32_t SHAPE_getcolour(int type, uint32_t colour);
int SHAPE_convertclass(int type);
// The row converter of one step from the shape's type straight to type, or 0.
void* SHAPE_getconverter(const SHAPE* shp, int type, int selector);
SHAPE* SHAPE_convert(const SHAPE* shp, int type, int selector, int swizzlemode, int levelmode);
SHAPE* SHAPE_convertdepth(const SHAPE* shp, int depth);
SHAPE* SHAPE_converttype(const SHAPE* shp, int type);
SHAPE* SHAPE_unpack(const SHAPE* shp);
int SHAPE_typetoformat(const SHAPE* shp);
int SHAPE_formattotype(int format);

// Swizzled layout, half size, mipmaps and DXT packing; every result is a new shape.
bool SHAPE_swizzle(SHAPE* destshp, const SHAPE* shp);
SHAPE* SHAPE_swizzlecopy(const SHAPE* shp);
SHAPE* SHAPE_unswizzle(const SHAPE* shp);
SHAPE* SHAPE_halfsize(const SHAPE* shp);
SHAPE* SHAPE_mipmap(const SHAPE* shp, int levels);
SHAPE* SHAPE_mipmapall(const SHAPE* shp);
SHAPE* SHAPE_dxtpack(const SHAPE* shp, int kind, int quality);
SHAPE* SHAPE_dxtpackauto(const SHAPE* shp);
void SHAPE_dxtpacklevel(const uint32_t* pixels, uint8_t* blocks, int width, int height, int kind, int quality);
