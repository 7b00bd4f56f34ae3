/*
 * Implements the text side of the drawing context: a list of fonts, each a face index with two
 * scales and style flags, plus the measuring and drawing that use them. Fonts come from the
 * resource file or from CreateFont and are held in id order; SelectFont points mCurFont at one
 * descriptor, and measuring and drawing read it from there. Scales are stored relative to view
 * units, so PrepareFont multiplies in the view scale and writes the result into the face's shared
 * FONT before it is used. Metrics are derived values and have to be recomputed after a face or
 * scale changes. Without a render context no font is loaded, measured or drawn.
 */
#include "source/game_objects/fe/fedc_font.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "cmn/tarn/font.h"
#include "cmn/tarn/print.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/ui/texfont.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/font.h"

// Maps flag names to style bits for both reading and writing the "style" entry, so a renamed row
// stops matching files already saved. The null row ends the table.
const GIONameRow kFontStyleTable[] = {
    {"FEF_ITALIC", "", FEF_ITALIC},       {"FEF_BOLD", "", FEF_BOLD},
    {"FEF_STRIKEOUT", "", FEF_STRIKEOUT}, {"FEF_UNDERLINE", "", FEF_UNDERLINE},
    {"FEF_DROPSHADOW", "", FEF_DROPSHADOW}, {nullptr, nullptr, 0},
};

namespace {

const char kFontFile[] = "system\\fonts.gdc";
// Four thirds: 12 points become 16 pixels.
const float kPointToPixel = 1.3333334f;
// Used by ComputeFontMetrics when a descriptor would otherwise be left with a ratio of 0.
const float kDefaultBaselineRatio = 0.78f;
// kFaceNameSize counts the terminating zero, so a stem holds at most 31 characters.
enum { kErrorReadOnly = 14, kFaceNameSize = 32 };

// The id the next font gets. It starts at 1 and steps by 4 (1, 5, 9), which leaves 0 free to mean
// "no font" and gives later fonts higher ids, as the binary search in FindFontById needs.
uint32_t gFontIds = 1;

// Passed to the container with each font added, since the container holds untyped pointers and
// cannot delete an FEFont itself.
void ReleaseFont(void* font) { delete static_cast<FEFont*>(font); }

// Null while there is no system manager, so callers test the result before using it.
FontsManager* Fonts() { return systemManager() ? fontsManager() : nullptr; }

// A face's font, loaded when needed; null for a face the manager does not have.
FONT* FaceFont(int face) {
    FontsManager* fonts = Fonts();
    return fonts && face >= 0 && face < fonts->GetFaceCount() ? fonts->GetFont(face) : nullptr;
}

// The face's file name up to its first '.'.
void FaceStem(int face, char* out) {
    // The buffer must hold kFaceNameSize bytes. "Editor.fnt" gives "Editor"; an index out of range
    // gives an empty string, which callers take as "no such face".
    FontsManager* fonts = Fonts();
    const char* name = fonts && face >= 0 && face < fonts->GetFaceCount() ? fonts->GetFaceName(face) : "";
    size_t n = 0;
    while (name[n] && name[n] != '.' && n + 1 < kFaceNameSize) ++n;
    std::memcpy(out, name, n);
    out[n] = 0;
}

// Screen pixels per view unit across: multiply to go from view to screen, divide to come back.
float ViewScaleX() {
    float x, y;
    GUI_GetViewScale(&x, &y);
    return x;
}

float ViewScaleY() {
    float x, y;
    GUI_GetViewScale(&x, &y);
    return y;
}

// The same letter in the other case for ASCII and Latin-1, or -1 when there is none. The two cases
// lie 32 apart: 'A' (65) gives 97 and 192 gives 224. The gaps at 215 and 247 are the
// multiplication and division signs, which are not letters; 223 and 255 have no partner in
// Latin-1.
int SwapCase(int c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 'a' && c <= 'z') return c - 32;
    if ((c >= 192 && c <= 214) || (c >= 216 && c <= 222)) return c + 32;
    if ((c >= 224 && c <= 246) || (c >= 248 && c <= 254)) return c - 32;
    return -1;
}

uint32_t StyleOf(bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut) {
    return (bold ? uint32_t(FEF_BOLD) : 0u) | (italic ? uint32_t(FEF_ITALIC) : 0u) |
           (underline ? uint32_t(FEF_UNDERLINE) : 0u) | (dropShadow ? uint32_t(FEF_DROPSHADOW) : 0u) |
           (strikeOut ? uint32_t(FEF_STRIKEOUT) : 0u);
}

// A measured box in screen pixels, relative to the point where the text starts.
struct Extent {
    float x = 0, y = 0, width = 0, height = 0;
};

// Walks the text with a pen and grows a box around each glyph's rectangle, so the result is the
// inked area and may start away from 0. Works on narrow and wide text alike; a null text or font
// gives an empty box.
template <typename Char>
Extent Measure(const FONT* font, const Char* text, float xScale, float yScale) {
    Extent e;
    if (!text) PRINT_printf(2, "FONT_getrect - NULL string\n");
    if (!font) PRINT_printf(2, "FONT_getrect - NULL font\n");
    if (!text || !font) return e;
    if (std::memcmp(font->signature, "FNT", 3) != 0) PRINT_printf(2, "FONT_getrect - not a font\n");
    if (xScale == 0.0f) PRINT_printf(2, "FONT_drawtext - xScale is 0\n");
    if (yScale == 0.0f) PRINT_printf(2, "FONT_drawtext - yScale is 0\n");
    // The limits start inside out so that the first glyph replaces all four. If no glyph is found
    // they stay inverted, and the tests at the end turn that into zeros.
    float penX = 0, penY = 0, minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    int previous = 0;
    for (; *text; ++text) {
        const int c = int(*text);
        const FONTGLYPH* glyph = FEDC::FindGlyph(font, c);
        // A newline moves the pen only when the font has no glyph for it. The step is cut to whole
        // pixels: a line of 20 plus spacing 2 at scale 1.3 is 28.6 and moves 28. Clearing previous
        // keeps kerning from reaching across lines. The box does not grow here, so a trailing
        // newline adds no height.
        if (!glyph && c == '\n') {
            penY += float(int(float(font->lineheight + font->linespacing) * yScale));
            penX = 0;
            previous = 0;
            continue;
        }
        // A missing character falls back to its other case, then to glyph 0x7F. If that is missing
        // too, the character is skipped without moving the pen.
        if (!glyph) {
            const int other = SwapCase(c);
            if (other >= 0) glyph = FEDC::FindGlyph(font, other);
            if (!glyph) glyph = FEDC::FindGlyph(font, 0x7F);
            if (!glyph) continue;
        }
        // Kerning shifts the pen before the glyph is placed, so it affects this glyph and those
        // after it on the line.
        penX += float(FONT_getkern(font, glyph, previous)) * xScale;
        const float advance = float(FONT_glyphadvance(font, glyph)) * xScale;
        const float left = float(glyph->xoffset) * xScale + penX;
        const float top = float(glyph->yoffset) * yScale + penY;
        // A space gets its advance added to its right edge, so trailing spaces count towards the
        // width. Other glyphs end at their drawn width, not at their advance.
        const float right = left + float(glyph->width) * xScale + (c == ' ' ? advance : 0.0f);
        const float bottom = top + float(glyph->height) * yScale;
        minX = std::fmin(minX, left);
        minY = std::fmin(minY, top);
        maxX = std::fmax(maxX, right);
        maxY = std::fmax(maxY, bottom);
        penX += advance;
        previous = c;
    }
    e.x = maxX > minX ? minX : 0.0f;
    e.y = maxY > minY ? minY : 0.0f;
    e.width = maxX > minX ? maxX - minX : 0.0f;
    e.height = maxY > minY ? maxY - minY : 0.0f;
    return e;
}

}  // namespace

// The id is copied into the descriptor because mCurFont points at a descriptor, and SelectFont has
// to report the id from there.
FEFont::FEFont() : mId(gFontIds) {
    gFontIds += 4;
    mDesc.id = mId;
}

const FONTGLYPH* FEDC::FindGlyph(const FONT* font, int code) { return font ? FONT_getglyph(font, code) : nullptr; }

// ---- faces, scales and metrics --------------------------------------------------------------

int32_t FEDC::FindFaceIndex(const GUIStr& name) const {
    // Face 0 is also the answer when there are no faces at all, so the result is never negative
    // but may still be out of range.
    FontsManager* fonts = Fonts();
    const char* wanted = name.GetAnsi();
    for (int i = 0; fonts && wanted && i < fonts->GetFaceCount(); ++i) {
        char stem[kFaceNameSize];
        FaceStem(i, stem);
        if (GUIStr::CompareAnsiAnsiNoCase(stem, wanted) == 0) return i;
    }
    return 0;
}

GUIStr FEDC::GetFaceDisplayName(int32_t face) const {
    char stem[kFaceNameSize];
    FaceStem(face, stem);
    return GUIStr(stem[0] ? stem : "NULL");
}

// 0 stands for "no usable face"; the callers test for it before dividing by the height.
float FEDC::FaceHeight(int32_t face) const {
    const FONT* font = mRenderContext ? FaceFont(face) : nullptr;
    return font ? float(FONT_getheight(font)) : 0.0f;
}

float FEDC::FaceBaseline(int32_t face) const {
    const FONT* font = mRenderContext ? FaceFont(face) : nullptr;
    if (!font) return 0.0f;
    // A font without a line height uses its full height as baseline, which makes the baseline
    // ratio 1.
    return font->lineheight ? float(font->lineheight) : float(FONT_getheight(font));
}

// Solves baseline x scale x view scale = size x 4/3 for each axis. With size 12, face height 40,
// baseline 32 and view scale 2: r is 0.8, k is 16 / 40 = 0.4, and the scale is 0.4 / (2 x 0.8) =
// 0.25. Check: 32 x 0.25 x 2 = 16 pixels, which is 12 points.
void FEDC::ComputeFontScale(int32_t face, int32_t size, float* scaleX, float* scaleY) const {
    *scaleX = *scaleY = 1.0f;
    FontsManager* fonts = Fonts();
    const FontFaceInfo* info = fonts && face >= 0 && face < fonts->GetFaceCount() ? fonts->GetFaceInfo(face) : nullptr;
    // Size 0, an unknown face and a fixed-size face keep the scale of 1 set above, as does a face
    // without a height or baseline below.
    if (size == 0 || !info || info->fixedSizeFlag) return;
    const float h = FaceHeight(face);
    const float r = h != 0.0f ? FaceBaseline(face) / h : 0.0f;
    if (r == 0.0f) return;
    const float k = float(size) * kPointToPixel / h;
    *scaleX = k / (ViewScaleX() * r);
    *scaleY = k / (ViewScaleY() * r);
}

// The reverse of ComputeFontScale, using the vertical scale alone and cutting the result to a
// whole number. The view scale of the moment enters, so the same descriptor reports another size
// once the view scale changes.
int32_t FEDC::GetPointSize(const FEFontDesc& desc) const {
    const float h = FaceHeight(desc.face);
    if (h == 0.0f) return 0;
    const float r = FaceBaseline(desc.face) / h;
    return int32_t(ViewScaleY() * r * desc.scaleY * h / kPointToPixel);
}

// Call this after any change to face or scaleY. The height is in view units; the scale cancels out
// of the ratio. When the height is 0 the ratio keeps its earlier value, and the default replaces
// it only if that was 0.
void FEDC::ComputeFontMetrics(FEFontDesc* desc) const {
    desc->height = FaceHeight(desc->face) * desc->scaleY;
    if (desc->height != 0.0f) desc->baselineRatio = FaceBaseline(desc->face) * desc->scaleY / desc->height;
    if (desc->baselineRatio == 0.0f) desc->baselineRatio = kDefaultBaselineRatio;
}

// ---- the list ---------------------------------------------------------------------------------

FEFont* FEDC::FindFontById(uint32_t id) const {
    // Binary search over the half-open range lo to hi; it relies on mFonts staying in ascending
    // id.
    uint32_t lo = 0, hi = mFonts.GetCount();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        FEFont* f = static_cast<FEFont*>(mFonts.GetAt(mid));
        if (f->mId == id) return f;
        if (f->mId < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

FEFont* FEDC::FindFontByName(const GUIStr& name) const {
    // Fonts may be created without a name, so an empty name must not match one of them.
    if (name.IsEmpty()) return nullptr;
    for (uint32_t i = 0; i < mFonts.GetCount(); ++i) {
        FEFont* f = static_cast<FEFont*>(mFonts.GetAt(i));
        if (f->mName == name) return f;
    }
    return nullptr;
}

void FEDC::ClearFonts() {
    mFonts.RemoveAll();
    // mCurFont may point into a font from the list, so it goes back to the built-in descriptor,
    // which lives in this object.
    mCurFont = &mDefaultFont;
}

void FEDC::SetupDefaultFont() {
    mDefaultFont.face = FindFaceIndex(GUIStr("Editor"));
    ComputeFontMetrics(&mDefaultFont);
}

void FEDC::LoadFonts() {
    if (!mRenderContext) return;
    // The built-in font measures its face once the faces are loaded: without its height every
    // line measured 0 high (the editor's menus had none), and texts without a font of their own
    // centre by it.
    SetupDefaultFont();
    mCurFont = &mDefaultFont;
    GResourceFile file{GUIStr(kFontFile)};
    // Each section is one font, and the section's name is the font's name.
    for (uint32_t i = 0; i < file.GetSectionCount(); ++i) {
        const char* name = file.GetSectionName(i);
        if (!name || !name[0]) continue;
        file.SetSection(GUIStr(name));
        FEFont* font = new FEFont;
        if (!font) break;
        font->mName = GUIStr(name);
        FEFontDesc& d = font->mDesc;
        GUIStr face;
        GUI_ReadString(&file, "face", face, GUIStr());
        GUI_ReadFloat(&file, "scaleX", d.scaleX, 1.0f);
        GUI_ReadFloat(&file, "scaleY", d.scaleY, 1.0f);
        GUI_ReadFlags(&file, "style", d.style, kFontStyleTable, 0);
        d.face = FindFaceIndex(face);
        // A face loaded at a smaller size than designed draws at the designed size.
        FontsManager* fonts = Fonts();
        // For example, a stored scale of 1.0 with a face scale of 0.5 becomes 2.0. A non-null
        // FaceFont also proves that fonts is not null.
        if (FaceFont(d.face) && fonts->GetFaceScale(d.face) != 0.0f) {
            d.scaleX /= fonts->GetFaceScale(d.face);
            d.scaleY /= fonts->GetFaceScale(d.face);
        }
        // Has to follow the correction above, since the height is computed from the final scaleY.
        ComputeFontMetrics(&d);
        d.id = font->mId;
        // From here the list owns the font and frees it through ReleaseFont.
        mFonts.Add(font, ReleaseFont);
    }
}

void FEDC::EnumFonts(GDCEnumHandleFunc callback, void* a, void* b) {
    if (!mRenderContext || !callback) return;
    for (uint32_t i = 0; i < mFonts.GetCount(); ++i) {
        FEFont* f = static_cast<FEFont*>(mFonts.GetAt(i));
        callback(f->mName, f->mId, a, b);
    }
}

void FEDC::EnumFontFaces(GDCEnumNameFunc callback, void* a, void* b) {
    FontsManager* fonts = Fonts();
    if (!mRenderContext || !callback || !fonts) return;
    for (int i = 0; i < fonts->GetFaceCount(); ++i) {
        char stem[kFaceNameSize];
        FaceStem(i, stem);
        // Faces whose name is empty up to the '.' are left out.
        if (stem[0]) callback(GUIStr(stem), a, b);
    }
}

uint32_t FEDC::FindFont(const GUIStr& name) {
    if (!mRenderContext) return 0;
    FEFont* f = FindFontByName(name);
    // 0 cannot be a real font, because ids start at 1 and step by 4.
    return f ? f->mId : 0;
}

GUIStr& FEDC::GetFontName(GUIStr& out, uint32_t font) {
    FEFont* f = FindFontById(font);
    // The built-in font is not in the list, so it has no name here either.
    out = f ? f->mName : GUIStr("");
    return out;
}

uint32_t FEDC::CreateFont(int32_t size, bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut,
                          const GUIStr& face, const GUIStr& name, bool reuse) {
    // Returns 0 for a name already taken, which keeps names unique among created fonts; nameless
    // fonts may be added freely.
    if (!name.IsEmpty() && FindFontByName(name)) return 0;
    FEFontDesc d;
    d.face = FindFaceIndex(face);
    FontsManager* fonts = Fonts();
    const FontFaceInfo* info = fonts && d.face < fonts->GetFaceCount() ? fonts->GetFaceInfo(d.face) : nullptr;
    if (!info) return 0;
    // Styles the face does not allow are dropped without an error, and before the reuse search, so
    // a refused bold still matches an existing plain font.
    if (info->boldAllowed != 1) bold = false;
    if (info->italicAllowed != 1) italic = false;
    if (info->fixedSizeFlag) size = info->fixedSize;
    ComputeFontScale(d.face, size, &d.scaleX, &d.scaleY);
    d.style = StyleOf(bold, italic, underline, dropShadow, strikeOut);
    // Reuse applies to nameless requests. The exact float comparison works because the same face,
    // size and view scale run through the same arithmetic; after a change of view scale the same
    // size gives other scales and so a new font.
    if (reuse && name.IsEmpty())
        for (uint32_t i = 0; i < mFonts.GetCount(); ++i) {
            const FEFont* f = static_cast<FEFont*>(mFonts.GetAt(i));
            if (f->mDesc.face == d.face && f->mDesc.scaleX == d.scaleX && f->mDesc.scaleY == d.scaleY &&
                f->mDesc.style == d.style)
                return f->mId;
        }
    FEFont* font = new FEFont;
    if (!font) return 0;
    font->mName = name;
    ComputeFontMetrics(&d);
    // The whole descriptor is copied over the new font's, so the id set by the constructor must be
    // put into d first.
    d.id = font->mId;
    font->mDesc = d;
    mFonts.Add(font, ReleaseFont);
    return font->mId;
}

// Each output may be null and is then skipped. An unknown id is answered with the built-in font,
// so the return value does not tell whether the id exists.
bool FEDC::GetFontInfo(uint32_t font, int32_t* size, bool* bold, bool* italic, bool* underline, bool* dropShadow,
                       bool* strikeOut, GUIStr* face, int32_t* pixelHeight, float* scale) {
    const FEFont* f = FindFontById(font);
    const FEFontDesc& d = f ? f->mDesc : mDefaultFont;
    if (size) *size = GetPointSize(d);
    if (bold) *bold = d.style & FEF_BOLD;
    if (italic) *italic = d.style & FEF_ITALIC;
    if (underline) *underline = d.style & FEF_UNDERLINE;
    if (dropShadow) *dropShadow = d.style & FEF_DROPSHADOW;
    if (strikeOut) *strikeOut = d.style & FEF_STRIKEOUT;
    if (face) *face = GetFaceDisplayName(d.face);
    // This is the height down to the baseline, while scale below receives the full height as a
    // whole number. With height 10 and ratio 0.75 they are 7 and 10.0.
    if (pixelHeight) *pixelHeight = int32_t(d.height * d.baselineRatio);
    if (scale) *scale = float(int32_t(d.height));
    return true;
}

bool FEDC::SetFontInfo(uint32_t font, int32_t size, bool bold, bool italic, bool underline, bool dropShadow,
                       bool strikeOut, const GUIStr& face) {
    // Id 0 and size 0 are refused before anything is changed.
    FEFont* f = font && size ? FindFontById(font) : nullptr;
    if (!f) return false;
    // Edited in place: if this font is selected, mCurFont sees the new values at once.
    FEFontDesc& d = f->mDesc;
    d.style = StyleOf(bold, italic, underline, dropShadow, strikeOut);
    d.face = FindFaceIndex(face);
    ComputeFontScale(d.face, size, &d.scaleX, &d.scaleY);
    ComputeFontMetrics(&d);
    return true;
}

int FEDC::SaveFont(const GUIStr& name) {
    FEFont* f = FindFontByName(name);
    if (!f) return GUI_ERROR(GUI_NOT_FOUND);
    GResourceFile file{GUIStr(kFontFile)};
    // Tested before the first write, so a read-only file is reported and left alone.
    if (file.IsReadOnly()) return kErrorReadOnly;
    file.SetSection(f->mName);
    // The face is stored by name rather than index, because loading looks it up by name and an
    // index depends on the order of the manager's faces.
    const GUIStr face = GetFaceDisplayName(f->mDesc.face);
    GUI_WriteString(&file, "face", face.GetAnsi(), nullptr);
    GUI_WriteFloat(&file, "scaleX", f->mDesc.scaleX, 4, 0.0f);
    GUI_WriteFloat(&file, "scaleY", f->mDesc.scaleY, 4, 0.0f);
    GUI_WriteFlags(&file, "style", f->mDesc.style, kFontStyleTable, 0);
    return GUI_OK;
}

// Returns the id selected before, so a caller can put it back afterwards. An id that is not in the
// list selects the built-in font.
uint32_t FEDC::SelectFont(uint32_t font) {
    const uint32_t previous = mCurFont->id;
    if (font == previous) return previous;
    FEFont* f = FindFontById(font);
    mCurFont = f ? &f->mDesc : &mDefaultFont;
    return previous;
}

// In view units, cut to a whole number and including the extra text scale.
int32_t FEDC::GetFontHeight() { return int32_t(mCurFont->height * mTextScaleY); }

// ---- measuring and drawing --------------------------------------------------------------------

// The current font with its scale words set for this context; null when its face has none.
FONT* FEDC::PrepareFont(float* xScale, float* yScale) {
    // Fonts on the same face share one FONT, and the scales written here stay until the next call.
    // Measuring or drawing therefore has to call this first, or it would use another font's size.
    // On null the two outputs are left unset.
    FONT* font = mRenderContext ? FaceFont(mCurFont->face) : nullptr;
    if (!font) return nullptr;
    *xScale = mCurFont->scaleX * ViewScaleX() * mTextScaleX;
    *yScale = ViewScaleY() * mCurFont->scaleY * mTextScaleY;
    font->xscale = *xScale;
    font->yscale = *yScale;
    return font;
}

bool FEDC::GetTextExtent(const GUIStr& text, GRect& out) {
    float xs, ys;
    FONT* font = text.IsEmpty() ? nullptr : PrepareFont(&xs, &ys);
    if (!font) return false;
    // Narrow text is read as unsigned char so that codes from 128 up stay positive and find their
    // glyphs.
    const Extent e = text.IsWide() ? Measure(font, text.GetWide(), xs, ys)
                                   : Measure(font, reinterpret_cast<const unsigned char*>(text.GetAnsi()), xs, ys);
    // Rounded to whole pixels first, then cut to whole view units: a width of 100.6 becomes 101,
    // and at view scale 2 that gives 50.
    const GRect screen(int32_t(e.x + 0.5f), int32_t(e.y + 0.5f), int32_t(e.width + 0.5f), int32_t(e.height + 0.5f));
    out = GRect(int32_t(float(screen.x) / ViewScaleX()), int32_t(float(screen.y) / ViewScaleY()),
                int32_t(float(screen.width) / ViewScaleX()), int32_t(float(screen.height) / ViewScaleY()));
    return true;
}

// Width, height and advance come back in screen pixels, while lineA and lineB are the font's own
// values without any scale. A code without a glyph fails; the fallbacks used when measuring are
// not tried.
bool FEDC::GetCharInfo(int32_t code, int32_t* outCode, int32_t* x, int32_t* y, int32_t* advance, int32_t* lineA,
                       int32_t* lineB) {
    float xs, ys;
    FONT* font = PrepareFont(&xs, &ys);
    if (!font) return false;
    if (code == 10) {
        *outCode = 10;
        *x = *y = *advance = 0;
        *lineA = font->lineheight;
        *lineB = font->linespacing;
        return true;
    }
    // This is -96, the byte 0xA0 (Latin-1's no-break space) widened from a signed char.
    if (uint32_t(code) == 0xFFFFFFA0u) return false;
    const uint32_t c = uint32_t(code);
    // A code with its top byte set is taken as a sign-extended char and cut to its low byte:
    // 0xFFFFFFE9 looks up 0xE9. Other codes from 0x100 up keep 16 bits, so 0x20AC stays as it is.
    const FONTGLYPH* glyph = FindGlyph(font, int(c < 0x100 || (c & 0xFF000000u) ? c & 0xFF : c & 0xFFFF));
    if (!glyph) return false;
    *outCode = code;
    *x = int32_t(float(glyph->width) * xs);
    *y = int32_t(float(glyph->height) * ys);
    *advance = int32_t(float(FONT_glyphadvance(font, glyph)) * xs);
    *lineA = font->lineheight;
    *lineB = font->linespacing;
    return true;
}

// Takes screen pixels. Size and colour are not passed on, so they must already be set on the
// face's FONT. Draws nothing while WaitForFocusSwitch returns true.
void FEDC::DrawFontText(const GUIStr& text, float x, float y) {
    FontsManager* fonts = Fonts();
    if (!fonts || WaitForFocusSwitch()) return;
    if (text.IsWide())
        fonts->DrawTextWide(mCurFont->face, mViewPort, x, y, text.GetWide());
    else
        fonts->DrawText(mCurFont->face, mViewPort, x, y, text.GetAnsi());
}

// The flags are ignored; style comes from the selected font.
int FEDC::DrawText(const GUIStr& text, int32_t x, int32_t y, GColor color, uint32_t) {
    return DrawTextBounds(text, x, y, color, nullptr) ? 1 : 0;
}

bool FEDC::DrawTextBounds(const GUIStr& text, int32_t x, int32_t y, GColor color, GRect* out) {
    if (text.IsEmpty() || !ApplyClip()) return false;
    float xs, ys;
    FONT* font = PrepareFont(&xs, &ys);
    if (!font) return false;
    // The early returns come before this push, so each push is matched by the pop at the end. A
    // return added in between has to pop as well.
    MemClass_PushName("FEDC::DrawText", CLASS_UI);
    const GPoint s = GUI_ViewToScreen(GPoint(x, y));
    const float sx = float(s.x), sy = float(s.y);
    VexlFont::SetParam(font, VexlFont::kParamZ, 0);
    VexlFont::SetParam(font, VexlFont::kParamFilter, 1);
    const uint32_t style = mCurFont->style;
    // The shadow goes first so the text covers it. Masking keeps the text's alpha and makes the
    // rest black: 0x80FF0000 gives 0x80000000.
    if (style & FEF_DROPSHADOW) {
        VexlFont::SetParam(font, VexlFont::kParamColour, color.mValue & 0xFF000000u);
        DrawFontText(text, sx + 0.75f, sy + 0.75f);
    }
    // Set after the shadow, which left its own colour on the font.
    VexlFont::SetParam(font, VexlFont::kParamColour, color.mValue);
    DrawFontText(text, sx, sy);
    // Bold is made by drawing the text a second time at the same place.
    if (style & FEF_BOLD) DrawFontText(text, sx, sy);
    // The measured box in screen pixels at the text's place.
    GRect box;
    // Measuring walks the whole text again, so it is done only when the caller wants the box or a
    // line has to be drawn.
    const bool lines = style & (FEF_STRIKEOUT | FEF_UNDERLINE);
    if ((out || lines) && GetTextExtent(text, box))
        box = GRect(s.x + int32_t(float(box.x) * ViewScaleX()), s.y + int32_t(float(box.y) * ViewScaleY()),
                    int32_t(float(box.width) * ViewScaleX()), int32_t(float(box.height) * ViewScaleY()));
    if (lines && (box.width != 0 || box.height != 0)) {
        const int32_t left = box.x, right = box.x + box.width;
        const float height = std::round(mCurFont->height * ViewScaleY());
        if (style & FEF_STRIKEOUT) {
            // Halfway between the top and the baseline of the first line: height 20 and ratio 0.78
            // give 7.8 + 0.5, so 8 pixels down.
            const int32_t at = s.y + int32_t(height * mCurFont->baselineRatio * 0.5f + 0.5f);
            DrawScreenLine(GPoint(left, at), GPoint(right, at), color, color);
        }
        if (style & FEF_UNDERLINE) {
            // One pixel below the rounded baseline: height 20 and ratio 0.78 give 15.6 + 0.5, cut
            // to 16, plus 1, so 17 pixels down.
            const int32_t at = s.y + int32_t(height * mCurFont->baselineRatio + 0.5f) + 1;
            DrawScreenLine(GPoint(left, at), GPoint(right, at), color, color);
        }
    }
    // Back to view units: the view's offset comes off with the scale, so the box lands where the
    // text was asked to go.
    if (out) *out = GUI_ScreenToView(box);
    MemClass_PopName();
    return true;
}
