// The tile threads (Workers: jobs that any number of threads share, the calling thread among
// them), the processors they run on, and the rasteriser's own memory, which keeps the C
// library's heap the same at any pace of the threads.
#pragma once

#include <sched.h>
#include <sys/mman.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "port/d3d8/draw/common.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace D3D8Raster {

// The processors this process may run on, read as it starts. Not from the thread that asks: a
// thread may be kept to one processor for a while (the game's virtual time keeps the threads
// taking turns so), and a thread inherits the processors of the one that starts it.
int processors();

// A new worker runs on every processor of the process, whatever the thread that started it had.
void takeStartProcessors();

// A job is a function that takes its work as it comes (from a shared counter) until none is
// left, so that any number of threads may share it and the first to run may do it all. The
// workers call the caller's function object, which outlives the job: wrapping it would take
// memory from the heap as often as the pace of the threads decides.
struct Job {
    const void* fn = nullptr;
    void (*call)(const void*, int) = nullptr;
    void operator()(int part) const { call(fn, part); }
    template <typename F>
    static Job Of(const F& f) {
        return Job{&f, [](const void* p, int part) { (*static_cast<const F*>(p))(part); }};
    }
};

class Workers {
public:
    // Runs fn on the calling thread and on up to n - 1 workers at once; returns when every
    // piece of the job is done. A worker that wakes after the calling thread has run out of
    // work stays out of the job: when the processors are busy a worker may get one only a
    // scheduler's slice later, and waiting for it to find nothing left would cost more than
    // the draw.
    template <typename F>
    void Run(int n, const F& fn) {
        if (n <= 1) {
            fn(0);
            return;
        }
        Publish(n - 1, Job::Of(fn), n <= processors());
        Finish();
    }

    // Starts fn on up to n workers and returns at once: the calling thread goes on with other
    // work and calls Finish, which runs fn on this thread too (part 0) and waits for the job.
    // fn must live until then, and no other job may start before.
    void Start(int n, const Job& job) { Publish(n, job, n + 1 <= processors()); }

    void Finish() {
        m_job(0);
        // Every piece is taken: close the job to late comers, then wait for those that joined.
        const int joined = (int)(m_state.fetch_or(kClosed, std::memory_order_seq_cst) & kJoinedMask);
        auto done = [this, joined] { return m_finished.load(std::memory_order_seq_cst) == joined; };
        // Those that joined mostly finish within moments of this thread: waiting for them by
        // spinning spares the sleep and the wake-up. With more threads than processors a
        // spinning thread would keep a working one waiting.
        if (!(m_poll && Poll(done))) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, done);
        }
    }

    // For a job started with Start whose pieces are all done: closes it to late comers and
    // tells whether every worker that joined it has left it, without waiting. Once true, the
    // job is over as after Finish; while false, Finish or TryFinish may follow.
    bool TryFinish() {
        const int joined = (int)(m_state.fetch_or(kClosed, std::memory_order_seq_cst) & kJoinedMask);
        return m_finished.load(std::memory_order_seq_cst) == joined;
    }

private:
    // Offers fn to `workers` workers (parts 1 to workers; the calling thread's is 0).
    void Publish(int workers, const Job& job, bool poll) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // All the workers a job may take start with the first job, not as the jobs grow: a
            // thread takes memory from the heap as it starts.
            const int want = std::max(workers, D3D8Test::RasterThreads());
            while ((int)m_threads.size() < want) m_threads.emplace_back([this] { Loop(); });
            m_job = job;
            m_parts.store(workers + 1, std::memory_order_relaxed);
            m_poll = poll;
            m_finished.store(0, std::memory_order_relaxed);
            const uint64_t generation = (m_state.load(std::memory_order_relaxed) >> kGenShift) + 1;
            m_state.store(generation << kGenShift, std::memory_order_seq_cst);
        }
        // Only as many as the job takes: the others sleep on.
        if (workers >= (int)m_threads.size())
            m_wake.notify_all();
        else
            for (int k = 0; k < workers; ++k) m_wake.notify_one();
    }

    // The job's state: its generation, whether it is closed, and how many workers joined it.
    static constexpr int kGenShift = 32;
    static constexpr uint64_t kClosed = 1ull << 31;
    static constexpr uint64_t kJoinedMask = kClosed - 1;

    // Polls `ready` for up to about 100 microseconds; whether it came true.
    template <typename F>
    static bool Poll(F&& ready) {
        if (ready()) return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        for (;;) {
            for (int k = 0; k < 32; ++k) {
                _mm_pause();
                if (ready()) return true;
            }
            if (std::chrono::steady_clock::now() >= until) return ready();
        }
    }

    // Joins the job of `generation` unless it is closed, already another or has all its parts
    // taken; whether it did, and then the part it took (the workers take them as they come).
    bool Join(uint64_t generation, int* part) {
        uint64_t state = m_state.load(std::memory_order_seq_cst);
        while ((state >> kGenShift) == generation && !(state & kClosed)) {
            const int next = (int)(state & kJoinedMask) + 1;
            if (next >= m_parts.load(std::memory_order_relaxed)) return false;
            if (m_state.compare_exchange_weak(state, state + 1, std::memory_order_seq_cst)) {
                *part = next;
                return true;
            }
        }
        return false;
    }

    void Loop() {
        takeStartProcessors();
        uint64_t seen = 0;
        auto fresh = [&] { return (m_state.load(std::memory_order_acquire) >> kGenShift) != seen; };
        for (;;) {
            // A worker that has finished sleeps until the next job: polling for it would keep a
            // processor from the threads still at work (there is a tile thread on every one).
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, fresh);
            }
            seen = m_state.load(std::memory_order_acquire) >> kGenShift;
            int part;
            if (!Join(seen, &part)) continue;
            // Joined: the caller waits for this worker, so the job stays.
            m_job(part);
            const int finished = m_finished.fetch_add(1, std::memory_order_seq_cst) + 1;
            const uint64_t state = m_state.load(std::memory_order_seq_cst);
            if ((state & kClosed) && finished == (int)(state & kJoinedMask)) {
                std::lock_guard<std::mutex> lock(m_mutex);  // so the notice cannot slip in before the caller waits
                m_done.notify_one();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    Job m_job;
    std::atomic<int> m_parts{0};
    std::atomic<bool> m_poll{false};  // the last job's threads fit the processors: Finish polls first
    std::atomic<uint64_t> m_state{0};
    std::atomic<int> m_finished{0};
};

inline Workers& workers() {
    // Never destroyed: the threads wait for work until the process ends.
    static Workers* w = new Workers;
    return *w;
}

// The thread count set (D3D8Test::SetRasterThreads), 0 until the first use reads the setting.
extern int gThreads;

// How many parts share a big draw's vertices or set-up while the threads have no scene to draw:
// the calling thread and the tile workers, as for drawing a scene, when they fit the processors
// (one thread stays with one part).
int setUpParts(int threads);

// How draws are cut into scenes, and whether the threads share a draw's set-up, depends on how
// fast the threads draw; so do the sizes the queue's containers grow to, and when. Their memory
// comes from a region of its own rather than from the C library's heap, so that the heap, and
// every address the game keeps from it, comes out the same at any pace. Blocks are powers of two
// from 64 bytes, kept on a list per size once given back; the region is reserved once and only
// what is used is touched. Past its end the C library serves. Under the address sanitizer a block
// is a little larger than asked for, and what is not asked for, or given back, is poisoned: the
// sanitizer sees a read past the end, or after the block went back, as it would on its own heap.
class OwnMemory {
public:
    static void* Take(size_t bytes) {
        OwnMemory& m = get();
        const int c = sizeClass(bytes + kRedZone);
        if (c >= 0) {
            std::lock_guard<std::mutex> l(m.m_lock);
            void* b = m.m_free[c];
            if (b) {
                m.m_free[c] = *static_cast<void**>(b);
            } else if (m.m_base && (size_t(64) << c) <= kRegion - m.m_used) {
                b = m.m_base + m.m_used;
                m.m_used += size_t(64) << c;
            }
            if (b) {
                poison(b, bytes, size_t(64) << c);
                return b;
            }
        }
        void* b = std::aligned_alloc(64, (bytes + 63) & ~size_t(63));
        if (!b) throw std::bad_alloc();
        return b;
    }

    static void Give(void* block, size_t bytes) {
        OwnMemory& m = get();
        if (!m.m_base || static_cast<uint8_t*>(block) < m.m_base || static_cast<uint8_t*>(block) >= m.m_base + kRegion) {
            std::free(block);
            return;
        }
        std::lock_guard<std::mutex> l(m.m_lock);
        const int c = sizeClass(bytes + kRedZone);
        poison(block, sizeof(void*), size_t(64) << c);  // the list's link alone stays open
        *static_cast<void**>(block) = m.m_free[c];
        m.m_free[c] = block;
    }

private:
    static constexpr size_t kRegion = size_t(256) << 20;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kRedZone = 32;
    // Opens the first `open` bytes of a block of `size` and closes the rest to the sanitizer.
    static void poison(void* block, size_t open, size_t size) {
        ASAN_UNPOISON_MEMORY_REGION(block, open);
        ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(block) + open, size - open);
    }
#else
    static constexpr size_t kRedZone = 0;
    static void poison(void*, size_t, size_t) {}
#endif

    OwnMemory() {
        void* p = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) m_base = static_cast<uint8_t*>(p);
    }

    static OwnMemory& get() {
        static OwnMemory* m = new OwnMemory;  // never destroyed, as the threads
        return *m;
    }

    // The list a block of `bytes` belongs to, or -1 when it is bigger than the region.
    static int sizeClass(size_t bytes) {
        int c = 0;
        while ((size_t(64) << c) < bytes)
            if ((size_t(64) << ++c) > kRegion) return -1;
        return c;
    }

    std::mutex m_lock;
    uint8_t* m_base = nullptr;
    size_t m_used = 0;
    void* m_free[32] = {};
};

template <typename T>
struct OwnAllocator {
    using value_type = T;
    OwnAllocator() = default;
    template <typename U>
    OwnAllocator(const OwnAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(OwnMemory::Take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { OwnMemory::Give(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const OwnAllocator<U>&) const {
        return true;
    }
};
template <typename T>
using OwnVector = std::vector<T, OwnAllocator<T>>;

// An allocator whose elements made without a value are left as they are, not zeroed: set-up
// writes every part of a triangle the pixels read.
template <typename T>
struct UninitAllocator : OwnAllocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <typename U>
    UninitAllocator(const UninitAllocator<U>&) {}
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

}  // namespace D3D8Raster
