// Bitmap fonts ("FNT"): glyph look-up, kerning and text layout, used in place as loaded. The
// drawing itself belongs to an installed font driver.
#pragma once

#include <cstdint>

struct FONT {
    char signature[4];  // "FNT" and one more character
    uint32_t size;      // total bytes
    uint16_t version;   // 304..399
    uint16_t count;     // glyph records
    uint32_t flags;
    uint16_t reserved;
    uint8_t lineheight;
    uint8_t linespacing;
    uint32_t glyphoffset;
    uint32_t kernoffset;
    uint32_t imageoffset;  // a shape record
    uint32_t driver0;
    int32_t height;
    uint32_t driver1[4];
    float xscale;
    float yscale;
    uint32_t driver2[2];
};
static_assert(sizeof(FONT) == 72);

enum : uint32_t { FONT_LONGGLYPHS = 0x40000 };  // 16-byte glyph records with a kerning index
enum { FONT_MINVERSION = 304, FONT_MAXVERSION = 399 };

struct FONTGLYPH {
    uint16_t code;
    uint8_t width;
    uint8_t height;
    uint16_t x;
    uint16_t y;
    int8_t advance;  // 12-byte records
    int8_t xoffset;
    int8_t yoffset;
    uint8_t kerncount;
    uint16_t kernindex;   // 16-byte records only
    int16_t longadvance;  // 16-byte records only
};
static_assert(sizeof(FONTGLYPH) == 16);

struct FONTKERN {
    uint16_t previous;
    int8_t amount;
    uint8_t code;  // 12-byte records: the low byte of the glyph the pair belongs to
};
static_assert(sizeof(FONTKERN) == 4);

struct FONTDRIVER {
    void (*drawglyph)(FONT* font, const FONTGLYPH* glyph, float x, float y);
    void (*begintext)(FONT* font);
    void (*endtext)(FONT* font);
    void (*created)(FONT* font);
    void (*destroyed)(FONT* font);
};

struct FONTDRAWENTRY {
    const FONTGLYPH* glyph;
    float x;
    float y;
};
static_assert(sizeof(FONTDRAWENTRY) == 12);
enum { FONT_DRAWLISTBATCH = 128 };

struct FONTDRIVEREXT {
    int32_t size;
    void (*drawlist_build)(FONT* font, const FONTDRAWENTRY* entries, int count);
    void* reserved0;
    void (*contextlist)(FONT* font, const FONTDRAWENTRY* entries, int count, void* context, int firstbatch);
    void* reserved1[3];
};
static_assert(sizeof(FONTDRIVEREXT) == 28);

// Checks the font against its size field and tells the driver. A wrong signature or version
// only warns; offsets and counts outside the font refuse it (null).
FONT* FONT_create(void* fontdata);
// The first table of the font that lies outside its size field ("GLYPH TABLE"...), or null.
const char* FONT_check(const FONT* font);
void FONT_destroy(FONT* font);
FONT* FONT_createdefault(void);
void FONT_destroydefault(void);
void FONT_drawtext(FONT* font, float x, float y, const char* text);
void FONT_drawtextw(FONT* font, float x, float y, const char16_t* text);
void FONT_drawtextf(FONT* font, float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
void FONT_buildlist(FONT* font, void* context, const char* text);
void FONT_getrect(FONT* font, const char* text, float* x, float* y, float* width, float* height);
void FONT_getrectw(FONT* font, const char16_t* text, float* x, float* y, float* width, float* height);
int FONT_getheight(const FONT* font);
int FONT_getkern(const FONT* font, const FONTGLYPH* glyph, int previous);
const FONTGLYPH* FONT_getglyph(const FONT* font, int code);
int FONT_glyphadvance(const FONT* font, const FONTGLYPH* glyph);
void FONT_installdriver(const FONTDRIVER* driver);
void FONT_installdriverext(const FONTDRIVEREXT* driverext);
