// The comm layer's entry point: settings, start-up and shut-down, the update call, the list of
// live connections, the registry of drivers by id, the driver kinds, deferred calls and the
// address look-ups.
#pragma once
#include <cstdint>

namespace TARNCOMM {
class CONNECTION;
class DRIVER;

class COMM_API {
public:
    ~COMM_API();
};

struct COMM_DRIVER_DESC {
    int32_t m_id;
    char m_name[64];
};
}  // namespace TARNCOMM

struct COMM_SETTINGS {
    int32_t m_mode;       // 1: every driver runs its own thread; 0: COMM_update runs them
    int32_t m_wireOrder;  // byte order of protocol headers on the wire, 0 little-endian
};

struct COMM_DEFERRED_CALL;
typedef void (*COMM_DEFERRED_FUNC)(void* argument);

extern TARNCOMM::COMM_API* gpCommApi;
extern bool gCommApiUpdateBusy;

COMM_SETTINGS* COMM_getsettings(void);
bool COMM_setsettings(const COMM_SETTINGS* settings);
bool COMM_init(const COMM_SETTINGS* settings);
bool COMM_shutdown(void);
bool COMM_update(void);
bool COMM_isinitialised(void);
bool COMM_updatebusy(void);

bool COMM_addconnection(TARNCOMM::CONNECTION* connection);
bool COMM_removeconnection(TARNCOMM::CONNECTION* connection);
bool COMM_isconnection(const TARNCOMM::CONNECTION* connection);
TARNCOMM::CONNECTION* COMM_firstconnection(void);
// How many connections live, counted under the list's lock (another thread may add or end one).
int32_t COMM_countconnections(void);
bool COMM_releaseconnection(TARNCOMM::CONNECTION* connection);

bool COMM_registerdriver(TARNCOMM::DRIVER* driver);
bool COMM_unregisterdriver(TARNCOMM::DRIVER* driver);
TARNCOMM::DRIVER* COMM_getdriver(int32_t id);
TARNCOMM::DRIVER* COMM_defaultdriver(void);
const TARNCOMM::COMM_DRIVER_DESC* COMM_nextdriverdesc(void);
void COMM_version(uint8_t out[3]);

// Dotted text in a per-thread buffer that the next conversion on the thread overwrites.
const char* COMM_addrtotext(uint32_t address);
uint32_t COMM_texttoaddr(const char* text);
const char* COMM_hostname(void);
uint32_t COMM_hostaddress(const char* name);
uint32_t COMM_localaddress(void);
// The reverse look-up: the dotted text of the address (no name service is asked).
const char* COMM_addrtohost(uint32_t address);

COMM_DEFERRED_CALL* COMM_adddeferred(COMM_DEFERRED_FUNC function, void* argument);
bool COMM_removedeferred(COMM_DEFERRED_CALL* entry);
void COMM_rundeferred(void);
