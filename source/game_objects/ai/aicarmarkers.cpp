// Beside the driving: the cabinet's shifter watch, the markers and locators drawn above cars and
// the AI debug text of a car.
#include <cmath>
#include <cstdio>

#include "cmn/tarn/font.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/cabinet/qxminputraw.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/ui/texfont.h"
#include "source/sim/network/client.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/aidebugdraw.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendercontext.h"

namespace AI {

namespace {

// Takes over shifting when the local player's shifter seems stuck or idle, and draws overlays for
// cars: a textured locator, a coloured marker and lines of debug text. The shifter watch is a
// small state machine stepped by repeated calls, with its state in one object shared by all cars.
// Locators need loadLocatorTextures to have succeeded first, since drawLocator draws nothing while
// m_pDC is null. Locator and marker both turn the car's position into a depth from the active
// camera, drop it when out of range, build corners along the camera's axes and flip them into
// renderer coordinates.
const uint32_t kShiftUp = QXM_BUTTON_SHIFTUP;      // 0x80000
const uint32_t kShiftDown = QXM_BUTTON_SHIFTDOWN;  // 0x40000
const uint32_t kShifterWatchMs = 10000;
const int kFirstForwardGear = 2;

// Without a network client this does nothing, so callers need not check for one.
void TellClient(uint8_t forced) {
    if (Client* c = client()) c->SetForcedAutomatic(forced);
}

// ---- locator images ----

enum { kNumLocatorImages = 13 };
const char kLocatorAtlas[] = "QXM_LOCATORS.TGA";
const char* const kLocatorNames[kNumLocatorImages] = {"ppp1", "ppp2", "ppp3", "ppp4", "ppp5", "ppp6", "ppp7",
                                                      "ppp8", "ppp9", "pp10", "pp11", "pp12", "blnk"};
// Null until the images have been loaded. It gates both ways: loading stops early once it is set,
// and drawing is skipped until then.
GDC* m_pDC = nullptr;
// Shape handles from LoadShape, 0 where none is held. They are turned into textures only at draw
// time, through GetShapeTexture.
uint32_t m_aLocatorTexture[kNumLocatorImages] = {};
// A missing GUI or context is reported once; the images are tried again every tick.
bool gLocatorReported = false;

// Where a car is seen from the view's camera: the camera's axes, and the depth of the point
// along the camera's backward axis (negative in front of the camera). Simulation coordinates.
struct ViewFrame {
    float position[3];
    float right[3];
    float up[3];
    float backward[3];
};

// Returns false without touching the frame when there is no view or no active camera, so callers
// must not read it then.
bool GetViewFrame(SSCameraDirector* view, ViewFrame* frame) {
    camera* cam = view ? view->GetActiveCamera() : nullptr;
    if (!cam) return false;
    float m[9];
    cam->GetOrientationMatrix(m);
    const Vec3& p = cam->GetPosition();
    for (int k = 0; k < 3; ++k) {
        frame->position[k] = p[k];
        frame->right[k] = m[k];
        frame->up[k] = m[3 + k];
        // The third row points forward, so it is negated to give the backward axis.
        frame->backward[k] = -m[6 + k];
    }
    return true;
}

// Projects the offset from the camera onto its backward axis. A camera at the origin looking along
// +z has backward (0, 0, -1), so a point at z 50 gives -50.
float Depth(const ViewFrame& frame, const float* p) {
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) d += (p[k] - frame.position[k]) * frame.backward[k];
    return d;
}

// Accepts points 2 to 240 units in front of the camera. A depth of -50 passes; -1 is too near, and
// anything behind the camera is positive and fails.
bool InMarkerRange(float depth) { return depth >= -240.0f && depth <= -2.0f; }

// A simulation-coordinate point into the renderer's world coordinates.
void ToWorld(const float* sim, float* out) {
    out[0] = sim[0];
    out[1] = sim[1];
    out[2] = -sim[2];
}

const Vexl::GeoPrimState* MarkerState() {
    // Built on the first call and shared afterwards. Culling is off, so a triangle shows whatever
    // its winding, and blending lets the marker's alpha take effect.
    static const Vexl::GeoPrimState* state = [] {
        static Vexl::GeoPrimState s;
        s.SetPrimitiveType(Vexl::PT_TRIANGLELIST);
        s.SetTextureEnable(false);
        s.SetShading(Vexl::S_GOURAUD);
        s.SetAlphaTestEnable(false);
        s.SetAlphaBlendMode(Vexl::ABM_BLEND);
        s.SetTransparencyMethod(Vexl::TM_ALPHA);
        s.SetCullEnable(false);
        return &s;
    }();
    return state;
}

void SetZWrites(bool on) {
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(on ? 1 : 0);
}

}  // namespace

// ---- shifter watch ----

CarBase::ShifterWatch& CarBase::shifterWatch() {
    // One watch serves all cars, and its state outlives any single CarBase.
    static ShifterWatch watch;
    return watch;
}

void CarBase::watchShifter() {
    CallTrace_Note("AI::CarBase::watchShifter", 0);
    const int i = getFirstLocalHumanCarIndex();
    if (i < 0 || i > 8) return;
    CarManager* cars = carManager();
    Car_tObj* car = cars ? cars->GetCar(i) : nullptr;
    if (!car) return;
    ShifterWatch& w = shifterWatch();
    const bool started = SimClock::Get().IsRaceStarted();
    if (!car->IsAutomatic()) {
        // Checked before the done flag, so a stuck button still forces automatic after the watch
        // has ended. Before the race starts it only holds the watch back.
        if (QXMInputRawGetStuckButtonFault(kShiftUp) || QXMInputRawGetStuckButtonFault(kShiftDown)) {
            if (started) {
                w.forced = 1;
                car->SetAutomatic(true);
                TellClient(1);
                gStuckShifterFlag = 1;
            }
            return;
        }
        // A captured gear of -1 means the watch has not begun. The first call after the race start
        // that gets this far records the gear and starts the clock, so time on the grid does not
        // count.
        if (w.capturedGear == -1) {
            if (started) {
                w.capturedGear = car->GetControl().GetCurrentGear();
                w.start = timeGetTime();
            }
            return;
        }
        if (w.done) return;
        // Reaching gear 4, two above kFirstForwardGear, shows that the player can shift up, and
        // ends the timed watch.
        if (car->GetControl().GetCurrentGear() >= 4) {
            w.done = 1;
            return;
        }
        // Unsigned, so the millisecond clock may wrap round.
        const uint32_t elapsed = uint32_t(timeGetTime()) - w.start;
        // Keeps waiting only while both hold: no more than 10 seconds have passed and the shift-up
        // fault count is at most 3. Either one failing forces automatic. With a start of
        // 0xFFFFFF00 and a clock of 0x100, the elapsed time is still 512 ms.
        if (elapsed <= kShifterWatchMs && QXMInputRawGetButtonFault(kShiftUp) <= 3) return;
        w.forced = 1;
        car->GetControl().SetGear(kFirstForwardGear);
        car->SetAutomatic(true);
        TellClient(1);
        gStuckShifterFlag = 1;
    } else if (w.forced && !gStuckShifterFlag) {
        // Once gStuckShifterFlag is cleared elsewhere, the player gets manual shifting back.
        // Setting done keeps the expired timer from forcing automatic again on the next call.
        w.done = 1;
        car->SetAutomatic(false);
        TellClient(0);
        w.forced = 0;
    }
}

// ---- markers ----

void CarBase::loadLocatorTextures() {
    CallTrace_Note("AI::CarBase::loadLocatorTextures", 0);
    if (m_pDC) return;
    bool& reported = gLocatorReported;
    FE* fe = frontEnd();
    GUI* pGUI = fe ? fe->GetRootGUI() : nullptr;
    // The race loop's placeholder screens hold no locator shapes: nothing to load from yet.
    if (fe && fe->IsRaceWithoutScreens()) return;
    if (!reported) SSASSERT_EXPR(pGUI != nullptr, "(pGUI != NULL)", "NULL!");
    GDC* dc = pGUI ? GUI::GetDC() : nullptr;
    if (!reported) SSASSERT_EXPR(dc != nullptr, "(m_pDC != NULL)", "NULL!");
    if (!dc) {
        reported = true;
        return;
    }
    // Set before the shapes are loaded, so an image that fails keeps handle 0 and is not tried
    // again until forgetLocatorTextures runs.
    m_pDC = dc;
    for (int i = 0; i < kNumLocatorImages; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "[PC:%s] %s", kLocatorAtlas, kLocatorNames[i]);
        m_aLocatorTexture[i] = dc->LoadShape(GUIStr(name));
        SSASSERT_EXPR(m_aLocatorTexture[i] != 0, "(m_aLocatorTexture[i] != NULL)", "%s", name);
    }
}

// Drops the handles without releasing them, so the next loadLocatorTextures call fetches the
// images anew and may report a missing GUI again.
void CarBase::forgetLocatorTextures() {
    m_pDC = nullptr;
    for (uint32_t& t : m_aLocatorTexture) t = 0;
    gLocatorReported = false;
}

void CarBase::drawLocator(SSCameraDirector* view, int carIndex) {
    GameRules* rules = gameRules();
    const CarSlot* slot = rules ? rules->GetCarSlot(carIndex) : nullptr;
    // Player numbers start at 1, and only 1 to 4 have a locator. A missing slot gives -1 and is
    // rejected with the others.
    const int k = slot ? slot->mPlayerNumber - 1 : -1;
    if (k < 0 || k >= 4) return;
    if (WaitForFocusSwitch() || !m_pDC) return;
    ViewFrame frame;
    if (!GetViewFrame(view, &frame)) return;
    int difficulty = rules->GetDifficulty();
    // The clamp keeps the image index within 0 to 11. Player 2 at difficulty 2 gives 1 + 4 * 2 =
    // 9, which is "pp10".
    difficulty = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
    const uint32_t iTexture = m_pDC->GetShapeTexture(m_aLocatorTexture[k + 4 * difficulty]);
    SSASSERT_EXPR(iTexture != 0, "(iTexture != 0)", "iTexture = 0!");
    if (!iTexture) return;
    CarManager* cars = carManager();
    Car_tObj* car = cars ? cars->GetCar(carIndex) : nullptr;
    const Newton* body = car ? car->GetBody() : nullptr;
    if (!body) return;
    const float* p = Newton::Getposition(body);
    const float depth = Depth(frame, p);
    if (!InMarkerRange(depth)) return;
    // Grows with distance a little slower than perspective shrinks it, so far cars keep a readable
    // locator. Depth 10 gives about 0.63 and depth 100 about 3.98; on screen the farther one is
    // still about 0.63 times as large.
    const float s = 0.1f * std::pow(std::fabs(depth), 0.8f);
    // This is the height of the top edge. The quad hangs 1.33 s below it, so with a level camera
    // its bottom clears the body's half height by 0.07 s.
    const float lift = s * 1.4f + body->halfDim[1];
    float top[2][3], bottom[2][3];
    for (int c = 0; c < 3; ++c) {
        const float centre = p[c] + (c == 1 ? lift : 0.0f);
        top[0][c] = centre - s * frame.right[c];
        top[1][c] = centre + s * frame.right[c];
        bottom[0][c] = top[0][c] - 1.33f * s * frame.up[c];
        bottom[1][c] = top[1][c] - 1.33f * s * frame.up[c];
    }
    float w[4][3];
    ToWorld(top[0], w[0]);
    ToWorld(top[1], w[1]);
    // The bottom corners are swapped so that the four points run round the outline, matching the
    // texture corners below. In array order the quad would cross itself.
    ToWorld(bottom[1], w[2]);
    ToWorld(bottom[0], w[3]);
    const uint32_t white = 0xFFFFFFFFu;
    const RenderObjectVertex a{w[0][0], w[0][1], w[0][2], white, 0, 0};
    const RenderObjectVertex b{w[1][0], w[1][1], w[1][2], white, 1, 0};
    const RenderObjectVertex c{w[2][0], w[2][1], w[2][2], white, 1, 1};
    const RenderObjectVertex d{w[3][0], w[3][1], w[3][2], white, 0, 1};
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    SetZWrites(true);
    // The drawing context's texture handles are the renderer's texture objects.
    RenderObject_SetTexture(reinterpret_cast<Vexl::TAR*>(uintptr_t(iTexture)));
    RenderObject_SetAlpha(true);
    RenderObject_SetMatrix(kIdentity);
    RenderObject_DrawQuad(a, b, c, d);
    // Unbinds the locator so that later drawing does not inherit its texture.
    RenderObject_SetTexture(nullptr);
}

void CarBase::drawMarker(SSCameraDirector* view, int r, int g, int b) const {
    if (WaitForFocusSwitch()) return;
    ViewFrame frame;
    if (!GetViewFrame(view, &frame)) return;
    const Newton* body = getNewton();
    if (!body) return;
    const float* p = Newton::Getposition(body);
    const float depth = Depth(frame, p);
    if (!InMarkerRange(depth)) return;
    // The size hardly changes with distance, from about 0.54 at depth 2 to 0.87 at 240, so unlike
    // the locator this marker shrinks on screen almost as the car does.
    const float s = 0.5f * std::pow(std::fabs(depth), 0.1f);
    // The tip lies s below the top edge, which leaves it 0.2 above the body's half height when the
    // camera is level.
    const float lift = s + body->halfDim[1] + 0.2f;
    float corner[3][3];
    for (int c = 0; c < 3; ++c) {
        const float centre = p[c] + (c == 1 ? lift : 0.0f);
        corner[0][c] = centre - s * frame.right[c];
        corner[1][c] = centre + s * frame.right[c];
        // The third corner is the tip, centred below the other two, so the triangle points down at
        // the car.
        corner[2][c] = centre - s * frame.up[c];
    }
    float w[3][3];
    for (int i = 0; i < 3; ++i) ToWorld(corner[i], w[i]);
    DebugDraw_SetState(MarkerState());
    // The translucent triangle and its outline must not write depth, or they could hide things
    // drawn later behind them. Writes go back on at the end.
    SetZWrites(false);
    // Only the low 8 bits of each colour value are kept, so 256 becomes 0 rather than full
    // brightness.
    DebugDraw_Triangle(w[0], w[1], w[2], DebugColour(uint32_t(r) & 255, uint32_t(g) & 255, uint32_t(b) & 255, 0x9F));
    DebugDraw_SetState(DebugDraw_LineState());
    const uint32_t black = DebugColour(0, 0, 0);
    DebugDraw_Line(w[0], w[1], black);
    DebugDraw_Line(w[1], w[2], black);
    DebugDraw_Line(w[2], w[0], black);
    SetZWrites(true);
}

// ---- debug text ----

void CarBase::drawDebugText() const {
    if (!m_pathFinder.hasPath()) return;
    FontsManager* fonts = fontsManager();
    FONT* font = fonts ? fonts->GetFont(0) : nullptr;
    if (!font) return;
    const Path* current = m_pathFinder.getCurrentPath();
    const Path* next = m_pathFinder.getNextPath();
    const Segment* segment = m_pathFinder.currentSegment();
    char lines[5][96] = {};
    // The path segment's speed comes first, then the car's own. The factor turns metres per second
    // into miles per hour, so 20 prints as 45.
    std::snprintf(lines[0], sizeof lines[0], "speed %.0f / %.0f", segment ? segment->speed * 2.23699f : 0.0f,
                  getSpeed() * 2.23699f);
    std::snprintf(lines[1], sizeof lines[1], "%s - %s", current ? current->GetName() : "", next ? next->GetName() : "");
    // Stays in place unless the checks below pass and the network can give a route distance.
    std::snprintf(lines[2], sizeof lines[2], "NA");
    System* ai = aiSystem();
    AINetwork* network = ai ? ai->getNetwork(0) : nullptr;
    float distance = -1.0f;
    // The index is checked against the current path before use, and the null test on the path must
    // come first because the range test calls it.
    const int index = m_pathFinder.getSegmentIndex();
    if (current && index >= 0 && index < current->GetNumSegments() && network &&
        network->routeDistanceAt(current, index, getPosition(), &distance))
        std::snprintf(lines[2], sizeof lines[2], "diff %d, dist %4.2f / %.2f", current->GetDifficulty(), distance,
                      network->getRouteLength());
    float y = 400.0f;
    RenderObject_Begin2D();
    RenderObject_SetTexture(nullptr);
    RenderObject_SetAlpha(false);
    for (const char* text : lines) {
        float x0 = 0, y0 = 0, width = 0, height = 0;
        FONT_getrect(font, text, &x0, &y0, &width, &height);
        // Text that measures no height takes the font's, so y still moves down and the lines do
        // not pile up.
        if (height <= 0.0f) height = float(FONT_getheight(font));
        const float left = 10.0f;
        const uint32_t black = 0xFF000000u;
        const RenderObjectVertex a{left - 2.0f, y - 2.0f, 0, black, 0, 0};
        const RenderObjectVertex b{left + width + 2.0f, y - 2.0f, 0, black, 0, 0};
        const RenderObjectVertex c{left + width + 2.0f, y + height + 2.0f, 0, black, 0, 0};
        const RenderObjectVertex d{left - 2.0f, y + height + 2.0f, 0, black, 0, 0};
        RenderObject_DrawTriUntextured(a, b, c);
        RenderObject_DrawTriUntextured(a, c, d);
        FONT_drawtext(font, left, y, text);
        // Each box reaches 2 units past its text, so neighbouring boxes overlap by 2 and leave no
        // gap, while the next box starts just below the measured text above.
        y += height + 2.0f;
    }
    RenderObject_End2D();
}

}  // namespace AI
