#include "source/utilities/system_init/loadprogress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gui.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/installtestkit.h"

namespace loadprogress_test {

struct Counter {
    int total;
    int done;
};

// Opens the counters in order, takes their steps, reads the fraction, closes them in reverse.
float fractionOf(const std::vector<Counter>& chain) {
    std::vector<std::unique_ptr<LoadProgress>> open;
    for (auto& c : chain) {
        open.push_back(std::make_unique<LoadProgress>(c.total));
        for (int i = 0; i < c.done; ++i) open.back()->Step();
    }
    float fraction = LoadProgress_GetFraction();
    while (!open.empty()) open.pop_back();
    return fraction;
}

TEST(LoadProgress, FractionWeighsEachCounterByTheStagesAboveIt) {
    const struct {
        std::vector<Counter> chain;
        float fraction;
    } cases[] = {
        {{}, 0.0f},
        {{{4, 2}, {10, 5}}, 0.625f},
        {{{4, 1}}, 0.25f},
        // A total of 0 (or a negative one) adds nothing and passes its weight on unchanged.
        {{{0, 0}, {10, 5}}, 0.5f},
        {{{-3, 0}, {10, 5}}, 0.5f},
        {{{2, 1}, {0, 3}, {4, 2}}, 0.75f},
        // Steps past the total count, but the sum stays within [0, 1].
        {{{4, 4}, {10, 10}}, 1.0f},
        {{{4, 5}}, 1.0f},
    };
    for (auto& c : cases) {
        EXPECT_FLOAT_EQ(fractionOf(c.chain), c.fraction) << c.chain.size();
        EXPECT_EQ(LoadProgress_GetFraction(), 0.0f) << "every counter closed";
    }
}

TEST(LoadProgress, ACounterEndedOutOfOrderLeavesASoundChain) {
    auto a = std::make_unique<LoadProgress>(2);
    auto b = std::make_unique<LoadProgress>(5);
    auto c = std::make_unique<LoadProgress>(4);
    a->Step();
    c->Step();
    c->Step();
    b.reset();  // the middle one first
    EXPECT_FLOAT_EQ(LoadProgress_GetFraction(), 0.5f + 0.5f * 0.5f);
    a.reset();  // then the first: the last one leads the chain
    EXPECT_FLOAT_EQ(LoadProgress_GetFraction(), 0.5f);
    c.reset();
    EXPECT_EQ(LoadProgress_GetFraction(), 0.0f);
    LoadProgress fresh(2);
    fresh.Step();
    EXPECT_FLOAT_EQ(LoadProgress_GetFraction(), 0.5f);
}

// A loading screen as the front end shows it: a GUI object of that class.
class LoadingScreen : public GUI {
public:
    explicit LoadingScreen(const char* name) : name_(name) {}
    const char* GetClassName() const override { return name_; }
    bool IsKindOf(const char* name) const override { return std::string(name) == name_ || GUI::IsKindOf(name); }
    std::vector<int> events;

protected:
    int EventProc(int id, int p1, int p2) override {
        EXPECT_EQ(p1, 0);
        EXPECT_EQ(p2, 0);
        events.push_back(id);
        return 1;
    }

private:
    const char* name_;
};

class LoadProgressScreenTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        ClearInitError();
        // The install record: without one the systems' start ends the program, as the game
        // does when it is not installed.
        InstallTestKit_WriteRecord();
        Win_SetMessageBoxHook([](const MsgBoxInfo&) { return IDIGNORE; });
        testing::internal::CaptureStdout();
        manager = SystemManager_Create();
    }
    void TearDown() override {
        frontEnd()->mInterface = nullptr;
        SystemManager_Shutdown();
        testing::internal::GetCapturedStdout();
        Win_SetMessageBoxHook(nullptr);
    }
    SystemManager* manager = nullptr;
};

TEST_F(LoadProgressScreenTest, StepsRedrawOnlyTheQuickRaceLoadingScreenWhileStepsRemain) {
    LoadingScreen screen("QuickRaceLoadingScreen");
    frontEnd()->mInterface = &screen;
    {
        LoadProgress progress(4);
        for (int i = 0; i < 5; ++i) progress.Step();  // the fifth counts but draws nothing
        EXPECT_FLOAT_EQ(LoadProgress_GetFraction(), 1.0f);
    }
    EXPECT_EQ(screen.events, std::vector<int>(4, kLoadProgressEvent));

    // Another screen (the front end's menus) or none: steps count but draw nothing.
    LoadingScreen menu("MainMenu");
    frontEnd()->mInterface = &menu;
    LoadProgress progress(2);
    progress.Step();
    frontEnd()->mInterface = nullptr;
    progress.Step();
    EXPECT_TRUE(menu.events.empty());
    EXPECT_FLOAT_EQ(LoadProgress_GetFraction(), 1.0f);
}

// Four steps of the level start, four more inside the track manager's own and one for each of
// the 24 start-grid entries the car manager checks.
TEST_F(LoadProgressScreenTest, LevelInitDrawsTheLoadingScreenForEachStep) {
    LoadingScreen screen("QuickRaceLoadingScreen");
    frontEnd()->mInterface = &screen;
    manager->LevelInitAll();
    EXPECT_EQ(screen.events, std::vector<int>(8 + 24, kLoadProgressEvent));
    // End the level as the game does: the car input handler outlives the systems and would
    // keep this level's event registration.
    manager->LevelDeInitAll();
}

}  // namespace loadprogress_test
