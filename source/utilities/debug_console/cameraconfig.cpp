// The camera configuration writer of the "CameraDebug" page.
#include <cstdio>

#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/utilities/debug_console/cameradebug.h"
#include "source/utilities/debug_console/racesystems.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"

namespace {

enum { kCarsFolder = 8 };

// The kind decides which behaviours a camera must have and which keys are written. A bird camera
// is treated like a follow camera, but without the FOV behaviour and the acceleration keys.
enum CameraKind { kFollow, kBird, kBumper };

// The name is the start of the section name in the written file; the set's suffix is added to it.
struct Section {
    const char* name;
    int cameraId;
    CameraKind kind;
};

// Indexed by set number, in the order that CurrentSet uses: set 1 of "low" becomes "low-2plr".
const char* const kSetSuffixes[3] = {"", "-2plr", "-2ptb"};
const Section kCameras[4] = {
    {"high", kCamHigh, kFollow}, {"low", kCamLow, kFollow}, {"bumper", kCamBumper, kBumper}, {"bird", kCamBird, kBird}};

template <class T>
T* BehaviorOf(CameraController* c, CameraController::Slot slot) {
    // Gives null for a missing camera, an empty slot or a behaviour of another type, so callers
    // need just one test.
    return c ? dynamic_cast<T*>(c->GetBehavior(slot)) : nullptr;
}

// Sets by layout: 0 one player, 1 two side by side (field 38 clear), 2 one above the other.
int CurrentSet() {
    GameRules* rules = Console_GameRules();
    // Missing rules count as one player.
    if (!rules || rules->GetData(kNumPlayers) <= 1) return 0;
    return rules->GetData(kOptionsSplitScreenType) ? 2 : 1;
}

// Loads the set into the camera and its behaviours; false (nothing loaded) when one is missing.
bool LoadSet(CameraController* c, CameraKind kind, int set) {
    if (!c) return false;
    if (kind == kBumper) {
        auto* mount = BehaviorOf<CamBehaviorPositionMountOnCar>(c, CameraController::kPosition);
        auto* look = BehaviorOf<CamBehaviorLookAtMountOnCar>(c, CameraController::kLookAt);
        // Tested before the first restore, here and for the other kinds below, so that a camera
        // lacking a part is left entirely as it was.
        if (!mount || !look) return false;
        c->GetCamera().RestoreBaseFOV(set);
        mount->RestoreSet(set);
        look->RestoreSet(set);
        return true;
    }
    auto* follow = BehaviorOf<CamBehaviorPositionFollowCar>(c, CameraController::kPosition);
    auto* look = BehaviorOf<CamBehaviorLookAtFollowCar>(c, CameraController::kLookAt);
    auto* up = BehaviorOf<CamBehaviorUpVectorFollowCar>(c, CameraController::kUpVector);
    auto* fov = BehaviorOf<CamBehaviorFOVFollowPlayerCar>(c, CameraController::kFOV);
    // Only a follow camera needs the FOV behaviour; a bird camera passes without it.
    if (!follow || !look || !up || (kind == kFollow && !fov)) return false;
    c->GetCamera().RestoreBaseFOV(set);
    follow->RestoreSet(set);
    look->RestoreSet(set);
    up->RestoreSet(set);
    if (kind == kFollow) fov->RestoreSet(set);
    return true;
}

// Writes the values now held by the camera and its behaviours. Call it only after LoadSet has
// returned true for the same camera and kind, since the behaviours are used here without a further
// test.
void WriteCamera(IniLoadFile& ini, const char* section, CameraController* c, CameraKind kind) {
    const float fov = c->GetCamera().GetFOV();
    if (kind == kBumper) {
        ini.SetFloat(section, "FOV", fov, 2);
        ini.SetFloat(section, "ArmHeight",
                     BehaviorOf<CamBehaviorPositionMountOnCar>(c, CameraController::kPosition)->GetMountHeight(), 2);
        ini.SetFloat(section, "Pitch", BehaviorOf<CamBehaviorLookAtMountOnCar>(c, CameraController::kLookAt)->GetPitch(),
                     3);
        return;
    }
    const CamBehaviorPositionFollowCar::Tuning& t =
        BehaviorOf<CamBehaviorPositionFollowCar>(c, CameraController::kPosition)->GetTuning();
    ini.SetFloat(section, "ArmLength", t.armLength, 2);
    ini.SetFloat(section, "ArmHeight", t.armHeight, 2);
    ini.SetFloat(section, "YawBackTension", t.yawDamper, 2);
    ini.SetFloat(section, "YawOutTension", t.yawSpring, 2);
    ini.SetFloat(section, "PitchBackTension", t.pitchDamper, 2);
    ini.SetFloat(section, "PitchOutTension", t.pitchSpring, 2);
    // The pitch belongs to the look-at behaviour, not to the position tuning that supplies the
    // keys above.
    ini.SetFloat(section, "Pitch", BehaviorOf<CamBehaviorLookAtFollowCar>(c, CameraController::kLookAt)->GetPitch(), 3);
    if (kind == kFollow) {
        ini.SetFloat(section, "AccSpring", t.accSpring, 3);
        ini.SetFloat(section, "AccDamper", t.accDamper, 3);
        ini.SetFloat(section, "DeAccSpring", t.deAccSpring, 3);
        ini.SetFloat(section, "DeAccDamper", t.deAccDamper, 3);
    }
    ini.SetFloat(section, "FOV", fov, 2);
    ini.SetFloat(section, "RotationTension",
                 BehaviorOf<CamBehaviorUpVectorFollowCar>(c, CameraController::kUpVector)->GetRotationTension(), 2);
}

// The jump settings exist once and not per set, so they go into a single section. The three
// variants are told apart by the number in the key.
void WriteJump(IniLoadFile& ini, const JumpCameraSettings& j) {
    ini.SetFloat("jump", "JumpThreshold", j.threshold, 2);
    ini.SetFloat("jump", "JumpMinimumHold", j.minimumHold, 2);
    ini.SetFloat("jump", "JumpMaximumHold", j.maximumHold, 2);
    for (int v = 0; v < 3; ++v) {
        char key[32];
        // Keys count from 1 and the arrays from 0: v = 0 writes "JumpClockSpeed1", "JumpFOV1" and
        // so on.
        std::snprintf(key, sizeof(key), "JumpClockSpeed%d", v + 1);
        ini.SetFloat("jump", key, j.clockSpeed[v], 2);
        std::snprintf(key, sizeof(key), "JumpFOV%d", v + 1);
        ini.SetFloat("jump", key, j.fov[v], 2);
        std::snprintf(key, sizeof(key), "JumpAmountLeadCar%d", v + 1);
        ini.SetFloat("jump", key, j.leadCar[v], 2);
        std::snprintf(key, sizeof(key), "JumpCameraHeight%d", v + 1);
        ini.SetFloat("jump", key, j.height[v], 2);
    }
}

void WriteMatrix(IniLoadFile& ini, CameraController* c) {
    auto* position = BehaviorOf<CamBehaviorPositionMatrix>(c, CameraController::kPosition);
    // Also covers a missing camera, since BehaviorOf returns null for one; c may be used after
    // this line.
    if (!position) return;
    ini.SetFloat("matrix", "MatrixSpeed", position->GetMatrixSpeed(), 2);
    ini.SetFloat("matrix", "MatrixFOV", c->GetCamera().GetFOV(), 2);
    ini.SetFloat("matrix", "MatrixArmVectorX", position->GetArmVector(0), 2);
    ini.SetFloat("matrix", "MatrixArmVectorY", position->GetArmVector(1), 2);
    ini.SetFloat("matrix", "MatrixArmVectorZ", position->GetArmVector(2), 2);
}

}  // namespace

// Puts the live cameras back on the set that fits the current number of players and split. Unlike
// LoadSet it restores whatever parts are present, so one missing behaviour does not keep the
// others from being restored.
void CameraDebug::RestoreActiveSettings() {
    SSCameraDirector* director = gCameraDirectors[0];
    if (!director) return;
    const int set = CurrentSet();
    for (const Section& s : kCameras) {
        CameraController* c = director->FindController(s.cameraId);
        if (!c) continue;
        c->GetCamera().RestoreBaseFOV(set);
        if (s.kind == kBumper) continue;  // the bumper camera's own values only
        if (auto* follow = BehaviorOf<CamBehaviorPositionFollowCar>(c, CameraController::kPosition))
            follow->RestoreSet(set);
        if (auto* look = BehaviorOf<CamBehaviorLookAtFollowCar>(c, CameraController::kLookAt)) look->RestoreSet(set);
        if (auto* up = BehaviorOf<CamBehaviorUpVectorFollowCar>(c, CameraController::kUpVector)) up->RestoreSet(set);
        if (s.kind == kFollow)
            if (auto* fov = BehaviorOf<CamBehaviorFOVFollowPlayerCar>(c, CameraController::kFOV)) fov->RestoreSet(set);
    }
}

// Writes the four cameras in all three sets, then the jump and matrix sections. The sets can only
// be read through the live cameras, so each is loaded, written and replaced by the next, and the
// active set is restored at the end.
void CameraDebug::WriteConfiguration() {
    char path[300];
    std::snprintf(path, sizeof(path), "%sCameras.new", GamePath(kCarsFolder));
    IniLoadFile ini(path, false);
    if (SSCameraDirector* director = gCameraDirectors[0]) {
        // Goes set by set: "high", "low", "bumper" and "bird" come first, then "high-2plr" and the
        // rest, up to twelve sections.
        for (int set = 0; set < 3; ++set)
            for (const Section& s : kCameras) {
                CameraController* c = director->FindController(s.cameraId);
                // A camera that is missing or incomplete gets no section in the file, and the
                // others are still written.
                if (!LoadSet(c, s.kind, set)) continue;
                char section[32];
                std::snprintf(section, sizeof(section), "%s%s", s.name, kSetSuffixes[set]);
                WriteCamera(ini, section, c, s.kind);
            }
        // Outside the loops, because neither section depends on the set.
        WriteJump(ini, director->GetJumpSettings());
        WriteMatrix(ini, director->FindController(kCamMatrix));
    }
    // Has to come after the loops, which leave the last set, 2, in the cameras; without it a
    // one-player game would go on with split-screen values.
    RestoreActiveSettings();
}
