/*
 * Checks the driver profile page, the auto save and the load at program start against real files
 * in a work folder, with scripted answers in place of the player's. The fixture writes a small
 * layout, empties the save folder and names local player 0 "Driver"; a test then queues names and
 * answers and calls the code. Results are read back from three places: the recorded message boxes,
 * the files on disk and player 0's setup. Helpers that read or switch the page go through the open
 * screen, so Open has to run before them.
 */
#include "source/game_objects/fe/driverprofilescreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/driverprofile.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/profile.h"

namespace driverprofilescreen_test {

using namespace TextIds;

// The bounds are the same for each object, because the tests find widgets by tag and do not look
// at positions.
datakit::GuiObject Object(const std::string& tag, const std::string& className) {
    return datakit::GuiObject{tag, className, {{"GUI.mBounds", datakit::GuiRect(0, 0, 100, 20)}}, {}, {}, {}, {}};
}

// What the player saw and what the test answers.
struct ProfileShown {
    int id;
    std::string text;
    uint32_t style;
};

// Names and answers are queues taken from the front, so a test lists them in the order the code
// will ask. An answer of 2 is Yes and 3 is No; with no answer queued the box gets 2.
class DriverProfileScreenTest : public ListsIniEnv {
protected:
    DriverProfileScreenTest() : ListsIniEnv("") {}
    void SetUp() override {
        datakit::GuiObject page = Object("DriverProfile", "DriverProfileScreen");
        page.childrenFile = "DriverProfileKids.gui";
        page.children = {Object("<NEW>", "GButton"),  Object("<DELETE>", "GButton"), Object("<LOAD>", "GButton"),
                         Object("<SAVE>", "GButton"), Object("<CURRP>", "GText"),    Object("<DSTATS>", "GListBox"),
                         Object("<DPL>", "ToggleButton")};
        // The same page without its current-profile line.
        datakit::GuiObject bare = page;
        bare.instance = "DriverProfileBare";
        bare.childrenFile = "DriverProfileBareKids.gui";
        // Index 4 is "<CURRP>" in the list above (0 to 3 are the four buttons), so a change to
        // that order must change this number too.
        bare.children.erase(bare.children.begin() + 4);
        WriteLayouts({page, bare});
        ListsIniEnv::SetUp();
        saveFolder = Fs_MapPath(GetSaveDataPath());
        // The file helpers join folder and name by plain concatenation, so the folder has to end
        // in a slash.
        if (saveFolder.back() != '/') saveFolder += '/';
        // An empty folder per test matters: the number of profile files found decides whether the
        // chooser appears, and a leftover file would change that.
        std::filesystem::remove_all(saveFolder);
        Fs_MakeDirs(saveFolder.substr(0, saveFolder.size() - 1));
        // The profile name is also the file name, which is why later tests look for "Driver.sav".
        // The 26 includes the terminator, so at most 25 characters are stored.
        std::snprintf(rules->GetPlayerSetup(0)->mName, 26, "Driver");

        ProfilePrompts prompts;
        // Text without an ANSI form is recorded as an empty string, since building a std::string
        // from null is undefined.
        prompts.box = [this](int id, const GUIStr& text, uint32_t style) {
            shown.push_back({id, text.GetAnsi() ? text.GetAnsi() : "", style});
            if (answers.empty()) return 2;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        // An empty queue answers 3, a cancelled entry. That also ends a creation that keeps asking
        // after refused names.
        prompts.enterName = [this](GUIStr* name) {
            ++nameAsks;
            if (names.empty()) return 3;
            *name = GUIStr(names.front().c_str());
            names.pop_front();
            return 2;
        };
        // The offered list is recorded only when the chooser really runs, so a list that stays
        // empty after a clear shows it was skipped.
        prompts.choose = [this](const std::vector<std::string>& list, int* chosen) {
            offered = list;
            *chosen = pick;
            return 2;
        };
        Profile_SetPrompts(&prompts);
    }
    void TearDown() override {
        // The prompts capture this fixture, so they are taken out before anything they refer to
        // goes away.
        Profile_SetPrompts(nullptr);
        if (screen) GUI_Destroy(screen);
        ListsIniEnv::TearDown();
    }
    // Opens the full page or the one without "<CURRP>", gives the toggle eight pages with values 0
    // to 7 and lets pending events run. Boxes shown up to then are forgotten, so Ids starts empty
    // for the test's own calls; nameAsks keeps its count.
    DriverProfileScreen* Open(bool withCurrent = true) {
        screen = GUI_Create(GUI_InterfaceFile, withCurrent ? "DriverProfile" : "DriverProfileBare",
                            "DriverProfileScreen", nullptr);
        EXPECT_NE(screen, nullptr);
        auto* pages = static_cast<ToggleButton*>(screen->FindChild("<DPL>"));
        for (int page = 0; page < 8; ++page) pages->AddItem(GListItem(GUIStr("page"), uint32_t(page)));
        GUI_ProcessEvents();
        shown.clear();
        return static_cast<DriverProfileScreen*>(screen);
    }
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (const ProfileShown& s : shown) ids.push_back(s.id);
        return ids;
    }
    std::string Current() const {
        const GUIStr& text = screen->FindChild("<CURRP>")->GetText();
        return text.GetAnsi() ? text.GetAnsi() : "";
    }
    std::vector<std::string> StatLines() const {
        auto* list = static_cast<GListBox*>(screen->FindChild("<DSTATS>"));
        std::vector<std::string> lines;
        for (int i = 0; i < list->GetCount(); ++i) {
            const GUIStr& t = list->GetItemText(i, 0);
            lines.push_back(t.GetAnsi() ? t.GetAnsi() : "");
        }
        return lines;
    }
    // The refresh is called directly, so the statistics tests do not depend on the toggle's
    // notification reaching the page.
    void ShowPage(int page) {
        static_cast<ToggleButton*>(screen->FindChild("<DPL>"))->SetSelection(page);
        static_cast<DriverProfileScreen*>(screen)->RefreshStats();
    }
    // Write gets the game's own save path, while Read and Exists use the mapped folder. The string
    // is built from a range, so zero bytes in a profile image survive.
    void PutFile(const std::string& name, const datakit::Bytes& bytes) {
        Write((std::string(GetSaveDataPath()) + name).c_str(), std::string(bytes.begin(), bytes.end()));
    }
    std::string Read(const std::string& name) const { return ReadWholeFile(saveFolder + name); }
    bool Exists(const std::string& name) const { return access((saveFolder + name).c_str(), F_OK) == 0; }

    ScopedWorkDir dir{"driverprofile"};
    std::string saveFolder;
    GUI* screen = nullptr;
    std::vector<ProfileShown> shown;
    std::deque<int> answers;
    std::deque<std::string> names;
    std::vector<std::string> offered;
    // Index into the offered list that the chooser hands back.
    int pick = 0;
    int nameAsks = 0;
};

TEST_F(DriverProfileScreenTest, NamesThatLeaveTheFolderOrMatchOtherFilesAreRefused) {
    // Wildcards could match other files, and separators, colons and double dots could lead out of
    // the folder. A single dot is fine, as "r.2" below shows.
    for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "c:x", "a*", "a?", "tab\there", "q\"", "p|q"})
        EXPECT_FALSE(Profile_IsUsableName(bad)) << bad;
    // The byte 0xC5 is negative where char is signed, so a control character test on plain char
    // would wrongly refuse the last name.
    for (const char* good : {"Bob", "Ann Lee", "r.2", "\xC5sa"}) EXPECT_TRUE(Profile_IsUsableName(good)) << good;
}

TEST_F(DriverProfileScreenTest, CreatingAsksAgainAfterBadNamesThenSavesAndRecordsTheProfile) {
    DriverProfileScreen* page = Open();
    // The binding must survive the creation and the race count must not: a new profile keeps the
    // controls but starts its statistics at zero.
    rules->GetPlayerSetup(0)->mControllerSettings.mBindings[3].mWord = 0x1234567;
    rules->GetPlayerSetup(0)->mRacesPerType[0] = 9;
    // The first two names give the "not valid" box, the next two the "invalid characters" box, and
    // "Bob" is accepted: four refusals, then created and saved.
    names = {"", "*", "a/b", "..\\x", "Bob"};
    page->NewProfile();
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtNameNotValid, kTxtNameNotValid, kTxtInvalidCharacters,
                                       kTxtInvalidCharacters, kTxtProfCreat, kTxtProfSaved}));
    EXPECT_EQ(shown[1].style, uint32_t(MSGBOX_OK | MSGBOX_SOUND));
    EXPECT_EQ(Current(), "Bob");
    const PlayerSetup* now = rules->GetPlayerSetup(0);
    EXPECT_STREQ(now->mName, "Bob");
    EXPECT_STREQ(now->mDisplayName, "Bob");
    EXPECT_EQ(now->mControllerSettings.mBindings[3].mWord, 0x1234567u);
    EXPECT_EQ(now->mRacesPerType[0], 0);
    EXPECT_EQ(Read("Bob.sav").size(), size_t(DriverProfile::kImageSize));
    EXPECT_NE(Read("lastprof.ini").find("Bob"), std::string::npos);
}

TEST_F(DriverProfileScreenTest, AnExistingFileIsReplacedOnlyOnYesAndOnlyThatFile) {
    PutFile("Bob.sav", datakit::ProfileBuild({}));
    // Shares its first letters with "Bob", so a delete by prefix or pattern would take it as well.
    PutFile("Bobby.sav", datakit::ProfileBuild({}));
    DriverProfileScreen* page = Open();
    // "bob" already raises the question although the file is "Bob.sav", so the search ignores
    // case. No leads back to the name entry, and Yes to "Bob" replaces the file.
    names = {"bob", "Bob"};
    answers = {3, 2};  // No to the first, Yes to the second
    page->NewProfile();
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtDrivProfExist, kTxtDrivProfExist, kTxtProfCreat, kTxtProfSaved}));
    EXPECT_TRUE(Exists("Bobby.sav"));
    EXPECT_EQ(Current(), "Bob");
}

TEST_F(DriverProfileScreenTest, AFailedCreateRestoresThePreviousProfileAndEmptiesTheName) {
    DriverProfileScreen* page = Open();
    rules->GetPlayerSetup(0)->mRacesPerType[0] = 9;
    Fs_MakeDirs(saveFolder + "Bob.sav.tmp");  // the write cannot make its temporary file
    names = {"Bob"};
    page->NewProfile();
    // The "created" box comes before the write, so it appears even though the save then fails.
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtProfCreat, kTxtUnabSavProf}));
    EXPECT_EQ(Current(), "");
    EXPECT_STREQ(rules->GetPlayerSetup(0)->mName, "Driver");
    EXPECT_EQ(rules->GetPlayerSetup(0)->mRacesPerType[0], 9);
    EXPECT_FALSE(Exists("lastprof.ini"));
}

TEST_F(DriverProfileScreenTest, SaveWritesTheImageAndLoadAppliesItBack) {
    DriverProfileScreen* page = Open();
    PlayerSetup* p = rules->GetPlayerSetup(0);
    p->mRacesPerType[1] = 7;
    p->mTopSpeed = 55.5f;
    page->SaveProfile();
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtProfSaved}));
    const std::string bytes = Read("Driver.sav");
    ASSERT_EQ(bytes.size(), size_t(DriverProfile::kImageSize));
    // The expected image is built from the same live setup the page saved, so this must happen
    // before the setup is changed below.
    DriverProfile expected;
    expected.FillFrom(0);
    std::vector<uint8_t> image(DriverProfile::kImageSize);
    expected.Serialize(image.data());
    EXPECT_EQ(bytes, std::string(image.begin(), image.end()));

    // Cleared so that the 7 checked after loading can only have come from the file.
    p->mRacesPerType[1] = 0;
    shown.clear();
    page->LoadProfile();
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtProfLoad}));
    EXPECT_EQ(rules->GetPlayerSetup(0)->mRacesPerType[1], 7);
    EXPECT_EQ(Current(), "Driver");
}

TEST_F(DriverProfileScreenTest, ABadFileIsRefusedAndANewProfileOffered) {
    datakit::Bytes corrupt = datakit::ProfileBuild({});
    // One byte is inverted and the size stays the same, so the file is still listed and it is the
    // load that refuses it.
    corrupt[100] ^= 0xFF;
    datakit::ProfileRecord old;
    old.version = 221;
    for (const datakit::Bytes& bad : {corrupt, datakit::ProfileBuild(old)}) {
        PutFile("Bad.sav", bad);
        DriverProfileScreen* page = Open();
        rules->GetPlayerSetup(0)->mRacesPerType[1] = 4;
        // No declines the offered new profile; the default answer would go on to create one.
        answers = {3};
        page->LoadProfile();
        EXPECT_EQ(Ids(), (std::vector<int>{kTxtUnableToLoadProfile}));
        EXPECT_EQ(shown[0].style, uint32_t(MSGBOX_YESNO));
        EXPECT_EQ(rules->GetPlayerSetup(0)->mRacesPerType[1], 4);
        // Each round opens its own screen. The pointer is cleared so that TearDown does not
        // destroy it a second time.
        GUI_Destroy(screen);
        screen = nullptr;
    }
}

TEST_F(DriverProfileScreenTest, OnlyWholeProfileFilesAreListedAndTheChooserIsSkippedForOne) {
    DriverProfileScreen* page = Open();
    // None at all.
    page->DeleteProfile();
    answers = {3};
    page->LoadProfile();
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtNoProfilesFound, kTxtNoDrivProfFound}));

    // One good file and one of another size: no chooser, delete still asks (No first).
    PutFile("Ann.sav", datakit::ProfileBuild({}));
    // A file of 100 bytes counts towards found but is not listed, which gives 2 found and one
    // name.
    PutFile("Short.sav", datakit::Bytes(100, 0));
    int found = 0;
    EXPECT_EQ(DriverProfileScreen::ListProfileFiles(&found), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(found, 2);
    shown.clear();
    offered.clear();
    // No answer is queued, so the question gets the default 2, Yes, and the file goes.
    page->DeleteProfile();
    EXPECT_TRUE(offered.empty());
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtSurDeleteProfile, kTxtProfDel}));
    EXPECT_EQ(shown[0].style, uint32_t(MSGBOX_YESNO | MSGBOX_SECONDFIRST));
    EXPECT_FALSE(Exists("Ann.sav"));
    EXPECT_TRUE(Exists("Short.sav"));

    // Two: the chooser offers both and the pick decides.
    PutFile("Ann.sav", datakit::ProfileBuild({}));
    PutFile("Cid.sav", datakit::ProfileBuild({}));
    pick = 1;
    shown.clear();
    page->DeleteProfile();
    // Directory order is not fixed, so the checks below follow the offered list instead of
    // expecting "Cid" in second place. "Short.sav" is still in the folder and must not be offered.
    EXPECT_EQ(offered.size(), 2u);
    EXPECT_FALSE(Exists(offered[1] + ".sav"));
    EXPECT_TRUE(Exists(offered[0] + ".sav"));
    EXPECT_STREQ(rules->GetPlayerSetup(0)->mName, "Driver");  // the profile in memory stays
}

TEST_F(DriverProfileScreenTest, WithoutTheCurrentNameTheScreenCreatesAtOnceAndSaveAndLoadDoNothing) {
    names = {};  // the entry is cancelled
    DriverProfileScreen* page = Open(false);
    // The name entry was asked for while the page opened, before any method was called.
    EXPECT_EQ(nameAsks, 1);
    page->SaveProfile();
    page->LoadProfile();
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(Exists("Driver.sav"));
}

TEST_F(DriverProfileScreenTest, StatisticsPagesConvertSpeedsAndListNoneWhenEmpty) {
    ASSERT_NE(Open(), nullptr);
    PlayerSetup* p = rules->GetPlayerSetup(0);
    p->mTopSpeed = 10.0f;
    p->mDistance = 1000.0f;
    // With less than one whole second driven, an average that divides by whole seconds would
    // divide by zero.
    p->mTotals[2] = 59;  // under one second of driving
    // A setting of 1 shows speeds in KPH and 0 in MPH.
    rules->SetData(kOptionsHUDSpeedometer, 1);
    ShowPage(0);
    std::vector<std::string> lines = StatLines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[9], "kTxtTopSpeedCol text kTxtKPH text");
    EXPECT_EQ(lines[10], "kTxtAverageSpeed text kTxtKPH text");

    // Pages 1 to 4 list positive speeds only; a page without any shows the one line.
    ShowPage(1);
    EXPECT_EQ(StatLines(), (std::vector<std::string>{"kTxtNone text"}));
    p->mTopSpeedPerCar[0] = 10.0f;
    p->mTopSpeedPerCar[1] = -3.0f;
    // Of the three speeds only car 0's counts: -3 is not positive and index 38 is past the list,
    // so page 1 has one line.
    p->mTopSpeedPerCar[38] = 10.0f;  // beyond the listed cars
    rules->SetData(kOptionsHUDSpeedometer, 0);
    ShowPage(1);
    lines = StatLines();
    ASSERT_EQ(lines.size(), 1u);
    // A speed of 10 metres per second is about 22.4 miles per hour, shown as 22. Only the end of
    // the line is compared, because the car's name stands before the colon.
    EXPECT_NE(lines[0].find("kTxtColon text  22 kTxtMPH text"), std::string::npos) << lines[0];

    ShowPage(5);
    p->mZelmoraCareer[0].mStatus = 5;
    p->mZelmoraCareer[4].mStatus = 5;
    p->mZelmoraCareer[5].mStatus = 3;
    ShowPage(5);
    EXPECT_EQ(StatLines().size(), 4u);
}

TEST_F(DriverProfileScreenTest, AutoSaveAsksOnlyWhenSwitchedOffAndReportsAFailedWrite) {
    rules->SetData(kOptionsAutoSave, 0);
    answers = {3};
    // A declined save still returns true; only a failed write returns false.
    EXPECT_TRUE(ProfileAutoSave());
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtSavProgress}));
    EXPECT_FALSE(Exists("Driver.sav"));

    rules->SetData(kOptionsAutoSave, 1);
    shown.clear();
    EXPECT_TRUE(ProfileAutoSave());
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtProfSaved}));
    EXPECT_EQ(shown[0].style, uint32_t(MSGBOX_OK));
    EXPECT_EQ(Read("Driver.sav").size(), size_t(DriverProfile::kImageSize));

    // A folder with the temporary file's name makes the write fail, although "Driver.sav" was
    // written a moment ago.
    Fs_MakeDirs(saveFolder + "Driver.sav.tmp");
    shown.clear();
    EXPECT_FALSE(ProfileAutoSave());
    EXPECT_EQ(Ids(), (std::vector<int>{kTxtUnabSavProf}));
    EXPECT_EQ(shown[0].style, uint32_t(MSGBOX_OK | MSGBOX_SOUND));
}

TEST_F(DriverProfileScreenTest, TheLastProfileFileHoldsOneKey) {
    for (const char* name : {"Ann", "Bob", "Cid"}) WriteLastProfile(GUIStr(name));
    // Flushed before reading, so the check sees the file's final text and not an older state.
    IniCache_Flush();
    const std::string text = Read("lastprof.ini");
    EXPECT_NE(text.find("[lastprof]"), std::string::npos) << text;
    EXPECT_NE(text.find("prof=Cid"), std::string::npos) << text;
    size_t keys = 0;
    // Adds 1 for each equals sign: three writes must leave one key, replaced and not appended.
    for (char c : text) keys += c == '=';
    EXPECT_EQ(keys, 1u) << text;
}

TEST_F(DriverProfileScreenTest, TheLastProfileLoadsAtStartAndAnythingElseKeepsTheDefault) {
    datakit::ProfileRecord saved;
    // The amount marks the file: 9 afterwards means the profile was really applied, 0 that it was
    // not.
    saved.money = 9;
    PutFile("Ann.sav", datakit::ProfileBuild(saved));
    datakit::Bytes corrupt = datakit::ProfileBuild(saved);
    corrupt[100] ^= 0xFF;
    PutFile("Bad.sav", corrupt);
    struct Case {
        const char* lastprof;  // the file's text, null for no file
        bool loads;
    } cases[] = {
        {nullptr, false},
        {"[lastprof]\nprof=\n", false},
        {"[lastprof]\nprof=Gone\n", false},
        {"[lastprof]\nprof=Bad\n", false},
        // A name from the file never reaches another folder.
        {"[lastprof]\nprof=../Ann\n", false},
        {"[lastprof]\nprof=Ann\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastprof ? c.lastprof : "no file");
        // The cache is flushed before the file is removed and rewritten, so one case's text cannot
        // carry over into the next.
        IniCache_Flush();
        std::remove((saveFolder + "lastprof.ini").c_str());
        if (c.lastprof) PutFile("lastprof.ini", datakit::Bytes(c.lastprof, c.lastprof + std::strlen(c.lastprof)));
        PlayerSetup* p = rules->GetPlayerSetup(0);
        // All cases share one player setup, so the name and the total are put back by hand before
        // each load.
        std::snprintf(p->mName, sizeof p->mName, "Driver");
        p->mRaceTotals[2] = 0;
        EXPECT_EQ(AutoLoadLastProfile(nullptr), c.loads);
        EXPECT_STREQ(p->mName, c.loads ? "Ann" : "Driver");
        if (c.loads) {
            EXPECT_STREQ(p->mDisplayName, "Ann");
        }
        EXPECT_EQ(p->GetMoney(), c.loads ? 9 : 0);
    }
}

}  // namespace driverprofilescreen_test
