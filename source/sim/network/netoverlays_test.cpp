/*
 * Drives the finish banner and the standings panel through hand-built widgets and checks the
 * texts, places, colours and draws they end up with. The fixture enters cars and race results into
 * the shared game objects, and a test then calls OnIdle itself, so nothing updates between two
 * checks unless the test asks for it. What is shown comes from three sources a test sets
 * beforehand: the local place, the race results and the racers' distances. Much of that state
 * outlives a test, so set-up and tear-down both reset it, and a test that needs a fresh banner or
 * panel rebuilds the view first.
 */
#include "source/sim/network/netoverlays.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/gdcrecord.h"
#include "libs/plexa/source/guitest.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/caricon.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/raceresults.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/cabinetinput.h"

namespace netoverlays_test {

const char* const kRowTags[] = {"<BACKBAR>", "<NUMBOXBCK>", "<NUMBOXTXT>", "<SKILL>",
                                "<NAMETXT>", "<CARICON>",   "<RACETIME>", "<DELTATIME>"};

// The fixture's car (index 3) has finished a race against the cars a test adds; the overlays
// are made by hand as the layout makes them.
class RaceOverlaysTest : public hudtest::HudTest {
protected:
    // The order matters: the slots are cleared before the local car's is marked human, and laps
    // and opponents are set before LevelInit starts the race with them. The local car enters last,
    // into a race that already exists. With one lap, the last lap has index 0, which the tests
    // that write lap results directly rely on.
    void SetUp() override {
        HudTest::SetUp();
        ArgManager::Clear();
        *CleanDrivingBoost_Get() = CleanDrivingBoost();
        HudLeaderboard::SetLocalPlace(0);
        for (int i = 0; i < kMaxCars; ++i) rules->GetCarSlot(i)->mHuman = 0;
        rules->GetCarSlot(kCar)->mHuman = 1;
        rules->SetLocalCar(kCar, 0);
        rules->SetData(kNumLaps, 1);
        hudtest::Option(ARG_AICARS, "3");
        rules->SetData(kNumOpps, 3);
        race->LevelInit();
        Enter(kCar, &car, &driver);
        driver.setName("Me");
        SimClock::Get().SetCountdown(-1);
        SimClock::Get().CheckCountdown();
        SimClock::Get().Tick();
        MakeView();
    }
    // The hook goes first because the one a test installs holds a reference to a local of the test
    // body, which has ended by now. A traced call during the rest of the tear-down would write
    // through it.
    void TearDown() override {
        CallTrace_SetHook({});
        DestroyView();
        racerList.reset();
        // The manager holds plain pointers to cars that are members of this fixture, so every slot
        // is emptied before the fixture is destroyed.
        for (int i = 0; i < kMaxCars; ++i) carManager()->SetCar(i, nullptr);
        ArgManager::Clear();
        HudLeaderboard::SetLocalPlace(0);
        // Two tests switch the game to a network race; without this the next test would start as
        // one.
        netgame()->SetState(false, false);
        HudTest::TearDown();
    }
    // Links car and driver both ways under one index: the car knows its driver, the driver knows
    // the index, and the manager finds the car by it. The racer list is made by the first car that
    // enters, and only a driver that is a racer goes into it.
    void Enter(int i, Car_tObj* obj, AI::CarBase* ai) {
        obj->SetCarIndex(i);
        obj->SetAIEntity(ai);
        ai->m_carIndex = i;
        if (!racerList) racerList.emplace();
        if (AI::RacerBase* racer = ai->asRacerBase()) racerList->put(racer);
        carManager()->SetCar(i, obj);
    }
    // Enter comes first and links the car; distance, name and type then describe it. The name is
    // built from the index, so Racer4 in a row's text can be traced back to car 4. It is not meant
    // for kCar, whose car and driver are separate members.
    void AddRacer(int i, float distance, float speed = 20.0f) {
        Enter(i, &cars[i], &racers[i]);
        racers[i].setRaceDistance(distance);
        racers[i].setName(("Racer" + std::to_string(i)).c_str());
        racers[i].type = AI::kRacer;
        cars[i].m_signedSpeed = speed;
    }
    // Traffic in the car slots a test leaves free below the local car: the car manager counts
    // its cars from index 0.
    void FillWithTraffic() {
        for (int i = 0; i < kCar; ++i)
            if (!carManager()->GetCar(i)) {
                // AddRacer marks the car as a racer, so the change to traffic has to follow it.
                // With only car 0 added by the test, slots 1 and 2 are filled here.
                AddRacer(i, 0.0f);
                racers[i].type = AI::kTraffic;
            }
    }
    // Car i crossed the line in place (0-based) at the time in ticks.
    void Finish(int i, int place, float ticks) {
        // The local car is driven by the member driver; racers[kCar] is never entered, so writing
        // the finish there would have no effect on the race.
        AI::RacerBase& racer = i == kCar ? static_cast<AI::RacerBase&>(driver) : racers[i];
        racer.setFinished(true);
        // Laps count from 0: a race of one lap is finished on lap 0.
        const int last = rules->GetNumLaps() - 1;
        // The place is kept twice, in the car's own results and in the race's table from place to
        // car. Both are written so that they agree whichever one is read.
        race->GetRaceResults(i)->SetLapFinish(last, place, ticks);
        race->GetRaceResults(i)->m_finishTime = ticks;
        race->SetFinishPosition(last, place, i);
    }

    // The banner belongs to the root widget and goes with the view, so no test deletes it. Its
    // text has to be called <PLACE>, the tag it is looked up by, and its box has its middle at y =
    // 20, the value the expected shifts of the art are counted from.
    Banner* MakeBanner() {
        auto* banner = new Banner(root);
        auto* place = new GText(banner);
        place->SetName("<PLACE>");
        place->SetBounds(GRect(220, 0, 200, 40));
        return banner;
    }
    // GetAnsi may give null for a text never set, and a std::string must not be built from null;
    // such a text reads as empty.
    static std::string PlaceText(Banner* banner) {
        const char* text = banner->FindChild("<PLACE>")->GetText().GetAnsi();
        return text ? text : "";
    }

    // The panel of the layout: a title line, eight rows 35 pixels apart and the bottom line.
    NetStats* MakePanel() {
        // The numbers add up to a full panel: 24 for the title, 8 x 35 for the rows and 24 for the
        // bottom make 328. The top edge of 100 is deliberately not the centred one, which would be
        // (600 - 328) / 2 = 136, so a centred panel proves that it moved itself.
        auto* panel = new NetStats(root);
        panel->SetBounds(GRect(235, 100, 170, 328));
        (new GText(panel))->SetName("<RTRACK>");
        for (int i = 0; i < NetStats::kMaxRows; ++i) {
            auto* row = new GWidget(panel);
            char tag[16];
            std::snprintf(tag, sizeof tag, "<ROW%d>", i);
            row->SetName(tag);
            row->SetBounds(GRect(0, 24 + i * 35, 170, 33));
            for (const char* child : kRowTags) {
                // The icon has to be a real CarIcon, since the panel keeps its icons by that type;
                // the other parts are plain texts. The cast gives both branches one pointer type.
                GUI* part = std::string(child) == "<CARICON>" ? static_cast<GUI*>(new CarIcon(row)) : new GText(row);
                part->SetName(child);
            }
        }
        auto* bottom = new GWidget(panel);
        bottom->SetName("<TITLEBOTTOM>");
        bottom->SetBounds(GRect(0, 304, 170, 24));
        auto* overall = new GText(panel);
        overall->SetName("<POVERALL>");
        overall->SetBounds(GRect(0, 304, 170, 24));
        // A text that is already there lets a test tell a panel that clears the line from one that
        // never touches it.
        overall->SetText(GUIStr("left from the layout"));
        return panel;
    }
    // The tags repeat in each row, so the row is found first and the part within it. Row and tag
    // must exist, as neither lookup is checked.
    static std::string RowText(NetStats* panel, int row, const char* tag) {
        char name[16];
        std::snprintf(name, sizeof name, "<ROW%d>", row);
        const char* text = panel->FindChild(name)->FindChild(tag)->GetText().GetAnsi();
        return text ? text : "";
    }
    static uint32_t RowColour(NetStats* panel, int row) {
        char name[16];
        std::snprintf(name, sizeof name, "<ROW%d>", row);
        return panel->FindChild(name)->FindChild("<BACKBAR>")->GetColor().mValue;
    }
    // Ticks one by one, so the clock passes through each value as it does in a race.
    static void Advance(int ticks) {
        for (int i = 0; i < ticks; ++i) SimClock::Get().Tick();
    }

    Car_tObj cars[kMaxCars];
    AI::ScopedEntityList ownRacers;
    aitest::IdleDriver racers[kMaxCars];
    // Members are initialised in the order they are declared. This initialiser therefore runs
    // right after the racers are built and closes ownRacers, which was built just before them.
    // Moving one of the three changes which objects are made while that list is open.
    const bool racersOwned = [this] {
        ownRacers.close();
        return true;
    }();
    // Optional, so that the list is made with the first car and can be dropped in TearDown ahead
    // of the cars it refers to.
    std::optional<aitest::RacerList> racerList;
};

// The cases take the three irregular endings, the first regular one, the last valid place and the
// values just outside the range on both sides.
TEST_F(RaceOverlaysTest, PlaceTextsGiveTheOrdinalOfTheFirstEightPlaces) {
    struct Case {
        int place;
        const char* text;
    } cases[] = {{1, "1st PLACE"}, {2, "2nd PLACE"}, {3, "3rd PLACE"}, {4, "4th PLACE"},
                 {8, "8th PLACE"}, {9, ""},          {0, ""},          {-1, ""}};
    for (const Case& c : cases) {
        // The buffer starts with a text, so an empty result shows that the function wrote the
        // terminator itself and did not merely return.
        char text[32] = "untouched";
        Banner::FormatPlace(c.place, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.place;
    }
}

TEST_F(RaceOverlaysTest, OneBannerPlacesItsTextInTheMiddleOfTheScreenAndFollowsThePlace) {
    ArgManager::Clear();
    HudLeaderboard::SetLocalPlace(2);
    Banner* banner = MakeBanner();
    banner->OnIdle(0);
    EXPECT_EQ(Banner::GetShown(), banner);
    EXPECT_EQ(PlaceText(banner), "2nd PLACE");
    const GRect place = banner->FindChild("<PLACE>")->GetBounds();
    // The text is centred by its own height, not by the 40 pixels of the layout's box: a text 12
    // high stands at (600 - 12) / 2 = 294.
    EXPECT_EQ(place.y, (600 - place.height) / 2);

    // A second banner of the same race shows nothing; the first follows the place when a
    // finish heard later moves it.
    HudLeaderboard::SetLocalPlace(5);
    Banner* second = MakeBanner();
    // The second banner idles before the first one does again, so it has the chance to take over.
    // That it stays empty shows that the first banner keeps the race's place for as long as it
    // lives.
    second->OnIdle(0);
    banner->OnIdle(0);
    EXPECT_EQ(Banner::GetShown(), banner);
    EXPECT_EQ(PlaceText(banner), "5th PLACE");
    EXPECT_EQ(banner->FindChild("<PLACE>")->GetBounds().y, (600 - place.height) / 2);
    EXPECT_EQ(PlaceText(second), "");
}

TEST_F(RaceOverlaysTest, AWinnersBannerLightsTheLeaderLamp) {
    constexpr int kLeaderLampByte = 104;
    // Second place comes first, so the lamp is seen to stay off before a win lights it.
    for (int place : {2, 1}) {
        // The lamp's state is global; switching it off in each pass keeps a lit lamp from an
        // earlier one out of the result.
        Cabinet_SetLamp(1, kLampOff);
        HudLeaderboard::SetLocalPlace(place);
        // A new view is needed in each pass, because a banner that has already placed its text
        // would keep a later one from showing anything.
        DestroyView();
        MakeView();
        MakeBanner()->OnIdle(0);
        EXPECT_EQ(gCabinetInputState.bytes[kLeaderLampByte], place == 1 ? kLampLit : kLampOff) << place;
    }
    // TearDown does not touch the lamp, so the win of the last pass is cleared here for the tests
    // that follow.
    Cabinet_SetLamp(1, kLampOff);
}

TEST_F(RaceOverlaysTest, ARecordOrCleanDrivingReplacesThePlace) {
    struct Case {
        const char* name;
        const char* recordMs;  // the "recordtime" option; null: none
        bool splitTimes;
        bool hit;
        const char* text;
        bool sound;
    } cases[] = {
        {"beats the record", "83500", false, false, "New Record !!!", true},
        {"clean record", "83500", true, false, "New Clean Record !", true},
        {"record with a hit", "83500", true, true, "New Record !!!", true},
        {"slower than the record", "60000", false, false, "3rd PLACE", false},
        {"clean without a record", "60000", true, false, "Clean Driving !!!", false},
        {"hit without a record", "60000", true, true, "3rd PLACE", false},
    };
    for (const Case& c : cases) {
        ArgManager::Clear();
        hudtest::Option(ARG_RECORDTIME, c.recordMs);
        // A clean text needs this control switched on as well as no hits: the first case has no
        // hits either, yet gets the plain record text because the control is off.
        rules->SetData(kCheckPointControl, c.splitTimes ? 1 : 0);
        *CleanDrivingBoost_Get() = CleanDrivingBoost();
        CleanDrivingBoost_Get()->m_hits = c.hit ? 1 : 0;
        HudLeaderboard::SetLocalPlace(3);
        // 80 seconds at 60 ticks each are 4800 ticks, or 80000 ms. That beats the record of 83500
        // and misses the one of 60000, so the option alone decides between the cases.
        race->GetRaceResults(kCar)->m_finishTime = 80.0f * 60.0f;
        int patch = -1;
        // Notes the argument of the last sound the banner starts. The value -1 stays when none is
        // played, which tells silence from any patch; the hook must be in place before OnIdle,
        // where the text is chosen.
        CallTrace_SetHook([&patch](const char* name, int argument) {
            if (std::string(name) == "AudioClc_PlayBankPatch") patch = argument;
        });
        DestroyView();
        MakeView();
        Banner* banner = MakeBanner();
        banner->OnIdle(0);
        EXPECT_EQ(PlaceText(banner), c.text) << c.name;
        // Only a record is heard: clean driving without one changes the text but stays silent.
        EXPECT_EQ(patch, c.sound ? 9 : -1) << c.name;
    }
}

// The draws of one painting of a banner with its text, in order; a text's place is left out.
std::vector<std::string> Draws(GDCRecorder& dc, Banner* banner) {
    dc.calls.clear();
    dc.PushView(GRect(0, 0, 640, 600));
    dc.PushClip(GRect(0, 0, 640, 600));
    banner->Paint(&dc, 0);
    dc.PopClip();
    dc.PopView();
    std::vector<std::string> draws;
    // Each call is copied, because the text calls are shortened below.
    for (std::string call : dc.calls) {
        if (call.compare(0, 4, "Draw") != 0) continue;
        // The last three fields go, cut from the right since the text itself may hold spaces:
        // "DrawText 2nd PLACE" followed by three values becomes "DrawText 2nd PLACE".
        if (call.compare(0, 9, "DrawText ") == 0)
            for (int field = 0; field < 3; ++field) call.erase(call.rfind(' '));
        draws.push_back(call);
    }
    return draws;
}

// The layout names the art and where it goes; the banner draws it behind its text once the text
// is placed, moved with the text (the layout put the text's box at 220, 0, 200 x 40).
TEST_F(RaceOverlaysTest, TheBannerDrawsTheArtItsLayoutNamesBehindItsTextAndMovesItWithTheText) {
    // The recorder takes over as the current context for this test; the one before it is kept so
    // that it can be put back at the end.
    GDC* const before = GUI_GetDC();
    GDCRecorder dc;
    dc.MakeCurrent();
    // The shapes must be known to the context before LoadMembers, which looks them up by name at
    // once: the handles are checked right after it.
    const uint32_t band = dc.AddShape("[PC:BANNER]band", 64, 64);
    const uint32_t pennant = dc.AddShape("[PC:BANNER]penl", 32, 32);
    const auto shape = [](uint32_t handle, const char* rect) {
        return "DrawShape " + std::to_string(handle) + " " + rect + " ffffffff 0";
    };
    MapFile layout;
    layout.values["GUI.mBounds"] = "[0, 0] 640, 600";
    layout.values["Banner.mBitmaps[0]"] = "[PC:BANNER]band";
    layout.values["Banner.mBitmapRects[0]"] = "[0, 0] 640, 40";
    // A name without a shape in the middle of the list: it must give handle 0 and draw nothing,
    // and must not stop the shape at index 7 from being drawn.
    layout.values["Banner.mBitmaps[3]"] = "[PC:BANNER]gone";
    layout.values["Banner.mBitmapRects[3]"] = "[10, 10] 20, 20";
    layout.values["Banner.mBitmaps[7]"] = "[PC:BANNER]penl";
    layout.values["Banner.mBitmapRects[7]"] = "[180, 4] 0, 0";  // the shape's own size
    HudLeaderboard::SetLocalPlace(2);

    Banner* banner = MakeBanner();
    banner->LoadMembers(&layout);
    EXPECT_EQ(banner->mBitmaps[0].GetHandle(), band);
    EXPECT_EQ(banner->mBitmaps[3].GetHandle(), 0u) << "a shape the art lacks";
    EXPECT_EQ(banner->mBitmaps[7].GetHandle(), pennant);
    EXPECT_EQ(Draws(dc, banner), std::vector<std::string>{}) << "nothing before the text is placed";

    // "2nd PLACE" is 72 x 12 in this context, its middle 280 below the layout's; it keeps its left
    // edge.
    banner->OnIdle(0);
    ASSERT_EQ(banner->FindChild("<PLACE>")->GetBounds(), GRect(220, 294, 72, 12));
    // The box's middle was at 20 and the text's is at 294 + 6 = 300, so the art moves down by 280:
    // the band from 0 to 280, the pennant from 4 to 284. Nothing moves sideways, since the text
    // keeps its left edge at 220. The pennant's size of 32 x 32 comes from the shape.
    EXPECT_EQ(Draws(dc, banner), (std::vector<std::string>{shape(band, "0,280,640,40"),
                                                           shape(pennant, "180,284,32,32"), "DrawText 2nd PLACE"}));

    // A second banner of the race places no text and draws no art.
    Banner* second = MakeBanner();
    second->LoadMembers(&layout);
    second->OnIdle(0);
    EXPECT_EQ(Draws(dc, second), std::vector<std::string>{});
    GUI_Destroy(second);

    // Above the standings panel the text stands 12 pixels high on the panel's top edge.
    NetStats* panel = MakePanel();
    panel->Show(true);
    panel->OnIdle(0);
    // The banner idles after the panel, which moves itself in its own OnIdle; the other way round
    // the banner would go by a top edge that is about to change.
    banner->OnIdle(0);
    // The text's middle lies 6 above the panel's top edge and was at 20 in the layout. A top edge
    // of 258, for example, gives a shift of 232.
    const int32_t shift = panel->GetTop() - 6 - 20;
    EXPECT_EQ(Draws(dc, banner)[0], shape(band, ("0," + std::to_string(shift) + ",640,40").c_str()));

    DestroyView();
    // Both banners loaded these shapes, so the count reaches 0 only when the second one, destroyed
    // earlier, has given its share back too.
    EXPECT_EQ(dc.shapes[band].refs, 0) << "the banner gives its shapes back";
    EXPECT_EQ(dc.shapes[pennant].refs, 0);

    // Without art, or with names the context lacks, the banner draws its text alone.
    MapFile missing;
    missing.values["GUI.mBounds"] = "[0, 0] 640, 600";
    for (int i = 0; i < Banner::kBitmaps; ++i)
        missing.values["Banner.mBitmaps[" + std::to_string(i) + "]"] = "[PC:BANNER]none";
    MapFile none;
    none.values["GUI.mBounds"] = "[0, 0] 640, 600";
    // The failure text tells the two files apart by their keys: 1 for the one without art, 1 + 8 =
    // 9 for the one with unknown names.
    for (MapFile* file : {&none, &missing}) {
        MakeView();
        Banner* plain = MakeBanner();
        plain->LoadMembers(file);
        plain->OnIdle(0);
        EXPECT_EQ(Draws(dc, plain), std::vector<std::string>{"DrawText 2nd PLACE"}) << file->values.size() << " keys";
    }
    DestroyView();
    // The recorder is a local of this test, so it must stop being the current context before it
    // goes out of scope.
    dc.ReleaseCurrent();
    if (before) before->MakeCurrent();
}

TEST_F(RaceOverlaysTest, ThreeCarsMakeAPanelTwoRowsShorterThanFiveAndBothStayCentred) {
    int heights[2] = {};
    for (int n : {3, 5}) {
        DestroyView();
        MakeView();
        for (int i = 0; i < kMaxCars; ++i)
            if (i != kCar) carManager()->SetCar(i, nullptr);
        // 3: cars 0, 1, traffic 2 and the local 3; 5: cars 0, 1, 2, the local 3, 4 and traffic 5
        const int traffic = n == 3 ? 2 : 5;
        // The local car's index lies inside the range in both passes and is skipped, as it entered
        // in SetUp. The traffic car takes the highest index, so it is among the cars looked at and
        // is left out for its type.
        for (int i = 0; i <= traffic; ++i)
            if (i != kCar) AddRacer(i, 100.0f * i);
        racers[traffic].type = AI::kTraffic;  // never listed
        NetStats* panel = MakePanel();
        panel->OnIdle(0);
        EXPECT_EQ(panel->GetListedCount(), n);
        const GRect bounds = panel->GetBounds();
        EXPECT_EQ(bounds.width, 170);
        // Whole-number division rounds the top edge down: three rows make 153 pixels and a top of
        // 223, five rows make 223 pixels and a top of 188.
        EXPECT_EQ(bounds.y, (600 - bounds.height) / 2) << n;
        EXPECT_EQ(bounds.height, 24 + 35 * n + 24) << n;
        EXPECT_EQ(panel->FindChild("<TITLEBOTTOM>")->GetBounds().y, bounds.height - 24);
        EXPECT_EQ(panel->FindChild("<POVERALL>")->GetBounds().y, bounds.height - 24);
        // A single race has no overall place, so the text the layout left must be gone.
        EXPECT_EQ(panel->FindChild("<POVERALL>")->GetText().GetLength(), 0);
        EXPECT_TRUE(panel->FindChild("<ROW0>")->IsVisible());
        EXPECT_FALSE(panel->FindChild(n == 3 ? "<ROW3>" : "<ROW5>")->IsVisible());
        heights[n == 5] = bounds.height;
    }
    EXPECT_EQ(heights[1] - heights[0], 2 * 35);
}

TEST_F(RaceOverlaysTest, RowsShowTimesForFinishedCarsAndLapsForCarsFarBehindOrAhead) {
    driver.routeLength = 1000.0f;
    driver.setRaceDistance(2500.0f);
    AddRacer(0, 3000.0f);
    AddRacer(4, 3000.0f);
    AddRacer(1, 3600.0f);  // a lap ahead of the local car
    AddRacer(2, 400.0f);   // two laps behind
    // Cars 0 and 4 have covered the same distance, so only their finishing places can order them.
    // Car 4 crosses 90 ticks after car 0, which gives its row a time difference.
    Finish(0, 0, 3000.0f);
    Finish(4, 1, 3090.0f);
    racers[2].setFinished(true);  // the race's end finishes it without a crossing: no time
    NetStats* panel = MakePanel();
    panel->OnIdle(0);
    // Fatal on purpose: GetStanding returns null beyond the listed cars, and the loops below use
    // its result unchecked.
    ASSERT_EQ(panel->GetListedCount(), 5);

    // Finished cars first in their order, then the racers by their race places.
    std::string order;
    for (int row = 0; row < 5; ++row) order += std::to_string(panel->GetStanding(row)->car->GetCarIndex());
    // The laps follow from a route of 1000: car 1 is 3600 - 2500 = 1100 ahead, one whole lap, and
    // car 2 is 2500 - 400 = 2100 behind, two whole laps.
    EXPECT_EQ(order, "04132");
    struct Row {
        const char* number;
        const char* name;
        bool timed;
        const char* delta;  // null: a time difference that starts with '+'
        uint32_t colour;
    } rows[] = {
        {"1", "Racer0", true, NetStats::kNoTime, NetStats::kRowColour},
        {"2", "Racer4", true, nullptr, NetStats::kRowColour},
        {"3", "Racer1", false, "+Laps 1", NetStats::kRowColour},
        {"4", "Me", false, NetStats::kNoTime, NetStats::kOwnRowColour},
        {"5", "Racer2", false, "-Laps 2", NetStats::kRowColour},
    };
    for (int i = 0; i < 5; ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(RowText(panel, i, "<NUMBOXTXT>"), r.number);
        EXPECT_EQ(RowText(panel, i, "<NAMETXT>"), r.name);
        EXPECT_EQ(RowText(panel, i, "<RACETIME>") != NetStats::kNoTime, r.timed) << i;
        if (r.delta)
            EXPECT_EQ(RowText(panel, i, "<DELTATIME>"), r.delta) << i;
        else
            EXPECT_EQ(RowText(panel, i, "<DELTATIME>").substr(0, 1), "+") << RowText(panel, i, "<DELTATIME>");
        EXPECT_EQ(RowColour(panel, i), r.colour) << i;
    }
}

TEST_F(RaceOverlaysTest, ThePanelUpdatesEveryFifteenTicks) {
    AddRacer(0, 200.0f);
    FillWithTraffic();
    driver.setRaceDistance(100.0f);
    NetStats* panel = MakePanel();
    panel->OnIdle(0);
    ASSERT_EQ(panel->GetListedCount(), 2);
    EXPECT_EQ(panel->GetStanding(0)->car->GetCarIndex(), 0);
    racers[0].setRaceDistance(50.0f);
    // One tick short of kUpdateTicks: the racer has already dropped behind the local car, but the
    // panel must still show the old order.
    Advance(14);
    panel->OnIdle(0);
    EXPECT_EQ(panel->GetStanding(0)->car->GetCarIndex(), 0) << "not yet";
    // Both icons are fetched before the update. Comparing the pointers afterwards shows that the
    // widgets themselves changed rows, not just their contents.
    GUI* const leaderIcon = panel->FindChild("<ROW0>")->FindChild("<CARICON>");
    GUI* const ownIcon = panel->FindChild("<ROW1>")->FindChild("<CARICON>");
    Advance(1);
    panel->OnIdle(0);
    EXPECT_EQ(panel->GetStanding(0)->car->GetCarIndex(), kCar);
    // Each car's icon moves with it into its new row.
    EXPECT_EQ(panel->FindChild("<ROW0>")->FindChild("<CARICON>"), ownIcon);
    EXPECT_EQ(panel->FindChild("<ROW1>")->FindChild("<CARICON>"), leaderIcon);
    EXPECT_EQ(ownIcon->GetBounds().y, leaderIcon->GetBounds().y) << "the same place within the row";
}

TEST_F(RaceOverlaysTest, ANetworkRaceListsSeatedPlayersWithTheirSkillAndTheOverallPlace) {
    netgame()->SetState(true, true);
    AddRacer(0, 500.0f);
    AddRacer(1, 50.0f);
    AddRacer(2, 400.0f);
    AddRacer(4, 300.0f);
    SetNetPlayerDifficulty(kCar, 0);
    SetNetPlayerDifficulty(0, 1);
    SetNetPlayerDifficulty(1, 2);
    SetNetPlayerDifficulty(2, -1);  // not in this race
    SetNetPlayerDifficulty(4, -1);  // the host's computer racer: no difficulty, in the race
    // Cars 2 and 4 both have the difficulty -1; the kind of its slot is what keeps car 4 in the
    // list.
    gameRules()->GetCarSlot(4)->mKind = Server::kAICarKind;
    driver.setRaceDistance(100.0f);
    // Place 1 counts from 0 and so reads as 2nd; the 4 in "2/4" is the number of listed cars.
    race->GetRaceResults(kCar)->SetLapFinish(0, 1, 600.0f);
    NetStats* panel = MakePanel();
    panel->OnIdle(0);
    ASSERT_EQ(panel->GetListedCount(), 4);
    // The question mark stands for a car without a row. Car 2 must keep it, while cars 3 and 4
    // must show a real blank; difficulty 1 gives '+' and 2 gives '!'.
    std::string skills(5, '?');  // by car index
    for (int row = 0; row < 4; ++row)
        skills[size_t(panel->GetStanding(row)->car->GetCarIndex())] = RowText(panel, row, "<SKILL>")[0];
    EXPECT_EQ(skills, "+!?  ");
    const char* overall = panel->FindChild("<POVERALL>")->GetText().GetAnsi();
    EXPECT_STREQ(overall, "2/4 2nd Place Overall");
}

// A player who left the race takes its car out of the panel, whatever its difficulty says.
TEST_F(RaceOverlaysTest, ANetworkRaceLeavesOutAPlayerWhoLeft) {
    netgame()->SetState(true, true);
    AddRacer(0, 500.0f);
    AddRacer(1, 50.0f);
    AddRacer(2, 400.0f);
    // All four get a valid difficulty, so the disconnect alone can take car 1 out.
    for (int car : {kCar, 0, 1, 2}) SetNetPlayerDifficulty(car, 0);
    race->SetDisconnected(1, true);
    NetStats* panel = MakePanel();
    panel->OnIdle(0);
    ASSERT_EQ(panel->GetListedCount(), 3);
    for (int row = 0; row < 3; ++row) EXPECT_NE(panel->GetStanding(row)->car->GetCarIndex(), 1);
}

TEST_F(RaceOverlaysTest, AMissingRowIsReportedAndThePanelGoesOnWithoutIt) {
    AddRacer(0, 200.0f);
    FillWithTraffic();
    NetStats* panel = MakePanel();
    // The row goes before the first OnIdle, when the panel looks for its rows. Two cars are
    // listed, so the missing row is one it would have filled.
    GUI_Destroy(panel->FindChild("<ROW1>"));
    panel->OnIdle(0);
    EXPECT_EQ(hudtest::CountSaying(boxes, "Not found!"), 1) << hudtest::Join(boxes);
    EXPECT_EQ(RowText(panel, 0, "<NUMBOXTXT>"), "1");
}

}  // namespace netoverlays_test
