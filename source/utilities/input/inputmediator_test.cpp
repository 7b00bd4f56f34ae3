/*
 * Exercises the input mediator through its public calls, with scripted keys, hand-built device
 * states and a scripted cabinet source in place of hardware. A typical test binds a control, sets
 * its raw state, polls and checks the steering, pedal or button bits in the record. The key table,
 * cabinet state, network flags, clock and device slots are shared by the whole program, so the
 * fixture puts them back after each test. One-shot latches live on between polls, which makes the
 * number and order of Poll calls part of what a test checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "port/cabinet/qxminputraw.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "tests/support/calllog.h"
#include "tools/datakit/lib/rumble.h"

namespace inputmediator_test {

enum { kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyR = 0x13, kKeyB = 0x30, kKeyA = 0x1E, kKeyQ = 0x10, kKeyW = 0x11 };

// Makes a binding to one keyboard scan code; elsewhere it also serves as an easily told apart word
// for comparing bindings.
ControlBinding Key(int scanCode) {
    ControlBinding b;
    b.SetKey(uint32_t(scanCode));
    return b;
}

class InputMediatorTest : public leveltest::LevelTest {
protected:
    InputMediatorTest() { folder = "inputtest"; }
    void SetUp() override {
        LevelTest::SetUp();
        input = inputSystem();
        for (int k = 0; k < 256; ++k) PCDevice_SetKeyState(k, false);
        // The hook holds this fixture's pointer, so TearDown has to remove it before the fixture
        // goes away.
        CallTrace_SetHook([this](const char* name, int argument) { calls.emplace_back(name, argument); });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        // A key asked for while up forgets its latch: the next test sees its first press.
        for (int k = 0; k < 256; ++k) {
            PCDevice_SetKeyState(k, false);
            // Releasing the key is not enough: the edge latch is dropped by a query made while the
            // key is up.
            CInputMediator::IsKeyDown(k, true);
        }
        // Back to PC input, since a test that called StartCabinet would otherwise leave the next
        // one polling the cabinet.
        gCabinetInputActive = 0;
        QXMInputRaw_SetSource(QXM_SOURCE_NONE);
        QXMInputRaw_ClearCounters();
        QXMInputRaw_FailUpdates(false);
        netgame()->SetState(false, false);
        netgame()->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, false);
        gameRules()->SetData(kDirection, 0);
        CInputMediator::ResetDeviceSlots();
        SimClock::Get().Reset();
        // The base class comes last because the lines above still use its net game and game rules.
        LevelTest::TearDown();
    }
    // Polls into a new record each time, so no value carries over from the previous poll except
    // through the mediator's own latches.
    DriverInput Poll(int player = 0) {
        DriverInput in;
        input->PollPlayer(player, &in);
        return in;
    }
    // Brings up the scripted cabinet and clears its counters and fault states. The ASSERT leaves
    // only this helper when initialisation fails; the calling test goes on.
    void StartCabinet() {
        QXMInputRaw_SetSource(QXM_SOURCE_SCRIPT);
        ASSERT_EQ(0, QXMInputRawInit(nullptr, &gCabinetInputState, kCabinetGameId));
        gCabinetInputActive = 1;
        QXMInputRaw_ClearCounters();
        gGasAxisFaultState = 1;
        gStuckShifterFlag = 0;
        gShiftUpHeld = gShiftDownHeld = 0;
    }
    // Counts trace notes by name alone, whatever their argument.
    int Count(const char* name) const {
        return int(std::count_if(calls.begin(), calls.end(), [&](const auto& c) { return c.first == name; }));
    }
    int CabinetCalls(const char* text) const {
        const std::vector<std::string> all = cabinet_.calls();
        return int(std::count(all.begin(), all.end(), std::string(text)));
    }
    CInputMediator* input = nullptr;
    std::vector<std::pair<std::string, int>> calls;
    CabinetCallLog cabinet_;
};

TEST_F(InputMediatorTest, SteeringKeysAndAxes) {
    input->SetBinding(kBindRight, Key(kKeyRight));
    input->SetBinding(kBindLeft, Key(kKeyLeft));
    struct Case {
        bool left, right;
        // Left is positive and right negative; with both keys down the two cancel to 0.
        int steer;
    } cases[] = {{true, false, 127}, {false, true, -127}, {true, true, 0}, {false, false, 0}};
    for (const Case& c : cases) {
        PCDevice_SetKeyState(kKeyLeft, c.left);
        PCDevice_SetKeyState(kKeyRight, c.right);
        DriverInput in = Poll();
        EXPECT_EQ(c.steer, in.steer);
        // Keys are digital, so the analog flag has to stay clear even at full steering.
        EXPECT_EQ(0u, in.buttons & kInputSteerAnalog);
    }
    // 13 words of 4 bytes for the axes and hats, then 32 button bytes, make 84.
    uint8_t state[84] = {};
    // Axis 0 starts at byte 4, and the reader takes bits 8 to 15 of the word, which is byte 5.
    state[5] = 255;  // axis 0 (word 1) at raw 255
    CInputMediator::EnableDeviceSlot(1, true);
    ASSERT_TRUE(CInputMediator::SetDeviceState(1, state));
    ControlBinding right, left;
    // The two halves of one axis: right runs from 128 up to 255, left from 127 down to 0. Raw 255
    // is the far end of right, giving 255, and lies outside the left range, giving 0, so the
    // result is full right, -127.
    right.SetAxis(128, 255, 0, 1);
    left.SetAxis(127, 0, 0, 1);
    input->SetBinding(kBindRight, right);
    input->SetBinding(kBindLeft, left);
    DriverInput in = Poll();
    EXPECT_EQ(-127, in.steer);
    EXPECT_NE(0u, in.buttons & kInputSteerAnalog);

    // The same device state is polled again; only the direction rule has changed.
    gameRules()->SetData(kDirection, GameRules::kDirMirrored);
    EXPECT_EQ(127, Poll().steer) << "mirror mode swaps the sign";
}

TEST_F(InputMediatorTest, OneShotControlsAppearOncePerPress) {
    input->SetBinding(kBindReset, Key(kKeyR));
    input->SetBinding(kBindLookBehind, Key(kKeyB));
    PCDevice_SetKeyState(kKeyR, true);
    PCDevice_SetKeyState(kKeyB, true);
    EXPECT_EQ(kInputReset | kInputLookBehind, Poll().buttons);
    EXPECT_EQ(kInputLookBehind, Poll().buttons) << "held controls repeat, pressed ones do not";
    PCDevice_SetKeyState(kKeyR, false);
    // This poll sees the key up and so ends the press. Without it the next poll would take the key
    // as still held and give no reset bit.
    Poll();
    PCDevice_SetKeyState(kKeyR, true);
    EXPECT_EQ(kInputReset | kInputLookBehind, Poll().buttons);
}

TEST_F(InputMediatorTest, MirrorModeSwapsTheSideLooks) {
    input->SetBinding(kBindLookLeft, Key(kKeyQ));
    input->SetBinding(kBindLookRight, Key(kKeyW));
    PCDevice_SetKeyState(kKeyQ, true);
    EXPECT_EQ(kInputLookLeft, Poll().buttons);
    // The key stays down and its binding unchanged; only the reported side turns over.
    gameRules()->SetData(kDirection, GameRules::kDirMirroredReverse);
    EXPECT_EQ(kInputLookRight, Poll().buttons);
}

TEST_F(InputMediatorTest, NetworkTextEntryBlocksTheButtons) {
    input->SetBinding(kBindShiftUp, Key(kKeyA));
    PCDevice_SetKeyState(kKeyA, true);
    EXPECT_EQ(kInputShiftUp, Poll().buttons);
    // Shift up is a one-shot, so the held key is already used up before the block begins.
    EXPECT_EQ(0u, Poll().buttons);
    netgame()->SetState(true, true);
    netgame()->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, true);
    DriverInput in;
    // Filled with set bits to show that a blocked poll clears the button word rather than leaving
    // it untouched.
    in.buttons = 0xFFFF;
    input->PollPlayer(0, &in);
    EXPECT_EQ(0u, in.buttons);
    netgame()->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, false);
    EXPECT_EQ(kInputShiftUp, Poll().buttons) << "held one-shots count as new after the block";
}

TEST_F(InputMediatorTest, CameraButtonsForTheNetworkRacer) {
    // Player 1's controls follow the 27 of player 0, so the camera binding is id 27 + 7 = 34 and
    // look-behind 27 + 11 = 38.
    input->SetBinding(kBindsPerPlayer + kBindCycleCamera, Key(kKeyQ));
    input->SetBinding(kBindsPerPlayer + kBindLookBehind, Key(kKeyB));
    PCDevice_SetKeyState(kKeyQ, true);
    PCDevice_SetKeyState(kKeyB, true);
    uint32_t buttons = 0;
    input->PollCameraButtons(1, &buttons);
    EXPECT_EQ(kInputCycleCamera | kInputLookBehind, buttons);
    input->PollCameraButtons(1, &buttons);
    EXPECT_EQ(kInputCycleCamera | kInputLookBehind, buttons) << "both are held controls";
    input->PollCameraButtons(0, &buttons);
    // The variable still held player 1's bits, so 0 also shows that the call overwrites the word
    // and does not add to it.
    EXPECT_EQ(0u, buttons) << "player 0 has its own bindings";
}

TEST_F(InputMediatorTest, KeyQueriesLatchOnlyForEdges) {
    PCDevice_SetKeyState(kKeyA, true);
    EXPECT_TRUE(CInputMediator::IsKeyDown(kKeyA, true));
    EXPECT_FALSE(CInputMediator::IsKeyDown(kKeyA, true));
    // A plain query ignores the latch that the edge queries have set, and so still sees the key.
    EXPECT_TRUE(CInputMediator::IsKeyDown(kKeyA, false));
    PCDevice_SetKeyState(kKeyA, false);
    // Asking while the key is up rearms the latch; the next press then counts as a new edge.
    EXPECT_FALSE(CInputMediator::IsKeyDown(kKeyA, true));
    PCDevice_SetKeyState(kKeyA, true);
    EXPECT_TRUE(CInputMediator::IsKeyDown(kKeyA, true));
    // Scan codes run from 0 to 255; one outside that range reads as up.
    EXPECT_FALSE(CInputMediator::IsKeyDown(256, false));
    EXPECT_FALSE(CInputMediator::IsKeyDown(-1, true));
}

TEST_F(InputMediatorTest, DeviceSlotsBeyondThirtyOneAreIgnored) {
    uint8_t state[64] = {};
    // Slots run from 0 to 31, so 32 is the first index past the end and enabling it must have no
    // effect.
    CInputMediator::EnableDeviceSlot(32, true);
    EXPECT_FALSE(CInputMediator::IsDeviceSlotEnabled(32));
    EXPECT_FALSE(CInputMediator::SetDeviceState(32, state));
    EXPECT_FALSE(CInputMediator::SetDeviceState(3, state)) << "not enabled";
    EXPECT_EQ(nullptr, CInputMediator::GetDeviceState(3));
}

TEST_F(InputMediatorTest, ProfileSteeringWordsSwapPlaces) {
    ControllerSettings* settings = gameRules()->GetPlayerSetup(0)->GetControllerSettings();
    // Words 0 and 1 change places on the way into the table, while word 8 stands for the controls
    // that keep their index.
    settings->mBindings[0] = Key(1);
    settings->mBindings[1] = Key(2);
    settings->mBindings[8] = Key(3);
    input->ResetBindings();
    // Both players' halves of the table are filled from the settings of player 0.
    for (int player = 0; player < 2; ++player) {
        const int base = player * kBindsPerPlayer;
        EXPECT_EQ(Key(2).mWord, input->GetBinding(base + 0).mWord);
        EXPECT_EQ(Key(1).mWord, input->GetBinding(base + 1).mWord);
        EXPECT_EQ(Key(3).mWord, input->GetBinding(base + 8).mWord);
    }
    EXPECT_EQ(0xF0710u, gUntestedButtonsMask);
    EXPECT_EQ(128, gCabinetInputState.bytes[QXM_LAMP_OFFSET]);
    ArgManager::SetFlag(ARG_TRANS, 1);
    ArgManager::SetValue(ARG_TRANS, "1");
    input->ResetBindings();
    // With the transmission argument at 1 the bits 0xC0000 leave the mask: 0xF0710 becomes
    // 0x30710.
    EXPECT_EQ(0x30710u, gUntestedButtonsMask);
}

TEST_F(InputMediatorTest, CabinetGasFaultAndBrake) {
    StartCabinet();
    QXMInputRaw_SetScriptInput(0, 0, 0, 0);
    // Lets the clock run on with the gas at 0 before the first poll, so that the poll finds the
    // pedal idle for long enough to report a fault.
    for (int i = 0; i < 901; ++i) SimClock::Get().Tick();
    Poll();
    Poll();
    EXPECT_EQ(1, QXMInputRawGetAxisFault(QXM_AXIS_GAS)) << "one report however long";
    // One reading above 0 is enough to withdraw the fault, and the same poll already delivers the
    // value.
    QXMInputRaw_SetScriptInput(0, 90, 0, 0);
    DriverInput in = Poll();
    EXPECT_EQ(90, in.gas);
    EXPECT_NE(0u, in.buttons & kInputGasAnalog);
    EXPECT_EQ(0, QXMInputRawGetAxisFault(QXM_AXIS_GAS));

    QXMInputRaw_SetScriptInput(-40, 0, 200, 0);
    // The script still presses the brake to 200; the counter alone makes the poll give 0, and
    // steering is not affected.
    QXMInputRaw_SetAxisCounters(QXM_AXIS_BRAKE, 0, 1, 0);
    in = Poll();
    EXPECT_EQ(0, in.brake) << "a stuck brake reads 0";
    EXPECT_EQ(-40, in.steer);
}

TEST_F(InputMediatorTest, CabinetPaddlesAndButtons) {
    StartCabinet();
    QXMInputRaw_SetScriptInput(0, 0, 0, QXM_BUTTON_SHIFTDOWN | QXM_BUTTON_HORN);
    QXMInputRaw_SetButtonCounters(QXM_BUTTON_SHIFTDOWN, 0, 1);
    DriverInput in = Poll();
    EXPECT_EQ(0u, in.buttons & kInputShiftDown) << "a stuck paddle gives no shift";
    EXPECT_NE(0u, in.buttons & kInputHorn);
    // Both buttons count as tested once seen down, even the paddle whose shift was held back.
    EXPECT_EQ(0u, gUntestedButtonsMask & (QXM_BUTTON_SHIFTDOWN | QXM_BUTTON_HORN));
    // The stuck count has to go before the next paddle check, which then shows that shift up is a
    // one-shot on the cabinet too.
    QXMInputRaw_SetButtonCounters(QXM_BUTTON_SHIFTDOWN, 0, 0);
    QXMInputRaw_SetScriptInput(0, 0, 0, QXM_BUTTON_SHIFTUP);
    EXPECT_NE(0u, Poll().buttons & kInputShiftUp);
    EXPECT_EQ(0u, Poll().buttons & kInputShiftUp);
}

TEST_F(InputMediatorTest, OperatorCombinations) {
    StartCabinet();
    gOperatorAbort = 0;
    QXMInputRaw_SetScriptInput(0, 0, 0, 0x10610);
    Poll();
    EXPECT_EQ(1u, gOperatorAbort);
    gOperatorAbort = 0;
    // The combination is still held; only the network state differs, so the abort flag must stay
    // at 0.
    netgame()->SetState(true, true);
    Poll();
    EXPECT_EQ(0u, gOperatorAbort) << "not in a network game";
    netgame()->SetState(false, false);
    // Empties the log so that the count below covers just the one poll with the new combination.
    cabinet_.clear();
    QXMInputRaw_SetScriptInput(0, 0, 0, 0x20110);
    Poll();
    EXPECT_EQ(1, CabinetCalls("ResetImmersion"));
}

TEST_F(InputMediatorTest, FailingCabinetHandsOverToThePC) {
    StartCabinet();
    input->SetBinding(kBindLeft, Key(kKeyLeft));
    // The key is down from the start, but while the cabinet answers its -100 wins over the key's
    // 127.
    PCDevice_SetKeyState(kKeyLeft, true);
    QXMInputRaw_SetScriptInput(-100, 0, 0, 0);
    EXPECT_EQ(-100, Poll().steer);
    QXMInputRaw_FailUpdates(true);
    // The poll in which the update fails already returns the PC value, so no frame goes without
    // steering.
    EXPECT_EQ(127, Poll().steer);
    EXPECT_EQ(0, gCabinetInputActive);
    // The cabinet could answer again from here on, yet the cleared active flag keeps the mediator
    // on the PC path.
    QXMInputRaw_FailUpdates(false);
    EXPECT_EQ(127, Poll().steer) << "for the rest of the run";
}

TEST_F(InputMediatorTest, FaultMaskFromTheCounters) {
    StartCabinet();
    struct Case {
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*script)();
        // Gas and brake have their own bits, while a force feedback fault and a wheel fault share
        // 0x1000000.
        uint32_t mask;
    } cases[] = {
        {[] {}, 0},
        {[] { QXMInputRaw_SetButtonCounters(QXM_BUTTON_SHIFTUP, 4, 0); }, QXM_BUTTON_SHIFTUP},
        {[] { QXMInputRaw_SetButtonCounters(QXM_BUTTON_RESET, 26, 0); }, QXM_BUTTON_RESET},
        {[] { QXMInputRaw_SetAxisCounters(QXM_AXIS_GAS, 4, 0, 0); }, 0x2000000},
        {[] { QXMInputRaw_SetFFFault(1); }, 0x1000000},
        {[] { QXMInputRaw_SetAxisCounters(QXM_AXIS_WHEEL, 0, 0, 1); }, 0x1000000},
        {[] { QXMInputRaw_SetAxisCounters(QXM_AXIS_BRAKE, 0, 0, 1); }, 0x4000000},
    };
    for (const Case& c : cases) {
        // Each case starts from zero counters, or the bits of the earlier ones would add up in the
        // mask.
        QXMInputRaw_ClearCounters();
        c.script();
        EXPECT_EQ(c.mask, Cabinet_GetFaultMask()) << c.mask;
    }
    QXMInputRaw_ClearCounters();
    QXMInputRaw_SetButtonCounters(QXM_BUTTON_HORN, 0, 1);
    QXMInputRaw_SetScriptInput(0, 0, 0, QXM_BUTTON_HORN);
    // Brings the scripted button into the cabinet state, so the mask is asked with the horn both
    // counted as stuck and held down.
    QXMInputRawUpdate(&gCabinetInputState);
    EXPECT_EQ(QXM_BUTTON_HORN, Cabinet_GetFaultMask()) << "a stuck button held down";
}

TEST_F(InputMediatorTest, RumbleValuesReplaceTheDefaults) {
    input->LoadRumbleValues();
    // With no file written yet the load changes nothing and does not set up the surfaces again.
    EXPECT_EQ(0, Count("Surface_Init"));
    EXPECT_FLOAT_EQ(7.5f, gRumbleValues.rumbleStartSpeed);
    datakit::RumbleTuning tuning;
    // One float and one integer are written, enough to check both kinds; every key left out must
    // keep its default.
    tuning.floats = {{"TireRumbleOnSpeed", "fRumbleStartSpeed", 9.0f}};
    tuning.ints = {{"Collision_Feedback", "nFeedback_BottomOutLight", 1234}};
    std::string error;
    ASSERT_TRUE(datakit::WriteRumbleValues(Host("TRACKS/RumbleValues.ini"), tuning, &error)) << error;
    input->LoadRumbleValues();
    EXPECT_EQ(1, Count("Surface_Init"));
    EXPECT_FLOAT_EQ(9.0f, gRumbleValues.rumbleStartSpeed);
    EXPECT_EQ(1234, gRumbleValues.bottomOutLight);
    EXPECT_EQ(3250, gRumbleValues.tireSkids) << "a missing key keeps its value";
    // The tuning is a global that TearDown does not touch, so the test restores the defaults
    // itself.
    gRumbleValues = RumbleValues{};
}

}  // namespace inputmediator_test
