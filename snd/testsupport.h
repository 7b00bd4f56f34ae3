// Shared by the sound library's tests: a started library in a 16-byte aligned block.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "snd/sndcpu.h"
#include "snd/sndheap.h"
#include "snd/sndsys.h"

class SndTest : public ::testing::Test {
protected:
    static constexpr uint32_t kHeapBytes = 409600;
    alignas(16) static inline uint8_t sBlock[kHeapBytes];
    // A processor with SSE and without 3DNow!, whatever runs the tests.
    static constexpr SNDI_CPUPROBE kSse = {1, 2, 1u << 25, 0, 2, 1};

    void SetUp() override {
        SNDI_setcpuprobe(&kSse);
        SNDI_initfeatures();
        SNDSYS_close();
        ASSERT_EQ(SNDSYS_init(sBlock, kHeapBytes), 0);
    }
    void TearDown() override {
        SNDSYS_close();
        SNDI_setcpuprobe(nullptr);
    }
    static uint32_t Base() { return uint32_t(uintptr_t(sBlock)); }
};
