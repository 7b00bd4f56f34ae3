// Bitmap font layout.
#include "cmn/tarn/font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/sys.h"

#define TARN_ASSERT_FILE "cmn\\fontdraw"
#include "cmn/tarn/assert.h"

namespace {

// The delivered driver draws nothing.
void NullDrawGlyph(FONT*, const FONTGLYPH*, float, float) {}
// The null entries are legal: each call through the driver tests its pointer first.
const FONTDRIVER kNullDriver = {NullDrawGlyph, nullptr, nullptr, nullptr, nullptr};

// Points at the caller's structure without copying it, so an installed driver must stay alive
// while it is in use. The extension below is held by value instead.
const FONTDRIVER* gDriver = &kNullDriver;
FONTDRIVEREXT FONTcurrentdriverext = {};

// Compares three characters only; the fourth may be anything.
bool IsFont(const FONT* font) { return font && std::memcmp(font->signature, "FNT", 3) == 0; }
int RecordSize(const FONT* font) { return (font->flags & FONT_LONGGLYPHS) ? 16 : 12; }

// Returns a pointer into the font itself and does not check i. Records are 12 or 16 bytes apart,
// so indexing a FONTGLYPH array directly would go wrong for short records. In those, the two
// 16-byte fields overlap the next record and must not be read.
const FONTGLYPH* Glyph(const FONT* font, int i) {
    return reinterpret_cast<const FONTGLYPH*>(reinterpret_cast<const uint8_t*>(font) + font->glyphoffset +
                                              i * RecordSize(font));
}

// A copy of glyph i's record, which a font file may place at any offset (a 12-byte record
// leaves the 16-byte fields zero).
FONTGLYPH GlyphRecord(const FONT* font, int i) {
    FONTGLYPH g{};
    std::memcpy(&g, Glyph(font, i), size_t(RecordSize(font)));
    return g;
}

// The table is a 4-byte pair count followed by the pairs. The count is copied out because FONTKERN
// needs only 2-byte alignment, so the offset may not suit a 32-bit read.
const uint8_t* KernTable(const FONT* font) { return reinterpret_cast<const uint8_t*>(font) + font->kernoffset; }
uint32_t KernCount(const FONT* font) {
    uint32_t n;
    std::memcpy(&n, KernTable(font), 4);
    return n;
}

// Covers ASCII and the Latin-1 letters, whose cases lie 32 apart: 'A' (65) gives 97 and 233 gives
// 201. The gaps skip 215 and 247, which are signs, and 223 and 255, whose other case is not in
// Latin-1. Everything else gives -1.
int OtherCase(int c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 192 && c <= 214) || (c >= 216 && c <= 222)) return c + 32;
    if ((c >= 224 && c <= 246) || (c >= 248 && c <= 254)) return c - 32;
    return -1;
}

// Where the layout hands its glyphs.
struct Sink {
    virtual void Glyph(FONT* font, const FONTGLYPH* glyph, float x, float y) = 0;
    virtual ~Sink() = default;
};

// Walks the text once with a pen position and passes each glyph found to the sink, so drawing and
// measuring share the same placement. Text must end in a zero character.
template <typename Char>
void Layout(FONT* font, float x, float y, const Char* text, Sink* sink) {
    float xscale = font->xscale, yscale = font->yscale;
    float penx = x, peny = y;
    int previous = 0;
    for (; *text; ++text) {
        // Going through the unsigned type keeps characters from 128 up positive where char is
        // signed; 233 would otherwise arrive as -23 and miss its glyph.
        int c = int(std::make_unsigned_t<Char>(*text));
        const FONTGLYPH* glyph = FONT_getglyph(font, c);
        // A font that has its own glyph for the newline code draws it, and the line does not
        // break.
        if (!glyph && c == '\n') {
            // The line step is cut to a whole number after scaling: a height of 12 plus spacing 3
            // at scale 1.5 gives 22.5, so the pen moves 22.
            peny += float(int((font->lineheight + font->linespacing) * yscale));
            penx = x;
            previous = 0;
            continue;
        }
        if (!glyph) {
            // Substitutes are tried in order: the other case of the letter, then glyph 127. With
            // neither, the character is skipped without moving the pen or changing the kerning
            // partner.
            int other = OtherCase(c);
            if (other >= 0) glyph = FONT_getglyph(font, other);
            if (!glyph) glyph = FONT_getglyph(font, 127);
            if (!glyph) continue;
        }
        // Kerning shifts the pen before the glyph is placed and the advance moves it afterwards;
        // both scale with xscale.
        penx += float(FONT_getkern(font, glyph, previous)) * xscale;
        sink->Glyph(font, glyph, penx, peny);
        penx += float(FONT_glyphadvance(font, glyph)) * xscale;
        // Remembers the character from the text, not the substitute drawn for it, so the next pair
        // is looked up by the original code.
        previous = c;
    }
}

// Straight to the driver, or batched into the extension's list.
struct DriverSink : Sink {
    bool list;
    void* context;
    bool first = true;
    int count = 0;
    FONTDRAWENTRY entries[FONT_DRAWLISTBATCH];

    DriverSink(bool list, void* context) : list(list), context(context) {}
    void Glyph(FONT* font, const FONTGLYPH* glyph, float x, float y) override {
        if (!list) {
            if (gDriver->drawglyph) gDriver->drawglyph(font, glyph, x, y);
            return;
        }
        entries[count++] = {glyph, x, y};
        // A full batch goes out at once, so 300 glyphs arrive as 128, 128 and 44. The last part
        // waits for the caller's own Flush after Layout, without which it would be lost.
        if (count == FONT_DRAWLISTBATCH) Flush(font);
    }
    void Flush(FONT* font) {
        if (!count) return;
        if (context && FONTcurrentdriverext.contextlist)
            FONTcurrentdriverext.contextlist(font, entries, count, context, first ? 1 : 0);
        else if (!context && FONTcurrentdriverext.drawlist_build)
            FONTcurrentdriverext.drawlist_build(font, entries, count);
        // Only the first batch of a text carries the first-batch mark to contextlist; the sink
        // lives for one text, so the mark starts afresh each time.
        first = false;
        count = 0;
    }
};

struct RectSink : Sink {
    // The limits start inside out, so the first glyph replaces all four whatever its position.
    float left = 10000000.0f, top = 10000000.0f, right = -10000000.0f, bottom = -10000000.0f;
    bool any = false;
    void Glyph(FONT* font, const FONTGLYPH* glyph, float x, float y) override {
        float l = x + float(glyph->xoffset) * font->xscale;
        float t = y + float(glyph->yoffset) * font->yscale;
        float r = l + float(glyph->width) * font->xscale;
        float b = t + float(glyph->height) * font->yscale;
        if (l < left) left = l;
        if (t < top) top = t;
        if (r > right) right = r;
        if (b > bottom) bottom = b;
        any = true;
    }
};

// Warns only: a zero scale still lays out, with every glyph collapsed on that axis.
bool CheckScales(const FONT* font, const char* fn) {
    if (font->xscale == 0.0f) SYS_printf("%s - xScale is 0\n", fn);
    if (font->yscale == 0.0f) SYS_printf("%s - yScale is 0\n", fn);
    return true;
}

template <typename Char>
void GetRect(FONT* font, const Char* text, float* x, float* y, float* width, float* height) {
    RectSink sink;
    if (!IsFont(font)) {
        SYS_printf("FONT_getrect - not a font\n");
    } else if (!text) {
        SYS_printf("FONT_getrect - NULL string\n");
    } else {
        CheckScales(font, "FONT_getrect");
        Layout(font, 0.0f, 0.0f, text, &sink);
    }
    // With no glyph placed, the starting limits are meaningless, so an empty text, a null text or
    // a bad font gives a rectangle of zeros. Each output pointer may be null.
    if (x) *x = sink.any ? sink.left : 0.0f;
    if (y) *y = sink.any ? sink.top : 0.0f;
    if (width) *width = sink.any ? sink.right - sink.left : 0.0f;
    if (height) *height = sink.any ? sink.bottom - sink.top : 0.0f;
}

// Whether a table of records of type T at the offset can be read through T's fields: the
// look-ups hand out pointers into the font.
template <typename T>
bool Aligned(const FONT* font, uint32_t offset) {
    return (uintptr_t(font) + offset) % alignof(T) == 0;
}

// Every table the layout and the drivers read must lie inside the font's own size, where its
// records can be read in place.
const char* Corrupt(const FONT* font) {
    uint64_t size = font->size;
    // Must come first, as the later tests trust fields that lie within these 72 bytes.
    if (size < sizeof(FONT)) return "HEADER";
    int rec = RecordSize(font);
    // Widened to 64 bits so that a huge offset cannot wrap round and appear to fit.
    if (uint64_t(font->glyphoffset) + uint64_t(font->count) * rec > size) return "GLYPH TABLE";
    if (!Aligned<FONTGLYPH>(font, font->glyphoffset)) return "GLYPH TABLE";
    bool kerned = false;
    // A font with no kerned glyph may carry any kerning offset, since FONT_getkern returns before
    // touching the table.
    for (int i = 0; i < font->count; ++i) kerned = kerned || GlyphRecord(font, i).kerncount;
    if (kerned) {
        if (uint64_t(font->kernoffset) + 4 > size || !Aligned<FONTKERN>(font, font->kernoffset)) return "KERNING TABLE";
        uint64_t pairs = KernCount(font);
        // The test above has shown that kernoffset + 4 does not pass size, so that 32-bit sum
        // cannot wrap. For example, in 1000 bytes with the table at 900, 24 pairs end exactly at
        // 1000 and 25 are refused.
        if (font->kernoffset + 4 + pairs * 4 > size) return "KERNING TABLE";
        if (rec == 16)
            for (int i = 0; i < font->count; ++i) {
                // Long records name their own run of pairs, which must end inside the table: index
                // 10 with 5 pairs needs 15, so a table of 14 is refused. Short records have no
                // index and search the whole table.
                FONTGLYPH g = GlyphRecord(font, i);
                if (uint64_t(g.kernindex) + g.kerncount > pairs) return "KERNING INDEX";
            }
    }
    if (uint64_t(font->imageoffset) + sizeof(SHAPE) > size) return "GLYPH IMAGE";
    const uint8_t* at = reinterpret_cast<const uint8_t*>(font) + font->imageoffset;
    // The offset test above keeps this subtraction from going below zero.
    if (!SHAPE_checkchain(reinterpret_cast<const SHAPE*>(at), uint32_t(size - font->imageoffset))) return "GLYPH IMAGE";
    SHAPE image;
    std::memcpy(&image, at, sizeof(image));
    for (int i = 0; i < font->count; ++i) {
        FONTGLYPH g = GlyphRecord(font, i);
        // Each glyph's box must lie within the image, so a driver can cut it out by these
        // coordinates.
        if (g.x + g.width > image.width || g.y + g.height > image.height) return "GLYPH";
    }
    return nullptr;
}

}  // namespace

const char* FONT_check(const FONT* font) { return font ? Corrupt(font) : "HEADER"; }

FONT* FONT_create(void* fontdata) {
    FONT* font = static_cast<FONT*>(fontdata);
    if (!font) {
        SYS_printf("FONT_create - NULL font\n");
        return nullptr;
    }
    // A font let through here with a wrong signature is still turned away by the calls that test
    // IsFont, such as drawing, measuring and kerning.
    if (!IsFont(font))
        SYS_printf("FONT_create - UNRECOGNIZED FONT SIGNATURE.\nFOUND %4.4s. SIGNATURE SHOULD BE FNTx\n",
                   font->signature);
    if (font->version < FONT_MINVERSION || font->version > FONT_MAXVERSION)
        SYS_printf("FONT_create - Invalid version number %d, version should be between %d and %d inclusive\n",
                   font->version, FONT_MINVERSION, FONT_MAXVERSION);
    if (const char* what = Corrupt(font)) {
        SYS_printf("FONT_create - CORRUPT FONT. %s LIES OUTSIDE ITS %u BYTES\n", what, unsigned(font->size));
        return nullptr;
    }
    // The driver hears only of fonts that passed the checks. The returned pointer is the caller's
    // own block, so that memory must outlive the font's use.
    if (gDriver->created) gDriver->created(font);
    return font;
}

void FONT_destroy(FONT* font) {
    if (!font) {
        SYS_printf("FONT_destroy - NULL font\n");
        return;
    }
    // Nothing is freed here; the block stays with whoever loaded it.
    if (gDriver->destroyed) gDriver->destroyed(font);
}

template <typename Char>
static void DrawLaidOut(const char* caller, FONT* font, float x, float y, const Char* text) {
    if (!IsFont(font)) {
        SYS_printf("%s - not a font\n", caller);
        return;
    }
    if (!text) {
        SYS_printf("%s - NULL string\n", caller);
        return;
    }
    CheckScales(font, caller);
    if (gDriver->begintext) gDriver->begintext(font);
    // An installed drawlist_build takes precedence over the driver's drawglyph. The flush must
    // come before endtext so that the last batch falls inside the begin and end pair.
    DriverSink sink(FONTcurrentdriverext.drawlist_build != nullptr, nullptr);
    Layout(font, x, y, text, &sink);
    sink.Flush(font);
    if (gDriver->endtext) gDriver->endtext(font);
}

void FONT_drawtext(FONT* font, float x, float y, const char* text) { DrawLaidOut("FONT_drawtext", font, x, y, text); }

void FONT_drawtextw(FONT* font, float x, float y, const char16_t* text) { DrawLaidOut("FONT_drawtextw", font, x, y, text); }

void FONT_drawtextf(FONT* font, float x, float y, const char* format, ...) {
    if (!IsFont(font)) {
        SYS_printf("FONT_drawtextf - not a font\n");
        return;
    }
    // One buffer serves every call, so two threads must not format at once. A result that does not
    // fit is reported, cut to 8191 characters and its terminator, and still drawn.
    static char buffer[8192];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n >= int(sizeof buffer)) SYS_printf("FONT_drawtextf - string too long, max 8192 characters\n");
    FONT_drawtext(font, x, y, buffer);
}

void FONT_buildlist(FONT* font, void* context, const char* text) {
    if (!IsFont(font)) {
        SYS_printf("FONT_drawtext - not a font\n");
        return;
    }
    if (!text) {
        SYS_printf("FONT_drawtext - NULL string\n");
        return;
    }
    // A context needs contextlist and no context needs drawlist_build; the choice matches the one
    // in DriverSink's Flush, which would otherwise drop the glyphs.
    if (!(context ? (void*)FONTcurrentdriverext.contextlist : (void*)FONTcurrentdriverext.drawlist_build)) {
        ASSERT_fail(TARN_ASSERT_FILE, __LINE__, "FONTcurrentdriverext.drawlist_build != NULL");
        return;  // nowhere to hand the list
    }
    CheckScales(font, "FONT_drawtext");
    if (gDriver->begintext) gDriver->begintext(font);
    DriverSink sink(true, context);
    Layout(font, 0.0f, 0.0f, text, &sink);
    sink.Flush(font);
    if (gDriver->endtext) gDriver->endtext(font);
}

void FONT_getrect(FONT* font, const char* text, float* x, float* y, float* width, float* height) {
    GetRect(font, text, x, y, width, height);
}

void FONT_getrectw(FONT* font, const char16_t* text, float* x, float* y, float* width, float* height) {
    GetRect(font, text, x, y, width, height);
}

int FONT_getheight(const FONT* font) {
    if (!IsFont(font)) {
        SYS_printf("FONT_getheight - not a font\n");
        return 0;
    }
    return font->height;
}

int FONT_getkern(const FONT* font, const FONTGLYPH* glyph, int previous) {
    if (!IsFont(font)) {
        SYS_printf("FONT_getkern - not a font\n");
        return 0;
    }
    if (!glyph->kerncount) return 0;
    const FONTKERN* pairs = reinterpret_cast<const FONTKERN*>(KernTable(font) + 4);
    // Long records search only their own kerncount pairs from kernindex. Short records scan the
    // whole table and must also match the glyph's low byte, so codes 256 apart share pairs.
    if (RecordSize(font) == 16) {
        for (int i = 0; i < glyph->kerncount; ++i)
            if (pairs[glyph->kernindex + i].previous == previous) return pairs[glyph->kernindex + i].amount;
        return 0;
    }
    uint32_t n = KernCount(font);
    for (uint32_t i = 0; i < n; ++i)
        if (pairs[i].previous == previous && pairs[i].code == uint8_t(glyph->code)) return pairs[i].amount;
    return 0;
}

const FONTGLYPH* FONT_getglyph(const FONT* font, int code) {
    int count = font->count;
    // Tries the place a code has when the glyphs run unbroken from 32: 'A' (65) would be record
    // 33. Codes below 32 turn into huge unsigned numbers and fail the test.
    if (unsigned(code - 32) < unsigned(count) && Glyph(font, code - 32)->code == code) return Glyph(font, code - 32);
    // The binary search needs the records in ascending order of code. An empty font starts with hi
    // at -1 and gives null.
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = Glyph(font, mid)->code;
        if (c == code) return Glyph(font, mid);
        if (code > c)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return nullptr;
}

int FONT_glyphadvance(const FONT* font, const FONTGLYPH* glyph) {
    return RecordSize(font) == 16 ? glyph->longadvance : glyph->advance;
}

void FONT_installdriver(const FONTDRIVER* driver) {
    // A null driver would be called through on the next draw: keep the one installed.
    if (!driver) {
        SYS_printf("FONT_installdriver - driver is NULL\n");
        return;
    }
    gDriver = driver;
}

void FONT_installdriverext(const FONTDRIVEREXT* driverext) {
    if (!driverext) {
        SYS_printf("FONT_installdriver - driver is NULL\n");
        return;
    }
#undef TARN_ASSERT_FILE
#define TARN_ASSERT_FILE "cmn\\fontdriver"
    TARN_ASSERT(0 < driverext->size && driverext->size <= (int)sizeof(FONTDRIVEREXT));
    if (driverext->size <= 0 || driverext->size > int(sizeof(FONTDRIVEREXT))) return;
    // Cleared first so that callbacks beyond a shorter block read as null, not as those of the
    // previous extension.
    FONTcurrentdriverext = {};
    std::memcpy(&FONTcurrentdriverext, driverext, size_t(driverext->size));
}
