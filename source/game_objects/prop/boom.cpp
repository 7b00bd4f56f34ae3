/*
 * Keeps one roadside object in either of two states, dormant with its own stored pose or active
 * with a rigid body from the shared pool. Set-up takes pose, model and sound from the instance
 * record; Update then waits for a car body to come near and calls Activate. While a body is held,
 * UpdateActive copies the body's pose back into the boom and calls Deactivate once the object is
 * far from the player or has settled. Drawing reads only the stored pose, so that copy must run
 * before the body is freed. Positions are stored in the render frame and flipped in z for the
 * simulation.
 */
#include "source/game_objects/prop/boom.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/math/quaternion.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"
#include "vexl/model.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"

namespace {

// Floor for a definition's mass, applied when a boom is set up; a definition of mass 10 becomes
// 25.
constexpr float kMinMass = 25.0f;
constexpr float kSettledSpeed = 0.15f;
constexpr float kSettledFall = 0.30625f;
constexpr float kSettledSpin = 0.05f;
// Out of every 32 race ticks the selected object is shown for 28 and hidden for 4: tick 59 gives
// 27 and shows it, tick 60 gives 28 and hides it.
constexpr int kBlinkPeriod = 32, kBlinkShown = 28;

// Edit keys (scan codes).
enum { kKeyFast = 56, kKeyMode = 50, kKeyUp = 200, kKeyDown = 208, kKeyLeft = 203, kKeyRight = 205 };

float gpBoomAmbientColor[4];
float gpBoomLightDir[4];
float gpBoomLightColor[4];
// Unshaded colours as last set. Modulation starts from these each time, so repeated shading does
// not build up.
float gBaseLightColor[4];
float gBaseAmbientColor[4];
bool gViewFollowsCar = true;

// The instance the edit keys move: the last checkpoint object drawn.
GOBInstance* gEditSelected = nullptr;
// Modes 0 and 1 move the object along its forward axis or its first matrix row; modes 2 and 3 tilt
// it about those same axes and turn it in yaw.
int gEditMode = 0;

bool Editing() { return ArgManager::IsSet(ARG_EDITOBJS); }

// Distance between the surfaces of two spheres, negative when they overlap. Centres 4.57624 apart
// with radii of 0.5 each leave a gap of 3.57624, the limit at which an ordinary boom wakes.
float Gap(const float* a, float ra, const Newton* body) {
    const float* p = Newton::Getposition(body);
    const float d[3] = {a[0] - p[0], a[1] - p[1], a[2] - p[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) - (ra + body->radius);
}

// 4 x 4 row-major products, rows as vectors: out = a x b.
void Multiply4(const float* a, const float* b, float* out) {
    // The output must be a separate array: entries of a row of a are still read after earlier
    // entries of the same output row have been written.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

// The output must not overlap either input, because out[0] is written before a[0] and b[0] are
// read for the other two components.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// ---- the record -------------------------------------------------------------------------------

void Boom::GetPosition(float* out) const {
    out[0] = m_position[0];
    out[1] = m_position[1];
    out[2] = -m_position[2];
}

void Boom::GetOrientation(float* out) const {
    // Render frame to simulation frame: the entries that mix z with x or y change sign.
    static const float kSign[9] = {1, 1, -1, 1, 1, -1, -1, -1, 1};
    for (int i = 0; i < 9; ++i) out[i] = m_orientation[i] * kSign[i];
}

// The kind is tested before gob is followed, since an instance of kind kGobKindNoDef has no
// definition to read. Callers must accept null, and those that need a radius use 0 then.
const NewtonInfo* Boom::GetNewtonDef() const {
    return m_instance && m_instance->kind != kGobKindNoDef && m_instance->gob ? m_instance->gob->newton : nullptr;
}

const char* Boom::GetTriggerName() const {
    if (!m_instance || m_instance->kind == kGobKindNoDef) return nullptr;
    const GOBInfoHub* hub = m_instance->gob;
    if (!hub || !hub->trigger) return nullptr;
    return hub->trigger->name;
}

// ---- set-up -----------------------------------------------------------------------------------

void Boom::InitFromGob(int index) {
    // Runs once the instance table is loaded. The assertions report and execution may go on, so
    // each is followed by a plain test that returns.
    CallTrace_Note("Boom::InitFromGob", index);
    GOBInstance* gobInst = gGOBDefs ? gGOBDefs->GetGobInstance(index) : nullptr;
    SSASSERT(gobInst, "ERROR: NULL gob not allowed by the prop system");
    if (!gobInst) return;
    // Stored before the kind test, so that a boom without a definition still knows its instance
    // and Link can still hang it on a parent.
    m_instance = gobInst;
    if (gobInst->kind == kGobKindNoDef) return;
    SSASSERT_EXPR(gobInst->gob && gobInst->gob->newton, "gobInst->gob->newton",
                  "ERROR: NULL gob->newton not allowed by the prop system");
    if (!gobInst->gob || !gobInst->gob->newton) return;
    NewtonInfo* newton = gobInst->gob->newton;
    // This writes to the definition, not to the boom, so every instance that shares it gets the
    // raised mass.
    if (newton->mass < kMinMass) newton->mass = kMinMass;

    const RenderInfo* render = gobInst->gob->render;
    LevelManager* levels = levelManager();
    if (render && levels) {
        if (gobInst->kind != kGobKindCheckpoint) {
            levels->FindRenderObject(&m_model, render->name);
        } else {
            GameRules* rules = gameRules();
            // Checkpoint objects get a model only when the rules have checkpoint control on.
            // Otherwise m_model stays as it was, and a null model makes DrawModel return without
            // drawing.
            if (rules && rules->GetData(kCheckPointControl)) levels->FindCheckpointRenderObject(&m_model, render->name);
        }
    }
    PlaceFromInstance();
    LookupPropSound();
    // The material also goes into the shared definition; -1 means the sound table had no entry,
    // and the definition keeps its own value.
    if (m_material != -1) newton->material = m_material;
    m_emitterId = AudioClc_NewEmitterId();
}

void Boom::PlaceFromInstance() {
    std::memcpy(m_position, m_instance->position, sizeof(m_position));
    q4tom3(m_instance->orientation, m_orientation);
    m_placementPending = 0;
    if (m_instance->kind == kGobKindCheckpoint) m_groundQuad = nullptr;
    const GOBInfoHub* hub = m_instance->gob;
    if (!hub || !hub->newton) return;
    // A trigger record with a nonzero first word leaves the object exactly at its stored position,
    // with no anchoring and no search for ground.
    if (hub->trigger && hub->trigger->word0 != 0) {
        m_anchoring = 0.0f;
        return;
    }
    m_anchoring = hub->newton->anchoring * 1000.0f;
    m_groundQuad = nullptr;
    // Only plain props are stood on the ground. If none is found the boom stays pending, and
    // Update tries again on each call before it considers waking the boom.
    if (m_instance->kind == kGobKindProp && !PutOnGround()) m_placementPending = 1;
}

// The stored position stood on the ground, raised by the half height.
bool Boom::PutOnGround() {
    const NewtonInfo* def = GetNewtonDef();
    float ground[3], normal[3];
    const QQuad* quad = nullptr;
    // On failure the position is left untouched, so a later attempt searches from the same point.
    if (!def || !BWorldSim_GroundUnderPoint(m_position, &quad, ground, normal)) return false;
    m_groundQuad = quad;
    // The position is the object's centre: ground at 2.0 and a half height of 0.5 put it at 2.5.
    m_position[1] = ground[1] + def->halfExtents[1];
    return true;
}

void Boom::LookupPropSound() {
    // Cleared first, so a name without an entry ends with -1 in all three.
    m_material = m_loopSound = m_triggerSound = -1;
    const NewtonInfo* def = GetNewtonDef();
    if (!def || def->name[0] == '\0') return;
    for (int i = 0; i < kMaxBoomSounds; ++i) {
        const BoomSound& entry = gBoomSounds[i];
        if (strncasecmp(entry.name, def->name, sizeof(def->name)) != 0) continue;
        m_material = entry.material;
        // The two sound fields hold the index of the table entry, not the patch number, whereas
        // m_material holds the value itself. The first entry whose name matches, ignoring case,
        // wins.
        if (entry.sfxPatch != -1) m_loopSound = i;
        if (entry.trigPatch != -1) m_triggerSound = i;
        return;
    }
}

void Boom::Reset() {
    // The body must go first: Deactivate writes the body's pose into the boom and may set
    // m_setLoose, and both are then overwritten by the instance's pose and the cleared flag.
    if (m_newton) Deactivate();
    if (!m_instance) return;
    if (m_instance->kind != kGobKindNoDef) PlaceFromInstance();
    m_setLoose = 0;
}

void Boom::Link() {
    if (!m_instance) return;
    // 0xFFFF marks an instance without a parent. A child is not entered in the static grid,
    // because it is drawn through its parent.
    if (m_instance->parent != 0xFFFF) {
        AttachToParent(gGOBDatabase ? gGOBDatabase->GetBoom(m_instance->parent) : nullptr);
        return;
    }
    if (m_instance->kind != kGobKindNoDef) StaticRefs_Insert(this);
}

void Boom::AttachToParent(Boom* parent) {
    if (!parent || parent == this) return;
    // The boom joins the end of the parent's list, so siblings keep the order in which they were
    // linked. Its own link is cleared first, or the list would run on into whatever it pointed to
    // before.
    m_nextSibling = nullptr;
    Boom** link = &parent->m_firstChild;
    while (*link) link = &(*link)->m_nextSibling;
    *link = this;
}

// ---- dormant and active -----------------------------------------------------------------------

void Boom::Update() {
    if (!m_instance || m_instance->kind == 1) return;
    if (m_loopSound != -1) AudioClc_PlayBoomSfx(m_loopSound, m_emitterId, m_position);
    if (m_placementPending) {
        // The call that places the boom also returns, so it can wake no sooner than the next
        // update.
        if (PutOnGround()) m_placementPending = 0;
        return;
    }
    if (m_newton || !m_proximityWake) return;
    const float limit = m_instance->kind == kGobKindCheckpoint ? kCheckpointActivateGap : kActivateGap;
    if (GetCarClearance() <= limit) Activate(false);
}

float Boom::GetCarClearance() const {
    const NewtonInfo* def = GetNewtonDef();
    const float radius = def ? def->radius : 0.0f;
    float position[3];
    GetPosition(position);
    // Starting at kFarGap caps the result at 300, which is above both wake limits, so with no car
    // about nothing wakes.
    float best = kFarGap;
    const int highest = Newton_GetHighestSlot();
    for (int i = 0; i <= highest; ++i) {
        if (!Newton_IsUsed(i)) continue;
        const Newton* body = Newton_GetSlot(i);
        // The boom's own body is passed over, as are bodies that are inactive or disabled; next,
        // held bodies and those not owned by a car are dropped too.
        if (body == m_newton || !Newton::IsActive(body) || Newton::IsDisabled(body)) continue;
        if (body->held != 0.0f || body->ownerKind != kNewtonOwnerCar) continue;
        const float gap = Gap(position, radius, body);
        if (gap < best) best = gap;
    }
    return best;
}

float Boom::GetPlayerClearance() const {
    const Car_tObj* car = getHumanCarObj(0);
    const Newton* body = car ? car->GetBody() : nullptr;
    const NewtonInfo* def = GetNewtonDef();
    // With no player car the answer is the far gap, which lets UpdateActive put the boom to sleep
    // at once.
    if (!body) return kFarGap;
    float position[3];
    GetPosition(position);
    const float gap = Gap(position, def ? def->radius : 0.0f, body);
    return gap < kFarGap ? gap : kFarGap;
}

// Returns false and leaves the boom dormant when the pool is empty or the body cannot be set up.
// Update simply tries again on a later call while a car is still near.
bool Boom::Activate(bool skipWorldCheck) {
    Newton* body = Newton_Alloc();
    if (!body) return false;
    if (!BaseObj_InitNewton(body, this, skipWorldCheck)) {
        m_newton = nullptr;  // the body went back to the pool
        return false;
    }
    m_newton = body;
    // A boom that was knocked loose before it went dormant must not be tied down again, so its new
    // body starts unheld.
    if (m_setLoose) body->held = 0.0f;
    const NewtonInfo* def = GetNewtonDef();
    if (def && strcasecmp(def->name, "sign") == 0) body->centreOfMass[1] = 0.5f * body->halfDim[1];
    return true;
}

void Boom::SyncFromNewton() {
    if (!m_newton) return;
    Newton::GetWorldPosition(m_newton, m_position);
    Newton::GetRenderOrientation(m_newton, m_orientation);
}

void Boom::UpdateActive() {
    // The pose is copied before the grid is told of the move, so that the grid can file the boom
    // by its current position.
    SyncFromNewton();
    StaticRefs_MarkMoved(this);
    if (Editing() && m_instance && m_instance == gEditSelected && m_instance->kind == kGobKindCheckpoint)
        EditSelected();
    const float d = GetPlayerClearance();
    // GetPlayerClearance never returns more than kFarGap, so this holds exactly when the cap is
    // reached. Speed does not matter here: a boom still moving is stopped too.
    if (m_mayDeactivate && d >= kFarGap) {
        Deactivate();
        return;
    }
    const Newton* b = m_newton;
    if (!b) return;
    const float horizontal = std::sqrt(b->linearVel[0] * b->linearVel[0] + b->linearVel[2] * b->linearVel[2]);
    const bool settled = horizontal < kSettledSpeed && b->linearVel[1] <= kSettledFall &&
                         std::fabs(b->angularVel[0]) < kSettledSpin && std::fabs(b->angularVel[1]) < kSettledSpin &&
                         std::fabs(b->angularVel[2]) < kSettledSpin;
    // Coming to rest is not enough: the player must also be at least 20 away, and the body must
    // have no air time. A settled boom at a gap of 15 keeps its body, one at 25 gives it up.
    if (b->airTime == 0 && settled && m_mayDeactivate && d >= kSettleGap) Deactivate();
}

void Boom::Deactivate() {
    SSASSERT_EXPR(m_newton, "N", "active boom has a NULL newton.");
    if (!m_newton) return;
    // The held state and the pose exist only in the body, so both are saved before it returns to
    // the pool.
    if (m_newton->held == 0.0f) m_setLoose = 1;
    SyncFromNewton();
    Newton_Free(m_newton);
    m_newton = nullptr;
}

bool Boom::IsOverWorld() const {
    float position[3];
    GetPosition(position);
    SimPos pos;
    BWorldSim_InitPos(&pos);
    return BWorldSim_FindQuad(position, &pos) != 0;
}

// The up vector is copied as it is, so it should have unit length, and direction must not be
// parallel to it or the cross product vanishes. Up (0,1,0) with direction (0,0,1) gives right
// (1,0,0) and forward (0,0,1).
void Boom::SetOrientationFromUp(const float* up, const float* direction) {
    float* right = m_orientation;
    float* u = m_orientation + 3;
    float* forward = m_orientation + 6;
    std::memcpy(u, up, 3 * sizeof(float));
    Cross(up, direction, right);
    Math_Normalize(right);
    Cross(right, up, forward);
    Math_Normalize(forward);
}

// ---- edit mode --------------------------------------------------------------------------------

void Boom::EditSelected() {
    Newton* body = m_newton;
    if (!body) return;
    // Moves are 1.0 per call with the fast key and 0.1 without; the turning step is a hundredth of
    // that, 0.01 or 0.001.
    const float s = CInputMediator::IsKeyDown(kKeyFast, false) ? 1.0f : 0.1f;
    const float r = 0.01f * s;
    if (CInputMediator::IsKeyDown(kKeyMode, true)) gEditMode = (gEditMode + 1) % 4;
    float f[3], g[3];
    // Both axes are copied because they are normalized in place, which must not alter the body's
    // own matrix.
    std::memcpy(f, Newton::GetForwardAxis(body), sizeof(f));
    std::memcpy(g, Newton::GetOrientationMatrix(body), sizeof(g));
    Math_Normalize(f);
    Math_Normalize(g);
    const float* axis = gEditMode == 0 || gEditMode == 2 ? f : g;
    float position[3], m[9];
    std::memcpy(position, Newton::Getposition(body), sizeof(position));
    std::memcpy(m, Newton::GetOrientationMatrix(body), sizeof(m));
    const bool up = CInputMediator::IsKeyDown(kKeyUp, false), down = CInputMediator::IsKeyDown(kKeyDown, false);
    const bool left = CInputMediator::IsKeyDown(kKeyLeft, false), right = CInputMediator::IsKeyDown(kKeyRight, false);
    if (gEditMode < 2) {
        if (up) position[1] += s;
        if (down) position[1] -= s;
        const float side = (right ? s : 0.0f) - (left ? s : 0.0f);
        // Sideways moves change x and z only; height belongs to the up and down keys. Opposite
        // keys held together cancel out.
        position[0] += side * axis[0];
        position[2] += side * axis[2];
    } else {
        float turned[9];
        const float tilt = (up ? r : 0.0f) - (down ? r : 0.0f);
        if (tilt != 0.0f) {
            Math_RotateEuler(m, tilt * axis[0], 0.0f, tilt * axis[2], turned);
            std::memcpy(m, turned, sizeof(m));
        }
        const float yaw = (right ? r : 0.0f) - (left ? r : 0.0f);
        if (yaw != 0.0f) {
            Math_RotateEuler(m, 0.0f, yaw, 0.0f, turned);
            std::memcpy(m, turned, sizeof(m));
        }
    }
    // The edit goes to the body first, is read back into the boom and is then stored in the
    // instance, so a later Reset places the object at its edited pose.
    Newton::Setposition(body, position);
    Newton::SetOrientation(body, m);
    SyncFromNewton();
    std::memcpy(m_instance->position, m_position, sizeof(m_position));
    Quaternion q;
    q.SetFromMatrix(m_orientation);
    const float stored[4] = {q.x, q.y, q.z, q.w};
    std::memcpy(m_instance->orientation, stored, sizeof(stored));
}

// ---- drawing ----------------------------------------------------------------------------------

void Boom::Matrix4(float* out) const {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out[r * 4 + c] = m_orientation[r * 3 + c];
        out[r * 4 + 3] = 0.0f;
    }
    // With rows as vectors, the translation sits in the last row, elements 12 to 14.
    for (int c = 0; c < 3; ++c) out[12 + c] = m_position[c];
    out[15] = 1.0f;
}

void Boom::Draw(Vexl::ViewPort* view, int) {
    const NewtonInfo* def = GetNewtonDef();
    // Only the parent's sphere is tested, so when it is out of view its whole tree of children is
    // skipped.
    if (!view || !view->IsSphereInView(m_position, def ? def->radius : 0.0f)) return;
    float m[16];
    Matrix4(m);
    DrawModel(view, m);
    if (m_firstChild) m_firstChild->DrawChildren(view, m);
}

void Boom::DrawChildren(Vexl::ViewPort* view, const float* parent) {
    // Siblings share the same parent matrix, whereas a boom's own children get its combined
    // matrix. The recursion runs to the end of the list first, so the last sibling is drawn first.
    if (m_nextSibling) m_nextSibling->DrawChildren(view, parent);
    float own[16], m[16];
    Matrix4(own);
    Multiply4(own, parent, m);
    DrawModel(view, m);
    if (m_firstChild) m_firstChild->DrawChildren(view, m);
}

void Boom::DrawModel(Vexl::ViewPort*, const float* matrix) {
    if (!m_model) return;
    if (Editing() && m_instance && m_instance->kind == kGobKindCheckpoint) {
        gEditSelected = m_instance;
        // Blinking works through the body's visible flag, so a dormant checkpoint object is
        // selected but does not blink.
        if (m_newton) Newton::SetVisible(m_newton, SimClock::Get().GetRaceTicks() % kBlinkPeriod < kBlinkShown);
    }
    if (m_newton && !Newton::IsVisible(m_newton)) return;
    const RenderInfo* render = m_instance && m_instance->kind != kGobKindNoDef && m_instance->gob
                                   ? m_instance->gob->render
                                   : nullptr;
    if (render && render->checkpoint == 0 && !gViewFollowsCar) return;
    Vexl::Transform world;
    std::memcpy(world.Data(), matrix, 16 * sizeof(float));
    m_model->Draw(world);
}

// ---- the module -------------------------------------------------------------------------------

void* Boom_GetLightParam(const char* name, bool* found) {
    static const struct {
        const char* name;
        float* value;
    } kParams[] = {{"gpBoomAmbientColor", gpBoomAmbientColor},
                   {"gpBoomLightDir", gpBoomLightDir},
                   {"gpBoomLightColor", gpBoomLightColor}};
    for (const auto& param : kParams) {
        if (name && std::strcmp(name, param.name) == 0) {
            *found = true;
            // This is the live array and not a copy, so a caller that keeps the pointer sees later
            // lighting changes.
            return param.value;
        }
    }
    *found = false;
    return nullptr;
}

void Boom_SetLighting(const float* ambient, const float* direction, const float* light) {
    for (int i = 0; i < 4; ++i) {
        gBaseAmbientColor[i] = gpBoomAmbientColor[i] = ambient[i] / 255.0f;
        gBaseLightColor[i] = gpBoomLightColor[i] = light[i] / 255.0f;
        gpBoomLightDir[i] = direction[i];
    }
}

void Boom_ModulateLighting(float shade) {
    for (int i = 0; i < 4; ++i) {
        gpBoomLightColor[i] = gBaseLightColor[i] * shade;
        // Ambient light never drops below half for shades from 0 up: shade 0.5 halves the light
        // colour but leaves 0.75 of the ambient, and shade 0 still leaves 0.5.
        gpBoomAmbientColor[i] = gBaseAmbientColor[i] * (0.5f * shade + 0.5f);
    }
}

void Boom_SetViewFollowsCar(bool follows) { gViewFollowsCar = follows; }

void Boom_SetEditSelected(GOBInstance* instance) {
    gEditSelected = instance;
    gEditMode = 0;
}

void Boom_InitAll() {
    // The sound table must be read first, because setting up a boom looks its name up there.
    AudioClc_ReadBoomObjects();
    if (gGOBDatabase) gGOBDatabase->InitBooms();
}

void Boom_FreeAll() {
    if (!gGOBDatabase) return;
    for (int i = 0; i < gGOBDatabase->NumBooms(); ++i) {
        Boom* boom = gGOBDatabase->GetBoom(i);
        if (boom && boom->m_newton) {
            // Bodies are freed directly, without saving pose or loose state, since the level is
            // ending.
            Newton_Free(boom->m_newton);
            boom->m_newton = nullptr;
        }
    }
}
