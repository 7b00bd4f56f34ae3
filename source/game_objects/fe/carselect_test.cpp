/*
 * Drives the car selection screen through widget events, key presses and exits, then checks the
 * list, paint, purchase, caption, statistics and car slot that result. The fixture writes demo
 * layouts and a car table to a scratch directory, creates the screen by class name and runs the
 * queued GUI events by hand. Game mode, race type and profile are set before opening, because the
 * list is built from them. Choose moves the selection and Settle then ends the scrolling and the
 * reload delay, so a test reads a finished state. Message boxes and sounds land in the fixture's
 * vectors, and its answer field decides what a box returns.
 */
#include "source/game_objects/fe/carselect.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <set>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/carwidget.h"
#include "source/game_objects/fe/colorwheel.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/imgwheel.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/spokenevents_test.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/guicarselect.h"
#include "tools/datakit/lib/guilayout.h"

namespace carselect_test {

using namespace TextIds;

enum { kKeyMinus = 0x0C, kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyDelete = 0xD3 };

// Narrows a copy, so the caller's text stays as it is. A null result becomes an empty string,
// since std::string must not be built from a null pointer.
std::string Ansi(const GUIStr& text) {
    GUIStr copy(text);
    copy.MakeNarrow();
    return copy.GetAnsi() ? copy.GetAnsi() : "";
}

// Covers a free move and both limits: 0.5 + 22 = 22.5 fits, 8 + 22 = 30 is cut to 23, 8 - 22 = -14
// is raised to 1, and 23 - 22 lands exactly on 1.
TEST(CarSelectZoom, AZoomKeyMovesTheViewBy22WithinTheWidgetsRange) {
    const struct {
        float from;
        bool away;
        float to;
    } cases[] = {{0.5f, true, 22.5f}, {8.0f, true, 23.0f}, {8.0f, false, 1.0f}, {23.0f, false, 1.0f}, {22.9f, true, 23.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(CarSelect_ZoomDistance(c.from, c.away), c.to) << c.from;
}

// The demo layouts and a car table of the 24 racing cars (each with a price, so that only the
// profile makes a car available) and the traffic behind them. Car 9 has neither a special edition
// nor a police version; car 13's make is the one whose name the caption leaves out.
class CarSelectTest : public ListsIniEnv {
protected:
    CarSelectTest() : ListsIniEnv("[Laps]\n1=1\n") {}
    void SetUp() override {
        WriteLayouts(datakit::GuiSelectionScreens());
        std::vector<datakit::CarSpec> cars = datakit::DemoCars();
        for (datakit::CarSpec& car : cars) {
            // The price depends on the table section, so car 3 costs 1000 + 100 * 3 = 1300. The
            // purchase test relies on that figure and on the flat 3000 for editions.
            car.keys["price"] = std::to_string(1000 + 100 * car.section);
            car.keys["krvprice"] = "3000";
            car.keys["mfrname"] = "kEnum700";
            car.keys["displayname"] = "kEnum701";
        }
        // Selection ids are the base car, 38 + base for its special edition and 62 + base for its
        // police version. Without these two skins, ids 47 and 71 must be missing from the lists.
        cars[9].titleSkin = false;
        cars[9].copSkin = false;
        cars[13].keys["mfrname"] = "kTxtHOLDEN";
        std::string error;
        ASSERT_TRUE(datakit::WriteCarTable(Fs_MapPath("CARS"), cars, &error)) << error;
        ListsIniEnv::SetUp();
        IniCache_Flush();
        // The unlock-all state is static and outlives a screen, so a test that used it would
        // otherwise leave the Delete key without effect in the next one.
        CarSelectScreen::ResetUnlockAll();
        profile = rules->GetPlayerSetup(0);
        *profile = PlayerSetup();
        // Every car starts locked, so outside the careers a car is available just when a test
        // opens it.
        for (uint8_t& open : profile->m_bCar) open = 0;
        ProfilePrompts prompts;
        // Each box is recorded by its text id and answered at once with the current value of
        // answer, so no test waits for a player.
        prompts.box = [this](int id, const GUIStr&, uint32_t) {
            shown.push_back(id);
            return answer;
        };
        Profile_SetPrompts(&prompts);
        // The trace reports many calls by name; just the front end sounds are kept, by their
        // number.
        CallTrace_SetHook([this](const char* name, int sound) {
            if (std::string(name) == "AudioClc_PlayFESound") sounds.push_back(sound);
        });
    }
    // The hook and the prompts capture this fixture, so they are removed before it goes away. The
    // screen is destroyed while the base environment still stands.
    void TearDown() override {
        CallTrace_SetHook({});
        Profile_SetPrompts(nullptr);
        Close();
        ListsIniEnv::TearDown();
    }
    // Replaces any screen already open, so a test can change the rules or the profile and simply
    // open again. The queued events are run before it returns, so the caller sees the screen after
    // its opening work.
    CarSelectScreen* Open(const char* layout = "CarSelect") {
        Close();
        screen = static_cast<CarSelectScreen*>(GUI_Create(GUI_InterfaceFile, layout, "CarSelectScreen", nullptr));
        EXPECT_NE(screen, nullptr);
        GUI_ProcessEvents();
        return screen;
    }
    // Clearing the pointer makes a second call harmless, which Open and TearDown depend on after a
    // test has closed the screen itself.
    void Close() {
        if (screen) GUI_Destroy(screen);
        screen = nullptr;
    }
    ZMImgList* List() const { return static_cast<ZMImgList*>(screen->FindChild("<CAR_IL>")); }
    ColorWheel* Wheel() const { return static_cast<ColorWheel*>(screen->FindChild("<CAR_COLOR>")); }
    // Selection ids in list order, locked entries included; compare GetEnabledCount, which leaves
    // those out.
    std::vector<int> Offered() const {
        std::vector<int> ids;
        for (int i = 0; i < List()->GetCount(); ++i) ids.push_back(int(List()->GetItemData(List()->GetItemId(i))));
        return ids;
    }
    // Moves the list's selection to the entry of the id as the player would, and lets it settle.
    void Choose(int id) {
        // The change event is posted by hand and only when SetCurSel accepts the entry. An id that
        // is not offered leaves the selection alone, though the list is still settled.
        for (int i = 0; i < List()->GetCount(); ++i)
            if (int(List()->GetItemData(List()->GetItemId(i))) == id && List()->SetCurSel(i, true))
                List()->PostEvent(LEVENT_SELCHANGED, 0, 0);
        GUI_ProcessEvents();
        Settle();
    }
    // The centred event has to be processed before the idle call, because the screen holds back
    // the reload while the list moves. Passing one tick more than the remaining time runs the
    // delay out whatever its length.
    void Settle() {
        List()->JumpToSelection();
        List()->PostEvent(ILEVENT_SELCENTERED, 0, 0);
        GUI_ProcessEvents();
        screen->OnIdle(uint32_t(screen->GetRefreshTime() + 1));
    }
    // True when the screen accepted the code. A refusal, such as for a locked car, leaves the exit
    // code different and the screen open.
    bool Exit(int code) {
        screen->Exit(uint32_t(code));
        return screen->GetExitCode() == uint32_t(code);
    }
    CarSlot* Slot() { return rules->GetCarSlot(rules->GetCarSlotValue(0)); }

    ScopedWorkDir dir{"carselect"};
    CarSelectScreen* screen = nullptr;
    PlayerSetup* profile = nullptr;
    std::vector<int> shown, sounds;
    // In the purchase box 2 buys the car and 3 cancels.
    int answer = 2;
};

// The expected counts follow from 24 base cars. Racers get 23 without police car 7, plus 22
// editions without 45 and 47, which makes 45. A police race gets 24 police versions less 71. The
// first career has 23 base cars; the second has car 7 and 22 police versions, without 69 and 71.
TEST_F(CarSelectTest, EachKindOfGameOffersItsOwnCarsAndStartsOnTheRememberedOne) {
    struct Case {
        int mode, raceType;
        // The entry is the index under which the profile keeps the last car: 1 for ordinary races,
        // 2 for police races, 3 for mode 4 and 4 for mode 2.
        int entry, remembered;
        int expectCount, expectSelected;
        std::set<int> absent, present;
    };
    const Case cases[] = {
        // Racers: the base cars but the police car, and the special editions that exist.
        {0, 0, 1, 47, 45, 3, {7, 45, 47, 62}, {0, 23, 38, 61}},
        // A police race: only police versions.
        {0, 4, 2, 69, 23, 69, {0, 38, 7, 71}, {62, 69, 85}},
        // Careers: base cars by the career flag; the police car only as a police choice.
        {4, 0, 3, 20, 23, 20, {7, 38, 62}, {0, 23}},
        {2, 9, 4, 70, 23, 70, {9, 71, 69}, {7, 62, 85}},
    };
    for (const Case& c : cases) {
        rules->SetData(kGameMode, c.mode);
        rules->SetData(kRaceType, c.raceType);
        for (uint8_t& open : profile->m_bCar) open = 0;
        // In the first case the remembered 47 is not offered, so the choice falls to 3, the last
        // unlocked entry. The careers go by the flags instead: 20 is flagged itself, and police
        // choice 70 is 62 + 8, whose base car 8 is flagged.
        profile->m_bCar[9] = profile->m_bCar[3] = profile->m_bCar[69] = profile->m_bCar[72] = 1;
        VehicleId* vehicles = vehicleManager()->GetVehicleIdTable();
        profile->SetLastChoice(c.entry, c.remembered);
        Open();
        // The career flags are set by the event; the screen reads the table again as it opens.
        for (int id = 0; id < 24; ++id) vehicles->SetCareerFlag(id, id == 20 || id == 8 || id == 7);
        // Set a second time because opening the screen may already have stored the car it fell
        // back on.
        profile->SetLastChoice(c.entry, c.remembered);
        screen->BuildCarList();
        // Called directly because GetCarId is read next, without processing a list event that
        // would carry the new selection to the screen.
        screen->OnCarChanged();
        const std::vector<int> ids = Offered();
        const std::set<int> offered(ids.begin(), ids.end());
        EXPECT_EQ(int(ids.size()), c.expectCount) << c.mode << "/" << c.raceType;
        for (int id : c.absent) EXPECT_EQ(offered.count(id), 0u) << id << " in mode " << c.mode;
        for (int id : c.present) EXPECT_EQ(offered.count(id), 1u) << id << " in mode " << c.mode;
        EXPECT_EQ(screen->GetCarId(), c.expectSelected) << c.mode << "/" << c.raceType;
        // Outside the careers a locked car must stay selectable, or it could not be bought. A
        // career sells nothing, so there the style bit is off.
        EXPECT_EQ(List()->mILStyle & ILS_SELECTDISABLED, c.mode == 0 ? uint32_t(ILS_SELECTDISABLED) : 0u);
        // How the layout draws the images stays as it asked.
        EXPECT_NE(List()->mILStyle & ILS_SHAPESIZE, 0u);
    }
}

// Id 45 is 38 + 7, the edition of the police car, so the remembered choice cannot be found. With
// no flag set the career list still has its entries, all disabled, and the selection rests on
// index 0.
TEST_F(CarSelectTest, WithoutTheRememberedCarTheLastEnabledEntryIsTakenAndACareerWithoutCarsTakesNone) {
    profile->m_bCar[9] = profile->m_bCar[3] = 1;
    profile->SetLastChoice(1, 45);  // never offered
    Open();
    EXPECT_EQ(screen->GetCarId(), 3) << "9 comes before 3 in the list";
    EXPECT_EQ(List()->GetEnabledCount(), 2);

    rules->SetData(kGameMode, 4);
    for (int id = 0; id < 24; ++id) vehicleManager()->GetVehicleIdTable()->SetCareerFlag(id, false);
    screen->BuildCarList();
    EXPECT_EQ(List()->GetEnabledCount(), 0);
    EXPECT_EQ(List()->GetCurSel(), 0);
    EXPECT_FALSE(List()->IsItemEnabled(List()->GetCurSelId()));
}

// Police choice 66 takes paint 15 and edition 41 takes paint 16, both with the colour wheel
// hidden. A base car shows the wheel and its paint is kept in the profile under the base car's id.
TEST_F(CarSelectTest, PoliceAndSpecialEditionsHaveFixedPaintsAndABaseCarsPaintIsRemembered) {
    rules->SetData(kRaceType, 4);
    profile->SetLastChoice(2, 66);
    Open();
    Settle();
    EXPECT_TRUE(screen->IsCopSelection());
    EXPECT_EQ(screen->GetPaint(), CarSelectScreen::kCopPaint);
    EXPECT_FALSE(Wheel()->IsVisible());
    EXPECT_EQ(Slot()->mCop, 1);

    rules->SetData(kRaceType, 0);
    profile->m_bCar[41] = profile->m_bCar[3] = 1;
    profile->SetLastChoice(1, 41);
    Open();
    Settle();
    EXPECT_EQ(screen->GetPaint(), CarSelectScreen::kKrvPaint);
    EXPECT_FALSE(Wheel()->IsVisible());

    Choose(3);
    EXPECT_EQ(screen->GetCarId(), 3);
    EXPECT_TRUE(Wheel()->IsVisible()) << "car 3 has eight paints";
    // Two steps on from paint 0 give paint 2.
    Wheel()->SendEvent(GAMEEVENT_NEXT, 0, 0);
    Wheel()->SendEvent(GAMEEVENT_NEXT, 0, 0);
    GUI_ProcessEvents();
    EXPECT_EQ(screen->GetPaint(), 2);
    screen->OnIdle(uint32_t(screen->GetRefreshTime() + 1));
    EXPECT_EQ(profile->mCarValues16[3], 2);
    // Edition 41 shares base car 3 but has the fixed paint 16. Passing through it must not
    // overwrite the 2 stored for car 3, which the reopened screen then shows.
    Choose(41);
    Open();
    Choose(3);
    EXPECT_EQ(screen->GetPaint(), 2) << "the paint of the last visit";
    EXPECT_EQ(Wheel()->GetSelected(), 2);
}

// Two conditions guard the reload: the delay has run out and the list is centred. The test meets
// the first alone, then both.
TEST_F(CarSelectTest, ScrollingQuicklyReloadsTheModelOnlyOnceTheListHasSettledAndTheDelayHasRunOut) {
    for (uint8_t& open : profile->m_bCar) open = 1;
    profile->SetLastChoice(1, 9);
    Open();
    Settle();
    ASSERT_EQ(screen->GetShownCar(), 9);
    const int delay = int(GUI_GetKeyRepeatDelay()) + GUI_SecondsToTicks(0.1f);
    // Each press starts the delay afresh and each idle call takes one tick, so after three rounds
    // delay - 1 remains, not delay - 3.
    for (int i = 0; i < 3; ++i) {
        screen->OnKeyDown(kKeyRight, 0);
        GUI_ProcessEvents();
        screen->OnIdle(1);
    }
    EXPECT_EQ(screen->GetCarId(), 18) << "9, 21, 17, 18: one step a press";
    EXPECT_FALSE(screen->IsListCentred());
    EXPECT_EQ(screen->GetRefreshTime(), delay - 1);
    // This would take the timer below zero, but while the list moves it is held at 1. The first
    // idle tick after the centred event then triggers the reload.
    screen->OnIdle(uint32_t(delay));
    EXPECT_EQ(screen->GetShownCar(), 9) << "the list is still moving";
    EXPECT_EQ(screen->GetRefreshTime(), 1);
    List()->PostEvent(ILEVENT_SELCENTERED, 0, 0);
    GUI_ProcessEvents();
    EXPECT_TRUE(screen->IsListCentred());
    screen->OnIdle(1);
    EXPECT_EQ(screen->GetShownCar(), 18);
    EXPECT_EQ(screen->GetRefreshTime(), 0);
}

TEST_F(CarSelectTest, ALockedCarIsBoughtWithEnoughInTheBankAndTheChoiceGoesToTheCarSlot) {
    profile->m_bCar[9] = 1;
    // Car 3 is locked but offered, so the remembered choice still wins over the unlocked car 9.
    profile->SetLastChoice(1, 3);
    profile->mRaceTotals[2] = 500;
    Open();
    Settle();
    ASSERT_EQ(screen->GetCarId(), 3);
    EXPECT_EQ(screen->GetCarCost(), 1300);
    // 500 in the bank is less than 1300, so the player gets a notice and a sound instead of the
    // offer to buy.
    EXPECT_FALSE(Exit(4));
    EXPECT_EQ(shown, (std::vector<int>{kTxtCantUnlokCar}));
    EXPECT_EQ(sounds, (std::vector<int>{66}));
    EXPECT_FALSE(profile->IsCarAvailable(3));

    // This total is the bank: 2000 less the price of 1300 leaves the 700 that GetMoney reports
    // below.
    profile->mRaceTotals[2] = 2000;
    shown.clear();
    EXPECT_FALSE(Exit(4)) << "bought; the screen stays until Next again";
    EXPECT_EQ(shown, (std::vector<int>{kTxtUnlockCar}));
    EXPECT_TRUE(profile->IsCarAvailable(3));
    EXPECT_EQ(profile->GetMoney(), 700);
    EXPECT_EQ(profile->mValue7328, 1);
    EXPECT_TRUE(List()->IsItemEnabled(List()->GetCurSelId()));

    answer = 3;
    Choose(41);
    EXPECT_EQ(screen->GetCarCost(), 3000) << "an edition costs the larger price";
    // The bank now covers the 3000, so the cancelled box alone stops the purchase.
    profile->mRaceTotals[2] = 5000;
    EXPECT_FALSE(Exit(4));
    EXPECT_FALSE(profile->IsCarAvailable(41)) << "cancelled";

    ASSERT_NE(frontEnd(), nullptr);
    // Puts an entry in the screen history, so that finding it empty afterwards shows the accepted
    // exit cleared it.
    frontEnd()->PushScreen(GUIStr("CarSelect"), GUIStr("CarSelectScreen"));
    Choose(3);
    EXPECT_TRUE(Exit(4));
    EXPECT_EQ(Slot()->mVehicleId, 3);
    EXPECT_EQ(Slot()->mSkin, screen->GetPaint());
    EXPECT_TRUE(frontEnd()->IsHistoryEmpty());
}

// In a career the flag makes a car available although the profile has it locked, and leaving
// raises no box. Delete opens the profile's cars only outside the careers.
TEST_F(CarSelectTest, CareersBuyNothingAndDeleteUnlocksEveryCarOncePerRunOutsideThem) {
    rules->SetData(kGameMode, 2);
    for (int id = 0; id < 24; ++id) vehicleManager()->GetVehicleIdTable()->SetCareerFlag(id, true);
    Open();
    EXPECT_TRUE(screen->IsCarAvailable());
    screen->OnKeyDown(kKeyDelete, 0);
    EXPECT_FALSE(profile->IsCarAvailable(5)) << "not in a career";
    EXPECT_TRUE(Exit(4));
    EXPECT_TRUE(shown.empty());

    rules->SetData(kGameMode, 0);
    Open();
    screen->OnKeyDown(kKeyDelete, 0);
    for (int id = 0; id < PlayerSetup::kNumCars; ++id) EXPECT_TRUE(profile->IsCarAvailable(id)) << id;
    EXPECT_EQ(List()->GetEnabledCount(), List()->GetCount());
    // Locking one car again makes the second key press observable: had it unlocked everything
    // anew, car 5 would be open.
    profile->SetCarAvailable(5, false);
    screen->OnKeyDown(kKeyDelete, 0);
    EXPECT_FALSE(profile->IsCarAvailable(5)) << "once per run";
}

TEST_F(CarSelectTest, EachKindOfGameRemembersItsOwnCar) {
    const struct {
        int mode, raceType, entry, car;
    } cases[] = {{4, 0, 3, 20}, {2, 0, 4, 8}, {0, 0, 1, 5}, {0, 4, 2, 67}};
    for (uint8_t& open : profile->m_bCar) open = 1;
    for (const auto& c : cases) {
        rules->SetData(kGameMode, c.mode);
        rules->SetData(kRaceType, c.raceType);
        for (int id = 0; id < 24; ++id) vehicleManager()->GetVehicleIdTable()->SetCareerFlag(id, true);
        // All four entries get -1, so a choice written under the wrong kind of game shows up as
        // well as a missing one.
        for (int entry = 1; entry <= 4; ++entry) profile->SetLastChoice(entry, -1);
        Open();
        // Opening reads the vehicle table again, which drops the flags set before it; the list is
        // then rebuilt from the new ones.
        for (int id = 0; id < 24; ++id) vehicleManager()->GetVehicleIdTable()->SetCareerFlag(id, true);
        screen->BuildCarList();
        Choose(c.car);
        for (int entry = 1; entry <= 4; ++entry)
            EXPECT_EQ(profile->GetLastChoice(entry), entry == c.entry ? c.car : -1) << c.mode << " entry " << entry;
    }
}

TEST_F(CarSelectTest, TheCaptionNamesTheCarAndTheTickerGivesItsStatisticsInTheChosenUnits) {
    for (uint8_t& open : profile->m_bCar) open = 1;
    profile->m_bCar[5] = 0;
    profile->SetLastChoice(1, 3);
    Open();
    Settle();
    auto* caption = screen->FindChild("<DESCRIBE_CAR>");
    // The fixture's makes and names are texts 700 and 701.
    const std::string space = Ansi(GUIStr(int(kTxtSpace))), make = Ansi(GUIStr(700)), name = Ansi(GUIStr(701));
    const struct {
        int id;
        std::string text;
        uint32_t colour;
    } cases[] = {
        {3, space + make + space + name, 0xFFFFFFFFu},
        {13, space + name, 0xFFFFFFFFu},
        {41, "KRV" + space + make + space + name, 0xFFFFFFFFu},
        {5, space + make + space + name, 0xAFFFFFFFu},
        {16, "kTxtMurcielago2Line text", 0xFFFFFFFFu},
        {54, "kTxtKRVMurcielago2Line text", 0xFFFFFFFFu},
        {8, "kTxtDiablo2Line text", 0xFFFFFFFFu},
        {46, "kTxtKRVDiablo2Line text", 0xFFFFFFFFu},
    };
    // Car 13 shows no make, and edition 41 puts KRV in front of the name of base car 3. Locked car
    // 5 keeps the white colour with alpha AF instead of FF. Cars 16 and 8 and their editions, 54 =
    // 38 + 16 and 46 = 38 + 8, use texts of their own.
    for (const auto& c : cases) {
        Choose(c.id);
        EXPECT_EQ(Ansi(caption->GetText()), c.text) << c.id;
        EXPECT_EQ(caption->GetColor().mValue, c.colour) << c.id;
    }

    auto* stats = static_cast<MTicker*>(screen->FindChild("<STATS>"));
    // The showcase also starts the car's spoken description: the speech event of its car mask.
    ASSERT_NE(speech(), nullptr);
    SpokenEvents spoken;
    std::vector<std::vector<int>>& posted = SpokenEvents::Posted();
    // 0 stands for miles and 1 for kilometres. Each round starts and ends with the caption
    // showing, so the second begins like the first.
    for (int metric : {0, 1}) {
        rules->SetData(kOptionsHUDSpeedometer, metric);
        Choose(3);
        CarSelectScreen::ToggleShowcase(screen->FindChild("<Showcase>"), BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(posted, (std::vector<std::vector<int>>{{146, 2, int(Speech::CarMask(3))}}));
        posted.clear();
        EXPECT_TRUE(screen->IsShowingStats());
        EXPECT_TRUE(stats->IsVisible());
        EXPECT_FALSE(caption->IsVisible());
        // An assertion that ends the test here, because the next line reads the first pending
        // entry.
        ASSERT_EQ(stats->GetPendingCount(), 4u);
        const std::string line = Ansi(stats->GetPending(0)->mText);
        EXPECT_EQ(line.find(metric ? "kTxt0100kphss" : "kTxt060mphss") != std::string::npos, true) << line;
        EXPECT_EQ(line.find(metric ? "kTxtTopSpeedskph" : "kTxtTopSpeedsmph") != std::string::npos, true) << line;
        EXPECT_NE(line.find("kTxtBHPs"), std::string::npos) << line;
        // While the description plays, the next press stops it and brings the caption back.
        gSpeechPlaying = 1;
        CarSelectScreen::ToggleShowcase(screen->FindChild("<Showcase>"), BEVENT_PRESSED, 0, 0);
        // Set back before the next round, whose first press must find nothing playing in order to
        // start the description.
        gSpeechPlaying = 0;
        EXPECT_FALSE(screen->IsShowingStats());
        EXPECT_TRUE(caption->IsVisible());
        EXPECT_TRUE(posted.empty());
    }
}

// The playing flag stays 0 throughout, so the second press finds a finished description and posts
// the event again instead of restoring the caption. Hence two events, with the statistics still
// up.
TEST_F(CarSelectTest, ADescriptionThatEndedByItselfIsStartedAgainByTheNextPress) {
    for (uint8_t& open : profile->m_bCar) open = 1;
    Open();
    Settle();
    ASSERT_NE(speech(), nullptr);
    SpokenEvents spoken;
    Choose(3);
    GUI* showcase = screen->FindChild("<Showcase>");
    CarSelectScreen::ToggleShowcase(showcase, BEVENT_PRESSED, 0, 0);
    // Nothing plays any more: the description has ended while the statistics stayed up.
    CarSelectScreen::ToggleShowcase(showcase, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(SpokenEvents::Posted().size(), 2u);
    EXPECT_TRUE(screen->IsShowingStats());
    EXPECT_TRUE(screen->FindChild("<STATS>")->IsVisible());
}

// Toggle and car slot count in opposite senses: slot value 0 shows as toggle data 1, and choosing
// 0 on the toggle writes 1 to the slot.
TEST_F(CarSelectTest, TheGearboxToggleSetsThePlayersCarSlot) {
    Slot()->mTransmission = 0;  // manual
    Open();
    auto* gearbox = static_cast<ToggleButton*>(screen->FindChild("<TRANY>"));
    EXPECT_EQ(gearbox->GetSelectedData(), 1);
    gearbox->SetSelection(0);
    GUI_ProcessEvents();
    EXPECT_EQ(Slot()->mTransmission, 1) << "a car slot says 1 for automatic";
}

// A widget that cannot be found reports itself in a message box, so the absence of that text in
// the collected boxes proves the layouts complete. The player index is checked too, as the second
// layout must give 1.
TEST_F(CarSelectTest, TheDemoLayoutsHoldEveryWidgetTheScreensNeed) {
    for (const char* layout : {"CarSelect", "CarSelectP2"}) {
        Open(layout);
        EXPECT_EQ(screen->mPlayerIndex, std::string(layout) == "CarSelectP2" ? 1 : 0);
    }
    Close();
    GUI* track = GUI_Create(GUI_InterfaceFile, "TrackSelect", "TrackSelectScreen", nullptr);
    ASSERT_NE(track, nullptr);
    GUI_ProcessEvents();
    GUI_Destroy(track);
    for (const std::string& box : boxes) EXPECT_EQ(box.find("Failed to load"), std::string::npos) << box;
}

// Local car -1 leaves the player without a car slot. The boxes are joined into one text because
// the order of the reports does not matter.
TEST_F(CarSelectTest, MissingWidgetsAndAMissingCarSlotAssert) {
    rules->SetLocalCar(-1, 0);
    screen = static_cast<CarSelectScreen*>(GUI_Create("", "", "CarSelectScreen", nullptr));
    ASSERT_NE(screen, nullptr);
    std::string all;
    for (const std::string& box : boxes) all += box + "\n";
    for (const char* tag : {"<CAR_COLOR>", "<logotype>", "<lock>", "<Cost>", "<BNK2>", "<CAR_IL>", "<CAR>", "<STATS>"})
        EXPECT_NE(all.find(std::string("Failed to load required widget ") + tag), std::string::npos) << tag;
    EXPECT_NE(all.find("missing carData pointer"), std::string::npos);
    // The slot is given back before TearDown destroys the screen.
    rules->SetLocalCar(0, 0);
}

}  // namespace carselect_test
