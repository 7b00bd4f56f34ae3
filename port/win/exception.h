// Structured exceptions of the main thread over POSIX signals: a fault inside a guarded call is
// handed to a filter with the exception code and the i386 registers at the fault, and the
// filter decides, as on the original platform, whether the guard's handler runs, execution
// goes on, or the search goes further (the process then dies of the signal).
#pragma once

#include <cstdint>

#include "port/win/win.h"

enum : DWORD {
    EXCEPTION_ACCESS_VIOLATION = 0xC0000005,
    EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002,
    EXCEPTION_BREAKPOINT = 0x80000003,
    EXCEPTION_SINGLE_STEP = 0x80000004,
    EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D,
    EXCEPTION_NONCONTINUABLE_EXCEPTION = 0xC0000025,
    EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008C,
    EXCEPTION_FLT_DENORMAL_OPERAND = 0xC000008D,
    EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E,
    EXCEPTION_FLT_INEXACT_RESULT = 0xC000008F,
    EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090,
    EXCEPTION_FLT_OVERFLOW = 0xC0000091,
    EXCEPTION_FLT_STACK_CHECK = 0xC0000092,
    EXCEPTION_FLT_UNDERFLOW = 0xC0000093,
    EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094,
    EXCEPTION_INT_OVERFLOW = 0xC0000095,
    EXCEPTION_PRIV_INSTRUCTION = 0xC0000096,
};

// Filter answers.
enum : LONG {
    EXCEPTION_EXECUTE_HANDLER = 1,
    EXCEPTION_CONTINUE_SEARCH = 0,
    EXCEPTION_CONTINUE_EXECUTION = -1,
};

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    void* ExceptionAddress;
    uint32_t FaultAddress;  // the address touched, for access faults
};

// The general registers of the interrupted code. A filter that continues execution may change
// them (a breakpoint is stepped over by adding 1 to Eip).
struct CONTEXT {
    DWORD Eip, Esp, Ebp, Eax, Ebx, Ecx, Edx, Esi, Edi, EFlags;
};

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};

typedef LONG (*EXCEPTION_FILTER)(EXCEPTION_POINTERS* pointers);

// Runs body(arg) on the calling thread with faults routed to filter. Returns true when the body
// returned, false when the filter chose the handler (the body was left at the fault; nothing
// of it unwinds). Guards nest; faults of other threads are not caught.
bool Win_TryExcept(void (*body)(void*), void* arg, EXCEPTION_FILTER filter);

// The system fault box does not exist here; kept for the callers that switch it.
enum : UINT { SEM_FAILCRITICALERRORS = 0x0001, SEM_NOGPFAULTERRORBOX = 0x0002 };
UINT SetErrorMode(UINT mode);

// Called by a signal handler that returns, just before it does. The user-mode emulator reloads
// the thread-data segment on the way back from a signal out of a descriptor table all its
// threads share, so the thread would go on with the thread-local data of the last thread
// started; this writes the calling thread's own entry back first. A no-op on a native kernel.
void Win_KeepThreadData();
