// Patchwork fonts: the glyph sheet stays a 4-bit image in memory and only the glyphs a text
// uses are copied, one cell each, into a few 16-bit texture pages, the least recently used
// cell giving way. A text costs one texture per page, and only changed pages are uploaded.
#pragma once

#include <cstdint>

#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"

struct FONT;
struct FONTGLYPH;
struct SHAPE;

namespace Vexl {
class TAR;
class ViewPort;
}  // namespace Vexl

struct PatchworkPage {
    SHAPE* image = nullptr;  // page width x page height, A4R4G4B4
    Vexl::TAR* texture = nullptr;
    uint8_t changed = 0;
};

struct PatchworkSlot {
    PatchworkSlot* next = nullptr;  // toward the least recently used
    PatchworkSlot* prev = nullptr;
    uint16_t x = 0, y = 0;  // the cell's top-left pixel in its page
    uint8_t width = 1, height = 1;
    uint16_t code = 0;  // 0: empty
    int8_t advance = 0;
    int8_t xOffset = 0, yOffset = 0;
    uint8_t page = 0;
    const FONT* font = nullptr;
};

class PatchworkFont {
public:
    PatchworkFont(const FONT* font, int pageWidth, int pageHeight, int capacity);
    ~PatchworkFont();
    PatchworkFont(const PatchworkFont&) = delete;
    PatchworkFont& operator=(const PatchworkFont&) = delete;

    void DrawText(const FONT* font, const char* text, Vexl::ViewPort* view, float x, float y, float xScale,
                  float yScale, uint32_t colour);
    void DrawTextWide(const FONT* font, const char16_t* text, Vexl::ViewPort* view, float x, float y, float xScale,
                      float yScale, uint32_t colour);
    // Page 0 as one quad of page size times scale: a view of the cache for testing.
    void DrawPages(Vexl::ViewPort* view, float x, float y, float scale, uint32_t colour);

    // The slot holding (or to hold) the glyph, moved to the front; null without a glyph.
    PatchworkSlot* GetSlot(uint16_t code, const FONT* font);
    void CacheGlyph(uint16_t code, const FONT* font);
    void UploadPages(Vexl::ViewPort* view);
    void DrawGlyph(const PatchworkSlot* slot, Vexl::ViewPort* view, float x, float y, float xScale, float yScale,
                   uint32_t colour);

    int GetCellWidth() const { return mCellWidth; }
    int GetCellHeight() const { return mCellHeight; }
    int GetSlotCount() const { return mSlotCount; }
    int GetSlotsPerPage() const { return mSlotsPerPage; }
    int GetPageCount() const { return mPageCount; }
    const PatchworkPage& GetPage(int i) const { return mPages[i]; }
    const PatchworkSlot* GetFront() const { return mFront; }

private:
    template <class Char>
    void Draw(const FONT* font, const Char* text, Vexl::ViewPort* view, float x, float y, float xScale, float yScale,
              uint32_t colour);
    template <class Char>
    void DrawPass(const FONT* font, const Char* text, int length, Vexl::ViewPort* view, float x, float y,
                  float xScale, float yScale, uint32_t colour);
    void BuildSlots();
    void MoveToFront(PatchworkSlot* slot);

    int mCellWidth = 16;
    int mCellHeight = 16;
    int mPageWidth;
    int mPageHeight;
    int mSlotCount = 0;
    int mSlotsPerPage = 0;
    int mPageCount = 1;
    PatchworkPage* mPages = nullptr;
    PatchworkSlot* mSlots = nullptr;
    PatchworkSlot* mFront = nullptr;
    Vexl::DrawTextured mDrawer;
    float mMatrix[16];
    Vexl::GeoPrimState mState;
};
