#include "port/win/mmtimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "port/win/clock.h"

namespace {

struct Event {
    uint64_t due;
    uint64_t period;  // 0 for a one-shot
    LPTIMECALLBACK callback;
    DWORD_PTR user;
};

// Never destroyed: the timer thread waits on them until the process is gone (and a forked
// child has no timer thread to release them).
std::mutex& gLock = *new std::mutex;
std::condition_variable& gWake = *new std::condition_variable;  // the timer thread: new events, step requests
std::condition_variable& gDone = *new std::condition_variable;  // callers: a callback or a step finished
std::map<UINT, Event>& gEvents = *new std::map<UINT, Event>;
UINT gNextId = 1;
UINT gRunning;  // the event whose callback runs now
bool gThreadStarted;
std::thread::id gThreadId;
bool gChanged;  // the events changed since the timer thread last looked
int gFailCaps, gFailPeriod, gFailSet;
int gPeriods;

// Runs the earliest event due by 'until'; false when none is. Called with gLock held.
bool FireOne(std::unique_lock<std::mutex>& l, uint64_t until) {
    auto best = gEvents.end();
    for (auto it = gEvents.begin(); it != gEvents.end(); ++it)
        if (it->second.due <= until && (best == gEvents.end() || it->second.due < best->second.due)) best = it;
    if (best == gEvents.end()) return false;
    UINT id = best->first;
    Event e = best->second;
    if (e.period)
        best->second.due += e.period;
    else
        gEvents.erase(best);
    gRunning = id;
    l.unlock();
    e.callback(id, 0, e.user, 0, 0);
    l.lock();
    gRunning = 0;
    gDone.notify_all();
    Clock::Signal(&gDone);
    return true;
}

uint64_t NextDue() {  // gLock held
    uint64_t next = UINT64_MAX;
    for (auto& [id, e] : gEvents)
        if (e.due < next) next = e.due;
    return next;
}

void ThreadMain() {
    std::unique_lock<std::mutex> l(gLock);
    for (;;) {
        uint64_t now = Clock::NowNs();
        if (FireOne(l, now)) continue;
        gChanged = false;
        uint64_t next = NextDue();
        if (Clock::IsVirtual()) {
            // The clock wakes this thread at the deadline before anyone else due there.
            Clock::WaitVirtual(l, &gEvents, "timer events", next, [] { return gChanged; });
            continue;
        }
        uint64_t wait = next == UINT64_MAX ? 20000000ull : next - now;
        if (wait > 20000000ull) wait = 20000000ull;  // and look at the clock's mode again
        gWake.wait_for(l, std::chrono::nanoseconds(wait));
    }
}

void StartThread() {  // gLock held
    if (gThreadStarted) return;
    gThreadStarted = true;
    Clock::Thread* registered = Clock::Register("timer", true);
    std::thread t([registered] {
        Clock::Adopt(registered);
        ThreadMain();
    });
    gThreadId = t.get_id();
    t.detach();
}

bool Fail(int& counter) {
    if (counter <= 0) return false;
    --counter;
    return true;
}

}  // namespace

UINT timeGetDevCaps(TIMECAPS* caps, UINT size) {
    std::lock_guard<std::mutex> l(gLock);
    if (Fail(gFailCaps) || !caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

UINT timeBeginPeriod(UINT period) {
    std::lock_guard<std::mutex> l(gLock);
    if (Fail(gFailPeriod) || period == 0) return TIMERR_NOCANDO;
    ++gPeriods;
    return TIMERR_NOERROR;
}

UINT timeEndPeriod(UINT period) {
    std::lock_guard<std::mutex> l(gLock);
    if (period == 0 || gPeriods == 0) return TIMERR_NOCANDO;
    --gPeriods;
    return TIMERR_NOERROR;
}

UINT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
    std::lock_guard<std::mutex> l(gLock);
    if (Fail(gFailSet) || !callback) return 0;
    if (delay < 1) delay = 1;
    StartThread();
    UINT id = gNextId++;
    if (gNextId == 0) gNextId = 1;
    uint64_t d = uint64_t(delay) * 1000000ull;
    gEvents[id] = Event{Clock::NowNs() + d, (flags & TIME_PERIODIC) ? d : 0, callback, user};
    gChanged = true;
    gWake.notify_all();
    Clock::Signal(&gEvents);
    return id;
}

UINT timeKillEvent(UINT id) {
    std::unique_lock<std::mutex> l(gLock);
    bool found = gEvents.erase(id) > 0;
    if (gRunning == id && std::this_thread::get_id() != gThreadId) {
        // Under virtual time through the clock, so that the timer's thread gets its turn.
        if (Clock::IsVirtual())
            Clock::WaitVirtual(l, &gDone, "timer callback", UINT64_MAX, [&] { return gRunning != id; });
        else
            gDone.wait(l, [&] { return gRunning != id; });
        found = true;
    }
    return found ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
}

void MmTimer_FailCalls(int devCaps, int beginPeriod, int setEvent) {
    std::lock_guard<std::mutex> l(gLock);
    gFailCaps = devCaps;
    gFailPeriod = beginPeriod;
    gFailSet = setEvent;
}
