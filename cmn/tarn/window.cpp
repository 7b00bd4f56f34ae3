/*
 * Builds and checks records that describe a block of pixels, and keeps one of them current.
 * Creation validates the size and depth, takes a single heap block and lays out the record, a
 * shape header and the pixels in it. Making a window current copies its record by value into a
 * file-wide variable after a field check. That copy still points at the source's pixels, so their
 * memory has to outlive its use as the current window. The lock, unlock, flip and flush calls just
 * print a notice.
 */
#include "cmn/tarn/window.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace {

// Static storage, so all three start zeroed. Callers can fill the front and back records through
// the pointers that WINDOW_front and WINDOW_back return; WINDOW_restore also writes the front one.
WINDOW gCurrent;
WINDOW gFront;
WINDOW gBack;
const int gDefaultDepth = 16;

constexpr int kLegacyChannel = 5;

void Gone(const char* fn, bool removed) {
    PRINT_printf(kLegacyChannel, "### %s: KESTREL is no longer supported\n", fn);
    if (removed) PRINT_printf(kLegacyChannel, "### this function will be removed in Tarn 6.0\n");
    PRINT_printf(kLegacyChannel, "### use the graph driver instead\n");
}

int StoreBits(int bpp) { return bpp == 15 ? 16 : bpp; }
int Shift(int storebits) {
    switch (storebits) {
        case 16: return 1;
        case 24: return 1;  // no whole power of two; 24-bit pixels are addressed through the pitch
        case 32: return 2;
        default: return 0;
    }
}

// One field check; prints while SYS_reporterrors is on.
bool Field(const WINDOW* w, const char* name, int64_t value, int64_t lo, int64_t hi, bool hex) {
    // The range is inclusive, and lo == hi asks for an exact match. Values are 64-bit so that the
    // unsigned id and a signed -1 both compare without wrapping.
    if (value >= lo && value <= hi) return true;
    if (SYS_reporterrors) {
        char fmt[160];
        // The message is formatted twice: the first pass puts %x or %d in place and turns %% into
        // %, which leaves a format for SYS_printf to fill.
        const char* v = hex ? "%x" : "%d";
        if (lo == hi)
            std::snprintf(fmt, sizeof fmt, "WINDOW_check - BAD WINDOW FIELD '%%s'.\nVALUE IS %s.  SHOULD BE %s.  %%dx%%dx%%d @ %%x\n", v, v);
        else
            std::snprintf(fmt, sizeof fmt, "WINDOW_check - BAD WINDOW FIELD '%%s'.\nVALUE IS %s.  SHOULD BE %s..%s.  %%dx%%dx%%d @ %%x\n", v, v, v);
        if (lo == hi)
            SYS_printf(fmt, name, int(value), int(lo), int(w->width), int(w->height), int(w->bpp),
                       unsigned(uintptr_t(w)));
        else
            SYS_printf(fmt, name, int(value), int(lo), int(hi), int(w->width), int(w->height), int(w->bpp),
                       unsigned(uintptr_t(w)));
    }
    return false;
}

// Bits are rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, and (20 + 7) / 8 gives 3.
// The 64-bit result lets WINDOW_create multiply it by the height without overflow.
int64_t PitchOf(int width, int store) {
    int64_t pitch = (int64_t(width) * store + 7) / 8;
    int bytesper = store / 8;
    if (bytesper > 1) pitch = (pitch + bytesper - 1) / bytesper * bytesper;
    return pitch;
}

// The header of a window whose pixels follow it.
void LayOut(WINDOW* w, int width, int height, int type) {
    int bpp = SHAPE_typebpp(type), store = StoreBits(bpp);
    std::memset(w, 0, WINDOW_HEADER_SIZE);
    w->id = WINDOW_ID;
    w->width = width;
    w->height = height;
    w->type = uint8_t(type);
    w->bpp = uint8_t(bpp);
    w->storebpp = uint8_t(store);
    w->shift = uint8_t(Shift(store));
    w->maxx = width;
    w->maxy = height;
    w->pitch = int32_t(PitchOf(width, store));
    // Bytes 48 to 63, between the record and the pixels, hold the shape header. Both pointers set
    // below lead back into this block, so moving its bytes would leave them pointing at the old
    // place.
    SHAPE* shp = reinterpret_cast<SHAPE*>(reinterpret_cast<uint8_t*>(w) + 48);
    shp->type = uint8_t(type);
    shp->width = int16_t(width);
    shp->height = int16_t(height);
    w->shape = shp;
    w->pixels = reinterpret_cast<uint8_t*>(w) + WINDOW_HEADER_SIZE;
}

// Outside the heap: the heap may be started again while the default is current.
WINDOW* DefaultWindow() {
    alignas(WINDOW) static uint8_t storage[WINDOW_HEADER_SIZE + 8 * 8 * 4];
    static bool laidOut = false;
    WINDOW* w = reinterpret_cast<WINDOW*>(storage);
    if (!laidOut) LayOut(w, 8, 8, SHAPE_depthtotype(gDefaultDepth));
    laidOut = true;
    return w;
}

}  // namespace

WINDOW* WINDOW_create(int width, int height, int depth, uint32_t memtype, bool report) {
    report = report && SYS_reporterrors;
    if (depth == 0) depth = gDefaultDepth;
    // The product is taken in 64 bits: 65536 x 65536 passes both side limits and would overflow an
    // int, but is refused here as more than 1000000000 pixels.
    if (width < 1 || width > 65536 || height < 1 || height > 65536 || int64_t(width) * height > 1000000000) {
        if (report)
            SYS_printf("WINDOW_create - INVALID WINDOW DIMENSIONS\nrequested: %dx%dx%d maximum: %dx%d\n", width,
                       height, depth, 65536, 65536);
        return nullptr;
    }
    int type = SHAPE_depthtotype(depth);
    if (!type) {
        if (report)
            SYS_printf("WINDOW_create - INVALID DEPTH\nrequested: %dx%dx%d BPP MUST BE 1,4,8,15,16,24,OR 32\n", width,
                       height, depth);
        return nullptr;
    }
    int64_t pitch = PitchOf(width, StoreBits(SHAPE_typebpp(type)));
    // Checked in 64 bits: 65536 x 15258 at 32 bits is past any block this heap can hold.
    int64_t bytes = WINDOW_HEADER_SIZE + pitch * height;
    WINDOW* w = nullptr;
    char name[48];
    std::snprintf(name, sizeof name, "%dx%dx%d", width, height, depth);
    // The allocator is given a 32-bit size, so a larger total skips the call and leaves w null,
    // joining the same path as a refused allocation. The report clamps the byte count to fit %d.
    if (bytes <= 0x7FFF0000) w = static_cast<WINDOW*>(MEM_tryalloc(name, int32_t(bytes), memtype));
    if (!w) {
        if (report)
            SYS_printf("WINDOW_create - OUT OF MEMORY\nrequested: %dx%dx%d bytes: %d available: %d\n", width, height,
                       depth, bytes > 0x7FFFFFFF ? 0x7FFFFFFF : int(bytes),
                       int(MEMCLASS_largestfree(int((memtype ? memtype : MEM_currenttype) & MEM_CLASSMASK))));
        return nullptr;
    }
    LayOut(w, width, height, type);
    return w;
}

WINDOW* WINDOW_createreport(int width, int height, int depth, uint32_t memtype) {
    return WINDOW_create(width, height, depth, memtype, true);
}
WINDOW* WINDOW_createquiet(int width, int height, int depth, uint32_t memtype) {
    return WINDOW_create(width, height, depth, memtype, false);
}

bool WINDOW_check(const WINDOW* w) {
    if (!w) return false;
    // Results are gathered with &= instead of &&, so one call reports each bad field and does not
    // stop at the first.
    bool ok = true;
    ok &= Field(w, "id", w->id, WINDOW_ID, WINDOW_ID, true);
    ok &= Field(w, "width", w->width, 1, 0x4000, false);
    ok &= Field(w, "height", w->height, 1, 0x4000, false);
    ok &= Field(w, "bpp", w->bpp, 1, 32, false);
    ok &= Field(w, "type", w->type, 0, 0x7F, true);
    ok &= Field(w, "bpp==type", w->bpp, SHAPE_typebpp(w->type), SHAPE_typebpp(w->type), false);
    ok &= Field(w, "minx", w->minx, 0, 0x4000, false);
    ok &= Field(w, "miny", w->miny, 0, 0x4000, false);
    ok &= Field(w, "maxx", w->maxx, 0, 0x4000, false);
    ok &= Field(w, "maxy", w->maxy, 0, 0x4000, false);
    if (w->shape) {
        ok &= Field(w, "w->shape->type==w->type", w->shape->type, w->type, w->type, true);
        ok &= Field(w, "w->shape->width==w->width", w->shape->width, w->width, w->width, false);
    }
    return ok;
}

void WINDOW_set(const WINDOW* w) {
    if (!w) {
        WINDOW_setnone();
        return;
    }
    // A record that fails the check is replaced by the 8 x 8 default, so drawing state is still
    // well formed afterwards.
    if (!WINDOW_check(w)) w = DefaultWindow();
    if (!w) {
        WINDOW_setnone();
        return;
    }
    std::memcpy(&gCurrent, w, sizeof gCurrent);
    if (gCurrent.locked) Gone("WINDOW_set", false);
}

// Describes the shape's own pixels without copying them, so the shape must stay alive while it is
// current. Unlike WINDOW_set, this makes no field check.
void WINDOW_fromshape(const SHAPE* shp) {
    if (!shp) {
        WINDOW_setnone();
        return;
    }
    std::memset(&gCurrent, 0, sizeof gCurrent);
    int bpp = SHAPE_bpp(shp), store = StoreBits(bpp);
    gCurrent.id = WINDOW_ID;
    gCurrent.width = shp->width;
    gCurrent.height = shp->height;
    gCurrent.type = shp->type;
    gCurrent.bpp = uint8_t(bpp);
    gCurrent.storebpp = uint8_t(store);
    gCurrent.shift = uint8_t(Shift(store));
    gCurrent.maxx = shp->width;
    gCurrent.maxy = shp->height;
    gCurrent.pitch = SHAPE_rowbytes(shp);
    gCurrent.shape = const_cast<SHAPE*>(shp);
    gCurrent.pixels = SHAPE_data(shp);
}

WINDOW* WINDOW_current(void) { return &gCurrent; }
WINDOW* WINDOW_front(void) { return &gFront; }
WINDOW* WINDOW_back(void) { return &gBack; }
void WINDOW_setfront(void) { gCurrent = gFront; }
void WINDOW_setback(void) { gCurrent = gBack; }
void WINDOW_setnone(void) { std::memset(&gCurrent, 0, sizeof gCurrent); }

// The buffer receives the current record at byte 0 and the front one at byte 48. The back record
// is not saved.
void WINDOW_save(void* buffer) {
    std::memcpy(buffer, &gCurrent, sizeof gCurrent);
    std::memcpy(static_cast<uint8_t*>(buffer) + sizeof gCurrent, &gFront, sizeof gFront);
}

// Takes the bytes as they are, without WINDOW_check, so the buffer must come from WINDOW_save and
// the blocks its pointers name must still exist.
void WINDOW_restore(const void* buffer) {
    std::memcpy(&gCurrent, buffer, sizeof gCurrent);
    std::memcpy(&gFront, static_cast<const uint8_t*>(buffer) + sizeof gCurrent, sizeof gFront);
    if (gCurrent.locked) Gone("WINDOW_restore", false);
}

// No display driver is ever installed behind these.
void WINDOW_lock(void) { Gone("WINDOW_lock", true); }
// The locked field of the current window is left as it was.
void WINDOW_unlock(void) { Gone("WINDOW_unlock", true); }
void pageflip(void) { Gone("pageflip", true); }
void flushwindow(void) { Gone("flushwindow", true); }
