/*
 * Checks the track selection screen against a layout, a track list and a tracks table written into
 * a work directory. The fixture writes these files before the base environment starts, opens the
 * tracks in the player's profile and replaces the profile's message box with a lambda that records
 * the text id and returns a preset answer. Tests set rules and profile, open the screen, pick
 * tracks by value and try to leave with exit code 4 for Next or 5 for Back. Results are read back
 * from the rules, the profile and the widgets.
 */
#include "source/game_objects/fe/trackselect.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <string>
#include <vector>

#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/imgwheel.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/spokenevents_test.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/typespinctl.h"
#include "source/game_objects/track/trackmanager.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/speech.h"
#include "tools/datakit/lib/trackfiles.h"

namespace trackselect_test {

using namespace TextIds;

// Works on a copy because MakeNarrow changes the string in place. A null narrow pointer becomes an
// empty string, since a std::string must not be built from null.
std::string Ansi(const GUIStr& text) {
    GUIStr copy(text);
    copy.MakeNarrow();
    return copy.GetAnsi() ? copy.GetAnsi() : "";
}

TEST(TrackSelectChoice, TheRememberedChoiceSplitsIntoTrackAndDirectionAndStrayValuesFallBack) {
    // A choice packs both parts as track * 4 + direction: 37 gives 37 / 4 = 9 and 37 % 4 = 1. With
    // twelve tracks 47 is the last valid value, so 48, negative and huge values come back as track
    // 0, direction 0.
    const struct {
        int choice, track, direction;
    } cases[] = {{37, 9, 1}, {0, 0, 0}, {47, 11, 3}, {48, 0, 0}, {-5, 0, 0}, {100000, 0, 0}};
    for (const auto& c : cases) {
        // Starting from -1 shows that both outputs are written even when the choice is rejected.
        int track = -1, direction = -1;
        TrackSelect_SplitChoice(c.choice, &track, &direction);
        EXPECT_EQ(track, c.track) << c.choice;
        EXPECT_EQ(direction, c.direction) << c.choice;
    }
}

// The track list, the tracks table and the commentator speak of a track by one name: its text.
TEST(TrackSelectChoice, TheCommentatorNamesEachDemoTrackAsTheScreensDo) {
    const std::vector<std::string> texts = datakit::DemoTexts();
    const std::vector<std::string> lines = datakit::DemoTrackDescriptions();
    ASSERT_EQ(lines.size(), 4u);
    for (size_t t = 0; t < lines.size(); ++t) {
        // The text ids of the track names follow one another in track order, so t counts on from
        // the first. The full stop belongs to the compared prefix, so a longer name with the same
        // beginning does not pass.
        const std::string name = texts[kTxtEngCoastalParklands + t] + ".";
        EXPECT_EQ(lines[t].compare(0, name.size(), name), 0) << lines[t];
    }
}

// Entry n carries the value n, so in these tests a list index and a track number are the same.
const char* const kTrackIni = "[<TRACKS>]\nT0=0\nT1=1\nT2=2\nT3=3\nT4=4\nT5=5\nT6=6\nT7=7\nT8=8\nT9=9\nT10=10\nT11=11\n";

// Builds one widget description with fixed bounds. Extra members go in after the bounds, and the
// caller fills in children itself.
datakit::GuiObject Kid(const std::string& tag, const std::string& className, datakit::GuiKeys members = {}) {
    datakit::GuiObject object{tag, className, {{"GUI.mBounds", datakit::GuiRect(0, 0, 100, 20)}}, {}, {}, {}, {}};
    for (auto& m : members) object.members.push_back(m);
    return object;
}

class TrackSelectTest : public ListsIniEnv {
protected:
    TrackSelectTest() : ListsIniEnv(kTrackIni) {}
    void SetUp() override {
        datakit::GuiObject screen = Kid("TrackSelect", "TrackSelectScreen");
        // The <TRACKS> list type ties this control to the section in kTrackIni.
        datakit::GuiObject spin = Kid("<trackselect>", "TypeSpinCtl", {{"TypeSpinCtl.m_listtype", "<TRACKS>"}});
        spin.childrenFile = "TrackSpinKids.gui";
        spin.children = {Kid("<t0>", "GText")};
        datakit::GuiObject tourn = Kid("TournTrax", "GWidget");
        tourn.childrenFile = "TournTraxKids.gui";
        tourn.children = {Kid("list", "GListBox")};
        screen.childrenFile = "TrackSelectKids.gui";
        screen.children = {Kid("<tracklist>", "GAnimImage"), Kid("<TrackDir>", "ImgWheel"), spin,
                           Kid("<TDS>", "MTicker"), Kid("<t2>", "GText"), Kid("<LAPS>", "ToggleButton"),
                           Kid("<Cost>", "GText"), Kid("<BNK2>", "GText"), Kid("<lock>", "GWidget"),
                           Kid("<NEXT>", "GButton"), tourn};
        WriteLayouts({screen});
        std::vector<datakit::TrackRecord> tracks = datakit::DemoTracks();
        tracks[3].loop = 0;  // point to point
        for (auto& t : tracks) t.length = 10.0f;
        Write(".\\TRACKS\\Tracks.ini", datakit::IniText(datakit::TracksIni(tracks)));
        ListsIniEnv::SetUp();
        // The mark that the unlock was used is static to the class, so one test's unlock would
        // otherwise be spent for the next.
        TrackSelectScreen::ResetUnlockAll();
        profile = rules->GetPlayerSetup(0);
        // Tests start with nothing locked and close single directions themselves, so no purchase
        // question gets in the way of an exit.
        for (auto& row : profile->m_bTrack)
            for (auto& open : row) open = 1;
        ProfilePrompts prompts;
        prompts.box = [this](int id, const GUIStr&, uint32_t) {
            shown.push_back(id);
            return answer;
        };
        Profile_SetPrompts(&prompts);
    }
    void TearDown() override {
        // The box lambda captures this fixture, so the prompts are taken out before the fixture
        // goes away.
        Profile_SetPrompts(nullptr);
        if (screen) GUI_Destroy(screen);
        ListsIniEnv::TearDown();
    }
    TrackSelectScreen* Open() {
        screen = GUI_Create(GUI_InterfaceFile, "TrackSelect", "TrackSelectScreen", nullptr);
        EXPECT_NE(screen, nullptr);
        GUI_ProcessEvents();
        return static_cast<TrackSelectScreen*>(screen);
    }
    // Exits with the code; true when the screen let the exit through.
    bool Exit(int code) {
        // A refusal shows only in the exit code, which then differs from the one asked for.
        screen->Exit(uint32_t(code));
        return screen->GetExitCode() == uint32_t(code);
    }
    void Choose(int track) {
        auto* spin = static_cast<TypeSpinCtl*>(screen->FindChild("<trackselect>"));
        // Searches by value, not by position, and leaves the selection alone if the track is not
        // listed. UpdateDisplay is called by hand so that the lap control and the rest follow the
        // new track at once.
        for (int i = 0; i < spin->GetCount(); ++i)
            if (spin->GetValue(i) == track) spin->Select(i);
        static_cast<TrackSelectScreen*>(screen)->UpdateDisplay();
    }
    ScopedWorkDir dir{"trackselect"};
    GUI* screen = nullptr;
    PlayerSetup* profile = nullptr;
    std::vector<int> shown;
    // What the box lambda replies; 2 is the answer that accepts a purchase.
    int answer = 2;
};

TEST_F(TrackSelectTest, TheDescriptionButtonSpeaksOfTheChosenTrackAndStopsADescriptionThatPlays) {
    Open();
    Choose(2);
    ASSERT_NE(speech(), nullptr);
    SpokenEvents spoken;
    GUI* button = screen->FindChild("<NEXT>");
    TrackSelectScreen::ToggleDescription(button, BEVENT_PRESSED, 0, 1);  // a repeat: nothing
    EXPECT_TRUE(SpokenEvents::Posted().empty());
    TrackSelectScreen::ToggleDescription(button, BEVENT_PRESSED, 0, 0);
    // One event is posted, made of the id 155 and the speech mask of the chosen track.
    EXPECT_EQ(SpokenEvents::Posted(), (std::vector<std::vector<int>>{{155, int(Speech::TrackMask(2))}}));
    // While it plays, a press stops it and starts nothing.
    gSpeechPlaying = 1;
    SpokenEvents::Posted().clear();
    TrackSelectScreen::ToggleDescription(button, BEVENT_PRESSED, 0, 0);
    EXPECT_TRUE(SpokenEvents::Posted().empty());
}

TEST_F(TrackSelectTest, TheLastChoiceComesBackAndTheTickerGivesTheLength) {
    // 37 is 9 * 4 + 1, so the screen has to open on track 9, direction 1, and put both into the
    // rules.
    profile->mSelection[0] = 37;
    rules->SetData(kOptionsHUDSpeedometer, 0);
    TrackSelectScreen* page = Open();
    EXPECT_EQ(page->GetTrack(), 9);
    EXPECT_EQ(page->GetDirection(), 1);
    EXPECT_EQ(rules->GetData(kTrack), 9);
    EXPECT_EQ(rules->GetData(kDirection), 1);

    // 10 km times 0.6214 is 6.2 miles. With the second argument true the length stays in
    // kilometres, and 12.3 is put together from 12, the comma text and 3.
    EXPECT_EQ(Ansi(TrackSelect_LengthText(10.0f, false, 0)), "6.2 kTxtMiles text");
    EXPECT_EQ(Ansi(TrackSelect_LengthText(12.3f, true, 1)), "12kTxtComma text3 kTxtKilometers textkTxtSpace textkTxtSpace text");
}

TEST_F(TrackSelectTest, APointToPointTrackHasOneLapAndIsBarredFromLappedRaceTypes) {
    rules->SetData(kGameMode, 1);
    rules->SetData(kRaceType, 0);
    TrackSelectScreen* page = Open();
    // Track 2 is a loop, so the lap control shows its 8 choices. Track 3, made point to point in
    // SetUp, hides it and counts as one lap.
    Choose(2);
    auto* laps = static_cast<ToggleButton*>(screen->FindChild("<LAPS>"));
    EXPECT_TRUE(laps->IsVisible());
    EXPECT_EQ(laps->GetCount(), 8);
    Choose(3);
    EXPECT_FALSE(laps->IsVisible());
    EXPECT_EQ(page->GetSelectedLaps(), 1);
    // Open overwrites the screen pointer, so the first screen is destroyed here and TearDown takes
    // care of the second.
    GUI_Destroy(screen);

    rules->SetData(kRaceType, 1);
    Open();
    auto* spin = static_cast<TypeSpinCtl*>(screen->FindChild("<trackselect>"));
    // Under race type 1 the point to point track keeps its place in the list but cannot be chosen.
    EXPECT_FALSE(spin->IsEntryEnabled(3));
    EXPECT_TRUE(spin->IsEntryEnabled(2));
}

TEST_F(TrackSelectTest, ALockedDirectionIsBoughtOnlyWithEnoughInTheBank) {
    profile->mSelection[0] = 8;  // track 2 forward
    profile->m_bTrack[2][0] = 0;
    // The price comes to 1000: a balance of 500 is refused, while 1500 buys the direction and
    // leaves 500.
    profile->mRaceTotals[2] = 500;
    Open();
    EXPECT_FALSE(Exit(4));
    EXPECT_EQ(shown, (std::vector<int>{kTxtCantUnlokTrk}));
    EXPECT_FALSE(profile->IsTrackUnlocked(2, 0));

    profile->mRaceTotals[2] = 1500;
    shown.clear();
    EXPECT_FALSE(Exit(4));  // bought; the screen stays until Next again
    EXPECT_EQ(shown, (std::vector<int>{kTxtUnlockTrk}));
    EXPECT_TRUE(profile->IsTrackUnlocked(2, 0));
    EXPECT_EQ(profile->mRaceTotals[2], 500);
    EXPECT_EQ(profile->mValue7328, 1);
    EXPECT_TRUE(Exit(4));
}

TEST_F(TrackSelectTest, TheTournamentListFillsOnNextEmptiesOnBackAndIsStoredWhenComplete) {
    rules->SetData(kGameMode, 0);
    rules->SetData(kRaceType, 2);
    Tournament* tournament = rules->GetEventTournament();
    // Two races complete the list, so two Next presses fill it and a third one leaves the screen.
    tournament->SetNumRaces(2);
    // The flag starts cleared, so finding it set at the end shows that leaving stored the list.
    rules->SetTournamentTracksFlag(false);
    profile->mSelection[0] = 4;  // track 1
    TrackSelectScreen* page = Open();
    EXPECT_TRUE(page->IsRaceListEmpty());
    EXPECT_TRUE(screen->FindChild("TournTrax")->IsVisible());
    EXPECT_EQ(page->GetSelectedLaps(), 2);
    EXPECT_FALSE(Exit(4));
    EXPECT_FALSE(page->IsRaceListEmpty());
    EXPECT_FALSE(page->IsRaceListComplete());
    EXPECT_FALSE(Exit(5));  // Back takes the race off again
    EXPECT_TRUE(page->IsRaceListEmpty());

    EXPECT_FALSE(Exit(4));
    Choose(5);
    EXPECT_FALSE(Exit(4));
    EXPECT_TRUE(page->IsRaceListComplete());
    int track = -1, direction = -1, laps = -1;
    // Races count from zero, so index 1 is the second one chosen.
    ASSERT_TRUE(page->GetRace(1, &track, &direction, &laps));
    EXPECT_EQ(track, 5);
    EXPECT_TRUE(Exit(4));
    EXPECT_TRUE(rules->GetTournamentTracksFlag());
    TourneyRaceInfo info;
    tournament->GetRaceInfo(1, &info);
    EXPECT_EQ(info.mTrack, 5);
    EXPECT_EQ(info.mLaps, laps);
}

TEST_F(TrackSelectTest, DeleteOpensEveryDirectionOncePerRun) {
    // With the whole table closed first, an open last entry (track 11, direction 3) can only come
    // from the key.
    for (auto& row : profile->m_bTrack)
        for (auto& open : row) open = 0;
    TrackSelectScreen* page = Open();
    screen->SendEvent(GEVENT_KEYDOWN, 0xD3, 0);
    EXPECT_TRUE(profile->IsTrackUnlocked(11, 3));
    // An entry closed again after the unlock stays closed, because a second unlock in the same run
    // does nothing.
    profile->m_bTrack[0][0] = 0;
    page->UnlockAllTracks();
    EXPECT_FALSE(profile->IsTrackUnlocked(0, 0));
}

}  // namespace trackselect_test
