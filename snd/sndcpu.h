// Processor features for choosing the mixer's inner loops. Bit 0 always; bit 1 SSE usable
// (not on the first release of the 9x family of the system); bit 2 3DNow! present.
#pragma once

#include <cstdint>

enum : uint32_t { SNDCPU_BASE = 1, SNDCPU_SSE = 2, SNDCPU_3DNOW = 4 };

// Computed by a start-up step before the library starts; the ADPCM codec reads bit 1.
extern uint32_t SNDDEC_features;

uint32_t SNDI_cpufeatures(void);
void SNDI_initfeatures(void);
int SNDI_hascpuid(void);
void SNDI_cpuid(uint32_t leaf, uint32_t out[4]);

// Test seam: identification words and system version from a record instead of the machine.
struct SNDI_CPUPROBE {
    int32_t hascpuid;
    uint32_t maxleaf;   // leaf 0 eax
    uint32_t leaf1edx;
    uint32_t extedx;    // leaf 0x80000001 edx
    uint32_t platform;  // system platform id and minor version
    uint32_t minor;
};
void SNDI_setcpuprobe(const SNDI_CPUPROBE* probe);
