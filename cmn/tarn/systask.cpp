// Keeps a fixed table of tasks that SYNCTASK_update calls in slot order once each is due. The
// fields of an entry are atomic, so SYNCTASK_add and SYNCTASK_remove can change the table while an
// update reads it, whereas the tasks themselves run only on the main thread. SYNCTASK_runfor is
// the waiting loop that drives the updates.
#define TARN_ASSERT_FILE "cmn\\systask"
#include "cmn/tarn/systask.h"

#include <atomic>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"

namespace {

struct Task {
    std::atomic<SYNCTASK_FUNC> function;
    std::atomic<int32_t> period;
    std::atomic<int32_t> due;
    std::atomic<int32_t> running;
};
Task gTasks[SYNCTASK_MAX];
std::atomic<int> gAdding;  // SYNCTASK_add calls in progress

}  // namespace

void SYNCTASK_clear(void) {
    TARN_ASSERT(TIMERhz != 0);
    for (auto& t : gTasks) t.function.store(nullptr);
}

void SYNCTASK_add(SYNCTASK_FUNC function, int period, int delay) {
    // Concurrent adders skip as many empty entries as adders came before them, so they do not
    // take the same one.
    int n = gAdding.fetch_add(1);
    int chosen = -1, passed = 0;
    for (int i = 0; i < SYNCTASK_MAX; ++i) {
        SYNCTASK_FUNC f = gTasks[i].function.load();
        if (f == function) {
            chosen = i;
        } else if (!f) {
            if (chosen < 0 && passed >= n)
                chosen = i;
            else
                ++passed;
        }
    }
    if (chosen < 0) {
        gAdding.fetch_sub(1);
        SYS_printf("SYNCTASK_add - LIST FULL\n");
        return;
    }
    Task& t = gTasks[chosen];
    t.period.store(period == -1 ? 0 : period == 0 ? 1 : period);
    t.due.store(TIMER_syncticks() + delay);
    t.running.store(0);
    // The function is stored last, so an update that sees a new entry also sees its period and due
    // time.
    t.function.store(function);
    gAdding.fetch_sub(1);
}

void SYNCTASK_remove(SYNCTASK_FUNC function) {
    for (auto& t : gTasks) {
        SYNCTASK_FUNC f = function;
        if (t.function.compare_exchange_strong(f, nullptr)) return;
    }
}

int SYNCTASK_update(int argument) {
    TARN_ASSERT(TIMERhz != 0);
    TARN_ASSERT(THREAD_iscurrent(MAIN_THREAD) == true);
    if (!THREAD_iscurrent(MAIN_THREAD)) return 0;  // sync tasks touch main-thread state only
    int32_t now = TIMER_syncticks();
    int result = 0;
    for (auto& t : gTasks) {
        SYNCTASK_FUNC f = t.function.load();
        if (!f || t.due.load() - now > 0 || t.running.load()) continue;
        t.running.store(1);
        result |= f(argument, TIMER_syncticks() - t.due.load());
        // Counted from the end of the run, so missed periods are not made up: with period 10, a
        // run due at 100 that ends at 104 comes next at 114.
        t.due.store(TIMER_syncticks() + t.period.load());
        t.running.store(0);
    }
    return result;
}

int SYNCTASK_runfor(int ticks) {
    TARN_ASSERT(TIMERhz != 0);
    int32_t end = TIMER_ticks() + ticks;
    int result = 0;
    while (TIMER_ticks() - end < 0) {
        // The loop goes on only while result is 0, so tasks run from here get 0 as their argument.
        result = SYNCTASK_update(result);
        if (result) break;
        Clock::Idle();
    }
    return result;
}
