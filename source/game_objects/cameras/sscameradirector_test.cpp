/*
 * Drives the real camera system over a fixture level with one hand-built car body, then checks
 * controller order, stack contents, tuning values and view flags. A typical test calls Level(),
 * which returns player 0's director, attaches the fixture car, pushes or switches cameras, steps
 * Update() where time matters and reads the result back. Camera settings, net state and
 * split-screen type are put in place before Level() builds the directors. Directors, net state,
 * game rules and the clock are globals, so looping tests deinit the level on each pass and
 * TearDown clears what a test leaves behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "source/game_objects/cameras/camerabehaviors.h"
#include "source/game_objects/cameras/camerasystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "tools/datakit/lib/cameras.h"

namespace sscameradirector_test {

// gtest builds a fresh fixture for each test, so changes to car and body end with it. The
// directors and the net state are global and do not, which is why TearDown deals with them.
class DirectorTest : public leveltest::LevelTest {
protected:
    DirectorTest() { folder = "directortest"; }
    void SetUp() override {
        LevelTest::SetUp();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[8], PathSystem::kPathSize, "CARS\\");
        Fs_MakeDirs(Host("CARS"));
        // Car and body point at each other, so code that starts from either one can reach the
        // other.
        body.owner = &car;
        body.active = 1;
        body.halfDim[0] = 0.9f;
        body.halfDim[1] = 0.65f;
        body.halfDim[2] = 2.2f;
        // Elements 0, 4 and 8 are the diagonal of the 3x3 matrix: the car stands unrotated, facing
        // along +z, which the race view test counts on.
        body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
        car.m_body = &body;
        // The clock is a singleton that outlives a test, and the matrix shot pauses it, so each
        // test starts by resetting it.
        SimClock::Get().Reset();
    }
    void TearDown() override {
        // Taken by reference so that the null lands in the global array itself and not in a copy.
        // Tests that skip LevelDeInit() leave their directors to this loop.
        for (SSCameraDirector*& d : gCameraDirectors)
            if (d) {
                d->DestroyControllers();
                delete d;
                d = nullptr;
            }
        // NetworkGameBeforeTheRaceShowsTheSetUpView ends with the net game still on; this keeps it
        // from reaching the next test.
        netgame()->SetState(false, false);
        LevelTest::TearDown();
    }
    // MasterSettings writes the same file again on each pass, so the cache is flushed to make the
    // next level read the new text. Call this before Level().
    void WriteCameras(const std::vector<datakit::CameraKey>& keys) {
        Write("CARS/Cameras.ini", datakit::IniText(datakit::CamerasIni(keys)));
        IniCache_Flush();
    }
    // The player count goes in before LevelInit(), which builds one director per player: with 1,
    // slot 1 stays null. The returned pointer is good only until LevelDeInit().
    SSCameraDirector* Level(int players = 1) {
        gameRules()->SetData(kNumPlayers, players);
        systemManager()->GetCameraSystem()->LevelInit();
        return gCameraDirectors[0];
    }
    // The cast is unchecked, so T must be the class that this controller really holds in that
    // slot. An id without a controller gives null, and the callers use the result directly.
    template <class T>
    static T* Behavior(SSCameraDirector* d, int id, CameraController::Slot slot) {
        CameraController* c = d->FindController(id);
        return c ? static_cast<T*>(c->GetBehavior(slot)) : nullptr;
    }
    // Lists every controller the director owns, in creation order, whether or not it is on the
    // stack.
    static std::vector<int> Ids(SSCameraDirector* d) {
        std::vector<int> ids;
        for (int i = 0; i < d->GetNumControllers(); ++i) ids.push_back(d->GetController(i)->GetID());
        return ids;
    }
    // Bottom entry first, so the last id is the camera in use: {0, 8} means 8 is active above 0.
    static std::vector<int> Stack(SSCameraDirector* d) {
        std::vector<int> ids;
        for (int i = 0; i < d->GetStackCount(); ++i) ids.push_back(d->GetStackEntry(i));
        return ids;
    }

    Car_tObj car;
    Newton body{};
};

TEST_F(DirectorTest, LevelAndFrontEndLifecycle) {
    // Creation order, not sorted by id. Comparing the whole vector catches a missing controller,
    // an extra one and a changed order alike.
    const std::vector<int> order = {1, 2, 0, 3, 8, 9, 10, 4, 6, 5, 7};
    Level(1);
    ASSERT_NE(nullptr, gCameraDirectors[0]);
    EXPECT_EQ(nullptr, gCameraDirectors[1]);
    EXPECT_EQ(order, Ids(gCameraDirectors[0]));
    systemManager()->GetCameraSystem()->LevelDeInit();
    EXPECT_NE(std::string::npos, Log().find("camera system: start level deinit"));
    EXPECT_EQ(nullptr, gCameraDirectors[0]);

    Level(2);
    ASSERT_NE(nullptr, gCameraDirectors[1]);
    EXPECT_EQ(1, gCameraDirectors[1]->GetPlayerIndex());
    EXPECT_EQ(order, Ids(gCameraDirectors[1]));
    systemManager()->GetCameraSystem()->LevelDeInit();

    // The net game must be on before the level starts, because that is when controller 12 is
    // added, ahead of the others: {12, 1, 2, 0, ...}.
    netgame()->SetState(true, false);
    std::vector<int> network = order;
    network.insert(network.begin(), 12);
    EXPECT_EQ(network, Ids(Level(1)));
    systemManager()->GetCameraSystem()->LevelDeInit();
    netgame()->SetState(false, false);

    systemManager()->GetCameraSystem()->FrontEndInit();
    ASSERT_NE(nullptr, gCameraDirectors[0]);
    EXPECT_EQ(kCamFrontEnd, gCameraDirectors[0]->GetActiveCameraID());
    EXPECT_EQ(50.0f, Render_GetFrontEndScene().fov);
    gCameraDirectors[0]->Update();
    EXPECT_EQ(Vec3(0, 0, 0), gCameraDirectors[0]->GetActiveCamera()->GetLookAt());
    systemManager()->GetCameraSystem()->FrontEndDeInit();
    EXPECT_EQ(nullptr, gCameraDirectors[0]);
    EXPECT_TRUE(boxes.empty());
}

// Attaching leaves {0} on the stack. A toggle replaces the top entry instead of adding one, so the
// stack goes {0}, {3}, {0}. The stored choice starts at -1 so that the first write shows.
TEST_F(DirectorTest, ToggleSwapsLowAndBumperAndStoresTheChoice) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    PlayerSetup* setup = gameRules()->GetPlayerSetup(0);
    setup->SetLastCamera(-1);
    d->ToggleCamera();
    EXPECT_EQ(std::vector<int>{3}, Stack(d));
    EXPECT_EQ(3, setup->GetLastCamera());
    d->ToggleCamera();
    EXPECT_EQ(std::vector<int>{0}, Stack(d));
    EXPECT_EQ(0, setup->GetLastCamera());
    // Cameras 1 and 2 do not take part in the toggle: the active id stays and the -1 marker proves
    // that no choice was stored. The pop returns to {0} for the next pass.
    for (int id : {1, 2}) {
        d->PushCamera(id);
        setup->SetLastCamera(-1);
        d->ToggleCamera();
        EXPECT_EQ(id, d->GetActiveCameraID());
        EXPECT_EQ(-1, setup->GetLastCamera());
        d->PopCamera();
    }
    characterSystem()->SetSequencePlaying(true);
    d->ToggleCamera();
    EXPECT_EQ(0, d->GetActiveCameraID()) << "nothing toggles during an arrest sequence";
    characterSystem()->SetSequencePlaying(false);
}

// Results cameras go on once however often they are asked for, and a full stack keeps its size
// while the newest camera takes the top.
TEST_F(DirectorTest, StackRules) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    d->SetResultsCamera(true);
    d->SetResultsCamera(true);
    EXPECT_EQ((std::vector<int>{0, 8}), Stack(d));
    d->SetFinalResultsCamera(true);
    // Camera 8 now lies under 9, so switching the results view off leaves it in place; the stack
    // keeps {0, 8, 9}.
    d->SetResultsCamera(false);
    EXPECT_EQ((std::vector<int>{0, 8, 9}), Stack(d));
    // Three entries are there already, so seven of these eight pushes fill the stack to ten. The
    // eighth and the push of 7 find it full: the count stays 10 and 7 ends up in entry 9.
    for (int i = 0; i < 8; ++i) d->PushCamera(i % 4);
    d->PushCamera(7);
    EXPECT_EQ(10, d->GetStackCount());
    EXPECT_EQ(7, d->GetStackEntry(9));
    // However deep the stack is, one controller runs: the one for the top entry.
    EXPECT_EQ(1, d->GetNumActiveControllers());
    while (d->GetStackCount() > 0) d->PopCamera();
    EXPECT_EQ(0, d->GetNumActiveControllers());
    // Popping down to empty is quiet. Only the pop after that, on an empty stack, raises the
    // message and returns -1.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(-1, d->PopCamera());
    EXPECT_EQ(0, d->GetStackCount());
    EXPECT_TRUE(BoxSays("no cameras in the stack to pop!"));
    EXPECT_EQ(-1, d->GetActiveCameraID());
    EXPECT_EQ(nullptr, d->GetActiveCamera());
    d->Update();  // runs no controller
}

// The shot needs all of these: the option on, one player, no net game and a car on the ground. The
// first row meets them all and each other row breaks just one.
TEST_F(DirectorTest, MatrixShotWaitsFourStepsAndPausesTheRace) {
    struct Case {
        int option, players;
        bool network, airborne, starts;
    } cases[] = {{1, 1, false, false, true},
                 {0, 1, false, false, false},
                 {1, 2, false, false, false},
                 {1, 1, true, false, false},
                 {1, 1, false, true, false}};
    for (const Case& c : cases) {
        // The level is built for one player with the net game off in each case, so a refusal comes
        // from StartMatrixCamera() and not from a director that was set up differently.
        SSCameraDirector* d = Level(1);
        netgame()->SetState(false, false);
        d->AttachToCar(&car);
        gameRules()->SetData(kOptions360Cam, c.option);
        gameRules()->SetData(kNumPlayers, c.players);
        netgame()->SetState(c.network, true);
        body.airTime = c.airborne ? 3 : 0;
        d->StartMatrixCamera(&body, 4);
        // The net state and player count go back before the first step, so the refusals in those
        // two rows must have been decided at the start call, not later in Update().
        netgame()->SetState(false, false);
        gameRules()->SetData(kNumPlayers, 1);
        for (int step = 1; step <= 4; ++step) {
            d->Update();
            const bool pushed = d->GetActiveCameraID() == kCamMatrix;
            // A started shot stays pending for steps 1 to 3 and is pushed on step 4, matching the
            // 4 passed to StartMatrixCamera(). In the refused cases the expected value is false on
            // every step.
            EXPECT_EQ(c.starts && step == 4, pushed) << "case " << c.option << c.players << c.network << c.airborne
                                                     << " step " << step;
        }
        EXPECT_EQ(c.starts, SimClock::Get().IsPaused());
        // Also called where no shot began; it must then leave the clock running.
        d->EndMatrixCamera();
        EXPECT_FALSE(SimClock::Get().IsPaused());
        systemManager()->GetCameraSystem()->LevelDeInit();
    }
}

// No Cameras.ini is written here, so the numbers are the built-in defaults. A change to a default
// in the camera code has to be made here as well.
TEST_F(DirectorTest, SettingsDefaultsWithoutAFile) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    struct Case {
        int id;
        float length, height, fov, pitch;
    } cases[] = {{0, 5.1f, 1.5f, 71.5f, 0.026f}, {1, 6.3f, 1.5f, 71.5f, 0.026f}, {2, 17.0f, 3.75f, 55.0f, 1.009f}};
    for (const Case& c : cases) {
        auto* p = Behavior<CamBehaviorPositionFollowCar>(d, c.id, CameraController::kPosition);
        EXPECT_FLOAT_EQ(c.length, p->GetTuning().armLength);
        EXPECT_FLOAT_EQ(c.height, p->GetTuning().armHeight);
        EXPECT_FLOAT_EQ(c.fov, d->FindController(c.id)->GetCamera().GetBaseFOV());
        EXPECT_FLOAT_EQ(c.pitch, Behavior<CamBehaviorLookAtFollowCar>(d, c.id, CameraController::kLookAt)->GetPitch());
    }
    EXPECT_FLOAT_EQ(90.0f, d->FindController(3)->GetCamera().GetBaseFOV());
    EXPECT_FLOAT_EQ(0.38f, Behavior<CamBehaviorPositionMountOnCar>(d, 3, CameraController::kPosition)->GetMountHeight());
    EXPECT_FLOAT_EQ(0.418f, Behavior<CamBehaviorLookAtMountOnCar>(d, 3, CameraController::kLookAt)->GetPitch());
    EXPECT_TRUE(Behavior<CamBehaviorPositionFollowCar>(d, 2, CameraController::kPosition)->GetAccelerationEffect())
        << "[master] AccelerationEnhancement overrides the bird camera's own off";
    EXPECT_EQ(2, d->GetJumpCameraMode());
    EXPECT_TRUE(d->GetLookBackTarget());
    EXPECT_TRUE(d->IsJumpSuppressed());
}

// One player reads the plain section even with type 1 set; two players read "-2plr" for type 0 and
// "-2ptb" for type 1. No "bumper-2plr" is written, so the second case keeps the default field of
// view of 90.
TEST_F(DirectorTest, SplitScreenLayoutsLoadTheirSections) {
    WriteCameras({{"low", "ArmLength", "5.5"}, {"low-2plr", "ArmLength", "4.0"}, {"low-2ptb", "ArmLength", "3.0"},
                  {"bumper-2ptb", "FOV", "80.0"}});
    struct Case {
        int players, type;
        float arm, bumperFOV;
    } cases[] = {{1, 1, 5.5f, 90.0f}, {2, 0, 4.0f, 90.0f}, {2, 1, 3.0f, 80.0f}};
    for (const Case& c : cases) {
        gameRules()->SetData(kOptionsSplitScreenType, c.type);
        SSCameraDirector* d = Level(c.players);
        d->AttachToCar(&car);
        EXPECT_FLOAT_EQ(c.arm, Behavior<CamBehaviorPositionFollowCar>(d, 0, CameraController::kPosition)->GetTuning().armLength);
        EXPECT_FLOAT_EQ(c.bumperFOV, d->FindController(3)->GetCamera().GetBaseFOV());
        systemManager()->GetCameraSystem()->LevelDeInit();
    }
}

// Length 4.0 with height 0 is ignored and the default 5.1 stays. With height 1.2 the car's 4.0 is
// used, but in a two-player level the same pair gives 5.1 again.
TEST_F(DirectorTest, ACarsOwnArmNeedsBothValuesAndServesOnePlayerOnly) {
    struct Case {
        float length, height;
        int players;
        float expected;
    } cases[] = {{4.0f, 0.0f, 1, 5.1f}, {4.0f, 1.2f, 1, 4.0f}, {4.0f, 1.2f, 2, 5.1f}};
    for (const Case& c : cases) {
        // The values belong to the car, so they must be there before AttachToCar() hands it to the
        // director.
        car.m_cameraArmLength = c.length;
        car.m_cameraArmHeight = c.height;
        SSCameraDirector* d = Level(c.players);
        d->AttachToCar(&car);
        EXPECT_FLOAT_EQ(c.expected,
                        Behavior<CamBehaviorPositionFollowCar>(d, 0, CameraController::kPosition)->GetTuning().armLength);
        systemManager()->GetCameraSystem()->LevelDeInit();
    }
}

// Jump mode "7" is out of range and becomes 2, while 1 and 0 are taken as written. No car is
// attached, so the master section takes effect in Level() itself.
TEST_F(DirectorTest, MasterSettings) {
    struct Case {
        const char* jump;
        int mode;
    } cases[] = {{"7", 2}, {"1", 1}, {"0", 0}};
    for (const Case& c : cases) {
        WriteCameras({{"master", "JumpCamera", c.jump}, {"master", "SpeedEnhancement", "0"},
                      {"master", "LookBackTarget", "0"}});
        SSCameraDirector* d = Level();
        EXPECT_EQ(c.mode, d->GetJumpCameraMode()) << c.jump;
        EXPECT_FALSE(Behavior<CamBehaviorFOVFollowPlayerCar>(d, 0, CameraController::kFOV)->IsEnabled());
        EXPECT_FALSE(d->GetLookBackTarget());
        // Reset() does not go back to the file: even the case that loaded mode 0 reports 2
        // afterwards.
        d->Reset();
        EXPECT_EQ(2, d->GetJumpCameraMode()) << "the level reset sets mode 2";
        systemManager()->GetCameraSystem()->LevelDeInit();
    }
}

TEST_F(DirectorTest, DebugCameraStartsWhereThePlayerWas) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    d->Update();
    // A copy, not a pointer, since the active camera changes once the debug camera is pushed.
    const camera before = *d->GetActiveCamera();
    for (int mode : {1, 3}) {
        d->SetDebugCamera(mode);
        EXPECT_EQ(mode == 3 ? kCamCarEdit : kCamDebug, d->GetStackEntry(d->GetStackCount() - 1));
        const camera* now = d->GetActiveCamera();
        EXPECT_EQ(before.GetPosition(), now->GetPosition());
        EXPECT_EQ(before.GetLookAt(), now->GetLookAt());
        EXPECT_EQ(before.GetFOV(), now->GetFOV());
        // The debug camera takes over the old camera's id along with its placement. The stack
        // entry says debug or car edit while the camera itself still reports the player's view.
        EXPECT_EQ(before.GetCameraID(), now->GetCameraID());
        d->SetDebugCamera(0);
        EXPECT_EQ(std::vector<int>{0}, Stack(d));
    }
}

// Reset() empties the stack, drops the car and ends looking back, yet the debug flag stays set.
// IsDebugCameraPushed() therefore does not prove that a debug camera is on the stack.
TEST_F(DirectorTest, ResetKeepsTheSuppressedDebugAndShakeFlags) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    d->SetDebugCamera(1);
    d->SetShakeOnLookRight(true);
    d->SetLookingBack(true);
    d->Reset();
    EXPECT_EQ(0, d->GetStackCount());
    EXPECT_EQ(nullptr, d->GetCar());
    EXPECT_FALSE(d->IsLookingBack());
    EXPECT_TRUE(d->IsJumpSuppressed());
    EXPECT_TRUE(d->IsDebugCameraPushed());
    EXPECT_EQ(-1, d->GetMatrixCountdown());
}

// Camera 3 while looking left is still a car camera but no driving view, so the HUD goes too.
// Camera 2 keeps the HUD but has no rear view, and camera 8 answers no to all four.
TEST_F(DirectorTest, ViewQueriesAndLookFlags) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    struct Case {
        int id;
        bool look, car, driving, rear;
    } cases[] = {{0, false, true, true, true}, {2, false, true, true, false}, {3, true, true, false, false},
                 {8, false, false, false, false}};
    for (const Case& c : cases) {
        d->PushCamera(c.id);
        // Set on every pass, so the flag from the third row does not carry over into the fourth.
        d->SetLookingLeft(c.look);
        EXPECT_EQ(c.car, d->IsCarCameraActive()) << c.id;
        EXPECT_EQ(c.driving, d->IsDrivingView()) << c.id;
        EXPECT_EQ(c.driving, d->ShowHUD()) << c.id;
        EXPECT_EQ(c.rear, d->ShowRearView()) << c.id;
        d->PopCamera();
    }
}

TEST_F(DirectorTest, ViewCarAndFocusPoint) {
    SSCameraDirector* d = Level();
    gameRules()->SetLocalCar(-1, 0);
    d->SelectViewCar(0);
    EXPECT_EQ(nullptr, d->GetCar());
    d->AttachToCar(nullptr);
    EXPECT_EQ(0, d->GetStackCount()) << "no car anywhere: nothing attached or pushed";
    d->Update();
    float focus[3];
    // With no car to follow, the focus falls back to start position 7.
    d->GetFocusPoint(focus);
    const float* seven = carManager()->GetStartPosition(7);
    EXPECT_EQ(Vec3(seven), Vec3(focus));

    Car_tObj other;
    carManager()->SetCar(2, &other);
    carManager()->SetCar(5, &car);
    gameRules()->GetCarSlot(2)->mHuman = 1;
    d->SelectViewCar(0);
    EXPECT_EQ(&other, d->GetCar()) << "the last human car";
    gameRules()->GetCarSlot(2)->mHuman = 0;
    d->SelectViewCar(0);
    EXPECT_EQ(&car, d->GetCar()) << "else the last car";
    gameRules()->SetLocalCar(2, 0);
    d->SelectViewCar(0);
    EXPECT_EQ(&other, d->GetCar()) << "the player's own slot first";
    // The manager holds plain pointers and `other` is a local, so both slots are emptied before it
    // goes out of scope.
    carManager()->SetCar(2, nullptr);
    carManager()->SetCar(5, nullptr);
}

// Positions count from 0, so 1 is second place. In the first row b is human and second. In the
// next two a non-human is second, and the better placed human wins: a at 0 over b at 2, then b at
// 2 over a at 3. With no human the choice is c.
TEST(ViewCar, PrefersTheHumanRunningSecond) {
    Car_tObj a, b, c;
    struct Case {
        bool human[3];
        int positions[3];
        Car_tObj* expected;
    } cases[] = {
        {{true, true, false}, {0, 1, 2}, &b},
        {{true, true, false}, {0, 2, 1}, &a},
        {{true, true, false}, {3, 2, 1}, &b},
        {{false, false, false}, {0, 1, 2}, &c},
    };
    for (const Case& k : cases) {
        // The entries after the third are null, with position 0 and no human flag, so the picker
        // must skip empty slots instead of reading their positions.
        Car_tObj* cars[kMaxCars] = {&a, &b, &c};
        bool human[kMaxCars] = {k.human[0], k.human[1], k.human[2]};
        int positions[kMaxCars] = {k.positions[0], k.positions[1], k.positions[2]};
        EXPECT_EQ(k.expected, Camera_PickViewCar(cars, human, positions));
    }
}

// In this state AttachToCar() pushes the set-up view in place of a race camera and does not keep
// the car, so GetCar() stays null.
TEST_F(DirectorTest, NetworkGameBeforeTheRaceShowsTheSetUpView) {
    netgame()->SetState(true, false);
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    EXPECT_EQ(std::vector<int>{kCamNetSetup}, Stack(d));
    EXPECT_EQ(nullptr, d->GetCar());
    d->Update();
    EXPECT_EQ(75.0f, d->GetActiveCamera()->GetFOV());
}

TEST_F(DirectorTest, RaceViewLooksFromBehindTheCar) {
    SSCameraDirector* d = Level();
    body.position[2] = 20.0f;
    body.localGroundNormal[1] = 1.0f;
    d->AttachToCar(&car);
    for (int i = 0; i < 10; ++i) d->Update();
    const camera* cam = d->GetActiveCamera();
    ASSERT_NE(nullptr, cam);
    EXPECT_EQ(kCamLow, cam->GetCameraID());
    // The arm is the slanted side of a triangle: length 5.1 and height 1.5 leave sqrt(26.01 -
    // 2.25), about 4.87, along the ground. With the car at z 20 the camera sits near 15.13.
    EXPECT_NEAR(20.0f - std::sqrt(5.1f * 5.1f - 1.5f * 1.5f), cam->GetPosition().z, 0.05f);
    EXPECT_GT(cam->GetLookAt().z, cam->GetPosition().z);
    float focus[3];
    d->GetFocusPoint(focus);
    EXPECT_EQ(20.0f, focus[2]);
}

// A missing actor is reported but does not stop the switch: the letterbox comes up and the actor
// camera becomes active all the same.
TEST_F(DirectorTest, ActorCameraWithoutItsActor) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    d->StartActorCamera();
    EXPECT_TRUE(BoxSays("no camera actor found!"));
    EXPECT_TRUE(frontEnd()->IsLetterBoxShown());
    EXPECT_EQ(kCamActor, d->GetActiveCameraID());
    EXPECT_TRUE(BoxSays("no actor set for the camera behavior"));
    // Hidden again because the front end is shared and would otherwise keep the bars up.
    frontEnd()->ShowLetterBox(false);
}

// The chase camera is still on the stack under the bird camera during the first shake, but only
// the active camera is asked to shake, so it stays still until it is on top again.
TEST_F(DirectorTest, ShakeReachesTheChaseCameraOnly) {
    SSCameraDirector* d = Level();
    d->AttachToCar(&car);
    auto* low = Behavior<CamBehaviorPositionFollowCar>(d, 0, CameraController::kPosition);
    d->PushCamera(kCamBird);
    d->ShakeCamera(Vec3(1, 0, 0), 1.0f);
    EXPECT_FALSE(low->IsShaking());
    d->PopCamera();
    d->ShakeCamera(Vec3(1, 0, 0), 1.0f);
    EXPECT_TRUE(low->IsShaking());
}

}  // namespace sscameradirector_test
