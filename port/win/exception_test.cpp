#include "port/win/exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace exception_test {

EXCEPTION_RECORD gRecord;
CONTEXT gContext;
int gFilterCalls;
LONG gAnswer;

LONG recordingFilter(EXCEPTION_POINTERS* p) {
    ++gFilterCalls;
    gRecord = *p->ExceptionRecord;
    gContext = *p->ContextRecord;
    if (gAnswer == EXCEPTION_CONTINUE_EXECUTION && p->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT)
        p->ContextRecord->Eip += 1;
    return gAnswer;
}

void reset(LONG answer) {
    std::memset(&gRecord, 0, sizeof(gRecord));
    std::memset(&gContext, 0, sizeof(gContext));
    gFilterCalls = 0;
    gAnswer = answer;
}

// Known values in the registers the report shows, then a write to an unmapped address.
void faultWithKnownRegisters(void*) {
    __asm__ volatile(
        "movl $0x11111111, %%eax\n\t"
        "movl $0x33333333, %%ecx\n\t"
        "movl $0x44444444, %%edx\n\t"
        "movl $0x55555555, %%esi\n\t"
        "movl $0x66666666, %%edi\n\t"
        "movl %%eax, 0x10\n\t" ::
            : "eax", "ecx", "edx", "esi", "edi", "memory");
}

volatile int gZero = 0;
volatile int gQuotient;
// The processor's fault is the point here, so the undefined-behaviour check must not stop it first.
__attribute__((no_sanitize("undefined"))) void divideByZero(void*) { gQuotient = 7 / gZero; }
void illegalInstruction(void*) { __asm__ volatile("ud2"); }
void privilegedInstruction(void*) { __asm__ volatile("hlt"); }
void returnsNormally(void* p) { *static_cast<int*>(p) = 42; }

int gAfterBreak;
void breakThenGoOn(void*) {
    __asm__ volatile("int3");
    gAfterBreak = 1;
}

TEST(StructuredException, FaultReachesTheFilterWithCodeAndRegisters) {
    reset(EXCEPTION_EXECUTE_HANDLER);
    EXPECT_FALSE(Win_TryExcept(faultWithKnownRegisters, nullptr, recordingFilter));
    EXPECT_EQ(gFilterCalls, 1);
    EXPECT_EQ(gRecord.ExceptionCode, DWORD(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(gRecord.FaultAddress, 0x10u);
    EXPECT_EQ(gContext.Eax, 0x11111111u);
    EXPECT_EQ(gContext.Ecx, 0x33333333u);
    EXPECT_EQ(gContext.Edx, 0x44444444u);
    EXPECT_EQ(gContext.Esi, 0x55555555u);
    EXPECT_EQ(gContext.Edi, 0x66666666u);
    EXPECT_NE(gContext.Eip, 0u);
    // The stack pointer is on this thread's stack, near a local of ours.
    int local;
    EXPECT_LT(std::abs(int(gContext.Esp - DWORD(uintptr_t(&local)))), 1 << 16);
}

TEST(StructuredException, SignalsMapToTheirCodes) {
    const struct {
        void (*body)(void*);
        DWORD code;
    } cases[] = {
        {divideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {illegalInstruction, EXCEPTION_ILLEGAL_INSTRUCTION},
        {privilegedInstruction, EXCEPTION_PRIV_INSTRUCTION},
    };
    for (auto& c : cases) {
        reset(EXCEPTION_EXECUTE_HANDLER);
        EXPECT_FALSE(Win_TryExcept(c.body, nullptr, recordingFilter));
        EXPECT_EQ(gRecord.ExceptionCode, c.code) << std::hex << c.code;
    }
}

TEST(StructuredException, BreakpointStepsOverWhenTheFilterContinues) {
    reset(EXCEPTION_CONTINUE_EXECUTION);
    gAfterBreak = 0;
    EXPECT_TRUE(Win_TryExcept(breakThenGoOn, nullptr, recordingFilter));
    EXPECT_EQ(gRecord.ExceptionCode, DWORD(EXCEPTION_BREAKPOINT));
    // The reported address is the break instruction itself.
    EXPECT_EQ(*reinterpret_cast<unsigned char*>(uintptr_t(gContext.Eip)), 0xCC);
    EXPECT_EQ(gAfterBreak, 1);
}

thread_local int tMine = 1;
// Out of line, so that the thread-data address is worked out again at each call.
__attribute__((noipa)) int* MineAt() { return &tMine; }

TEST(StructuredException, ExecutionGoesOnWithTheThreadsOwnData) {
    // The user-mode emulator came back from the break with the last started thread's data.
    int* before = MineAt();
    std::thread([] { *MineAt() = 2; }).join();
    reset(EXCEPTION_CONTINUE_EXECUTION);
    EXPECT_TRUE(Win_TryExcept(breakThenGoOn, nullptr, recordingFilter));
    EXPECT_EQ(MineAt(), before);
    EXPECT_EQ(*MineAt(), 1);
}

TEST(StructuredException, NormalReturnAndNesting) {
    reset(EXCEPTION_EXECUTE_HANDLER);
    int value = 0;
    EXPECT_TRUE(Win_TryExcept(returnsNormally, &value, recordingFilter));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(gFilterCalls, 0);

    // An inner guard takes its own fault; the outer one then goes on normally.
    struct Outer {
        static void body(void* p) {
            *static_cast<bool*>(p) = Win_TryExcept(divideByZero, nullptr, recordingFilter);
        }
    };
    bool inner = true;
    EXPECT_TRUE(Win_TryExcept(Outer::body, &inner, recordingFilter));
    EXPECT_FALSE(inner);
    EXPECT_EQ(gFilterCalls, 1);
}

TEST(StructuredExceptionDeathTest, ContinueSearchEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "fast");
#ifdef __SANITIZE_ADDRESS__
    // The handler before ours is the address sanitizer's: it reports the fault and exits.
    const auto ended = testing::ExitedWithCode(1);
    const char* report = "SEGV on unknown address 0x0*10 ";
#else
    const auto ended = testing::KilledBySignal(SIGSEGV);
    const char* report = "";
#endif
    EXPECT_EXIT(
        {
            reset(EXCEPTION_CONTINUE_SEARCH);
            Win_TryExcept(faultWithKnownRegisters, nullptr, recordingFilter);
            std::exit(0);
        },
        ended, report);
}

}  // namespace exception_test
