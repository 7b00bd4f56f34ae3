/*
 * Draws the HUD's track map: a strip built from the route network, lap lines and car icons, all
 * laid out in one normalised map space. Beginning the widget builds the strip mesh and measures
 * the track's box, which Project then uses to place the strip, the icons and the lap squares
 * alike. Idling decides whether the map shows and lets pan, heading and extra zoom follow the
 * local car. Drawing folds these into one matrix and draws strip, lap lines and icons in that
 * order, since depth is not tested on the strip. Zoom, pitch and offset are shared by all maps.
 */
#include "source/game_objects/fe/hudmap.h"

#include <algorithm>
#include <cmath>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/vecmath.h"
#include "cmn/tarn/xform.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fedc.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/gouraudarray.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/geoprimstate.h"

namespace {

const GIONameRow kStyleTable[] = {{"HMS_TRACKING", "", HMS_TRACKING}, {nullptr, nullptr, 0}};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The view every map shares.
float gZoom = 1.0f;
float gPitch = 0.0f;
// Applied twice by BuildTransform, after the heading turn and again after the pitch. With no
// pitch, an offset of 0.1 moves the map by 0.2 before zoom.
float gOffset = 0.0f;

// Null while there is no AI system; BuildMesh then counts no vertices and makes no mesh.
AI::AINetwork* RouteNetwork() {
    AI::System* system = aiSystem();
    return system ? system->getNetwork(0) : nullptr;
}

// BuildMesh filters by this both when it counts vertices and when it writes them, so the two
// passes must keep using the same test.
bool Accepted(const AI::Path* path) { return path && path->GetDifficulty() <= HudMap::kMaxDifficulty; }

void SetupState(Vexl::GeoPrimState* state) {
    state->SetPrimitiveType(Vexl::PT_TRIANGLELIST);
    state->SetShading(Vexl::S_GOURAUD);
    state->SetTextureEnable(false);
    state->SetTransparencyMethod(Vexl::TM_ALPHA);
    state->SetAlphaBlendMode(Vexl::ABM_BLEND);
    // Depth never rejects the strip, so what lies on top of what is decided by draw order alone.
    state->SetDepthTestMethod(Vexl::DTM_ALWAYS);
    state->SetAlphaTestEnable(false);
}

// Icon colours, ARGB.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kDarkBlue = 0xFF00009Fu;
constexpr uint32_t kInvisible = 0u;
constexpr int32_t kBlinkPeriod = 30;

// The icons by entity type, in drawing order: later ones lie over earlier ones.
struct IconLayer {
    // The shape is a pointer to member, so one constant table serves each map with its own
    // bitmaps.
    int type;
    GBitmap HudMap::*shape;
};
// OnDraw goes through the entity list once per row. An entity type without a row gets no icon.
const IconLayer kIconLayers[] = {
    {AI::kNetCar, &HudMap::mOppShape}, {AI::kRacer, &HudMap::mOppShape},  {AI::kCop, &HudMap::mCopShape},
    {AI::kPerp, &HudMap::mPerpShape},  {AI::kPlayer, &HudMap::mCarShape}, {AI::kPlayerCop, &HudMap::mCopShape},
};

// Low for ticks 0 to 14 of a period and high for 15 to 29.
bool BlinkHigh(int32_t ticks) { return ticks % kBlinkPeriod >= kBlinkPeriod / 2; }

// Accepts null and gives null for an entity that is no chaser or has no chase, so callers can pass
// a lookup's result straight in.
AI::Chase* ChaseOf(AI::Entity* entity) {
    AI::Chaser* chaser = entity ? entity->asChaser() : nullptr;
    return chaser ? chaser->getChase() : nullptr;
}

// Whom a cop is after: a computer cop's assigned target first, else the perp of its chase.
AI::Entity* PursuitTarget(AI::Entity* entity) {
    AI::CopBase* cop = entity ? entity->asCopBase() : nullptr;
    if (!cop) return nullptr;
    if (AI::AICop* computer = cop->asAICop())
        if (AI::Entity* target = computer->getTarget()) return target;
    return cop->getPerp();
}

// Steady red while in a chase, green while driving freely, otherwise red for 15 ticks and
// invisible for 15. The perp itself must not be null, though ChaseOf would accept it.
uint32_t PerpColour(AI::Entity* perp, int32_t ticks) {
    if (ChaseOf(perp)) return kRed;
    AI::CarBase* car = perp->asCarBase();
    const bool active = perp->IsEnabled() && car && !car->isParked() && !car->isPullingOver();
    if (active) return kGreen;
    return BlinkHigh(ticks) ? kInvisible : kRed;
}

// Row-vector 4 x 4 product: out = a x b.
void Multiply(const float* a, const float* b, float* out) {
    // The product is gathered in a local array because out may be one of the inputs, as in
    // BuildTransform's second call.
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    std::copy(r, r + 16, out);
}

// With row vectors the shift sits in the last row, elements 12 to 14.
void Translation(float x, float y, float z, float* out) {
    std::copy(kIdentity, kIdentity + 16, out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
}

}  // namespace

void HudMap::SetView(float zoom, float pitch, float offset) {
    gZoom = zoom;
    gPitch = pitch;
    gOffset = offset;
}

float HudMap::GetZoom() { return gZoom; }

HudMap::HudMap(GUI* parent) : GWidget(parent) {
    ModifyStyle(GS_TAB, GS_DISABLE);
    // The view is shared, so creating a map resets it for maps that already exist as well.
    SetView(1.0f, 0.0f, 0.0f);
    GameRules* rules = gameRules();
    // Read once here: the strip's vertices are stored already mirrored, so a later change of mode
    // would not reach them.
    mMirror = rules && rules->IsMirrorMode();
}

HudMap::~HudMap() { DestroyMesh(); }

int HudMap::LoadMembers(GResourceFile* file) {
    GUI_ReadFlags(file, "HudMap.mHMStyle", mHMStyle, kStyleTable, HMS_TRACKING);
    GUI_ReadBitmap(file, "HudMap.mCarShape", mCarShape);
    GUI_ReadBitmap(file, "HudMap.mOppShape", mOppShape);
    GUI_ReadBitmap(file, "HudMap.mPerpShape", mPerpShape);
    GUI_ReadBitmap(file, "HudMap.mCopShape", mCopShape);
    GUI_ReadColor(file, "HudMap.mBackground", mBackground, GColor(0u));
    GUI_ReadColor(file, "HudMap.mSpline", mSpline, GColor(0u));
    GUI_ReadFloat(file, "HudMap.mZoom", gZoom, gZoom);
    // The layout's zoom never takes effect: every map starts at 3.
    gZoom = 3.0f;
    return GWidget::LoadMembers(file);
}

int HudMap::SaveMembers(GResourceFile* file) {
    GUI_WriteFlags(file, "HudMap.mHMStyle", mHMStyle, kStyleTable, HMS_TRACKING);
    GUI_WriteBitmap(file, "HudMap.mCarShape", mCarShape);
    GUI_WriteBitmap(file, "HudMap.mOppShape", mOppShape);
    GUI_WriteBitmap(file, "HudMap.mPerpShape", mPerpShape);
    GUI_WriteBitmap(file, "HudMap.mCopShape", mCopShape);
    GUI_WriteColor(file, "HudMap.mBackground", mBackground, GColor(0u));
    GUI_WriteColor(file, "HudMap.mSpline", mSpline, GColor(0u));
    // Writes the shared zoom rather than a value of this map: 3 after a load, unless SetView has
    // changed it since.
    GUI_WriteFloat(file, "HudMap.mZoom", gZoom, 2, 1.0f);
    return GWidget::SaveMembers(file);
}

void HudMap::OnBegin() {
    GWidget::OnBegin();
    // In design mode the widget keeps its layout rectangle and gets no mesh.
    if (IsDesignMode()) return;
    BuildMesh();
    GRect bounds = GetBounds();
    // The rectangle is moved and shrunk to 70 percent: 200 by 100 at (0, 0) becomes 140 by 70 at
    // (70, 10), with an aspect of 2.
    bounds.x += 70;
    bounds.y += 10;
    bounds.width = int(float(bounds.width) * 0.7f);
    bounds.height = int(float(bounds.height) * 0.7f);
    SetBounds(bounds);
    // A rectangle without height keeps the last aspect: the map then draws nothing.
    if (bounds.height != 0) mAspect = float(bounds.width) / float(bounds.height);
}

void HudMap::OnEnd() {
    // BuildMesh returns at once if a mesh exists, so dropping it here is what lets the next
    // OnBegin pick up another track.
    DestroyMesh();
    mZoom.Reset(0.0f);
    GWidget::OnEnd();
}

// Clearing the pointer lets the destructor run this again after OnEnd without a double delete.
void HudMap::DestroyMesh() {
    delete mMesh;
    mMesh = nullptr;
}

// Works in two passes over the paths: the first counts vertices because the array is allocated at
// its full size, the second writes world positions and grows the box. Only then can the vertices
// be projected, since Project needs the finished box.
void HudMap::BuildMesh() {
    if (mMesh) return;
    AI::AINetwork* network = RouteNetwork();
    mVertNum = 0;
    for (int p = 0; network && p < network->getPathCount(); ++p) {
        const AI::Path* path = network->getPath(p);
        // Each pair of neighbouring segments gives a quad of six vertices, so 5 segments give 24.
        // The test for more than one segment also keeps an empty path from subtracting six.
        if (Accepted(path) && path->GetNumSegments() > 1) mVertNum += 6 * (path->GetNumSegments() - 1);
    }
    // A missing network ends here too, which is why the code below uses it unchecked. Update and
    // OnDraw both skip a map without a mesh.
    if (mVertNum == 0) return;
    mMesh = new ("HudMap::GouraudArray", CLASS_UI | 0x400 | MEM_CLASSALIGN)
        GouraudArray(uint32_t(mVertNum), CLASS_UI | 0x400, Vexl::PT_TRIANGLELIST);
    Vexl::GeoPrimState state;
    SetupState(&state);
    mMesh->SetPrimState(&state);

    // The box holds the origin and every corner of the strip.
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    int n = 0;
    for (int p = 0; p < network->getPathCount(); ++p) {
        const AI::Path* path = network->getPath(p);
        if (!Accepted(path)) continue;
        for (int i = 0; i + 1 < path->GetNumSegments(); ++i) {
            AI::SegmentFrame a, b;
            path->GetFrame(i, &a);
            path->GetFrame(i + 1, &b);
            float l0[3], r0[3], l1[3], r1[3];
            for (int k = 0; k < 3; ++k) {
                l0[k] = a.position[k] + a.leftOffset[k];
                r0[k] = a.position[k] + a.rightOffset[k];
                l1[k] = b.position[k] + b.leftOffset[k];
                r1[k] = b.position[k] + b.rightOffset[k];
            }
            // The segment's quad as two triangles that share the diagonal R0-L1.
            const float* corners[6] = {l0, r0, l1, r0, r1, l1};
            for (const float* c : corners) {
                if (n < mVertNum) mMesh->SetVertex(uint32_t(n++), c, kStripColour);
                minX = std::min(minX, c[0]);
                maxX = std::max(maxX, c[0]);
                minZ = std::min(minZ, c[2]);
                maxZ = std::max(maxZ, c[2]);
            }
        }
    }
    SSASSERT_EXPR(n == mVertNum, "(n==mVertNum)", "Hud trying to set to many map verts");
    // A straight road is as narrow as its width: a least extent keeps it a strip on the map.
    mHalfX = std::max(std::fabs(maxX - minX) / 2.0f, kLeastHalfExtent);
    mHalfZ = std::max(std::fabs(maxZ - minZ) / 2.0f, kLeastHalfExtent);
    mCentreX = (minX + maxX) / 2.0f;
    mCentreZ = (minZ + maxZ) / 2.0f;
    // Reads the world positions back from the mesh and replaces them with map positions.
    for (int i = 0; i < n; ++i) {
        float world[3], mapped[3];
        uint8_t colour[4];
        mMesh->GetVertex(uint32_t(i), world, colour);
        Project(world, mapped);
        mMesh->SetVertex(uint32_t(i), mapped, kStripColour);
    }
    // A track taller than wide starts a quarter turn round.
    if (mHalfX < mHalfZ) mHeading.Reset(0.25f);
    mMesh->SetMatrix(kIdentity);
}

// Scales the track's box to -1..1 on both axes and flips x unless the map is mirrored. With a
// centre of 100 and a half extent of 200, a world x of 300 maps to -1, or to 1 when mirrored.
// Height is dropped for a constant depth.
void HudMap::Project(const float world[3], float out[3]) const {
    // Without a measured box the division would be by zero, so the point passes through unchanged.
    if (mHalfX == 0.0f || mHalfZ == 0.0f) {
        std::copy(world, world + 3, out);
        return;
    }
    const float u = (mCentreX - world[0]) / mHalfX;
    out[0] = mMirror ? -u : u;
    out[1] = (world[2] - mCentreZ) / mHalfZ;
    out[2] = -1.0f;
}

void HudMap::GetTrackBox(float* halfX, float* halfZ, float* centreX, float* centreZ) const {
    *halfX = mHalfX;
    *halfZ = mHalfZ;
    *centreX = mCentreX;
    *centreZ = mCentreZ;
}

void HudMap::OnIdle(uint32_t ticks) {
    GUI::OnIdle(ticks);
    if (IsDesignMode()) return;
    const SSCameraDirector* director = gCameraDirectors[0];
    GameRules* rules = gameRules();
    // A missing camera director counts as one that shows the HUD; missing rules hide the map.
    const bool visible = rules && rules->GetData(kOptionsHUDMap) != 0 && !(director && !director->ShowHUD());
    // IsVisible must be read before Show below: it tells Update whether the map was already
    // showing, and so whether to glide or to jump. At least one tick is counted, so a zero tick
    // count still gives a time step.
    if (visible) Update(float(GUI_TicksToSeconds(int32_t(std::max<uint32_t>(ticks, 1)))), IsVisible());
    Show(visible);
}

void HudMap::Update(float dt, bool wasVisible) {
    if (!mMesh || mVertNum == 0) return;
    Car_tObj* car = getHumanCarObj(0);
    Newton* body = car ? car->GetBody() : nullptr;
    if (!(mHMStyle & HMS_TRACKING) || !body) {
        // The pan stays where the car was last.
        mHeading.Reset(0.0f);
        mZoom.Reset(0.0f);
        return;
    }
    float world[3], mapped[3];
    Newton::GetWorldPosition(body, world);
    Project(world, mapped);
    // The negated position brings the car to the map's origin. BuildTransform pans before it
    // turns, so the map rotates about the car.
    mPan[0] = -mapped[0];
    mPan[1] = -mapped[1];

    const float* m = body->orientMat;
    // The sign of the first element is flipped in a mirrored race to match the x that Project
    // leaves unflipped.
    const float target = mMirror ? ang_atan2(-m[2], -m[8]) : ang_atan2(m[2], -m[8]);
    const float current = mHeading.GetValue();
    // Angles are in turns, so the map turns at most half a turn per second. At 60 updates a second
    // the step is about 0.0083, and a difference of 0.1 takes about 12 updates.
    const float step = dt * 0.5f;
    // A map just coming into view, or more than a quarter turn off, jumps to the target. This also
    // catches the wrap of the angle, where the difference is near a full turn and gliding would go
    // the long way round.
    if (!wasVisible || std::fabs(target - current) > 0.25f)
        mHeading.Reset(target);
    else if (target - step > current)
        mHeading.AddDelta(step);
    else if (target + step < current)
        mHeading.AddDelta(-step);
    else
        mHeading.Reset(target);

    // The extra zoom aims at 0, so it stays there.
    if (wasVisible) {
        // At 0 the value counts as not negative, so the delta takes it below 0 and the clamp
        // brings it back.
        mZoom.AddDelta(mZoom.GetValue() < 0.0f ? kZoomRate * dt : -kZoomRate * dt);
        mZoom.Reset(std::clamp(mZoom.GetValue(), 0.0f, kZoomLimit));
    } else {
        mZoom.Reset(0.0f);
    }
}

// Points are row vectors, so the factors apply from left to right: pan, heading, pitch, then zoom.
void HudMap::BuildTransform(float out[16]) const {
    float heading[16], pitch[16], step[16], m[16];
    std::copy(kIdentity, kIdentity + 16, heading);
    float rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, turned[9];
    m3prerotz(rotation, mHeading.GetValue(), turned);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) heading[r * 4 + c] = turned[r * 3 + c];
    heading[13] = gOffset;
    std::copy(kIdentity, kIdentity + 16, pitch);
    m3prerotx(rotation, gPitch, turned);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) pitch[r * 4 + c] = turned[r * 3 + c];
    pitch[13] = gOffset;
    Translation(mPan[0], mPan[1], 0.0f, step);
    Multiply(step, heading, m);
    Multiply(m, pitch, m);
    const float zoom = GetTotalZoom();
    // Scaling the columns covers the translation row too, so the pan and offset grow with the
    // zoom. The aspect makes up for the rectangle's shape: at 140 by 70, y is scaled twice as much
    // as x.
    for (int r = 0; r < 4; ++r) {
        m[r * 4 + 0] *= zoom;
        m[r * 4 + 1] *= zoom * mAspect;
    }
    std::copy(m, m + 16, out);
}

void HudMap::OnDraw(GDC* dc) {
    const GRect view = dc->GetViewRect();
    dc->DrawRect(view, mBackground, true);
    // A second coat of the background colour with its own alpha of 0x9F, so the panel is tinted
    // even where the layout's colour is transparent.
    dc->DrawRect(view, GColor(0x9F, mBackground.GetRed(), mBackground.GetGreen(), mBackground.GetBlue()), true);
    if (mMesh && mVertNum != 0 && view.height != 0) {
        dc->PushClip(view);
        // The strip and the quads are not drawn through the device context's own calls, so its
        // clip is applied explicitly before them.
        if (auto* fedc = dynamic_cast<FEDC*>(dc)) fedc->ApplyClip();
        float transform[16];
        BuildTransform(transform);
        mMesh->SetMatrix(transform);
        mMesh->Draw();
        // The mesh carries its own matrix, while the lap squares and icons use this one. Both must
        // get the same transform or the icons would drift off the strip.
        RenderObject_SetMatrix(transform);
        DrawLapLines();
        for (const IconLayer& layer : kIconLayers) DrawIcons(dc, layer.type, this->*layer.shape);
        // Texture and matrix outlast this call, so they are put back before other widgets draw.
        RenderObject_SetTexture(nullptr);
        RenderObject_SetMatrix(kIdentity);
        dc->PopClip();
    }
    GWidget::OnDraw(dc);
}

// The side is in world units: 16, or less on a small track. A shorter half extent of 256 gives 8,
// so a row of eight squares spans at most a quarter of that half extent.
float HudMap::LapSquareSide() const {
    if (mHalfX <= 0.0f || mHalfZ <= 0.0f) return 16.0f;
    return std::min(16.0f, std::min(mHalfX, mHalfZ) / 32.0f);
}

// Two rows of eight black and white squares across each lap locator.
void HudMap::DrawLapLines() const {
    RenderObject_SetTexture(nullptr);
    LevelManager* level = levelManager();
    if (!level || GetTotalZoom() == 0.0f) return;
    const float side = LapSquareSide();
    for (int i = 0; i < level->getNumLocators(5); ++i) {
        const LevelLocator* locator = level->GetLocator(5, i);
        if (!locator) continue;
        float rotation[9];
        q4tom3(locator->orientation, rotation);
        // The locator's z is negated to match the world positions that Project takes.
        const float position[3] = {locator->position[0], locator->position[1], -locator->position[2]};
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 8; ++c) {
                // Centres the pattern on the locator: with a side of 16 the columns run from -64
                // to 64 and the two rows from 16 down to -16.
                const float x0 = side * (float(c) - 4.0f), z0 = side * (1.0f - float(r));
                const float local[4][3] = {
                    {x0, 0, z0}, {x0 + side, 0, z0}, {x0 + side, 0, z0 - side}, {x0, 0, z0 - side}};
                float world[4][3];
                v3transformarray(4, &local[0][0], rotation, position, &world[0][0], int32_t(3 * sizeof(float)));
                // Equal parity of row and column is black, so the second row starts with white
                // under the first row's black.
                const uint32_t colour = (c % 2) == (r % 2) ? 0xFF000000u : 0xFFFFFFFFu;
                RenderObjectVertex v[4];
                for (int k = 0; k < 4; ++k) {
                    float mapped[3];
                    Project(world[k], mapped);
                    v[k] = {mapped[0], mapped[1], mapped[2], colour, 0.0f, 0.0f};
                }
                RenderObject_DrawQuad(v[0], v[1], v[2], v[3]);
            }
    }
}

// The first match wins: white without a driver, a perp's own colours, then a cop's pursuit
// colours, and the car's paint for the rest.
uint32_t HudMap::IconColour(const Car_tObj* car, int32_t ticks) {
    AI::Entity* driver = car ? car->GetAIVehicle() : nullptr;
    if (!driver) return kWhite;
    if (driver->getType() == AI::kPerp) return PerpColour(driver, ticks);
    if (AI::Entity* target = PursuitTarget(driver)) {
        // A target that is in no chase yet gives a steady dark blue. Once it is in one, the cop
        // flashes blue for 15 ticks and red for 15.
        if (!ChaseOf(target)) return kDarkBlue;
        return BlinkHigh(ticks) ? kRed : kBlue;
    }
    if (const Vehicle* vehicle = car->GetVehicle()) return vehicle->GetPaintColour();
    return kWhite;
}

// Compares chase objects, not cars: the cop counts when its target's chase is the very one that
// human car 0 or 1 is in.
bool HudMap::CopChasesLocalPlayer(AI::Entity* cop) {
    AI::Chase* chase = ChaseOf(PursuitTarget(cop));
    // Without this return a missing chase would equal that of a human who is not being chased, and
    // idle cops would appear.
    if (!chase) return false;
    for (int player = 0; player < 2; ++player) {
        Car_tObj* human = getHumanCarObj(player);
        if (human && ChaseOf(human->GetAIVehicle()) == chase) return true;
    }
    return false;
}

void HudMap::IconCorners(const float world[3], float shapeWidth, float out[4][3]) const {
    // Dividing by the zoom cancels the scaling in BuildTransform, so icons keep their screen size.
    // A 14 wide shape on a 140 wide map gives 0.05 at zoom 1 and 0.025 at zoom 2. Zoom and width
    // must not be 0, which DrawIcon checks first.
    const float h = shapeWidth * 0.5f / (GetTotalZoom() * float(GetBounds().width));
    float centre[3];
    Project(world, centre);
    // The negative heading takes back the map's turn and keeps icons upright. The extra eighth of
    // a turn puts the corners on the diagonals: at heading 0 they lie at about 0.71 h to each side
    // of the centre, an axis-aligned square.
    const float a = -mHeading.GetValue() - 0.125f;
    const float p = ang_sin(a) * h, q = ang_cos(a) * h;
    const float offsets[4][2] = {{-p, q}, {q, p}, {p, -q}, {-q, -p}};
    for (int i = 0; i < 4; ++i) {
        out[i][0] = centre[0] + offsets[i][0];
        out[i][1] = centre[1] + offsets[i][1];
        out[i][2] = centre[2];
    }
}

void HudMap::DrawIcons(GDC* dc, int type, const GBitmap& shape) const {
    AI::Entity::List* list = AI::System::ms_list;
    if (!list) return;
    // One reading serves the whole pass, so icons of this type blink in step.
    const int32_t ticks = SimClock::Get().GetTicks();
    for (int i = 0; i < list->count(); ++i) {
        AI::Entity* entity = list->get(i);
        if (!entity || !entity->IsEnabled() || entity->getType() != type) continue;
        AI::CarBase* driver = entity->asCarBase();
        Car_tObj* car = driver ? driver->getCar() : nullptr;
        if (!car) continue;
        // Computer cops stay off the map until they chase a local player; player cops are not
        // filtered.
        if (type == AI::kCop && !CopChasesLocalPlayer(entity)) continue;
        DrawIcon(dc, car, shape, IconColour(car, ticks));
    }
}

void HudMap::DrawIcon(GDC* dc, const Car_tObj* car, const GBitmap& shape, uint32_t colour) const {
    if (!shape.GetHandle() || GetBounds().width == 0 || GetTotalZoom() == 0.0f) return;
    Newton* body = car->GetBody();
    if (!body) return;
    GTexCoord corners[2];
    // Yields the texture and fills in the two opposite corners of the bitmap within it; a result
    // of 0 leaves the icon out.
    const uint32_t texture = uint32_t(dc->Command(7, shape.GetHandle(), uint32_t(reinterpret_cast<uintptr_t>(corners))));
    if (!texture) return;
    RenderObject_SetTexture(reinterpret_cast<Vexl::TAR*>(uintptr_t(texture)));
    float world[3], at[4][3];
    Newton::GetWorldPosition(body, world);
    IconCorners(world, float(shape.GetRect().width), at);
    // Goes round the quad in the same order as IconCorners' points; changing one order alone would
    // twist or turn the picture.
    const float uv[4][2] = {{corners[0].u, corners[0].v},
                            {corners[0].u, corners[1].v},
                            {corners[1].u, corners[1].v},
                            {corners[1].u, corners[0].v}};
    RenderObjectVertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = {at[i][0], at[i][1], at[i][2], colour, uv[i][0], uv[i][1]};
    RenderObject_DrawQuad(v[0], v[1], v[2], v[3]);
}
