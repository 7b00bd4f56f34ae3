// The race cameras' tuning from "Cameras.ini" in the cars folder: one section per camera and
// screen layout ("low", "low-2plr" side by side, "low-2ptb" one above the other), each stored
// into its own set; attaching the cameras to a car loads the set of the current layout.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "cmn/tarn/file.h"
#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kCarsFolder = 8 };
// The index is the set number used with StoreSet and RestoreSet, and GetSplitScreenSet picks from
// the same numbering: 1 for side by side, 2 for one above the other. Reordering the suffixes would
// give a layout another one's tuning.
const char* const kSetSuffixes[3] = {"", "-2plr", "-2ptb"};

// The camera file, open only when it exists; every getter leaves its default otherwise.
class CameraFile {
public:
    CameraFile() {
        char name[300];
        std::snprintf(name, sizeof(name), "%sCameras.ini", GamePath(kCarsFolder));
        if (FILE_exists(name)) m_ini.emplace(name);
    }
    CameraFile(const CameraFile&) = delete;
    CameraFile& operator=(const CameraFile&) = delete;

    // The value is both input and output, so it has to hold the default before the call.
    void Float(const char* section, const char* key, float* value) const {
        if (m_ini) m_ini->GetFloat(section, key, value);
    }
    void Int(const char* section, const char* key, int32_t* value) const {
        if (m_ini) m_ini->GetInt(section, key, value);
    }

private:
    // Stays empty without a file, and creation then runs on the built-in values. One object serves
    // all sets of a camera, so the file is loaded once per Create call.
    std::optional<IniLoadFile> m_ini;
};

struct FollowDefaults {
    float armLength, armHeight, pitch, fov;
};

// The cast is unchecked: the caller has to name the type that the Create method put into this
// slot. A null controller and an empty slot both give null.
template <class T>
T* BehaviorOf(CameraController* c, CameraController::Slot slot) {
    return c ? static_cast<T*>(c->GetBehavior(slot)) : nullptr;
}

// Asserts "No <tag> behavior for <camera>" when a camera lacks one of its behaviours.
void CheckBehavior(const void* behavior, const char* tag, const char* camera) {
    if (behavior) return;
    char text[64];
    std::snprintf(text, sizeof(text), "No %s behavior for %s", tag, camera);
    SSASSERT_EXPR(behavior, tag, "%s", text);
}

}  // namespace

// ---- creation ---------------------------------------------------------------------------------

void SSCameraDirector::CreateFollowCamera(int id, const char* section, bool bird) {
    // Low and high differ only in arm length; an id other than these two gets the bird values.
    const FollowDefaults d = id == kCamLow    ? FollowDefaults{5.1f, 1.5f, 0.026f, 71.5f}
                             : id == kCamHigh ? FollowDefaults{6.3f, 1.5f, 0.026f, 71.5f}
                                              : FollowDefaults{17.0f, 3.75f, 1.009f, 55.0f};
    CameraController* c = NewController(id);
    if (!c) return;
    auto* position = new ("behavior - position follow car", CLASS_LEVEL) CamBehaviorPositionFollowCar;
    auto* look = new ("behavior - look at follow car", CLASS_LEVEL) CamBehaviorLookAtFollowCar;
    auto* fov = new ("behavior - FOV follow player car", CLASS_LEVEL) CamBehaviorFOVFollowPlayerCar;
    auto* up = new ("behavior - up vector follow player car", CLASS_LEVEL) CamBehaviorUpVectorFollowCar;
    // The slots are filled before the null test so that, when one allocation fails, the controller
    // already owns the others and deletes them with itself.
    c->SetBehavior(CameraController::kPosition, position);
    c->SetBehavior(CameraController::kLookAt, look);
    c->SetBehavior(CameraController::kFOV, fov);
    c->SetBehavior(CameraController::kUpVector, up);
    if (!position || !look || !fov || !up) return;
    // The bird camera starts without the acceleration effect, and its acceleration keys are not
    // read below. ReadMasterSettings can later switch the effect for all three follow cameras.
    position->SetAccelerationEffect(!bird);
    up->SetBaseUpVector(Vec3(0.0f, 1.0f, 0.0f));
    // Copied before the loop, because GetTuning is overwritten in each pass. Fields without a
    // default here, such as the bird camera's acceleration values, then start from the behaviour's
    // own values in every set.
    const CamBehaviorPositionFollowCar::Tuning own = position->GetTuning();
    const CameraFile file;
    for (int set = 0; set < 3; ++set) {
        char name[32];
        std::snprintf(name, sizeof(name), "%s%s", section, kSetSuffixes[set]);
        // Every pass starts from the defaults again, so nothing carries over from one layout to
        // the next: an ArmLength of 6 given only under "low" leaves "low-2plr" at 5.1.
        CamBehaviorPositionFollowCar::Tuning t = own;
        t.armLength = d.armLength;
        t.armHeight = d.armHeight;
        t.yawDamper = 0.2f;
        t.yawSpring = 0.5f;
        t.pitchDamper = 0.25f;
        t.pitchSpring = 1.5f;
        float pitch = d.pitch, baseFOV = d.fov, tension = 4.0f;
        if (!bird) {
            t.accSpring = 3.0f;
            t.accDamper = 2.0f;
            t.deAccSpring = 20.0f;
            t.deAccDamper = 12.0f;
        }
        file.Float(name, "ArmLength", &t.armLength);
        file.Float(name, "ArmHeight", &t.armHeight);
        // The Back keys fill the dampers and the Out keys the springs, for yaw and pitch alike.
        file.Float(name, "YawBackTension", &t.yawDamper);
        file.Float(name, "YawOutTension", &t.yawSpring);
        file.Float(name, "PitchBackTension", &t.pitchDamper);
        file.Float(name, "PitchOutTension", &t.pitchSpring);
        file.Float(name, "Pitch", &pitch);
        if (!bird) {
            file.Float(name, "AccSpring", &t.accSpring);
            file.Float(name, "AccDamper", &t.accDamper);
            file.Float(name, "DeAccSpring", &t.deAccSpring);
            file.Float(name, "DeAccDamper", &t.deAccDamper);
        }
        file.Float(name, "FOV", &baseFOV);
        file.Float(name, "RotationTension", &tension);
        position->GetTuning() = t;
        position->StoreSet(set);
        look->SetPitch(pitch);
        look->StoreSet(set);
        fov->SetBaseFOV(baseFOV);
        fov->StoreSet(set);
        up->SetRotationTension(tension);
        up->StoreSet(set);
        c->GetCamera().SetBaseFOV(baseFOV);
        c->GetCamera().StoreBaseFOV(set);
    }
    // The loop leaves the values of set 2 live; set 0 is brought back until attaching a car picks
    // the set of the layout in use.
    position->RestoreSet(0);
    look->RestoreSet(0);
    fov->RestoreSet(0);
    up->RestoreSet(0);
    c->GetCamera().RestoreBaseFOV(0);
}

void SSCameraDirector::CreateLowCamera() { CreateFollowCamera(kCamLow, "low", false); }
void SSCameraDirector::CreateHighCamera() { CreateFollowCamera(kCamHigh, "high", false); }
void SSCameraDirector::CreateBirdCamera() { CreateFollowCamera(kCamBird, "bird", true); }

// Only position and look-at are filled: this camera has no FOV behaviour, so its FOV is kept per
// layout in the camera itself.
void SSCameraDirector::CreateBumperCamera() {
    CameraController* c = NewController(kCamBumper);
    if (!c) return;
    auto* position = new ("behavior - position mount on car", CLASS_LEVEL) CamBehaviorPositionMountOnCar;
    auto* look = new ("behavior - look at mount on car", CLASS_LEVEL) CamBehaviorLookAtMountOnCar;
    c->SetBehavior(CameraController::kPosition, position);
    c->SetBehavior(CameraController::kLookAt, look);
    if (!position || !look) return;
    look->SetLookDirection(Vec3(0.0f, 0.0f, 1.0f));
    const CameraFile file;
    for (int set = 0; set < 3; ++set) {
        char name[32];
        std::snprintf(name, sizeof(name), "bumper%s", kSetSuffixes[set]);
        float fov = 90.0f, height = 0.38f, pitch = 0.418f;
        file.Float(name, "FOV", &fov);
        file.Float(name, "ArmHeight", &height);
        file.Float(name, "Pitch", &pitch);
        c->GetCamera().SetBaseFOV(fov);
        c->GetCamera().StoreBaseFOV(set);
        position->SetMountHeight(height);
        position->StoreSet(set);
        look->SetPitch(pitch);
        look->StoreSet(set);
    }
    c->GetCamera().RestoreBaseFOV(0);
    position->RestoreSet(0);
    look->RestoreSet(0);
}

void SSCameraDirector::CreateMatrixCamera() {
    CameraController* c = NewController(kCamMatrix);
    if (!c) return;
    auto* position = new ("behavior - position matrix", CLASS_LEVEL) CamBehaviorPositionMatrix;
    c->SetBehavior(CameraController::kPosition, position);
    c->SetBehavior(CameraController::kLookAt, new ("behavior - look at point", CLASS_LEVEL) CamBehaviorLookAtPoint);
    // One section serves all layouts, so there are no sets to store or restore.
    float speed = 0.1f, fov = 60.0f, x = 4.5f, y = 0.0f, z = 7.88f;
    const CameraFile file;
    file.Float("matrix", "MatrixSpeed", &speed);
    file.Float("matrix", "MatrixFOV", &fov);
    file.Float("matrix", "MatrixArmVectorX", &x);
    file.Float("matrix", "MatrixArmVectorY", &y);
    file.Float("matrix", "MatrixArmVectorZ", &z);
    // The speed is a tenth of a turn of phase per step: 0.1 sweeps in 100 steps.
    if (position) {
        position->SetPhaseStep(speed / 10.0f);
        position->SetRadii(x, y, z);
    }
    c->GetCamera().SetBaseFOV(fov);
    c->GetCamera().SetFOV(fov);
}

void SSCameraDirector::CreateJumpCamera() {
    CameraController* c = NewController(kCamJump);
    if (!c) return;
    // The position slot stays empty; AttachAll therefore attaches this camera with positionToo
    // false.
    c->SetBehavior(CameraController::kLookAt, new ("behavior - look at point", CLASS_LEVEL) CamBehaviorLookAtPoint);
    // Starts from the struct's own defaults and reaches m_jump only after all keys are read;
    // without a controller m_jump is left unchanged.
    JumpCameraSettings j;
    const CameraFile file;
    file.Float("jump", "JumpThreshold", &j.threshold);
    file.Float("jump", "JumpMinimumHold", &j.minimumHold);
    file.Float("jump", "JumpMaximumHold", &j.maximumHold);
    for (int v = 0; v < 3; ++v) {
        char key[32];
        // Keys count from 1 and the arrays from 0: v = 0 reads JumpClockSpeed1 into clockSpeed[0].
        std::snprintf(key, sizeof(key), "JumpClockSpeed%d", v + 1);
        file.Float("jump", key, &j.clockSpeed[v]);
        std::snprintf(key, sizeof(key), "JumpFOV%d", v + 1);
        file.Float("jump", key, &j.fov[v]);
        std::snprintf(key, sizeof(key), "JumpAmountLeadCar%d", v + 1);
        file.Float("jump", key, &j.leadCar[v]);
        std::snprintf(key, sizeof(key), "JumpCameraHeight%d", v + 1);
        file.Float("jump", key, &j.height[v]);
    }
    m_jump = j;
    c->GetCamera().SetBaseFOV(j.fov[0]);
    c->GetCamera().SetFOV(j.fov[0]);
}

// Run this after the three follow cameras exist: if one is missing, the acceleration and speed
// switches are applied to none of them. The jump mode and look-back target are set either way.
void SSCameraDirector::ReadMasterSettings() {
    int32_t jump = 2, acceleration = 1, speed = 1, lookBackTarget = 1;
    const CameraFile file;
    file.Int("master", "JumpCamera", &jump);
    file.Int("master", "AccelerationEnhancement", &acceleration);
    file.Int("master", "SpeedEnhancement", &speed);
    file.Int("master", "LookBackTarget", &lookBackTarget);
    // SetJumpCameraMode ignores a value outside 0 to 2, so a file value such as 7 or -1 is turned
    // into 2 first; otherwise the earlier mode would remain.
    SetJumpCameraMode(jump == 0 || jump == 1 ? jump : 2);
    CameraController* follow[3] = {FindController(kCamHigh), FindController(kCamLow), FindController(kCamBird)};
    if (follow[0] && follow[1] && follow[2])
        for (CameraController* c : follow) {
            if (auto* p = BehaviorOf<CamBehaviorPositionFollowCar>(c, CameraController::kPosition))
                p->SetAccelerationEffect(acceleration != 0);
            if (auto* f = BehaviorOf<CamBehaviorFOVFollowPlayerCar>(c, CameraController::kFOV)) f->SetEnabled(speed != 0);
        }
    if (lookBackTarget)
        SetLookBackTarget();
    else
        ClearLookBackTarget();
}

void SSCameraDirector::SetJumpCameraMode(int mode) {
    if (mode >= 0 && mode <= 2) m_jumpMode = mode;
}

// ---- the sets ---------------------------------------------------------------------------------

void SSCameraDirector::ApplyFollowCameraSet(int id, const char* name, bool withFOV) {
    CameraController* c = MustFind(id);
    auto* position = BehaviorOf<CamBehaviorPositionFollowCar>(c, CameraController::kPosition);
    auto* look = BehaviorOf<CamBehaviorLookAtFollowCar>(c, CameraController::kLookAt);
    auto* fov = BehaviorOf<CamBehaviorFOVFollowPlayerCar>(c, CameraController::kFOV);
    auto* up = BehaviorOf<CamBehaviorUpVectorFollowCar>(c, CameraController::kUpVector);
    // Leaving before the checks keeps one missing camera from also raising an assert for each of
    // its behaviours.
    if (!c) return;
    CheckBehavior(position, "pfc", name);
    CheckBehavior(look, "lafc", name);
    if (withFOV) {
        CheckBehavior(fov, "fovfpc", name);
    }
    CheckBehavior(up, "uvfc", name);
    // All or nothing: with a needed behaviour missing no set is loaded, so the camera does not mix
    // the values of two layouts.
    if (!position || !look || !up || (withFOV && !fov)) return;
    const int set = GetSplitScreenSet();
    c->GetCamera().RestoreBaseFOV(set);
    position->RestoreSet(set);
    if (withFOV) fov->RestoreSet(set);
    look->RestoreSet(set);
    up->RestoreSet(set);
}

void SSCameraDirector::ApplyLowCameraSet() { ApplyFollowCameraSet(kCamLow, "Low Camera", true); }
void SSCameraDirector::ApplyHighCameraSet() { ApplyFollowCameraSet(kCamHigh, "High Camera", true); }
// The bird camera's FOV behaviour loads its set when the camera is activated.
void SSCameraDirector::ApplyBirdCameraSet() { ApplyFollowCameraSet(kCamBird, "Bird Camera", false); }

void SSCameraDirector::ApplyBumperCameraSet() {
    CameraController* c = MustFind(kCamBumper);
    if (!c) return;
    const int set = GetSplitScreenSet();
    // The base FOV lives in the camera, so it is loaded even when a behaviour is missing; the
    // other two are loaded only as a pair, and without an assert.
    c->GetCamera().RestoreBaseFOV(set);
    auto* position = BehaviorOf<CamBehaviorPositionMountOnCar>(c, CameraController::kPosition);
    auto* look = BehaviorOf<CamBehaviorLookAtMountOnCar>(c, CameraController::kLookAt);
    if (position && look) {
        position->RestoreSet(set);
        look->RestoreSet(set);
    }
}

// ---- attaching --------------------------------------------------------------------------------

void SSCameraDirector::AttachFollowCamera(int id, Car_tObj* car, const char* name) {
    CameraController* c = MustFind(id);
    SSASSERT_EXPR(car, "mountCar", "car not initialized");
    if (!c || !car) return;
    auto* position = BehaviorOf<CamBehaviorPositionFollowCar>(c, CameraController::kPosition);
    auto* look = BehaviorOf<CamBehaviorLookAtFollowCar>(c, CameraController::kLookAt);
    auto* fov = BehaviorOf<CamBehaviorFOVFollowPlayerCar>(c, CameraController::kFOV);
    auto* up = BehaviorOf<CamBehaviorUpVectorFollowCar>(c, CameraController::kUpVector);
    CheckBehavior(look, "lafc", name);
    if (look) look->SetAnchor(car->GetBody());
    CheckBehavior(position, "pfc", name);
    if (position) {
        position->SetAnchor(car);
        // A car's own arm, when it gives both values, for one-player races.
        if (id == kCamLow && car->m_cameraArmLength != 0.0f && car->m_cameraArmHeight != 0.0f) {
            // The car's arm goes into set 0, since the ApplyLowCameraSet call below reloads the
            // live values from a set and would otherwise discard it. In split screen set 1 or 2 is
            // loaded instead, so the arm has no effect there.
            position->SetArmLength(car->m_cameraArmLength);
            position->SetArmHeight(car->m_cameraArmHeight);
            position->StoreArmSet0();
        }
    }
    CheckBehavior(fov, "fovfpc", name);
    if (fov) fov->SetCar(car);
    CheckBehavior(up, "uvfc", name);
    if (up) up->SetAnchor(car);
    if (id == kCamLow)
        ApplyLowCameraSet();
    else if (id == kCamHigh)
        ApplyHighCameraSet();
    else
        ApplyBirdCameraSet();
}

void SSCameraDirector::AttachBumperCamera(Car_tObj* car) {
    CameraController* c = MustFind(kCamBumper);
    SSASSERT_EXPR(car, "mountCar", "car not initialized");
    if (!c || !car) return;
    Newton* body = car->GetBody();
    if (auto* look = BehaviorOf<CamBehaviorLookAtMountOnCar>(c, CameraController::kLookAt)) look->SetAnchor(body);
    if (auto* position = BehaviorOf<CamBehaviorPositionMountOnCar>(c, CameraController::kPosition)) {
        position->SetAnchor(body);
        const float e = body ? body->halfDim[2] : 0.0f;
        // Of the two z values the smaller wins: a half length of 2.4 gives min(2.04, 1.4) = 1.4,
        // and 10 gives min(8.5, 9) = 8.5; they meet at about 6.67. Without a body e is 0 and z is
        // -1.
        position->SetMountOffset(Vec3(0.0f, 0.5f, std::min(0.85f * e, e - 1.0f)));
    }
    ApplyBumperCameraSet();
}

void SSCameraDirector::AttachPointCamera(int id, Car_tObj* car, bool positionToo) {
    CameraController* c = MustFind(id);
    SSASSERT_EXPR(car, "mountCar", "car not initialized");
    if (!c || !car) return;
    Newton* body = car->GetBody();
    // The point follows the body: the behaviour keeps a pointer to its position.
    const Vec3* point = body ? reinterpret_cast<const Vec3*>(body->position) : nullptr;
    // Since the pointer leads into the body, the body has to live as long as the behaviour uses
    // it, or another car has to be attached first. The cast above relies on Vec3 being laid out as
    // three floats.
    if (auto* look = BehaviorOf<CamBehaviorLookAtPoint>(c, CameraController::kLookAt)) look->SetPointOfInterest(point);
    if (!positionToo) return;
    CameraBehavior* position = c->GetBehavior(CameraController::kPosition);
    if (!position) return;
    // The id alone decides the cast, with no check of the real type. Pause and results share the
    // default case, so a new point camera with another position behaviour needs its own case.
    switch (id) {
    case kCamCarEdit: static_cast<CamBehaviorPositionCarEdit*>(position)->SetAnchor(body); break;
    case kCamMatrix: static_cast<CamBehaviorPositionMatrix*>(position)->SetAnchor(body); break;
    default: static_cast<CamBehaviorPositionPause*>(position)->SetAnchor(body); break;
    }
}

// The cameras have to be created before this call, as each attach looks its controller up by id.
// Those with sets also load the current layout's, so a later change of layout needs the Apply
// methods or a new attach to take effect.
void SSCameraDirector::AttachAll(Car_tObj* car) {
    AttachFollowCamera(kCamHigh, car, "High Camera");
    AttachFollowCamera(kCamBird, car, "Bird Camera");
    AttachFollowCamera(kCamLow, car, "Low Camera");
    AttachBumperCamera(car);
    AttachPointCamera(kCamPause, car, true);
    AttachPointCamera(kCamResults, car, true);
    AttachPointCamera(kCamMatrix, car, true);
    AttachPointCamera(kCamCarEdit, car, true);
    AttachPointCamera(kCamJump, car, false);
}

// ---- the jump shot ----------------------------------------------------------------------------

// The shot stays suppressed: its flag is set at construction and never cleared, so the
// stored [jump] values wait for a trigger that does not run.
void SSCameraDirector::UpdateJumpCamera() {
    if (m_jumpSuppressed) return;
}

void SSCameraDirector::EndJumpCamera() {
    // Pops only when the jump camera is on top, so that another camera is not taken off the stack.
    if (m_stackCounter > 0 && TopId() == kCamJump) {
        m_jumpActive = false;
        PopCamera();
    }
    // Runs whether or not a camera was popped, so m_savedTimeScale has to hold a valid scale on
    // every call.
    SimClock::Get().SetTimeScale(m_savedTimeScale);
}
