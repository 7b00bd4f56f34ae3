#include "port/win/exception.h"

#include <asm/ldt.h>
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

struct Guard {
    sigjmp_buf jump;
    EXCEPTION_FILTER filter;
    Guard* outer;
};

thread_local Guard* tGuard = nullptr;

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP};
struct sigaction gPrevious[sizeof(kSignals) / sizeof(kSignals[0])];
bool gInstalled = false;

DWORD codeFor(int sig, const siginfo_t* info) {
    switch (sig) {
        // A protection fault without an address is a privileged instruction.
        case SIGSEGV: return info->si_code == SI_KERNEL ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ACCESS_VIOLATION;
        case SIGBUS: return info->si_code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_ACCESS_VIOLATION;
        case SIGFPE:
            switch (info->si_code) {
                case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
                case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
                case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
                case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
                case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
                case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
                case FPE_FLTSUB: return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
                default: return EXCEPTION_FLT_INVALID_OPERATION;
            }
        case SIGILL:
            return (info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                                : EXCEPTION_ILLEGAL_INSTRUCTION;
        case SIGTRAP:
            return info->si_code == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
        default: return 0;
    }
}

int slotOf(int sig) {
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        if (kSignals[i] == sig) return int(i);
    return -1;
}

// Lets the signal take its previous course: the fault happens again on return and ends the
// process (or reaches a debugger).
void passOn(int sig) {
    Win_KeepThreadData();
    int slot = slotOf(sig);
    if (slot >= 0) sigaction(sig, &gPrevious[slot], nullptr);
    if (sig == SIGTRAP) raise(SIGTRAP);  // a trap does not repeat by itself
}

// Signal frames need not keep the 16-byte stack alignment the compiled code assumes.
__attribute__((force_align_arg_pointer)) void onSignal(int sig, siginfo_t* info, void* uctx) {
    Guard* g = tGuard;
    if (!g) {
        passOn(sig);
        return;
    }
    auto* uc = static_cast<ucontext_t*>(uctx);
    greg_t* r = uc->uc_mcontext.gregs;
    DWORD code = codeFor(sig, info);
    CONTEXT ctx{DWORD(r[REG_EIP]), DWORD(r[REG_ESP]), DWORD(r[REG_EBP]), DWORD(r[REG_EAX]),
                DWORD(r[REG_EBX]), DWORD(r[REG_ECX]), DWORD(r[REG_EDX]), DWORD(r[REG_ESI]),
                DWORD(r[REG_EDI]), DWORD(r[REG_EFL])};
    // A breakpoint reports the address of the break instruction, as the filter expects to step
    // over it itself; the processor has already stepped past it.
    if (code == EXCEPTION_BREAKPOINT) ctx.Eip -= 1;
    EXCEPTION_RECORD rec{code, 0, reinterpret_cast<void*>(uintptr_t(ctx.Eip)),
                         uint32_t(reinterpret_cast<uintptr_t>(info->si_addr))};
    EXCEPTION_POINTERS ptrs{&rec, &ctx};
    LONG answer = g->filter ? g->filter(&ptrs) : EXCEPTION_EXECUTE_HANDLER;
    if (answer == EXCEPTION_EXECUTE_HANDLER) {
        tGuard = g->outer;
        siglongjmp(g->jump, 1);
    }
    if (answer == EXCEPTION_CONTINUE_EXECUTION) {
        Win_KeepThreadData();
        r[REG_EIP] = greg_t(ctx.Eip);
        r[REG_ESP] = greg_t(ctx.Esp);
        r[REG_EBP] = greg_t(ctx.Ebp);
        r[REG_EAX] = greg_t(ctx.Eax);
        r[REG_EBX] = greg_t(ctx.Ebx);
        r[REG_ECX] = greg_t(ctx.Ecx);
        r[REG_EDX] = greg_t(ctx.Edx);
        r[REG_ESI] = greg_t(ctx.Esi);
        r[REG_EDI] = greg_t(ctx.Edi);
        r[REG_EFL] = greg_t(ctx.EFlags);
        return;
    }
    passOn(sig);
}

void install() {
    if (gInstalled) return;
    gInstalled = true;
    // A stack of its own, so that a stack overflow is still reported.
    alignas(16) static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof(altStack);
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        sigaction(kSignals[i], &sa, &gPrevious[i]);
}

}  // namespace

bool Win_TryExcept(void (*body)(void*), void* arg, EXCEPTION_FILTER filter) {
    install();
    Guard g;
    g.filter = filter;
    g.outer = tGuard;
    if (sigsetjmp(g.jump, 1) != 0) return false;  // tGuard was reset by the handler
    tGuard = &g;
    body(arg);
    tGuard = g.outer;
    return true;
}

void Win_KeepThreadData() {
    uint32_t selector = 0, base = 0;
    __asm__ volatile("movl %%gs, %0" : "=r"(selector));
    selector &= 0xFFFF;
    // A descriptor of the global table (not the local one), taken by the thread library.
    if ((selector & 4) || (selector >> 3) == 0) return;
    __asm__ volatile("movl %%gs:0, %0" : "=r"(base));  // the thread block points at itself
    user_desc entry{};
    entry.entry_number = selector >> 3;
    entry.base_addr = base;
    entry.limit = 0xFFFFF;
    entry.seg_32bit = 1;
    entry.limit_in_pages = 1;
    entry.useable = 1;
    const int saved = errno;
    syscall(SYS_set_thread_area, &entry);
    errno = saved;
}

UINT SetErrorMode(UINT mode) {
    static UINT current = 0;
    UINT old = current;
    current = mode;
    return old;
}
