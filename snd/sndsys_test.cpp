/*
 * Runs the SND library's start-up, settings, layouts, callback tables and channel angles against a
 * null sound device. The fixture's helpers stop the library, push an edited configuration through
 * it, or follow the game's start-up order. The library's state outlives a test, so tests stop it
 * first where settings must take effect, and teardown puts the layout and voice request back.
 */
#include "snd/sndsys.h"

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "port/dsound/dsound.h"
#include "snd/sndengine.h"
#include "snd/sndheap.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"

namespace sndsys_test {

class SndSysTest : public SndSinkTest {
protected:
    void TearDown() override {
        SndSinkTest::TearDown();
        // The layout and the hardware voice request live in the library, not in the fixture, so a
        // test that chose layout 3 or asked for 8 voices would otherwise shape the next test's
        // SNDSYS_open.
        SNDSYS_setvoices(3, 0);
        SNDSYS_setlayout(1);
        SNDSYS_close();
    }
    // Not started, with the device asked again.
    static void Stopped() {
        SNDSYS_close();
        SNDSYS_CONFIG c;
        ASSERT_EQ(SNDSYS_getconfig(&c), 0);
    }
    // The settings applied before start-up from a copy of the record changed by `change`.
    template <typename F>
    static SNDSYS_CONFIG Applied(F change) {
        SNDSYS_CONFIG c;
        SNDSYS_getconfig(&c);
        change(c);
        EXPECT_EQ(SNDSYS_setconfig(&c), 0);
        // The library's record is returned, not the edited copy, so callers see the values after
        // clamping.
        return *SNDI_config();
    }
    // The game's start-up; the result of SNDSYS_open.
    static int GameStart() {
        uint8_t quad = 0;
        SNDSYS_layoutsupported(2, &quad);
        SNDSYS_setlayout(quad ? 2 : 1);
        int32_t voices = 0;
        SNDSYS_getmaxvoices(0, &voices);
        SNDSYS_setvoices(0, voices);
        SNDSYS_setmaxbanks(74);
        int32_t rate = 0;
        SNDSYS_clamprate(0, 48000, &rate);
        SNDSYS_setrate(0, rate);
        SNDSYS_registerplatform();
        SNDSYS_setmemory(0, sBlock, kHeapBytes);
        return SNDSYS_open(0);
    }
};

TEST_F(SndSysTest, TheGameStartsOnTheNullSinkAndDeinitGivesPeakUse) {
    struct Case {
        // Bit n stands for n channels. The first mask has bits 1, 2, 4 and 6, so quad is accepted;
        // the second stops at bit 2, so GameStart falls back to layout 1 with two channels.
        uint32_t accepted;  // channel counts the device takes
        int32_t layout;
        uint8_t channels;
    } cases[] = {{(1u << 1) | (1u << 2) | (1u << 4) | (1u << 6), 2, 4}, {(1u << 1) | (1u << 2), 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        SNDSYS_close();
        DSound_SetNullChannels(c.accepted);
        ASSERT_EQ(GameStart(), 0);
        EXPECT_EQ(SNDSYS_inited(), 1);
        EXPECT_EQ(SNDSYS_ready(), 1);
        int32_t layout = -1;
        SNDSYS_getlayout(&layout);
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(SNDI_config()->channels, c.channels);
        EXPECT_EQ(SNDI_voicecount, 128);
        EXPECT_EQ(SNDI_bankcount, 74);
        EXPECT_EQ(SNDI_config()->rate, 48000);
        EXPECT_EQ(SNDI_service.alive.load(), 1);
        void* memory = nullptr;
        uint32_t bytes = 0;
        EXPECT_EQ(SNDSYS_getmemory(0, &memory, &bytes), 0);
        EXPECT_EQ(memory, static_cast<void*>(sBlock));
        EXPECT_EQ(bytes, kHeapBytes);
        const int peak = SNDSYS_deinit();
        // Success is a percentage of the heap here, not SND_OK, so a positive result is no error.
        EXPECT_GT(peak, 0);
        EXPECT_LE(peak, 100);
        EXPECT_EQ(SNDSYS_inited(), 0);
        EXPECT_EQ(SNDSYS_getlatency(), 0);
    }
    EXPECT_EQ(SNDI_config()->platformhook, uint32_t(uintptr_t(&SNDI_nothing)));
    SYNCTASK_remove(SNDI_updatetask);
    SYS_removeexitfunc(SNDI_exitclose);
}

TEST_F(SndSysTest, AStartThatFailsIsPassedOnAndLeavesTheLibraryStopped) {
    Stopped();
    DSound_FailCreate(DSERR_ALLOCATED, 1);
    SNDSYS_setmemory(0, sBlock, kHeapBytes);
    EXPECT_LT(SNDSYS_open(0), 0);
    EXPECT_EQ(SNDSYS_inited(), 0);
    EXPECT_EQ(SND_stop(0x100), SND_ERR_NOTINIT);
    // Nothing remembered: no block to start on.
    SNDSYS_close();
    EXPECT_EQ(SNDSYS_open(0), SND_ERR_NOMEMORY);
}

TEST_F(SndSysTest, BeforeStartUpOperationsRefuseAndChangeNothing) {
    Stopped();
    EXPECT_EQ(SND_stop(0x100), SND_ERR_NOTINIT);
    EXPECT_EQ(SNDSYS_stopall(), SND_ERR_NOTINIT);
    EXPECT_EQ(SNDSYS_deinit(), SND_ERR_NOTSTARTED);
    void* memory;
    uint32_t bytes;
    EXPECT_EQ(SNDSYS_getmemory(0, &memory, &bytes), SND_ERR_NOMEMORY);
    EXPECT_EQ(SNDSYS_getmemory(1, &memory, &bytes), SND_ERR_UNSUPPORTED);
    EXPECT_EQ(SNDSYS_mastervolume(0), 0);  // an empty voice table

    // A second start changes nothing: the heap stays in the first block.
    alignas(16) static uint8_t other[4096];
    // The heap start alone sets the initialised flag, so SNDSYS_init returns 0 without moving the
    // heap into its own 4096 bytes.
    ASSERT_EQ(SNDI_heapstart(sBlock, kHeapBytes), 0);
    const uint32_t base = SNDI_heap()->database;
    EXPECT_EQ(SNDSYS_init(other, sizeof other), 0);
    EXPECT_EQ(SNDI_heap()->database, base);
}

TEST_F(SndSysTest, ConfigurationIsClampedBeforeStartUp) {
    Stopped();
    // The period is held between 10 and 100 ms, and -1 selects 20: 5 becomes 10, 150 becomes 100
    // and 40 stays.
    for (auto [period, ms] : {std::pair{-1.0f, 20.0f}, {5.0f, 10.0f}, {150.0f, 100.0f}, {40.0f, 40.0f}}) {
        Applied([&](SNDSYS_CONFIG& c) { c.serviceperiod = period; });
        EXPECT_EQ(SNDI_serviceperiod(), ms) << period;
    }
    SNDSYS_CONFIG c = Applied([](SNDSYS_CONFIG& c) {
        // The LFE is not counted in channels, so 6 drops to 5 speakers and the LFE is switched on,
        // though 0 was asked for.
        c.channels = 6;
        c.lfe = 0;
    });
    EXPECT_EQ(c.channels, 5);
    EXPECT_EQ(c.lfe, 1);
    c = Applied([](SNDSYS_CONFIG& c) {
        c.channels = 4;
        c.lfe = 1;
        c.streams = 40;
    });
    EXPECT_EQ(c.lfe, 0);
    EXPECT_EQ(c.streams, 32);

    // Voices: more than 256 in all are taken from the hardware voices; hardware voices need a
    // kind with hardware 3-D.
    SNDI_config()->maxswvoices = 255;
    SNDI_config()->maxhwvoices = 255;
    c = Applied([](SNDSYS_CONFIG& c) {
        c.swvoices = 200;
        c.hwvoices = 100;
        c.kindcount = 3;
        // 49 is 0x31 and 50 is 0x32, both with the hardware 3-D bit 0x10; 36 is 0x24, without it.
        c.kinds[0] = 49, c.kinds[1] = 50, c.kinds[2] = 36;
    });
    EXPECT_EQ(c.swvoices, 200);
    EXPECT_EQ(c.hwvoices, 56);
    EXPECT_EQ(c.kindcount, 3);
    c = Applied([](SNDSYS_CONFIG& c) {
        c.hwvoices = 10;
        c.kindcount = 1;
        c.kinds[0] = 36;
    });
    EXPECT_EQ(c.hwvoices, 0);
    c = Applied([](SNDSYS_CONFIG& c) {
        // The rule works the other way too: with no hardware voices, 49 and 50 are dropped and 36
        // moves to the first place.
        c.hwvoices = 0;
        c.kindcount = 3;
        c.kinds[0] = 49, c.kinds[1] = 50, c.kinds[2] = 36;
    });
    EXPECT_EQ(c.kindcount, 1);
    EXPECT_EQ(c.kinds[0], 36);

    // A rate past 16 bits is held at the top, not wrapped.
    EXPECT_EQ(SNDSYS_setrate(0, 70000), 0);
    int32_t rate = 0;
    SNDSYS_getrate(0, &rate);
    EXPECT_EQ(rate, SNDI_config()->maxrate);
    EXPECT_EQ(SNDSYS_setrate(1, 22050), SND_ERR_UNSUPPORTED);

    // SSE stays allowed only on a processor with SSE.
    static constexpr SNDI_CPUPROBE kPlain = {1, 2, 0, 0, 2, 1};
    SNDI_setcpuprobe(&kPlain);
    EXPECT_EQ(SNDSYS_setsse(1), 0);
    EXPECT_EQ(SNDI_config()->sse, 0);
    SNDI_setcpuprobe(&kSse);
    EXPECT_EQ(SNDSYS_setsse(1), 0);
    EXPECT_EQ(SNDI_config()->sse, 1);

    // Service rate: 1000 / Hz, a negative rate stored as it is.
    SNDSYS_setservicerate(50.0f);
    float hz = 0;
    SNDSYS_getservicerate(&hz);
    EXPECT_FLOAT_EQ(hz, 50.0f);
    SNDSYS_setservicerate(-5.0f);
    EXPECT_EQ(SNDI_config()->serviceperiod, -5.0f);
}

TEST_F(SndSysTest, OpenTakesChannelsFromTheLayoutAndHardwareKindsFromTheRequest) {
    Stopped();
    SNDSYS_setmemory(0, sBlock, kHeapBytes);
    ASSERT_EQ(SNDSYS_setlayout(3), 0);  // the null sink takes six channels
    ASSERT_EQ(SNDSYS_open(0), 0);
    EXPECT_EQ(SNDI_config()->channels, 5);
    EXPECT_EQ(SNDI_config()->lfe, 1);
    EXPECT_EQ(SNDI_speakermode(), 3);
    EXPECT_EQ(SNDI_config()->kindcount, 1);
    EXPECT_EQ(SNDI_config()->kinds[0], 36);
    // Deinit keeps the block given to SNDSYS_setmemory, so the second SNDSYS_open below needs no
    // new one; SNDSYS_close would have forgotten it.
    SNDSYS_deinit();

    // Hardware voices asked for: three kinds; this device has none, so software only remains.
    SNDSYS_setlayout(1);
    SNDSYS_setvoices(3, 8);
    int32_t n = 0;
    SNDSYS_getvoices(3, &n);
    EXPECT_EQ(n, 8);
    ASSERT_EQ(SNDSYS_open(0), 0);
    SNDSYS_getvoices(3, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(SNDI_config()->kindcount, 1);
    EXPECT_EQ(SNDI_config()->kinds[0], 36);
}

TEST_F(SndSysTest, AfterStartUpOnlyTheResamplerQualityTakesEffect) {
    SNDSYS_CONFIG c;
    SNDSYS_getconfig(&c);
    // SNDI_config points at the live record, so the old values have to be copied before the call.
    const SNDSYS_CONFIG before = *SNDI_config();
    c.rate = 22050;
    c.swvoices = 3;
    c.quality = 60;
    SNDSYS_setconfig(&c);
    EXPECT_EQ(SNDI_config()->rate, before.rate);
    EXPECT_EQ(SNDI_config()->swvoices, before.swvoices);
    float q = 0;
    SNDSYS_getquality(0, &q);
    EXPECT_FLOAT_EQ(q, 0.6f);
}

TEST_F(SndSysTest, LayoutsNamesAndErrorCodes) {
    const char* name = nullptr;
    EXPECT_EQ(SNDSYS_layoutname(3, &name), 0);
    EXPECT_STREQ(name, "5.1");
    EXPECT_EQ(SNDSYS_layoutname(8, &name), 0);
    EXPECT_STREQ(name, "Dolby ProLogic II");
    EXPECT_EQ(SNDSYS_layoutname(9, &name), SND_ERR_UNSUPPORTED);
    EXPECT_EQ(SNDSYS_layoutname(-1, &name), SND_ERR_UNSUPPORTED);

    Stopped();
    ASSERT_EQ(SNDSYS_setlayout(2), 0);
    // Starts at 1 so that the 0 has to come from the call. Asking about a missing layout succeeds;
    // selecting it is refused and leaves layout 2 in place.
    uint8_t supported = 1;
    EXPECT_EQ(SNDSYS_layoutsupported(4, &supported), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(SNDSYS_setlayout(4), SND_ERR_UNSUPPORTED);
    int32_t layout = -1;
    SNDSYS_getlayout(&layout);
    EXPECT_EQ(layout, 2);

    // Each pair is a driver code and the library's code for it. The two scales overlap: the
    // driver's -8 becomes -10, while the library's own -8 is SND_ERR_BADHANDLE, so the raw codes
    // are not interchangeable.
    const int32_t table[][2] = {{-19, -1}, {-18, -7}, {-15, -8}, {-14, -4}, {-10, -9}, {-9, -2},
                                {-8, -10}, {-7, -11}, {-6, -2},  {0, 0},    {-1, -6},  {-3, -6}};
    for (const auto& t : table) EXPECT_EQ(SNDI_translateerror(t[0]), t[1]) << t[0];
}

std::vector<int> gOrder;
template <int N>
void Note() {
    gOrder.push_back(N);
}

TEST_F(SndSysTest, CallbacksAndHooksRunInOrderAndRefuseASeventh) {
    SNDSYS_addcallback(Note<1>);
    SNDSYS_addcallback(Note<2>);
    SNDSYS_addcallback(Note<3>);
    // Removal keeps the order of the rest, and the next addition goes last: 1, 3, 4. Three more
    // then fill the six slots.
    SNDSYS_removecallback(Note<2>);
    SNDSYS_addcallback(Note<4>);
    gOrder.clear();
    SNDI_updatevoices();
    EXPECT_EQ(gOrder, (std::vector<int>{1, 3, 4}));
    SNDSYS_addcallback(Note<5>);
    SNDSYS_addcallback(Note<6>);
    SNDSYS_addcallback(Note<7>);
    EXPECT_EQ(SNDSYS_addcallback(Note<8>), SND_ERR_NOSLOT);

    SNDI_addhook(Note<10>);
    SNDI_addhook(Note<11>);
    gOrder.clear();
    // Hooks have their own table: they are accepted while the callback table is full, and this
    // call runs them alone.
    SNDSYS_update();
    EXPECT_EQ(gOrder, (std::vector<int>{10, 11}));
    // The same hook added four times takes four slots, since duplicates are not merged; 2 + 4
    // fills the table.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SNDI_addhook(Note<12>), 0);
    EXPECT_EQ(SNDI_addhook(Note<13>), SND_ERR_NOSLOT);

    // Stopped: additions are ignored, and a later start begins with empty tables.
    SNDSYS_close();
    SNDSYS_addcallback(Note<9>);
    ASSERT_EQ(SNDI_heapstart(sBlock, kHeapBytes), 0);
    gOrder.clear();
    SNDI_updatevoices();
    SNDSYS_update();
    EXPECT_TRUE(gOrder.empty());
}

TEST_F(SndSysTest, SourceAnglesFollowTheOutput) {
    SNDI_config()->channels = 2;
    SNDI_config()->lfe = 0;
    // In 65536ths of a circle 49152 is 270 degrees and 16384 is 90, the stereo pair on a
    // two-speaker output.
    EXPECT_EQ(SNDI_sourceangle(2, 0), 49152);
    EXPECT_EQ(SNDI_sourceangle(2, 1), 16384);
    SNDI_config()->channels = 4;
    // With four speakers the same pair moves to 57344 (315 degrees) and 8192 (45 degrees).
    EXPECT_EQ(SNDI_sourceangle(2, 0), 57344);
    EXPECT_EQ(SNDI_sourceangle(2, 1), 8192);
    EXPECT_EQ(SNDI_sourceangle(4, 2), 40960);
    EXPECT_EQ(SNDI_sourceangle(5, 4), 24576);
    EXPECT_EQ(SNDI_sourceangle(6, 5), 0);
    EXPECT_EQ(SNDI_sourceangle(1, 0), 0);
}

}  // namespace sndsys_test
