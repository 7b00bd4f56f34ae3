// Keeps a driver's connections in a chain of 64-slot blocks and serves them pass by pass. Update
// holds the driver's lock and, for each block, first reads what arrived and then acts on the
// connection states; it does nothing until Start has set the running state. The passes come from a
// COMM_THREAD that calls its body over and over, or from direct calls to Update. Stop ends that
// thread before the destructor detaches the connections and frees the blocks.
#define TARN_ASSERT_FILE "cmn\\driver"
#include "cmn/comm/driver.h"

#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/comm/connection.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"

namespace TARNCOMM {

namespace {
const uint32_t kPassSleepMs = 10;
// The longest COMM_THREAD::Stop waits: 2000 / 10 gives 200 looks at the state.
const uint32_t kThreadStopMs = 2000;
}  // namespace

// ---- CONNECTION_POOL ----------------------------------------------------------------------

CONNECTION_POOL::CONNECTION_POOL() : COMM_BASE_OBJECT(COMM_TYPE_CONNECTION_POOL) {
    uint32_t size = uint32_t(sizeof(CONNECTION*)) * kSlots;
    m_pSlots = static_cast<CONNECTION**>(COMM_alloc("CONNECTION_POOL", int32_t(size), 0));
    // A null slot is a free slot, so the block has to start zeroed. If the allocation failed, a
    // count of 0 makes Get return null and Find and Add fail without touching the missing array.
    if (m_pSlots)
        MEM_fill(m_pSlots, 0, size);
    else
        m_slotCount = 0;
}

CONNECTION_POOL::~CONNECTION_POOL() { MEM_free(m_pSlots); }

// A slot is one pointer, read and written whole: a read needs no lock. The driver's pass looks
// at every slot of every block, most of them empty, a hundred times a second, and a lock for
// each look cost it more than all its other work.
CONNECTION* CONNECTION_POOL::Get(int32_t index) {
    if (index < 0 || index >= m_slotCount) return nullptr;
    return __atomic_load_n(&m_pSlots[index], __ATOMIC_ACQUIRE);
}

// Searching for null finds the first free slot, which is how Add uses it. Callers looking for a
// real connection must therefore rule out null first.
bool CONNECTION_POOL::Find(const CONNECTION* connection, int32_t* index) const {
    for (int32_t i = 0; i < m_slotCount; ++i)
        if (__atomic_load_n(&m_pSlots[i], __ATOMIC_ACQUIRE) == connection) {
            if (index) *index = i;
            return true;
        }
    return false;
}

// A connection already in this block is not stored twice. False means that no slot is free.
bool CONNECTION_POOL::Add(CONNECTION* connection) {
    if (Find(connection)) return true;
    int32_t free;
    if (!Find(nullptr, &free)) return false;
    // The release store pairs with the acquire load in Get: a pass that sees the pointer also sees
    // what was written to the connection before it was added.
    __atomic_store_n(&m_pSlots[free], connection, __ATOMIC_RELEASE);
    return true;
}

bool CONNECTION_POOL::Remove(const CONNECTION* connection) {
    if (!connection) return false;
    COMM_LOCKED locked(m_lock);
    int32_t index;
    if (!Find(connection, &index)) return false;
    __atomic_store_n(&m_pSlots[index], nullptr, __ATOMIC_RELEASE);
    return true;
}

// SetNext and SetPrev call each other so that one call links both sides. The check for an
// unchanged neighbour ends the exchange: a.SetNext(b) calls b.SetPrev(a), which calls
// a.SetNext(b), and that returns at once.
void CONNECTION_POOL::SetNext(CONNECTION_POOL* block) {
    if (!block || block == m_pNext) return;
    m_pNext = block;
    block->SetPrev(this);
}

void CONNECTION_POOL::SetPrev(CONNECTION_POOL* block) {
    if (!block || block == m_pPrev) return;
    m_pPrev = block;
    block->SetNext(this);
}

// ---- COMM_THREAD --------------------------------------------------------------------------

COMM_THREAD::COMM_THREAD(COMM_THREAD_BODY body, void* argument, uint32_t stackSize, int32_t priority)
    : m_pBody(body), m_pArgument(argument) {
    std::memset(&m_thread, 0, sizeof(m_thread));
    m_pStack = MEM_alloc("thread", int32_t(stackSize), 0);
    THREAD_init();
    m_started = THREAD_createparam(&m_thread, Main, this, m_pStack, stackSize, priority);
    m_state.store(m_started ? STATE_RUNNING : STATE_ENDED);
}

void COMM_THREAD::Main(void* self) {
    auto* thread = static_cast<COMM_THREAD*>(self);
    while (thread->m_state.load() != STATE_RUNNING && thread->m_state.load() != STATE_STOP) THREAD_sleep(kPassSleepMs);
    // A stop is noticed only between two calls of the body, so a body must do one pass and return.
    while (thread->m_state.load() != STATE_STOP)
        if (thread->m_pBody) thread->m_pBody(thread->m_pArgument);
    thread->m_state.store(STATE_ENDED);
}

bool COMM_THREAD::Stop() {
    if (m_state.load() != STATE_RUNNING) return true;
    m_state.store(STATE_STOP);
    for (uint32_t waited = 0; waited < kThreadStopMs; waited += kPassSleepMs) {
        if (m_state.load() == STATE_ENDED) return true;
        THREAD_sleep(kPassSleepMs);
    }
    // One last look, since the thread may have ended during the final sleep. False means that the
    // body is still busy.
    return m_state.load() == STATE_ENDED;
}

// The stack block goes only once the thread has been joined: the thread main sets its ended
// state before it has left its stack.
COMM_THREAD::~COMM_THREAD() {
    bool joined = Stop();
    if (m_started) {
        // ended: it is on its way out, so waiting for it is short
        if (joined) joined = THREAD_wait(&m_thread, 0);
        THREAD_destroy(&m_thread);
    }
    if (joined)
        MEM_free(m_pStack);
    else
        PRINT_alert("COMM_THREAD - thread did not end; its stack block is kept\n");
}

// ---- DRIVER -------------------------------------------------------------------------------

DRIVER::DRIVER(int32_t id) : COMM_BASE_OBJECT(COMM_TYPE_DRIVER), m_id(id) { m_pFirstBlock = new CONNECTION_POOL(); }

DRIVER::~DRIVER() {
    DRIVER::Stop();
    // Goes through the list of connections, not the pool, so one that uses this driver without
    // sitting in a block is told too. The connections themselves are not deleted.
    for (CONNECTION* c = COMM_firstconnection(); c; c = c->m_pNextConnection)
        if (c->GetDriver() == this) c->Notify(COMM_EVENT_DRIVER_GONE, COMM_PARAM(this), 4, this);
    CONNECTION_POOL* block = m_pFirstBlock;
    while (block) {
        CONNECTION_POOL* next = block->GetNext();
        delete block;
        block = next;
    }
    m_pFirstBlock = nullptr;
}

bool DRIVER::Start() {
    COMM_registerdriver(this);
    m_state.store(DRIVER_STATE_RUNNING);
    return true;
}

// The state goes first, so an update in progress ends after its current block.
bool DRIVER::Stop() {
    // A repeated Stop returns here, so a derived destructor can call it and the base destructor
    // can call it again.
    if (m_state.load() == DRIVER_STATE_STOPPED) return true;
    m_state.store(DRIVER_STATE_STOPPING);
    // This wait has no time limit. Stop must not be called on the driver's own thread, which would
    // wait for itself, nor while holding the driver's lock, which the pass needs in order to
    // finish.
    if (m_pThread) {
        while (m_pThread->GetState() != COMM_THREAD::STATE_ENDED) {
            m_pThread->SetState(COMM_THREAD::STATE_STOP);
            THREAD_sleep(kPassSleepMs);
        }
        delete m_pThread;
        m_pThread = nullptr;
    }
    m_state.store(DRIVER_STATE_STOPPED);
    COMM_unregisterdriver(this);
    return true;
}

bool DRIVER::Update(int32_t kind) {
    COMM_LOCKED locked(m_lock);
    for (CONNECTION_POOL* block = m_pFirstBlock; block && m_state.load() == DRIVER_STATE_RUNNING;
         block = block->GetNext()) {
        // Reading comes before the states, so the state step of a block already works with what
        // arrived in the same pass.
        if (kind == DRIVER_UPDATE_ALL || kind == DRIVER_UPDATE_READ) ServiceBlock(block);
        if (kind == DRIVER_UPDATE_ALL || kind == DRIVER_UPDATE_STATES) ProcessStates(block);
    }
    return true;
}

bool DRIVER::ProcessStates(CONNECTION_POOL* block) {
    if (!block) return false;
    for (int32_t i = 0; i < CONNECTION_POOL::kSlots; ++i) {
        CONNECTION* connection = block->Get(i);
        if (!connection) continue;
        switch (connection->GetState()) {
        case CONNECTION_STATE_OFFLINE:
            break;
        case CONNECTION_STATE_LOST:
            if (connection->GetCallback())
                connection->GetCallback()->Notify(COMM_EVENT_LOST, COMM_PARAM(connection), 4, connection);
            break;
        case CONNECTION_STATE_DELETE:
            // A count of 1 or less lets the connection go. It leaves its slot before it is
            // deleted, so no later pass finds a pointer to freed memory.
            if (connection->GetRefCount().GetRefCount() > 1) break;  // held elsewhere: a later pass
            block->Remove(connection);
            delete connection;
            break;
        case 3:
        case CONNECTION_STATE_ONLINE:
        case CONNECTION_STATE_CLOSING:
            connection->Update();
            break;
        default:
            TARN_ASSERT(!"connection state outside 0 to 5");
            break;
        }
    }
    return true;
}

bool DRIVER::StartThread(COMM_THREAD_BODY body, void* argument, uint32_t stackSize, int32_t priority) {
    // In other modes no thread is made and this still counts as success; the passes must then come
    // from calls to Update.
    if (COMM_getsettings()->m_mode != 1) return true;
    // The default body casts the argument to DRIVER, so a caller that passes no body must pass the
    // driver as argument.
    m_pThread = new COMM_THREAD(body ? body : DefaultBody, argument, stackSize, priority);
    if (m_pThread) m_pThread->Run();
    return true;
}

void DRIVER::DefaultBody(void* argument) {
    auto* driver = static_cast<DRIVER*>(argument);
    TARN_ASSERT(driver);
    if (driver) driver->Update(DRIVER_UPDATE_ALL);
    // The sleep follows the work, so the time between passes is 10 ms plus the length of the pass.
    THREAD_sleep(kPassSleepMs);
}

bool DRIVER::AddConnection(CONNECTION* connection) {
    if (!connection) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return false;
    }
    // Checks the whole chain first, because a block's Add knows only its own slots: a connection
    // in the second block would otherwise also take a slot freed in the first and be served twice
    // per pass.
    if (FindBlock(connection)) return true;
    CONNECTION_POOL* last = nullptr;
    for (CONNECTION_POOL* block = m_pFirstBlock; block; block = block->GetNext()) {
        if (block->Add(connection)) return true;
        last = block;
    }
    // Reached when every block is full, for instance by the 65th connection. The new block goes to
    // the end of the chain.
    CONNECTION_POOL* block = new CONNECTION_POOL();
    if (!block) return false;
    if (last)
        last->SetNext(block);
    else
        m_pFirstBlock = block;
    return block->Add(connection);
}

bool DRIVER::RemoveConnection(CONNECTION* connection) {
    if (!connection) return false;
    // A block left empty stays in the chain for later connections; blocks are freed only with the
    // driver.
    for (CONNECTION_POOL* block = m_pFirstBlock; block; block = block->GetNext())
        if (block->Remove(connection)) return true;
    return false;
}

CONNECTION_POOL* DRIVER::FindBlock(const CONNECTION* connection) const {
    // Without this check null would match the first free slot and return a block.
    if (!connection) return nullptr;
    for (CONNECTION_POOL* block = m_pFirstBlock; block; block = block->GetNext())
        if (block->Find(connection)) return block;
    return nullptr;
}

}  // namespace TARNCOMM
