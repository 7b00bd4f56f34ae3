#include "port/win/sync.h"

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_set>

#include "port/win/clock.h"

namespace {

// ---- handle registry --------------------------------------------------------------------------
std::mutex& gObjectsLock = *new std::mutex;
std::unordered_set<WinObject*>& Objects() {
    static auto* set = new std::unordered_set<WinObject*>;  // outlives every static destructor
    return *set;
}

HANDLE const kCurrentProcess = reinterpret_cast<HANDLE>(intptr_t(-1));
HANDLE const kCurrentThread = reinterpret_cast<HANDLE>(intptr_t(-2));

void Release(WinObject* o) {
    if (o && o->refs.fetch_sub(1) == 1) delete o;
}

// ---- threads ----------------------------------------------------------------------------------
std::atomic<DWORD> gNextThreadId{0x104};
std::atomic<int> gFailStarts{0};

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
    // lockstep state, under gStepLock
    bool lockstep = false;
    bool blocked = false;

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

// ---- lockstep ---------------------------------------------------------------------------------
// Never destroyed: a thread may still wait on them while the process ends.
std::mutex& gStepLock = *new std::mutex;
std::condition_variable& gStepIdle = *new std::condition_variable;
std::unordered_set<ThreadObj*>& gStepThreads = *new std::unordered_set<ThreadObj*>;

void StepBlock(ThreadObj* t) {
    if (!t->lockstep) return;
    std::lock_guard<std::mutex> l(gStepLock);
    t->blocked = true;
    gStepIdle.notify_all();
}

void StepUnblock(ThreadObj* t) {
    if (!t->lockstep) return;
    std::lock_guard<std::mutex> l(gStepLock);
    t->blocked = false;
}

void StepLeave(ThreadObj* t) {
    std::lock_guard<std::mutex> l(gStepLock);
    if (gStepThreads.erase(t)) gStepIdle.notify_all();
    t->lockstep = false;
}

void ThreadObj::Finish(DWORD code) {
    StepLeave(this);
    std::lock_guard<std::mutex> l(m);
    if (finished) return;
    finished = true;
    exitCode = code;
    cv.notify_all();
}

struct RunGuard {
    ThreadObj* t;
    DWORD code = 0;
    ~RunGuard() {
        t->Finish(t->exitRequested ? t->pendingExit : code);
        Release(t);
    }
};

void* Trampoline(void* p) {
    auto* t = static_cast<ThreadObj*>(p);
    tSelf.self = t;
    tSelf.ours = true;
    {
        std::unique_lock<std::mutex> l(t->m);
        t->cv.wait(l, [&] { return t->suspend == 0; });
    }
    RunGuard guard{t};
    guard.code = t->start(t->arg);
    return nullptr;
}

// ---- events -----------------------------------------------------------------------------------
struct Waiter {
    ThreadObj* thread;
    bool released = false;
};

struct EventObj : WinObject {
    std::mutex m;
    std::condition_variable cv;
    bool manual = false;
    bool signaled = false;
    std::deque<Waiter*> waiters;
};

// The wait itself, for either kind of object: ready() is checked (and consumed) under lock.
template <typename Lock, typename Ready, typename Cancel>
DWORD WaitOn(Lock& l, std::condition_variable& cv, DWORD ms, Ready ready, Cancel cancel) {
    if (ready()) return WAIT_OBJECT_0;
    if (ms == 0) {
        cancel();
        return WAIT_TIMEOUT;
    }
    if (!Clock::IsVirtual()) {
        if (ms == INFINITE) {
            cv.wait(l, ready);
            return WAIT_OBJECT_0;
        }
        if (cv.wait_for(l, std::chrono::milliseconds(ms), ready)) return WAIT_OBJECT_0;
        cancel();
        return WAIT_TIMEOUT;
    }
    const bool main = Clock::IsMainThread();
    const uint64_t deadline = ms == INFINITE ? UINT64_MAX : Clock::NowNs() + uint64_t(ms) * 1000000ull;
    for (;;) {
        if (ready()) return WAIT_OBJECT_0;
        uint64_t now = Clock::NowNs();
        if (now >= deadline) {
            cancel();
            return WAIT_TIMEOUT;
        }
        if (main && ms != INFINITE) {
            uint64_t step = deadline - now < 1000000ull ? deadline - now : 1000000ull;
            l.unlock();
            Clock::AdvanceNs(step);
            sched_yield();
            l.lock();
        } else if (main) {
            if (!cv.wait_for(l, std::chrono::milliseconds(10), ready)) {
                l.unlock();
                Clock::AdvanceNs(1000000ull);
                l.lock();
            }
        } else if (ms == INFINITE) {
            cv.wait(l, ready);
        } else {
            cv.wait_for(l, std::chrono::milliseconds(1), ready);  // the clock moves elsewhere
        }
    }
}

DWORD WaitEvent(EventObj* e, DWORD ms) {
    ThreadObj* self = Self();
    std::unique_lock<std::mutex> l(e->m);
    if (e->signaled) {
        if (!e->manual) e->signaled = false;
        return WAIT_OBJECT_0;
    }
    if (ms == 0) return WAIT_TIMEOUT;
    Waiter w{self};
    e->waiters.push_back(&w);
    StepBlock(self);
    DWORD r = WaitOn(
        l, e->cv, ms, [&] { return w.released; },
        [&] {
            for (auto it = e->waiters.begin(); it != e->waiters.end(); ++it)
                if (*it == &w) {
                    e->waiters.erase(it);
                    break;
                }
        });
    if (r != WAIT_OBJECT_0) StepUnblock(self);  // a release unblocks on the setter's side
    return r;
}

DWORD WaitThread(ThreadObj* t, DWORD ms) {
    ThreadObj* self = Self();
    if (t == self) return ms == 0 ? WAIT_TIMEOUT : WAIT_FAILED;  // would never end
    std::unique_lock<std::mutex> l(t->m);
    if (t->finished) return WAIT_OBJECT_0;
    StepBlock(self);
    DWORD r = WaitOn(l, t->cv, ms, [&] { return t->finished; }, [] {});
    l.unlock();
    StepUnblock(self);
    return r;
}

// ---- critical sections ------------------------------------------------------------------------
struct CsImpl {
    std::recursive_mutex m;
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
        if (Objects().count(p) && p->refs.load() > 0) {
            o = p;
            o->refs.fetch_add(1);
        }
    }
    ~Ref() { Release(o); }
    template <typename T>
    T* as() const {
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
    Release(o);
    return TRUE;
}

HANDLE GetCurrentProcess() { return kCurrentProcess; }
HANDLE GetCurrentThread() { return kCurrentThread; }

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

DWORD WaitForSingleObjectEx(HANDLE h, DWORD ms, BOOL) {
    Ref r(h);
    if (auto* e = r.as<EventObj>()) return WaitEvent(e, ms);
    if (auto* t = r.as<ThreadObj>()) return WaitThread(t, ms);
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
}

DWORD SleepEx(DWORD ms, BOOL) {
    ThreadObj* self = Self();
    StepBlock(self);
    Clock::SleepMs(ms);
    StepUnblock(self);
    return 0;
}

// ---- threads ------------------------------------------------------------------------------------
void Win_FailThreadStarts(int count) { gFailStarts.store(count); }

uintptr_t _beginthreadex(void*, unsigned stackSize, THREAD_START_ROUTINE start, void* arg, unsigned flags,
                         unsigned* threadId) {
    if (!start) return 0;
    int fail = gFailStarts.load();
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
    t->refs.store(2);  // the handle and the running thread
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    if (stackSize) pthread_attr_setstacksize(&attr, stackSize < 65536 ? 65536 : stackSize);
    pthread_t pt;
    int rc = pthread_create(&pt, &attr, Trampoline, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        t->refs.store(1);
        Release(t);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (threadId) *threadId = t->id;
    return reinterpret_cast<uintptr_t>(static_cast<WinObject*>(t));
}

DWORD ResumeThread(HANDLE h) {
    Ref r(h);
    auto* t = r.as<ThreadObj>();
    if (!t) return 0xFFFFFFFFu;
    std::lock_guard<std::mutex> l(t->m);
    int prev = t->suspend;
    if (t->suspend > 0 && --t->suspend == 0) t->cv.notify_all();
    return DWORD(prev);
}

void ExitThread(DWORD code) {
    ThreadObj* self = Self();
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
    if (!(priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
          (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> l(t->m);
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
    if (e->manual) {
        e->signaled = true;
        for (Waiter* w : e->waiters) {
            w->released = true;
            StepUnblock(w->thread);
        }
        e->waiters.clear();
    } else if (!e->waiters.empty()) {
        Waiter* w = e->waiters.front();
        e->waiters.pop_front();
        w->released = true;
        StepUnblock(w->thread);  // busy from now, before the setter goes on
    } else {
        e->signaled = true;
    }
    e->cv.notify_all();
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
    if (c->m.try_lock()) return;
    ThreadObj* self = Self();
    StepBlock(self);
    c->m.lock();
    StepUnblock(self);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return FALSE;
    return static_cast<CsImpl*>(cs->impl)->m.try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) {
    if (!cs || !cs->impl) return;
    static_cast<CsImpl*>(cs->impl)->m.unlock();
}

// ---- lockstep -------------------------------------------------------------------------------------
void Win_SetLockstep(HANDLE h, bool on) {
    Ref r(h);
    auto* t = r.as<ThreadObj>();
    if (!t) return;
    if (!on) {
        StepLeave(t);
        return;
    }
    std::lock_guard<std::mutex> tl(t->m);  // the thread's own lock orders this against its end
    if (t->finished) return;
    std::lock_guard<std::mutex> l(gStepLock);
    if (gStepThreads.insert(t).second) {
        t->lockstep = true;
        t->blocked = false;
    }
}

void Win_WaitLockstepIdle() {
    ThreadObj* self = Self();
    std::unique_lock<std::mutex> l(gStepLock);
    gStepIdle.wait(l, [&] {
        for (ThreadObj* t : gStepThreads)
            if (t != self && !t->blocked) return false;
        return true;
    });
}
