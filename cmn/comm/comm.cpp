#define TARN_ASSERT_FILE "cmn\\comm"
#include "cmn/comm/comm.h"

#include <atomic>
#include <cstdarg>
#include <cstring>

#include "cmn/comm/comm_api.h"
#include "cmn/tarn/memstd.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/win.h"

namespace {

// One word shared by every thread: a reader sees the latest writer's code.
std::atomic<int32_t> gLastError{0};

// This host reports platform code 1, which is little-endian.
const int32_t kHostPlatformCode = 1;

int32_t OrderOfPlatform(int32_t code) { return code >= 4 && code <= 7 ? 1 : 0; }
int32_t HostOrder() { return OrderOfPlatform(kHostPlatformCode); }

bool IsBigEndian(int32_t flag) { return flag != 0; }

void Swap32(uint8_t* p) {
    uint8_t b[4] = {p[3], p[2], p[1], p[0]};
    std::memcpy(p, b, 4);
}

void Swap16(uint8_t* p) {
    uint8_t b = p[0];
    p[0] = p[1];
    p[1] = b;
}

// One format item: a letter and a decimal count. Returns the text after it.
const char* NextItem(const char* format, char* letter, int32_t* count) {
    *letter = *format++;
    int32_t n = 0;
    while (*format >= '0' && *format <= '9') n = n * 10 + (*format++ - '0');
    *count = n;
    return format;
}

}  // namespace

void COMM_setlasterror(int32_t code) { gLastError.store(code, std::memory_order_relaxed); }
int32_t COMM_lasterror(void) { return gLastError.load(std::memory_order_relaxed); }

// The product is taken in 64 bits: in 32 it overflows after 9.9 hours at 120 Hz and the
// clock would jump back by millions of milliseconds instead of wrapping.
uint32_t COMM_tickstomsec(uint32_t count, uint32_t hz) {
    if (hz == 0) return 0;
    return uint32_t(uint64_t(count) * 1000u / hz);
}

uint32_t COMM_msec(void) {
    if (TIMERhz != 0) return COMM_tickstomsec(uint32_t(TIMER_ticks()), uint32_t(TIMERhz));
    return COMM_tickstomsec(timeGetTime(), 1000);
}

uint32_t COMM_cputicks(void) { return uint32_t(Clock::ReadTsc()); }

void COMM_printf(const char* format, ...) {
    char text[4096];
    va_list a;
    va_start(a, format);
    Crt_FormatTruncV(text, sizeof(text), format, a);
    va_end(a);
    OutputDebugStringA(text);
}

// What peers send decides much of what this layer allocates: a refusal is a line of the debug
// output (one a second at most), and the caller gives up that piece of work.
void* COMM_alloc(const char* name, int32_t size, uint32_t memtype) {
    void* block = MEM_tryalloc(name, size, memtype);
    if (block) return block;
    static std::atomic<uint32_t> lastSaid{0};
    const uint32_t now = COMM_msec() | 1;
    uint32_t said = lastSaid.load();
    if ((said == 0 || now - said >= 1000) && lastSaid.compare_exchange_strong(said, now))
        COMM_printf("COMM - no memory for '%s': %d bytes refused\n", name ? name : "", int(size));
    return nullptr;
}

void COMM_tonet(void* header, const char* format) {
    COMM_convert(HostOrder(), COMM_getsettings()->m_wireOrder, header, format);
}

void COMM_fromnet(void* header, const char* format) {
    COMM_convert(COMM_getsettings()->m_wireOrder, HostOrder(), header, format);
}

void COMM_convert(int32_t from, int32_t to, void* header, const char* format) {
    if (!header || !format || IsBigEndian(from) == IsBigEndian(to)) return;
    auto* p = static_cast<uint8_t*>(header);
    while (*format) {
        char letter;
        int32_t count;
        format = NextItem(format, &letter, &count);
        if (letter == 'C' || letter == 'c') {
            p += count;
        } else if ((letter == 'I' || letter == 'i') && count > 0) {
            COMM_swap32s(from, to, p, count);
            p += 4 * count;
        } else if ((letter == 'S' || letter == 's') && count > 0) {
            COMM_swap16s(from, to, p, count);
            p += 2 * count;
        }
    }
}

void COMM_swap32s(int32_t from, int32_t to, void* data, int32_t count) {
    if (!data || count <= 0 || IsBigEndian(from) == IsBigEndian(to)) return;
    auto* p = static_cast<uint8_t*>(data);
    for (int32_t i = 0; i < count; ++i) Swap32(p + 4 * i);
}

void COMM_swap16s(int32_t from, int32_t to, void* data, int32_t count) {
    if (!data || count <= 0 || IsBigEndian(from) == IsBigEndian(to)) return;
    auto* p = static_cast<uint8_t*>(data);
    for (int32_t i = 0; i < count; ++i) Swap16(p + 2 * i);
}

void COMM_swapmixed(int32_t from, int32_t to, void* data, int32_t count32, int32_t count16) {
    if (!data || IsBigEndian(from) == IsBigEndian(to)) return;
    COMM_swap32s(from, to, data, count32);
    if (count32 < 0) count32 = 0;
    COMM_swap16s(from, to, static_cast<uint8_t*>(data) + 4 * count32, count16);
}

uint32_t COMM_readbig(const void* bytes, int32_t size) {
    if (!bytes || size < 1 || size > 4) return 0;
    auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t value = 0;
    for (int32_t i = 0; i < size; ++i) value = (value << 8) | p[i];
    return value;
}

namespace TARNCOMM {

void* COMM_BASE_OBJECT::operator new(size_t size) noexcept { return COMM_alloc("COMM_BASE_OBJECT", int32_t(size), 0); }

void COMM_BASE_OBJECT::operator delete(void* p) noexcept { MEM_free(p); }

COMM_LOCK::COMM_LOCK() : COMM_BASE_OBJECT(COMM_TYPE_LOCK) { MUTEX_create(&m_mutex); }
COMM_LOCK::~COMM_LOCK() { MUTEX_destroy(&m_mutex); }
void COMM_LOCK::Lock() { MUTEX_lock(&m_mutex); }
void COMM_LOCK::Unlock() { MUTEX_unlock(&m_mutex); }

}  // namespace TARNCOMM
