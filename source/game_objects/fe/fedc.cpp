#include "source/game_objects/fe/fedc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/win.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/feshapefile.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/utilities/debug_console/profiler.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace {

const char kSourceFile[] = "source\\game_objects\\fe\\fedc.cpp";

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The caret blinks alike in every context.
bool gCaretOff = false;
int32_t gCaretToggleTick = 0;

// The front end, when the systems run.
FE* FrontEndIfAny() { return systemManager() ? frontEnd() : nullptr; }

// The display's pace, as its vertical blank would keep it: a frame presents a sixtieth of a
// second after the one before, waiting only for what is left of that; a frame that took longer
// goes at once, and the pace starts again from it.
constexpr uint64_t kFrameNs = 1000000000ull / 60;
uint64_t gLastFrameNs = 0;

void KeepDisplayPace() {
    const uint64_t due = gLastFrameNs + kFrameNs;
    const uint64_t now = Clock::NowNs();
    if (now < due) {
        Clock::WaitUntilNs(due);
        gLastFrameNs = due;
    } else {
        gLastFrameNs = now;
    }
}

bool HasArea(const GRect& r) { return r.width != 0 && r.height != 0; }

void ConfigureState(Vexl::GeoPrimState& state, bool textured, uint32_t blendMode) {
    state.SetShading(Vexl::S_GOURAUD);
    state.SetTextureEnable(textured);
    state.SetAlphaTestEnable(false);
    state.SetAlphaBlendMode(blendMode);
    state.SetTransparencyMethod(Vexl::TM_ALPHA);
    state.SetCullEnable(false);
    state.SetDepthTestMethod(Vexl::DTM_ALWAYS);
}

}  // namespace

FEDC::FEDC(Vexl::RenderContext* rc) : mRenderContext(rc) {
    std::copy(kIdentity, kIdentity + 16, mViewMatrix);
    if (!rc) return;
    SetupDefaultFont();
    mViewPort = rc->NewViewPort();
    if (mViewPort) {
        mViewPort->SetOrthographic(1.0f, 1.0f, 1300.0f);
        mViewPort->SetViewMatrix(mViewMatrix);
    }
    SetupPrimitiveStates();
}

FEDC::~FEDC() {
    DeleteShapes();
    if (mRenderContext && mViewPort) mRenderContext->DeleteViewPort(mViewPort);
    mViewPort = nullptr;
}

void FEDC::SetupPrimitiveStates() {
    ConfigureState(mGeoUntextured, false, Vexl::ABM_BLEND);
    ConfigureState(mGeoBlend, true, Vexl::ABM_BLEND);
    ConfigureState(mGeoAdditive, true, Vexl::ABM_ADD);
    mDrawTextured.Init();
    mDrawTextured.SetMatrix(kIdentity);
    if (gpVexlSingleDraw) gpVexlSingleDraw->SetMatrix(kIdentity);
}

// ---- resources ------------------------------------------------------------------------------

GUIStr& FEDC::QueryFontText(GUIStr& out, uint32_t, uint32_t, uint32_t, uint32_t) {
    out = "";
    return out;
}

void FEDC::Reload() {
    ClearFonts();
    ClearPalettes();
    DeleteShapes();
    LoadFonts();
    LoadPalettes();
}

// ---- untextured primitives ---------------------------------------------------------------------

// Lines, rectangles and shapes wait while the full-screen window has no focus.
bool FEDC::CanDraw() { return mRenderContext && gpVexlSingleDraw && !WaitForFocusSwitch() && ApplyClip(); }

void FEDC::ToClip(float* out, const GPoint& pixel) const {
    FE_ToClipSpace(out, float(pixel.x), float(pixel.y), float(mAppliedClip.x), float(mAppliedClip.y),
                   float(mAppliedClip.width), float(mAppliedClip.height));
}

void FEDC::DrawScreenLine(const GPoint& a, const GPoint& b, GColor ca, GColor cb) {
    float pa[4], pb[4];
    uint32_t colourA, colourB;
    ToClip(pa, a);
    ToClip(pb, b);
    gpVexlSingleDraw->SetGeoPrimState(mGeoUntextured);
    gpVexlSingleDraw->SetMatrix(kIdentity);
    gpVexlSingleDraw->Begin(Vexl::PT_LINESTRIP);
    gpVexlSingleDraw->AddVertex(pa, *FE_ToVexlColour(&colourA, ca));
    gpVexlSingleDraw->AddVertex(pb, *FE_ToVexlColour(&colourB, cb));
    gpVexlSingleDraw->End();
    gpVexlSingleDraw->Submit();
}

// Corner colours clockwise from the top-left; the strip takes them top-left, top-right,
// bottom-left, bottom-right.
void FEDC::DrawShadedQuad(const GRect& r, GColor c0, GColor c1, GColor c2, GColor c3) {
    const GPoint corners[4] = {GPoint(r.x, r.y), GPoint(r.x + r.width, r.y), GPoint(r.x, r.y + r.height),
                               GPoint(r.x + r.width, r.y + r.height)};
    const GColor colours[4] = {c0, c1, c3, c2};
    gpVexlSingleDraw->SetGeoPrimState(mGeoUntextured);
    gpVexlSingleDraw->SetMatrix(kIdentity);
    gpVexlSingleDraw->Begin(Vexl::PT_TRIANGLESTRIP);
    for (int i = 0; i < 4; ++i) {
        float p[4];
        uint32_t colour;
        ToClip(p, corners[i]);
        gpVexlSingleDraw->AddVertex(p, *FE_ToVexlColour(&colour, colours[i]));
    }
    gpVexlSingleDraw->End();
    gpVexlSingleDraw->Submit();
}

int FEDC::DrawLine(const GPoint& from, const GPoint& to, GColor start, GColor end) {
    if (!CanDraw()) return 0;
    DrawScreenLine(GUI_ViewToScreen(from), GUI_ViewToScreen(to), start, end);
    return 1;
}

int FEDC::DrawRectShaded(const GRect& r, GColor topLeft, GColor topRight, GColor bottomRight, GColor bottomLeft,
                         bool fill) {
    if (r.width == 0 && r.height == 0) return 0;
    if (!CanDraw()) return 0;
    const GRect s = GUI_ViewToScreen(r);
    if (fill) {
        DrawShadedQuad(s, topLeft, topRight, bottomRight, bottomLeft);
        return 1;
    }
    // The outline lies inside the rectangle: its right and bottom lines one width in.
    const int32_t right = s.x + s.width - mLineWidth;
    const int32_t bottom = s.y + s.height - mLineWidth;
    DrawScreenLine(GPoint(s.x, s.y), GPoint(right, s.y), topLeft, topRight);
    DrawScreenLine(GPoint(right, s.y), GPoint(right, bottom), topRight, bottomRight);
    DrawScreenLine(GPoint(right, bottom), GPoint(s.x, bottom), bottomRight, bottomLeft);
    DrawScreenLine(GPoint(s.x, bottom), GPoint(s.x, s.y), bottomLeft, topLeft);
    return 1;
}

int FEDC::DrawRect(const GRect& r, GColor color, bool fill) { return DrawRectShaded(r, color, color, color, color, fill); }

int32_t FEDC::GetPixelSize(int) { return mLineWidth; }

// ---- clip ------------------------------------------------------------------------------------

bool FEDC::ApplyClip() {
    const GRect clip = GUI_ViewToScreen(GetClipRect() & GUI_GetViewRect());
    if (clip != mAppliedClip) {
        if (HasArea(clip) && mViewPort) {
            // The view can only be reshaped outside its begin and end.
            const bool inView = mViewPort->IsInView();
            if (inView) mViewPort->EndView();
            mViewPort->SetShape(float(clip.x), float(clip.y), float(clip.width), float(clip.height), mDepthMin,
                                mDepthMax);
            if (inView) mViewPort->BeginView();
        }
        mAppliedClip = clip;
    }
    return HasArea(clip);
}

// ---- cursor, caret and the rest ----------------------------------------------------------------

uint32_t FEDC::SetCursor(uint32_t id) {
    const uint32_t previous = mCursor;
    mCursor = id;
    return previous;
}

// 32 pixels each way, in view units.
GSize& FEDC::GetCursorSize(GSize& out, uint32_t) {
    float scaleX = 1.0f, scaleY = 1.0f;
    GUI_GetViewScale(&scaleX, &scaleY);
    out.cx = int32_t(std::lround(32.0f * (1.0f / scaleX)));
    out.cy = int32_t(std::lround(32.0f * (1.0f / scaleY)));
    return out;
}

uint32_t FEDC::GetCursor() { return mCursor; }

int32_t FEDC::CountNesting(bool enter) {
    mCursorShowCount += enter ? 1 : -1;
    return mCursorShowCount;
}

int32_t FEDC::Query() { return 0; }
uint32_t FEDC::EditorQuery(uint32_t, uint32_t) { return 0; }
int32_t FEDC::GetDisplayFrameRate() { return mFrameRate; }

int32_t FEDC::Command(int32_t code, uint32_t a, uint32_t b) {
    switch (code) {
        case 1: ApplyClip(); return 0;
        case 5:
            if (a) ApplyClip();
            if (mViewPort) mViewPort->BeginView();
            return 1;
        case 6:
            if (mViewPort) mViewPort->EndView();
            return 1;
        case 7: return int32_t(GetShapeTexture(a, reinterpret_cast<GTexCoord*>(uintptr_t(b))));
        case 8:
            // 16.16 fixed point; used at the next reshape.
            mDepthMin = float(int32_t(a)) / 65536.0f;
            mDepthMax = float(int32_t(b)) / 65536.0f;
            return 0;
        default: return 0;
    }
}

// Shown for two blink periods, hidden for one; always shown without a blink time.
bool FEDC::IsCaretOn() {
    const int32_t period = GUI_SecondsToTicks(float(GetCaretBlinkTime()) / 1000.0f);
    if (period == 0) return true;
    const int32_t now = TIMER_ticks();
    if (now - gCaretToggleTick >= 0) {
        gCaretOff = !gCaretOff;
        gCaretToggleTick = now + (gCaretOff ? period : 2 * period);
    }
    return !gCaretOff;
}

bool FEDC::ResetCaret() {
    gCaretOff = true;
    gCaretToggleTick = TIMER_ticks();
    return true;
}

GColor FEDC::GetClearColor() {
    SystemManager* systems = systemManager();
    VehicleManager* vehicles = systems ? systems->GetVehicleManager() : nullptr;
    return GColor(vehicles && vehicles->IsSimpleModelMode() ? 0xFF000000u : 0xFF3A4D3Au);
}

// ---- the frame ---------------------------------------------------------------------------------

void FEDC::Render(GUI* root) {
    if (!mRenderContext || !root) return;
    FE* fe = FrontEndIfAny();
    // A race with a pending result ends at its next idle pass and draws nothing more; the pass
    // still keeps the display's pace, or the loop would spin without the clock moving to it.
    if (fe && fe->mRaceDrawContext && fe->GetMode() != 0) {
        KeepDisplayPace();
        return;
    }
    // A dialog that has ended is not drawn again.
    if (root == GUI_GetModal() && root->GetExitCode() != 0) return;
    BeginFrame();
    GDC::Render(root);
    EndFrame();
    VexlInit_OnFocusRegained();
    EndFrameAfterFocusSwitch();
}

// A render context that changed size remaps the GUI onto it and bounds the mouse by it.
void FEDC::ResizeScreenSpace() {
    float w = 0.0f, h = 0.0f;
    mRenderContext->GetSize(&w, &h);
    const GRect screen(0, 0, int32_t(w), int32_t(h));
    if (screen == GUI_GetScreenRect()) return;
    FE* fe = FrontEndIfAny();
    const GRect* space = fe ? fe->GetViewSpace() : nullptr;
    GUI_SetViewMapping(space && HasArea(*space) ? *space : GUI_GetViewRect(), screen);
    if (MOUSEinitialized) MOUSE_setrange(0, 0, 0, screen.width, screen.height, 255);
}

// The clip and view stacks are empty between frames; a frame that leaves them otherwise is
// reported and its stacks emptied.
void FEDC::ValidateClip() {
    if (!AreStacksEmpty()) Crt_Assert("ValidateClip()", kSourceFile, __LINE__);
}

// The newest duration joins the history; entries not yet written count as one tick.
void FEDC::MeasureFrame() {
    const int32_t now = TIMER_ticks();
    int32_t sum = 0;
    for (int i = 0; i < kFrameHistory - 1; ++i) {
        mFrameTimes[i] = mFrameTimes[i + 1];
        sum += mFrameTimes[i] ? mFrameTimes[i] : 1;
    }
    mFrameTimes[kFrameHistory - 1] = now - mLastTick;
    sum += mFrameTimes[kFrameHistory - 1] ? mFrameTimes[kFrameHistory - 1] : 1;
    mLastTick = now;
    mFrameRate = sum > 0 ? int32_t(TIMERhz) * kFrameHistory / sum : 0;
}

void FEDC::BeginFrame() {
    if (!mRenderContext) return;
    if (gLevelFault) {
        WriteCrashMarker();
        std::exit(0);
    }
    ResizeScreenSpace();
    ValidateClip();
    MeasureFrame();
    OnFrameStart();
    ResetStacks();
    mAppliedClip = GRect(0, 0, 0, 0);
    const GRect& screen = GUI_GetScreenRect();
    uint32_t clear;
    FE_ToVexlColour(&clear, GetClearColor());
    if (mViewPort) {
        mViewPort->SetShape(float(screen.x), float(screen.y), float(screen.width), float(screen.height), 0.0f, 1.0f);
        mViewPort->SetClearColour(clear);
    }
    mRenderContext->BeginFrame();
    if (!mViewPort) return;
    mViewPort->BeginView();
    if (mClearOnBegin) mViewPort->ClearViewPort(3);
}

void FEDC::DrawOverlays() { DrawToolTip(); }

// With the option "uimem", the free memory of the front end's classes over the screen.
void FEDC::DrawMemoryReadout() {
    const uint32_t font = FindFont("Xhud speed");
    if (!font) return;
    SelectFont(font);
    DrawRect(GRect(35, 35, 640, GetFontHeight() + 5), GColor(0xFF000000u), true);
    char text[96];
    std::snprintf(text, sizeof text, "Free: MB_UI %d,  MB_GUI %d", int(MEMCLASS_largestfree(CLASS_UI)),
                  int(MEMCLASS_largestfree(MB_GUI)));
    DrawText(text, 40, 40, GColor(0xFFFF7F00u), 0);
}

void FEDC::EndFrame() {
    if (!mRenderContext) return;
    if (ArgManager::IsSet(ARG_UIMEM)) DrawMemoryReadout();
    // The first shape goes through the textured drawer every frame, as one invisible pixel
    // outside the view.
    if (FEShape* first = mShapes.GetCount() ? static_cast<FEShape*>(mShapes.GetAt(0)) : nullptr)
        DrawShape(first->GetHandle(), GRect(-5, -5, 1, 1), GColor(0x00FFFFFFu), 0);
    ApplyClip();
    DrawOverlays();
    ValidateClip();
    ResetStacks();
    if (mViewPort && mViewPort->IsInView()) mViewPort->EndView();
    VexlRender_DrawDebugOverlays();
    // The frame is shown at the display's next turn, as a present waiting for the vertical blank
    // would show it; the drawing queued so far goes on meanwhile.
    KeepDisplayPace();
    {
        static ProfileTimer timer(PROFILE_CATEGORY_RENDER, "Present");
        ProfileScope scope(&timer);
        mRenderContext->EndFrame();
    }
    SetCursor(1);
}
