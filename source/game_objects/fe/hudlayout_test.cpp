// The demo data's race HUD, loaded by the front end's HUD loader as the race loads it.
#include "source/game_objects/fe/hudtext.h"
#include "source/game_objects/fe/feguifiles_test.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gimage.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/hudgauges.h"
#include "source/game_objects/fe/hudhooks.h"
#include "source/game_objects/fe/hudview.h"
#include "source/game_objects/fe/mticker.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/guiart.h"
#include "tools/datakit/lib/guifrontend.h"

namespace hudlayout_test {

// Starts the platform on freshly written demo front-end files and hands the tests the FE. A test
// then follows one order: begin a GInterface, LoadHud(true) to put the HUD under it, look at the
// tree, LoadHud(false) and end the interface.
class HudLayoutTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Clock::SetVirtual(true);
        std::string error;
        // The files have to be on disk before Start, which brings up the front end. A fatal
        // failure here or below keeps the test body from running, so the tests use fe without
        // checking it.
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error)) << error;
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
    }

    // A member, so the work directory is in place before SetUp writes the demo files.
    ScopedWorkDir dir{"hudlayout"};
    FE* fe = nullptr;
};

// The demo's ticker carries its limits (a layout without them would refuse every message), and
// the race's song caption its four texts.
TEST_F(HudLayoutTest, TheDemoTickerHasItsLimitsAndTheCaptionItsTexts) {
    GInterface race;
    race.Begin();
    fe->LoadHud(true, &race);
    GUI* hud = race.FindChild("<HUD>");
    ASSERT_NE(hud, nullptr);
    // GUI_DynamicCast checks the class at run time and gives null for another one, so the
    // static_cast afterwards merely restores the type.
    auto* view = static_cast<HudView*>(GUI_DynamicCast(&HudView::ClassName, hud->FindChild("HudView")));
    ASSERT_NE(view, nullptr);
    MTicker* ticker = view->GetTicker();
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->mMaxMessages, 10);
    EXPECT_EQ(ticker->mSpacing, 60);
    EXPECT_EQ(ticker->mSpeed, 1.0f);

    // The caption is added to the interface and not below <HUD>, so it is looked up from race; it
    // starts hidden.
    fe->AddChyronShow(&race);
    GUI* chyron = race.FindChild("<CHYRON>");
    ASSERT_TRUE(chyron && chyron->IsKindOf("ChyronCtl"));
    EXPECT_FALSE(chyron->IsVisible());
    for (const char* text : {"<TITLE>", "<ARTIST>", "<ALBUM>", "<BRAND>"})
        EXPECT_TRUE(chyron->FindChild(text) && chyron->FindChild(text)->IsKindOf("GText")) << text;
    fe->LoadHud(false, &race);
    race.End();
}

TEST_F(HudLayoutTest, TheDemoHudHoldsAViewWithEveryFieldTheTickerAndTheHudFonts) {
    ASSERT_NE(GUI_GetDC(), nullptr);
    // Looked up before a HUD is loaded: the fonts must already be there from the front end's
    // start, and 0 means not found.
    EXPECT_NE(GUI_GetDC()->FindFont(GUIStr("Nhud Med")), 0u);
    EXPECT_NE(GUI_GetDC()->FindFont(GUIStr("Nhud Lrg")), 0u);
    GInterface race;
    race.Begin();
    fe->LoadHud(true, &race);
    GUI* hud = race.FindChild("<HUD>");
    ASSERT_NE(hud, nullptr);
    auto* view = static_cast<HudView*>(GUI_DynamicCast(&HudView::ClassName, hud->FindChild("HudView")));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->GetTicker(), nullptr);
    EXPECT_FALSE(view->FindChild("<TICKER>")->IsVisible()) << "no ticker option";
    std::set<uint32_t> types;
    GUI* standings = view->FindChild("LeaderboardBox");
    ASSERT_NE(standings, nullptr);
    // The loop looks at direct children and does not descend, so the standings box is walked as a
    // second parent beside the view. Children of other classes fail the cast and are skipped.
    for (GUI* parent : {static_cast<GUI*>(view), standings})
        for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
            if (auto* field = static_cast<HudText*>(GUI_DynamicCast(&HudText::ClassName, parent->GetChild(int(i), 0)))) {
                // insert reports false for a type already in the set, which catches two fields
                // showing the same value.
                EXPECT_TRUE(types.insert(field->mDisplayType).second) << field->mDisplayType;
                EXPECT_NE(field->m_aCPFont[0], 0u);
                EXPECT_NE(field->m_aCPFont[1], 0u);
            }
    // The speed shows once, with its unit.
    EXPECT_EQ(types.size(), size_t(HT_NUM_TYPES) - 1);
    // With one type fewer than HT_NUM_TYPES present, this names the one left out.
    EXPECT_EQ(types.count(HT_SPEEDRAW), 0u);
    // The standings find the entry widgets of eight cars by their tags.
    for (const char* tag : {"<DTimeBox>", "<DTimeName1>", "<DTimeTime8>", "<DLDBackBar4>", "<DLDNumText2>", "<DLDNumBox7>"})
        EXPECT_NE(standings->FindChild(tag), nullptr) << tag;
    EXPECT_TRUE(boxes.empty()) << boxes.size();
    fe->LoadHud(false, &race);
    race.End();
}

// The instruments are made by their class names, with the gauges' limits, the meter's bars and
// stars, and the message objects hooked to their handlers.
TEST_F(HudLayoutTest, TheDemoHudCarriesTheMirrorMeterGaugesAndMessages) {
    GInterface race;
    race.Begin();
    fe->LoadHud(true, &race);
    // The lookup is guarded, so a missing <HUD> ends in the assertion below and not in a null
    // dereference.
    GUI* view = race.FindChild("<HUD>") ? race.FindChild("<HUD>")->FindChild("HudView") : nullptr;
    ASSERT_NE(view, nullptr);
    const struct {
        const char* tag;
        const char* className;
    } objects[] = {{"<MIRROR>", "HudRearView"},      {"<CUFFOMETER>", "WCuffometer"}, {"<TACHOMETER>", "HudTachometer"},
                   {"<SPEEDOMETER>", "HudSpeedometer"}, {"<DASH>", "HudDashboard"},   {"<HSA_SHIFTNOW>", "HudStaticArt"},
                   {"HudMap", "HudMap"},
                   {"<WW1>", "FlashText"}};
    for (const auto& o : objects) {
        GUI* object = view->FindChild(o.tag);
        ASSERT_NE(object, nullptr) << o.tag;
        EXPECT_TRUE(object->IsKindOf(o.className)) << o.tag;
    }
    // The race's messages sit beside the view, which hides while the car is arrested.
    GUI* hud = race.FindChild("<HUD>");
    for (const char* tag : {"<TITLE_1>", "<TEXT_1>", "<BUSTED>"}) {
        GUI* message = hud->FindChild(tag);
        ASSERT_NE(message, nullptr) << tag;
        EXPECT_TRUE(message->IsKindOf("FlashText")) << tag;
        // Checks the parent itself, since a message placed inside the view would vanish with it.
        EXPECT_EQ(message->GetParent(), hud) << tag;
    }
    GUI* meter = view->FindChild("<CUFFOMETER>");
    for (const char* tag : {"<bar>", "<bar2>", "<star0>", "<star4>"}) EXPECT_NE(meter->FindChild(tag), nullptr) << tag;
    auto* speed = static_cast<HudSpeedometer*>(view->FindChild("<SPEEDOMETER>"));
    EXPECT_EQ(speed->mMaxKPH, 257);
    EXPECT_NE(view->FindChild("<TACHOMETER>")->FindChild("7000"), nullptr);
    // The handlers add their idle hook themselves on GEVENT_BEGIN, so finding it shows that the
    // start event reached the bound handler.
    EXPECT_TRUE(view->FindChild("<WW1>")->HasHook(GEVENT_IDLE, Hud_WrongWay));
    EXPECT_TRUE(hud->FindChild("<TITLE_1>")->HasHook(GEVENT_IDLE, HudView_Message));
    EXPECT_TRUE(hud->FindChild("<BUSTED>")->HasHook(GEVENT_IDLE, Hud_BustedOverlay));
    // Hud_BustedOverlay shows and flashes the object but sets no text, so the word has to come
    // from the layout.
    EXPECT_STREQ(hud->FindChild("<BUSTED>")->GetText().GetAnsi(), "BUSTED") << "the overlay has something to show";
    fe->LoadHud(false, &race);
    race.End();
}

// Every image the layout names is in the demo's art banks: a missing one leaves its widget blank
// (the arrest meter without its bar).
TEST_F(HudLayoutTest, EveryImageOfTheDemoHudLoads) {
    std::vector<datakit::GuiArtBank> banks;
    std::string error;
    ASSERT_TRUE(datakit::GuiArtDemoBanks(&banks, &error)) << error;
    // The art is written before LoadHud, as the images are looked up while the layout loads.
    ASSERT_TRUE(datakit::WriteGuiArt(Fs_MapPath(".\\"), "", banks, &error)) << error;
    GInterface race;
    race.Begin();
    // The capture spans just the load, so the printed text belongs to it; GetCapturedStderr ends
    // the capture and must run before stderr is captured again.
    testing::internal::CaptureStderr();
    fe->LoadHud(true, &race);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("missing resource"), std::string::npos) << printed;
    GUI* view = race.FindChild("<HUD>") ? race.FindChild("<HUD>")->FindChild("HudView") : nullptr;
    GUI* meter = view ? view->FindChild("<CUFFOMETER>") : nullptr;
    ASSERT_NE(meter, nullptr);
    for (const char* tag : {"<bar>", "<bar2>"}) {
        auto* bar = static_cast<GStaticImage*>(GUI_DynamicCast(&GStaticImage::ClassName, meter->FindChild(tag)));
        ASSERT_NE(bar, nullptr) << tag;
        // The bars are checked by handle as well, so a bar that the layout gives no image fails
        // here even though nothing was reported missing.
        EXPECT_NE(bar->GetBitmap().GetHandle(), 0u) << tag;
    }
    fe->LoadHud(false, &race);
    race.End();
}

}  // namespace hudlayout_test
