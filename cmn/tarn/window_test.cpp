/*
 * Exercises window creation, field checking, the current-window copies and the retired display
 * calls against a small private heap. Error reports and print-channel output are captured as text
 * by two hooks, so the tests compare exact messages as well as record fields. The fixture sets up
 * the heap and the hooks again for each test, because they are process-wide state.
 */
#include "cmn/tarn/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace window_test {

std::string gReports, gChannel;
void Capture(const char*, const char* text) { gReports += text; }
void CaptureChannel(int, const char* text) { gChannel += text; }

struct WindowTest : testing::Test {
    // One mebibyte that serves as the heap. It is a member, so it is freed after TearDown has
    // reset the memory classes that refer to it.
    std::vector<uint8_t> region = std::vector<uint8_t>(1 << 20);
    void SetUp() override {
        MEMCLASS_reset();
        SYS_printhook = Capture;
        gReports.clear();
        gChannel.clear();
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
        PRINT_init();
        PRINT_setdevice(4, "capture", CaptureChannel);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
        // Channel 5 is the one the retired calls print on; device 4 collects its text in gChannel.
        PRINT_enablechannel(5, 1);
        WINDOW_setnone();
    }
    void TearDown() override {
        PRINT_restore();
        PRINT_init();
        MEMCLASS_reset();
        SYS_printhook = SYS_fatalhook;
    }
};

TEST_F(WindowTest, CreateLaysOutHeaderAndPixels) {
    // Pitches are for a width of 5: 4 bits give 20 bits, rounded up to 3 bytes, and 24 bits give
    // 15 bytes. Depth 0 must come out as the 16-bit default.
    struct {
        int depth, type, bpp, store, pitch;
    } cases[] = {{0, 0x78, 16, 16, 10}, {8, 0x7B, 8, 8, 5}, {15, 0x7E, 15, 16, 10}, {24, 0x7F, 24, 24, 15},
                 {32, 0x7D, 32, 32, 20}, {4, 0x79, 4, 4, 3}};
    for (auto& c : cases) {
        WINDOW* w = WINDOW_createreport(5, 3, c.depth, 0);
        ASSERT_NE(w, nullptr) << c.depth;
        EXPECT_EQ(w->id, 0x57494E44u);
        EXPECT_EQ(w->type, c.type);
        EXPECT_EQ(w->bpp, c.bpp);
        EXPECT_EQ(w->storebpp, c.store);
        EXPECT_EQ(w->pitch, c.pitch) << c.depth;
        EXPECT_EQ(MEM_size(w), uint32_t(64 + c.pitch * 3));
        EXPECT_EQ(w->maxx, 5);
        EXPECT_EQ(w->maxy, 3);
        EXPECT_EQ(w->pixels, reinterpret_cast<uint8_t*>(w) + 64);
        EXPECT_EQ(w->shape->type, c.type);
        EXPECT_TRUE(WINDOW_check(w));
    }
    EXPECT_STREQ(MEM_getname(WINDOW_createquiet(2, 2, 32, 0)), "2x2x32");
    EXPECT_EQ(gReports, "");
}

TEST_F(WindowTest, CreateRefusesBadSizesDepthsAndWhatTheHeapCannotHold) {
    EXPECT_EQ(WINDOW_createreport(0, 3, 16, 0), nullptr);
    EXPECT_EQ(WINDOW_createreport(3, 3, 12, 0), nullptr);
    // 65536 x 15258 is 999948288 pixels, just under the area limit, so the request gets as far as
    // the byte count. At 4 bytes a pixel that is 3999793216 with the header, which the report
    // shows clamped to 2147483647.
    EXPECT_EQ(WINDOW_createreport(65536, 15258, 32, 0), nullptr);  // past 32-bit arithmetic
    EXPECT_EQ(gReports.find("WINDOW_create - INVALID WINDOW DIMENSIONS\nrequested: 0x3x16 maximum: 65536x65536\n"), 0u);
    EXPECT_NE(gReports.find("WINDOW_create - INVALID DEPTH\nrequested: 3x3x12 BPP MUST BE 1,4,8,15,16,24,OR 32\n"),
              std::string::npos);
    EXPECT_NE(gReports.find("WINDOW_create - OUT OF MEMORY\nrequested: 65536x15258x32 bytes: 2147483647"),
              std::string::npos);
    gReports.clear();
    EXPECT_EQ(WINDOW_createquiet(0, 0, 16, 0), nullptr);
    EXPECT_EQ(gReports, "");
}

TEST_F(WindowTest, CheckReportsEveryBadField) {
    WINDOW* w = WINDOW_createquiet(4, 4, 16, 0);
    // Four edits produce five reports. The new width also disagrees with the shape header, while a
    // bpp of 8 is inside 1..32 and fails just the comparison with the type.
    w->id = 1;
    w->width = 0x4001;
    w->bpp = 8;
    w->maxy = -1;
    gReports.clear();
    EXPECT_FALSE(WINDOW_check(w));
    char addr[16];
    std::snprintf(addr, sizeof addr, "%x", unsigned(uintptr_t(w)));
    // Each message ends with the record's size as it stands after the edits, so 16385 and 8 appear
    // here too.
    std::string tail = std::string("  16385x4x8 @ ") + addr + "\n";
    EXPECT_EQ(gReports,
              "WINDOW_check - BAD WINDOW FIELD 'id'.\nVALUE IS 1.  SHOULD BE 57494e44." + tail +
                  "WINDOW_check - BAD WINDOW FIELD 'width'.\nVALUE IS 16385.  SHOULD BE 1..16384." + tail +
                  "WINDOW_check - BAD WINDOW FIELD 'bpp==type'.\nVALUE IS 8.  SHOULD BE 16." + tail +
                  "WINDOW_check - BAD WINDOW FIELD 'maxy'.\nVALUE IS -1.  SHOULD BE 0..16384." + tail +
                  "WINDOW_check - BAD WINDOW FIELD 'w->shape->width==w->width'.\nVALUE IS 4.  SHOULD BE 16385." +
                  tail);
    // A window that fails the check gives way to the 8 x 8 default.
    SYS_reporterrors = 0;
    // Reporting is off for this call, but the check still fails and the default is still chosen.
    WINDOW_set(w);
    SYS_reporterrors = 1;
    EXPECT_EQ(WINDOW_current()->width, 8);
    EXPECT_EQ(WINDOW_current()->height, 8);

    // The default outlives the heap: one started again over other contents leaves it whole.
    MEMCLASS_reset();
    // Overwriting the whole region would ruin a default window kept inside the heap. The classes
    // are reset first because this also wipes the heap's own bookkeeping.
    std::fill(region.begin(), region.end(), 0xFF);
    ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
    // All zero, so the id fails; the null shape skips the shape comparisons.
    WINDOW bad{};
    SYS_reporterrors = 0;
    WINDOW_set(&bad);
    SYS_reporterrors = 1;
    EXPECT_EQ(WINDOW_current()->width, 8);
    EXPECT_EQ(WINDOW_current()->height, 8);
    EXPECT_TRUE(WINDOW_check(WINDOW_current()));
}

TEST_F(WindowTest, CurrentWindowBookkeepingAndTheRetiredCalls) {
    WINDOW* w = WINDOW_createquiet(6, 2, 32, 0);
    WINDOW_set(w);
    EXPECT_EQ(std::memcmp(WINDOW_current(), w, 48), 0);
    uint8_t saved[WINDOW_SAVE_SIZE];
    WINDOW_save(saved);
    SHAPE* s = SHAPE_create(3, 7, 8, 0, 0, 0, 0, 0);
    WINDOW_fromshape(s);
    EXPECT_EQ(WINDOW_current()->width, 3);
    EXPECT_EQ(WINDOW_current()->type, 0x7B);
    EXPECT_EQ(WINDOW_current()->pixels, SHAPE_data(s));
    WINDOW_restore(saved);
    EXPECT_EQ(WINDOW_current()->width, 6);
    WINDOW_setfront();
    EXPECT_EQ(std::memcmp(WINDOW_current(), WINDOW_front(), 48), 0);
    EXPECT_EQ(gChannel, "");

    // The check does not look at locked, so the window is still accepted and copied. WINDOW_set
    // prints two lines, the retired calls three.
    w->locked = 1;
    WINDOW_set(w);
    WINDOW_lock();
    pageflip();
    EXPECT_EQ(gChannel,
              "### WINDOW_set: KESTREL is no longer supported\n### use the graph driver instead\n"
              "### WINDOW_lock: KESTREL is no longer supported\n### this function will be removed in Tarn 6.0\n"
              "### use the graph driver instead\n"
              "### pageflip: KESTREL is no longer supported\n### this function will be removed in Tarn 6.0\n"
              "### use the graph driver instead\n");
}

}  // namespace window_test
