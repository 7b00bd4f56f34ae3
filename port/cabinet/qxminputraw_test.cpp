/*
 * Drives the virtual cabinet through its public calls and checks the state block that Init and
 * Update fill. Each test chooses a feed, calls Init, then Update, and decodes the block with
 * read(). The feed, the script values and the environment variable outlive a test, so the
 * fixture's TearDown puts them back, while the block itself starts zeroed for each test.
 */
#include "port/cabinet/qxminputraw.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/win/window.h"
#include "tests/support/calllog.h"

namespace qxminputraw_test {

struct Read {
    int steer, gas, brake;
    uint32_t buttons, kind;
};

Read read(const QXMINPUTRAWSTATE& s) {
    Read r;
    // The cast keeps the sign: byte 0x81 reads as -127, not 129.
    r.steer = int8_t(s.bytes[QXM_STEER_OFFSET]);
    r.gas = s.bytes[QXM_GAS_OFFSET];
    int16_t brake;
    // Copied rather than read through a cast pointer, as the block is a plain byte array with no
    // promised alignment.
    std::memcpy(&brake, s.bytes + QXM_BRAKE_OFFSET, 2);
    r.brake = brake;
    std::memcpy(&r.buttons, s.bytes + QXM_BUTTONS_OFFSET, 4);
    std::memcpy(&r.kind, s.bytes + QXM_KIND_OFFSET, 4);
    return r;
}

class VirtualCabinet : public testing::Test {
protected:
    void TearDown() override {
        QXMInputRaw_SetSource(QXM_SOURCE_NONE);
        QXMInputRaw_SetScriptInput(0, 0, 0, 0);
        unsetenv("TZ2_CABINET");
    }
    QXMINPUTRAWSTATE state{};
    CabinetCallLog calls_;
};

TEST_F(VirtualCabinet, NoneAnswersUnlessAFeedIsChosen) {
    QXMInputRaw_SetSource(QXM_SOURCE_NONE);
    EXPECT_NE(QXMInputRawInit(nullptr, &state, "KRVTZ2"), 0);
    EXPECT_NE(QXMInputRawUpdate(&state), 0);
    EXPECT_EQ(read(state).kind, 0u);
    EXPECT_NE(QXMInputRawInit(nullptr, nullptr, "KRVTZ2"), 0);
}

TEST_F(VirtualCabinet, ScriptFeedsTheBlockAndSleepCentresIt) {
    QXMInputRaw_SetSimulated(true);
    ASSERT_EQ(QXMInputRawInit(nullptr, &state, "KRVTZ2"), 0);
    EXPECT_EQ(read(state).kind, uint32_t(QXM_KIND_CABINET));
    QXMInputRaw_SetScriptInput(-200, 300, 90, QXM_BUTTON_HORN | QXM_BUTTON_SHIFTUP);
    // Byte 88 + 16 = 104 starts the second lamp record, hence the middle value in the logged "0
    // 128 0".
    state.bytes[QXM_LAMP_OFFSET + QXM_LAMP_SIZE] = 128;
    ASSERT_EQ(QXMInputRawUpdate(&state), 0);
    Read r = read(state);
    EXPECT_EQ(r.steer, -127);  // held to the block's ranges
    EXPECT_EQ(r.gas, 255);
    EXPECT_EQ(r.brake, 90);
    EXPECT_EQ(r.buttons, uint32_t(QXM_BUTTON_HORN | QXM_BUTTON_SHIFTUP));
    EXPECT_EQ(r.kind, uint32_t(QXM_KIND_CABINET));

    QXMInputRawSleep(&state);
    EXPECT_TRUE(QXMInputRaw_IsAsleep());
    QXMInputRawUpdate(&state);
    r = read(state);
    EXPECT_EQ(r.steer + r.gas + r.brake, 0);
    EXPECT_EQ(r.buttons, 0u);
    QXMInputRawWake();
    QXMInputRawUpdate(&state);
    // The script values survive the sleep: gas is back without another SetScriptInput.
    EXPECT_EQ(read(state).gas, 255);
    QXMInputRawIncButtonFault(0x10);
    QXMInputRawCleanup();
    // An Update made while asleep is still logged with its lamps; the QXMInputRaw_ test controls
    // leave no entry.
    EXPECT_EQ(calls_.calls(),
              (std::vector<std::string>{"Init KRVTZ2", "Update lamps 0 128 0", "Sleep", "Update lamps 0 128 0", "Wake",
                                        "Update lamps 0 128 0", "IncButtonFault 0x00000010", "Cleanup"}));
}

TEST_F(VirtualCabinet, KeyboardFeedChosenByTheEnvironment) {
    setenv("TZ2_CABINET", "Keyboard", 1);
    // Needed because an earlier TearDown may have set the feed to none, which Init would otherwise
    // keep without reading the variable.
    QXMInputRaw_UseEnvironment();
    ASSERT_EQ(QXMInputRawInit(nullptr, &state, "KRVTZ2"), 0);
    EXPECT_EQ(QXMInputRaw_GetSource(), QXM_SOURCE_KEYBOARD);
    for (SDL_Scancode k : {SDL_SCANCODE_LEFT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_H}) Win_InjectKey(k, true);
    QXMInputRawUpdate(&state);
    for (SDL_Scancode k : {SDL_SCANCODE_LEFT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_H}) Win_InjectKey(k, false);
    // Empties the message queue so nothing from the injected keys is left for later tests.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    // The block still holds what Update read while the keys were down; only the next Update sees
    // them released.
    Read r = read(state);
    EXPECT_EQ(r.steer, -127);
    EXPECT_EQ(r.gas, 255);
    EXPECT_EQ(r.brake, 255);
    EXPECT_EQ(r.buttons, uint32_t(QXM_BUTTON_HORN));
    QXMInputRawUpdate(&state);
    EXPECT_EQ(read(state).steer, 0);

    // A name that matches no feed makes Init fail.
    setenv("TZ2_CABINET", "wheel", 1);
    QXMInputRaw_UseEnvironment();
    EXPECT_NE(QXMInputRawInit(nullptr, &state, "KRVTZ2"), 0);
}

}  // namespace qxminputraw_test
