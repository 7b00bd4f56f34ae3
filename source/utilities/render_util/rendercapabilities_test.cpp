/*
 * Checks how RenderCapabilities picks display modes and depth formats with no graphics device:
 * SetModeSource gives it a DEVINFO table built in memory and a fake depth check. A test that
 * chooses modes builds a table, hands it to Use and calls ChooseModes, then reads the result from
 * the public blocks. The fake check answers from gAccepted and logs to gAsked, which SetUp resets
 * before each test. The mode indices expected are positions in the list given to Table.
 */
#include "source/utilities/render_util/rendercapabilities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/tarn/devinfo.h"

namespace rendercapabilities_test {

struct Mode {
    int w, h, bits;
};

// Entries are filled in list order, so a mode's place in the list is its ScreenModeIndex; the rest
// stay zeroed, with used at 0. Only 16 gives the 16-bit format: any other bits value goes in as
// D3DFMT_X8R8G8B8. The caller owns the record and must keep it alive while it is the mode source.
std::unique_ptr<DEVINFO> Table(const std::vector<Mode>& modes, bool stencilIncr = true) {
    auto info = std::make_unique<DEVINFO>();
    std::memset(info.get(), 0, sizeof(DEVINFO));
    for (size_t i = 0; i < modes.size(); ++i) {
        DEVINFO_MODE& m = info->modes[i];
        m.used = 1;
        m.width = uint32_t(modes[i].w);
        m.height = uint32_t(modes[i].h);
        m.format = modes[i].bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
    }
    info->modecount = uint32_t(modes.size());
    info->caps.StencilCaps = stencilIncr ? DWORD(D3DSTENCILCAPS_INCR) : 0u;
    return info;
}

// Which depth formats the fake card takes, and every format asked for.
std::vector<std::string> gAsked;
std::vector<std::string> gAccepted;
// Matches on depth and stencil alone; the back-buffer depth and the windowed flag reach only the
// log. A windowed request for 24 and 8 at 32 bits is looked up as "24/8" and logged as "24/8 w
// @32".
bool FakeDepthCheck(int32_t bdepth, int32_t zdepth, int32_t stencil, bool windowed) {
    std::string key = std::to_string(zdepth) + "/" + std::to_string(stencil);
    gAsked.push_back(key + (windowed ? " w" : "") + " @" + std::to_string(bdepth));
    for (const std::string& a : gAccepted)
        if (a == key) return true;
    return false;
}

class RenderCapsTest : public testing::Test {
protected:
    void SetUp() override {
        gAsked.clear();
        gAccepted = {"24/8", "24/4", "16/0", "24/0", "32/0"};
    }
    // The mode source is static and would outlive the test, while the table dies with the test's
    // body, so the device's own source is put back here.
    void TearDown() override { RenderCapabilities::SetModeSource(nullptr, nullptr); }
    void Use(const DEVINFO* info) { RenderCapabilities::SetModeSource(info, FakeDepthCheck); }
    RenderCapabilities caps;
};

// The 16-bit modes hold indices 0 to 2 and the 32-bit ones 3 to 5, in the same order of size: 800
// x 600 is 1 at 16 bits and 4 at 32.
const std::vector<Mode> kTypical = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16},
                                    {640, 480, 32}, {800, 600, 32}, {1024, 768, 32}};

TEST_F(RenderCapsTest, DefaultChoiceIs800x600AndLowEndRacesSmallerAt16Bits) {
    auto info = Table(kTypical);
    Use(info.get());
    ASSERT_TRUE(caps.ChooseModes(false));
    EXPECT_EQ(caps.mFrontEnd.ScreenModeIndex, 4);
    EXPECT_EQ(caps.mRace.ScreenModeIndex, 4);
    EXPECT_EQ(caps.GetWidth(true), 800);
    EXPECT_EQ(caps.GetHeight(false), 600);
    EXPECT_EQ(caps.mRace.BDepth, 32);
    EXPECT_TRUE(caps.ModesEqual());

    // A second object needs no Use of its own, because the mode source is shared by all instances.
    RenderCapabilities low;
    ASSERT_TRUE(low.ChooseModes(true));
    EXPECT_EQ(low.mFrontEnd.ScreenModeIndex, 1);  // the menus stay at 800 x 600
    EXPECT_EQ(low.mRace.ScreenModeIndex, 0);
    EXPECT_EQ(low.mRace.BDepth, 16);
    EXPECT_EQ(low.GetWidth(false), 640);
    EXPECT_FALSE(low.ModesEqual());
}

TEST_F(RenderCapsTest, StoredBlocksAreKeptOnlyWhenTheyFit) {
    auto info = Table(kTypical);
    Use(info.get());
    const struct {
        const char* what;
        RenderModeBlock frontEnd, race;
        int frontEndIndex, raceIndex;
    } cases[] = {
        {"both stored and valid", {4, 32, 16, 0, 800, 600}, {5, 32, 16, 0, 1024, 768}, 4, 5},
        // The menus need 800 x 600: a stored 1024 x 768 goes.
        {"front end not 800x600", {5, 32, 16, 0, 1024, 768}, {5, 32, 16, 0, 1024, 768}, 4, 5},
        {"size differs from the entry", {4, 32, 16, 0, 800, 600}, {5, 32, 16, 0, 640, 480}, 4, 4},
        {"depth differs from the entry", {4, 32, 16, 0, 800, 600}, {5, 16, 16, 0, 1024, 768}, 4, 1},
        {"no depth buffer stored", {4, 32, 0, 0, 800, 600}, {5, 32, 0, 0, 1024, 768}, 4, 4},
        // An index outside 0..255 names no entry, whatever the file said.
        {"negative index", {-3, 32, 16, 0, 800, 600}, {-1, 32, 16, 0, 1024, 768}, 4, 4},
        {"index past the table", {256, 32, 16, 0, 800, 600}, {0x7FFFFFFF, 32, 16, 0, 1024, 768}, 4, 4},
    };
    // A new object per case keeps one case's choice out of the next. A refused race block falls
    // back to 800 x 600, mostly index 4; the case with the wrong depth ends at 1 because the
    // fallback looks at the stored 16 bits.
    for (const auto& c : cases) {
        RenderCapabilities r;
        r.mFrontEnd = c.frontEnd;
        r.mRace = c.race;
        EXPECT_TRUE(r.ChooseModes(false)) << c.what;
        EXPECT_EQ(r.mFrontEnd.ScreenModeIndex, c.frontEndIndex) << c.what;
        EXPECT_EQ(r.mRace.ScreenModeIndex, c.raceIndex) << c.what;
        // Depth and stencil are chosen afresh whatever was stored.
        EXPECT_EQ(r.mRace.ZDepth, 24) << c.what;
        EXPECT_EQ(r.mRace.Stencil, 8) << c.what;
    }
}

TEST_F(RenderCapsTest, SmallestModeTakesTheLaterOfEqualSizes) {
    // Indices 1 and 3 are both 700 x 500 at 32 bits, so only the tie rule decides between them.
    auto info = Table({{1024, 768, 32}, {700, 500, 32}, {900, 700, 32}, {700, 500, 32}});
    Use(info.get());
    ASSERT_TRUE(caps.ChooseModes(false));
    EXPECT_EQ(caps.mRace.ScreenModeIndex, 3);
    EXPECT_EQ(caps.mRace.Width, 700);
    // Without 800 x 600 the menus take the smallest mode as well.
    EXPECT_EQ(caps.mFrontEnd.ScreenModeIndex, 3);
}

TEST_F(RenderCapsTest, LastDitchOrdersAndForcedFullScreen) {
    // No 32-bit modes and no 800 x 600 at 16: the defaults fail, the last ditch picks 16 bits.
    auto info = Table({{640, 480, 16}, {512, 480, 16}, {1024, 768, 16}});
    Use(info.get());
    caps.mCanRunWindowed = 1;
    caps.mFrontEnd.BDepth = caps.mRace.BDepth = 32;
    // The fallback message goes to standard output; the capture is ended before the first
    // expectation, so failure messages are not swallowed.
    testing::internal::CaptureStdout();
    bool chosen = caps.ChooseModes(false);
    std::string log = testing::internal::GetCapturedStdout();
    // The front end finds no 800 x 600 at all: both tries fail.
    EXPECT_FALSE(chosen);
    EXPECT_NE(log.find("Forcing fullscreen cuz of last ditch fallback!\n"), std::string::npos);
    EXPECT_EQ(caps.mCanRunWindowed, 0u);
    EXPECT_EQ(caps.mFrontEnd.ScreenModeIndex, -1);

    auto withMenus = Table({{800, 600, 16}, {640, 480, 16}, {512, 480, 16}, {512, 400, 16}, {1024, 768, 16}});
    Use(withMenus.get());
    RenderCapabilities r;
    r.mCanRunWindowed = 1;
    // 32 bits is asked for but the table has only 16-bit modes, which drives the choice past the
    // defaults. BDepth must then read 16, the depth of the mode found and not the one asked for.
    r.mFrontEnd.BDepth = r.mRace.BDepth = 32;
    ASSERT_TRUE(r.ChooseModes(false));
    EXPECT_EQ(r.mFrontEnd.ScreenModeIndex, 0);
    EXPECT_EQ(r.mFrontEnd.BDepth, 16);
    EXPECT_EQ(r.mRace.ScreenModeIndex, 3);  // 512 x 400 first
    EXPECT_EQ(r.mRace.Height, 400);
    EXPECT_EQ(r.mCanRunWindowed, 0u);
    EXPECT_TRUE(r.IsFullscreen());
}

TEST_F(RenderCapsTest, DepthAndStencilOrder) {
    auto info = Table(kTypical);
    const struct {
        bool incr;
        std::vector<std::string> accepted;
        int zdepth, stencil;
    } cases[] = {
        {true, {"24/8", "16/0"}, 24, 8},
        {true, {"24/4", "16/0"}, 24, 4},
        {false, {"24/8", "24/0"}, 24, 0},  // without INCR no stencil is tried
        {true, {"16/0", "24/0"}, 16, 0},
        {true, {"32/0"}, 32, 0},
    };
    // The table is one record changed in place; only its stencil capability and the accepted list
    // vary, so the mode choice is the same in each case.
    for (const auto& c : cases) {
        info->caps.StencilCaps = c.incr ? DWORD(D3DSTENCILCAPS_INCR) : 0u;
        Use(info.get());
        gAccepted = c.accepted;
        RenderCapabilities r;
        ASSERT_TRUE(r.ChooseModes(false));
        EXPECT_EQ(r.mRace.ZDepth, c.zdepth);
        EXPECT_EQ(r.mRace.Stencil, c.stencil);
        EXPECT_EQ(r.HasStencil(false), c.stencil != 0);
    }
    gAsked.clear();
    // With only the last candidate accepted, the check is asked for all five in turn. The table
    // still has D3DSTENCILCAPS_INCR from the last case above, so the two stencil formats are tried
    // first.
    gAccepted = {"32/0"};
    RenderCapabilities r;
    r.mCanRunWindowed = 1;
    r.mFullscreen = 0;
    ASSERT_TRUE(r.ChooseModes(false));
    EXPECT_EQ(std::vector<std::string>(gAsked.begin(), gAsked.begin() + 5),
              (std::vector<std::string>{"24/8 w @32", "24/4 w @32", "16/0 w @32", "24/0 w @32", "32/0 w @32"}));

    // A matching display mode is not enough: with every depth format refused the choice fails.
    gAccepted.clear();
    RenderCapabilities none;
    EXPECT_FALSE(none.ChooseModes(false));
}

TEST_F(RenderCapsTest, ModesEqualLooksAtIndexDepthAndStencilOnly) {
    RenderCapabilities r;
    // BDepth (16 and 32) and the sizes differ on purpose; the depth that counts is ZDepth, 24 in
    // both.
    r.mRace = {3, 16, 24, 8, 640, 480};
    r.mFrontEnd = {3, 32, 24, 8, 800, 600};
    EXPECT_TRUE(r.ModesEqual());
    r.mFrontEnd.Stencil = 0;
    EXPECT_FALSE(r.ModesEqual());
}

TEST_F(RenderCapsTest, FullScreenWhenWindowedIsImpossible) {
    RenderCapabilities r;
    // A new object has mCanRunWindowed at 0, which overrides the request for a window.
    r.mFullscreen = 0;
    EXPECT_TRUE(r.IsFullscreen());
    r.mCanRunWindowed = 1;
    EXPECT_FALSE(r.IsFullscreen());
}

}  // namespace rendercapabilities_test
