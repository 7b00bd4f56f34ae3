/*
 * Checks how control bindings become values 0..255 and how the axis dead zone table behaves. The
 * fixture plugs a joystick state it owns into device slot 3; its tests edit that state or the key
 * table, then read bindings through PCDevice_ReadBinding, which picks the reader by kind. Device
 * slots, keys and network flags are not part of the fixture object, so TearDown has to put them
 * back. The last two tests need no device and work on the binding word and the table alone.
 */
#include "source/utilities/input/pcdevice.h"

#include <cstring>

#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/input/inputmediator.h"

namespace pcdevice_test {

// A joystick's state as the device slots hold it.
struct JoyState {
    uint32_t unused = 0;
    uint32_t axes[8] = {};
    // All bits set means centred; 0 would be a hat held up.
    uint32_t povs[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint8_t buttons[32] = {};
    // The 0..255 value sits in bits 8-15 of the axis word: raw 128 is stored as 0x8000.
    void SetAxis(int axis, int raw) { axes[axis] = uint32_t(raw) << 8; }
};
// 4 + 32 + 16 + 32 bytes without padding; SetUp hands the struct over as plain bytes, so its
// layout has to match what the readers expect.
static_assert(sizeof(JoyState) == 84);

enum { kDevice = 3 };

class PCDeviceTest : public leveltest::LevelTest {
protected:
    PCDeviceTest() { folder = "pcdevicetest"; }
    void SetUp() override {
        LevelTest::SetUp();
        CInputMediator::EnableDeviceSlot(kDevice, true);
        // The tests change the state after this call and expect the next read to see it, so the
        // member must stay in place until TearDown resets the slots.
        CInputMediator::SetDeviceState(kDevice, reinterpret_cast<const uint8_t*>(&state));
    }
    void TearDown() override {
        for (int k = 0; k < 256; ++k) PCDevice_SetKeyState(k, false);
        netgame()->SetState(false, false);
        netgame()->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, false);
        CInputMediator::ResetDeviceSlots();
        LevelTest::TearDown();
    }
    int Read(ControlBinding b, uint8_t* analog = nullptr) {
        // 9 is neither flag value, so a reader that leaves the flag unwritten shows up.
        uint8_t flag = 9;
        int v = PCDevice_ReadBinding(b, &flag);
        if (analog) *analog = flag;
        return v;
    }
    static ControlBinding Axis(int lo, int hi, int axis = 2) {
        ControlBinding b;
        b.SetAxis(uint32_t(lo), uint32_t(hi), uint32_t(axis), kDevice);
        return b;
    }
    static ControlBinding Button(int n, int device = kDevice) {
        ControlBinding b;
        b.SetButton(uint32_t(n), uint32_t(device));
        return b;
    }
    static ControlBinding Hat(int value, int hat = 0, int device = kDevice) {
        ControlBinding b;
        b.SetHat(uint32_t(value), uint32_t(hat), uint32_t(device));
        return b;
    }
    JoyState state;
};

TEST_F(PCDeviceTest, AxesScaleTheirRangeWithTheDeadZone) {
    // A range of 255..0 is inverted: raw 250 gives 5, which lies inside the dead zone of 13 and
    // reads 0. Raw 50 is below 128..255 and reads 0. A range of a single value acts as a switch:
    // 100..100 reads 255 at raw 100.
    struct Case {
        int lo, hi, raw, expected;
    } cases[] = {
        {0, 255, 0, 0},     {0, 255, 255, 255}, {0, 255, 128, 128}, {0, 255, 13, 0},   {0, 255, 14, 14},
        {255, 0, 0, 255},   {255, 0, 255, 0},   {255, 0, 128, 127}, {255, 0, 250, 0},  {128, 255, 50, 0},
        {100, 100, 50, 0},  {100, 100, 100, 255},
    };
    for (const Case& c : cases) {
        state.SetAxis(2, c.raw);
        uint8_t analog = 0;
        EXPECT_EQ(Read(Axis(c.lo, c.hi), &analog), c.expected) << c.lo << ".." << c.hi << " raw " << c.raw;
        // The flag tells the kind of control, not its position, so it is set even where the value
        // is 0.
        EXPECT_EQ(analog, 1);
    }
    // The profile's dead zone replaces 13; 0 means none.
    AxisDeadZoneTable* table = gameRules()->GetPlayerSetup(0)->GetDeadZoneTable();
    table->Set(2, 0, 255, 0);
    state.SetAxis(2, 5);
    EXPECT_EQ(Read(Axis(0, 255)), 5);
    // The limit belongs to the dead zone, and values beyond it are not rescaled: with 40, raw 40
    // reads 0 and raw 41 reads 41, not 1.
    table->Set(2, 0, 255, 40);
    state.SetAxis(2, 40);
    EXPECT_EQ(Read(Axis(0, 255)), 0);
    state.SetAxis(2, 41);
    EXPECT_EQ(Read(Axis(0, 255)), 41);
    EXPECT_EQ(table->mCount, 1u);
}

TEST_F(PCDeviceTest, ButtonsAndTheFirstHatsDirections) {
    state.buttons[5] = 1;
    EXPECT_EQ(Read(Button(5)), 255);
    EXPECT_EQ(Read(Button(4)), 0);
    const int kHat[4] = {0, 9000, 18000, 27000};  // up, right, down, left
    for (int dir = 0; dir < 4; ++dir) {
        state.povs[0] = uint32_t(kHat[dir]);
        // Numbers 32-35 lie past the 32 real buttons and stand for the first hat's directions:
        // 18000 turns on 34 alone.
        for (int n = 32; n < 36; ++n) EXPECT_EQ(Read(Button(n)), n - 32 == dir ? 255 : 0) << kHat[dir] << " " << n;
        EXPECT_EQ(Read(Button(36)), 0);
    }
    state.povs[0] = 0xFFFFFFFFu;
    for (int n = 32; n < 36; ++n) EXPECT_EQ(Read(Button(n)), 0) << "centred";
}

TEST_F(PCDeviceTest, HatBindingsMatchTheirValueOnly) {
    state.povs[1] = 9000;
    EXPECT_EQ(Read(Hat(9000, 1)), 255);
    EXPECT_EQ(Read(Hat(0, 1)), 0);
    state.povs[1] = 0xFFFFFFFFu;
    // 0xFFFF equals the low 16 bits of the centred value 0xFFFFFFFF, so a comparison cut to 16
    // bits would match here.
    for (int value : {0, 9000, 0xFFFF}) EXPECT_EQ(Read(Hat(value, 1)), 0) << "a centred hat matches nothing";
}

TEST_F(PCDeviceTest, AnUnpluggedDeviceReadsReleasedAndReports) {
    // Both are pressed on device 3, so a reader that ignored the device number would return 255
    // for the button and the hat.
    state.buttons[0] = 1;
    state.povs[0] = 0;
    for (ControlBinding b : {Axis(0, 255, 0), Button(0, 7), Hat(0, 0, 7)}) {
        // Axis() always binds device 3; bits 28-31 are replaced to name device 7, which was never
        // enabled.
        if (b.GetKind() == ControlBinding::KIND_AXIS) b.mWord = (b.mWord & 0x0FFFFFFFu) | 7u << 28;
        boxes.clear();
        EXPECT_EQ(Read(b), 0) << std::hex << b.mWord;
        EXPECT_TRUE(BoxSays("istate")) << std::hex << b.mWord;
    }
}

TEST_F(PCDeviceTest, KeysAndTheNetworkDialog) {
    ControlBinding key;
    key.SetKey(30);
    PCDevice_SetKeyState(30, true);
    uint8_t analog = 9;
    EXPECT_EQ(Read(key, &analog), 255);
    EXPECT_EQ(analog, 0);
    EXPECT_NE(PCDevice_IsKeyDown(30), 0);
    EXPECT_EQ(PCDevice_IsKeyDown(256), 0);
    EXPECT_EQ(PCDevice_IsKeyDown(-1), 0);
    EXPECT_TRUE(PCDevice_AnyInputDown());
    netgame()->SetState(true, true);
    netgame()->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, true);
    EXPECT_EQ(PCDevice_IsKeyDown(30), 0);
    EXPECT_EQ(Read(key), 0);
    netgame()->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, false);
    // The dialog only hides the key: the table still has it down, so it reads 255 again without a
    // new press.
    EXPECT_EQ(Read(key), 255);
    PCDevice_SetKeyState(30, false);
    EXPECT_FALSE(PCDevice_AnyInputDown());
}

TEST(ControlBindingTest, DeviceNumbersAndKinds) {
    ControlBinding none, key, axis, button, hat;
    key.SetKey(200);
    axis.SetAxis(0, 255, 7, 15);
    button.SetButton(0xFFFFF, 9);
    hat.SetHat(27000, 3, 4);
    EXPECT_EQ(PCDevice_GetBindingDevice(none), -1);
    EXPECT_EQ(PCDevice_GetBindingDevice(key), 0);
    EXPECT_EQ(PCDevice_GetBindingDevice(axis), 15);
    EXPECT_EQ(PCDevice_GetBindingDevice(button), 9);
    EXPECT_EQ(PCDevice_GetBindingDevice(hat), 4);
    // Kind 2 in the low byte and device 9 on top give 0x9FFFFF02.
    EXPECT_EQ(button.mWord, 2u | 0xFFFFFu << 8 | 9u << 28) << "the button fills bits 8-27";
    ControlBinding odd;
    odd.mWord = 5;
    uint8_t analog = 9;
    EXPECT_EQ(PCDevice_ReadBinding(odd, &analog), 0);
    EXPECT_EQ(analog, 0);
}

TEST(AxisDeadZoneTableTest, UpdatesFillsAndStopsWhenFull) {
    AxisDeadZoneTable t;
    t.Set(0xFFFFFFFFu, 0, 255, 9);
    EXPECT_EQ(t.mCount, 0u);
    for (uint32_t a = 0; a < 32; ++a) t.Set(a, 0, 255, a);
    // Axis 5 is already in the full table, so its dead zone changes from 5 to 77 and the count
    // stays at 32.
    t.Set(5, 0, 255, 77);
    EXPECT_EQ(t.mCount, 32u);
    EXPECT_EQ(t.Find(5, 0, 255)->mDeadZone, 77u);
    t.Set(40, 0, 255, 1);
    EXPECT_EQ(t.Find(40, 0, 255), nullptr) << "a full table takes nothing new";
    EXPECT_EQ(t.Find(5, 255, 0), nullptr) << "the range is part of the key";
    EXPECT_EQ(t.mCount, 32u);
}

}  // namespace pcdevice_test
