// Shared by the sound library's tests: a library started on its heap alone (no voices, no
// engine, no service thread) in a 16-byte aligned block, and a source unit that plays a ramp.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "port/dsound/dsound.h"
#include "snd/sndcpu.h"
#include "snd/sndheap.h"
#include "snd/sndsys.h"
#include "snd/sndstrm.h"
#include "snd/sndunit.h"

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
        ASSERT_EQ(SNDI_heapstart(sBlock, kHeapBytes), 0);
    }
    void TearDown() override {
        SNDSYS_close();
        SNDI_setcpuprobe(nullptr);
    }
    static uint32_t Base() { return uint32_t(uintptr_t(sBlock)); }
};

// On the null sink, with the configuration put back afterwards.
class SndSinkTest : public SndTest {
protected:
    SNDSYS_CONFIG saved{};

    void SetUp() override {
        SndTest::SetUp();
        saved = *SNDI_config();
        DSound_Reset();
        DSound_SetBackend("null");
    }
    void TearDown() override {
        SNDSYS_close();
        *SNDI_config() = saved;
        SNDI_applyconfig(&saved);
        SNDI_setspeakermode(1);
        DSound_Reset();
        SndTest::TearDown();
    }
    // A whole start (voices, bank table, engine and its thread, which waits on the clock).
    static void Start(int32_t banks, int32_t voices) {
        SNDSYS_close();
        SNDSYS_setmaxbanks(banks);
        SNDSYS_setvoices(0, voices);
        ASSERT_EQ(SNDSYS_init(sBlock, kHeapBytes), 0);
    }
};

// Delivers next, next + step, ... and answers `answer` (count when 0); counts what it gave.
struct RampSource {
    SNDUNIT unit{};
    float next = 0.0f;
    float step = 1.0f;
    int32_t answer = 0;
    int32_t given = 0;
    int32_t calls = 0;

    RampSource() { unit.process = Process; }
    static int32_t Process(SNDUNIT* u, int32_t count, float*, float* out, int32_t) {
        RampSource* s = reinterpret_cast<RampSource*>(u);
        s->calls += 1;
        if (s->answer < 0) return s->answer;
        if (s->answer == 0x7FFF) return 0;  // starved
        for (int32_t i = 0; i < count; ++i) {
            out[i] = s->next;
            s->next += s->step;
        }
        s->given += count;
        return s->answer ? s->answer : count;
    }
};

// A feeder of its own for a stream slot, without a stream; gone with the object.
struct TestFeeder {
    int32_t slot;
    alignas(8) uint8_t memory[1024];
    explicit TestFeeder(int32_t s, int32_t places = 16) : slot(s) {
        EXPECT_LE(SNDI_feedersize(places), sizeof memory);
        SNDI_createfeeder(slot, memory, places, nullptr, nullptr, nullptr);
    }
    ~TestFeeder() { SNDI_freefeeder(slot); }
};

// The samples of a WAV file the null sink wrote (after its 44-byte header).
inline std::vector<int16_t> SndReadWav(const std::string& path) {
    std::vector<int16_t> wav;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fseek(f, 44, SEEK_SET);
        int16_t s;
        while (std::fread(&s, 2, 1, f) == 1) wav.push_back(s);
        std::fclose(f);
    }
    return wav;
}
