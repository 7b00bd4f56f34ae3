/*
 * Fills and runs the CameraDebug menu page. Selecting a row goes through itemSelected, which
 * either calls a handler directly or passes the id on to the rows that need view 0's director; the
 * handler changes the cameras and then updates the row's status text. Refresh rebuilds the texts
 * from the cameras on activation, so the page keeps no copy of the switches. The only state it
 * carries over is SavedHudFields, written by activate and put back by deactivate, and both look at
 * the last key to decide whether to do so.
 */
#include "source/utilities/debug_console/cameradebug.h"

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug_console/racesystems.h"
#include "source/utilities/math/mathkrv.h"

namespace {

// Indexed by the jump mode, 0 to 2. Refresh and NextJumpCamera test that range with literal
// numbers, so a new text needs both changed.
const char* const kJumpTexts[] = {"Off", "On-Position 1", "On-All Positions"};
// Indexed by the debug mode, 0 to 3; RefreshDebugMode and NextDebugMode hold the same limit.
const char* const kDebugModeTexts[] = {"Pitch/Yaw", "Speed Enhancement", "Look Back Positioning", "Positions"};
// The high camera decides what the switches of all three show and become.
const int kFollowCameras[3] = {kCamHigh, kCamLow, kCamBird};

// Can be null, so callers check it before use.
SSCameraDirector* Director() { return gCameraDirectors[0]; }

// Gives nullptr when the director or the camera is missing, and also when the slot is empty or
// holds another type, because dynamic_cast turns both into null. Callers need just one check.
template <class T>
T* Behavior(int cameraId, CameraController::Slot slot) {
    SSCameraDirector* director = Director();
    CameraController* controller = director ? director->FindController(cameraId) : nullptr;
    return controller ? dynamic_cast<T*>(controller->GetBehavior(slot)) : nullptr;
}

CamBehaviorPositionFollowCar* Follow(int cameraId) {
    return Behavior<CamBehaviorPositionFollowCar>(cameraId, CameraController::kPosition);
}

CamBehaviorFOVFollowPlayerCar* FieldOfView(int cameraId) {
    return Behavior<CamBehaviorFOVFollowPlayerCar>(cameraId, CameraController::kFOV);
}

// A null menu system counts as not entered with Enter.
bool EnteredWithEnter(const MenuSys* sys) { return sys && sys->GetKeys() == MenuSys::KEY_ENTER; }

}  // namespace

CameraDebug::CameraDebug() {
    cMenuItem* rows[] = {&m_title, &m_spacer, &m_tuning,        &m_jump,      &m_acceleration, &m_speed,
                         &m_lookBack, &m_matrix, &m_shake, &m_collisionType, &m_debugMode, &m_write, &m_launch};
    // Position -1 appends, so the array order is the order on screen. The tuning row lands at
    // index 2 and the first switch at index 3.
    for (cMenuItem* row : rows) insert(row, -1);
}

void CameraDebug::RefreshDebugMode() {
    const SSCameraDirector* director = Director();
    if (!director) return;
    const int mode = director->GetDebugMode();
    // An unknown mode leaves the previous text standing.
    if (mode >= 0 && mode <= 3) m_debugMode.setStatus(kDebugModeTexts[mode]);
}

void CameraDebug::Refresh() {
    if (SSCameraDirector* director = Director()) {
        const int jump = director->GetJumpCameraMode();
        m_jump.setStatus(jump >= 0 && jump <= 2 ? kJumpTexts[jump] : "INVALID");
        m_matrix.setSwitchStatus(director->GetMatrixOnLookLeft());
        m_lookBack.setSwitchStatus(director->GetLookBackTarget());
        m_shake.setSwitchStatus(director->GetShakeOnLookRight());
    }
    // The three follow cameras may disagree; the row shows the high one. Without it the old texts
    // stay.
    if (const CamBehaviorPositionFollowCar* high = Follow(kCamHigh)) {
        m_acceleration.setSwitchStatus(high->GetAccelerationEffect());
        m_collisionType.setStatus(high->GetCollisionEffectType() ? "Type 1" : "Type 2");
    }
    if (const CamBehaviorFOVFollowPlayerCar* high = FieldOfView(kCamHigh)) m_speed.setSwitchStatus(high->IsEnabled());
    RefreshDebugMode();
}

void CameraDebug::activate(MenuSys* menuSys) {
    GameRules* rules = Console_GameRules();
    // Coming back from the tuning page is an activation too, but with another key. Saving then
    // would overwrite the saved values with the zeros set below.
    if (EnteredWithEnter(menuSys)) {
        if (rules) {
            SavedHudFields.hudVisible = rules->GetData(kOptionsHUDVisible);
            SavedHudFields.hudMap = rules->GetData(kOptionsHUDMap);
            SavedHudFields.hudMirror = rules->GetData(kOptionsHUDRearViewMirror);
        }
        SavedHudFields.drawBackground = menuSys->DrawBackground;
    }
    // Has to follow the saving above, which reads these same fields.
    if (rules) {
        rules->SetData(kOptionsHUDVisible, 0);
        rules->SetData(kOptionsHUDMap, 0);
        rules->SetData(kOptionsHUDRearViewMirror, 0);
    }
    if (menuSys) menuSys->DrawBackground = false;
    Refresh();
    Menu::activate(menuSys);
}

void CameraDebug::deactivate(MenuSys* menuSys) {
    // Enter here opens the tuning page over this one: everything stays hidden.
    if (!EnteredWithEnter(menuSys)) {
        if (GameRules* rules = Console_GameRules()) {
            rules->SetData(kOptionsHUDVisible, SavedHudFields.hudVisible);
            rules->SetData(kOptionsHUDMap, SavedHudFields.hudMap);
            rules->SetData(kOptionsHUDRearViewMirror, SavedHudFields.hudMirror);
        }
        if (menuSys) menuSys->DrawBackground = SavedHudFields.drawBackground;
    }
    Menu::deactivate(menuSys);
}

// Does nothing unless the AI system, its debug car and that car's body are all present.
void CameraDebug::LaunchVehicle() {
    const AI::System* ai = Console_RaceSystem<AI::System>(kSlotAISystem);
    Car_tObj* car = ai ? ai->getDebugCarObj() : nullptr;
    Newton* body = car ? car->GetBody() : nullptr;
    if (!body) return;
    // Each axis draws its own number, shifted to centre on zero, so the car tumbles instead of
    // turning evenly.
    for (float& spin : body->angularVel) spin = Math_RandUnit() - 0.5f;
    const float* at = Newton::Getposition(body);
    float position[3] = {at[0], at[1], at[2]};
    // Replaces the vertical coordinate and keeps the other two: a height of 3 gives 11, whatever
    // the car's position was before.
    position[1] = body->height + 8.0f;
    Newton::Setposition(body, position);
    // Clears only the vertical speed; the car keeps its horizontal motion.
    body->linearVel[1] = 0.0f;
}

void CameraDebug::NextJumpCamera(SSCameraDirector* director) {
    const int mode = director->GetJumpCameraMode();
    // A mode outside the table is left alone, so the row goes on showing "INVALID".
    if (mode < 0 || mode > 2) return;
    // Wraps from the last mode to the first: 2 becomes (2 + 1) % 3 = 0.
    director->SetJumpCameraMode((mode + 1) % 3);
    m_jump.setStatus(kJumpTexts[(mode + 1) % 3]);
}

// The high camera's switch decides what all three follow cameras become.
void CameraDebug::ToggleAccelerationEffect() {
    const CamBehaviorPositionFollowCar* high = Follow(kCamHigh);
    if (!high) return;
    // Taken once before the loop, since the loop changes the high camera as well.
    const bool on = !high->GetAccelerationEffect();
    for (int id : kFollowCameras)
        if (CamBehaviorPositionFollowCar* follow = Follow(id)) follow->SetAccelerationEffect(on);
    m_acceleration.setSwitchStatus(on);
}

void CameraDebug::ToggleSpeedEffect() {
    const CamBehaviorFOVFollowPlayerCar* high = FieldOfView(kCamHigh);
    if (!high) return;
    const bool on = !high->IsEnabled();
    for (int id : kFollowCameras)
        if (CamBehaviorFOVFollowPlayerCar* fov = FieldOfView(id)) fov->SetEnabled(on);
    m_speed.setSwitchStatus(on);
}

void CameraDebug::ToggleLookBackTarget(SSCameraDirector* director) {
    if (director->GetLookBackTarget())
        director->ClearLookBackTarget();
    else
        director->SetLookBackTarget();
    // Read back from the director, so the row shows what it really holds.
    m_lookBack.setSwitchStatus(director->GetLookBackTarget());
}

// Each camera flips on its own: cameras that disagree keep disagreeing.
void CameraDebug::FlipCollisionEffectType() {
    // Runs before the flip, so the texts are swapped compared with Refresh: a camera now on true
    // is about to become false, "Type 2".
    if (const CamBehaviorPositionFollowCar* high = Follow(kCamHigh))
        m_collisionType.setStatus(high->GetCollisionEffectType() ? "Type 2" : "Type 1");
    for (int id : kFollowCameras)
        if (CamBehaviorPositionFollowCar* follow = Follow(id)) follow->SetCollisionEffectType(!follow->GetCollisionEffectType());
}

void CameraDebug::NextDebugMode(SSCameraDirector* director) {
    const int mode = director->GetDebugMode();
    // Mode 3 and any mode out of range go to 0, so this row can leave an invalid mode.
    director->SetDebugMode(mode >= 0 && mode < 3 ? mode + 1 : 0);
    RefreshDebugMode();
}

int CameraDebug::itemSelected(cMenuItem* item, int) {
    // A null item becomes -1, which matches no row.
    const int id = item ? item->getId() : -1;
    switch (id) {
    case kAccelerationEnhancement: ToggleAccelerationEffect(); break;
    case kSpeedEnhancement: ToggleSpeedEffect(); break;
    case kCollisionEffectType: FlipCollisionEffectType(); break;
    case kWriteConfiguration: WriteConfiguration(); break;
    case kLaunchVehicle: LaunchVehicle(); break;
    default: SelectDirectorItem(id, Director()); break;
    }
    return MENU_RESULT_NONE;
}

// The rows that switch the director itself: nothing without one.
void CameraDebug::SelectDirectorItem(int id, SSCameraDirector* director) {
    if (!director) return;
    switch (id) {
    case kJumpCamera: NextJumpCamera(director); break;
    case kMatrixOnLookLeft:
        director->SetMatrixOnLookLeft(!director->GetMatrixOnLookLeft());
        m_matrix.setSwitchStatus(director->GetMatrixOnLookLeft());
        break;
    case kLookBackTarget: ToggleLookBackTarget(director); break;
    case kShakeOnLookRight:
        director->SetShakeOnLookRight(!director->GetShakeOnLookRight());
        m_shake.setSwitchStatus(director->GetShakeOnLookRight());
        break;
    case kCameraDebugMode: NextDebugMode(director); break;
    default: break;
    }
}
