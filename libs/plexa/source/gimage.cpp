// Implements the image controls: boxes, bitmaps, animations, stretched bars, drag grips and a
// light bitmap control. Styles and members are loaded from and saved to a resource file, each
// class passing on to its base; layout then sets the bounds, and OnDraw turns styles and bounds
// into draw context calls. Events can swap the bitmap, animation, rotation or frame rate while
// running. GAnimImage owns a timer whose ticks step the frame, and GGripper builds on it to move
// its parent while it holds the mouse capture.
#define GUI_SOURCE "libs\\plexa\\source\\gimage"
#include "libs/plexa/include/gui/gimage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gtimer.h"

// The style tables pair flag names and help text with their bits for reading and writing. They are
// passed without a count, so the row with the null name must stay last.
const GIONameRow GImage_StyleTable[] = {
    {"IS_INHERITCOLOR", nullptr, IS_INHERITCOLOR},
    {nullptr, nullptr, 0},
};

const GIONameRow GImageBox_StyleTable[] = {
    {"IBS_FILL", "Fills with mColor", IBS_FILL},
    {"IBS_SHADOW", "Drop shadow, using CLRS_DROPSHADOW in palette", IBS_SHADOW},
    {"IBS_BUTTON", "Highlite and shadow edges, using CLRS_EDGESHADOW & CLRS_EDGEHILITE in palette", IBS_BUTTON},
    {"IBS_ETCHED", "Inverted button, using CLRS_EDGESHADOW & CLRS_EDGEHILITE", IBS_ETCHED},
    {"IBS_GOURAUD", "Set mColorUL to mColorBL for shading, ignores GUI.mColor", IBS_GOURAUD},
    {"IBS_X", "Draws x in center (DEBUG TOOL)", IBS_X},
    {"IBS_THINFRAME", "Draws thin frame, using CLRS_EDGE in palette", IBS_THINFRAME},
    {"IBS_THICKFRAME", "Draws thick frame, using CLRS_EDGE in palette", IBS_THICKFRAME},
    {nullptr, nullptr, 0},
};

const GIONameRow GStaticImage_StyleTable[] = {
    {"SIS_FLIPV", "flip image, happens before rotate", SIS_FLIPV},
    {"SIS_FLIPH", "flip image, happens before rotate", SIS_FLIPH},
    {"SIS_ROTATE90", "clockwise, happens before rotate", SIS_ROTATE90},
    {"SIS_ROTATE180", "clockwise", SIS_ROTATE180},
    {"SIS_ROTATE270", "clockwise", SIS_ROTATE270},
    {"SIS_SHAPE_OFFSET", "Uses xy offset from shape for mBounds", SIS_SHAPE_OFFSET},
    {"SIS_PRESERVE_YASPECT", "preserves y/x aspect when scaled", SIS_PRESERVE_YASPECT},
    {"SIS_PRESERVE_XASPECT", "preserves x/y aspect when scaled", SIS_PRESERVE_XASPECT},
    {"SIS_BLEND_ADD", "additive blend mode", SIS_BLEND_ADD},
    {"SIS_BLEND_ATTENUTATE", "attenuate blend mode", SIS_BLEND_ATTENUTATE},
    {"SIS_BLEND_MODUALTE", "modulate blend mode", SIS_BLEND_MODUALTE},
    {"SIS_NOXSCALE", "no width scaling of art", SIS_NOXSCALE},
    {"SIS_NOYSCALE", "no height scaling of art", SIS_NOYSCALE},
    {"SIS_TILE", "tile texture", SIS_TILE},
    {nullptr, nullptr, 0},
};

const GIONameRow GAnimImage_StyleTable[] = {
    {"AIS_NOLOOP", "animation does not loop", AIS_NOLOOP},
    {nullptr, nullptr, 0},
};

const GIONameRow GImageBar_StyleTable[] = {
    {"IBRS_VERTICAL", "vertical alignment", IBRS_VERTICAL},
    {nullptr, nullptr, 0},
};

const GIONameRow GGripper_StyleTable[] = {
    {"GRS_BRINGTOTOP", "brings parent to z top when activated", GRS_BRINGTOTOP},
    {nullptr, nullptr, 0},
};

namespace {

enum { CURSOR_GRIP = 15, CURSOR_GRIPPING = 16 };
// If none of these bits is set and mRotation is zero, GStaticImage draws a plain rectangle instead
// of a quad.
const uint32_t kTurns = SIS_FLIPV | SIS_FLIPH | SIS_ROTATE90 | SIS_ROTATE180 | SIS_ROTATE270;

// The blend styles exclude one another and the first match wins: additive together with modulate
// gives 1, and no blend style gives 0.
int BlendOf(uint32_t style) {
    if (style & SIS_BLEND_ADD) return 1;
    if (style & SIS_BLEND_ATTENUTATE) return 2;
    if (style & SIS_BLEND_MODUALTE) return 3;
    return 0;
}

// Turns frames per second into seconds per frame, so 10 gives 0.1. A rate of zero or below gives 0
// instead of a division by zero, and a period of 0 leaves the timer stopped.
float PeriodOf(float rate) { return rate > 0.0f ? 1.0f / rate : 0.0f; }

// Event parameters carry object addresses on this 32-bit build.
template <class T>
const T* Pointer(int p) {
    // Going through uint32_t first keeps an address with the top bit set from being sign-extended
    // should uintptr_t be wider than int.
    return reinterpret_cast<const T*>(static_cast<uintptr_t>(static_cast<uint32_t>(p)));
}

}  // namespace

// ---- GImage --------------------------------------------------------------------------------

// Images ignore input and take no tab focus.
GImage::GImage(GUI* parent) : GWidget(parent) { ModifyStyle(GS_HIDE | GS_TAB, GS_DISABLE); }

int GImage::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GImage.mImageStyle", mImageStyle, GImage_StyleTable, 0);
    return GWidget::LoadMembers(file);
}

int GImage::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GImage.mImageStyle", mImageStyle, GImage_StyleTable, 0);
    return GWidget::SaveMembers(file);
}

void GImage::BeginDraw(GDC* dc) {
    GWidget::BeginDraw(dc);
    // The parent's colour overwrites this object's own at each BeginDraw, so with IS_INHERITCOLOR
    // a colour set directly lasts until the next draw. Without a parent the own colour stays.
    if ((mImageStyle & IS_INHERITCOLOR) && GetParent()) SetColor(GetParent()->GetColor());
}

// ---- GImageBox -----------------------------------------------------------------------------

int GImageBox::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GImageBox.mBoxStyle", mBoxStyle, GImageBox_StyleTable, 0);
    GUI_ReadColor(file, "GImageBox.mColorUL", mColorUL, GColor());
    GUI_ReadColor(file, "GImageBox.mColorUR", mColorUR, GColor());
    GUI_ReadColor(file, "GImageBox.mColorBL", mColorBL, GColor());
    GUI_ReadColor(file, "GImageBox.mColorBR", mColorBR, GColor());
    return GImage::LoadMembers(file);
}

int GImageBox::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GImageBox.mBoxStyle", mBoxStyle, GImageBox_StyleTable, 0);
    // The corner colours matter to shaded boxes alone. A box saved without IBS_GOURAUD does not
    // write them, and LoadMembers then falls back to GColor() for all four.
    if (mBoxStyle & IBS_GOURAUD) {
        GUI_WriteColor(file, "GImageBox.mColorUL", mColorUL, GColor());
        GUI_WriteColor(file, "GImageBox.mColorUR", mColorUR, GColor());
        GUI_WriteColor(file, "GImageBox.mColorBL", mColorBL, GColor());
        GUI_WriteColor(file, "GImageBox.mColorBR", mColorBR, GColor());
    }
    return GImage::SaveMembers(file);
}

// The palette stays selected afterwards: the children drawn next use the same one.
void GImageBox::OnDraw(GDC* dc) {
    const GRect r = dc->GetViewRect();
    dc->SelectPalette(GetPalette());
    // The lambda returns by value, so the colour outlives the local c even if GetColor hands back
    // a reference to it.
    auto palette = [&](uint32_t index) {
        GColor c;
        return dc->GetColor(c, index);
    };
    // The shadow goes first, shifted by 2,2, so that the body drawn next covers all but its lower
    // right part.
    if (mBoxStyle & IBS_SHADOW)
        dc->DrawRect(r + GPoint(2, 2), palette(CLRS_DROPSHADOW), (mBoxStyle & (IBS_FILL | IBS_BUTTON)) != 0);
    const bool fill = (mBoxStyle & (IBS_FILL | IBS_ETCHED | IBS_BUTTON)) != 0;
    if (mBoxStyle & IBS_GOURAUD)
        dc->DrawRectShaded(r, mColorUL, mColorUR, mColorBR, mColorBL, fill);
    else
        dc->DrawRect(r, GetColor(), fill);
    // An empty rectangle gets no frame, edges or X; the body call above is still made.
    if (r.width && r.height) {
        GRect e = r;
        // Right() is x plus width, one past the last pixel. Taking off a pixel keeps the lines
        // inside the box: with a pixel size of 1, a box at 0 that is 10 wide has its right edge
        // drawn at 9.
        e.width -= dc->GetPixelSize(1);
        e.height -= dc->GetPixelSize(0);
        const GPoint tl(e.x, e.y), tr(e.Right(), e.y), br(e.Right(), e.Bottom()), bl(e.x, e.Bottom());
        auto line = [&](const GPoint& a, const GPoint& b, uint32_t index) {
            const GColor c = palette(index);
            dc->DrawLine(a, b, c, c);
        };
        // One frame style is drawn even if several are set, in the order thick, thin, then button
        // or etched. The thick frame is two outlines, the second one larger than the first, so it
        // reaches outside e.
        if (mBoxStyle & IBS_THICKFRAME) {
            const GColor edge = palette(CLRS_EDGE);
            dc->DrawRect(e, edge, false);
            e.Inflate(1);
            dc->DrawRect(e, edge, false);
        } else if (mBoxStyle & IBS_THINFRAME) {
            line(tr, br, CLRS_EDGE);
            line(tl, tr, CLRS_EDGE);
            line(bl, tl, CLRS_EDGE);
            line(br, bl, CLRS_EDGE);
        } else if (mBoxStyle & (IBS_BUTTON | IBS_ETCHED)) {
            // A button is light at the top and left and dark at the bottom and right; etched swaps
            // the two. With both bits set, IBS_BUTTON decides.
            const uint32_t lit = (mBoxStyle & IBS_BUTTON) ? CLRS_EDGEHILITE : CLRS_EDGESHADOW;
            const uint32_t dark = (mBoxStyle & IBS_BUTTON) ? CLRS_EDGESHADOW : CLRS_EDGEHILITE;
            line(tr, br, dark);
            line(tl, tr, lit);
            line(bl, tl, lit);
            line(br, bl, dark);
        }
        // The X stands apart from the frame choice and is drawn over whichever one was taken.
        if (mBoxStyle & IBS_X) {
            line(tl, br, CLRS_EDGE);
            line(tr, bl, CLRS_EDGE);
        }
    }
    GImage::OnDraw(dc);
}

// ---- GStaticImage --------------------------------------------------------------------------

int GStaticImage::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GStaticImage.mSIStyle", mSIStyle, GStaticImage_StyleTable, 0);
    GUI_ReadBitmap(file, "GStaticImage.mShape", mShape);
    GUI_ReadFloat(file, "GStaticImage.mTileX", mTileX, 1.0f);
    GUI_ReadFloat(file, "GStaticImage.mTileY", mTileY, 1.0f);
    return GImage::LoadMembers(file);
}

int GStaticImage::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GStaticImage.mSIStyle", mSIStyle, GStaticImage_StyleTable, 0);
    GUI_WriteBitmap(file, "GStaticImage.mShape", mShape);
    GUI_WriteFloat(file, "GStaticImage.mTileX", mTileX, 2, 1.0f);
    GUI_WriteFloat(file, "GStaticImage.mTileY", mTileY, 2, 1.0f);
    return GImage::SaveMembers(file);
}

// Works out new bounds from the bitmap's rectangle and sets them before the base layout runs.
// Shrinking to fit takes precedence over the aspect styles, and of those SIS_PRESERVE_YASPECT
// comes first.
void GStaticImage::OnLayout(uint32_t flags) {
    GRect b = GetBounds();
    const GRect s = GetBitmap().GetRect();
    if (flags & LAYOUT_SHRINKTOFIT) {
        // A quarter turn lays the shape on its side, so a 40 by 20 shape needs bounds of 20 by 40.
        const bool turned = (mSIStyle & (SIS_ROTATE90 | SIS_ROTATE270)) != 0;
        b.width = turned ? s.height : s.width;
        b.height = turned ? s.width : s.height;
    } else if (s.width && (mSIStyle & SIS_PRESERVE_YASPECT)) {
        // Multiplying before dividing keeps the integer result close: 80 wide with a 40 by 20
        // shape gives 80 * 20 / 40 = 40. The s.width test guards the division, as the s.height
        // test does below.
        b.height = b.width * s.height / s.width;
    } else if (s.height && (mSIStyle & SIS_PRESERVE_XASPECT)) {
        b.width = b.height * s.width / s.height;
    }
    if (mSIStyle & SIS_SHAPE_OFFSET) {
        b.x = s.x;
        b.y = s.y;
    }
    SetBounds(b);
    GImage::OnLayout(flags);
}

void GStaticImage::OnDraw(GDC* dc) {
    GImage::OnDraw(dc);
    GBitmap& shape = GetBitmap();
    if (!shape.GetHandle()) return;
    GRect r = dc->GetViewRect();
    const int blend = BlendOf(mSIStyle);
    const GRect s = shape.GetRect();
    // These replace the size of the view rectangle but keep its position, so the art stays at the
    // top left in its own size.
    if (mSIStyle & SIS_NOXSCALE) r.width = s.width;
    if (mSIStyle & SIS_NOYSCALE) r.height = s.height;
    // The tile counts are how often the shape fits the rectangle times mTileX and mTileY: 40 wide
    // with a 40 wide shape and mTileX 2 gives 2. The return comes before the corner work, so flips
    // and rotation have no effect on tiled art.
    if (mSIStyle & SIS_TILE) {
        if (s.width && s.height)
            dc->DrawShapeTiled(shape.GetHandle(), r, GetColor(), GPoint(0, 0),
                               GTexCoord(float(r.width) * mTileX / float(s.width),
                                         float(r.height) * mTileY / float(s.height)),
                               blend);
        return;
    }
    if (mRotation == 0.0f && !(mSIStyle & kTurns)) {
        dc->DrawShape(shape.GetHandle(), r, GetColor(), blend);
        return;
    }
    // From here on the shape's place is held as four screen corners. Flips swap them, mRotation
    // turns them, and the quarter turns at the end choose which corner each corner of the art goes
    // to.
    GPoint tl(r.x, r.y), tr(r.Right(), r.y), br(r.Right(), r.Bottom()), bl(r.x, r.Bottom());
    if (mSIStyle & SIS_FLIPV) {
        std::swap(tl, bl);
        std::swap(tr, br);
    }
    if (mSIStyle & SIS_FLIPH) {
        std::swap(tl, tr);
        std::swap(bl, br);
    }
    if (mRotation != 0.0f) {
        GPoint* corners[] = {&tl, &tr, &br, &bl};
        // The extremes give the centre in whatever order the flips left the corners. The halving
        // is in integers, so 10 and 51 give 30.
        int32_t minX = tl.x, maxX = tl.x, minY = tl.y, maxY = tl.y;
        for (GPoint* p : corners) {
            minX = std::min(minX, p->x);
            maxX = std::max(maxX, p->x);
            minY = std::min(minY, p->y);
            maxY = std::max(maxY, p->y);
        }
        const GPoint centre((minX + maxX) / 2, (minY + maxY) / 2);
        // The angle is in degrees, negated so that positive values turn clockwise with y pointing
        // down. At 90, c is 0 and sn is -1, so an offset of (-20,-10) from the centre becomes
        // (10,-20).
        const double a = -double(mRotation) / 360.0 * 2.0 * 3.14159265358979323846;
        const double c = std::cos(a), sn = std::sin(a);
        for (GPoint* p : corners) {
            const double x = p->x - centre.x, y = p->y - centre.y;
            *p = GPoint(int32_t(std::lround(x * c + y * sn)) + centre.x, int32_t(std::lround(y * c - x * sn)) + centre.y);
        }
    }
    const uint32_t h = shape.GetHandle();
    // The quad takes the places of the art's top left, top right, bottom right and bottom left.
    // Turning by 90 starts the list at tr, so the art's top left lands there. The rectangle itself
    // is not turned, which is why OnLayout swaps width and height for the quarter turns. If
    // several turn bits are set, the smallest angle wins.
    if (mSIStyle & SIS_ROTATE90)
        dc->DrawShapeQuad(h, tr, br, bl, tl, GetColor(), blend);
    else if (mSIStyle & SIS_ROTATE180)
        dc->DrawShapeQuad(h, br, bl, tl, tr, GetColor(), blend);
    else if (mSIStyle & SIS_ROTATE270)
        dc->DrawShapeQuad(h, bl, tl, tr, br, GetColor(), blend);
    else
        dc->DrawShapeQuad(h, tl, tr, br, bl, GetColor(), blend);
}

int GStaticImage::EventProc(int id, int p1, int p2) {
    if (id == IEVENT_SETTRANSFORM) {
        // The angle arrives as 16.16 fixed point, since event parameters are integers: 90 * 65536
        // means 90 degrees.
        mRotation = float(p1) / 65536.0f;
        return 1;
    }
    if (id == IEVENT_SETBITMAP) {
        // A null pointer releases the bitmap. Otherwise p1 must point to a GBitmap that is alive
        // during the call.
        if (!p1)
            GetBitmap().Release();
        else
            GetBitmap() = *Pointer<GBitmap>(p1);
        return 1;
    }
    return GImage::EventProc(id, p1, p2);
}

// ---- GAnimImage ----------------------------------------------------------------------------

// The timer is made stopped; a frame rate starts it.
GAnimImage::GAnimImage(GUI* parent) : GStaticImage(parent) { mTimerId = GUI_SetTimer(GetHandle(), 0.0f); }

GAnimImage::~GAnimImage() {
    if (mTimerId) GUI_KillTimer(mTimerId);
}

// The base members come first. The rate goes through SetFPS rather than straight into mFPS, so the
// timer gets its period and a negative rate is refused. The animation must be read before its
// default frame can be selected.
int GAnimImage::LoadMembers(GResourceFile* file) {
    const int result = GStaticImage::LoadMembers(file);
    float rate = 0.0f;
    GUI_ReadFloat(file, "GAnimImage.mFPS", rate, 0.0f);
    GUI_ReadAnim(file, "GAnimImage.mAnim", mAnim);
    GUI_ReadInt(file, "GAnimImage.mDefaultFrame", mDefaultFrame, 0);
    GUI_ReadFlags(file, "GAnimImage.mAnimStyle", mAnimStyle, GAnimImage_StyleTable, 0);
    SetFPS(rate);
    mAnim.SetFrame(mDefaultFrame);
    return result;
}

int GAnimImage::SaveMembers(GResourceFile* file) {
    GUI_WriteFloat(file, "GAnimImage.mFPS", mFPS, 2, 0.0f);
    GUI_WriteAnim(file, "GAnimImage.mAnim", mAnim);
    GUI_WriteInt(file, "GAnimImage.mDefaultFrame", mDefaultFrame, 0);
    GUI_WriteFlags(file, "GAnimImage.mAnimStyle", mAnimStyle, GAnimImage_StyleTable, 0);
    return GStaticImage::SaveMembers(file);
}

// A negative rate is ignored and the old one stays. Zero is accepted and stops the timer.
void GAnimImage::SetFPS(float rate) {
    if (rate < 0.0f) return;
    GUI_SetTimerPeriod(mTimerId, PeriodOf(rate));
    mFPS = rate;
}

// Pausing changes its own bit and leaves the direction bit in the same mPlayState alone. The timer
// is not touched; OnTimer returns early while the bit is set.
void GAnimImage::Pause(bool on) { mPlayState = on ? (mPlayState | PLAY_PAUSED) : (mPlayState & ~uint32_t(PLAY_PAUSED)); }

void GAnimImage::SetReverse(bool on) {
    mPlayState = on ? (mPlayState | PLAY_REVERSE) : (mPlayState & ~uint32_t(PLAY_REVERSE));
}

// Hidden, the image holds its frame although the timer runs on.
void GAnimImage::OnTimer(uint32_t id) {
    if (id != mTimerId || !IsVisibleInTree() || mFPS == 0.0f || (mPlayState & PLAY_PAUSED)) return;
    const int32_t n = mAnim.GetFrameCount();
    int32_t f = mAnim.GetCurrentFrame();
    float rate = mAnim.GetFrameRate(f);
    // A frame without a rate of its own uses mFPS. An mFPS of zero has already stopped the step
    // above, even for frames that have their own rate.
    if (rate == 0.0f) rate = mFPS;
    f += (mPlayState & PLAY_REVERSE) ? -1 : 1;
    // With 4 frames, stepping on from 3 gives 4, which loops to 0 or with AIS_NOLOOP stays at 3.
    // Stepping back from 0 gives -1, which loops to 3 or stays at 0.
    if (f < 0) f = (mAnimStyle & AIS_NOLOOP) ? 0 : n - 1;
    if (f >= n) f = (mAnimStyle & AIS_NOLOOP) ? n - 1 : 0;
    mAnim.SetFrame(f);
    GUI_SetTimerPeriod(mTimerId, PeriodOf(rate));
}

// An animation without frames has nothing to wrap around.
void GAnimImage::NextFrame(bool wrap, int32_t step) {
    const int32_t n = mAnim.GetFrameCount();
    if (step == 0 || n == 0) return;
    int32_t f = mAnim.GetCurrentFrame() + step;
    // Wrapping keeps the remainder: from frame 2 of 4, a step of 5 gives 7 % 4 = 3. Without wrap
    // the result stops at the last frame. The test for n above also keeps the modulo from dividing
    // by zero.
    f = wrap ? f % n : std::min(f, n - 1);
    mAnim.SetFrame(f);
}

void GAnimImage::PrevFrame(bool wrap, int32_t step) {
    if (step == 0) return;
    int32_t f = mAnim.GetCurrentFrame() - step;
    // With wrap, a step to below 0 lands on the last frame however far it went; without it, on
    // frame 0.
    if (f < 0 && wrap)
        f = mAnim.GetFrameCount() - 1;
    else
        f = std::max(f, 0);
    mAnim.SetFrame(f);
}

int GAnimImage::EventProc(int id, int p1, int p2) {
    switch (id) {
    case IEVENT_SETBITMAP:
        // Unlike in GStaticImage, a null bitmap changes nothing here, though the event still
        // counts as handled. A real one replaces the whole animation, which is released before its
        // frame bitmap is assigned.
        if (p1) {
            mAnim.Release();
            mAnim.GetFrameBitmap() = *Pointer<GBitmap>(p1);
        }
        return 1;
    case IEVENT_SETANIM:
        if (p1) mAnim = *Pointer<GAnim>(p1);
        return 1;
    // The rate is 16.16 fixed point, like the angle of IEVENT_SETTRANSFORM.
    case IEVENT_SETFPS: SetFPS(float(p1) / 65536.0f); return 1;
    case IEVENT_SETFRAME: mAnim.SetFrame(p1); return 1;
    case IEVENT_GETFRAMECOUNT: return mAnim.GetFrameCount();
    default: return GStaticImage::EventProc(id, p1, p2);
    }
}

// ---- GImageBar -----------------------------------------------------------------------------

int GImageBar::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GImageBar.mIBarStyle", mIBarStyle, GImageBar_StyleTable, 0);
    return GImage::LoadMembers(file);
}

int GImageBar::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GImageBar.mIBarStyle", mIBarStyle, GImageBar_StyleTable, 0);
    return GImage::SaveMembers(file);
}

GUIStr GImageBar::GetHelp() const {
    GUIStr help(
        "-----------GImageBar-------------\nstretches middle between head and tail\n     controls visibility "
        "mTabView (sibling) with current check state\n          <HEAD>  top or left object\n          <MIDDLE>  "
        "stretched object\n          <TAIL>  bottom or right object\n\n");
    help.Append(GImage::GetHelp());
    return help;
}

// The parts are looked up by name once, so they must exist and carry their names before the bar
// begins. DoLayout then works from the stored handles.
void GImageBar::OnBegin() {
    mHead = FindChildHandle("<HEAD>");
    mMiddle = FindChildHandle("<MIDDLE>");
    mTail = FindChildHandle("<TAIL>");
    GImage::OnBegin();
}

// Placed after the pass, so the new bounds show from the next frame.
void GImageBar::DoLayout(GDC* dc) {
    GImage::DoLayout(dc);
    // Handles are turned into pointers anew on each layout, and a part that is not found is
    // skipped.
    GUI* head = FindChildByHandle(mHead);
    GUI* middle = FindChildByHandle(mMiddle);
    GUI* tail = FindChildByHandle(mTail);
    const GRect k = GetClientRect();
    GRect h = head ? head->GetBounds() : GRect(), m = middle ? middle->GetBounds() : GRect(),
          t = tail ? tail->GetBounds() : GRect();
    // Head and tail are put at the two ends first, because the middle is measured from them. In a
    // bar 200 wide with a head of 20 and a tail of 30, the tail starts at 170 and the middle runs
    // from 20 with a width of 150. The size across the bar is left alone.
    if (mIBarStyle & IBRS_VERTICAL) {
        h.y = k.y;
        t.y = k.Bottom() - t.height;
        m.y = h.Bottom();
        m.height = t.y - h.Bottom();
    } else {
        h.x = k.x;
        t.x = k.Right() - t.width;
        m.x = h.Right();
        m.width = t.x - h.Right();
    }
    if (head) head->SetBounds(h);
    if (middle) middle->SetBounds(m);
    if (tail) tail->SetBounds(t);
}

// ---- GGripper ------------------------------------------------------------------------------

// A gripper takes the mouse but never the keyboard focus.
GGripper::GGripper(GUI* parent) : GAnimImage(parent) { ModifyStyle(GS_DISABLE | GS_TAB, GS_NOFOCUS); }

int GGripper::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "GGripper.mGripperStyle", mGripperStyle, GGripper_StyleTable, 0);
    return GAnimImage::LoadMembers(file);
}

int GGripper::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "GGripper.mGripperStyle", mGripperStyle, GGripper_StyleTable, 0);
    return GAnimImage::SaveMembers(file);
}

bool GGripper::OnSetCursor(GDC* dc) {
    // The capture is what marks a drag: OnMouseDown takes it, OnMouseUp gives it back, and the
    // cursor and OnMouseMove go by it.
    dc->SetCursor(HasCapture() ? CURSOR_GRIPPING : CURSOR_GRIP);
    return true;
}

bool GGripper::OnMouseDown(int button, uint32_t modifiers) {
    if (button != 0) return GAnimImage::OnMouseDown(button, modifiers);
    if ((mGripperStyle & GRS_BRINGTOTOP) && GetParent()) GetParent()->BringToTop();
    SetCapture();
    return true;
}

bool GGripper::OnMouseMove(const GPoint& move, uint32_t modifiers) {
    if (!HasCapture() || !GetParent()) return GAnimImage::OnMouseMove(move, modifiers);
    // The move is a distance since the last one, not a position, so it is added to the parent's
    // place. The gripper goes along as its child.
    GetParent()->OffsetPosition(move);
    return true;
}

bool GGripper::OnMouseUp(int button, uint32_t modifiers) {
    // A release without the capture did not end a drag begun here, so it goes to the base class.
    if (button != 0 || !HasCapture()) return GAnimImage::OnMouseUp(button, modifiers);
    ReleaseCapture();
    return true;
}

// ---- GSimpleImage --------------------------------------------------------------------------

GSimpleImage::GSimpleImage(GUI* parent) : GUI(parent) { ModifyStyle(GS_HIDE | GS_TAB, GS_DISABLE); }

int GSimpleImage::LoadMembers(GResourceFile* file) {
    GUI_ReadBitmap(file, "GSimpleImage.mShape", mShape);
    return GUI::LoadMembers(file);
}

int GSimpleImage::SaveMembers(GResourceFile* file) {
    GUI_WriteBitmap(file, "GSimpleImage.mShape", mShape);
    return GUI::SaveMembers(file);
}

void GSimpleImage::OnLayout(uint32_t flags) {
    // Without a shape the bounds stay as they are, so an empty image does not shrink to nothing.
    if ((flags & LAYOUT_SHRINKTOFIT) && mShape.GetHandle()) {
        GRect b = GetBounds();
        b.width = mShape.GetRect().width;
        b.height = mShape.GetRect().height;
        SetBounds(b);
    }
    GUI::OnLayout(flags);
}

void GSimpleImage::OnDraw(GDC* dc) {
    // The shape is stretched over the whole view rectangle with blend 0, the value BlendOf gives
    // for no blend style.
    if (mShape.GetHandle()) dc->DrawShape(mShape.GetHandle(), dc->GetViewRect(), GetColor(), 0);
}

int GSimpleImage::EventProc(int id, int p1, int p2) {
    if (id == IEVENT_SETBITMAP) {
        // Null releases the shape, as in GStaticImage.
        if (!p1)
            mShape.Release();
        else
            mShape = *Pointer<GBitmap>(p1);
        return 1;
    }
    return GUI::EventProc(id, p1, p2);
}
