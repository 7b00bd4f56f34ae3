/*
 * Identifies the processor once and keeps the result in global flags and one CPUINFO record.
 * CPU_getinfo does the work: it reads vendor, family and feature bits through CPU_cpuid, applies
 * environment overrides, settles the clock rate and then fills the record. Later calls return the
 * stored rate until CPU_resetdetection clears the mark. Before detection the getters return the
 * defaults set here. A source given to CPU_setcpuidsource affects only detection that runs after
 * it.
 */
#include "pc/tarn/cpu.h"

#include <cpuid.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/print.h"
#include "port/win/clock.h"
#include "port/win/win.h"

// Detection stores 0 or 1, but an environment override can store another number, so test for
// non-zero.
int32_t ISMMX, ISK3D, ISSSE, ISSSE2, ISMOVNT;

namespace {

bool gDetected;
CPU_CPUIDSOURCE gSource;
CPUINFO gInfo;
uint64_t gHz;
int32_t gProcessors = 1;
int32_t gTsc = 1, gCmov, gAbove5 = 1;
int32_t gIntel = 1, gAmd, gCyrix, gCentaur;
int32_t gFamily, gModel, gStepping;
char gVendor[16];
const char* gModelName = "Pentium";

// An unset or empty variable leaves the flag alone. Text that does not start with a number counts
// as 0 and switches the flag off.
void envOverride(const char* name, int32_t& flag) {
    char buf[32];
    if (GetEnvironmentVariableA(name, buf, sizeof(buf)) > 0 && buf[0]) flag = int32_t(std::atoi(buf));
}

// Returns 0 on any failure, which makes CPU_getinfo measure the rate instead.
uint64_t registryHz() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, KEY_READ,
                      &key) != ERROR_SUCCESS)
        return 0;
    DWORD mhz = 0, size = sizeof(mhz), type = 0;
    LONG r = RegQueryValueExA(key, "~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_DWORD) return 0;
    // The product needs 64 bits: 5000 MHz is 5,000,000,000, more than 32 bits hold.
    return uint64_t(mhz) * 1000000ull;
}

// Counts time-stamp ticks over a fifth of the performance counter's second, five times.
uint64_t measuredHz() {
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    uint32_t counts[5];
    for (uint32_t& count : counts) {
        LARGE_INTEGER a, b;
        QueryPerformanceCounter(&a);
        // The counter runs at a billion a second, so its values are the clock's nanoseconds.
        do {
            // Waits for the counter to change, so that the interval begins at a fresh tick.
            QueryPerformanceCounter(&b);
            if (b.QuadPart == a.QuadPart) Clock::SpinUntilNs(uint64_t(a.QuadPart) + 1);
        } while (b.QuadPart == a.QuadPart);
        uint64_t t0 = Clock::ReadTsc();
        int64_t end = b.QuadPart + freq.QuadPart / 5;
        do {
            QueryPerformanceCounter(&a);
            if (a.QuadPart < end) Clock::SpinUntilNs(uint64_t(end));
        } while (a.QuadPart < end);
        // A fifth of a second at 4 GHz is 800,000,000 ticks, which fits in 32 bits.
        count = uint32_t(Clock::ReadTsc() - t0);
    }
    std::sort(counts + 1, counts + 5);  // the first trial only warms up
    // After the sort this is the second smallest of the four kept trials, so a single low outlier
    // does not decide the rate.
    uint32_t use = counts[2] ? counts[2] : counts[1];
    return uint64_t(use) * 5ull;
}

}  // namespace

void CPU_cpuid(uint32_t out[4], uint32_t leaf) {
    if (gSource) {
        gSource(out, leaf);
        return;
    }
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(leaf, a, b, c, d);
    out[0] = a;
    out[1] = b;
    out[2] = c;
    out[3] = d;
}

void CPU_setcpuidsource(CPU_CPUIDSOURCE source) { gSource = source; }

// The installed source stays, so a new detection still uses it. gHz, the vendor and the family
// numbers also keep their old values until then.
void CPU_resetdetection(void) {
    gDetected = false;
    ISMMX = ISK3D = ISSSE = ISSSE2 = ISMOVNT = 0;
    gTsc = gAbove5 = gIntel = 1;
    gProcessors = 1;
    gAmd = gCyrix = gCentaur = gCmov = 0;
    gModelName = "Pentium";
    std::memset(&gInfo, 0, sizeof(gInfo));
}

int32_t CPU_processorcount(void) { return gProcessors; }
int32_t CPU_hastsc(void) { return gTsc; }

// Each nested test replaces the name with a more specific one. The flags include environment
// overrides, so these can change the name too. For an unrecognised vendor gModelName keeps its
// value, which is the default after a reset.
const char* CPU_modelname(void) {
    if (gIntel) {
        gModelName = "Pentium";
        if (gAbove5) {
            gModelName = "PentiumPro";
            if (ISMMX) {
                gModelName = "Pentium2";
                if (ISSSE) gModelName = "Pentium3";
            }
        }
        if (ISSSE2) gModelName = "Pentium4";
    } else if (gAmd) {
        gModelName = "K6";
        if (ISK3D) {
            gModelName = "K6-2";
            if (gAbove5) {
                gModelName = "Athlon";
                if (ISSSE) {
                    gModelName = "AthlonXP";
                    if (gProcessors > 1) gModelName = "AthlonMP";
                }
            }
        }
    } else if (gCyrix) {
        gModelName = "Cyrix";
    } else if (gCentaur) {
        gModelName = "WinChip";
    }
    return gModelName;
}

// The pointer is to the one shared record, so a reset clears what earlier callers still hold.
const CPUINFO* CPU_info(void) { return &gInfo; }

uint32_t CPU_getinfo(void) {
    // A rate above 32 bits is returned as the largest 32-bit value; gHz keeps the full number.
    if (gDetected) return gHz > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(gHz);
    gDetected = true;

    ISMMX = ISK3D = ISSSE = ISSSE2 = ISMOVNT = 0;
    // Some of these default to 1, so they must be cleared for a missing feature to read as 0.
    gTsc = gCmov = gAbove5 = 0;
    gIntel = gAmd = gCyrix = gCentaur = 0;

    // The identification instruction always exists on the processors we run on.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    gProcessors = int32_t(si.dwNumberOfProcessors);

    uint32_t r[4];
    CPU_cpuid(r, 0);
    std::memset(gVendor, 0, sizeof(gVendor));
    std::memcpy(gVendor, &r[1], 4);
    // The vendor text comes in the order EBX, EDX, ECX, hence r[1], r[3], r[2].
    std::memcpy(gVendor + 4, &r[3], 4);
    std::memcpy(gVendor + 8, &r[2], 4);
    // Thirteen bytes compare the twelve letters and the closing zero.
    if (std::memcmp(gVendor, "GenuineIntel", 13) == 0) gIntel = 1;
    else if (std::memcmp(gVendor, "AuthenticAMD", 13) == 0) gAmd = 1;
    else if (std::memcmp(gVendor, "CyrixInstead", 13) == 0) gCyrix = 1;
    else if (std::memcmp(gVendor, "CentaurHauls", 13) == 0) gCentaur = 1;

    CPU_cpuid(r, 1);
    uint32_t features = r[3];
    // Only the base fields are used. A signature of 0x306A9 gives family 6, model 10 and stepping
    // 9.
    gFamily = int32_t((r[0] >> 8) & 0xF);
    gModel = int32_t((r[0] >> 4) & 0xF);
    gStepping = int32_t(r[0] & 0xF);
    gAbove5 = gFamily > 5;

    if (gAmd) {
        // This leaf returns the highest extended leaf, so the next one is read only if it exists.
        CPU_cpuid(r, 0x80000000u);
        if (r[0] > 0x80000000u) {
            CPU_cpuid(r, 0x80000001u);
            if (r[3] & (1u << 31)) ISK3D = 1;
            if (r[3] & (1u << 22)) ISMOVNT = 1;
        }
    }

    if (features & (1u << 26)) ISSSE2 = 1;
    if (features & (1u << 23)) ISMMX = 1;
    if (features & (1u << 25)) ISSSE = ISMOVNT = 1;
    if (features & (1u << 4)) gTsc = 1;
    if (features & (1u << 15)) gCmov = 1;

    envOverride("ISMMX", ISMMX);
    envOverride("ISK3D", ISK3D);
    OSVERSIONINFOA os{};
    os.dwOSVersionInfoSize = sizeof(os);
    GetVersionExA(&os);
    // Runs before the SSE overrides, so the environment can still switch those flags back on.
    if (os.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && os.dwMinorVersion == 0) ISSSE = ISSSE2 = 0;
    envOverride("ISSSE", ISSSE);
    envOverride("ISSSE2", ISSSE2);
    envOverride("ISMOVNT", ISMOVNT);

    gHz = registryHz();
    // Measuring takes about a second, five trials of a fifth each, so it is only the fallback.
    if (!gHz) gHz = measuredHz();

    char letter = '?';
    if (gIntel) letter = 'P';
    if (gAmd) letter = 'K';
    if (gAmd && ISSSE) letter = 'A';
    if (gCyrix) letter = 'C';
    if (gCentaur) letter = 'I';
    const char* strongest = ISSSE2 ? "SSE2 " : ISSSE ? "SSE " : ISK3D ? "3DNow " : ISMMX ? "MMX " : "";
    PRINT_alert("CPU: %c%.0f %s\n", letter, double(gHz) * 0.000001, strongest);

    std::memset(&gInfo, 0, sizeof(gInfo));
    // With no known rate the record stays all zero, although the global flags are set.
    if (gHz) {
        gInfo.hz = gHz;
        // Copying one byte less than the field keeps the zero from memset as terminator.
        std::strncpy(gInfo.modelname, CPU_modelname(), sizeof(gInfo.modelname) - 1);
        gInfo.processors = gProcessors;
        // The vendor field must not be larger than the 16 bytes of gVendor.
        std::memcpy(gInfo.vendor, gVendor, sizeof(gInfo.vendor));
        gInfo.family = gFamily;
        gInfo.model = gModel;
        gInfo.stepping = gStepping;
        gInfo.isfamilyabove5 = gAbove5;
        gInfo.isintel = gIntel;
        gInfo.isamd = gAmd;
        gInfo.iscyrix = gCyrix;
        gInfo.iscentaur = gCentaur;
        gInfo.istsc = gTsc;
        gInfo.iscmov = gCmov;
        gInfo.ismovnt = ISMOVNT;
        gInfo.ismmx = ISMMX;
        gInfo.isssse = ISSSE;
        gInfo.isssse2 = ISSSE2;
        gInfo.isk3d = ISK3D;
    }
    return gHz > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(gHz);
}
