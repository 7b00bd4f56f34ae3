// Processor identification: feature flags, vendor, clock rate.
#pragma once

#include <cstdint>

// Feature flags, 0 or 1. Before detection all are 0 (so memory routines use the plain variant).
extern int32_t ISMMX, ISK3D, ISSSE, ISSSE2, ISMOVNT;

#pragma pack(push, 4)
struct CPUINFO {
    uint64_t hz;             // clock rate
    char modelname[16];
    int32_t processors;
    char vendor[16];         // 12 characters of the vendor id and a NUL
    int32_t family, model, stepping;
    int32_t isfamilyabove5;
    int32_t isintel, isamd, iscyrix, iscentaur;
    int32_t istsc, iscmov;
    int32_t ismovnt, ismmx, isssse, isssse2, isk3d;
};
#pragma pack(pop)
static_assert(sizeof(CPUINFO) == 104);

// Detects once; returns the clock rate in Hz, 0xFFFFFFFF when it does not fit 32 bits.
uint32_t CPU_getinfo(void);
const CPUINFO* CPU_info(void);
const char* CPU_modelname(void);
void CPU_cpuid(uint32_t out[4], uint32_t leaf);

// The processor count from the system (1 before detection), and the flags that read 1 before
// detection: time-stamp counter, family above 5, Intel.
int32_t CPU_processorcount(void);
int32_t CPU_hastsc(void);

// Test seam: where identification words come from (null: the processor itself), and a way to
// run detection again.
typedef void (*CPU_CPUIDSOURCE)(uint32_t out[4], uint32_t leaf);
void CPU_setcpuidsource(CPU_CPUIDSOURCE source);
void CPU_resetdetection(void);
