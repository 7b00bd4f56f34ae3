#include "libs/plexa/include/gui/gtimer.h"

#include <string>
#include <vector>

#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"

namespace gtimer_test {

class Ticker : public GUI {
public:
    GUI_DECLARE_CLASS(Ticker, GUI)
    std::vector<int> fired;

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id == GEVENT_TIMER) fired.push_back(p1);
        return GUI::EventProc(id, p1, p2);
    }
};

class GTimerTest : public GuiClockTest {
protected:
    // Moves the clock and runs one dispatch pass, which updates the timers last; what they
    // posted reaches the ticker at once rather than in the next pass.
    void Frame(uint64_t ms, GUI* ticker = nullptr) {
        Clock::AdvanceNs(ms * 1000000ull);
        gEventQ->Process();
        int id = 0, p1 = 0, p2 = 0;
        while (ticker && ticker->PeekEvent(&id, &p1, &p2, GEVENT_TIMER, GEVENT_TIMER, true)) ticker->SendEvent(id, p1, p2);
    }
};

TEST_F(GTimerTest, IdsGrowByFourAndAreNeverReused) {
    Ticker t;
    uint32_t a = GUI_SetTimer(t.GetHandle(), 1.0f);
    uint32_t b = GUI_SetTimer(t.GetHandle(), 1.0f);
    uint32_t c = GUI_SetTimer(t.GetHandle(), 1.0f);
    EXPECT_EQ(b, a + 4);
    EXPECT_EQ(c, a + 8);
    EXPECT_EQ(a % 4, 0u);
    EXPECT_EQ(GUI_KillTimer(b), GUI_OK);
    EXPECT_EQ(GUI_SetTimer(t.GetHandle(), 1.0f), c + 4);
    EXPECT_EQ(GUI_KillTimer(b), -1);
    EXPECT_EQ(GUI_SetTimer(t.GetHandle(), -1.0f), 0u);
    EXPECT_EQ(GUI_SetTimer(0, 1.0f), 0u);
    EXPECT_EQ(GUI_GetTimerCount(), 3u);
}

TEST_F(GTimerTest, ArmsThenFiresOncePerPeriodAndCatchesUp) {
    Ticker t;
    t.SendEvent(GEVENT_BEGIN, 0, 0);  // timer events reach begun objects only
    uint32_t id = GUI_SetTimer(t.GetHandle(), 0.5f);
    uint32_t never = GUI_SetTimer(t.GetHandle(), 0.0f);
    Frame(100, &t);  // arms
    int updates = 0;
    while (t.fired.empty() && updates < 20) {
        Frame(100, &t);
        ++updates;
    }
    EXPECT_EQ(updates, 5);  // the first update at least half a second after arming
    EXPECT_EQ(t.fired, std::vector<int>{int(id)});

    t.fired.clear();
    Clock::AdvanceNs(2000000000ull);  // a long frame: four periods behind
    for (int i = 0; i < 6; ++i) Frame(10, &t);
    EXPECT_EQ(t.fired.size(), 4u);  // one per update until caught up
    for (int f : t.fired) EXPECT_NE(f, int(never));

    t.fired.clear();
    GUI_RestartTimer(0);
    Frame(100, &t);  // re-arms
    Frame(400, &t);
    EXPECT_TRUE(t.fired.empty());
    GUI_TriggerTimer(id);
    Frame(10, &t);
    EXPECT_EQ(t.fired.size(), 1u);
    t.SendEvent(GEVENT_END, 0, 0);
}

TEST_F(GTimerTest, ATimerWhoseObjectIsGoneWarns) {
    Ticker* t = new Ticker;
    GUI_SetTimer(t->GetHandle(), 0.5f);
    delete t;
    Frame(100);
    printed.clear();
    Frame(500);
    Frame(100);
    EXPECT_EQ(printed, "Warning:  Timer not freed before GUI handler destroyed!");
}

}  // namespace gtimer_test
