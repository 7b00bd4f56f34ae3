/*
 * Drives the graphics start-up and shutdown against a test Direct3D 8 device and a test desktop,
 * and checks what they leave behind. A test first prepares its surroundings (files in the working
 * folder, a device profile, the desktop mode, option flags), then calls Start, reads the init
 * error and the globals, and may stop and start again. Reports of the game end up in boxes and
 * noted calls in the fixture's list, so both can be compared as text.
 */
#include "source/sim/render/pc/vexlinit.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/file.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/filesys.h"
#include "cmn/tarn/sys.h"
#include "port/d3d8/profile.h"
#include "port/fs/path.h"
#include "port/win/window.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/prop/boom.h"
#include "source/sim/network/client.h"
#include "source/sim/network/server.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/textureconversion.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/win/file.h"
#include "tools/datakit/lib/rendermethods.h"
#include "tools/datakit/lib/shape.h"
#include "tools/datakit/lib/tga.h"
#include "vexl/dynamicloader.h"
#include "vexl/font.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "vexl/viewport.h"

namespace vexlinit_test {

// The graphics folder of the working folder, as the start finds it.
const char kRenderMethods[] = "Vexl/vexlrm.o";
// Each pair is a symbol of the file and the name of the game variable it refers to; loading the
// file makes the resolver look that name up. A failed assert leaves only this helper, not the test
// that called it.
void WriteRenderMethods(const std::vector<datakit::RenderMethodRef>& refs) {
    datakit::Bytes file;
    ASSERT_TRUE(datakit::RenderMethodsBuild(refs, &file, nullptr));
    ASSERT_TRUE(datakit::WriteFile(kRenderMethods, file, nullptr));
}

// The splash sits in the working folder; one colour is easy to find in the frame.
const char kSplash[] = "LoadScreen_ZadavaDodeze.tga";
void WriteSplash(uint32_t argb) {
    std::vector<uint32_t> pixels(16 * 16, argb);
    ASSERT_TRUE(datakit::WriteFile(kSplash, datakit::TgaBuild(16, 16, pixels, 24, true), nullptr));
}

// Tests with a table of cases call SetUp and TearDown themselves around each case, so both must
// cope with being run repeatedly within one test.
class VexlInitTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        SYS_printhook = minimc::SysPrintHook;  // as the game installs it: reports become boxes
        Win_ResetDesktop();
        std::remove(kRenderMethods);
        std::remove(kSplash);
        // Keeps only the calls listed here, as name, space and argument: a disconnect with
        // argument 16 becomes "Client::Disconnect 16". Dropping the others lets tests compare the
        // whole list, order included.
        CallTrace_SetHook([this](const char* name, int argument) {
            static const char* kSeen[] = {"Client::Disconnect", "Server::Shutdown", "Audio_FocusTask",
                                          "PCDevice_Poll"};
            for (const char* s : kSeen)
                if (std::strcmp(s, name) == 0) calls.push_back(std::string(name) + " " + std::to_string(argument));
        });
    }
    void TearDown() override {
        // The settings file would outlive the test.
        if (systemManager()) DeleteFileA(savedFile("rendercaps.ini").c_str());
        PlatformEnv::TearDown();
        SYS_printhook = SYS_fatalhook;
        D3D8Test::ResetProfile();
        Win_ResetDesktop();
        std::remove(kSplash);
        std::remove(kRenderMethods);
    }
    std::string savedFile(const char* name) { return std::string(GetSaveDataPath()) + "\\" + name; }
    std::vector<std::string> calls;
};

TEST_F(VexlInitTest, StartsViewsSymbolsFilesAndWindow) {
    // Four names the start-up can supply and one that it cannot; the last must not stop the file
    // from loading.
    WriteRenderMethods({{"zbias", "gpzbias"},
                        {"lights", "gpPositionalLightSources"},
                        {"shadowScale", "gStaticShadowColorScale"},
                        {"boomAmbient", "gpBoomAmbientColor"},
                        {"missing", "gNoSuchVariable"}});
    std::string log = Start();
    ASSERT_EQ(GetInitError(), 0);
    EXPECT_NE(log.find("created dynamic loader\n"), std::string::npos);

    for (Vexl::ViewPort* view : {gVexlView, gVexlOrthoView, gVexlZBiasView}) {
        ASSERT_NE(view, nullptr);
        float x, y, w, h, n, f;
        view->GetShape(&x, &y, &w, &h, &n, &f);
        EXPECT_EQ((std::vector<float>{x, y, w, h}), (std::vector<float>{0, 0, 800, 600}));
    }
    EXPECT_EQ(gVexlOrthoView->GetClearColour(), 0xff3a4d3au);
    // Pixels count from the top left with y downwards, the result runs from -1 to 1 with y
    // upwards: x becomes x / 400 - 1 and y becomes 1 - y / 300, so the middle (400, 300) would
    // give (0, 0).
    float out[3];
    const float origin[3] = {0, 0, 0}, corner[3] = {800, 600, 0};
    gVexlOrthoView->GetViewMatrix()->TransformPoint(origin, out);
    EXPECT_EQ((std::vector<float>{out[0], out[1]}), (std::vector<float>{-1, 1}));
    gVexlOrthoView->GetViewMatrix()->TransformPoint(corner, out);
    EXPECT_EQ((std::vector<float>{out[0], out[1]}), (std::vector<float>{1, -1}));

    // A second load of the file sees what the start published and resolves.
    void* image = nullptr;
    Vexl::DynamicLoader* loader =
        VexlInit_CreateDynamicLoader("Vexl\\vexlrm.o", VexlInit_ResolveSymbol, &image, CLASS_RENDER);
    ASSERT_NE(loader, nullptr);
    // GetAddr yields the address of the symbol's word inside the loaded image; reading that word
    // gives the address the resolver supplied. Null means a missing symbol or an unresolved name.
    auto target = [&](const char* symbol) {
        void* word = nullptr;
        EXPECT_TRUE(loader->GetAddr("", symbol, &word)) << symbol;
        return word ? *static_cast<float**>(word) : nullptr;
    };
    EXPECT_EQ((std::vector<float>(target("zbias"), target("zbias") + 4)), (std::vector<float>{0, 0, 100, 0}));
    const float* lights = target("lights");
    for (int i = 0; i < 28; ++i) EXPECT_EQ(lights[i], i == 0 || i == 5 || i == 10 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(*target("shadowScale"), 1.0f);
    bool found = false;
    EXPECT_EQ(target("boomAmbient"), Boom_GetLightParam("gpBoomAmbientColor", &found));  // the booms' resolver
    EXPECT_TRUE(found);
    EXPECT_EQ(target("missing"), nullptr);
    // The loader works over the image, so it is deleted before the image's memory is freed.
    delete loader;
    FILESYS_freemem(image);

    EXPECT_TRUE(FILE_exists(savedFile("TexConv.ini").c_str()));
    EXPECT_TRUE(FILE_exists(savedFile("rendercaps.ini").c_str()));
    char text[64];
    GetWindowTextA(getmainwindow(), text, sizeof text);
    EXPECT_STREQ(text, "Korvane Zelmora 2");
    EXPECT_EQ(VexlFont::GetConvertShapeType(), 0x6Du);
    EXPECT_EQ(VexlInit_GetDrawState(), unsigned(VEXLDRAW_RUNNING));
    Stop();
    EXPECT_EQ(VexlInit_GetDrawState(), unsigned(VEXLDRAW_SHUTDOWN));
    EXPECT_EQ(gVexlView, nullptr);
}

TEST_F(VexlInitTest, InjectedFailuresGiveTheirCodesAndTexts) {
    // Only 640 x 480 at 16 bits: neither the menus' 800 x 600 nor any 32-bit mode.
    D3D8Profile noModes = D3D8Test::MakeProfile("default");
    noModes.modes = {D3DDISPLAYMODE{640, 480, 60, D3DFMT_R5G6B5}};
    // skip is the number of CreateDevice calls let through before the failure: with 0 the first
    // device fails, with 1 the first succeeds and the next one fails, which must come out as error
    // 2 instead of 1. D3D_OK injects nothing, and with an empty box text only the number of boxes
    // is checked.
    const struct {
        const char* what;
        HRESULT result;
        int skip;
        bool noModes;
        int error;
        std::string box;
    } cases[] = {
        {"out of memory (14)", HRESULT(0x8007000Eu), 0, false, 3, "not enough free"},
        {"out of memory (8)", HRESULT(0x80070008u), 0, false, 3, "not enough free"},
        {"other failure", E_FAIL, 0, false, 1, "Unspecified error"},
        {"unknown failure", HRESULT(0x88760868u), 0, false, 1, "Unknown problem initializing graphics."},
        {"frame buffers", E_FAIL, 1, false, 2, ""},
        {"no mode", D3D_OK, 0, true, 4, ""},
    };
    for (const auto& c : cases) {
        SetUp();
        if (c.noModes) D3D8Test::SetProfile(noModes);
        if (c.result != D3D_OK) D3D8Rec::Fail("CreateDevice", c.result, c.skip, -1);
        std::string log = Start();
        EXPECT_EQ(GetInitError(), c.error) << c.what;
        if (c.error == 2) {
            EXPECT_NE(log.find("GetlastError()  0x"), std::string::npos) << c.what;
        }
        // Start may have reported something already; only the box of the error text should be
        // counted.
        boxes.clear();
        minimc::ShowInitError(c.error);
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        if (!c.box.empty()) {
            EXPECT_NE(boxes[0].find(c.box), std::string::npos) << c.what << ": " << boxes[0];
        }
        D3D8Rec::ClearFailures();
        TearDown();
    }
}

TEST_F(VexlInitTest, DesktopAndOptionsDecideWindowed) {
    // Without an option, a window needs a desktop larger than 800 x 600 with 16 or 32 bits: 801 x
    // 601 passes, 800 x 600 and a 24-bit 1024 x 768 do not. ARG_AIPRINT marks the rows without an
    // option, as the loop never sets it.
    const struct {
        int w, h, bpp;
        ArgIndex option;
        bool windowed;
    } cases[] = {
        {801, 601, 32, ARG_AIPRINT, true},  {801, 601, 16, ARG_AIPRINT, true},
        {800, 600, 32, ARG_AIPRINT, false}, {1024, 768, 24, ARG_AIPRINT, false},
        {801, 601, 32, ARG_FULLSCREEN, false}, {800, 600, 32, ARG_FORCEWINDOWED, true},
        {801, 601, 32, ARG_DEDICATED, true},   {801, 601, 32, ARG_GEDIT, true},
    };
    for (const auto& c : cases) {
        SetUp();
        // The player chose a window.
        Start();
        IniLoadFile(savedFile("rendercaps.ini").c_str()).SetInt("Graphics", "Fullscreen", 0);
        Stop();
        Win_SetDesktopMode(c.w, c.h, c.bpp);
        if (c.option != ARG_AIPRINT) ArgManager::SetFlag(c.option, 1);
        // The full-screen flag is set as well, to show that these three options win over it.
        if (c.option == ARG_FORCEWINDOWED || c.option == ARG_DEDICATED || c.option == ARG_GEDIT)
            ArgManager::SetFlag(ARG_FULLSCREEN, 1);
        Start();
        ASSERT_EQ(GetInitError(), 0) << c.w << "x" << c.h;
        EXPECT_EQ(gVexlDisp->GetWindowMode() == 1, c.windowed) << c.w << "x" << c.h << " option " << c.option;
        TearDown();
    }
}

TEST_F(VexlInitTest, DesktopChangedByTheDeviceIsPutBack) {
    // Creating the device switches the desktop to 640 x 480 at 16 bits; start-up has to notice
    // this and restore the mode it found.
    Win_SetDesktopMode(1280, 1024, 32);
    D3D8Test::SetDesktopChangeAtCreate(640, 480, 16);
    std::string log = Start();
    ASSERT_EQ(GetInitError(), 0);
    EXPECT_NE(log.find("Stupid voodoo 3!\n"), std::string::npos);
    int w, h, bpp;
    VexlInit_GetDesktopMode(&w, &h, &bpp);
    EXPECT_EQ((std::vector<int>{w, h, bpp}), (std::vector<int>{1280, 1024, 32}));
}

TEST_F(VexlInitTest, DrawStateThroughLossAndReturn) {
    Start();
    ASSERT_EQ(GetInitError(), 0);
    vehicleManager()->SetSimpleModelMode(false);  // racing, not in the front end
    client()->SetActive(true);
    VexlInit_OnFocusLost();
    EXPECT_EQ(VexlInit_GetDrawState(), unsigned(VEXLDRAW_LOST));
    EXPECT_EQ(calls, (std::vector<std::string>{"Client::Disconnect 16", "Audio_FocusTask 0"}));

    // A dedicated server keeps simulating: the clock one step behind, each call runs that step.
    calls.clear();
    server()->SetRunning(true);
    server()->SetDedicated(true);
    SimClock& clock = SimClock::Get();
    for (int i = 0; i < 2; ++i) {
        // Wall time is set one and a half ticks ahead: at tick 100 that is 101.5 / 60 s, which
        // holds one more whole tick, and the half keeps rounding from losing it. The ticks move on
        // with each call, so the time is worked out anew.
        clock.SetWallSeconds((float(clock.GetTicks()) + 1.5f) / 60.0f);
        VexlInit_OnFocusLost();
    }
    EXPECT_EQ(VexlInit_GetDrawState(), unsigned(VEXLDRAW_STILLLOST));
    EXPECT_EQ(calls, (std::vector<std::string>{"PCDevice_Poll 0", "Audio_FocusTask 0", "PCDevice_Poll 0",
                                               "Audio_FocusTask 0"}));

    int refreshes = GUI_GetRefreshCount();
    server()->SetDedicated(false);
    frontEnd()->SetResult(0);
    VexlInit_OnFocusRegained();
    EXPECT_EQ(VexlInit_GetDrawState(), unsigned(VEXLDRAW_RUNNINGAGAIN));
    EXPECT_EQ(GUI_GetRefreshCount(), refreshes + 1);
    EXPECT_EQ(frontEnd()->GetMode(), 19);  // a network game returns to the menus

    // A hosting server that is not dedicated stops its game; alone, the clock's seconds catch up.
    calls.clear();
    VexlInit_OnFocusLost();
    EXPECT_EQ(calls, (std::vector<std::string>{"Server::Shutdown 0", "Audio_FocusTask 0"}));
    frontEnd()->SetResult(0);
    // A time the clock would not reach by itself, so the last check passes only if regaining the
    // focus sets the seconds from the ticks.
    SimClock::Get().SetWallSeconds(-1.0f);
    VexlInit_OnFocusRegained();
    EXPECT_EQ(frontEnd()->GetMode(), 0);
    EXPECT_EQ(SimClock::Get().GetWallSeconds(), float(SimClock::Get().GetTicks()) / 60.0f);

    // After Stop the state is VEXLDRAW_SHUTDOWN, in which losing the focus is an error that must
    // give exactly one box.
    Stop();
    boxes.clear();
    VexlInit_OnFocusLost();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("being called with this DrawState should not be possible"), std::string::npos);
}

TEST_F(VexlInitTest, GammaRampFromTheScale) {
    Start();
    ASSERT_EQ(GetInitError(), 0);
    const D3DGAMMARAMP& ramp = D3D8Test::CurrentDevice()->GammaRamp();
    float scale = 1.0f;
    VexlInit_ApplyGamma(&scale);
    for (int i : {0, 1, 128, 255}) EXPECT_EQ(ramp.red[i], i * 256) << i;
    EXPECT_EQ(ramp.blue[255], 255 * 256);
    scale = 2.0f;
    VexlInit_ApplyGamma(&scale);
    // An entry is i * 256 * scale, capped at 65535: with scale 2 entry 127 is 65024, while entry
    // 128 would be 65536 and is held at the top.
    EXPECT_EQ(ramp.green[127], 127 * 512);
    EXPECT_EQ(ramp.green[128], 65535);
    EXPECT_EQ(ramp.green[255], 65535);

    // -1 takes the desktop ramp's scale: its largest red entry over 65535.
    scale = -1.0f;
    VexlInit_ApplyGamma(&scale);
    EXPECT_EQ(scale, 1.0f);  // the straight desktop ramp ends at 65535
    Stop();
    std::vector<WORD> half(3 * 256);
    // Only the red third is filled, because the scale is taken from red: its largest entry is 255
    // * 128 = 32640, and 32640 / 65535 is about 0.498.
    for (int i = 0; i < 256; ++i) half[i] = WORD(i * 128);
    Win_SetDesktopGammaRamp(half.data());
    Start();
    scale = -1.0f;
    VexlInit_ApplyGamma(&scale);
    EXPECT_FLOAT_EQ(scale, 255.0f * 128.0f / 65535.0f);
    Stop();
    Win_SetDesktopGammaRamp(nullptr);
    Start();
    scale = -1.0f;
    VexlInit_ApplyGamma(&scale);
    EXPECT_EQ(scale, 1.0f);
}

TEST_F(VexlInitTest, SplashIsShownUnlessNoPlay) {
    WriteSplash(0xFF10C020);
    auto centre = [] {
        IDirect3DDevice8* device = D3D8Test::CurrentDevice();
        const std::vector<uint32_t>& frame = device->FrontImage();
        uint32_t w = device->FrontWidth(), h = device->FrontHeight();
        return frame.empty() ? 0u : frame[(h / 2) * w + w / 2] & 0xFFFFFF;
    };
    Start();
    ASSERT_EQ(GetInitError(), 0);
    EXPECT_EQ(centre(), 0x10C020u);
    Stop();

    ArgManager::SetFlag(ARG_NOPLAY, 1);
    Start();
    EXPECT_NE(centre(), 0x10C020u);
}

TEST_F(VexlInitTest, TextureListsAndShapeFiles) {
    Start();
    ASSERT_EQ(GetInitError(), 0);
    datakit::Bytes bank;
    datakit::ShapeSpec road, sky;
    road.name = "road";
    road.width = road.height = 4;
    sky.name = "sky";
    sky.width = sky.height = 2;
    ASSERT_TRUE(datakit::ShapeBankBuild({road, sky}, datakit::ShapeBankOptions(), &bank, nullptr));
    EXPECT_EQ(ShapeFile_GetCount(bank.data()), 2u);
    EXPECT_NE(ShapeFile_GetEntry(bank.data(), 1), nullptr);
    EXPECT_EQ(ShapeFile_GetEntry(bank.data(), 2), nullptr);

    Vexl::TAR* textures[4] = {};
    EXPECT_FALSE(VexlInit_CreateTextureList(bank.data(), 0, nullptr, textures, CLASS_RENDER));
    // Asking for four shapes of a bank of two still succeeds; the slots beyond the bank become
    // null, and the list is then deleted with its full count.
    ASSERT_TRUE(VexlInit_CreateTextureList(bank.data(), 4, nullptr, textures, CLASS_RENDER));
    EXPECT_NE(textures[0], nullptr);
    EXPECT_NE(textures[1], nullptr);
    EXPECT_EQ(textures[2], nullptr);
    EXPECT_EQ(textures[3], nullptr);
    VexlInit_DeleteTextureList(textures, 4);

    // Names have four characters, so "sky" is filled up with a zero. Slots follow the order of the
    // names, not of the bank: sky is the bank's second shape but lands in slot 0, and the unknown
    // name leaves slot 1 null without making the call fail.
    const char* names[] = {"sky\0", "none"};
    ASSERT_TRUE(VexlInit_CreateTextureList(bank.data(), 2, names, textures, CLASS_RENDER));
    EXPECT_NE(textures[0], nullptr);
    EXPECT_EQ(textures[1], nullptr);
    VexlInit_DeleteTextureList(textures, 2);
}

}  // namespace vexlinit_test
