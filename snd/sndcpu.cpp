/*
 * Works out which instruction sets the processor and system offer and keeps the answer as a bit
 * mask in SNDDEC_features. A static object fills the mask during start-up. The processor and
 * version queries go through helpers that answer from a probe record when one is set, and from the
 * real machine otherwise.
 */
#include "snd/sndcpu.h"

#include "pc/tarn/cpu.h"
#include "port/win/win.h"

uint32_t SNDDEC_features;

namespace {

// Held by pointer, so the record must outlive its use; null means the real machine.
const SNDI_CPUPROBE* gProbe;

// Bit 21 of the flags can be toggled only where the identification instruction exists.
int FlagToggles() {
    uint32_t before, after;
    asm volatile(
        "pushfl\n\t"
        "popl %0\n\t"
        "movl %0, %1\n\t"
        "xorl $0x200000, %1\n\t"
        "pushl %1\n\t"
        "popfl\n\t"
        "pushfl\n\t"
        "popl %1\n\t"
        "pushl %0\n\t"
        "popfl\n\t"
        : "=&r"(before), "=&r"(after)
        :
        : "cc");
    return ((before ^ after) & 0x200000u) ? 1 : 0;
}

bool IsFirst9xRelease() {
    // The platform test is needed because NT 4.0 also has minor version 0.
    if (gProbe) return gProbe->platform == VER_PLATFORM_WIN32_WINDOWS && gProbe->minor == 0;
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info)) return false;
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion == 0;
}

// Starts with the start-up step, so the word is there before the library is.
struct InitFeatures {
    InitFeatures() { SNDI_initfeatures(); }
} gInitFeatures;

}  // namespace

int SNDI_hascpuid(void) { return gProbe ? gProbe->hascpuid : FlagToggles(); }

void SNDI_cpuid(uint32_t leaf, uint32_t out[4]) {
    if (!gProbe) {
        CPU_cpuid(out, leaf);
        return;
    }
    out[0] = out[1] = out[2] = out[3] = 0;
    if (leaf == 0) out[0] = gProbe->maxleaf;
    if (leaf == 1) out[3] = gProbe->leaf1edx;
    if (leaf == 0x80000001u) out[3] = gProbe->extedx;
}

uint32_t SNDI_cpufeatures(void) {
    bool first9x = IsFirst9xRelease();
    uint32_t result = SNDCPU_BASE;
    if (!SNDI_hascpuid()) return result;
    uint32_t r[4];
    SNDI_cpuid(0, r);
    if (r[0] < 1) return result;
    SNDI_cpuid(1, r);
    // Windows 95 does not save the SSE registers on a task switch, so the processor's bit alone is
    // not enough. 3DNow! shares the x87 registers and needs no such test.
    if ((r[3] & (1u << 25)) && !first9x) result = SNDCPU_BASE | SNDCPU_SSE;
    SNDI_cpuid(0x80000001u, r);
    if (r[3] & (1u << 31)) result |= SNDCPU_3DNOW;
    return result;
}

void SNDI_initfeatures(void) { SNDDEC_features = SNDI_cpufeatures(); }

// Does not refresh the mask: call SNDI_initfeatures afterwards for SNDDEC_features to follow the
// probe.
void SNDI_setcpuprobe(const SNDI_CPUPROBE* probe) { gProbe = probe; }
