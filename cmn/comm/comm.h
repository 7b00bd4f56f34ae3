// The comm layer's common services: the object base with its type ids and allocation, the
// lock, the process-wide last error, the millisecond clock, the debug print and the byte-order
// conversion of wire headers driven by a format string ("I3S2C4": three 32-bit words, two
// 16-bit words, four bytes left alone).
#pragma once
#include <cstddef>
#include <cstdint>

#include "cmn/tarn/mutex2.h"

enum : int32_t {
    COMM_ERROR_NOT_INITIALISED = 2,
    COMM_ERROR_NULL_ARGUMENT = 3,
    COMM_ERROR_NO_API = 6,
    COMM_ERROR_LISTEN_FAILED = 13,
    COMM_ERROR_CONNECT_FAILED = 14,
    COMM_ERROR_NOT_ONLINE = 16,
    COMM_ERROR_REFUSED = 17,
    COMM_ERROR_MAILBOX_FULL = 22,
    COMM_ERROR_SEND_FAILED = 23,
    COMM_ERROR_QUEUE_FULL = 27,
    COMM_ERROR_NO_BUFFER = 41,
    COMM_ERROR_PACKET_OVERFLOW = 43,
    COMM_ERROR_REGISTRY = 44,
    COMM_ERROR_NO_DRIVER = 48,
    COMM_ERROR_WRONG_FAMILY = 52,
    COMM_ERROR_STARTUP = 53,
    COMM_ERROR_CLEANUP = 54,
    COMM_ERROR_NOT_STARTED = 55,
    COMM_ERROR_NETWORK_DOWN = 56,
    COMM_ERROR_HOST_NOT_FOUND = 57,
    COMM_ERROR_INVALID_SOCKET = 58,
    COMM_ERROR_ADDRESS_IN_USE = 59,
    COMM_ERROR_DEFERRED_CALLS = 70,
    COMM_ERROR_BROKEN_STREAM = 71,
};

void COMM_setlasterror(int32_t code);
int32_t COMM_lasterror(void);

// Milliseconds of the platform timer (the millisecond clock while the timer is stopped);
// wraps at 2^32, so callers take differences.
uint32_t COMM_msec(void);
// A block of the heap, or null with a line of the debug output: never an out-of-memory alert.
void* COMM_alloc(const char* name, int32_t size, uint32_t memtype);
// count ticks of a clock running at hz, in milliseconds truncated to 32 bits.
uint32_t COMM_tickstomsec(uint32_t count, uint32_t hz);
uint32_t COMM_cputicks(void);
void COMM_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Byte-order flags: 0 little-endian (this host), anything else most significant byte first.
void COMM_tonet(void* header, const char* format);
void COMM_fromnet(void* header, const char* format);
void COMM_convert(int32_t from, int32_t to, void* header, const char* format);
void COMM_swap32s(int32_t from, int32_t to, void* data, int32_t count);
void COMM_swap16s(int32_t from, int32_t to, void* data, int32_t count);
void COMM_swapmixed(int32_t from, int32_t to, void* data, int32_t count32, int32_t count16);
uint32_t COMM_readbig(const void* bytes, int32_t size);

namespace TARNCOMM {

enum : uint32_t {
    COMM_TYPE_CONNECTION = 1,
    COMM_TYPE_MODULE = 2,
    COMM_TYPE_DRIVER = 3,
    COMM_TYPE_PACKET = 4,
    COMM_TYPE_LOCK = 5,
    COMM_TYPE_LLPACKET_QUEUE = 7,
    COMM_TYPE_LLPACKET_ENTRY = 8,
    COMM_TYPE_CONNECTION_POOL = 10,
    COMM_TYPE_MAILBOX = 11,
    COMM_TYPE_DEFERRED_CALL = 13,
};

// Every comm object lives on the game's heap; a failed allocation gives a null object.
class COMM_BASE_OBJECT {
public:
    explicit COMM_BASE_OBJECT(uint32_t type) : m_typeId(type) {}
    virtual ~COMM_BASE_OBJECT() = default;
    uint32_t GetTypeId() const { return m_typeId; }

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p) noexcept;

private:
    uint32_t m_typeId;
};

// A re-entrant lock: the owning thread may take it again.
class COMM_LOCK : public COMM_BASE_OBJECT {
public:
    COMM_LOCK();
    ~COMM_LOCK() override;
    COMM_LOCK(const COMM_LOCK&) = delete;
    COMM_LOCK& operator=(const COMM_LOCK&) = delete;
    void Lock();
    void Unlock();

private:
    MUTEX m_mutex;
};

// Holds a COMM_LOCK for a scope.
class COMM_LOCKED {
public:
    explicit COMM_LOCKED(COMM_LOCK& lock) : m_lock(lock) { m_lock.Lock(); }
    ~COMM_LOCKED() { m_lock.Unlock(); }
    COMM_LOCKED(const COMM_LOCKED&) = delete;
    COMM_LOCKED& operator=(const COMM_LOCKED&) = delete;

private:
    COMM_LOCK& m_lock;
};

}  // namespace TARNCOMM
