// DRIVER: owns the transport of a family of connections. Its update reads what arrived for the
// connections in its pool (ServiceBlock) and then drives their states (ProcessStates): lost
// ones are reported on every pass, released ones destroyed, live ones updated. With driver
// threads (the settings' mode 1) a COMM_THREAD runs the update every 10 ms.
#pragma once
#include <atomic>
#include <cstdint>

#include "cmn/comm/comm.h"
#include "cmn/comm/refcount.h"
#include "pc/tarn/threads.h"

namespace TARNCOMM {

class CONNECTION;
class PACKET;

class CONNECTION_POOL : public COMM_BASE_OBJECT {
public:
    enum : int32_t { kSlots = 64 };
    CONNECTION_POOL();
    ~CONNECTION_POOL() override;
    CONNECTION_POOL(const CONNECTION_POOL&) = delete;
    CONNECTION_POOL& operator=(const CONNECTION_POOL&) = delete;

    CONNECTION* Get(int32_t index);
    bool Find(const CONNECTION* connection, int32_t* index = nullptr) const;
    bool Add(CONNECTION* connection);
    bool Remove(const CONNECTION* connection);
    CONNECTION_POOL* GetNext() const { return m_pNext; }
    CONNECTION_POOL* GetPrev() const { return m_pPrev; }
    void SetNext(CONNECTION_POOL* block);
    void SetPrev(CONNECTION_POOL* block);

private:
    CONNECTION** m_pSlots;
    int32_t m_slotCount = kSlots;
    COMM_LOCK m_lock;
    CONNECTION_POOL* m_pPrev = nullptr;
    CONNECTION_POOL* m_pNext = nullptr;
};

typedef void (*COMM_THREAD_BODY)(void* argument);

class COMM_THREAD {
public:
    enum : int32_t { STATE_MADE = 0, STATE_RUNNING = 1, STATE_STOP = 2, STATE_ENDED = 3 };
    COMM_THREAD(COMM_THREAD_BODY body, void* argument, uint32_t stackSize, int32_t priority);
    virtual ~COMM_THREAD();
    COMM_THREAD(const COMM_THREAD&) = delete;
    COMM_THREAD& operator=(const COMM_THREAD&) = delete;

    void Run() { m_state.store(STATE_RUNNING); }
    bool Stop();
    int32_t GetState() const { return m_state.load(); }
    void SetState(int32_t state) { m_state.store(state); }
    void* GetArgument() const { return m_pArgument; }

private:
    static void Main(void* self);

    THREAD m_thread;
    bool m_started = false;
    void* m_pStack = nullptr;
    std::atomic<int32_t> m_state{STATE_MADE};
    COMM_THREAD_BODY m_pBody;
    void* m_pArgument;
};

enum : int32_t { DRIVER_STATE_STOPPED = 0, DRIVER_STATE_RUNNING = 2, DRIVER_STATE_STOPPING = 3 };
enum : int32_t { DRIVER_UPDATE_ALL = 0, DRIVER_UPDATE_READ = 1, DRIVER_UPDATE_STATES = 2 };

// A derived driver's destructor calls Stop first: the thread must end before its parts go.
class DRIVER : public COMM_BASE_OBJECT {
public:
    explicit DRIVER(int32_t id);
    ~DRIVER() override;
    DRIVER(const DRIVER&) = delete;
    DRIVER& operator=(const DRIVER&) = delete;

    virtual bool Start();
    virtual bool Stop();
    virtual bool Update(int32_t kind);
    virtual bool Open(CONNECTION* connection) = 0;
    virtual bool Close(CONNECTION* connection) = 0;
    virtual int32_t GetHeaderSize() const { return 0; }
    virtual bool CanSend(CONNECTION*) { return true; }
    virtual int32_t Send(CONNECTION* connection, PACKET* packet) = 0;
    virtual bool ServiceBlock(CONNECTION_POOL* block) = 0;
    virtual bool ProcessStates(CONNECTION_POOL* block);

    bool StartThread(COMM_THREAD_BODY body, void* argument, uint32_t stackSize, int32_t priority);
    static void DefaultBody(void* driver);
    bool AddConnection(CONNECTION* connection);
    bool RemoveConnection(CONNECTION* connection);
    CONNECTION_POOL* FindBlock(const CONNECTION* connection) const;
    CONNECTION_POOL* GetFirstBlock() const { return m_pFirstBlock; }

    int32_t GetId() const { return m_id; }
    int32_t GetState() const { return m_state.load(); }
    int32_t SetState(int32_t state) { return m_state.exchange(state); }
    COMM_THREAD* GetThread() const { return m_pThread; }
    REFCOUNT& GetRefCount() { return m_refcount; }

protected:
    // Held across each update; taking it waits for the pass in progress.
    COMM_LOCK& GetLock() { return m_lock; }

private:
    REFCOUNT m_refcount;
    int32_t m_id;
    std::atomic<int32_t> m_state{DRIVER_STATE_STOPPED};
    CONNECTION_POOL* m_pFirstBlock = nullptr;
    COMM_THREAD* m_pThread = nullptr;
    COMM_LOCK m_lock;
};

}  // namespace TARNCOMM
