/*
 * Runs the cameras of one player view. Controllers are built per camera id, and a stack of ids
 * decides which one is active: switching means pushing or popping, and the top entry is the camera
 * shown. Update refreshes the focus point, handles the debug, matrix and jump requests, which may
 * change the stack, and then updates the top controller. ApplyToViewPort passes the active camera
 * on to the renderer. Controllers must be created before their ids are pushed, and a car is
 * attached before the low chase camera is shown.
 */
#include "source/game_objects/cameras/sscameradirector.h"

#include <cmath>

#include "cmn/tarn/vecmath.h"
#include "pc/tarn/timer.h"
#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/antiphysics.h"
#include "source/sim/race/carslot.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/viewport.h"

// Indexed by player view. A one-player level leaves slot 1 null, so loops over the array must skip
// null entries.
SSCameraDirector* gCameraDirectors[2] = {nullptr, nullptr};

namespace {

// Shared by both views. ApplyToViewPort falls back on it when a view has no active camera;
// otherwise the camera's own field of view counts.
float gDefaultFOV = 50.0f;
const Vec3 kWorldUp(0.0f, 1.0f, 0.0f);

}  // namespace

void Camera_SetDefaultFOV(float degrees) { gDefaultFOV = degrees; }
float Camera_GetDefaultFOV() { return gDefaultFOV; }

// ---- the matrix controller and the set-up orbit -----------------------------------------------

void MatrixCameraController::OnActivate() {
    // Activation pauses the simulation, so it has to be paired with a deactivation or the race
    // stays paused. PushCamera and PopCamera keep the pair by deactivating the old top before they
    // activate the next camera.
    Sim_Pause();
    AudioClc_PauseAll();
}

void MatrixCameraController::OnDeactivate() { Sim_Unpause(true); }

void MatrixCameraController::Update() {
    // Sound is updated from here while this camera holds the simulation paused, ahead of the
    // camera's own step.
    AudioClc_Update();
    CameraController::Update();
}

// Sets look-at, position, field of view and up vector by itself, which is why CreateNetSetupCamera
// installs no other behavior and asks for no world up.
void PositionSetup::Update(camera& cam) {
    Vec3 focus;
    if (SSCameraDirector* director = static_cast<SSCameraDirector*>(cam.GetDirector()))
        director->GetFocusPoint(focus.data());
    cam.SetLookAt(focus);
    const int hz = TIMER_gethz();
    // The angle follows the absolute timer and not a step per frame, so the frame rate does not
    // change the speed: 0.0005 * 60 is 0.03 turns a second, one circle in about 33 seconds.
    // Doubles keep the fraction precise at large tick counts, and a timer rate of 0 gives angle 0
    // instead of a division by zero.
    const double turns = hz > 0 ? double(TIMER_ticks()) * double(m_angularSpeed * 60.0f) / double(hz) : 0.0;
    // Keeps the fraction of a turn: after 50 seconds 1.5 turns become 0.5, half way round.
    m_angle = float(turns - std::floor(turns));
    cam.SetPosition(focus + Vec3(m_radiusX * ang_cos(m_angle), m_height, m_radiusZ * ang_sin(m_angle)));
    cam.SetBaseFOV(75.0f);
    cam.SetFOV(75.0f);
    cam.SetUpVector(kWorldUp);
}

// ---- construction -----------------------------------------------------------------------------

SSCameraDirector::SSCameraDirector(int player) : m_view(player) {}

SSCameraDirector::~SSCameraDirector() {}

// The array is allocated along with the first controller, and the matrix id gets its own class
// because showing it pauses the race. Once added, the controller stays with the director until
// DestroyControllers deletes it. If AddController refuses it, it is deleted here and the caller
// gets null, so every caller has to test the result.
CameraController* SSCameraDirector::NewController(int id, bool worldUp) {
    if (!m_controllerArray) AllocateControllerArray(kMaxControllers);
    CameraController* controller = id == kCamMatrix ? new ("camera controller", CLASS_LEVEL) MatrixCameraController
                                                    : new ("camera controller", CLASS_LEVEL) CameraController;
    if (!controller) return nullptr;
    camera& cam = controller->GetCamera();
    cam.SetCameraID(id);
    controller->SetID(id);
    cam.SetDirector(this);
    if (worldUp) cam.SetUpVector(kWorldUp);
    if (!AddController(controller)) {
        delete controller;
        return nullptr;
    }
    return controller;
}

// The assert reports a missing controller, but null is still returned, so callers must test for
// it.
CameraController* SSCameraDirector::MustFind(int id) {
    CameraController* cam = FindController(id);
    SSASSERT_EXPR(cam, "cam", "camera controller not initialized");
    return cam;
}

void SSCameraDirector::CreateControllers() {
    if (InNetworkGame() && !FindController(kCamNetSetup)) CreateNetSetupCamera();
    CreateHighCamera();
    CreateBirdCamera();
    CreateLowCamera();
    CreateBumperCamera();
    CreatePauseCamera(kCamPause, false);
    CreatePauseCamera(kCamResults, true);
    CreateMatrixCamera();
    CreateJumpCamera();
    CreateActorCamera();
    ReadMasterSettings();
    CreateDebugCamera();
    CreateCarEditCamera();
}

void SSCameraDirector::DestroyControllers() {
    // Deactivation comes first, while the controllers still exist, so that a matrix camera on show
    // can end its pause. The loop then tries ids 0 to 12, because a director may hold just some of
    // them; a new camera id must fall inside this range to be freed.
    DeactivateAll();
    for (int id = 0; id <= kCamNetSetup; ++id) delete RemoveControllerById(id);
}

// The results flag only selects the class of the position behavior; radii, look-at and the 50
// degree view are the same for both cameras.
void SSCameraDirector::CreatePauseCamera(int id, bool results) {
    CameraController* c = NewController(id);
    if (!c) return;
    CamBehaviorPositionPause* position = results ? new ("behavior - position results", CLASS_LEVEL) CamBehaviorPositionResults
                                                 : new ("behavior - position pause", CLASS_LEVEL) CamBehaviorPositionPause;
    if (position) position->SetRadii(4.5f, 0.0f, 7.88f);
    c->SetBehavior(CameraController::kPosition, position);
    c->SetBehavior(CameraController::kLookAt, new ("behavior - look at point", CLASS_LEVEL) CamBehaviorLookAtPoint);
    c->GetCamera().SetBaseFOV(50.0f);
    c->GetCamera().SetFOV(50.0f);
}

void SSCameraDirector::CreateActorCamera() {
    CameraController* c = NewController(kCamActor, false);
    if (!c) return;
    c->SetBehavior(CameraController::kClip, new ("behavior - Actor Clip", CLASS_LEVEL) CamBehaviorActorClip);
    c->SetBehavior(CameraController::kTransformation,
                   new ("behavior - Actor Transformation", CLASS_LEVEL) CamBehaviorActorTransformation);
}

// Built without the world up vector, because the debug camera has an up-vector behavior of its
// own.
void SSCameraDirector::CreateDebugCamera() {
    CameraController* c = NewController(kCamDebug, false);
    if (!c) return;
    c->SetBehavior(CameraController::kPosition, new ("behavior - position debug", CLASS_LEVEL) CamBehaviorPositionDebug);
    c->SetBehavior(CameraController::kLookAt, new ("behavior - look-at debug", CLASS_LEVEL) CamBehaviorLookAtDebug);
    c->SetBehavior(CameraController::kUpVector, new ("behavior - up-vector debug", CLASS_LEVEL) CamBehaviorUpVectorDebug);
}

void SSCameraDirector::CreateCarEditCamera() {
    CameraController* c = NewController(kCamCarEdit);
    if (!c) return;
    c->SetBehavior(CameraController::kPosition,
                   new ("behavior - position car edit", CLASS_LEVEL) CamBehaviorPositionCarEdit(nullptr, 5.0f));
    c->SetBehavior(CameraController::kLookAt, new ("behavior - look at point", CLASS_LEVEL) CamBehaviorLookAtPoint);
}

void SSCameraDirector::CreateNetSetupCamera() {
    CameraController* c = NewController(kCamNetSetup, false);
    if (!c) return;
    PositionSetup* setup = new ("behavior - position Setup", CLASS_LEVEL) PositionSetup;
    if (setup) setup->SetRadii(4.5f, 1.0f, 4.5f);
    c->SetBehavior(CameraController::kPosition, setup);
}

void SSCameraDirector::CreateFrontEndCamera() {
    // The front end turns around a body of its own, kept for the whole run.
    static Newton sFrontEndBody{};
    // Static, like the body above, so the address given to the look-at behavior stays valid after
    // this call returns.
    static const Vec3 kOrigin;
    // The body starts out zeroed, so ones at indexes 0, 4 and 8 make a 3 by 3 identity matrix,
    // which means no rotation.
    sFrontEndBody.orientMat[0] = sFrontEndBody.orientMat[4] = sFrontEndBody.orientMat[8] = 1.0f;
    sFrontEndBody.ownerKind = 0xFF;
    CameraController* c = NewController(kCamFrontEnd);
    if (!c) return;
    CamBehaviorPositionPause* position = new ("behavior - position pause", CLASS_LEVEL) CamBehaviorPositionPause(&sFrontEndBody);
    if (position) position->SetRadii(4.5f, 0.0f, 7.88f);
    c->SetBehavior(CameraController::kPosition, position);
    c->SetBehavior(CameraController::kLookAt, new ("behavior - look at point", CLASS_LEVEL) CamBehaviorLookAtPoint(&kOrigin));
    camera& cam = c->GetCamera();
    cam.SetLookAt(kOrigin);
    cam.SetBaseFOV(50.0f);
    cam.SetFOV(50.0f);
    cam.SetNearClip(1.0f);
    cam.SetFarClip(10000.0f);
}

// ---- the stack --------------------------------------------------------------------------------

void SSCameraDirector::PushCamera(int id) {
    // The old top is deactivated before the new camera is activated, so the two do not overlap.
    // With ten entries the counter stays at 10 and the new id overwrites the top one; a later pop
    // then returns to the ninth entry, not to the overwritten camera.
    if (m_stackCounter > 0) DeactivateController(m_stack[m_stackCounter - 1]);
    if (m_stackCounter < kStackSize) ++m_stackCounter;
    m_stack[m_stackCounter - 1] = id;
    ActivateController(id);
    OnCameraChanged();
}

int SSCameraDirector::PopCamera() {
    SSASSERT_EXPR(m_stackCounter, "m_stackCounter", "no cameras in the stack to pop!");
    if (m_stackCounter <= 0) return -1;
    const int id = m_stack[m_stackCounter - 1];
    DeactivateController(id);
    --m_stackCounter;
    // The camera underneath takes over again: with low chase (0) below pause (8), a pop returns 8
    // and activates 0. Popping the last entry leaves no camera active.
    if (m_stackCounter > 0) ActivateController(m_stack[m_stackCounter - 1]);
    OnCameraChanged();
    return id;
}

int SSCameraDirector::GetActiveCameraID() const {
    SSASSERT_EXPR(m_stackCounter, "m_stackCounter", "no cameras in the stack!");
    return TopId();
}

camera* SSCameraDirector::GetActiveCamera() {
    CameraController* controller = m_stackCounter > 0 ? FindController(TopId()) : nullptr;
    return controller ? &controller->GetCamera() : nullptr;
}

// Runs after each push and pop, so particle flags set under the previous camera do not carry over
// to the new one. Only this view's flags are cleared.
void SSCameraDirector::OnCameraChanged() { CarParticle::ClearDrawnFlags(m_view); }

bool SSCameraDirector::IsCarCamera() const {
    if (m_jumpActive) return false;
    const int id = TopId();
    // Relies on the four car cameras having the consecutive ids 0 to 3. An empty stack gives -1
    // and fails the test.
    return id >= kCamLow && id <= kCamBumper;
}

bool SSCameraDirector::IsDrivingView() const { return IsCarCamera() && !m_lookBack && !m_lookLeft && !m_lookRight; }

bool SSCameraDirector::ShowRearView() const { return IsDrivingView() && TopId() != kCamBird; }

// Leaves out untouched when there is no active camera, so the caller should fill in a fallback
// first, as GetListenerPosition does.
void SSCameraDirector::GetActiveCameraPosition(Vec3& out) {
    if (camera* cam = GetActiveCamera()) out = cam->GetPosition();
}

void SSCameraDirector::ApplyToViewPort(Vexl::ViewPort* view, float aspectScale, float clipOffset) {
    CallTrace_Note("SSCameraDirector::ApplyToViewPort", int(clipOffset * 10.0f + 0.5f));
    if (!view) return;
    camera* cam = GetActiveCamera();
    if (!cam) {
        // Without a camera only the perspective is set, with a 4:3 aspect; the viewport keeps the
        // view matrix it had.
        view->SetPerspective(gDefaultFOV, 1.3333334f * aspectScale, 1.0f + clipOffset, 15000.0f + clipOffset);
        return;
    }
    float m[16];
    cam->GetViewMatrix(m);
    view->SetViewMatrix(m);
    // The offset moves the near and far planes by the same amount, so the distance between them
    // does not change.
    view->SetPerspective(cam->GetFOV(), cam->GetAspect() * aspectScale, cam->GetNearClip() + clipOffset,
                         cam->GetFarClip() + clipOffset);
}

int SSCameraDirector::GetSplitScreenSet() const {
    GameRules* rules = gameRules();
    // Missing rules count as a one-player game, which gives set 0.
    if (!rules || rules->GetData(kNumPlayers) == 1) return 0;
    return rules->GetData(kOptionsSplitScreenType) != 0 ? 2 : 1;
}

void SSCameraDirector::ApplySplitScreenSets() {
    ApplyHighCameraSet();
    ApplyLowCameraSet();
    ApplyBirdCameraSet();
    ApplyBumperCameraSet();
}

// ---- switching --------------------------------------------------------------------------------

void SSCameraDirector::AttachToCar(Car_tObj* car) {
    NetGame* net = netgame();
    // In an active network game the set-up view is shown until the race has started and the view
    // holds a car. This path returns before the car argument is looked at.
    if (net && net->IsActive() && (!net->IsRaceStarted() || !m_car)) {
        SetNetSetupCamera(true);
        return;
    }
    if (car) m_car = car;
    // The fallbacks run in order: the car passed in, the car already held, the player's own car,
    // then the first car found in the race. If there is none, nothing is pushed and the stack
    // stays as it is.
    if (!m_car) m_car = getHumanCarObj(m_view);
    if (!m_car) {
        GameRules* rules = gameRules();
        CarManager* cars = carManager();
        const int count = rules ? rules->GetNumCars() : 0;
        for (int i = 0; i < count && !m_car && cars; ++i) m_car = cars->GetCar(i);
    }
    if (!m_car) return;
    // The controllers get their car before the push, so the low chase camera already has its
    // target when it is activated.
    AttachAll(m_car);
    PushCamera(kCamLow);
}

// Unlike AttachToCar this pushes nothing, so the camera on show stays. A null car changes nothing.
void SSCameraDirector::AttachControllersToCar(Car_tObj* car) {
    if (!car) return;
    m_car = car;
    AttachAll(car);
}

void SSCameraDirector::ToggleCamera() {
    CharacterSystem* characters = characterSystem();
    const bool sequence = characters && characters->IsSequencePlaying();
    if (!sequence && IsCarCamera()) {
        const int id = TopId();
        // Only low chase and bumper swap with each other; high chase and bird map to themselves
        // and return without a change.
        const int next = id == kCamLow ? kCamBumper : id == kCamBumper ? kCamLow : id;
        if (next == id) return;
        // Popping before pushing keeps the stack depth the same; a push alone would add an entry
        // with every toggle.
        PopCamera();
        PushCamera(next);
        GameRules* rules = gameRules();
        PlayerSetup* profile = rules ? rules->GetPlayerSetup(m_view) : nullptr;
        SSASSERT_EXPR(profile, "profile", "Can't find profile for player %d for saving last camera", m_view);
        if (profile) profile->SetLastCamera(next);
        return;
    }
    if (m_jumpActive) {
        // IsCarCamera is false during a jump shot, so a toggle lands here and cuts the shot short.
        // The clock has to get its saved speed back, or the race would go on at the shot's speed.
        EndJumpCamera();
        SimClock::Get().SetTimeScale(m_savedTimeScale);
        m_jumpSuppressed = true;
    }
}

void SSCameraDirector::SetResultsCamera(bool on) {
    if (on) {
        // The matrix camera is popped first; left underneath, it would be activated again, and
        // pause the race again, once this camera is popped.
        EndMatrixCamera();
        if (TopId() != kCamPause) PushCamera(kCamPause);
    } else if (m_stackCounter > 0 && TopId() == kCamPause) {
        // Popped only while it is on top, so turning it off does not remove another camera that
        // was pushed over it.
        PopCamera();
    }
}

void SSCameraDirector::SetFinalResultsCamera(bool on) {
    if (on) {
        EndMatrixCamera();
        if (TopId() != kCamResults) PushCamera(kCamResults);
    } else if (m_stackCounter > 0 && TopId() == kCamResults) {
        PopCamera();
    }
}

void SSCameraDirector_SetResultsCameraAll(bool on) {
    for (SSCameraDirector* director : gCameraDirectors)
        if (director) director->SetResultsCamera(on);
}

void SSCameraDirector_SetFinalResultsCameraAll(bool on) {
    for (SSCameraDirector* director : gCameraDirectors)
        if (director) director->SetFinalResultsCamera(on);
}

void SSCameraDirector::SetNetSetupCamera(bool on) {
    if (on)
        PushCamera(kCamNetSetup);
    else if (FindController(kCamNetSetup) && m_stackCounter > 0 && TopId() == kCamNetSetup)
        PopCamera();
}

void SSCameraDirector::SetDebugCamera(int mode) {
    // Update passes the mode in on each step, so m_debugPushed limits the push and the pop to
    // changes between zero and nonzero. Going from mode 1 straight to 3 keeps the camera already
    // pushed.
    if (mode != 0 && !m_debugPushed) {
        m_debugPushed = true;
        camera* previous = GetActiveCamera();
        PushCamera(mode == 3 ? kCamCarEdit : kCamDebug);
        camera* debug = GetActiveCamera();
        // The debug view starts where the player's view was.
        if (previous && debug && previous != debug) *debug = *previous;
    } else if (mode == 0 && m_debugPushed) {
        m_debugPushed = false;
        PopCamera();
    }
}

void SSCameraDirector::StartMatrixCamera(Newton* target, int countdown) {
    GameRules* rules = gameRules();
    if (!rules || rules->GetData(kOptions360Cam) == 0 || rules->GetNumHumanPlayers() != 1 || InNetworkGame()) return;
    CameraController* cam = FindController(kCamMatrix);
    SSASSERT_EXPR(cam, "cam", "camera controller not initialized");
    if (!cam) return;
    CamBehaviorPositionMatrix* pm = static_cast<CamBehaviorPositionMatrix*>(cam->GetBehavior(CameraController::kPosition));
    SSASSERT_EXPR(pm, "pm", "positionMatrix position behavior not initialized");
    if (!pm) return;
    const Newton* body = pm->GetAnchor();
    // While the body the camera is anchored to has air time, the request is dropped: neither the
    // countdown nor the anchor changes.
    if (body && body->airTime != 0) return;
    // This only arms the shot; Update counts down and pushes the camera. A countdown of 4 shows it
    // on the fourth Update that counts, while 0 or less does not start it.
    m_matrixCountdown = countdown;
    if (target) pm->SetAnchor(target);
}

void SSCameraDirector::EndMatrixCamera() {
    if (m_stackCounter > 0 && TopId() == kCamMatrix) PopCamera();
}

void SSCameraDirector::ShakeCamera(const Vec3& direction, float strength) {
    const int id = TopId();
    // The cast below is not checked at run time, so this test may only let through cameras whose
    // position behavior follows a car.
    if (id != kCamLow && id != kCamHigh) return;
    CameraController* cam = FindController(id);
    SSASSERT_EXPR(cam, "cam", "camera controller not initialized");
    if (!cam) return;
    auto* follow = static_cast<CamBehaviorPositionFollowCar*>(cam->GetBehavior(CameraController::kPosition));
    SSASSERT_EXPR(follow, "pfc", "cannot get positionFollowCar for cam->GetCameraID()");
    if (follow) follow->Shake(direction, strength);
}

void SSCameraDirector::StartActorCamera() {
    if (FE* fe = frontEnd()) fe->ShowLetterBox(true);
    // The actor is hooked up before the push, so the behaviors have it on activation. The Update
    // at the end positions the camera at once instead of one step later, but it is a full step and
    // also advances a pending matrix countdown.
    HookActorCamera();
    PushCamera(kCamActor);
    Update();
}

void SSCameraDirector::HookActorCamera() {
    CharacterSystem* characters = characterSystem();
    CharacterActor* actor = characters ? characters->FindActorByName("camera") : nullptr;
    SSASSERT_EXPR(actor, "actor", "no camera actor found!");
    CameraController* cam = MustFind(kCamActor);
    if (!actor || !cam) return;
    if (auto* clip = static_cast<CamBehaviorActorClip*>(cam->GetBehavior(CameraController::kClip))) clip->SetActor(actor);
    if (auto* t = static_cast<CamBehaviorActorTransformation*>(cam->GetBehavior(CameraController::kTransformation)))
        t->SetActor(actor);
}

void SSCameraDirector::SelectViewCar(int player) {
    GameRules* rules = gameRules();
    CarManager* cars = carManager();
    const int slot = rules ? rules->GetCarSlotValue(player) : -1;
    // A slot of -1 means that no car is assigned to the player, and the search below chooses one.
    // An assigned slot is final, even if it holds no car.
    if (slot != -1) {
        m_car = cars ? cars->GetCar(slot) : nullptr;
        return;
    }
    RaceManager* races = raceManager();
    Car_tObj* slots[kMaxCars] = {};
    bool human[kMaxCars] = {};
    int positions[kMaxCars] = {};
    for (int i = 0; i < kMaxCars && cars; ++i) {
        slots[i] = cars->GetCar(i);
        CarSlot* record = rules ? rules->GetCarSlot(i) : nullptr;
        human[i] = record && record->mHuman;
        // Empty slots, cars without a human driver and a missing race manager give -1, which
        // matches neither the leader (0) nor the second place (1).
        positions[i] = slots[i] && human[i] && races ? races->GetRacePosition(i) : -1;
    }
    m_car = Camera_PickViewCar(slots, human, positions);
}

Car_tObj* Camera_PickViewCar(Car_tObj* const cars[], const bool human[], const int positions[]) {
    Car_tObj *second = nullptr, *leader = nullptr, *lastHuman = nullptr, *last = nullptr;
    // One pass collects all four candidates. With human cars in slots 2 and 5 at positions 0 and
    // 1, the car in slot 5 is chosen; with a single human at position 3 the last human car wins;
    // without humans it is the last filled slot. If every slot is empty the result is null.
    for (int i = 0; i < kMaxCars; ++i) {
        if (!cars[i]) continue;
        last = cars[i];
        if (!human[i]) continue;
        lastHuman = cars[i];
        if (positions[i] == 1 && !second) second = cars[i];
        if (positions[i] == 0 && !leader) leader = cars[i];
    }
    return second ? second : leader ? leader : lastHuman ? lastHuman : last;
}

// The attached car comes first, then the active camera's look-at point, then a start position.
// With none of these the old focus point is kept.
void SSCameraDirector::UpdateFocusPoint() {
    if (m_car) {
        m_car->GetPosition(m_focus.data());
    } else if (camera* cam = GetActiveCamera()) {
        m_focus = cam->GetLookAt();
    } else if (CarManager* cars = carManager()) {
        m_focus = Vec3(cars->GetStartPosition(7));
    }
}

void SSCameraDirector::Update() {
    CallTrace_Note("SSCameraDirector::Update", m_view);
    // Comes first because cameras read the focus point during their own update, as PositionSetup
    // does.
    UpdateFocusPoint();
    AntiPhysics* anti = antiPhysics();
    SetDebugCamera(anti ? anti->GetMode() : 0);
    if (m_matrixCountdown > 0 && --m_matrixCountdown == 0) {
        // Set to -1 so the finished countdown reads as idle, the same value Reset gives it.
        m_matrixCountdown = -1;
        ActivateMatrixCamera();
    }
    if (m_matrixOnLookLeft && m_lookLeft) {
        StartMatrixCamera(nullptr, 4);
        // Clearing the flag uses up the request; otherwise each further step would arm the
        // countdown at 4 again and it would never run out.
        m_lookLeft = false;
    }
    if (m_shakeOnLookRight && m_lookRight) {
        camera* cam = GetActiveCamera();
        SSASSERT_EXPR(cam, "cam", "cam not initialized");
        if (cam && (TopId() == kCamLow || TopId() == kCamHigh)) ShakeCamera(Vec3(1.0f, 0.0f, 0.0f), 1.0f);
        m_lookRight = false;
    }
    UpdateJumpCamera();
    // An empty stack (a view without any car) shows nothing and runs no controller.
    if (m_stackCounter <= 0) return;
    // Runs after the requests above, so a camera pushed in this step is also updated in this step.
    if (CameraController* controller = FindController(TopId())) controller->Update();
}

// The stack is emptied by popping and not by zeroing the counter, so each camera is deactivated
// properly and a matrix camera ends its pause. The car is cleared too, so a new one has to be
// selected before the view can follow it.
void SSCameraDirector::Reset() {
    while (m_stackCounter > 0) PopCamera();
    m_lookBack = m_lookLeft = m_lookRight = false;
    m_jumpActive = false;
    m_jumpLandingWait = false;
    m_matrixOnLookLeft = false;
    m_jumpMode = 2;
    m_matrixCountdown = -1;
    m_car = nullptr;
}

void SSCameraDirector::GetListenerPosition(float out[3]) {
    // The focus point is the fallback: GetActiveCameraPosition overwrites it only if there is an
    // active camera.
    Vec3 at = m_focus;
    if (TopId() == kCamBumper && m_car) {
        m_car->GetPosition(out);
        return;
    }
    GetActiveCameraPosition(at);
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
}
