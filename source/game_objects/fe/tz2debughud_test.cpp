#include "source/game_objects/fe/tz2debughud.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/ui/texfont.h"

namespace tz2debughud_test {

class TZ2DebugHudTest : public hudtest::HudTest {
protected:
    void TearDown() override {
        for (int i = 0; i <= 6; ++i) carManager()->SetCar(i, nullptr);
        car.m_body = nullptr;
        HudTest::TearDown();
    }
    Car_tObj others[7];
};

TEST_F(TZ2DebugHudTest, TheReadoutStaysInItsBufferWhateverTheValues) {
    car.m_pathSlice = 12;
    std::string text = TZ2DebugHud::FormatReadout(&car);
    EXPECT_EQ(text.rfind("Slice: 12(12)\nMeters: ", 0), 0u) << text;
    // The streamed compartment, then the one under the car: none is loaded here.
    EXPECT_NE(text.find("\nComp: 0\n[0/-1]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nx: 0.0\t y:0.0\t  z: 0.0\n"), std::string::npos) << text;

    // Values of any size: the car list and the eight lines are cut at the buffer's end.
    for (int i = 0; i <= 6; ++i) {
        others[i].m_catchUpFactor = 3.0e38f;
        carManager()->SetCar(i, &others[i]);
    }
    const std::string list = TZ2DebugHud::FormatCarList();
    EXPECT_EQ(list.size(), size_t(TZ2DebugHud::kTextSize - 1));
    EXPECT_EQ(list.rfind("0) 3", 0), 0u);
    Newton* body = Newton_Alloc();
    const float far[3] = {-3.0e38f, 3.0e38f, -3.0e38f};
    Newton::Setposition(body, far);
    car.m_body = body;
    car.m_pathSlice = -2147483647;
    text = TZ2DebugHud::FormatReadout(&car);
    EXPECT_EQ(text.size(), size_t(TZ2DebugHud::kTextSize - 1));
    EXPECT_EQ(text.rfind("Slice: -2147483647(-2147483647)\n", 0), 0u);
}

// With the option "patchwork" the debug HUD carries the patchwork font's test, loaded for the
// HUD's life from the face the demo data writes (the installed fonts here); without the face
// the log says why the test is missing.
TEST_F(TZ2DebugHudTest, ThePatchworkOptionLoadsTheFontTestForTheHudsLife) {
    delete new TZ2DebugHud();
    EXPECT_FALSE(KoreanTestFont_IsLoaded()) << "no option, no font test";
    hudtest::Option(ARG_PATCHWORK, "");
    auto* hud = new TZ2DebugHud();
    EXPECT_TRUE(KoreanTestFont_IsLoaded());
    delete hud;
    EXPECT_FALSE(KoreanTestFont_IsLoaded());

    ASSERT_TRUE(std::filesystem::remove(Fs_MapPath("FRONTEND\\Korean\\arial16bi.ffn")));
    Log();
    delete new TZ2DebugHud();
    std::fflush(stdout);
    EXPECT_NE(Log().find("arial16bi.ffn did not load"), std::string::npos);
}

}  // namespace tz2debughud_test
