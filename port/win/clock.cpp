#include "port/win/clock.h"

#include <fcntl.h>
#include <sched.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "port/win/win.h"

namespace Clock {

struct Thread {
    std::string name;
    bool registered = false;
    bool first = false;
    bool follower = false;  // its deadlines do not move the clock
    bool waiting = false;
    bool queued = false;  // registered and woken, in line for its turn
    // May go on (a registered thread: its turn has come). Set under the clock's lock, read by the
    // thread without it, so that a woken thread goes on without waiting for the lock again.
    std::atomic<bool> woken{false};
    bool heldReported = false;
    const void* object = nullptr;
    const char* what = "";
    uint64_t deadline = UINT64_MAX;
    uint64_t runningSince = 0;  // real time
    sem_t wake;  // posted after woken is set; a stale post only makes the thread look again
    pid_t tid = 0;  // the system's number for it, once it runs
    int cpu = -1;   // the one processor it is kept to for its wake-ups (-1: none)
    std::atomic<int> wakeUpsInFlight{0};  // wake-ups granted and not yet sent: the record stays

    Thread() { sem_init(&wake, 0, 0); }
    ~Thread() { sem_destroy(&wake); }
};

namespace {

std::atomic<int> gVirtual{-1};  // -1: not decided yet
std::atomic<uint64_t> gVirtualNow{0};
// Never destroyed: other threads may still wait while the process ends.
std::mutex& gLock = *new std::mutex;
std::vector<Thread*>& gThreads = *new std::vector<Thread*>;
// Registered threads take turns: one runs at a time, the others woken wait here in the order
// they woke, so what they share is touched in the same order at any load.
std::deque<Thread*>& gReady = *new std::deque<Thread*>;
// The threads granted a turn whose wake-up is not sent yet. It is sent once the lock is let go:
// a thread woken while the lock is still held would at once wait again, for the lock, and each
// turn would cost the system's scheduler two wake-ups instead of one.
std::vector<Thread*>& gWakeUps = *new std::vector<Thread*>;
Thread* gMain;
uint64_t gStuckSince;  // real time since every registered thread waits with no deadline
bool gStuckReported;
uint32_t gReportAfterMs = 3000;
ReportHook gReportHook;

// ---- a pace shared with other processes -------------------------------------------------------
// Processes on virtual time that talk to each other (a host and the games that join it) share a
// file of slots, one a process: its pid and its clock in ms. None jumps its clock more than a
// step past the slowest other one: it waits in real time for it instead, so the clocks go
// together as the machines' real clocks would, however unlike their work is.
struct PaceSlot {
    std::atomic<int32_t> pid;
    std::atomic<uint32_t> ms;
};
constexpr int kPaceSlots = 16;
constexpr uint64_t kPaceStepNs = 20000000ull;
constexpr long kPacePollNs = 500000;
PaceSlot* gPace;  // null: the clock keeps no pace with others
int gPaceSlot = -1;
std::string& gPacePath = *new std::string;
bool gPaceLooked;
std::atomic<bool> gPaceHeld{false};  // the clock waits for another process's

void LeavePace() {
    if (!gPace) return;
    int32_t self = int32_t(getpid());
    gPace[gPaceSlot].ms.store(0);
    gPace[gPaceSlot].pid.compare_exchange_strong(self, 0);
}

void OpenPace(const char* path) {  // gLock held
    gPaceLooked = true;
    if (gPace) {
        LeavePace();
        munmap(gPace, sizeof(PaceSlot) * kPaceSlots);
        gPace = nullptr;
    }
    if (!path || !*path) return;
    const size_t size = sizeof(PaceSlot) * kPaceSlots;
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat st;
    void* map = MAP_FAILED;
    if (fstat(fd, &st) == 0 && (st.st_size >= off_t(size) || ftruncate(fd, off_t(size)) == 0))
        map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return;
    auto* slots = static_cast<PaceSlot*>(map);
    // The slot this pid already holds (the image before an exec), else a free one.
    const int32_t self = int32_t(getpid());
    int slot = -1;
    for (int i = 0; i < kPaceSlots && slot < 0; ++i)
        if (slots[i].pid.load() == self) slot = i;
    for (int i = 0; i < kPaceSlots && slot < 0; ++i) {
        int32_t none = 0;
        if (slots[i].pid.compare_exchange_strong(none, self)) slot = i;
    }
    if (slot < 0) {
        munmap(map, size);
        return;
    }
    // One that comes late starts where the others are, as if it had started with them: else the
    // others would wait for it, deaf, while it went through its first seconds alone.
    uint64_t others = UINT64_MAX;
    for (int i = 0; i < kPaceSlots; ++i) {
        const int32_t pid = slots[i].pid.load();
        if (i == slot || pid == 0 || (kill(pid_t(pid), 0) != 0 && errno == ESRCH)) continue;
        others = std::min(others, uint64_t(slots[i].ms.load()) * 1000000ull);
    }
    if (others != UINT64_MAX && others > gVirtualNow.load()) gVirtualNow.store(others);
    slots[slot].ms.store(uint32_t(gVirtualNow.load() / 1000000ull));
    gPace = slots;
    gPaceSlot = slot;
    static const bool left = std::atexit(LeavePace) == 0;
    (void)left;
}

// The latest time the clock may jump to on its way to next (gLock held).
uint64_t PaceLimit(uint64_t next) {
    if (!gPace) return next;
    uint64_t limit = next;
    for (int i = 0; i < kPaceSlots; ++i) {
        int32_t pid = gPace[i].pid.load();
        if (i == gPaceSlot || pid == 0) continue;
        const uint64_t at = uint64_t(gPace[i].ms.load()) * 1000000ull + kPaceStepNs;
        if (at >= limit) continue;
        // A process that ended without leaving holds nobody.
        if (kill(pid_t(pid), 0) != 0 && errno == ESRCH) {
            gPace[i].pid.compare_exchange_strong(pid, 0);
            continue;
        }
        limit = at;
    }
    return limit;
}

void SetNow(uint64_t now) {  // gLock held
    gVirtualNow.store(now);
    if (gPace) gPace[gPaceSlot].ms.store(uint32_t(now / 1000000ull));
}

uint64_t RealNs() {
    static const uint64_t start = [] {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec);
    }();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000ull + uint64_t(ts.tv_nsec) - start;
}

// ---- threads ------------------------------------------------------------------------------------
thread_local Thread* tSelf;

void Forget(Thread* t) {  // gLock held
    gThreads.erase(std::remove(gThreads.begin(), gThreads.end(), t), gThreads.end());
    gReady.erase(std::remove(gReady.begin(), gReady.end(), t), gReady.end());
}

// A record no longer listed goes once no wake-up to it is on its way (gLock not held).
void ForgetRecord(Thread* t) {
    while (t->wakeUpsInFlight.load(std::memory_order_acquire) != 0) sched_yield();
    delete t;
}

// Threads the port did not start lose their record when they end.
struct ForeignHolder {
    Thread* t = nullptr;
    ~ForeignHolder() {
        if (!t) return;
        {
            std::lock_guard<std::mutex> l(gLock);
            Forget(t);
        }
        ForgetRecord(t);
        tSelf = nullptr;
    }
};
thread_local ForeignHolder tForeign;

Thread* NewThread(const char* name, bool registered) {  // gLock held
    auto* t = new Thread;
    t->name = name;
    t->registered = registered;
    t->runningSince = RealNs();
    gThreads.push_back(t);
    if (registered) gStuckSince = 0;
    return t;
}


void EnsureMain() {  // gLock held
    if (!gMain) {
        gMain = NewThread("main", true);
        gMain->tid = getpid();
    }
}

Thread* Self() {
    if (tSelf) return tSelf;
    std::lock_guard<std::mutex> l(gLock);
    if (IsMainThread()) {
        EnsureMain();
        tSelf = gMain;
    } else {
        char name[32];
        std::snprintf(name, sizeof(name), "thread %ld", long(syscall(SYS_gettid)));
        tSelf = tForeign.t = NewThread(name, false);
    }
    return tSelf;
}

void Report(const std::string& text) {  // gLock held
    if (gReportHook)
        gReportHook(text.c_str());
    else
        OutputDebugStringA(text.c_str());
}

// ---- the schedule -------------------------------------------------------------------------------
// A registered thread is running, in line for its turn (queued), or waiting.
bool Running(const Thread* t) { return t->registered && !t->waiting && !t->queued; }

void Unstick() {  // gLock held
    gStuckSince = 0;
    gStuckReported = false;
}

void Grant(Thread* t) {  // gLock held
    t->queued = false;
    t->object = nullptr;
    t->deadline = UINT64_MAX;
    t->woken.store(true, std::memory_order_release);
    t->runningSince = RealNs();
    t->wakeUpsInFlight.fetch_add(1, std::memory_order_relaxed);
    gWakeUps.push_back(t);
}

// Under virtual time one registered thread runs at a time, and a turn is mostly handed over by a
// thread that waits at once: the thread taking it is kept to the processor of the one handing it
// over, which is just being freed, so that it wakes there at once rather than on another one that
// may first have to wake up itself or finish someone else's work (that made a hand-over cost
// several times as much). Each stays kept until a turn comes to it from elsewhere, the main
// thread too: so the turns mostly pass round on one processor and nobody's processors change.
// (Letting the main thread go at every turn cost two changes of its processors a turn, each
// dearer than the hand-over itself.) A thread inherits the processors of the thread that starts
// it: one started by a kept thread takes the process's own back (TakeAllProcessors).
struct ProcessCpus {
    cpu_set_t set;
    bool known;
    // Read as the process starts, before any thread is kept to one.
    ProcessCpus() { known = sched_getaffinity(0, sizeof set, &set) == 0; }
};
const ProcessCpus gProcessCpus;
const cpu_set_t& gAllCpus = gProcessCpus.set;

void KeepTo(Thread* t, int cpu) {  // gLock held
    if (t->cpu == cpu || !t->tid || !t->registered || !gProcessCpus.known) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(t->tid, sizeof one, &one) == 0) t->cpu = cpu;
}

// Back on every processor.
void LetGo(Thread* t) {  // gLock held
    if (t->cpu < 0) return;
    sched_setaffinity(t->tid, sizeof gAllCpus, &gAllCpus);
    t->cpu = -1;
}

// Sends the wake-ups granted so far, with the lock let go; relock: l is held again on return.
// They go out in batches held on the stack: a list a thread kept would be freed as the thread
// ends, perhaps by another allocator than the one that gave it its memory. Once the last batch
// is out the lock is not taken again unless asked for, so that the woken thread never finds it
// held; wake-ups granted meanwhile are sent by whoever granted them.
void SendWakeUps(std::unique_lock<std::mutex>& l, bool relock, int cpu = -1) {
    while (!gWakeUps.empty()) {
        Thread* sending[16];
        const size_t n = std::min(gWakeUps.size(), sizeof sending / sizeof *sending);
        std::copy_n(gWakeUps.begin(), n, sending);
        if (cpu >= 0)
            for (size_t i = 0; i < n; ++i) KeepTo(sending[i], cpu);
        gWakeUps.erase(gWakeUps.begin(), gWakeUps.begin() + std::ptrdiff_t(n));
        const bool last = gWakeUps.empty();
        l.unlock();
        for (size_t i = 0; i < n; ++i) {
            sem_post(&sending[i]->wake);
            sending[i]->wakeUpsInFlight.fetch_sub(1, std::memory_order_release);
        }
        if (last && !relock) return;
        l.lock();
    }
    if (!relock) l.unlock();
}

// The clock's lock, whose release sends the wake-ups granted while it was held.
class Locked {
public:
    Locked() : mLock(gLock) {}
    ~Locked() { SendWakeUps(mLock, false); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    std::unique_lock<std::mutex> mLock;
};

// A woken registered thread takes its place in line; any other goes on at once.
void Wake(Thread* t) {  // gLock held
    t->waiting = false;
    Unstick();
    if (t->registered && IsVirtual()) {
        t->queued = true;
        gReady.push_back(t);
        return;
    }
    Grant(t);
}

// Wakes the waiting threads due at the present time, in the order they were made; true when a
// registered one woke.
bool WakeDue(bool firstOnly) {
    uint64_t now = gVirtualNow.load();
    bool any = false;
    for (Thread* t : gThreads)
        if (t->waiting && t->deadline <= now && (!firstOnly || t->first)) {
            Wake(t);
            any = any || t->registered;
        }
    return any;
}

// Once no registered thread runs: the next in line takes its turn; with none in line and every
// registered thread waiting, the clock moves to the earliest deadline and wakes the threads due
// there (the first ones alone, then the rest once those and whatever they woke wait again).
void Schedule() {  // gLock held
    for (;;) {
        for (Thread* t : gThreads)
            if (Running(t)) return;
        if (!gReady.empty()) {
            Thread* next = gReady.front();
            gReady.pop_front();
            Grant(next);
            return;
        }
        if (WakeDue(true) || WakeDue(false)) continue;
        // The first jump takes up the pace, which may move the clock on at once.
        if (!gPaceLooked) {
            OpenPace(std::getenv("TZ2_VIRTUAL_PACE"));
            continue;
        }
        // A follower's deadline is a stop on the way to another thread's deadline, never a goal.
        uint64_t next = UINT64_MAX;
        bool driven = false;
        for (Thread* t : gThreads) {
            if (!t->waiting) continue;
            next = std::min(next, t->deadline);
            driven = driven || (!t->follower && t->deadline != UINT64_MAX);
        }
        if (!driven) {
            if (!gStuckSince) gStuckSince = RealNs() | 1;
            return;
        }
        const uint64_t limit = PaceLimit(next);
        if (limit < next) {
            // As far as the others allow; the main thread looks again in a moment.
            if (limit > gVirtualNow.load()) SetNow(limit);
            if (!gPaceHeld.exchange(true) && gMain) sem_post(&gMain->wake);
            return;
        }
        gPaceHeld.store(false);
        SetNow(next);
    }
}

// Run by the waiting main thread now and then: reports a clock held too long, or a deadlock.
void Watch(Thread* self) {  // gLock held
    if (self != gMain) return;
    uint64_t now = RealNs(), limit = uint64_t(gReportAfterMs) * 1000000ull;
    if (gStuckSince) {
        if (gStuckReported || now - gStuckSince < limit) return;
        gStuckReported = true;
        std::string text = "Clock: deadlock, every thread waits on an object:";
        for (Thread* t : gThreads) {
            if (!t->registered) continue;
            char line[160];
            std::snprintf(line, sizeof(line), " %s on %s %p;", t->name.c_str(), t->what, t->object);
            text += line;
        }
        Report(text + "\n");
        return;
    }
    // The watcher itself waits, and a thread whose wake-up is still on its way has not started.
    for (Thread* t : gThreads)
        if (Running(t) && t != self && t->wakeUpsInFlight.load(std::memory_order_acquire) == 0 &&
            !t->heldReported && now - t->runningSince >= limit) {
            t->heldReported = true;
            Report("Clock: held by " + t->name + ", which has run without waiting for " +
                   std::to_string((now - t->runningSince) / 1000000000ull) + " s\n");
        }
}

void BeginWaitLocked(Thread* self, const void* object, const char* what, uint64_t deadline) {
    self->waiting = true;
    self->woken.store(false, std::memory_order_relaxed);
    self->object = object;
    self->what = what;
    self->deadline = deadline;
    Schedule();
}

// Waits for the thread's turn with the clock's lock let go (and not held on return): the
// thread that granted it does not hand the lock over as well.
void BlockLocked(Thread* self, std::unique_lock<std::mutex>& l) {
    // A thread kept to a processor runs on it: no need to ask (under the emulator a system call).
    int cpu = -1;
    if (self->registered && IsVirtual()) cpu = self->cpu >= 0 ? self->cpu : sched_getcpu();
    SendWakeUps(l, false, cpu);
    while (!self->woken.load(std::memory_order_acquire)) {
        if (!IsVirtual()) {  // switched to real time meanwhile
            l.lock();
            if (!self->woken.load(std::memory_order_relaxed)) {
                self->waiting = false;
                self->queued = false;
                self->object = nullptr;
                self->deadline = UINT64_MAX;
                gReady.erase(std::remove(gReady.begin(), gReady.end(), self), gReady.end());
            }
            l.unlock();
            break;
        }
        // Only the main thread watches the others, now and then; the rest sleep until posted
        // (a switch to real time posts them too), without a timer to set and cancel each turn.
        if (self != gMain) {
            sem_wait(&self->wake);
            continue;
        }
        timespec until;
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_nsec += gPaceHeld.load() ? kPacePollNs : 100000000;
        if (until.tv_nsec >= 1000000000) {
            until.tv_nsec -= 1000000000;
            ++until.tv_sec;
        }
        if (sem_clockwait(&self->wake, CLOCK_MONOTONIC, &until) != 0 && errno == ETIMEDOUT) {
            l.lock();
            if (gPaceHeld.load()) Schedule();
            Watch(self);
            SendWakeUps(l, false);
        }
    }
    self->woken.store(false, std::memory_order_relaxed);
}

}  // namespace

bool IsVirtual() {
    int v = gVirtual.load(std::memory_order_relaxed);
    if (v < 0) {
        const char* e = std::getenv("TZ2_VIRTUAL_TIME");
        v = (e && std::strcmp(e, "0") != 0 && *e) ? 1 : 0;
        int expected = -1;
        gVirtual.compare_exchange_strong(expected, v);
        v = gVirtual.load();
    }
    return v == 1;
}

void SetVirtual(bool on) {
    gVirtual.store(on ? 1 : 0);
    std::lock_guard<std::mutex> l(gLock);
    for (Thread* t : gThreads) {
        if (!on) LetGo(t);
        sem_post(&t->wake);
    }
}

uint64_t NowNs() { return IsVirtual() ? gVirtualNow.load() : RealNs(); }

bool IsMainThread() {
    static thread_local const bool main = syscall(SYS_gettid) == getpid();
    return main;
}

Thread* Register(const char* name, bool first) {
    Locked l;
    EnsureMain();
    Thread* t = NewThread(name ? name : "thread", true);
    t->first = first;
    // Under virtual time it waits for its turn from here, so it starts where the clock expects.
    if (IsVirtual()) {
        t->queued = true;
        gReady.push_back(t);
        Schedule();
    }
    return t;
}

void TakeAllProcessors() {
    cpu_set_t now;
    if (!gProcessCpus.known || sched_getaffinity(0, sizeof now, &now) != 0 || CPU_EQUAL(&now, &gAllCpus)) return;
    sched_setaffinity(0, sizeof gAllCpus, &gAllCpus);
}

void Adopt(Thread* thread) {
    tSelf = thread;
    TakeAllProcessors();
    std::unique_lock<std::mutex> l(gLock);
    thread->tid = pid_t(syscall(SYS_gettid));
    if (thread->queued || thread->woken) BlockLocked(thread, l);
}

void Follow() {
    Thread* t = Self();
    std::lock_guard<std::mutex> l(gLock);
    t->follower = true;
    t->first = true;
}

void Unregister(Thread* thread) {
    bool self = thread == nullptr;
    if (self) thread = tSelf;
    if (!thread || !thread->registered || thread == gMain) return;
    {
        Locked l;
        Forget(thread);
        Schedule();
    }
    ForgetRecord(thread);
    if (self) tSelf = nullptr;
}

void SetThreadName(const char* name) {
    Thread* t = Self();
    std::lock_guard<std::mutex> l(gLock);
    t->name = name;
}

void KeepPace(const char* path) {
    Locked l;
    OpenPace(path);
    gPaceHeld.store(false);
    Schedule();
}

void SetReports(uint32_t ms, ReportHook hook) {
    std::lock_guard<std::mutex> l(gLock);
    gReportAfterMs = ms;
    gReportHook = hook;
}

// The turn it grants is sent by Block, once the caller has let go of the object's lock that the
// woken thread may want first.
void BeginWait(const void* object, const char* what, uint64_t deadline) {
    Thread* self = Self();
    std::lock_guard<std::mutex> l(gLock);
    BeginWaitLocked(self, object, what, deadline);
}

void Block() {
    Thread* self = Self();
    std::unique_lock<std::mutex> l(gLock);
    BlockLocked(self, l);
}

void Signal(const void* object) {
    if (!object || !IsVirtual()) return;
    Locked l;
    for (Thread* t : gThreads)
        if (t->waiting && t->object == object) Wake(t);
    Schedule();  // a signal from a thread the port did not start: the woken take their turns
}

namespace {
std::atomic<void (*)()> gBeforeWait{nullptr};
}  // namespace

void SetBeforeWait(void (*work)()) { gBeforeWait.store(work); }

void WaitUntilNs(uint64_t deadline) {
    if (!IsVirtual()) {
        if (void (*work)() = gBeforeWait.load(std::memory_order_relaxed); work && IsMainThread() && RealNs() < deadline)
            work();
        for (;;) {
            uint64_t now = RealNs();
            if (now >= deadline) return;
            uint64_t left = deadline - now;
            timespec ts{time_t(left / 1000000000ull), long(left % 1000000000ull)};
            nanosleep(&ts, nullptr);
        }
    }
    Thread* self = Self();
    while (IsVirtual() && gVirtualNow.load() < deadline) {
        std::unique_lock<std::mutex> l(gLock);
        BeginWaitLocked(self, nullptr, "sleep", deadline);
        BlockLocked(self, l);
    }
}

void SleepMs(uint32_t ms) {
    if (ms == 0) {
        Spin();
        return;
    }
    WaitUntilNs(NowNs() + uint64_t(ms) * 1000000ull);
}

void AdvanceNs(uint64_t ns) {
    if (IsVirtual() && ns) WaitUntilNs(NowNs() + ns);
}

void Spin() {
    if (!IsVirtual()) {
        __builtin_ia32_pause();
        return;
    }
    Thread* self = Self();
    std::unique_lock<std::mutex> l(gLock);
    if (!Running(self) || gReady.empty()) {
        l.unlock();
        sched_yield();
        return;
    }
    // The threads in line take their turns, then this one goes on at the same time.
    self->queued = true;
    gReady.push_back(self);
    Schedule();
    BlockLocked(self, l);
}

void SpinUntilNs(uint64_t deadline) {
    if (IsVirtual())
        WaitUntilNs(deadline);
    else
        __builtin_ia32_pause();
}

void StallNs(uint64_t ns) {
    if (!IsVirtual() || ns == 0) return;
    Thread* self = Self();
    std::unique_lock<std::mutex> l(gLock);
    uint64_t now = gVirtualNow.load() + ns;
    SetNow(now);
    // A wait due at once: whatever fell due meanwhile runs before the caller goes on.
    BeginWaitLocked(self, nullptr, "stall", now);
    BlockLocked(self, l);
}

void Idle() {
    if (IsVirtual())
        SleepMs(1);
    else
        __builtin_ia32_pause();
}

uint64_t ReadTsc() {
    if (IsVirtual()) return gVirtualNow.load();
    return __builtin_ia32_rdtsc();
}

uint64_t PerfFrequency() { return 1000000000ull; }
uint64_t PerfCounter() { return NowNs(); }

void LocalTime(struct tm* out, int* ms) {
    if (!IsVirtual()) {
        timeval tv;
        gettimeofday(&tv, nullptr);
        time_t t = tv.tv_sec;
        localtime_r(&t, out);
        if (ms) *ms = int(tv.tv_usec / 1000);
        return;
    }
    // The start is taken as it is written, whatever the time zone.
    static const int64_t start = [] {
        struct tm s{};
        s.tm_year = 2003 - 1900;
        s.tm_mday = 1;
        s.tm_hour = 12;
        const char* e = std::getenv("TZ2_VIRTUAL_DATE");
        int y, mo, d, h = 0, mi = 0, se = 0;
        if (e && std::sscanf(e, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &se) >= 3 && y >= 1970 && y < 2100 &&
            mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 && mi < 60 && se >= 0 &&
            se < 60) {
            s = tm{};
            s.tm_year = y - 1900;
            s.tm_mon = mo - 1;
            s.tm_mday = d;
            s.tm_hour = h;
            s.tm_min = mi;
            s.tm_sec = se;
        }
        return int64_t(timegm(&s));
    }();
    uint64_t now = gVirtualNow.load();
    time_t t = time_t(start + int64_t(now / 1000000000ull));
    gmtime_r(&t, out);
    if (ms) *ms = int(now / 1000000ull % 1000);
}

}  // namespace Clock
