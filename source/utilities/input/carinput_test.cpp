/*
 * Feeds hand-made driver records to the input handler and checks what reaches the car, the camera
 * director and the audio. The fixture ties one car to a driver, an AI entity and the first
 * director, and each call of its Apply stands for one input step. The handler is the program's
 * single instance, so its latches and music state would carry over from test to test if TearDown
 * did not clear them. Calls that leave no state to inspect are seen through the call trace, which
 * fills a list of names and integer arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/input/inputmediator.h"

namespace carinput_test {

// Records every input event it hears, beside the handler.
struct Listener : CEventObject {
    std::vector<InputEventData> heard;
    void HandleMessage(EventMessage* message) override { heard.push_back(InputEventData::From(*message)); }
};

// An AI entity whose flags choose the branch the handler's Reset takes: not chased, chased and
// refused, or chased and allowed.
struct Racer : AI::Entity {
    int type = AI::kPlayer;
    bool chased = false;
    bool mayReset = true;
    struct Link : AI::Chaser {
        Racer* racer = nullptr;
        // Reads the flag through the owner at each call, so a test can change it between presses.
        bool AIHumanRacer_MayReset() override { return racer->mayReset; }
    } link;
    Racer() : AI::Entity(nullptr) { link.racer = this; }
    int getType() const override { return type; }
    const float* getPosition() const override { return position; }
    void update() override {}
    AI::Chaser* asChaser() override { return chased ? &link : nullptr; }
    float position[3] = {};
};

class CarInputTest : public leveltest::LevelTest {
protected:
    CarInputTest() { folder = "carinputtest"; }
    void SetUp() override {
        LevelTest::SetUp();
        handler = carInputEventHandler();
        handler->RegisterForInput();
        // Index 0 makes the car a local player's; without it the horn, music and sideways look
        // codes would be dropped.
        car.m_humanIndex = 0;
        car.SetAIEntity(&racer);
        car.GetSpecs().getTransmission().numberOfGears = 7;
        car.m_params.transmission.gear = 3;
        driver.attachCar(&car);
        director.SetCar(&car);
        gCameraDirectors[0] = &director;
        // 40 is neither silent nor the maximum of 100, so the check before the events leaves the
        // sound levels alone.
        audio()->SetMusicVolume(40);
        // The hook captures the fixture, so TearDown must remove it before the fixture goes away.
        CallTrace_SetHook([this](const char* name, int argument) { calls.emplace_back(name, argument); });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        gCameraDirectors[0] = nullptr;
        handler->UnregisterForInput();
        // A latch left set would swallow the first press of the next test.
        handler->m_cameraLatch = 0;
        handler->m_hornLatch = 0;
        handler->m_musicState = 0;
        handler->m_musicHoldCount = 0;
        LevelTest::TearDown();
    }
    void Apply(uint32_t buttons, int8_t steer = 0, uint8_t gas = 0, uint8_t brake = 0) {
        DriverInput input;
        input.buttons = buttons;
        input.steer = steer;
        input.gas = gas;
        input.brake = brake;
        handler->ApplyInput(&driver, input);
    }
    int Count(const char* name) const {
        int n = 0;
        for (const auto& c : calls) n += c.first == name ? 1 : 0;
        return n;
    }
    CarInputEventHandler* handler = nullptr;
    // The test's entities register here, not with the AI system.
    AI::ScopedEntityList entities;
    Car_tObj car;
    // Declared after the entity list, so the list exists before this entity is built and outlasts
    // it.
    Racer racer;
    aitest::IdleDriver driver;
    SSCameraDirector director;
    std::vector<std::pair<std::string, int>> calls;
};

TEST_F(CarInputTest, EveryRecordPostsTwentyFourEventsInOrder) {
    Listener listener;
    // A second registration also rules out the direct path in ApplyInput, so this test covers the
    // posted events and the inbox.
    eventManager()->RegisterForEvent(EVENT_CARINPUT, &listener);
    // Bit 17 + 3 selects gear 3, which comes out as control code 19.
    Apply(kInputSteerAnalog | kInputHorn | 1u << (kInputGearFirstBit + 3), -127, 200, 0);
    listener.ProcessInbox();
    ASSERT_EQ(24u, listener.heard.size());
    // Steering is posted first, then gas and brake; from index 3 on, the code equals the index.
    EXPECT_EQ(2u, listener.heard[0].code);
    EXPECT_EQ(-127, listener.heard[0].value);
    EXPECT_EQ(1, listener.heard[0].analog);
    EXPECT_EQ(0u, listener.heard[1].code);
    EXPECT_EQ(200, listener.heard[1].value);
    EXPECT_EQ(1u, listener.heard[2].code);
    for (uint32_t i = 3; i < 24; ++i) {
        EXPECT_EQ(i, listener.heard[i].code);
        EXPECT_EQ(i == kControlHorn || i == kControlGear0 + 3 ? 1 : 0, listener.heard[i].value) << i;
        EXPECT_EQ(0, listener.heard[i].analog);
    }
    EXPECT_EQ(0, handler->GetNumMessages());
    // ApplyInput drops the car when done, so no pointer to it is kept between steps.
    EXPECT_EQ(nullptr, handler->m_car);
    EXPECT_FLOAT_EQ(-1.0f, car.GetControl().GetSteering());
    EXPECT_EQ(200, car.GetControl().GetRawGas());
    EXPECT_EQ(1, car.GetControl().GetHorn());

    listener.heard.clear();
    Apply(0);
    listener.ProcessInbox();
    EXPECT_EQ(24u, listener.heard.size()) << "an all-zero record still posts every event";
    eventManager()->DeRegisterForAllEvents(&listener);
}

TEST_F(CarInputTest, SteeringBeyondTheRange) {
    // Skips the driver record, whose steering is meant to stay within -127 to 127. The handler
    // divides by 127 without clamping, so -128 gives about -1.008.
    InputEventData data = {kControlSteer, -128, 0};
    EventMessage message;
    message.SetType(EVENT_CARINPUT);
    data.To(&message);
    // Apply discards events while no car is set, and outside ApplyInput nobody else sets it.
    handler->SetCar(&car);
    handler->HandleMessage(&message);
    EXPECT_LT(car.GetControl().GetSteering(), -1.0f);
    // The last valid code is 23, so 30 returns before the switch and cannot be taken for a gear.
    data = {30, 1, 0};
    data.To(&message);
    handler->HandleMessage(&message);  // ignored
    // The handler outlives this car and must not keep its address.
    handler->m_car = nullptr;
}

TEST_F(CarInputTest, GearsFollowTheTransmission) {
    car.GetSpecs().getTransmission().automatic = 1;
    Apply(1u << (kInputGearFirstBit + 5));
    EXPECT_EQ(0, car.GetControl().GetGearRequest()) << "no selection on an automatic";
    car.GetControl().SetLever(3);
    Apply(kInputShiftUp);
    EXPECT_EQ(3, car.GetControl().GetGearRequest()) << "drive keeps the engaged gear";
    Apply(kInputShiftDown);
    EXPECT_EQ(2, car.GetControl().GetGearRequest());
    // The handler copies the automatic flag anew at each ApplyInput, so the change holds from the
    // next step.
    car.GetSpecs().getTransmission().automatic = 0;
    Apply(1u << (kInputGearFirstBit + 5));
    EXPECT_EQ(5, car.GetControl().GetGearRequest());
}

TEST_F(CarInputTest, CameraTogglesOncePerHold) {
    director.CreateControllers();
    director.PushCamera(kCamLow);
    // The first step toggles and sets the latch; the other four find it set. Only the release
    // below arms it again.
    for (int i = 0; i < 5; ++i) Apply(kInputCycleCamera);
    EXPECT_EQ(kCamBumper, director.GetActiveCameraID());
    Apply(0);
    Apply(kInputCycleCamera);
    EXPECT_EQ(kCamLow, director.GetActiveCameraID());
    director.DestroyControllers();
    // The look codes have no latch: they follow the button, on while held and off at the first
    // step without it.
    Apply(kInputLookBehind | kInputLookLeft);
    EXPECT_TRUE(director.IsLookingBack());
    EXPECT_TRUE(director.IsLookingLeft());
    Apply(0);
    EXPECT_FALSE(director.IsLookingBack());
    EXPECT_FALSE(director.IsLookingLeft());
}

TEST_F(CarInputTest, CopsNeverLookSideways) {
    AI::ScopedEntityList copList;
    struct Cop : Racer {
        AI::CopBase* asCopBase() override { return reinterpret_cast<AI::CopBase*>(this); }
    } cop;
    cop.type = AI::kPlayerCop;
    car.SetAIEntity(&cop);
    Apply(kInputLookLeft | kInputLookRight | kInputLookBehind);
    EXPECT_FALSE(director.IsLookingLeft());
    EXPECT_FALSE(director.IsLookingRight());
    // Looking back is not subject to the cop check, so it still works.
    EXPECT_TRUE(director.IsLookingBack());
}

TEST_F(CarInputTest, SirenTogglesOncePerPress) {
    Vehicle vehicle;
    vehicle.m_kind = Vehicle::kKindSiren;
    vehicle.m_car = &car;
    car.SetVehicle(&vehicle);
    Apply(kInputHorn);
    // Still the same press: the horn latch keeps the second step from switching the siren off
    // again.
    Apply(kInputHorn);
    EXPECT_TRUE(car.GetControl().IsSirenOn());
    // On a siren vehicle the button never reaches the horn value.
    EXPECT_EQ(0, car.GetControl().GetHorn());
    Apply(0);
    Apply(kInputHorn);
    EXPECT_FALSE(car.GetControl().IsSirenOn());
    // The vehicle is local to this test while the car belongs to the fixture, so it is detached
    // before it goes.
    car.SetVehicle(nullptr);
}

TEST_F(CarInputTest, ResetPressDependsOnThePursuit) {
    Apply(kInputReset);
    ASSERT_EQ(1, Count("Car_tObj::ManualReset"));
    // The trace carries the speed as an integer, times 100000: 15.64605 metres per second becomes
    // 1564605.
    EXPECT_EQ(1564605, calls.back().second);

    racer.chased = true;
    racer.mayReset = false;
    Apply(kInputReset);
    EXPECT_EQ(1, Count("Car_tObj::ManualReset"));
    // A refused reset is not lost but left pending on the car.
    EXPECT_EQ(1, car.m_resetPending);

    racer.mayReset = true;
    // While chased, the speed comes from the race tuning in miles per hour: 50 times 0.44703 is
    // about 22.35 metres per second.
    aiSystem()->getRaceTune().values[AI::kTunePlayerResetSpeedMPH].f = 50.0f;
    calls.clear();
    Apply(kInputReset);
    ASSERT_EQ(1, Count("Car_tObj::ManualReset"));
    EXPECT_EQ(int(50.0f * 0.44703f * 100000.0f + 0.5f), calls.back().second);
    // The tuning table is not the fixture's own, so the value is put back to 0.
    aiSystem()->getRaceTune().values[AI::kTunePlayerResetSpeedMPH].f = 0.0f;
}

TEST_F(CarInputTest, MusicShortPressSkipsTheTrack) {
    Apply(kInputMusic);
    // The first step only starts the press at count 0; these five raise it to 5, below the limit
    // of 10, so the release skips the track.
    for (int i = 0; i < 5; ++i) Apply(kInputMusic);
    Apply(0);
    EXPECT_EQ(1, Count("Audio::StopMusic"));
    ASSERT_EQ(1, Count("Audio::PlayMusicTrack"));
    EXPECT_EQ(30, gMusicHintCounter);
    EXPECT_EQ(40, audio()->GetMusicVolume());
}

TEST_F(CarInputTest, MusicLongPressStepsTheVolumeOnce) {
    struct Case {
        int before, after;
        // In the order full, off, half; the entry for the new volume gets 30 and the others 0.
        int display[3];
        // The sound levels go to 75 when the music is turned off and to 50 otherwise.
        int level;
    } cases[] = {
        {0, 50, {0, 0, 30}, 50},
        {100, 0, {0, 30, 0}, 75},
        {40, 100, {30, 0, 0}, 50},
    };
    for (const Case& c : cases) {
        audio()->SetMusicVolume(c.before);
        calls.clear();
        // Step 1 starts the press, steps 2 to 12 count to 11, and step 13 finds the count above 10
        // and changes the volume. The state is then 2, so the remaining 17 steps do nothing, and
        // the release only returns it to 0.
        for (int i = 0; i < 30; ++i) Apply(kInputMusic);
        Apply(0);
        EXPECT_EQ(c.after, audio()->GetMusicVolume()) << c.before;
        EXPECT_EQ(1, Count("Audio_UpdateMusicVolume")) << c.before;
        EXPECT_EQ(0, Count("Audio::PlayMusicTrack")) << c.before;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(c.display[k], gMusicVolumeDisplay[k]) << c.before;
        EXPECT_EQ(c.level, *gameRules()->GetDetailSettings()->VolumeLevel(7)) << c.before;
    }
}

TEST_F(CarInputTest, MusicReleaseAtExactlyTenCountsDoesNothing) {
    Apply(kInputMusic);
    // The count ends at exactly 10, which is neither below the limit for a short press nor above
    // it for a long one.
    for (int i = 0; i < 10; ++i) Apply(kInputMusic);
    Apply(0);
    EXPECT_EQ(0, Count("Audio::PlayMusicTrack"));
    EXPECT_EQ(0, Count("Audio_UpdateMusicVolume"));
    EXPECT_EQ(40, audio()->GetMusicVolume());
}

}  // namespace carinput_test
