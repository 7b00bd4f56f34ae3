// The drawing context: everything the GUI shows goes through one of these. The application
// supplies the renderer behind the pure operations; the context itself keeps the clip and view
// stacks of the drawing pass and knows which context is current. Resources are 32-bit handles
// the context issues; 0 is always "none".
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gcolor.h"
#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

class GUI;
class GDC3D;

// Palette entries the library names.
enum {
    CLRS_NORMAL = 0,
    CLRS_FOCUS = 1,
    CLRS_DISABLED = 2,
    CLRS_SELECTED = 3,
    CLRS_BACKGROUND = 4,
    CLRS_EDGE = 5,
    CLRS_EDGEHILITE = 6,
    CLRS_EDGESHADOW = 7,
    CLRS_DROPSHADOW = 8,
    CLRS_CARET = 9,
    CLRS_DIVIDOR = 10,
    CLRS_HILITE = 11,
    CLRS_COUNT = 12,
};

// How a shape is laid over what is already drawn.
enum { GDC_BLEND_NORMAL = 0, GDC_BLEND_ADDITIVE = 1, GDC_BLEND_ATTENUATE = 2, GDC_BLEND_MODULATE = 3 };

// Cursor ids; objects choose their own small numbers beside these.
enum {
    GUI_CURSOR_NONE = 0,
    GUI_CURSOR_ARROW = 1,
    GUI_CURSOR_MOVE = 7,
    GUI_CURSOR_SIZENESW = 9,   // top-right and bottom-left corners
    GUI_CURSOR_SIZENWSE = 10,  // top-left and bottom-right corners
    GUI_CURSOR_SIZEWE = 11,
    GUI_CURSOR_SIZENS = 12,
    GUI_CURSOR_GRIP = 15,
    GUI_CURSOR_GRIPDRAG = 16,
};

enum { GDC_AXIS_VERTICAL = 0, GDC_AXIS_HORIZONTAL = 1 };
enum { GDC_STACK_DEPTH = 32 };

typedef void (*GDCEnumHandleFunc)(const GUIStr& name, uint32_t handle, void* a, void* b);
typedef void (*GDCEnumNameFunc)(const GUIStr& name, void* a, void* b);
typedef void (*GDCEnumIndexFunc)(const GUIStr& name, int32_t index, void* a, void* b);

class GDC : public GObject {
public:
    GDC() {}
    ~GDC() override;
    GDC(const GDC&) = delete;
    GDC& operator=(const GDC&) = delete;

    // Enumeration, for the layout editor's lists.
    virtual void EnumPalettes(GDCEnumHandleFunc callback, void* a, void* b) = 0;
    virtual void EnumFonts(GDCEnumHandleFunc callback, void* a, void* b) = 0;
    virtual void EnumFontFaces(GDCEnumNameFunc callback, void* a, void* b) = 0;
    virtual void EnumShapes(const GUIStr& file, GDCEnumNameFunc callback, void* a, void* b) = 0;
    virtual void EnumShapeFiles(GDCEnumNameFunc callback, void* a, void* b) = 0;
    virtual void EnumShapeFilesIndexed(GDCEnumIndexFunc callback, void* a, void* b) = 0;

    // Fonts.
    virtual uint32_t FindFont(const GUIStr& name) = 0;
    virtual GUIStr& GetFontName(GUIStr& out, uint32_t font) = 0;
    virtual uint32_t CreateFont(int32_t size, bool bold, bool italic, bool underline, bool dropShadow,
                                bool strikeOut, const GUIStr& face, const GUIStr& name, bool reuse) = 0;
    virtual GUIStr& QueryFontText(GUIStr& out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) = 0;
    // Every out pointer may be null.
    virtual bool GetFontInfo(uint32_t font, int32_t* size, bool* bold, bool* italic, bool* underline,
                             bool* dropShadow, bool* strikeOut, GUIStr* face, int32_t* pixelHeight,
                             float* scale) = 0;
    virtual bool SetFontInfo(uint32_t font, int32_t size, bool bold, bool italic, bool underline,
                             bool dropShadow, bool strikeOut, const GUIStr& face) = 0;
    virtual int SaveFont(const GUIStr& name) = 0;
    virtual uint32_t SelectFont(uint32_t font) = 0;
    virtual bool GetTextExtent(const GUIStr& text, GRect& out) = 0;
    virtual bool GetCharInfo(int32_t code, int32_t* outCode, int32_t* x, int32_t* y, int32_t* advance,
                             int32_t* lineA, int32_t* lineB) = 0;
    virtual int32_t GetFontHeight() = 0;

    // Palettes and colours.
    virtual uint32_t CreatePalette(const GColor* colors, uint32_t count, const GUIStr& name) = 0;
    virtual uint32_t FindPalette(const GUIStr& name) = 0;
    virtual GUIStr& GetPaletteName(GUIStr& out, uint32_t palette) = 0;
    virtual uint32_t SelectPalette(uint32_t palette) = 0;
    virtual void SetPaletteColor(uint32_t palette, uint32_t index, GColor color) = 0;
    virtual GColor GetPaletteColor(uint32_t palette, uint32_t index) = 0;
    virtual GColor& GetColor(GColor& out, uint32_t index) = 0;
    virtual int SavePalette(const GUIStr& name) = 0;

    // Shapes.
    virtual uint32_t CreateShape(uint32_t a, uint32_t b) = 0;
    virtual uint32_t LoadShape(const GUIStr& name) = 0;
    virtual uint32_t DuplicateShape(uint32_t shape) = 0;
    virtual GUIStr& GetShapeName(GUIStr& out, uint32_t shape) = 0;
    virtual bool GetShapeMetrics(uint32_t shape, GRect& size, GPoint& hotSpot) = 0;
    // Drops one reference; the references left (0 when the shape is gone, -1 for an unknown one).
    virtual int32_t ReleaseShape(uint32_t shape) = 0;
    // The texture the renderer draws a shape's image with; 0 when it has none.
    virtual uint32_t GetShapeTexture(uint32_t shape) {
        (void)shape;
        return 0;
    }

    // Animations: shape files whose shapes are frames. The slots keep their animation names;
    // for a shape file they mean:
    //   LoadAnim       loads a shape file          DuplicateAnim  locks one (+1, same handle)
    //   CreateAnim     creates one                 ReleaseAnim    releases one (-1 lock)
    //   GetFrameCount  its count of shapes         GetFrameShape  its shape at an index
    //   SetAnimFrame   replaces a shape in it      FindFrame      a shape's index by name
    //   IsAnimShape    a shape is one of its own
    // Likewise DuplicateShape locks a shape.
    virtual uint32_t LoadAnim(const GUIStr& name) = 0;
    virtual uint32_t DuplicateAnim(uint32_t anim) = 0;
    virtual uint32_t CreateAnim(uint32_t a, uint32_t b, uint32_t c) = 0;
    // As ReleaseShape.
    virtual int32_t ReleaseAnim(uint32_t anim) = 0;
    virtual bool GetFrameCount(uint32_t anim, int32_t& count) = 0;
    virtual uint32_t GetFrameShape(uint32_t anim, int32_t frame) = 0;
    virtual int SetAnimFrame(uint32_t anim, uint32_t shape, int32_t frame) = 0;
    virtual int32_t FindFrame(uint32_t anim, const GUIStr& name) = 0;
    virtual bool IsAnimShape(uint32_t anim, uint32_t shape) = 0;
    virtual GUIStr& GetAnimName(GUIStr& out, uint32_t anim) = 0;
    virtual float GetFrameRate(uint32_t anim, int32_t frame) = 0;

    // Drawing, in screen coordinates.
    virtual int DrawText(const GUIStr& text, int32_t x, int32_t y, GColor color, uint32_t flags) = 0;
    // Corners: the shape's top-left, top-right, bottom-right and bottom-left.
    virtual int DrawShapeQuad(uint32_t shape, const GPoint& a, const GPoint& b, const GPoint& c, const GPoint& d,
                              GColor color, int blend) = 0;
    virtual int DrawShapeTiled(uint32_t shape, const GRect& dest, GColor color, const GPoint& origin,
                               const GTexCoord& repeat, int blend) = 0;
    virtual int DrawShape(uint32_t shape, const GRect& dest, GColor color, int blend) = 0;
    virtual int DrawLine(const GPoint& from, const GPoint& to, GColor start, GColor end) = 0;
    virtual int DrawRectShaded(const GRect& r, GColor topLeft, GColor topRight, GColor bottomRight,
                               GColor bottomLeft, bool fill) = 0;
    virtual int DrawRect(const GRect& r, GColor color, bool fill) = 0;
    virtual int32_t GetPixelSize(int axis) = 0;

    // Cursor and the rest.
    virtual uint32_t SetCursor(uint32_t id) = 0;
    virtual GSize& GetCursorSize(GSize& out, uint32_t id) = 0;
    virtual uint32_t GetCursor() = 0;
    virtual int32_t CountNesting(bool enter) = 0;
    virtual int32_t Query() = 0;
    virtual void ReleaseAll() = 0;
    virtual int32_t Command(int32_t code, uint32_t a, uint32_t b) = 0;
    virtual uint32_t EditorQuery(uint32_t a, uint32_t b) = 0;
    virtual int32_t GetDisplayFrameRate() = 0;
    // The caret's blink phase: true while it shows.
    virtual bool IsCaretOn() = 0;
    virtual bool ResetCaret() = 0;

    // What every context shares.
    virtual GDC* MakeCurrent();
    virtual void ReleaseCurrent();
    // One frame of the tree: layout, then drawing.
    virtual void Render(GUI* root);
    virtual GDC* PushClip(const GRect& r);
    virtual GDC* PopClip();
    virtual const GRect& GetClipRect() const;
    virtual void ResetStacks();
    virtual GDC* PushView(const GRect& r);
    virtual GDC* PopView();
    // Nothing of the current view is left inside the clip.
    virtual bool IsClippedOut() const;
    virtual GDC3D* Get3D() { return nullptr; }
    virtual void DrawToolTip();
    // Forgets every loaded shape and shape file, so layouts loaded next start afresh.
    virtual void ResetShapes() {}
    // Saves what is on the screen under the name; a context that cannot keeps nothing.
    virtual int SaveScreen(const GUIStr&, uint32_t) { return 0; }

    const GRect& GetViewRect() const;
    bool AreStacksEmpty() const { return !mClipDepth && !mViewDepth; }
    uint32_t GetClipDepth() const { return mClipDepth; }
    uint32_t GetViewDepth() const { return mViewDepth; }

private:
    GRect mClipStack[GDC_STACK_DEPTH];
    uint32_t mClipDepth = 0;
    GRect mViewStack[GDC_STACK_DEPTH];
    uint32_t mViewDepth = 0;
};

// The current drawing context, or null.
GDC* GUI_GetDC();
// Renders the tree through the current context.
int GUI_Render(GUI* root);
// The "CLRS_" name of a palette index; empty for any other index.
GUIStr& GDC_GetColorName(GUIStr& out, uint32_t index);
