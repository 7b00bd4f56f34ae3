/*
 * Drives the options screen and its graphics and audio pages through real widgets: layouts are
 * written to disk, a screen is opened by name, and the test then changes fields, toggles, sliders
 * or focus and runs an idle pass where the page needs one. Outcomes are read back from the
 * widgets, the global settings, the saved settings file and a list of traced calls. One base
 * fixture owns the open screen and the recorders. The graphics and audio fixtures build on it,
 * saving the globals they change and putting them back afterwards.
 */
#include "source/game_objects/fe/optionsscreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gscrollbar.h"
#include "pc/tarn/devinfo.h"
#include "port/win/window.h"
#include "source/game_objects/fe/gameoptions.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/tz2credits.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guimsgbox.h"
#include "tools/datakit/lib/guioptions.h"

namespace optionsscreen_test {

using namespace TextIds;

TEST(GameOptionsTest, DefaultsAndTheWordsTheSetUpFieldsReach) {
    GameOptions options;
    int32_t words[43];
    // The whole structure is copied as 43 words of four bytes, so a field added to or taken from
    // GameOptions stops the build here.
    static_assert(sizeof words == sizeof options);
    std::memcpy(words, &options, sizeof words);
    // Words 1 to 3 are not checked, and word 0 has its own check below. Word 13 lies between the
    // two ranges that expect 1 and so expects 0, as do 28, 29 and 35 to 42.
    for (int w = 4; w <= 42; ++w) {
        int32_t expected = 0;
        if ((w >= 4 && w <= 11) || (w >= 30 && w <= 34)) expected = 100;
        if (w == 12 || (w >= 14 && w <= 27)) expected = 1;
        EXPECT_EQ(words[w], expected) << "word " << w;
    }
    EXPECT_EQ(words[0], 0);

    // The words profile files keep: each field must land on its own word.
    GameRules rules;
    // Pairs a field id with the index of the 32-bit word that must hold its value.
    const struct {
        int field, word;
    } cases[] = {{kLanguage, 0},         {kOptionsAudioSfxVolume, 6}, {kAudioMode, 12}, {kOptionsHUDSpeedometer, 13},
                 {kOptionsSplitScreenType, 22}, {kOptionsJumpCam, 23}, {kOptionsP1Vib, 24}, {kOptions360Cam, 25},
                 {kOptionsP2Vib, 26},    {kOptionsAutoSave, 27},     {kOptionsFFBStickVolume, 30}};
    for (const auto& c : cases) {
        // The value carries the word's own number, so word 6 must read 1006 and word 12 must read
        // 1012. A value left by an earlier row can't pass for this one.
        rules.SetData(c.field, 1000 + c.word);
        std::memcpy(words, rules.GetDetailSettings(), sizeof words);
        EXPECT_EQ(words[c.word], 1000 + c.word) << "field " << c.field;
    }
}

// The numbers under <OPTPAGES> are the values of the view field and must follow the page order of
// the options view: 6 is the credits page in both.
const char kListsIni[] =
    "[<OPTPAGES>]\nkTxtCustomizeConfigPlayer1=0\nkTxtAdjustAudio=1\nkTxtCustGraphics=2\nkTxtAdjustHUD=3\n"
    "kTxtAdjustOptions=4\nkTxtCurrentDriverStats=5\nkTxtKRVCredits=6\nkTxtDeadZone=7\nkTxtForceFeedback=8\n"
    "[<AUDIO_MODE>]\nStereo=1\nMono=2\nSurround=3\n[<ON_OFF>]\nkTxtOff=0\nkTxtOn=1\n";

// The demo data's options screen, its pages and dialogs, with the message boxes.
class OptionsPagesTest : public ListsIniEnv {
protected:
    OptionsPagesTest() : ListsIniEnv(kListsIni) {}
    // The layout files are on disk before the base set-up runs. The call hook goes in last, so the
    // list doesn't hold calls made by the base set-up.
    void SetUp() override {
        std::vector<datakit::GuiObject> layouts = datakit::GuiOptionPages();
        datakit::GuiOptionsLayouts(&layouts);
        std::vector<datakit::GuiObject> dialogs = datakit::GuiMessageBoxes();
        for (auto& d : datakit::GuiOptionsDialogs()) dialogs.push_back(d);
        WriteLayouts(layouts);
        WriteLayouts(dialogs, "system\\GDialogs.gui");
        ListsIniEnv::SetUp();
        // Each box is answered with 2 at once and its id is noted, so no test waits for a player
        // and the boxes shown can be compared afterwards.
        prompts.box = [this](int id, const GUIStr&, uint32_t) {
            shown.push_back(id);
            return 2;
        };
        Profile_SetPrompts(&prompts);
        // An entry is the name, a space and the argument, such as "AudioClc_PlayFESound 66". The
        // checks below compare with exactly this form.
        CallTrace_SetHook([this](const char* name, int argument) { calls.push_back(name + (" " + std::to_string(argument))); });
    }
    // The hook captures the fixture and the prompts are one of its members, so both are unhooked
    // before the fixture goes. Calls made while the screen closes here are therefore not recorded.
    void TearDown() override {
        CallTrace_SetHook({});
        Profile_SetPrompts(nullptr);
        OptionsScreen::SetLoadingBox(nullptr);
        if (screen) GUI_Destroy(screen);
        ListsIniEnv::TearDown();
    }
    // The new pointer replaces the one in the fixture, which TearDown destroys. A test that opens
    // a second screen must destroy the first itself. Events are processed before returning, so the
    // test sees the screen after its first updates.
    GUI* Open(const char* instance, const char* className) {
        screen = GUI_Create(GUI_InterfaceFile, instance, className, nullptr);
        EXPECT_NE(screen, nullptr);
        GUI_ProcessEvents();
        return screen;
    }
    // The whole entry must match, name and argument.
    bool Called(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
    // Counts entries that begin with the text: a bare name counts the calls whatever their
    // argument, while a name with its argument narrows the count.
    int CountCalls(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    ScopedWorkDir dir{"optionspages"};
    GUI* screen = nullptr;
    ProfilePrompts prompts;
    std::vector<int> shown;
    std::vector<std::string> calls;
};

// A global, because the loading box is a plain function pointer and a lambda that captures a local
// counter would not convert to one.
int gLoadingBoxes = 0;

// The language is compared with the one the screen noted, not watched for writes: going to 3 and
// back to 0 ends where it began and shows no box.
TEST_F(OptionsPagesTest, LeavingShowsTheLoadingTextOnlyForAChangedLanguage) {
    OptionsScreen::SetLoadingBox([] { ++gLoadingBoxes; });
    const struct {
        const char* what;
        std::vector<int> languages;
        int boxes;
    } cases[] = {{"unchanged", {}, 0}, {"changed and back", {3, 0}, 0}, {"changed", {3}, 1}};
    for (const auto& c : cases) {
        // Set before the screen is opened, since the screen notes the language when it is made.
        rules->SetData(kLanguage, 0);
        gLoadingBoxes = 0;
        Open("Options", "OptionsScreen");
        for (int language : c.languages) rules->SetData(kLanguage, language);
        // For the changed row this exit shows the box and takes 3 as the language last seen, so
        // the second exit compares 3 with 3.
        screen->Exit(5);
        EXPECT_EQ(gLoadingBoxes, c.boxes) << c.what;
        // A second exit has nothing new to take up.
        screen->Exit(5);
        EXPECT_EQ(gLoadingBoxes, c.boxes) << c.what;
        GUI_Destroy(screen);
        // Cleared so that TearDown doesn't destroy the same screen again after the last row.
        screen = nullptr;
    }
    // The real box draws its text once and ends by itself.
    OptionsScreen::SetLoadingBox(nullptr);
    rules->SetData(kLanguage, 0);
    Open("Options", "OptionsScreen");
    rules->SetData(kLanguage, 3);
    screen->Exit(5);
    EXPECT_EQ(static_cast<OptionsScreen*>(screen)->GetLanguage(), 3);
    rules->SetData(kLanguage, 0);
}

TEST_F(OptionsPagesTest, TheArrowKeysSetTheCreditsSpeedUntilReleased) {
    // Written before opening, so the view builds the credits page as it begins. Written later, the
    // page would come only with an idle pass.
    rules->SetData(kOptionsView, 6);
    Open("Options", "OptionsScreen");
    GUI* selector = screen->FindChild("<OPTTAB>");
    ASSERT_NE(screen->FindChild("<VIEW>"), nullptr);
    GUI* page = screen->FindChild("<VIEW>")->FindChild("Credits");
    ASSERT_NE(page, nullptr);
    auto* credits = static_cast<TZ2Credits*>(page->FindChild("<credits>"));
    ASSERT_NE(credits, nullptr);
    // The steps run in order on one scroller and each starts from the speed the last one left. Key
    // 30 is not an arrow: pressing or releasing it keeps the fast speed set by 208, and only
    // releasing 208 brings back the normal one.
    const struct {
        uint32_t (*handler)(GUI*, int, int, int);
        int key;
        float speed;
    } steps[] = {
        {Options_ScrollCredits, 208, credits->mFFwd},      {Options_ScrollCredits, 30, credits->mFFwd},
        {Options_RestoreScrollCredits, 30, credits->mFFwd}, {Options_RestoreScrollCredits, 208, credits->mDelta},
        {Options_ScrollCredits, 200, credits->mRev},       {Options_RestoreScrollCredits, 200, credits->mDelta},
    };
    for (const auto& s : steps) {
        // The page selector is passed because the handlers look for the view beside the widget
        // they are given.
        s.handler(selector, 0, s.key, 0);
        EXPECT_EQ(credits->GetSpeed(), s.speed) << s.key;
    }
    // Without the credits page the handlers find nothing to change.
    EXPECT_EQ(Options_ScrollCredits(screen, 0, 208, 0), 0u);
}

// Turning to another page restarts the ticker with the page's text; the messages of the page
// before would go on scrolling (every page said "Audio").
TEST_F(OptionsPagesTest, ANewPageRestartsTheTickerWithItsText) {
    rules->SetData(kOptionsView, 1);
    Open("Options", "OptionsScreen");
    auto* ticker = static_cast<MTicker*>(screen->FindChild("<FOCUS_STATE>"));
    ASSERT_NE(ticker, nullptr);
    static_cast<OptionsScreen*>(screen)->SetFocusText(kTxtAdjustHUD);
    // Pending and active messages are added up because one may already have moved to the scrolling
    // line. The sum is kTickerRepeats; a text merely added to the page's own would give more than
    // 4.
    ASSERT_EQ(ticker->GetPendingCount() + ticker->GetActiveCount(), 4u);
    for (uint32_t i = 0; i < ticker->GetPendingCount(); ++i)
        EXPECT_STREQ(ticker->GetPending(i)->mText.GetAnsi(), "kTxtAdjustHUD text");
}

TEST_F(OptionsPagesTest, AFocusedWidgetRestartsTheTickerWithItsText) {
    rules->SetData(kOptionsView, 3);
    Open("Options", "OptionsScreen");
    auto* ticker = static_cast<MTicker*>(screen->FindChild("<FOCUS_STATE>"));
    ASSERT_NE(ticker, nullptr);
    OptionsScreen::UpdateDisplayData(screen->FindChild("<OPTTAB>"), GEVENT_FOCUSSET, 0, 0);
    EXPECT_EQ(ticker->GetPendingCount() + ticker->GetActiveCount(), 4u);
    // The second call must replace the four messages of the first; adding to them would give 8.
    OptionsScreen::UpdateDisplayData(screen->FindChild("<OPTTAB>"), GEVENT_FOCUSSET, 0, 0);
    EXPECT_EQ(ticker->GetPendingCount() + ticker->GetActiveCount(), 4u);
}

// ---- graphics ----------------------------------------------------------------------------------

struct Mode {
    int w, h, bits;
};

// Joins the entries with "|", so a single comparison checks the texts, their number and their
// order. An entry without text adds an empty part.
std::string Texts(ToggleButton* toggle) {
    std::string all;
    for (int i = 0; i < toggle->GetCount(); ++i) {
        GUIStr text = toggle->GetItemText(i, 0);
        text.MakeNarrow();
        all += std::string(i ? "|" : "") + (text.GetAnsi() ? text.GetAnsi() : "");
    }
    return all;
}
// A row's index is the mode number used throughout the tests: 3 and 4 are 1024 x 768 at 16 and 32
// bits, 6 is 1280 x 1024 at 32. Inserting a row shifts the numbers the tests expect.
const Mode kModes[] = {{320, 240, 16},   {640, 480, 16},   {640, 480, 32},   {1024, 768, 16},  {1024, 768, 32},
                       {1280, 1024, 16}, {1280, 1024, 32}, {1600, 1200, 16}, {1600, 1200, 32}};

// Gives the page a known mode table, adapter and settings, so the lists it offers don't depend on
// the machine running the test.
class GraphicsPageTest : public OptionsPagesTest {
protected:
    void SetUp() override {
        OptionsPagesTest::SetUp();
        // Clears the entries after the nine filled below as well, which leaves their used mark at
        // 0.
        std::memset(table.get(), 0, sizeof(DEVINFO));
        for (size_t i = 0; i < std::size(kModes); ++i) {
            DEVINFO_MODE& m = table->modes[i];
            m.used = 1;
            m.width = uint32_t(kModes[i].w);
            m.height = uint32_t(kModes[i].h);
            m.format = kModes[i].bits == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        }
        // The check accepts any mode, so what is missing from a list was left out by the page's
        // own rules.
        RenderCapabilities::SetModeSource(table.get(), [](int32_t, int32_t, int32_t, bool) { return true; });
        saved = gRenderCaps;
        adapterWas = gRenderAdapter;
        gRenderAdapter = &adapter;
        adapter.mAdapterId = 0x10020001;
        gRenderCaps.mCanRunWindowed = 1;
        gRenderCaps.mFullscreen = 1;
        gRenderCaps.mLimitResolution = 1;
        gRenderCaps.mGammaScale = 1.2f;
        UseMode(true, 4);
        UseMode(false, 4);
        // A file left over from before would defeat the check that merely opening the page saves
        // nothing.
        std::remove(SettingsPath().c_str());
    }
    // The screen is destroyed while the table and adapter it was opened with are still in place,
    // and the null pointer makes the base skip it. The globals must then let go of the table and
    // the adapter, which are members of this fixture.
    void TearDown() override {
        if (screen) GUI_Destroy(screen);
        screen = nullptr;
        gRenderCaps = saved;
        gRenderAdapter = adapterWas;
        RenderCapabilities::SetModeSource(nullptr, nullptr);
        Win_ResetDesktop();
        // The saved settings would give every later start in this folder the page's last mode.
        std::remove(SettingsPath().c_str());
        OptionsPagesTest::TearDown();
    }
    // Index, depth and size come from the same row of kModes, so the block never describes a mode
    // that the table doesn't have.
    void UseMode(bool frontEnd, int index) {
        RenderModeBlock& b = gRenderCaps.Block(frontEnd);
        b = {index, kModes[index].bits, 24, 8, kModes[index].w, kModes[index].h};
    }
    // The cast is unchecked: the tag must belong to a toggle on the open screen.
    ToggleButton* Toggle(const char* tag) const { return static_cast<ToggleButton*>(screen->FindChild(tag)); }
    GSliderBar* Slider(const char* tag) const { return static_cast<GSliderBar*>(screen->FindChild(tag)); }
    static std::string SettingsPath() { return Fs_MapPath((std::string(GetSaveDataPath()) + "\\rendercaps.ini").c_str()); }
    static std::string SettingsFile() { return ReadWholeFile(SettingsPath()); }

    std::unique_ptr<DEVINFO> table = std::make_unique<DEVINFO>();
    RenderCapabilities saved;
    RenderAdapter adapter;
    RenderAdapter* adapterWas = nullptr;
};

// The first four rows list sizes at the depth in use. The limit drops 1600 x 1200, and for the
// first adapter 1280 x 1024 too. 320 x 240 appears only while it is the mode in use. The window
// row offers just the sizes smaller than the desktop.
TEST_F(GraphicsPageTest, TheListsOfferWhatTheCardAndTheWindowAllow) {
    const struct {
        const char* what;
        uint32_t adapterId;
        int limit, fullscreen, mode;
        const char* resolutions;
        const char* depths;
        bool depthEnabled, brightness;
    } cases[] = {
        {"limited card", 0x10DE0020, 1, 1, 4, "640 x 480|1024 x 768", "kTxtColorDepthVari text|kTxtColorDepthVari text", true, true},
        {"other card", 0x10020001, 1, 1, 4, "640 x 480|1024 x 768|1280 x 1024", "", true, true},
        {"no limit", 0x10DE0020, 0, 1, 4, "640 x 480|1024 x 768|1280 x 1024|1600 x 1200", "", true, true},
        {"small mode in use", 0x10020001, 1, 1, 0, "320 x 240|640 x 480|1024 x 768|1280 x 1024", "", true, true},
        {"window", 0x10020001, 1, 0, 4, "640 x 480|1024 x 768", "kTxtColorDepthVari text", false, false},
    };
    // The window row depends on this size and depth; TearDown resets the desktop.
    Win_SetDesktopMode(1280, 1024, 32);
    for (const auto& c : cases) {
        adapter.mAdapterId = c.adapterId;
        gRenderCaps.mLimitResolution = c.limit;
        gRenderCaps.mFullscreen = c.fullscreen;
        UseMode(false, c.mode);
        Open("Graphics", "GraphicsScreen");
        EXPECT_EQ(Texts(Toggle("<SCREEN_RES>")), c.resolutions) << c.what;
        // An entry's data is the mode number, not its place in the list: in the second row mode 4
        // is the entry at place 1.
        EXPECT_EQ(Toggle("<SCREEN_RES>")->GetSelectedData(), c.mode) << c.what;
        // An empty text in the table means that the depth list isn't compared for that row.
        if (*c.depths) {
            EXPECT_EQ(Texts(Toggle("<COLOR_DEPTH>")), c.depths) << c.what;
        }
        EXPECT_EQ(Toggle("<COLOR_DEPTH>")->IsEnabled(), c.depthEnabled) << c.what;
        EXPECT_EQ(Slider("<BRITE>")->IsEnabled(), c.brightness) << c.what;
        GUI_Destroy(screen);
        screen = nullptr;
    }
    // In a window the one depth is the desktop's, and it becomes the chosen one.
    EXPECT_EQ(gRenderCaps.Block(false).BDepth, 32);
    // Filling the lists is no choice of the player's: nothing was saved.
    EXPECT_FALSE(Called("VexlInit_ChangeDisplayMode 1"));
    EXPECT_EQ(SettingsFile(), "");
}

TEST_F(GraphicsPageTest, AResolutionIsSavedAtOnceAndADepthChangeSetsTheDisplayUpAgain) {
    Open("Graphics", "GraphicsScreen");
    // The slider counts in hundredths: the gamma scale of 1.2 from SetUp shows as 120.
    EXPECT_EQ(Slider("<BRITE>")->GetPos(), 120);
    ToggleButton* res = Toggle("<SCREEN_RES>");
    // FindData turns a mode number into the place in the list. At 32 bits the limited list holds
    // modes 2, 4 and 6, so this picks place 2.
    res->SetSelection(res->FindData(6));  // 1280 x 1024 at 32 bits
    EXPECT_EQ(gRenderCaps.Block(false).ScreenModeIndex, 6);
    EXPECT_EQ(gRenderCaps.Block(false).Width, 1280);
    EXPECT_FALSE(Called("VexlInit_ChangeDisplayMode 1"));
    EXPECT_NE(SettingsFile().find("Width=1280"), std::string::npos);

    // Nothing chosen in a field: a selection does nothing.
    gGraphicsColorDepth = -1;
    res->SetSelection(res->FindData(4));
    EXPECT_EQ(gRenderCaps.Block(false).ScreenModeIndex, 6);

    // Drops the calls so far, so the count below covers the depth change alone.
    calls.clear();
    ToggleButton* depth = Toggle("<COLOR_DEPTH>");
    depth->SetSelection(depth->FindData(16));
    EXPECT_EQ(CountCalls("VexlInit_ChangeDisplayMode"), 1);
    // The front end's block follows the new depth too, not just the one the page edits.
    EXPECT_EQ(gRenderCaps.Block(true).BDepth, 16);
    // The mode of the size last chosen (field 29 said 1024 x 768) at the new depth.
    EXPECT_EQ(gRenderCaps.Block(false).BDepth, 16);
    // The refused selection still moved the toggle to mode 4, 1024 x 768 at 32 bits, while the
    // block stayed at 6. The same size at 16 bits is mode 3.
    EXPECT_EQ(gRenderCaps.Block(false).ScreenModeIndex, 3);
    EXPECT_EQ(Texts(res), "640 x 480|1024 x 768|1280 x 1024");
    EXPECT_EQ(res->GetSelectedData(), 3);

    calls.clear();
    Slider("<BRITE>")->SetPos(80);
    // Setting the position alone isn't relied on to tell the page, so the change event is sent by
    // hand. 80 hundredths give the gamma scale 0.8.
    Slider("<BRITE>")->SendEvent(SLEVENT_SLIDERCHANGED, 0, 0);
    EXPECT_FLOAT_EQ(gRenderCaps.mGammaScale, 0.8f);
    screen->Exit(5);
    // Read after the exit, when the new gamma scale must be in the file along with the other keys.
    const std::string file = SettingsFile();
    for (const char* key : {"Fullscreen=", "LimitResolution=", "GammaScale=0.8", "MipMap=", "ScreenModeIndex=", "BDepth=16",
                            "ZDepth=", "Stencil=", "Width=", "Height="})
        EXPECT_NE(file.find(key), std::string::npos) << key;
    EXPECT_TRUE(Called("LOD::LoadLevelSettings 0"));
}

// Starting at 1, position 2 is accepted silently. Position 3 is refused: the slider and the field
// stay at 2, with one message and one sound for the two moves.
TEST_F(GraphicsPageTest, DetailAboveWhatTheCardAllowsIsRefused) {
    adapter.mFlags[1] = 0;  // track detail up to 2
    rules->SetData(kOptionsGraphicsTrackDetail, 1);
    Open("Graphics", "GraphicsScreen");
    GSliderBar* track = Slider("<TRACK_DETAIL>");
    for (int position : {2, 3}) {
        track->SetPos(position);
        track->SendEvent(SLEVENT_SLIDERCHANGED, 0, 0);
    }
    EXPECT_EQ(track->GetPos(), 2);
    EXPECT_EQ(rules->GetData(kOptionsGraphicsTrackDetail), 2);
    EXPECT_EQ(shown, std::vector<int>{kTxtNoVideoHWSupport});
    EXPECT_EQ(CountCalls("AudioClc_PlayFESound 66"), 1);
}

// ---- audio -------------------------------------------------------------------------------------

class AudioPageTest : public OptionsPagesTest {
protected:
    void SetUp() override {
        OptionsPagesTest::SetUp();
        active = gAudioActive;
        lists = gAudioNumPlaylists;
        playlist = gAudioPlaylist;
        musicVolume = gAudioVolumes[kVolumeMusic];
        // A full music volume leaves the difference between the levels to the two fields the test
        // sets.
        gAudioVolumes[kVolumeMusic] = 100;
        // The focus flag belongs to the class, not to a page, so an earlier test could have left
        // it set.
        AudioScreen::SetRaceMusicFocused(false);
    }
    void TearDown() override {
        gAudioActive = active;
        gAudioNumPlaylists = lists;
        gAudioPlaylist = playlist;
        gAudioVolumes[kVolumeMusic] = musicVolume;
        OptionsPagesTest::TearDown();
    }
    // Searches from the newest call back. The name and its space take 20 characters, so the rest
    // is the level; -1 means that none was set.
    int LastLevel() const {
        for (auto c = calls.rbegin(); c != calls.rend(); ++c)
            if (c->rfind("Audio_SetMusicLevel ", 0) == 0) return std::stoi(c->substr(20));
        return -1;
    }
    bool active = false;
    int lists = 0, playlist = 0, musicVolume = 0;
};

TEST_F(AudioPageTest, TheFocusedMusicSliderPicksTheMusicLevelHeard) {
    gAudioActive = true;
    rules->SetData(kOptionsAudioMenuMusicVolume, 100);
    rules->SetData(kOptionsAudioRaceMusicVolume, 20);
    auto* page = static_cast<AudioScreen*>(Open("Audio", "AudioScreen"));
    // The level is sent in the idle pass, so each change of focus needs one before the level is
    // read.
    page->OnIdle(1);
    const int menu = LastLevel();
    AudioScreen_SetFocusRace(screen->FindChild("<RACE_MUSIC_VOLUME>"), GEVENT_FOCUSSET, 0, 0);
    page->OnIdle(1);
    const int race = LastLevel();
    // Only the order is checked: the fields hold 20 and 100, and the scale of the level sent is
    // left open.
    EXPECT_LT(race, menu);
    GUI_Destroy(screen);
    screen = nullptr;
    EXPECT_EQ(LastLevel(), menu) << "leaving goes back to the menu music's level";
    // The flag outlives the page.
    EXPECT_TRUE(AudioScreen::IsRaceMusicFocused());
    AudioScreen_SetFocusMenu(nullptr, GEVENT_FOCUSSET, 0, 0);
    EXPECT_FALSE(AudioScreen::IsRaceMusicFocused());

    // Without audio nothing changes volume.
    gAudioActive = false;
    // Without this, the search would find a level from the first half of the test.
    calls.clear();
    page = static_cast<AudioScreen*>(Open("Audio", "AudioScreen"));
    page->OnIdle(1);
    EXPECT_EQ(LastLevel(), -1);
}

// Entry 0 is the general "on" text and the playlists follow from 1, so playlist 1 is Road and 2 is
// Night. With no playlists the toggle is hidden.
TEST_F(AudioPageTest, TheMusicToggleNumbersEntriesAsTheAudioSystemDoes) {
    gAudioActive = false;
    gAudioNumPlaylists = 0;
    Open("Audio", "AudioScreen");
    EXPECT_FALSE(screen->FindChild("<MUSIC_TYPE>")->IsVisible());
    GUI_Destroy(screen);

    Write((std::string(GetSaveDataPath()) + "playlist.ini").c_str(),
          "[playlists]\nnumber=2\n[playlist0]\nname=Road\n[playlist1]\nname=Night\n");
    gAudioNumPlaylists = 2;
    gAudioPlaylist = 1;
    auto* page = static_cast<AudioScreen*>(Open("Audio", "AudioScreen"));
    auto* music = static_cast<ToggleButton*>(screen->FindChild("<MUSIC_TYPE>"));
    EXPECT_TRUE(music->IsVisible());
    EXPECT_EQ(Texts(music), "kTxtOn text|Road|Night");
    EXPECT_EQ(music->GetSelectedData(), 1);
    EXPECT_EQ(page->GetShownPlaylist(), 1);
    // Audio is switched on only now, so the change of playlist in the next idle pass has something
    // to act on.
    gAudioActive = true;
    music->SetSelection(2);
    page->OnIdle(1);
    EXPECT_EQ(gAudioPlaylist, 2);
    EXPECT_EQ(page->GetShownPlaylist(), 2);
    EXPECT_TRUE(Called("Audio::PlayMusicTrack -1"));
}

// The page compares the mode with the last one it took up, once per idle pass. From 1 to 2 and
// back to 1 gives no restart; from 1 over 2 to 3 gives one, and the second pass finds nothing new.
TEST_F(AudioPageTest, TwoModeChangesBetweenFramesRestartTheAudioOnce) {
    gAudioActive = true;
    rules->SetData(kAudioMode, 1);
    auto* page = static_cast<AudioScreen*>(Open("Audio", "AudioScreen"));
    rules->SetData(kAudioMode, 2);
    rules->SetData(kAudioMode, 1);
    page->OnIdle(1);
    EXPECT_EQ(CountCalls("Audio::RestartOutput"), 0);
    rules->SetData(kAudioMode, 2);
    rules->SetData(kAudioMode, 3);
    page->OnIdle(1);
    page->OnIdle(1);
    EXPECT_EQ(CountCalls("Audio::RestartOutput"), 1);
    rules->SetData(kAudioMode, 1);
}

}  // namespace optionsscreen_test
