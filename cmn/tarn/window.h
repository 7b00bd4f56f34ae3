// The legacy window records: a block of pixels (a memory bitmap or a display page) and one
// current window that drawing used to go to. Only the records, their checking and the current
// window remain; the calls that drove a display print that they are no longer supported.
#pragma once

#include <cstdint>

#include "cmn/tarn/shape.h"

enum : uint32_t { WINDOW_ID = 0x57494E44 };  // "WIND", most significant first
enum { WINDOW_SAVE_SIZE = 96, WINDOW_HEADER_SIZE = 64 };

struct WINDOW {
    uint32_t id;
    int32_t width;
    int32_t height;
    uint8_t type;      // shape pixel type
    uint8_t bpp;       // SHAPE_bpp of the type
    uint8_t storebpp;  // 16 for 15
    uint8_t shift;     // log2 of the bytes per pixel
    uint8_t locked;
    uint8_t pad[3];
    int32_t minx, miny, maxx, maxy;
    int32_t pitch;
    SHAPE* shape;
    void* pixels;
};
static_assert(sizeof(WINDOW) == 48);

// A window of width x height followed by its pixels in one block of the memory type (depth 0:
// the default depth); null after a report.
WINDOW* WINDOW_create(int width, int height, int depth, uint32_t memtype, bool report);
WINDOW* WINDOW_createreport(int width, int height, int depth, uint32_t memtype);
WINDOW* WINDOW_createquiet(int width, int height, int depth, uint32_t memtype);
bool WINDOW_check(const WINDOW* window);
void WINDOW_set(const WINDOW* window);
void WINDOW_fromshape(const SHAPE* shp);
// The current window (its first 48 bytes).
WINDOW* WINDOW_current(void);
WINDOW* WINDOW_front(void);
WINDOW* WINDOW_back(void);
void WINDOW_setfront(void);
void WINDOW_setback(void);
void WINDOW_setnone(void);
// Copy the current window and the front page to a 96-byte buffer and back.
void WINDOW_save(void* buffer);
void WINDOW_restore(const void* buffer);
void WINDOW_lock(void);
void WINDOW_unlock(void);
void pageflip(void);
void flushwindow(void);
