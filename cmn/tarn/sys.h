// TARN's lowest layer: handle signatures, exit callbacks, the debugger break, the library-wide
// switches, memory copy and fill, and the two small checksums.
#pragma once

#include <sys/syscall.h>

#include <cstdint>

#include "port/win/win.h"

// The system's syscall numbers share the SYS_ prefix; ours win. (syscall.h is guarded, so
// including it here first keeps a later include from bringing the macro back.)
#undef SYS_exit

// Handle signatures: every TARN object a caller owns starts with one of these words.
enum : uint32_t {
    SIG_ALLOCATED = 0x73696741u,     // "sigA"
    SIG_FREED = 0x73696746u,         // "sigF"
    THREAD_ALLOCATED = 0x74686441u,  // "thdA"
    THREAD_FREED = 0x74686446u,      // "thdF"
    MUTEX_ALLOCATED = 0x6D757441u,   // "mutA"
    MUTEX_FREED = 0x6D757446u,       // "mutF"
};

enum { SYS_MAX_EXITFUNCS = 64 };
typedef void (*SYS_EXITFUNC)(void);

void SYS_addexitfunc(SYS_EXITFUNC func);
void SYS_removeexitfunc(SYS_EXITFUNC func);
void SYS_runexitfuncs(void);
[[noreturn]] void SYS_exit(void);
void SYS_debugbreak(void);

// Library-wide switches, both on.
extern int SYS_reporterrors;
extern int SYS_debugswitch;

// The library's version record: version number, build (patch) number, build stamp, comment.
struct SYS_VERSION {
    int32_t version;
    int32_t build;
    const char* stamp;
    const char* comment;  // at most 20 characters
};
extern SYS_VERSION SYS_version;

// The window handles recorded by the main-window layer; null before.
HWND getmainwindow(void);
HWND getrootwindowhandle(void);
void SYS_setwindowhandles(HWND mainWindow, HWND rootWindow);

// Memory routines: destination first, counts in bytes, any thread. The variant used is chosen
// from the processor flags (see pc/tarn/cpu.h); all give the same bytes.
void MEM_copy(void* dst, const void* src, uint32_t count);
void MEM_fill(void* dst, uint32_t value, uint32_t count);
void MEM_clear(void* dst, uint32_t count);
void MEM_move(void* dst, const void* src, uint32_t count);
void MEM_bcopy(const void* src, void* dst, uint32_t count);

// The variant the flags select now, for diagnostics.
enum MEM_VARIANT { MEM_VARIANT_PLAIN, MEM_VARIANT_MMX, MEM_VARIANT_SSE, MEM_VARIANT_MOVNT };
MEM_VARIANT MEM_copyvariant(void);
MEM_VARIANT MEM_fillvariant(void);
MEM_VARIANT MEM_clearvariant(void);

// CRC-16/ARC table, no final inversion, starting from the low 16 bits of start.
uint32_t CRC16_calc(const void* data, uint32_t count, uint32_t start);
// 0 for fewer than 4 bytes; see crc.cpp.
uint32_t CRC32_calc(const void* data, uint32_t count);
