// Starts and stops the comm layer and keeps its process-wide state: the settings, the live
// connections, the drivers by id and the deferred calls. COMM_init comes first: it creates the
// deferred calls' lock and then gpCommApi, which counts as "started" while it is not null.
// Connections join through COMM_addconnection, drivers fill their slot through
// COMM_registerdriver, and in mode 0 COMM_update walks those slots. The address look-ups go
// through COMM_defaultdriver, which creates the internet driver when slot 1 is empty.
// COMM_shutdown takes down the deferred calls, then the drivers, and last the connections, through
// the destructor of COMM_API.
#define TARN_ASSERT_FILE "cmn\\comm_api"
#include "cmn/comm/comm_api.h"

#include <cstring>
#include <mutex>
#include <new>

#include "cmn/comm/comm.h"
#include "cmn/comm/connection.h"
#include "cmn/comm/driver.h"
#include "cmn/comm/driver_inet.h"
#include "cmn/comm/module_multiplexor.h"
#include "cmn/tarn/assert.h"
#include "port/sock/sock.h"

using namespace TARNCOMM;

TARNCOMM::COMM_API* gpCommApi = nullptr;
bool gCommApiUpdateBusy = false;

// A node of the doubly linked list headed by gpFirstDeferred. The list owns it: it is deleted by
// COMM_removedeferred, by COMM_rundeferred once it has run, or at shut-down.
struct COMM_DEFERRED_CALL : public COMM_BASE_OBJECT {
    COMM_DEFERRED_CALL() : COMM_BASE_OBJECT(COMM_TYPE_DEFERRED_CALL) {}
    uint32_t m_due = 0;
    COMM_DEFERRED_FUNC m_pFunction = nullptr;
    void* m_pArgument = nullptr;
    COMM_DEFERRED_CALL* m_pPrev = nullptr;
    COMM_DEFERRED_CALL* m_pNext = nullptr;
};

namespace {

const int32_t kDriverSlots = 9;

struct DESC_ROW {
    // Zero makes COMM_nextdriverdesc answer null for this row instead of its description.
    int32_t m_available;
    COMM_DRIVER_DESC m_desc;
};

const DESC_ROW kDriverDescs[kDriverSlots] = {
    {0, {0, "unknown"}}, {1, {1, "INET(TCP/IP, UDP)"}}, {1, {2, "SERIAL"}},
    {1, {3, "TAPI"}},    {1, {4, "Loopback"}},          {1, {5, "Local"}},
    {1, {6, "DECI2"}},   {0, {7, "ILink/FireWire"}},    {0, {0, ""}},
};

COMM_SETTINGS gSettings;
bool gSettingsApplied = false;

// Head of a list linked through the connections' own members, so a connection can stand in it only
// once.
CONNECTION* gpFirstConnection = nullptr;

// Connections join and leave the list on the user's thread and, for accepted peers and released
// connections, on the driver's thread: the links change under this lock.
std::mutex& ListLock() {
    static std::mutex lock;
    return lock;
}

// Call with ListLock() held. It compares addresses and never looks inside the connection asked
// about.
bool Listed(const CONNECTION* connection) {
    for (CONNECTION* c = gpFirstConnection; c; c = c->m_pNextConnection)
        if (c == connection) return true;
    return false;
}

DRIVER* gDrivers[kDriverSlots];
bool gRegistryPrepared = false;
int32_t gDescPosition = 0;

COMM_DEFERRED_CALL* gpFirstDeferred = nullptr;
COMM_LOCK* gpDeferredLock = nullptr;

char gHostName[256];

// Runs once per start: the flag keeps later calls from overwriting settings made since, and
// COMM_shutdown clears it so that the next use begins from the defaults again.
void ApplyDefaults() {
    if (gSettingsApplied) return;
    gSettings.m_mode = 1;
    gSettings.m_wireOrder = 0;
    gSettingsApplied = true;
}

bool PrepareRegistry() {
    if (gRegistryPrepared) return true;
    for (DRIVER*& d : gDrivers) d = nullptr;
    gDescPosition = 0;
    gRegistryPrepared = true;
    return true;
}

bool PrepareDeferred() {
    // COMM_LOCK comes from the game's heap, whose operator new gives null on failure, hence the
    // test below. A lock left by an earlier failed COMM_init is used again.
    if (!gpDeferredLock) gpDeferredLock = new COMM_LOCK();
    if (!gpDeferredLock) return false;
    gpFirstDeferred = nullptr;
    return true;
}

// An entry without a predecessor is taken for the head, so this must only get entries that are in
// the list.
void UnlinkDeferred(COMM_DEFERRED_CALL* entry) {
    if (entry->m_pPrev)
        entry->m_pPrev->m_pNext = entry->m_pNext;
    else
        gpFirstDeferred = entry->m_pNext;
    if (entry->m_pNext) entry->m_pNext->m_pPrev = entry->m_pPrev;
}

// Entries still waiting are dropped without their functions being called.
void DestroyDeferred() {
    while (COMM_DEFERRED_CALL* entry = gpFirstDeferred) {
        UnlinkDeferred(entry);
        delete entry;
    }
    delete gpDeferredLock;
    gpDeferredLock = nullptr;
}

void DestroyDrivers() {
    for (int32_t id = 0; id < kDriverSlots; ++id) {
        DRIVER* driver = gDrivers[id];
        // The slot is emptied before the delete, so a COMM_unregisterdriver for this driver during
        // its destruction finds no match and changes nothing.
        gDrivers[id] = nullptr;
        delete driver;
    }
    // Makes the next PrepareRegistry clear the slots and restart the walk over the descriptions.
    gRegistryPrepared = false;
}

bool ValidId(int32_t id) { return id >= 0 && id < kDriverSlots; }

// The look-ups need the internet driver, which starts the socket layer.
bool LookupReady() {
    if (!gpCommApi) {
        COMM_setlasterror(COMM_ERROR_NOT_INITIALISED);
        return false;
    }
    return COMM_defaultdriver() != nullptr;
}

}  // namespace

// Runs without ListLock(), because COMM_removeconnection takes it and std::mutex is not
// re-entrant.
TARNCOMM::COMM_API::~COMM_API() {
    // each connection's destructor takes it out of the list
    while (gpFirstConnection) delete gpFirstConnection;
}

// Hands out the live settings, not a copy: a write through the pointer takes effect with the next
// read.
COMM_SETTINGS* COMM_getsettings(void) {
    ApplyDefaults();
    return &gSettings;
}

bool COMM_setsettings(const COMM_SETTINGS* settings) {
    // Needed even though the values are replaced below: with the flag still unset, the next
    // COMM_getsettings would put the defaults over them.
    ApplyDefaults();
    if (!settings) return false;
    gSettings = *settings;
    return true;
}

bool COMM_init(const COMM_SETTINGS* settings) {
    // A second start succeeds without looking at its settings.
    if (gpCommApi) return true;
    if (!PrepareRegistry()) {
        COMM_setlasterror(COMM_ERROR_REGISTRY);
        return false;
    }
    if (!PrepareDeferred()) {
        COMM_setlasterror(COMM_ERROR_DEFERRED_CALLS);
        return false;
    }
    // Null leaves the settings in force, either the defaults or what was set before the start.
    if (settings) COMM_setsettings(settings);
    gpCommApi = new (std::nothrow) COMM_API();
    if (!gpCommApi) {
        COMM_setlasterror(COMM_ERROR_NO_API);
        return false;
    }
    return true;
}

bool COMM_shutdown(void) {
    if (!gpCommApi) return true;
    DestroyDeferred();
    DestroyDrivers();
    delete gpCommApi;
    // Cleared only after the delete: COMM_removeconnection refuses once the pointer is null, and
    // the loop in ~COMM_API would then never get past the first connection.
    gpCommApi = nullptr;
    gSettingsApplied = false;
    return true;
}

bool COMM_update(void) {
    TARN_ASSERT(gpCommApi);
    if (!gpCommApi) {
        COMM_setlasterror(COMM_ERROR_NOT_INITIALISED);
        return false;
    }
    // With mode 1 the drivers run on their own threads, so the call does nothing more and reports
    // success.
    if (COMM_getsettings()->m_mode == 0) {
        TARN_ASSERT((gCommApiUpdateBusy == false));
        // the drivers are being updated already: never run them inside themselves
        if (gCommApiUpdateBusy) return false;
        gCommApiUpdateBusy = true;
        for (int32_t id = 0; id < kDriverSlots; ++id)
            if (gDrivers[id]) gDrivers[id]->Update(DRIVER_UPDATE_ALL);
        gCommApiUpdateBusy = false;
    }
    return true;
}

bool COMM_isinitialised(void) { return gpCommApi != nullptr; }
bool COMM_updatebusy(void) { return gCommApiUpdateBusy; }

bool COMM_addconnection(CONNECTION* connection) {
    TARN_ASSERT(gpCommApi);
    if (!gpCommApi) {
        COMM_setlasterror(COMM_ERROR_NOT_INITIALISED);
        return false;
    }
    if (!connection) return false;
    std::lock_guard<std::mutex> locked(ListLock());
    // A repeated add succeeds and leaves the links alone; appending a listed connection again
    // would cut the list or close it into a ring.
    if (Listed(connection)) return true;
    CONNECTION* last = gpFirstConnection;
    while (last && last->m_pNextConnection) last = last->m_pNextConnection;
    connection->m_pPrevConnection = last;
    connection->m_pNextConnection = nullptr;
    if (last)
        last->m_pNextConnection = connection;
    else
        gpFirstConnection = connection;
    return true;
}

bool COMM_removeconnection(CONNECTION* connection) {
    TARN_ASSERT(gpCommApi);
    if (!gpCommApi) {
        COMM_setlasterror(COMM_ERROR_NOT_INITIALISED);
        return false;
    }
    if (!connection) return false;
    std::lock_guard<std::mutex> locked(ListLock());
    // Protects the links from a second removal: the pointers of an unlisted connection are not
    // followed.
    if (!Listed(connection)) return false;
    if (gpFirstConnection == connection) gpFirstConnection = connection->m_pNextConnection;
    if (connection->m_pPrevConnection) connection->m_pPrevConnection->m_pNextConnection = connection->m_pNextConnection;
    if (connection->m_pNextConnection) connection->m_pNextConnection->m_pPrevConnection = connection->m_pPrevConnection;
    connection->m_pPrevConnection = nullptr;
    connection->m_pNextConnection = nullptr;
    return true;
}

// Answers by address alone, so it may be asked about a connection that has been destroyed; a new
// one at the same address also counts.
bool COMM_isconnection(const CONNECTION* connection) {
    if (!gpCommApi || !connection) return false;
    std::lock_guard<std::mutex> locked(ListLock());
    return Listed(connection);
}

CONNECTION* COMM_firstconnection(void) { return gpFirstConnection; }

int32_t COMM_countconnections(void) {
    std::lock_guard<std::mutex> locked(ListLock());
    int32_t count = 0;
    for (CONNECTION* c = gpFirstConnection; c; c = c->m_pNextConnection) ++count;
    return count;
}

bool COMM_releaseconnection(CONNECTION* connection) {
    TARN_ASSERT(gpCommApi);
    if (!connection) return false;
    // A multiplexed peer may be released from inside its own report, with its modules still at
    // work on it: its listener's next pass destroys it.
    if (!connection->GetDriver() && !MODULE_MULTIPLEXOR::IsPeer(connection))
        delete connection;
    else
        connection->SetState(CONNECTION_STATE_DELETE);
    return true;
}

bool COMM_registerdriver(DRIVER* driver) {
    PrepareRegistry();
    if (!driver || !ValidId(driver->GetId())) return false;
    gDrivers[driver->GetId()] = driver;
    return true;
}

bool COMM_unregisterdriver(DRIVER* driver) {
    PrepareRegistry();
    if (!driver || !ValidId(driver->GetId())) return false;
    // Only the driver that holds the slot can empty it, so one replaced under the same id does not
    // evict its successor.
    if (gDrivers[driver->GetId()] == driver) gDrivers[driver->GetId()] = nullptr;
    return true;
}

DRIVER* COMM_getdriver(int32_t id) {
    PrepareRegistry();
    return ValidId(id) ? gDrivers[id] : nullptr;
}

DRIVER* COMM_defaultdriver(void) {
    if (!gpCommApi) {
        COMM_setlasterror(COMM_ERROR_NOT_INITIALISED);
        return nullptr;
    }
    PrepareRegistry();
    // The new pointer is not kept here. The driver has to reach slot 1 through
    // COMM_registerdriver, and the return below reads that slot, giving null if it did not.
    if (!gDrivers[1]) new DRIVER_INET();
    return gDrivers[1];
}

// One shared position serves all callers. Each call moves it a row, and the call after the last
// row gives null and rewinds. Unavailable rows give null too, so null alone does not mark the end:
// the first call meets row 0, "unknown", and returns null, the second returns "INET(TCP/IP, UDP)".
const COMM_DRIVER_DESC* COMM_nextdriverdesc(void) {
    PrepareRegistry();
    if (gDescPosition >= kDriverSlots) {
        gDescPosition = 0;
        return nullptr;
    }
    const DESC_ROW& row = kDriverDescs[gDescPosition++];
    return row.m_available ? &row.m_desc : nullptr;
}

void COMM_version(uint8_t out[3]) {
    if (!out) return;
    out[0] = 6;
    out[1] = 1;
    out[2] = 0;
}

const char* COMM_addrtotext(uint32_t address) {
    if (!LookupReady()) return nullptr;
    return Sock::inet_ntoa(address);
}

uint32_t COMM_texttoaddr(const char* text) {
    if (!LookupReady()) return 0;
    if (!text) return 0;
    return Sock::inet_addr(text);
}

// The text lies in one buffer for the process, which the next call writes again.
const char* COMM_hostname(void) {
    if (!LookupReady()) return nullptr;
    if (Sock::gethostname(gHostName, sizeof(gHostName)) != 0) return nullptr;
    return gHostName;
}

uint32_t COMM_hostaddress(const char* name) {
    if (!LookupReady()) return 0;
    if (!name) {
        COMM_setlasterror(COMM_ERROR_NULL_ARGUMENT);
        return 0;
    }
    uint32_t address = 0;
    if (!Sock::gethostbyname(name, &address)) return 0;
    return address;
}

// Gives 0 when either step fails: no host name, or a name that does not resolve.
uint32_t COMM_localaddress(void) {
    const char* name = COMM_hostname();
    return name ? COMM_hostaddress(name) : 0;
}

const char* COMM_addrtohost(uint32_t address) { return COMM_addrtotext(address); }

COMM_DEFERRED_CALL* COMM_adddeferred(COMM_DEFERRED_FUNC function, void* argument) {
    auto* entry = new COMM_DEFERRED_CALL();
    if (!entry) return nullptr;
    entry->m_pFunction = function;
    entry->m_pArgument = argument;
    COMM_DEFERRED_CALL* last = gpFirstDeferred;
    while (last && last->m_pNext) last = last->m_pNext;
    entry->m_pPrev = last;
    if (last)
        last->m_pNext = entry;
    else
        gpFirstDeferred = entry;
    return entry;
}

// The entry must still be waiting: once COMM_rundeferred has run it, the handle points to freed
// memory.
bool COMM_removedeferred(COMM_DEFERRED_CALL* entry) {
    if (!entry) return false;
    UnlinkDeferred(entry);
    delete entry;
    return true;
}

void COMM_rundeferred(void) {
    if (!gpDeferredLock) return;
    COMM_LOCKED locked(*gpDeferredLock);
    uint32_t now = COMM_msec();
    COMM_DEFERRED_CALL* entry = gpFirstDeferred;
    while (entry) {
        // Read before the call, because the entry may be deleted below.
        COMM_DEFERRED_CALL* next = entry->m_pNext;
        // The unsigned difference keeps the order right across the clock's wrap. With m_due 100
        // and now 150 it is 0xFFFFFFCE, above 0x7FFFFFFF, so the call is due; with m_due 150 and
        // now 100 it is 50, so the entry waits.
        if (entry->m_due - now > 0x7FFFFFFFu || entry->m_due == now) {
            if (entry->m_pFunction) entry->m_pFunction(entry->m_pArgument);
            UnlinkDeferred(entry);
            delete entry;
        }
        entry = next;
    }
}
