// The front end's drawing context: every pixel the GUI shows, drawn with the graphics library
// in a 2-D orthographic view of the render context. It also owns the GUI's frame: begin (which
// pumps the window messages), the tree, the tooltip and the end that presents.
//
// Everything arrives in view units and is converted to screen pixels here; primitives go to
// the graphics library in the clip space of the view, whose rectangle is the current clip, so
// clipping costs one view restart per change of clip.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcontain.h"
#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/fe/fedc_font.h"
#include "source/game_objects/fe/fedc_palette.h"
#include "vexl/geoprimstate.h"
#include "vexl/immediate.h"

struct FONT;
struct FONTGLYPH;
class FEShape;
class FEShapeFile;

namespace Vexl {
class RenderContext;
class ViewPort;
}  // namespace Vexl

class FEDC : public GDC {
public:
    enum { kFrameHistory = 120 };

    // Without a render context the context still works, but draws and measures nothing.
    explicit FEDC(Vexl::RenderContext* rc);
    ~FEDC() override;

    void EnumPalettes(GDCEnumHandleFunc callback, void* a, void* b) override;
    void EnumFonts(GDCEnumHandleFunc callback, void* a, void* b) override;
    void EnumFontFaces(GDCEnumNameFunc callback, void* a, void* b) override;
    void EnumShapes(const GUIStr& file, GDCEnumNameFunc callback, void* a, void* b) override;
    void EnumShapeFiles(GDCEnumNameFunc callback, void* a, void* b) override;
    void EnumShapeFilesIndexed(GDCEnumIndexFunc callback, void* a, void* b) override;

    uint32_t FindFont(const GUIStr& name) override;
    GUIStr& GetFontName(GUIStr& out, uint32_t font) override;
    uint32_t CreateFont(int32_t size, bool bold, bool italic, bool underline, bool dropShadow, bool strikeOut,
                        const GUIStr& face, const GUIStr& name, bool reuse) override;
    GUIStr& QueryFontText(GUIStr& out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) override;
    bool GetFontInfo(uint32_t font, int32_t* size, bool* bold, bool* italic, bool* underline, bool* dropShadow,
                     bool* strikeOut, GUIStr* face, int32_t* pixelHeight, float* scale) override;
    bool SetFontInfo(uint32_t font, int32_t size, bool bold, bool italic, bool underline, bool dropShadow,
                     bool strikeOut, const GUIStr& face) override;
    int SaveFont(const GUIStr& name) override;
    uint32_t SelectFont(uint32_t font) override;
    bool GetTextExtent(const GUIStr& text, GRect& out) override;
    bool GetCharInfo(int32_t code, int32_t* outCode, int32_t* x, int32_t* y, int32_t* advance, int32_t* lineA,
                     int32_t* lineB) override;
    int32_t GetFontHeight() override;

    uint32_t CreatePalette(const GColor* colors, uint32_t count, const GUIStr& name) override;
    uint32_t FindPalette(const GUIStr& name) override;
    GUIStr& GetPaletteName(GUIStr& out, uint32_t palette) override;
    uint32_t SelectPalette(uint32_t palette) override;
    void SetPaletteColor(uint32_t palette, uint32_t index, GColor color) override;
    GColor GetPaletteColor(uint32_t palette, uint32_t index) override;
    GColor& GetColor(GColor& out, uint32_t index) override;
    int SavePalette(const GUIStr& name) override;

    uint32_t CreateShape(uint32_t a, uint32_t b) override;
    uint32_t LoadShape(const GUIStr& name) override;
    uint32_t DuplicateShape(uint32_t shape) override;
    GUIStr& GetShapeName(GUIStr& out, uint32_t shape) override;
    bool GetShapeMetrics(uint32_t shape, GRect& size, GPoint& hotSpot) override;
    int32_t ReleaseShape(uint32_t shape) override;
    uint32_t GetShapeTexture(uint32_t shape) override;

    uint32_t LoadAnim(const GUIStr& name) override;
    uint32_t DuplicateAnim(uint32_t anim) override;
    uint32_t CreateAnim(uint32_t a, uint32_t b, uint32_t c) override;
    int32_t ReleaseAnim(uint32_t anim) override;
    bool GetFrameCount(uint32_t anim, int32_t& count) override;
    uint32_t GetFrameShape(uint32_t anim, int32_t frame) override;
    int SetAnimFrame(uint32_t anim, uint32_t shape, int32_t frame) override;
    int32_t FindFrame(uint32_t anim, const GUIStr& name) override;
    bool IsAnimShape(uint32_t anim, uint32_t shape) override;
    GUIStr& GetAnimName(GUIStr& out, uint32_t anim) override;
    float GetFrameRate(uint32_t anim, int32_t frame) override;

    int DrawText(const GUIStr& text, int32_t x, int32_t y, GColor color, uint32_t flags) override;
    // The text at (x, y); when out is given, the box the text covers, in view units at its place
    // on the view. False for empty text, a failed clip or a face without a font.
    bool DrawTextBounds(const GUIStr& text, int32_t x, int32_t y, GColor color, GRect* out);
    int DrawShapeQuad(uint32_t shape, const GPoint& a, const GPoint& b, const GPoint& c, const GPoint& d, GColor color,
                      int blend) override;
    int DrawShapeTiled(uint32_t shape, const GRect& dest, GColor color, const GPoint& origin, const GTexCoord& repeat,
                       int blend) override;
    int DrawShape(uint32_t shape, const GRect& dest, GColor color, int blend) override;
    int DrawLine(const GPoint& from, const GPoint& to, GColor start, GColor end) override;
    int DrawRectShaded(const GRect& r, GColor topLeft, GColor topRight, GColor bottomRight, GColor bottomLeft,
                       bool fill) override;
    int DrawRect(const GRect& r, GColor color, bool fill) override;
    // The outline width in pixels, the same on both axes.
    int32_t GetPixelSize(int axis) override;

    // Only the number is kept: the visible cursor is the system's.
    uint32_t SetCursor(uint32_t id) override;
    GSize& GetCursorSize(GSize& out, uint32_t id) override;
    uint32_t GetCursor() override;
    // The cursor's show level: up for true, down for false; the new level.
    int32_t CountNesting(bool enter) override;
    int32_t Query() override;
    void ReleaseAll() override;
    int32_t Command(int32_t code, uint32_t a, uint32_t b) override;
    uint32_t EditorQuery(uint32_t a, uint32_t b) override;
    int32_t GetDisplayFrameRate() override;
    void ResetShapes() override { DeleteShapes(); }
    bool IsCaretOn() override;
    bool ResetCaret() override;

    // One whole frame of the tree, unless the race owns the screen or the tree is a dialog that
    // has already ended.
    void Render(GUI* root) override;

    // Empties the fonts, palettes and shapes and loads the fonts and palettes again.
    virtual void Reload();
    virtual void BeginFrame();
    virtual void DrawOverlays();
    virtual void EndFrame();
    virtual void OnFrameStart() {}
    // Black behind the simple car models, else the front end's green.
    virtual GColor GetClearColor();

    void SetClear(bool on) { mClearOnBegin = on; }
    bool IsClearing() const { return mClearOnBegin; }
    Vexl::ViewPort* GetViewPort() const { return mViewPort; }
    void Prepare() {}
    // Shapes the view to the current clip when it changed; false when nothing of it is left.
    bool ApplyClip();

    // Shapes: "[PLATFORM:FILE]SHAPE" references, their files and their drawing (fedc_shape.cpp).
    static bool SplitFileRef(const GUIStr& ref, GUIStr& platform, GUIStr& file);
    static bool SplitShapeRef(const GUIStr& ref, GUIStr& platform, GUIStr& file, GUIStr& shape);
    static GUIStr& FormatShapeRef(GUIStr& out, const GUIStr& platform, const GUIStr& file, const GUIStr& shape);
    // Stretches the texture's rectangle from a to b onto the rectangle.
    int DrawShapeUV(uint32_t shape, const GRect& dest, GColor color, const GTexCoord& a, const GTexCoord& b,
                    int blend);
    void AddShape(FEShape* shape);
    FEShape* FindShape(uint32_t handle) const;
    FEShapeFile* FindShapeFile(uint32_t handle) const;
    // The texture of a shape and its texture rectangle (corners may be null); 0 without one.
    uint32_t GetShapeTexture(uint32_t shape, GTexCoord* corners);
    uint32_t GetShapeCount() const { return mShapes.GetCount(); }
    uint32_t GetShapeFileCount() const { return mShapeFiles.GetCount(); }
    const Vexl::DrawTextured& GetShapeDrawer() const { return mDrawTextured; }

    // The clip the view is shaped to, in screen pixels.
    const GRect& GetAppliedClip() const { return mAppliedClip; }

    // The font's glyph record for a code (the record at code - 32 first, then a search).
    static const FONTGLYPH* FindGlyph(const FONT* font, int code);
    // The first face whose file name, up to its '.', matches (any case); else face 0.
    int32_t FindFaceIndex(const GUIStr& name) const;
    // The face's file name up to its '.', or "NULL".
    GUIStr GetFaceDisplayName(int32_t face) const;
    // The scales that make a point size's baseline size x 1.3333334 screen pixels.
    void ComputeFontScale(int32_t face, int32_t size, float* scaleX, float* scaleY) const;
    int32_t GetPointSize(const FEFontDesc& desc) const;
    void ComputeFontMetrics(FEFontDesc* desc) const;
    // The built-in font on the face "Editor" with that face's height, once the faces exist.
    void SetupDefaultFont();
    const FEFontDesc* GetCurrentFont() const { return mCurFont; }

    // Extra text scale, set by the flash text.
    float mTextScaleX = 1.0f;
    float mTextScaleY = 1.0f;

    // A render context that changed size remaps the GUI onto it and bounds the mouse by it.
    void ResizeScreenSpace();

private:
    void LoadFonts();
    void LoadPalettes();
    void ClearPalettes();
    void ClearFonts();
    FEFont* FindFontById(uint32_t id) const;
    FEFont* FindFontByName(const GUIStr& name) const;
    float FaceHeight(int32_t face) const;
    float FaceBaseline(int32_t face) const;
    FONT* PrepareFont(float* xScale, float* yScale);
    void DrawFontText(const GUIStr& text, float x, float y);
    FEPalette* FindPaletteByName(const GUIStr& name) const;
    FEPalette* FindPaletteById(uint32_t id) const;
    void SetupPrimitiveStates();
    void MeasureFrame();
    void ValidateClip();
    void DrawMemoryReadout();
    void ToClip(float* out, const GPoint& pixel) const;
    void DrawScreenLine(const GPoint& a, const GPoint& b, GColor ca, GColor cb);
    void DrawShadedQuad(const GRect& r, GColor c0, GColor c1, GColor c2, GColor c3);
    bool CanDraw();
    FEShapeFile* FindShapeFile(const GUIStr& platform, const GUIStr& file) const;
    void SetBlend(int blend);
    int DrawShapeCorners(uint32_t shape, const GPoint* corners, GColor color, int blend, const GTexCoord* uv);
    void DeleteShapes();

    GContainer mFonts;  // in ascending id
    FEFontDesc mDefaultFont;
    FEFontDesc* mCurFont = &mDefaultFont;
    GContainer mPalettes;  // in ascending id
    FEPalette mDefaultPalette;
    FEPalette* mCurPalette = &mDefaultPalette;
    uint32_t mCursor = 1;
    int32_t mCursorShowCount = 1;
    int32_t mLineWidth = 1;
    int32_t mFrameRate = 0;
    int32_t mFrameTimes[kFrameHistory] = {};
    int32_t mLastTick = 0;
    GRect mAppliedClip{0, 0, 0, 0};
    Vexl::GeoPrimState mGeoUntextured;
    Vexl::GeoPrimState mGeoBlend;
    Vexl::GeoPrimState mGeoAdditive;
    Vexl::DrawTextured mDrawTextured;
    Vexl::ViewPort* mViewPort = nullptr;
    float mViewMatrix[16];
    Vexl::RenderContext* mRenderContext = nullptr;
    float mDepthMin = 0.0f;
    float mDepthMax = 1.0f;
    bool mClearOnBegin = true;
    GContainer mShapeFiles;
    GContainer mShapes;
};
