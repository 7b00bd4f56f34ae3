/*
 * Provides Windows-style threads, events, critical sections and waits on top of pthreads and the
 * standard library. A handle is the address of a WinObject listed in a registry, and Ref turns it
 * into a counted reference for the length of a call. Blocking waits on these objects meet in
 * WaitOn, which sleeps on a condition variable or, under virtual time, in the clock. Code that
 * makes a wait succeed must therefore change the state under the object's lock, notify the
 * variable and call Clock::Signal with the address the waiter gave.
 */
#include "port/win/sync.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "port/win/clock.h"

namespace {

// ---- handle registry --------------------------------------------------------------------------
std::mutex& gObjectsLock = *new std::mutex;
// Addresses of the live objects, guarded by gObjectsLock. Handle values are compared with these
// before they are dereferenced.
std::unordered_set<WinObject*>& Objects() {
    static auto* set = new std::unordered_set<WinObject*>;  // outlives every static destructor
    return *set;
}

// These two are fixed values and not addresses. They are not in the registry, so functions test
// for them before a lookup.
HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));

// fetch_sub returns the count before the change, so 1 means this was the last reference. The
// destructor takes gObjectsLock, so calling this with that lock held would deadlock.
void Release(WinObject* o) {
    if (o && o->refs.fetch_sub(1) == 1) delete o;
}

// ---- threads ----------------------------------------------------------------------------------
std::atomic<DWORD> gNextThreadId{0x104};
// How many of the coming thread starts must still fail; set by Win_FailThreadStarts.
std::atomic<int> gFailStarts{0};

// The mutex guards suspend, finished, exitCode and priority. exitRequested and pendingExit need no
// lock because the thread itself is the one that writes and reads them.
struct ThreadObj : WinObject {
    std::mutex m;
    std::condition_variable cv;
    DWORD id = 0;
    int suspend = 0;
    bool finished = false;
    DWORD exitCode = STILL_ACTIVE;
    bool exitRequested = false;  // ExitThread's code is waiting for the unwind
    DWORD pendingExit = 0;
    int priority = THREAD_PRIORITY_NORMAL;
    THREAD_START_ROUTINE start = nullptr;
    void* arg = nullptr;
    Clock::Thread* clock = nullptr;  // its place in the virtual clock, from its start

    void Finish(DWORD code);
};

ThreadObj* NewThreadObj() {
    auto* t = new ThreadObj;
    t->id = gNextThreadId.fetch_add(4);
    return t;
}

// The calling thread's record; threads we did not start get one on first use.
struct SelfHolder {
    ThreadObj* self = nullptr;
    // True for threads begun by _beginthreadex, whose end RunGuard reports. For others the
    // destructor below does it when the thread's locals are destroyed.
    bool ours = false;
    ~SelfHolder() {
        if (self && !ours) {
            self->Finish(0);
            Release(self);
        }
    }
};
thread_local SelfHolder tSelf;

ThreadObj* Self() {
    if (!tSelf.self) tSelf.self = NewThreadObj();
    return tSelf.self;
}

// The wait itself, for any kind of object: ready() is checked (and consumed) under lock, and
// cancel() undoes the waiter's mark when the time runs out. Under virtual time the wait goes
// through the clock (which the object's Clock::Signal ends); the time-out is a deadline.
template <typename Lock, typename Ready, typename Cancel>
DWORD WaitOn(Lock& l, std::condition_variable& cv, DWORD ms, const void* object, const char* what, Ready ready,
             Cancel cancel) {
    // Checked ahead of the time-out, so a poll with 0 ms still succeeds on an object that is
    // ready.
    if (ready()) return WAIT_OBJECT_0;
    if (ms == 0) {
        cancel();
        return WAIT_TIMEOUT;
    }
    if (Clock::IsVirtual()) {
        // INFINITE is a number too and must be singled out before the multiplication, or it would
        // become a finite deadline. A time-out of 250 ms adds 250000000 ns.
        uint64_t deadline = ms == INFINITE ? UINT64_MAX : Clock::NowNs() + uint64_t(ms) * 1000000ull;
        if (Clock::WaitVirtual(l, object, what, deadline, ready)) return WAIT_OBJECT_0;
        cancel();
        return WAIT_TIMEOUT;
    }
    if (ms == INFINITE) {
        cv.wait(l, ready);
        return WAIT_OBJECT_0;
    }
    // wait_for gives the final value of ready(), so a release that arrives right at the deadline
    // still counts as success.
    if (cv.wait_for(l, std::chrono::milliseconds(ms), ready)) return WAIT_OBJECT_0;
    cancel();
    return WAIT_TIMEOUT;
}

void ThreadObj::Finish(DWORD code) {
    std::lock_guard<std::mutex> l(m);
    // The first exit code stays; a later call changes nothing.
    if (finished) return;
    finished = true;
    exitCode = code;
    cv.notify_all();
    Clock::Signal(this);
}

// Reports the thread's end from a destructor because ExitThread leaves by pthread_exit, which
// skips the rest of Trampoline but unwinds its stack. After ExitThread(7) code is still 0 and
// pendingExit is 7, so Finish gets 7.
struct RunGuard {
    ThreadObj* t;
    DWORD code = 0;
    ~RunGuard() {
        t->Finish(t->exitRequested ? t->pendingExit : code);
        Release(t);
        Clock::Unregister();  // after its end woke the waiters, so no time passes in between
    }
};

// First code on a new thread. It takes over the clock entry its creator made and sets tSelf before
// the start routine runs, so that Self() finds this record and does not make a second one.
void* Trampoline(void* p) {
    auto* t = static_cast<ThreadObj*>(p);
    Clock::Adopt(t->clock);
    tSelf.self = t;
    tSelf.ours = true;
    {
        std::unique_lock<std::mutex> l(t->m);
        // Waits on the address of suspend and not of the thread object, so a resume is signalled
        // apart from the thread's end. A thread not created suspended passes at the first check.
        WaitOn(l, t->cv, INFINITE, &t->suspend, "its start", [&] { return t->suspend == 0; }, [] {});
    }
    RunGuard guard{t};
    guard.code = t->start(t->arg);
    return nullptr;
}

// ---- events -----------------------------------------------------------------------------------
struct Waiter {
    bool released = false;
};

// signaled and a non-empty queue do not occur together: a wait joins the queue when the event is
// unsignaled, and SetEvent sets the flag with the queue empty or about to be emptied.
struct EventObj : WinObject {
    std::mutex m;
    std::condition_variable cv;
    bool manual = false;
    bool signaled = false;
    std::deque<Waiter*> waiters;
};

DWORD WaitEvent(EventObj* e, DWORD ms) {
    std::unique_lock<std::mutex> l(e->m);
    if (e->signaled) {
        // An auto-reset event is used up by the wait that sees it.
        if (!e->manual) e->signaled = false;
        return WAIT_OBJECT_0;
    }
    if (ms == 0) return WAIT_TIMEOUT;
    Waiter w;
    e->waiters.push_back(&w);
    // The wait looks at its own released mark and not at signaled, so a ResetEvent that runs
    // before this thread wakes cannot take the release back.
    return WaitOn(
        l, e->cv, ms, e, "event", [&] { return w.released; },
        [&] {
            for (auto it = e->waiters.begin(); it != e->waiters.end(); ++it)
                if (*it == &w) {
                    e->waiters.erase(it);
                    break;
                }
        });
}

DWORD WaitThread(ThreadObj* t, DWORD ms) {
    ThreadObj* self = Self();
    // Checked before the lock is taken; a finite time-out on oneself fails at once as well.
    if (t == self) return ms == 0 ? WAIT_TIMEOUT : WAIT_FAILED;  // would never end
    std::unique_lock<std::mutex> l(t->m);
    return WaitOn(l, t->cv, ms, t, "thread end", [&] { return t->finished; }, [] {});
}

// ---- critical sections ------------------------------------------------------------------------
// Owned by hand rather than by a system mutex, so that a thread blocked on one counts as
// waiting for the virtual clock and the one leaving it wakes it at once.
struct CsImpl {
    std::mutex m;
    std::condition_variable cv;
    std::thread::id owner;
    int count = 0;
    int waiters = 0;
};

}  // namespace

// ---- handles ------------------------------------------------------------------------------------
WinObject::WinObject() {
    std::lock_guard<std::mutex> l(gObjectsLock);
    Objects().insert(this);
}

WinObject::~WinObject() {
    std::lock_guard<std::mutex> l(gObjectsLock);
    Objects().erase(this);
}

// Adds no reference, so the result is good for as long as the caller keeps the handle open.
WinObject* Win_Object(HANDLE h) {
    if (h == kCurrentThread) return Self();
    std::lock_guard<std::mutex> l(gObjectsLock);
    auto* o = static_cast<WinObject*>(h);
    return Objects().count(o) ? o : nullptr;
}

namespace {
// Looks the handle up and holds a reference while the caller uses it.
struct Ref {
    WinObject* o = nullptr;
    explicit Ref(HANDLE h) {
        if (h == kCurrentThread) {
            o = Self();
            o->refs.fetch_add(1);
            return;
        }
        std::lock_guard<std::mutex> l(gObjectsLock);
        auto* p = static_cast<WinObject*>(h);
        // An object whose count has reached 0 stays listed until its destructor runs, so being
        // listed is not enough.
        if (Objects().count(p) && p->refs.load() > 0) {
            o = p;
            o->refs.fetch_add(1);
        }
    }
    ~Ref() { Release(o); }
    template <typename T>
    T* as() const {
        // Null both for an unknown handle and for an object of another kind, so callers handle the
        // two with one test.
        return dynamic_cast<T*>(o);
    }
};
}  // namespace

BOOL CloseHandle(HANDLE h) {
    if (h == kCurrentThread || h == kCurrentProcess) return TRUE;
    WinObject* o;
    {
        std::lock_guard<std::mutex> l(gObjectsLock);
        o = static_cast<WinObject*>(h);
        if (!Objects().count(o)) o = nullptr;
    }
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Gives up the handle's reference alone. A running thread has its own and goes on after its
    // handle is closed.
    Release(o);
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

// The duplicate is the same address with one more reference, so both must be closed. Duplicating
// GetCurrentThread() yields the real object, which other threads can then use; the fixed value
// would mean themselves.
BOOL DuplicateHandle(HANDLE, HANDLE src, HANDLE, HANDLE* dst, DWORD, BOOL, DWORD options) {
    if (!dst) return FALSE;
    Ref r(src);
    if (!r.o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    r.o->refs.fetch_add(1);
    *dst = r.o;
    if (options & DUPLICATE_CLOSE_SOURCE) CloseHandle(src);
    return TRUE;
}

// ---- waits ----------------------------------------------------------------------------------------
DWORD WaitForSingleObject(HANDLE h, DWORD ms) { return WaitForSingleObjectEx(h, ms, FALSE); }

namespace {
DWORD WaitObject(HANDLE h, DWORD ms) {
    // Held for the whole wait, so closing the handle elsewhere meanwhile does not free the object
    // under the waiter.
    Ref r(h);
    if (auto* e = r.as<EventObj>()) return WaitEvent(e, ms);
    if (auto* t = r.as<ThreadObj>()) return WaitThread(t, ms);
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}
}  // namespace

DWORD WaitForSingleObjectEx(HANDLE h, DWORD ms, BOOL) {
    DWORD result = WaitObject(h, ms);
    // A poll that finds nothing lets the threads in line for their turns go first, so that a
    // polling loop sees what they do at the same point at any load.
    if (ms == 0 && result == WAIT_TIMEOUT) Clock::Spin();
    return result;
}

DWORD SleepEx(DWORD ms, BOOL) {
    Clock::SleepMs(ms);
    return 0;
}

// ---- threads ------------------------------------------------------------------------------------
void Win_FailThreadStarts(int count) { gFailStarts.store(count); }

uintptr_t _beginthreadex(void*, unsigned stackSize, THREAD_START_ROUTINE start, void* arg, unsigned flags,
                         unsigned* threadId) {
    if (!start) return 0;
    int fail = gFailStarts.load();
    // Takes one from the count without losing a concurrent change: a failed exchange reloads fail
    // and the test runs again. With a count of 2 the next two starts fail and the third goes
    // ahead.
    while (fail > 0 && !gFailStarts.compare_exchange_weak(fail, fail - 1)) {
    }
    if (fail > 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    ThreadObj* t = NewThreadObj();
    t->start = start;
    t->arg = arg;
    t->suspend = (flags & CREATE_SUSPENDED) ? 1 : 0;
    // Must be set before pthread_create, since the thread may run to its end and release its
    // reference before that call returns.
    t->refs.store(2);  // the handle and the running thread
    char name[32];
    std::snprintf(name, sizeof(name), "thread 0x%X", unsigned(t->id));
    t->clock = Clock::Register(name);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins the thread; its end is told through ThreadObj instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Zero keeps the system's default size, and small requests are raised: 4096 becomes 65536.
    if (stackSize) pthread_attr_setstacksize(&attr, stackSize < 65536 ? 65536 : stackSize);
    pthread_t pt;
    int rc = pthread_create(&pt, &attr, Trampoline, t);
    pthread_attr_destroy(&attr);
    // Trampoline did not run, so both references are given up here and the clock entry is
    // withdrawn by its creator.
    if (rc != 0) {
        Clock::Unregister(t->clock);
        t->refs.store(1);
        Release(t);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (threadId) *threadId = t->id;
    // Cast to the base first, because a handle lookup casts straight back to WinObject*.
    return reinterpret_cast<uintptr_t>(static_cast<WinObject*>(t));
}

HANDLE CreateThread(void* security, size_t stackSize, LPTHREAD_START_ROUTINE start, void* arg, DWORD flags,
                    DWORD* threadId) {
    unsigned id = 0;
    uintptr_t h = _beginthreadex(security, unsigned(stackSize), start, arg, flags, &id);
    if (threadId) *threadId = id;
    return reinterpret_cast<HANDLE>(h);
}

DWORD ResumeThread(HANDLE h) {
    Ref r(h);
    auto* t = r.as<ThreadObj>();
    if (!t) return 0xFFFFFFFFu;
    std::lock_guard<std::mutex> l(t->m);
    int prev = t->suspend;
    // The thread starts when the count falls from 1 to 0. That call returns 1; a further one
    // returns 0 and wakes nobody.
    if (t->suspend > 0 && --t->suspend == 0) {
        t->cv.notify_all();
        Clock::Signal(&t->suspend);
    }
    return DWORD(prev);
}

void ExitThread(DWORD code) {
    ThreadObj* self = Self();
    // A thread begun here leaves its code for RunGuard. Another thread has no guard and finishes
    // at once; the Finish(0) that SelfHolder calls later then finds it finished and keeps this
    // code.
    if (tSelf.ours) {
        self->exitRequested = true;
        self->pendingExit = code;
    } else {
        self->Finish(code);
    }
    pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE h, DWORD* code) {
    Ref r(h);
    auto* t = r.as<ThreadObj>();
    if (!t || !code) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(t->m);
    *code = t->finished ? t->exitCode : DWORD(STILL_ACTIVE);
    return TRUE;
}

DWORD GetCurrentThreadId() { return Self()->id; }

BOOL SetThreadPriority(HANDLE h, int priority) {
    Ref r(h);
    auto* t = r.as<ThreadObj>();
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The idle and time-critical values lie outside the range from lowest to highest, so they are
    // tested on their own.
    if (!(priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
          (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(t->m);
    // Recorded for GetThreadPriority; the system's scheduling of the thread is not touched.
    t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE h) {
    Ref r(h);
    auto* t = r.as<ThreadObj>();
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return THREAD_PRIORITY_ERROR_RETURN;
    }
    std::lock_guard<std::mutex> l(t->m);
    return t->priority;
}

// ---- events -------------------------------------------------------------------------------------
HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char* name) {
    if (name) {  // named events are not needed by the game
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* e = new EventObj;
    e->manual = manualReset != 0;
    e->signaled = initialState != 0;
    return static_cast<WinObject*>(e);
}

BOOL SetEvent(HANDLE h) {
    Ref r(h);
    auto* e = r.as<EventObj>();
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(e->m);
    // A manual-reset event stays signaled and frees the whole queue.
    if (e->manual) {
        e->signaled = true;
        for (Waiter* w : e->waiters) w->released = true;
        e->waiters.clear();
    } else if (!e->waiters.empty()) {
        // An auto-reset event goes straight to the longest waiter. signaled stays false, so a wait
        // that begins now cannot take it first.
        Waiter* w = e->waiters.front();
        e->waiters.pop_front();
        w->released = true;
    } else {
        // With nobody waiting the signal is stored once: two sets in a row still let a single wait
        // through.
        e->signaled = true;
    }
    // The waiters share one condition variable, and notify_one might wake a thread whose mark is
    // not set.
    e->cv.notify_all();
    Clock::Signal(e);  // the released run from now, before the setter can wait
    return TRUE;
}

BOOL ResetEvent(HANDLE h) {
    Ref r(h);
    auto* e = r.as<EventObj>();
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(e->m);
    e->signaled = false;
    return TRUE;
}

// ---- critical sections ----------------------------------------------------------------------------
void InitializeCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs) return;
    *cs = CRITICAL_SECTION{};
    cs->impl = new CsImpl;
}

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    delete static_cast<CsImpl*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    auto* c = static_cast<CsImpl*>(cs->impl);
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> l(c->m);
    // The owner may enter again without waiting, which just deepens the count.
    if (c->count > 0 && c->owner != me) {
        ++c->waiters;
        // The section is not handed over: another thread may enter between the leave and this
        // wake-up, in which case the condition fails and the wait goes on.
        WaitOn(l, c->cv, INFINITE, c, "critical section", [&] { return c->count == 0; }, [] {});
        --c->waiters;
    }
    c->owner = me;
    ++c->count;
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return FALSE;
    auto* c = static_cast<CsImpl*>(cs->impl);
    const auto me = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> l(c->m);
        if (c->count == 0 || c->owner == me) {
            c->owner = me;
            ++c->count;
            return TRUE;
        }
    }
    // Outside the block above, so the inner mutex is free and the owner can leave while this
    // thread gives way.
    Clock::Spin();  // as a poll that finds nothing
    return FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    auto* c = static_cast<CsImpl*>(cs->impl);
    std::lock_guard<std::mutex> l(c->m);
    if (c->count == 0 || c->owner != std::this_thread::get_id()) return;  // not the owner's
    // A section entered twice must be left twice before it is free.
    if (--c->count > 0) return;
    c->owner = std::thread::id();
    if (c->waiters) {
        // One is enough, since the waiters want the same thing and a single thread can have it.
        c->cv.notify_one();
        Clock::Signal(c);
    }
}
