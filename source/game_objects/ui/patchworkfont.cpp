/*
 * Copies glyphs on demand into the cells of 16-bit pages and draws a textured quad for each one. A
 * text is split into runs that fit the slots; for a run the glyphs are cached first, then the
 * pages are uploaded, then the quads are drawn page by page. The slots form one doubly linked list
 * in order of use, and a successful lookup moves its slot to the front, so a new glyph takes the
 * tail once no slot is empty. Slots identify a font by its address alone, so a font must stay in
 * place while its glyphs are cached.
 */
#include "source/game_objects/ui/patchworkfont.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "cmn/tarn/font.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "source/game_objects/fe/feformat.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The room a page keeps for the record of its texture.
const int kStampackSize = 64;

const uint8_t* FontBytes(const FONT* font) { return reinterpret_cast<const uint8_t*>(font); }

int GlyphRecordSize(const FONT* font) { return (font->flags & FONT_LONGGLYPHS) ? 16 : 12; }

// Records are found by byte offset, because their size depends on the font's flags and an array
// index on FONTGLYPH would not fit both layouts.
const uint8_t* GlyphRecordAt(const FONT* font, int i) {
    return FontBytes(font) + font->glyphoffset + size_t(i) * size_t(GlyphRecordSize(font));
}

// The advance sits at byte 14 of a 16-byte record and at byte 8 of a 12-byte one. It is signed, so
// a glyph can move the pen back.
int8_t GlyphAdvance(const FONT* font, const FONTGLYPH* glyph) {
    const uint8_t* g = reinterpret_cast<const uint8_t*>(glyph);
    return int8_t(GlyphRecordSize(font) == 16 ? g[14] : g[8]);
}

const SHAPE* GlyphSheet(const FONT* font) { return reinterpret_cast<const SHAPE*>(FontBytes(font) + font->imageoffset); }

// The top four bits of each channel of an ARGB colour, alpha in the top nibble.
uint16_t ToA4R4G4B4(uint32_t argb) {
    // For example 0x12345678 keeps the nibbles 1, 3, 5 and 7 and becomes 0x1357.
    return uint16_t(((argb >> 16) & 0xF000) | ((argb >> 12) & 0x0F00) | ((argb >> 8) & 0x00F0) | ((argb >> 4) & 0x000F));
}

uint8_t SheetIndex(const SHAPE* sheet, int x, int y) {
    const uint8_t* row = SHAPE_data(sheet) + size_t(y) * size_t(SHAPE_rowbytes(sheet));
    // Two pixels share a byte, the even x in the low nibble: byte 0x21 holds index 1 at x 0 and
    // index 2 at x 1.
    const uint8_t b = row[x / 2];
    return (x & 1) ? b >> 4 : b & 15;
}

template <class Char>
int TextLength(const Char* text) {
    int n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace

PatchworkFont::PatchworkFont(const FONT* font, int pageWidth, int pageHeight, int capacity)
    : mPageWidth(pageWidth), mPageHeight(pageHeight) {
    // The cell starts at 16 x 16 and grows to the widest and the tallest glyph, which may be two
    // different glyphs. A null font leaves the 16 x 16 cell.
    for (int i = 0; font && i < font->count; ++i) {
        const uint8_t* g = GlyphRecordAt(font, i);
        mCellWidth = std::max<int>(mCellWidth, g[2]);
        mCellHeight = std::max<int>(mCellHeight, g[3]);
    }
    mSlotsPerPage = (pageWidth / mCellWidth) * (pageHeight / mCellHeight);
    // The division rounds up: with 168 slots a page, capacity 168 gives one page and 169 gives
    // two. Otherwise the count stays 1, and a page too small for one cell leaves no slots, which
    // Draw and GetSlot check for.
    if (mSlotsPerPage > 0 && capacity >= 2) mPageCount = (capacity - 1) / mSlotsPerPage + 1;
    mSlotCount = mSlotsPerPage * mPageCount;
    mPages = new ("glyphpages", CLASS_UI) PatchworkPage[mPageCount];
    for (int p = 0; mPages && p < mPageCount; ++p) {
        SHAPE* image = SHAPE_create(pageWidth, pageHeight, 4444, 0, 0, uint32_t(CLASS_UI) | MEM_CLASSALIGN, 0, kStampackSize);
        // Zero is a fully transparent pixel in this format, so the parts of the page no glyph has
        // been copied to stay invisible.
        if (image) std::memset(SHAPE_data(image), 0, size_t(SHAPE_rowbytes(image)) * size_t(pageHeight));
        mPages[p].image = image;
    }
    BuildSlots();
    mDrawer.Init();
    std::copy(kIdentity, kIdentity + 16, mMatrix);
    mDrawer.SetMatrix(mMatrix);
    mState.SetShading(Vexl::S_GOURAUD);
    mState.SetTextureEnable(true);
    mState.SetAlphaTestEnable(false);
    mState.SetAlphaBlendMode(Vexl::ABM_BLEND);
    mState.SetTransparencyMethod(Vexl::TM_ALPHA);
    mState.SetCullEnable(false);
    mState.SetDepthTestMethod(Vexl::DTM_ALWAYS);
}

PatchworkFont::~PatchworkFont() {
    for (int p = 0; mPages && p < mPageCount; ++p) {
        // The texture was made from the image, so it is deleted before the image is destroyed.
        delete mPages[p].texture;
        if (mPages[p].image) SHAPE_destroy(mPages[p].image);
    }
    delete[] mPages;
    delete[] mSlots;
}

void PatchworkFont::BuildSlots() {
    if (mSlotCount <= 0) return;
    mSlots = new ("glyphs", CLASS_UI) PatchworkSlot[mSlotCount];
    if (!mSlots) return;
    const int columns = mPageWidth / mCellWidth;
    for (int i = 0; i < mSlotCount; ++i) {
        PatchworkSlot& s = mSlots[i];
        const int page = i / mSlotsPerPage;
        // The place within the page, filled row by row. With 64 x 64 pages and 20 x 18 cells there
        // are three columns, so slot 4 is row 1, column 1, at pixel (20, 18).
        const int j = i - page * mSlotsPerPage;
        const int row = j / columns;
        const int column = j - row * columns;
        s.x = uint16_t(column * mCellWidth);
        s.y = uint16_t(row * mCellHeight);
        s.page = uint8_t(page);
        // The list starts in cell order, so empty cells are handed out from the top left of page 0
        // onward.
        s.prev = i > 0 ? &mSlots[i - 1] : nullptr;
        s.next = i + 1 < mSlotCount ? &mSlots[i + 1] : nullptr;
    }
    mFront = &mSlots[0];
}

void PatchworkFont::MoveToFront(PatchworkSlot* slot) {
    if (slot == mFront) return;
    // Every slot but the front has a predecessor, so after the test above prev needs no null
    // check; next does, for the tail.
    slot->prev->next = slot->next;
    if (slot->next) slot->next->prev = slot->prev;
    slot->prev = nullptr;
    slot->next = mFront;
    mFront->prev = slot;
    mFront = slot;
}

// The walk stops at a match, at the first empty slot, or at the tail. On a miss the returned slot
// may therefore still hold another glyph, and a caller must compare both code and font before
// using it.
PatchworkSlot* PatchworkFont::GetSlot(uint16_t code, const FONT* font) {
    if (!font || !mFront || !FONT_getglyph(font, code)) return nullptr;
    PatchworkSlot* slot = mFront;
    while (!(slot->code == code && slot->font == font) && slot->code != 0 && slot->next) slot = slot->next;
    MoveToFront(slot);
    return slot;
}

void PatchworkFont::CacheGlyph(uint16_t code, const FONT* font) {
    PatchworkSlot* slot = GetSlot(code, font);
    // A hit has nothing to copy, but GetSlot has already moved it to the front, which protects it
    // from early reuse.
    if (!slot || (slot->code == code && slot->font == font)) return;
    PatchworkPage& page = mPages[slot->page];
    const FONTGLYPH* glyph = FONT_getglyph(font, code);
    if (!page.image || !glyph) return;
    slot->code = code;
    slot->font = font;
    slot->advance = GlyphAdvance(font, glyph);
    slot->xOffset = glyph->xoffset;
    slot->yOffset = glyph->yoffset;
    const SHAPE* sheet = GlyphSheet(font);
    SSASSERT(SHAPE_bpp(sheet) == 4, "font shape needs to be 4 bits per pixel");
    SSASSERT(SHAPE_findclut(sheet), "clut not found for font shape");
    // The cells were sized for the constructor's font, and another font may have larger glyphs.
    // Cutting them here keeps the copy inside its own cell: a glyph 50 wide in a cell 30 wide
    // keeps its left 30 columns.
    slot->width = uint8_t(std::min<int>(glyph->width, mCellWidth));
    slot->height = uint8_t(std::min<int>(glyph->height, mCellHeight));
    if (SHAPE_bpp(sheet) == 4) {
        uint32_t buffer[256];
        const uint32_t* clut = getclutptr(sheet, buffer);
        uint8_t* pixels = SHAPE_data(page.image);
        const int pitch = SHAPE_rowbytes(page.image);
        // Only the glyph's own rectangle is written. Pixels of a larger former glyph can remain in
        // the cell, but DrawGlyph's texture coordinates stop at the new width and height.
        for (int r = 0; r < slot->height; ++r)
            for (int c = 0; c < slot->width; ++c) {
                const uint16_t v = ToA4R4G4B4(clut[SheetIndex(sheet, glyph->x + c, glyph->y + r)]);
                // Two bytes a pixel, stored low byte first.
                uint8_t* at = pixels + size_t(slot->y + r) * size_t(pitch) + size_t(slot->x + c) * 2;
                at[0] = uint8_t(v);
                at[1] = uint8_t(v >> 8);
            }
    }
    page.changed = 1;
}

// A page gets its texture on the first upload and has it swapped when a glyph was copied since. A
// page whose image could not be created is passed over and keeps a null texture.
void PatchworkFont::UploadPages(Vexl::ViewPort* view) {
    bool interrupted = false;
    for (int p = 0; p < mPageCount; ++p) {
        PatchworkPage& page = mPages[p];
        const bool make = !page.texture && page.image;
        const bool swap = page.texture && page.changed;
        // Textures are made and swapped outside the view: one interruption for all pages.
        if ((make || swap) && !interrupted && view && view->IsInView()) {
            view->EndView();
            interrupted = true;
        }
        if (make) {
            page.texture = new Vexl::TAR(page.image);
        } else if (swap) {
            page.texture->SwapShape(page.image);
        }
        // A texture just made already shows the current image, so the mark is cleared in that case
        // too.
        page.changed = 0;
    }
    if (interrupted) view->BeginView();
}

void PatchworkFont::DrawGlyph(const PatchworkSlot* slot, Vexl::ViewPort* view, float x, float y, float xScale,
                              float yScale, uint32_t colour) {
    const float left = x + float(slot->xOffset) * xScale;
    const float top = y + float(slot->yOffset) * yScale;
    const float right = left + float(slot->width) * xScale;
    const float bottom = top + float(slot->height) * yScale;
    // Page pixels become fractions of the page: a glyph 9 wide at x 20 of a page 128 wide spans
    // 20/128 to 29/128.
    const float u0 = float(slot->x) / float(mPageWidth), u1 = float(slot->x + slot->width) / float(mPageWidth);
    const float v0 = float(slot->y) / float(mPageHeight), v1 = float(slot->y + slot->height) / float(mPageHeight);
    float vx, vy, vw, vh, zmin, zmax;
    view->GetShape(&vx, &vy, &vw, &vh, &zmin, &zmax);
    // Strip order: top left, top right, bottom left, bottom right, so the two triangles share the
    // diagonal.
    const float corners[4][4] = {{left, top, u0, v0}, {right, top, u1, v0}, {left, bottom, u0, v1}, {right, bottom, u1, v1}};
    mDrawer.Begin(Vexl::PT_TRIANGLESTRIP);
    for (const float* c : corners) {
        float p[4], uv[4];
        FE_ToClipSpace(p, c[0], c[1], vx, vy, vw, vh);
        mDrawer.AddVertex(p, colour, FE_MakeUV(uv, c[2], c[3], 1.0f, 1.0f));
    }
    mDrawer.End();
    mDrawer.Submit();
}

template <class Char>
void PatchworkFont::DrawPass(const FONT* font, const Char* text, int length, Vexl::ViewPort* view, float x, float y,
                             float xScale, float yScale, uint32_t colour) {
    // The whole run is cached before anything is drawn, so one upload serves it. The run must not
    // hold more distinct glyphs than there are slots, or a later one would take an earlier one's
    // cell.
    for (int i = 0; i < length; ++i) CacheGlyph(uint16_t(text[i]), font);
    UploadPages(view);
    mDrawer.SetGeoPrimState(mState);
    mDrawer.SetMatrix(mMatrix);
    // The text is walked once a page, so a texture is set once instead of at each change of page
    // between neighbouring glyphs.
    for (int p = 0; p < mPageCount; ++p) {
        mDrawer.SetTexture(mPages[p].texture);
        float penX = x, penY = y;
        for (int i = 0; i < length; ++i) {
            const uint16_t code = uint16_t(text[i]);
            if (code == '\n') {
                // The line step is cut to a whole number: 14 + 4 at scale 0.7 is 12.6 and moves
                // the pen by 12.
                penY += float(int(float(font->lineheight + font->linespacing) * yScale));
                penX = x;
                continue;
            }
            const PatchworkSlot* slot = GetSlot(code, font);
            if (!slot || slot->code != code || slot->font != font) continue;
            if (slot->page == p) DrawGlyph(slot, view, penX, penY, xScale, yScale, colour);
            // The pen moves for glyphs of other pages as well; without that, each page's glyphs
            // would close up over the gaps.
            penX += float(slot->advance) * xScale;
        }
    }
}

// A text with more distinct characters than the cache has slots would evict its own first
// glyphs before they are drawn: it goes in runs that fit, each starting where the last ended.
template <class Char>
void PatchworkFont::Draw(const FONT* font, const Char* text, Vexl::ViewPort* view, float x, float y, float xScale,
                         float yScale, uint32_t colour) {
    if (!font || !text || !view || mSlotCount <= 0) return;
    const int length = TextLength(text);
    std::bitset<65536> seen;
    int start = 0, distinct = 0;
    float penX = x, penY = y;
    // One step past the last character, so that the final run is drawn by the same code as the
    // earlier ones.
    for (int i = 0; i <= length; ++i) {
        const uint16_t code = i < length ? uint16_t(text[i]) : 0;
        // Newlines, repeats and characters without a glyph take no new slot and never end a run.
        const bool counts = i < length && code != '\n' && !seen[code] && FONT_getglyph(font, code);
        if (i < length && !(counts && distinct == mSlotCount)) {
            if (counts) {
                seen[code] = true;
                ++distinct;
            }
            continue;
        }
        DrawPass(font, text + start, i - start, view, penX, penY, xScale, yScale, colour);
        // The pen where the run left it, for the next run.
        for (int k = start; k < i; ++k) {
            const uint16_t c = uint16_t(text[k]);
            if (c == '\n') {
                // This must round exactly as DrawPass does, or the lines of a later run would
                // drift from those of the first.
                penY += float(int(float(font->lineheight + font->linespacing) * yScale));
                penX = x;
            } else if (const FONTGLYPH* g = FONT_getglyph(font, c)) {
                penX += float(GlyphAdvance(font, g)) * xScale;
            }
        }
        seen.reset();
        // The character that did not fit opens the next run and is its first distinct glyph. With
        // nine slots, "ABCDEFGHIJ" is drawn as "ABCDEFGHI" and then "J".
        seen[code] = true;
        distinct = 1;
        start = i;
    }
}

void PatchworkFont::DrawText(const FONT* font, const char* text, Vexl::ViewPort* view, float x, float y,
                             float xScale, float yScale, uint32_t colour) {
    // Read as unsigned, byte 0xE9 is code 0xE9; as a signed char it would widen to 0xFFE9 and find
    // the wrong glyph or none.
    Draw(font, reinterpret_cast<const unsigned char*>(text), view, x, y, xScale, yScale, colour);
}

void PatchworkFont::DrawTextWide(const FONT* font, const char16_t* text, Vexl::ViewPort* view, float x, float y,
                                 float xScale, float yScale, uint32_t colour) {
    Draw(font, text, view, x, y, xScale, yScale, colour);
}

void PatchworkFont::DrawPages(Vexl::ViewPort* view, float x, float y, float scale, uint32_t colour) {
    if (!view || !mPages) return;
    // Uploading first gives page 0 its texture even when no text has been drawn yet.
    UploadPages(view);
    mDrawer.SetGeoPrimState(mState);
    mDrawer.SetMatrix(mMatrix);
    mDrawer.SetTexture(mPages[0].texture);
    float vx, vy, vw, vh, zmin, zmax;
    view->GetShape(&vx, &vy, &vw, &vh, &zmin, &zmax);
    const float right = x + float(mPageWidth) * scale, bottom = y + float(mPageHeight) * scale;
    const float corners[4][4] = {{x, y, 0, 0}, {right, y, 1, 0}, {x, bottom, 0, 1}, {right, bottom, 1, 1}};
    mDrawer.Begin(Vexl::PT_TRIANGLESTRIP);
    for (const float* c : corners) {
        float p[4], uv[4];
        FE_ToClipSpace(p, c[0], c[1], vx, vy, vw, vh);
        mDrawer.AddVertex(p, colour, FE_MakeUV(uv, c[2], c[3], 1.0f, 1.0f));
    }
    mDrawer.End();
    mDrawer.Submit();
}
