/*
 * Shows the tuning values of the chosen camera in fifteen shared float rows and writes edits back
 * to the live cameras. Tables give a row its label, its range and, for the follow, bird and bumper
 * cameras, the Param that Read and Write switch on. LoadRows fills m_values from view 0. An edit
 * runs from handleInput, which takes a snapshot, to itemChanged, which restores it, moves one
 * value with Step and writes it out through the Apply method for that camera. m_cameraId steers
 * loading, applying and storing, and becomes kMissingCamera when a needed part can't be found.
 */
#include "source/utilities/debug_console/cameraselector.h"

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug_console/racesystems.h"

namespace {

// Indexed by m_increment, so the order has to match the labels in Increments. The default index 3
// gives 0.1.
const float kIncrements[CameraSelector::kNumIncrements] = {0.0001f, 0.001f, 0.01f, 0.1f, 1.0f, 10.0f};

// What a value row of a follow, bird or bumper camera is bound to.
enum Param {
    // Marks a row with nothing behind it: LoadCamera shows 0 for it and Write ignores it.
    kNone,
    kArmHeight,
    kArmLength,
    kYawSpring,
    kYawDamper,
    kPitchSpring,
    kPitchDamper,
    kFov,
    kAccSpring,
    kAccDamper,
    kDeAccSpring,
    kDeAccDamper,
    kCollisionMagnitude,
    kCollisionDuration,
    kPitch,
    // These two carry the same labels as kArmHeight and kPitch on the page, but go to the mount
    // behaviours of the bumper camera instead of the follow ones.
    kMountHeight,
    kMountPitch,
};

struct ParamRow {
    CameraSelector::RowLayout layout;
    Param param;
};

// The 0 to 0 range is a marker as well as a limit: SetLayout recognises an unused row by it, and
// Step clamps such a row's value back to 0.
const ParamRow kNotUsed = {{"N/A", 0.0f, 0.0f}, kNone};
const ParamRow kArmHeightRow = {{"Arm Height:", 0.0f, 100.0f}, kArmHeight};
const ParamRow kArmLengthRow = {{"Arm Length:", 0.0f, 100.0f}, kArmLength};
const ParamRow kYawSpringRow = {{"Yaw Spring:", 0.0f, 100.0f}, kYawSpring};
const ParamRow kYawDamperRow = {{"Yaw Damper:", 0.0f, 100.0f}, kYawDamper};
const ParamRow kPitchSpringRow = {{"Pitch Spring:", 0.0f, 100.0f}, kPitchSpring};
const ParamRow kPitchDamperRow = {{"Pitch Damper:", 0.0f, 100.0f}, kPitchDamper};
const ParamRow kFovRow = {{"FOV:", 1.0f, 200.0f}, kFov};
const ParamRow kMagnitudeRow = {{"Collision Effect Magnitude:", 0.0f, 100.0f}, kCollisionMagnitude};
const ParamRow kDurationRow = {{"Collision Effect Duration:", 1.0f, 20.0f}, kCollisionDuration};
const ParamRow kPitchRow = {{"Pitch:", -10.0f, 10.0f}, kPitch};

// Position in the table decides the menu row: entry i is row i + 2, so kFovRow, entry 6, is row 8.
// The constructor also takes its first labels and ranges from here.
const ParamRow kFollowRows[CameraSelector::kNumValueRows] = {
    kArmHeightRow,   kArmLengthRow,  kYawSpringRow, kYawDamperRow,
    kPitchSpringRow, kPitchDamperRow, kFovRow,
    {{"Acceration Spring:", 0.0f, 100.0f}, kAccSpring},
    {{"Acceration Damper:", 0.01f, 100.0f}, kAccDamper},
    {{"De-Acceration Spring:", 0.0f, 100.0f}, kDeAccSpring},
    {{"De-Acceration Damper:", 0.01f, 100.0f}, kDeAccDamper},
    kMagnitudeRow,   kDurationRow,    kPitchRow,     kNotUsed,
};

// Without the four acceleration rows, the live entries end at row 11 and rows 12 to 16 are unused.
const ParamRow kBirdRows[CameraSelector::kNumValueRows] = {
    kArmHeightRow, kArmLengthRow, kYawSpringRow, kYawDamperRow, kPitchSpringRow, kPitchDamperRow, kFovRow, kMagnitudeRow,
    kDurationRow,  kPitchRow,     kNotUsed,      kNotUsed,      kNotUsed,        kNotUsed,        kNotUsed,
};

const ParamRow kBumperRows[CameraSelector::kNumValueRows] = {
    kFovRow,  {{"Arm Height:", 0.0f, 100.0f}, kMountHeight}, {{"Pitch:", -10.0f, 10.0f}, kMountPitch},
    kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed, kNotUsed,
    kNotUsed,
};

// The order is fixed by JumpValue, which works out the setting from the index: three common values
// first, then groups of four, one group per variant.
const CameraSelector::RowLayout kJumpRows[CameraSelector::kNumValueRows] = {
    {"Jump Threshold:", 1.0f, 99999.0f},
    {"Jump Minimum Hold:", 0.5f, 20.0f},
    {"Jump Maximum Hold:", 0.5f, 20.0f},
    {"Jump Clock Speed(1):", 0.1f, 2.0f},
    {"Jump FOV(1):", 1.0f, 200.0f},
    {"Amount to lead the car(1):", -100.0f, 100.0f},
    {"Height of Jump Camera(1):", -20.0f, 20.0f},
    {"Jump Clock Speed(2):", 0.1f, 2.0f},
    {"Jump FOV(2):", 1.0f, 200.0f},
    {"Amount to lead the car(2):", -100.0f, 100.0f},
    {"Height of Jump Camera(2):", -20.0f, 20.0f},
    {"Jump Clock Speed(3):", 0.1f, 2.0f},
    {"Jump FOV(3):", 1.0f, 200.0f},
    {"Amount to lead the car(3):", -100.0f, 100.0f},
    {"Height of Jump Camera(3):", -20.0f, 20.0f},
};

// Entry order must agree with LoadMatrix and with the switch in ApplyMatrix. The speed range is
// narrower than the default increment: from 0.05 a step of 0.1 gives 0.15, clamped to 0.1, so
// finer changes need a smaller increment.
const CameraSelector::RowLayout kMatrixRows[6] = {
    {"Matrix Rotation Speed:", 0.005f, 0.1f}, {"Matrix Radius:", 0.0f, 50.0f},
    {"Matrix FOV:", 1.0f, 200.0f},            {"Matrix Arm Vector (X):", 0.0f, 100.0f},
    {"Matrix Arm Vector (Y):", 0.0f, 100.0f}, {"Matrix Arm Vector (Z):", 0.0f, 100.0f},
};

// The jump and matrix cameras have no Param table and yield null, which ApplyToViews takes as a
// reason to stop. LoadCamera uses the result unchecked and so must be given one of the four ids
// handled here.
const ParamRow* RowsOf(int cameraId) {
    switch (cameraId) {
    case kCamLow:
    case kCamHigh: return kFollowRows;
    case kCamBird: return kBirdRows;
    case kCamBumper: return kBumperRows;
    default: return nullptr;
    }
}

// With no game rules the page behaves as for one player and works on view 0.
int HumanPlayers() {
    GameRules* rules = Console_GameRules();
    return rules ? rules->GetData(kNumPlayers) : 1;
}

// An index outside the two directors gives null, so loops over the player count can pass their
// index straight in and test the result.
SSCameraDirector* View(int i) { return i >= 0 && i < 2 ? gCameraDirectors[i] : nullptr; }

// A camera's behaviours, any of them null when missing.
struct CameraParts {
    CameraController* controller = nullptr;
    CamBehaviorPositionFollowCar* follow = nullptr;
    CamBehaviorLookAtFollowCar* look = nullptr;
    CamBehaviorFOVFollowPlayerCar* fov = nullptr;
    CamBehaviorUpVectorFollowCar* up = nullptr;
    CamBehaviorPositionMountOnCar* mount = nullptr;
    CamBehaviorLookAtMountOnCar* mountLook = nullptr;

    // The same position and look-at behaviours are tried both as follow and as mount types; a cast
    // that does not fit gives null. That is how one struct serves both kinds of camera, and why
    // users test each pointer.
    CameraParts(SSCameraDirector* director, int cameraId) {
        controller = director ? director->FindController(cameraId) : nullptr;
        if (!controller) return;
        CameraBehavior* position = controller->GetBehavior(CameraController::kPosition);
        CameraBehavior* lookAt = controller->GetBehavior(CameraController::kLookAt);
        follow = dynamic_cast<CamBehaviorPositionFollowCar*>(position);
        look = dynamic_cast<CamBehaviorLookAtFollowCar*>(lookAt);
        fov = dynamic_cast<CamBehaviorFOVFollowPlayerCar*>(controller->GetBehavior(CameraController::kFOV));
        up = dynamic_cast<CamBehaviorUpVectorFollowCar*>(controller->GetBehavior(CameraController::kUpVector));
        mount = dynamic_cast<CamBehaviorPositionMountOnCar*>(position);
        mountLook = dynamic_cast<CamBehaviorLookAtMountOnCar*>(lookAt);
    }
    // The position and look-at behaviours that the page's rows need.
    bool Complete(int cameraId) const {
        // The FOV and up-vector behaviours are not required here, so code that uses them has to
        // check them even after this returns true.
        if (!controller) return false;
        return cameraId == kCamBumper ? mount && mountLook : follow && look;
    }
};

// A missing behaviour reads as 0 rather than failing. The FOV comes from the camera itself, not
// from its FOV behaviour.
float Read(const CameraParts& c, Param p) {
    CamBehaviorPositionFollowCar::Tuning* t = c.follow ? &c.follow->GetTuning() : nullptr;
    switch (p) {
    case kArmHeight: return t ? t->armHeight : 0.0f;
    case kArmLength: return t ? t->armLength : 0.0f;
    case kYawSpring: return t ? t->yawSpring : 0.0f;
    case kYawDamper: return t ? t->yawDamper : 0.0f;
    case kPitchSpring: return t ? t->pitchSpring : 0.0f;
    case kPitchDamper: return t ? t->pitchDamper : 0.0f;
    case kFov: return c.controller ? c.controller->GetCamera().GetFOV() : 0.0f;
    case kAccSpring: return t ? t->accSpring : 0.0f;
    case kAccDamper: return t ? t->accDamper : 0.0f;
    case kDeAccSpring: return t ? t->deAccSpring : 0.0f;
    case kDeAccDamper: return t ? t->deAccDamper : 0.0f;
    case kCollisionMagnitude: return c.follow ? c.follow->GetCollisionMagnitude() : 0.0f;
    case kCollisionDuration: return c.follow ? c.follow->GetCollisionDuration() : 0.0f;
    case kPitch: return c.look ? c.look->GetPitch() : 0.0f;
    case kMountHeight: return c.mount ? c.mount->GetMountHeight() : 0.0f;
    case kMountPitch: return c.mountLook ? c.mountLook->GetPitch() : 0.0f;
    case kNone: break;
    }
    return 0.0f;
}

void Write(const CameraParts& c, Param p, float v) {
    // Holds the address of the tuning that GetTuning refers to, so the assignments below change
    // that tuning directly and not a local copy.
    CamBehaviorPositionFollowCar::Tuning* t = c.follow ? &c.follow->GetTuning() : nullptr;
    switch (p) {
    case kArmHeight: if (t) t->armHeight = v; break;
    case kArmLength: if (t) t->armLength = v; break;
    case kYawSpring: if (t) t->yawSpring = v; break;
    case kYawDamper: if (t) t->yawDamper = v; break;
    case kPitchSpring: if (t) t->pitchSpring = v; break;
    case kPitchDamper: if (t) t->pitchDamper = v; break;
    case kFov:
        // The base follows, so that the view keeps the value and the stored sets receive it.
        if (c.controller) {
            c.controller->GetCamera().SetFOV(v);
            c.controller->GetCamera().SetBaseFOV(v);
        }
        // The FOV behaviour has a base of its own, which is set to the same value.
        if (c.fov) c.fov->SetBaseFOV(v);
        break;
    case kAccSpring: if (t) t->accSpring = v; break;
    case kAccDamper: if (t) t->accDamper = v; break;
    case kDeAccSpring: if (t) t->deAccSpring = v; break;
    case kDeAccDamper: if (t) t->deAccDamper = v; break;
    case kCollisionMagnitude: if (c.follow) c.follow->SetCollisionMagnitude(v); break;
    case kCollisionDuration: if (c.follow) c.follow->SetCollisionDuration(v); break;
    case kPitch: if (c.look) c.look->SetPitch(v); break;
    case kMountHeight: if (c.mount) c.mount->SetMountHeight(v); break;
    case kMountPitch: if (c.mountLook) c.mountLook->SetPitch(v); break;
    case kNone: break;
    }
}

// Jump value of row 2..16 of the director's settings.
float* JumpValue(JumpCameraSettings& j, int index) {
    switch (index) {
    case 0: return &j.threshold;
    case 1: return &j.minimumHold;
    case 2: return &j.maximumHold;
    default: break;
    }
    // Undoes the grouping of kJumpRows. Index 8 gives (8 - 3) / 4 = 1 and (8 - 3) % 4 = 1, which
    // is fov[1], the row labelled "Jump FOV(2)".
    const int variant = (index - 3) / 4, which = (index - 3) % 4;
    // Index 15 would give variant 3 and so null. Callers dereference the result without a test,
    // which holds for 0 to 14, the whole range of value rows.
    if (variant < 0 || variant > 2) return nullptr;
    switch (which) {
    case 0: return &j.clockSpeed[variant];
    case 1: return &j.fov[variant];
    case 2: return &j.leadCar[variant];
    default: return &j.height[variant];
    }
}

// Null covers both a missing controller and a position behaviour of another type.
CamBehaviorPositionMatrix* MatrixPosition(CameraController* c) {
    return c ? dynamic_cast<CamBehaviorPositionMatrix*>(c->GetBehavior(CameraController::kPosition)) : nullptr;
}

}  // namespace

const MenuEnumEntry CameraSelector::Cameras[kNumCameras] = {
    {"LowCam", 0}, {"HighCam", 1}, {"BirdCam", 2}, {"BumperCam", 3}, {"JumpCam", 4}, {"MatrixCam", 5},
};

// The numbers are indices into kIncrements, not the step sizes themselves.
const MenuEnumEntry CameraSelector::Increments[kNumIncrements] = {
    {"0.0001", 0}, {"0.001", 1}, {"0.01", 2}, {"0.1", 3}, {"1.0", 4}, {"10.0", 5},
};

int CameraSelector::SelectionToCamera(int selection) { return selection == 5 ? kCamMatrix : selection; }

// The -1 that LoadRows uses for an empty camera stack falls through to the current selection.
int CameraSelector::CameraToSelection(int cameraId, int current) {
    if (cameraId >= 0 && cameraId <= 4) return cameraId;
    return cameraId == kCamMatrix ? 5 : current;
}

CameraSelector::CameraSelector() {
    insert(&m_camera, -1);
    insert(&m_step, -1);
    // Each row is bound to the address of its slot in m_values, so writing a slot is enough to
    // change the row's value. The object therefore has to stay where it was built. The follow
    // layout serves until LoadRows picks another.
    for (int i = 0; i < kNumValueRows; ++i) {
        m_layout[i] = kFollowRows[i].layout;
        m_rows[i] = cFloatMenuItem(kFirstValueRow + i, &m_values[i], m_layout[i].minimum, m_layout[i].maximum,
                                   m_layout[i].label);
        insert(&m_rows[i], -1);
    }
}

void CameraSelector::SetLayout(const RowLayout* rows, int count) {
    for (int i = 0; i < kNumValueRows; ++i) {
        m_layout[i] = i < count ? rows[i] : kNotUsed.layout;
        m_rows[i].setLabel(m_layout[i].label);
        m_rows[i].setRange(m_layout[i].minimum, m_layout[i].maximum);
        // Unused rows come in two forms: those past count, as with the six matrix rows, and table
        // entries with the 0 to 0 range. Both are reset.
        if (i >= count || (m_layout[i].minimum == 0.0f && m_layout[i].maximum == 0.0f)) m_rows[i].reset();
    }
}

// Lower and upper limit are both 666, as is the value, so the failure is plain on every row.
void CameraSelector::ShowError() {
    for (int i = 0; i < kNumValueRows; ++i) {
        m_layout[i] = {"ERROR!", 666.0f, 666.0f};
        m_rows[i].setLabel(m_layout[i].label);
        m_rows[i].setRange(666.0f, 666.0f);
        m_values[i] = 666.0f;
    }
}

// Returns before touching a row or a director's stack if view 0 lacks the camera, which leaves the
// rows for ShowError to fill.
bool CameraSelector::LoadCamera(int cameraId) {
    const CameraParts parts(View(0), cameraId);
    if (!parts.Complete(cameraId)) return false;
    const ParamRow* rows = RowsOf(cameraId);
    // SetLayout takes bare layouts, so they are copied out of the ParamRow table first.
    RowLayout layout[kNumValueRows];
    for (int i = 0; i < kNumValueRows; ++i) layout[i] = rows[i].layout;
    SetLayout(layout, kNumValueRows);
    // Values are filled in after SetLayout, because that call may reset rows.
    for (int i = 0; i < kNumValueRows; ++i) m_values[i] = rows[i].param == kNone ? 0.0f : Read(parts, rows[i].param);
    // Reached once the camera is known to be complete in view 0, so a failed load does not switch
    // the views.
    SetActiveCamera(cameraId);
    return true;
}

// Loads the settings without switching any view to the jump camera.
bool CameraSelector::LoadJump() {
    SSCameraDirector* director = View(0);
    if (!director) return false;
    SetLayout(kJumpRows, kNumValueRows);
    for (int i = 0; i < kNumValueRows; ++i) m_values[i] = *JumpValue(director->GetJumpSettings(), i);
    return true;
}

// The values have three sources: speed and arm vector come from the position behaviour, the radius
// from the director and the FOV from the camera. ApplyMatrix writes each back to the same place.
bool CameraSelector::LoadMatrix() {
    SSCameraDirector* director = View(0);
    CameraController* c = director ? director->FindController(kCamMatrix) : nullptr;
    CamBehaviorPositionMatrix* position = MatrixPosition(c);
    if (!position) return false;
    SetLayout(kMatrixRows, 6);
    m_values[0] = position->GetMatrixSpeed();
    m_values[1] = director->GetMatrixRadius();
    m_values[2] = c->GetCamera().GetFOV();
    for (int axis = 0; axis < 3; ++axis) m_values[3 + axis] = position->GetArmVector(axis);
    return true;
}

void CameraSelector::LoadRows() {
    // The first load after activate adopts the camera that view 0 is showing. Without a director
    // the menu's selection is used and the flag stays set, so a later call tries again.
    if (m_firstUse) {
        if (SSCameraDirector* director = View(0)) {
            m_cameraId = director->GetStackCount() > 0 ? director->GetActiveCameraID() : -1;
            m_selection = CameraToSelection(m_cameraId, m_selection);
            m_firstUse = false;
        } else {
            m_cameraId = SelectionToCamera(m_selection);
        }
    }
    // The jump camera belongs to one player.
    if (HumanPlayers() > 1 && m_cameraId == kCamJump) m_cameraId = kCamLow;
    bool found = true;
    switch (m_cameraId) {
    case kCamLow:
    case kCamHigh:
    case kCamBird:
    case kCamBumper: found = LoadCamera(m_cameraId); break;
    case kCamJump: found = LoadJump(); break;
    case kCamMatrix: found = LoadMatrix(); break;
    default: break;  // the rows stay as they were
    }
    // A failed load is recorded in the id as well as shown, so GetCameraId reports it too.
    if (!found) m_cameraId = kMissingCamera;
    if (m_cameraId == kMissingCamera) ShowError();
}

void CameraSelector::SetActiveCamera(int cameraId) {
    const int players = HumanPlayers();
    for (int i = 0; i < players; ++i) {
        SSCameraDirector* director = View(i);
        if (!director) continue;
        // Replacing the top entry keeps the stack at its depth, so repeated camera changes do not
        // pile up entries. An empty stack just gains one.
        if (director->GetStackCount() > 0) director->PopCamera();
        director->PushCamera(cameraId);
    }
}

void CameraSelector::Step(int row, float minimum, float maximum) {
    if (!ValidRow(row)) return;
    float& value = m_values[row - kFirstValueRow];
    // An increment index out of range falls back to the default step of 0.1.
    const int index = m_increment >= 0 && m_increment < kNumIncrements ? m_increment : kDefaultIncrement;
    const MenuSys* sys = getMenuSys();
    // The direction comes from the key state: left subtracts, while any other state, or no menu
    // system, adds.
    if (sys && sys->GetKeys() == MenuSys::KEY_LEFT)
        value -= kIncrements[index];
    else
        value += kIncrements[index];
    // Clamping follows the step, so a value near a limit stops on it: an FOV of 199.95 plus 0.1
    // ends at 200.
    if (value < minimum) value = minimum;
    if (value > maximum) value = maximum;
}

void CameraSelector::ApplyToViews(int row, bool bumper) {
    const ParamRow* rows = RowsOf(m_cameraId);
    // The flag must agree with the current camera, so ApplyBumper does nothing on a follow camera
    // and ApplyFollow nothing on the bumper camera.
    if (!rows || !ValidRow(row) || (bumper != (m_cameraId == kCamBumper))) return;
    const ParamRow& r = rows[row - kFirstValueRow];
    const int players = HumanPlayers();
    for (int i = 0; i < players; ++i) {
        const CameraParts parts(View(i), m_cameraId);
        if (!parts.Complete(m_cameraId)) {
            // If view 0 is incomplete no step is made. The new id also makes the StoreSettings
            // call that follows in itemChanged return at once.
            m_cameraId = kMissingCamera;
            continue;
        }
        // The value is stepped for view 0 alone and then written to each view. Stepping per view
        // would move it twice with two players: 5.0 would become 5.1 in the first view and 5.2 in
        // the second.
        if (i == 0) Step(row, r.layout.minimum, r.layout.maximum);
        Write(parts, r.param, m_values[row - kFirstValueRow]);
    }
}

void CameraSelector::ApplyFollow(int row) { ApplyToViews(row, false); }

void CameraSelector::ApplyBumper(int row) { ApplyToViews(row, true); }

// Works on view 0 alone, matching LoadRows, which replaces the jump camera when there is more than
// one player.
void CameraSelector::ApplyJump(int row) {
    SSCameraDirector* director = View(0);
    if (!director || !ValidRow(row)) {
        m_cameraId = kMissingCamera;
        return;
    }
    const RowLayout& r = kJumpRows[row - kFirstValueRow];
    Step(row, r.minimum, r.maximum);
    *JumpValue(director->GetJumpSettings(), row - kFirstValueRow) = m_values[row - kFirstValueRow];
}

void CameraSelector::ApplyMatrix(int row) {
    SSCameraDirector* director = View(0);
    CameraController* c = director ? director->FindController(kCamMatrix) : nullptr;
    CamBehaviorPositionMatrix* position = MatrixPosition(c);
    if (!position || !ValidRow(row)) {
        m_cameraId = kMissingCamera;
        return;
    }
    const int index = row - kFirstValueRow;
    // The return must come before the table access below, since kMatrixRows has just six entries
    // while a valid row can reach index 14.
    if (index >= 6) return;  // "N/A"
    Step(row, kMatrixRows[index].minimum, kMatrixRows[index].maximum);
    const float v = m_values[index];
    switch (index) {
    case 0: position->SetMatrixSpeed(v); break;
    case 1: director->SetMatrixRadius(v); break;
    case 2: c->GetCamera().SetFOV(v); break;
    // Indices 3 to 5 are the X, Y and Z rows and become axes 0 to 2.
    default: position->SetArmVector(index - 3, v); break;
    }
}

void CameraSelector::StoreSettings() {
    // Jump, matrix and missing cameras have no stored sets here and leave at this point.
    if (m_cameraId < kCamLow || m_cameraId > kCamBumper) return;
    const int players = HumanPlayers();
    GameRules* rules = Console_GameRules();
    // Sets by layout: one player, two side by side, two one above the other.
    const int set = players <= 1 ? 0 : (rules && rules->GetData(kOptionsSplitScreenType) ? 2 : 1);
    // A player count of 0 is treated as one, so view 0 is still stored.
    for (int i = 0; i < (players <= 1 ? 1 : players); ++i) {
        const CameraParts parts(View(i), m_cameraId);
        // Asks less than Complete does: whatever behaviours the camera has are stored, one by one.
        if (!parts.controller) continue;
        parts.controller->GetCamera().StoreBaseFOV(set);
        if (parts.follow) parts.follow->StoreSet(set);
        if (parts.look) parts.look->StoreSet(set);
        // For the bird camera the FOV behaviour's set is left alone; the camera's own base FOV has
        // already been stored above.
        if (parts.fov && m_cameraId != kCamBird) parts.fov->StoreSet(set);
        if (parts.up) parts.up->StoreSet(set);
        if (parts.mount) parts.mount->StoreSet(set);
        if (parts.mountLook) parts.mountLook->StoreSet(set);
    }
}

void CameraSelector::activate(MenuSys* menuSys) {
    // Set again at each opening, so the page follows a camera change made while it was closed.
    m_firstUse = true;
    LoadRows();
    Menu::activate(menuSys);
}

int CameraSelector::handleInput() {
    // Has to run before the base class handles the keys, because the rows write straight into
    // m_values and itemChanged needs the values from before the edit.
    for (int i = 0; i < kNumValueRows; ++i) m_snapshot[i] = m_values[i];
    return Menu::handleInput();
}

// Runs after the row has already changed its value. With an increment of 0.1, a row that went from
// 2.0 to 2.5 by itself is put back to 2.0 and then stepped to 2.1.
void CameraSelector::itemChanged(cMenuItem* item) {
    if (!item) return;
    // Taken afresh from the selection, so an earlier kMissingCamera does not stick and the camera
    // is looked up again at each change.
    m_cameraId = SelectionToCamera(m_selection);
    const int id = item->getId();
    if (id == kCameraRow) {
        LoadRows();
        return;
    }
    // The increment row ends here: its new index is simply read by the next Step.
    if (!ValidRow(id)) return;
    // The row's own accelerated step is undone: a change is exactly one increment.
    for (int i = 0; i < kNumValueRows; ++i) m_values[i] = m_snapshot[i];
    switch (m_cameraId) {
    case kCamLow:
    case kCamHigh:
    case kCamBird:
        ApplyFollow(id);
        // Must follow the apply, since it stores what the live cameras hold at that moment.
        StoreSettings();
        break;
    case kCamBumper:
        ApplyBumper(id);
        StoreSettings();
        break;
    case kCamJump: ApplyJump(id); break;
    case kCamMatrix: ApplyMatrix(id); break;
    default: break;
    }
}

int CameraSelector::itemSelected(cMenuItem* item, int) {
    // Selecting acts on the camera row alone, and there just for the matrix and jump cameras.
    if (!item || item->getId() != kCameraRow) return MENU_RESULT_NONE;
    const int cameraId = SelectionToCamera(m_selection);
    if (cameraId == kCamMatrix) {
        if (SSCameraDirector* director = View(0)) {
            // Slot 1 is the "Matrix Radius:" row, handed over before the camera starts so that it
            // runs with the radius shown.
            director->SetMatrixRadius(m_values[1]);
            director->StartMatrixCamera(nullptr, 4);
        }
    } else if (cameraId == kCamJump) {
        // For the jump camera the debug car's body is set spinning, with each component of its
        // angular velocity at 3. If the AI system, car or body is missing nothing happens.
        const AI::System* ai = Console_RaceSystem<AI::System>(kSlotAISystem);
        Car_tObj* car = ai ? ai->getDebugCarObj() : nullptr;
        if (Newton* body = car ? car->GetBody() : nullptr)
            for (float& spin : body->angularVel) spin = 3.0f;
    }
    return MENU_RESULT_NONE;
}
