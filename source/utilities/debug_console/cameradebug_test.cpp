/*
 * Tests the CameraDebug page, the CameraSelector tuning page and the written configuration file
 * through three fixtures, each built on the one before. The base fixture sets up a level with view
 * 0's director, four cars with bodies and a parent menu whose only row opens the page. Tests
 * either call itemSelected directly or send key presses through MenuSys, then compare the status
 * texts with the state of the director, cameras or bodies. The tuning fixture adds helpers that
 * pick a camera and a step size, and the configuration fixture parses Cameras.new into entries
 * that can be compared by section and key. The director, the debug car index and the game rules
 * are shared state, so setup fills them before a test and teardown takes the director and cars
 * away again.
 */
#include "source/utilities/debug_console/cameradebug.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/camerasystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug_console/aidebug.h"
#include "source/utilities/debug_console/cameraselector.h"
#include "source/utilities/debug_console/menusys.h"

namespace cameradebug_test {

enum { kDown = 208, kLeft = 203, kRight = 205, kEnter = 28, kEscape = 1, kTab = 15 };

// View 0's director with its race cameras, four cars with bodies, and the console's keys.
class CameraDebugTest : public leveltest::LevelTest {
protected:
    CameraDebugTest() { folder = "cameradebugpage"; }
    void SetUp() override {
        LevelTest::SetUp();
        // The configuration tests look for Cameras.new in this folder, so the path entry and the
        // directory made below must name the same place.
        std::snprintf(systemManager()->GetPathSystem()->mFolders[8], PathSystem::kPathSize, "CARS\\");
        Fs_MakeDirs(Host("CARS"));
        // Set before LevelInit, as Players does when it changes the count.
        gameRules()->SetData(kNumPlayers, 1);
        systemManager()->GetCameraSystem()->LevelInit();
        director = gCameraDirectors[0];
        ASSERT_NE(director, nullptr);
        for (int i = 0; i < 4; ++i) {
            // Body and car point at each other, and the car manager knows the car by its index.
            // LaunchVehicle needs this chain to get from the debug car index to a body.
            bodies[i].owner = &cars[i];
            bodies[i].active = 1;
            // Elements 0, 4 and 8 are the diagonal of the 3x3 matrix. The bodies start zeroed, so
            // this makes an identity orientation.
            bodies[i].orientMat[0] = bodies[i].orientMat[4] = bodies[i].orientMat[8] = 1.0f;
            cars[i].m_body = &bodies[i];
            carManager()->SetCar(i, &cars[i]);
        }
        // A global that tests change, so each one starts again from car 0.
        AI::gAIDebugCarIndex = 0;
        sys.Font = nullptr;
        // The parent's only row, so Enter on the parent opens the page.
        parent.insert(&pageRow, -1);
    }
    // Menus close first, because leaving the page writes the HUD fields back through the game
    // rules, which the base teardown may take away.
    void TearDown() override {
        while (sys.GetDepth() > 0) sys.Close();
        // The cars are members of the fixture and are destroyed with it, so the manager must not
        // keep their addresses.
        for (int i = 0; i < 4; ++i) carManager()->SetCar(i, nullptr);
        for (SSCameraDirector*& d : gCameraDirectors)
            if (d) {
                // Controllers are destroyed before their director is deleted, and the global is
                // cleared so nothing reaches the deleted object.
                d->DestroyControllers();
                delete d;
                d = nullptr;
            }
        LevelTest::TearDown();
    }
    // No null checks: the camera must exist and carry this behaviour. Tests that remove a camera
    // stop asking for it here.
    CamBehaviorPositionFollowCar* Follow(int id) {
        return static_cast<CamBehaviorPositionFollowCar*>(director->FindController(id)->GetBehavior(CameraController::kPosition));
    }
    CamBehaviorFOVFollowPlayerCar* Fov(int id) {
        return static_cast<CamBehaviorFOVFollowPlayerCar*>(director->FindController(id)->GetBehavior(CameraController::kFOV));
    }
    // Null when no row has the id or when the row is of another type.
    cActionMenuItem* Row(int id) {
        for (int i = 0; i < page.GetNumItems(); ++i)
            if (page.GetItem(i)->getId() == id) return dynamic_cast<cActionMenuItem*>(page.GetItem(i));
        return nullptr;
    }
    // A missing row and a row without a status both give an empty string.
    std::string Status(int id) {
        cActionMenuItem* row = Row(id);
        return row && row->getStatus() ? row->getStatus() : "";
    }
    // Skips the menu system and its keys, so the page need not be open. An unknown id passes a
    // null item, which the page ignores.
    void Select(int id) { page.itemSelected(Row(id), 0); }
    // Enter on the page's row of the parent.
    void Enter() {
        sys.Open(&parent);
        sys.KeyDown(kEnter);
        ASSERT_EQ(sys.GetTop(), &page);
    }
    int Hud(int field) { return gameRules()->GetData(field); }

    SSCameraDirector* director = nullptr;
    Car_tObj cars[4];
    // Zeroed, so any position or spin a test does not set is 0.
    Newton bodies[4] = {};
    MenuSys sys;
    CameraDebug page;
    Menu parent;
    cSubMenuItem pageRow{&page, "CameraDebug"};
};

TEST_F(CameraDebugTest, RowsInTheirOrder) {
    // Ids in screen order, which is not numeric order: look back (5) stands before the matrix
    // camera (4).
    const int ids[] = {1, 2, 3, 5, 4, 6, 7, 8, 9, 10};
    ASSERT_EQ(page.GetNumItems(), 13);
    // The first three rows are the title, the spacer and the tuning row, so the switches start at
    // index 3. With the ten ids that makes the 13 rows.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(page.GetItem(3 + i)->getId(), ids[i]);
}

TEST_F(CameraDebugTest, JumpCameraCyclesAndAnInvalidModeStays) {
    page.Refresh();
    EXPECT_EQ(Status(CameraDebug::kJumpCamera), "On-All Positions");  // 2 at construction
    const char* const texts[] = {"Off", "On-Position 1", "On-All Positions"};
    // Starting from 2, the first step wraps to 0, so the mode after step i is i itself.
    for (int i = 0; i < 3; ++i) {
        Select(CameraDebug::kJumpCamera);
        EXPECT_EQ(director->GetJumpCameraMode(), i);
        EXPECT_EQ(Status(CameraDebug::kJumpCamera), texts[i]);
    }
    // Mode 7 lies outside the three texts. Refresh must show it as invalid, and selecting the row
    // must not pull it back into the cycle.
    director->ForceJumpCameraMode(7);
    page.Refresh();
    EXPECT_EQ(Status(CameraDebug::kJumpCamera), "INVALID");
    Select(CameraDebug::kJumpCamera);
    EXPECT_EQ(director->GetJumpCameraMode(), 7);
    EXPECT_EQ(Status(CameraDebug::kJumpCamera), "INVALID");
}

TEST_F(CameraDebugTest, TheHighCameraDecidesTheEnhancements) {
    // The low camera starts opposite to the high one. Flipping each camera separately would turn
    // it off here; following the high camera turns all three on.
    Follow(kCamHigh)->SetAccelerationEffect(false);
    Follow(kCamLow)->SetAccelerationEffect(true);
    Follow(kCamBird)->SetAccelerationEffect(false);
    Select(CameraDebug::kAccelerationEnhancement);
    for (int id : {kCamHigh, kCamLow, kCamBird}) EXPECT_TRUE(Follow(id)->GetAccelerationEffect()) << id;
    EXPECT_EQ(Status(CameraDebug::kAccelerationEnhancement), "On");
    Select(CameraDebug::kAccelerationEnhancement);
    for (int id : {kCamHigh, kCamLow, kCamBird}) EXPECT_FALSE(Follow(id)->GetAccelerationEffect()) << id;
    EXPECT_EQ(Status(CameraDebug::kAccelerationEnhancement), "Off");

    Fov(kCamHigh)->SetEnabled(true);
    // The bird camera is already off and must stay off: the new value comes from the high camera,
    // not from the bird's own state.
    Fov(kCamBird)->SetEnabled(false);
    Select(CameraDebug::kSpeedEnhancement);
    for (int id : {kCamHigh, kCamLow, kCamBird}) EXPECT_FALSE(Fov(id)->IsEnabled()) << id;
    EXPECT_EQ(Status(CameraDebug::kSpeedEnhancement), "Off");
}

TEST_F(CameraDebugTest, CollisionTypeFlipsEachCameraOnItsOwn) {
    // Mixed on purpose. After one selection each camera must hold the opposite of its own value,
    // so the low one still differs from the other two.
    Follow(kCamHigh)->SetCollisionEffectType(true);
    Follow(kCamLow)->SetCollisionEffectType(false);
    Follow(kCamBird)->SetCollisionEffectType(true);
    page.Refresh();
    EXPECT_EQ(Status(CameraDebug::kCollisionEffectType), "Type 1");
    Select(CameraDebug::kCollisionEffectType);
    EXPECT_FALSE(Follow(kCamHigh)->GetCollisionEffectType());
    EXPECT_TRUE(Follow(kCamLow)->GetCollisionEffectType());
    EXPECT_FALSE(Follow(kCamBird)->GetCollisionEffectType());
    // The text is chosen before the flip, so this checks that it matches the state after it.
    EXPECT_EQ(Status(CameraDebug::kCollisionEffectType), "Type 2");
}

TEST_F(CameraDebugTest, DirectorSwitchesAndTheDebugOverlay) {
    const struct {
        int id;
        bool (SSCameraDirector::*get)() const;
    } switches[] = {{CameraDebug::kMatrixOnLookLeft, &SSCameraDirector::GetMatrixOnLookLeft},
                    {CameraDebug::kLookBackTarget, &SSCameraDirector::GetLookBackTarget},
                    {CameraDebug::kShakeOnLookRight, &SSCameraDirector::GetShakeOnLookRight}};
    // Two selections bring each switch back to where it began, so this works with whatever value
    // the director starts with.
    for (const auto& s : switches) {
        const bool before = (director->*s.get)();
        Select(s.id);
        EXPECT_NE((director->*s.get)(), before) << s.id;
        EXPECT_EQ(Status(s.id), before ? "Off" : "On");
        Select(s.id);
        EXPECT_EQ((director->*s.get)(), before) << s.id;
    }
    // Begins with the second text because the first selection moves from mode 0 to 1. The fourth
    // wraps from 3 back to 0.
    const char* const modes[] = {"Speed Enhancement", "Look Back Positioning", "Positions", "Pitch/Yaw"};
    for (const char* text : modes) {
        Select(CameraDebug::kCameraDebugMode);
        EXPECT_EQ(Status(CameraDebug::kCameraDebugMode), text);
    }
    EXPECT_EQ(director->GetDebugMode(), 0);
}

TEST_F(CameraDebugTest, MissingCamerasAreSkipped) {
    // The removed controller is deleted here, since the director no longer holds it.
    delete director->RemoveControllerById(kCamBird);
    // Off before the selection, so the low camera must end up on although the bird camera is gone.
    Follow(kCamHigh)->SetAccelerationEffect(false);
    Select(CameraDebug::kAccelerationEnhancement);
    Select(CameraDebug::kCollisionEffectType);
    EXPECT_TRUE(Follow(kCamLow)->GetAccelerationEffect());
    // With the high camera gone too, there is no switch to read. The low camera must keep its
    // value.
    delete director->RemoveControllerById(kCamHigh);
    page.Refresh();
    Select(CameraDebug::kAccelerationEnhancement);  // nothing decides: nothing changes
    EXPECT_TRUE(Follow(kCamLow)->GetAccelerationEffect());
    // Refresh skips this row without a high camera, so the text from the earlier selection is
    // still there.
    EXPECT_EQ(Status(CameraDebug::kAccelerationEnhancement), "On");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CameraDebugTest, HudAndBoxesComeBackOnTheWayOut) {
    gameRules()->SetData(kOptionsHUDVisible, 1);
    // The map starts off so that the test can tell restoring the saved value from simply switching
    // everything on.
    gameRules()->SetData(kOptionsHUDMap, 0);
    gameRules()->SetData(kOptionsHUDRearViewMirror, 1);
    Enter();
    for (int field : {kOptionsHUDVisible, kOptionsHUDMap, kOptionsHUDRearViewMirror}) EXPECT_EQ(Hud(field), 0);
    EXPECT_FALSE(sys.DrawBackground);
    // Tab goes back one level, to the parent. The page sees a key other than Enter, so it restores
    // the fields.
    sys.KeyDown(kTab);
    EXPECT_EQ(sys.GetTop(), &parent);
    EXPECT_EQ(Hud(kOptionsHUDVisible), 1);
    EXPECT_EQ(Hud(kOptionsHUDMap), 0);
    EXPECT_EQ(Hud(kOptionsHUDRearViewMirror), 1);
    EXPECT_TRUE(sys.DrawBackground);

    // Into the tuning page and back with Tab: still hidden, and nothing saved again.
    sys.KeyDown(kEnter);
    // Row 2 is the link to the tuning page. Opening it with Enter makes the page treat its own
    // deactivation as staying inside.
    page.setFocus(2);
    sys.KeyDown(kEnter);
    ASSERT_NE(sys.GetTop(), &page);
    EXPECT_EQ(Hud(kOptionsHUDVisible), 0);
    EXPECT_FALSE(sys.DrawBackground);
    sys.KeyDown(kTab);
    EXPECT_EQ(sys.GetTop(), &page);
    EXPECT_EQ(Hud(kOptionsHUDVisible), 0);
    // The HUD is 0 at this point, so a saved 1 proves that returning with Tab did not save again
    // over the first values.
    EXPECT_EQ(page.GetSavedHudFields().hudVisible, 1);
    EXPECT_TRUE(page.GetSavedHudFields().drawBackground);

    // Escape from the tuning page closes everything and puts them back.
    sys.KeyDown(kEnter);
    sys.KeyDown(kEscape);
    EXPECT_EQ(sys.GetDepth(), 0);
    EXPECT_EQ(Hud(kOptionsHUDVisible), 1);
    EXPECT_EQ(Hud(kOptionsHUDMap), 0);
    EXPECT_TRUE(sys.DrawBackground);
}

TEST_F(CameraDebugTest, LaunchThrowsTheDebugCarUpTumbling) {
    Newton& body = bodies[1];
    AI::gAIDebugCarIndex = 1;
    // Every coordinate differs from zero, so a launch that lost the horizontal position or speed
    // would show.
    body.position[0] = 5.0f;
    body.position[1] = 2.0f;
    body.position[2] = -7.0f;
    body.height = 3.0f;
    body.linearVel[0] = 4.0f;
    body.linearVel[1] = -1.0f;
    body.linearVel[2] = 6.0f;
    Select(CameraDebug::kLaunchVehicle);
    EXPECT_EQ(body.position[0], 5.0f);
    // The height of 3 plus 8. The old vertical position of 2 plays no part.
    EXPECT_EQ(body.position[1], 11.0f);
    EXPECT_EQ(body.position[2], -7.0f);
    EXPECT_EQ(body.linearVel[0], 4.0f);
    EXPECT_EQ(body.linearVel[1], 0.0f);
    EXPECT_EQ(body.linearVel[2], 6.0f);
    // The random draw runs from 0 up to 1 and is lowered by 0.5, which gives this range.
    for (float spin : body.angularVel) {
        EXPECT_GE(spin, -0.5f);
        EXPECT_LT(spin, 0.5f);
    }
    // Three equal spins would mean one number had been used for all axes.
    EXPECT_FALSE(body.angularVel[0] == body.angularVel[1] && body.angularVel[1] == body.angularVel[2]);

    // No debug car: nothing moves.
    AI::gAIDebugCarIndex = 9;
    const Newton before = bodies[0];
    Select(CameraDebug::kLaunchVehicle);
    EXPECT_EQ(bodies[0].position[1], before.position[1]);
    EXPECT_EQ(bodies[0].angularVel[0], before.angularVel[0]);
}

TEST_F(CameraDebugTest, NextCarWrapsAndViewZeroFollowsIt) {
    AIDebug ai;
    cMenuItem* next = ai.GetItem(2);
    ASSERT_EQ(next->getId(), AIDebug::kNextCar);
    // Setup leaves the index at 0, so the first step gives 1. Car 3 is the last, and the step
    // after it goes back to 0.
    const int visits[] = {1, 2, 3, 0, 1};
    for (int expected : visits) {
        EXPECT_EQ(ai.itemSelected(next, 0), 0);
        EXPECT_EQ(AI::gAIDebugCarIndex, expected);
        EXPECT_EQ(director->GetCar(), &cars[expected]);
    }
    // Without view 0's director only the index moves.
    SSCameraDirector* saved = gCameraDirectors[0];
    // Only the global is cleared; the director object stays alive and is put back at once, so
    // teardown can still delete it.
    gCameraDirectors[0] = nullptr;
    ai.itemSelected(next, 0);
    gCameraDirectors[0] = saved;
    EXPECT_EQ(AI::gAIDebugCarIndex, 2);
    // The director still follows car 1 from the last visit, while the index has moved on to 2.
    EXPECT_EQ(director->GetCar(), &cars[1]);
}

// ---- the tuning page -------------------------------------------------------------------------

class CameraTuningTest : public CameraDebugTest {
protected:
    // Rebuilds the cameras for another player count. The count is changed between the two calls so
    // that LevelInit works with the new one, and the director pointer is fetched again because the
    // old one may no longer be valid.
    void Players(int n) {
        systemManager()->GetCameraSystem()->LevelDeInit();
        gameRules()->SetData(kNumPlayers, n);
        systemManager()->GetCameraSystem()->LevelInit();
        director = gCameraDirectors[0];
    }
    // Empties the camera stack of both views first, so the pushed camera is the only one on it. A
    // view without a director is skipped.
    void Show(int cameraId) {
        for (int i = 0; i < 2; ++i)
            if (SSCameraDirector* d = gCameraDirectors[i]) {
                while (d->GetStackCount() > 0) d->PopCamera();
                d->PushCamera(cameraId);
            }
    }
    // The tuning page must be open, because the keys go to whichever page is on top of the menu
    // system.
    void Press(int row, int key, int times = 1) {
        tuning.setFocus(row);
        for (int i = 0; i < times; ++i) sys.KeyDown(key);
    }
    // Turns the increment row until it shows the wanted text. The index must be one from
    // Increments, as only a matching text ends the loop. Comparing with a std::string compares the
    // characters, not the pointers.
    void SetIncrement(int index) {
        tuning.setFocus(CameraSelector::kIncrementRow);
        while (static_cast<cEnumMenuItem*>(tuning.GetItem(1))->getText() != std::string(CameraSelector::Increments[index].text))
            sys.KeyDown(kRight);
    }
    // Stops after six presses at most, so a name that never appears ends the search. Callers check
    // which camera they ended up with.
    void Choose(const char* camera) {
        tuning.setFocus(CameraSelector::kCameraRow);
        for (int i = 0; i < 6 && static_cast<cEnumMenuItem*>(tuning.GetItem(0))->getText() != std::string(camera); ++i)
            sys.KeyDown(kRight);
    }
    CameraSelector tuning;
};

TEST_F(CameraTuningTest, ValueRowsMoveByExactlyOneIncrementWithinTheirRange) {
    Show(kCamHigh);
    // Two of the start values lie less than one step from the edge of their range, so the first
    // press must be cut off there.
    Follow(kCamHigh)->SetArmHeight(95.0f);
    Follow(kCamHigh)->SetAccDamper(0.05f);
    Follow(kCamHigh)->SetYawSpring(10.0f);
    sys.Open(&tuning);
    EXPECT_EQ(tuning.GetSelection(), 1);
    EXPECT_STREQ(tuning.GetLabel(2), "Arm Height:");
    EXPECT_EQ(tuning.GetValue(2), 95.0f);

    SetIncrement(5);  // 10.0
    // 95 + 10 would be 105, so the arm stops at its upper limit of 100, and a second press changes
    // nothing.
    Press(2, kRight);
    EXPECT_EQ(Follow(kCamHigh)->GetTuning().armHeight, 100.0f);
    Press(2, kRight);
    EXPECT_EQ(Follow(kCamHigh)->GetTuning().armHeight, 100.0f);

    SetIncrement(3);  // 0.1
    // 0.05 - 0.1 would fall below zero, so the damper stops at its lower limit of 0.01.
    Press(10, kLeft);
    EXPECT_STREQ(tuning.GetLabel(10), "Acceration Damper:");
    EXPECT_FLOAT_EQ(Follow(kCamHigh)->GetTuning().accDamper, 0.01f);

    // Held: the row's own acceleration would grow the steps.
    Press(4, kRight, 8);
    // Eight additions of 0.1 gather float rounding errors, so the check allows a small difference.
    EXPECT_NEAR(Follow(kCamHigh)->GetTuning().yawSpring, 10.8f, 1e-4f);
    EXPECT_NEAR(Follow(kCamHigh)->GetStoredSet(0).yawSpring, 10.8f, 1e-4f);  // one player: set 1

    // Row 16 has no value for this camera. Presses in both directions must leave it at 0.
    Press(16, kRight, 3);
    Press(16, kLeft);
    EXPECT_STREQ(tuning.GetLabel(16), "N/A");
    EXPECT_EQ(tuning.GetValue(16), 0.0f);
}

TEST_F(CameraTuningTest, TwoPlayersShareChangesAndStoreThemInTheirLayoutsSet) {
    Players(2);
    ASSERT_NE(gCameraDirectors[1], nullptr);
    // Runs the same change in both split layouts. Split 0 must land in stored set 1 and split 1 in
    // stored set 2; set 0 belongs to one player.
    for (int split : {0, 1}) {
        gameRules()->SetData(kOptionsSplitScreenType, split);
        Show(kCamHigh);
        sys.Open(&tuning);
        // Starting on the high camera and asking for the jump camera must leave both views on the
        // low one.
        Choose("JumpCam");  // a one-player camera: the low camera's rows instead
        EXPECT_EQ(tuning.GetCameraId(), kCamLow);
        EXPECT_STREQ(tuning.GetLabel(2), "Arm Height:");
        for (SSCameraDirector* d : gCameraDirectors) EXPECT_EQ(d->GetActiveCameraID(), kCamLow);

        Choose("HighCam");
        for (SSCameraDirector* d : gCameraDirectors) EXPECT_EQ(d->GetActiveCameraID(), kCamHigh);
        SetIncrement(4);  // 1.0
        // Read after the camera and the step are chosen, so it is the high camera's value in the
        // current layout.
        const float before = tuning.GetValue(4);
        Press(4, kRight);
        // A single press on one page must reach both views, in the live tuning and in the stored
        // set.
        for (SSCameraDirector* d : gCameraDirectors) {
            auto* follow = static_cast<CamBehaviorPositionFollowCar*>(
                d->FindController(kCamHigh)->GetBehavior(CameraController::kPosition));
            EXPECT_FLOAT_EQ(follow->GetTuning().yawSpring, before + 1.0f);
            EXPECT_FLOAT_EQ(follow->GetStoredSet(split ? 2 : 1).yawSpring, before + 1.0f) << split;
        }
        // Closed so that the next pass opens the page anew under the other layout.
        sys.Close();
    }
}

TEST_F(CameraTuningTest, AnotherCameraOnEntryKeepsTheRowsAndAMissingOneShowsErrors) {
    Show(kCamLow);
    sys.Open(&tuning);
    // Remembered to show that the rows still hold the low camera's values after the page opens on
    // a camera it has no rows for.
    const float arm = tuning.GetValue(2);
    sys.Close();
    Show(kCamResults);
    sys.Open(&tuning);
    EXPECT_EQ(tuning.GetSelection(), 0);
    EXPECT_EQ(tuning.GetValue(2), arm);
    EXPECT_STREQ(tuning.GetLabel(2), "Arm Height:");
    sys.Close();

    Show(kCamHigh);
    // Removing one behaviour is enough for the page to treat the whole camera as missing, even
    // though its controller is still there.
    director->FindController(kCamHigh)->SetBehavior(CameraController::kLookAt, nullptr);
    sys.Open(&tuning);
    EXPECT_EQ(tuning.GetCameraId(), CameraSelector::kMissingCamera);
    // Rows 0 and 1 choose the camera and the step; rows 2 to 16 are the fifteen value rows.
    for (int row = 2; row <= 16; ++row) {
        EXPECT_STREQ(tuning.GetLabel(row), "ERROR!");
        EXPECT_EQ(tuning.GetValue(row), 666.0f);
    }
    Press(2, kRight);  // the camera is still incomplete: nothing reaches it
    EXPECT_EQ(tuning.GetCameraId(), CameraSelector::kMissingCamera);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CameraTuningTest, JumpAndMatrixValuesAndEnterOnTheCameraRow) {
    Show(kCamLow);
    sys.Open(&tuning);
    Choose("JumpCam");
    EXPECT_STREQ(tuning.GetLabel(6), "Jump FOV(1):");
    // Step 4 is 1.0 and stays in force for the matrix rows further down.
    SetIncrement(4);
    // The label counts from 1 and the array from 0, so "Jump FOV(1):" is fov[0].
    const float fov = director->GetJumpSettings().fov[0];
    Press(6, kRight);
    EXPECT_FLOAT_EQ(director->GetJumpSettings().fov[0], fov + 1.0f);

    // Enter with the jump camera spins the debug car.
    AI::gAIDebugCarIndex = 2;
    Press(CameraSelector::kCameraRow, kEnter);
    for (float spin : bodies[2].angularVel) EXPECT_EQ(spin, 3.0f);

    // Set before choosing the camera, which the following lines expect to find in the list.
    gameRules()->SetData(kOptions360Cam, 1);
    Choose("MatrixCam");
    EXPECT_STREQ(tuning.GetLabel(3), "Matrix Radius:");
    Press(3, kRight, 2);
    // Two steps of 1.0.
    EXPECT_FLOAT_EQ(director->GetMatrixRadius(), 2.0f);
    Press(CameraSelector::kCameraRow, kEnter);
    // Enter on the camera row starts the matrix countdown and must leave the radius in step with
    // the page.
    EXPECT_EQ(director->GetMatrixCountdown(), 4);
    EXPECT_FLOAT_EQ(director->GetMatrixRadius(), tuning.GetValue(3));
}

// ---- the configuration file -----------------------------------------------------------------

class CameraConfigTest : public CameraTuningTest {
protected:
    std::string File() { return ReadWholeFile(Host("CARS/Cameras.new")); }
    // Only tests for the file by opening it, so a missing file is a plain false.
    bool Exists() {
        FILE* f = std::fopen(Host("CARS/Cameras.new").c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    }
    // Sections with their keys and values, in the file's order.
    struct Entry {
        std::string section, key, value;
    };
    // Splits on CR LF and drops blank lines, so comparisons see sections, keys and values but not
    // spacing. A section header becomes an entry with an empty key, which lets an empty section
    // show up too.
    static std::vector<Entry> Parse(const std::string& text) {
        std::vector<Entry> entries;
        std::string section;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find("\r\n", at);
            // A last line without a line end runs to the end of the text; stepping two past it
            // then ends the loop.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 2;
            if (line.empty()) continue;
            if (line[0] == '[') {
                // Drops the two brackets: "[high]" has 6 characters, and 4 of them from index 1
                // give "high".
                section = line.substr(1, line.size() - 2);
                entries.push_back({section, "", ""});
            } else {
                const size_t eq = line.find('=');
                entries.push_back({section, line.substr(0, eq), line.substr(eq + 1)});
            }
        }
        return entries;
    }
    // Keeps the file's order and any repeats, so a section written twice would be noticed.
    static std::vector<std::string> Sections(const std::vector<Entry>& entries) {
        std::vector<std::string> names;
        for (const Entry& e : entries)
            if (e.key.empty()) names.push_back(e.section);
        return names;
    }
    // The header entry itself has an empty key and is left out.
    static std::vector<std::string> Keys(const std::vector<Entry>& entries, const std::string& section) {
        std::vector<std::string> keys;
        for (const Entry& e : entries)
            if (e.section == section && !e.key.empty()) keys.push_back(e.key);
        return keys;
    }
    // Returns the first match. A missing key gives an empty string, the same as a key with no
    // value.
    static std::string Value(const std::vector<Entry>& entries, const std::string& section, const std::string& key) {
        for (const Entry& e : entries)
            if (e.section == section && e.key == key) return e.value;
        return "";
    }
};

TEST_F(CameraConfigTest, SectionsKeysAndFormat) {
    CameraDebug::WriteConfiguration();
    const std::string text = File();
    const std::vector<Entry> entries = Parse(text);
    // Four cameras in three layouts make twelve sections, with the jump and matrix sections last.
    const std::vector<std::string> sections = {"high",        "low",        "bumper",     "bird",     "high-2plr",
                                               "low-2plr",    "bumper-2plr", "bird-2plr", "high-2ptb", "low-2ptb",
                                               "bumper-2ptb", "bird-2ptb",  "jump",       "matrix"};
    EXPECT_EQ(Sections(entries), sections);
    const std::vector<std::string> follow = {"ArmLength",   "ArmHeight", "YawBackTension", "YawOutTension",
                                             "PitchBackTension", "PitchOutTension", "Pitch", "AccSpring",
                                             "AccDamper",   "DeAccSpring", "DeAccDamper", "FOV", "RotationTension"};
    EXPECT_EQ(Keys(entries, "low-2ptb"), follow);
    // The bird camera has the follow keys without the four acceleration and deceleration ones: 13
    // - 4 = 9.
    EXPECT_EQ(Keys(entries, "bird"), (std::vector<std::string>{"ArmLength", "ArmHeight", "YawBackTension",
                                                              "YawOutTension", "PitchBackTension", "PitchOutTension",
                                                              "Pitch", "FOV", "RotationTension"}));
    EXPECT_EQ(Keys(entries, "bumper-2plr"), (std::vector<std::string>{"FOV", "ArmHeight", "Pitch"}));
    EXPECT_EQ(Keys(entries, "jump").size(), 15u);
    EXPECT_EQ(Keys(entries, "jump")[4], "JumpFOV1");
    EXPECT_EQ(Keys(entries, "matrix"), (std::vector<std::string>{"MatrixSpeed", "MatrixFOV", "MatrixArmVectorX",
                                                                "MatrixArmVectorY", "MatrixArmVectorZ"}));
    // Pitch with three decimals, the arm with two.
    const std::string pitch = Value(entries, "high", "Pitch"), arm = Value(entries, "high", "ArmLength");
    // Counts the point along with the digits, so 4 means three decimals and 3 means two.
    EXPECT_EQ(pitch.size() - pitch.find('.'), 4u) << pitch;
    EXPECT_EQ(arm.size() - arm.find('.'), 3u) << arm;
    // The first line feed must come directly after a carriage return.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
    // One line end closes the previous section's last key, and the next two are blank lines before
    // the header.
    EXPECT_NE(text.find("\r\n\r\n\r\n[low]\r\n"), std::string::npos);

    // Writing over its own output must change nothing, so repeated writes do not add sections or
    // blank lines.
    CameraDebug::WriteConfiguration();
    EXPECT_EQ(File(), text);
}

TEST_F(CameraConfigTest, OneTuningChangeChangesOneKeyAndTheLayoutSetComesBack) {
    Show(kCamHigh);
    // The reference is written before any tuning, so the only difference afterwards is the one
    // press below.
    CameraDebug::WriteConfiguration();
    std::vector<Entry> before = Parse(File());
    sys.Open(&tuning);
    SetIncrement(4);
    Press(2, kRight);  // "Arm Height:" of the high camera, one player
    // Read before the second write, because writing loads other sets into the camera and the last
    // check needs the value from before.
    const float arm = Follow(kCamHigh)->GetTuning().armHeight;
    CameraDebug::WriteConfiguration();
    std::vector<Entry> after = Parse(File());
    // Must hold before the loop, which walks both lists by the same index.
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i].value != before[i].value) {
            ++changed;
            EXPECT_EQ(after[i].section, "high");
            EXPECT_EQ(after[i].key, "ArmHeight");
        }
    EXPECT_EQ(changed, 1);
    // The other sets were loaded for writing; the one-player set is back.
    EXPECT_EQ(Follow(kCamHigh)->GetTuning().armHeight, arm);
}

TEST_F(CameraConfigTest, MissingBirdExtraSectionsAndNoDirector) {
    CameraDebug::WriteConfiguration();
    // A file written from nothing, used as the reference for the values and the key order.
    const std::vector<Entry> full = Parse(File());
    // Begins with a foreign section and a high section that holds one outdated key, to see what is
    // kept, replaced and added.
    Write("CARS/Cameras.new", "[mine]\r\nKeep=1\r\n\r\n[high]\r\nArmLength=999.00\r\n");
    delete director->RemoveControllerById(kCamBird);
    CameraDebug::WriteConfiguration();
    const std::vector<Entry> entries = Parse(File());
    std::vector<std::string> sections = Sections(entries);
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections[0], "mine");
    EXPECT_EQ(Value(entries, "mine", "Keep"), "1");
    EXPECT_EQ(sections[1], "high");
    // The outdated 999.00 must have given way to the camera's own value.
    EXPECT_EQ(Value(entries, "high", "ArmLength"), Value(full, "high", "ArmLength"));
    EXPECT_EQ(Keys(entries, "high"), Keys(full, "high"));  // the known key stays first, in place
    // Searches for part of the name, so it covers the bird section of all three layouts.
    for (const std::string& name : sections) EXPECT_EQ(name.find("bird"), std::string::npos) << name;
    // Sections after the missing camera must still be written with their usual values.
    EXPECT_EQ(Value(entries, "low-2ptb", "FOV"), Value(full, "low-2ptb", "FOV"));

    // Without view 0's director the file stays as it is, and none is made.
    const std::string text = File();
    SSCameraDirector* saved = gCameraDirectors[0];
    // The page reads this global at every call, so clearing it is enough to take the director
    // away.
    gCameraDirectors[0] = nullptr;
    CameraDebug::WriteConfiguration();
    EXPECT_EQ(File(), text);
    // The file is removed first, so finding one afterwards would mean the write had made it.
    std::remove(Host("CARS/Cameras.new").c_str());
    CameraDebug::WriteConfiguration();
    EXPECT_FALSE(Exists());
    // Put back so that teardown finds the director and deletes it.
    gCameraDirectors[0] = saved;
}

}  // namespace cameradebug_test
