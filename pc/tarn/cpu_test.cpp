/*
 * Runs CPU_getinfo against a made-up processor and a made-up registry clock, then checks the
 * printed line, the record and the flags. The fixture installs both substitutes and undoes the
 * process-wide changes afterwards. Detection keeps its result, so each test sets the clock or
 * environment before its first CPU_getinfo call.
 */
#include "pc/tarn/cpu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/fs/path.h"

namespace cpu_test {

// A Pentium III: Intel, family 6, MMX and SSE but no SSE2.
void pentium3(uint32_t out[4], uint32_t leaf) {
    std::memset(out, 0, 16);
    if (leaf == 0) {
        out[0] = 2;
        // The vendor id is spread over the registers in the order 1, 3, 2: "Genu", "ineI", "ntel"
        // join to "GenuineIntel".
        std::memcpy(&out[1], "Genu", 4);
        std::memcpy(&out[3], "ineI", 4);
        std::memcpy(&out[2], "ntel", 4);
    } else if (leaf == 1) {
        // One hex digit per field: 3 is the stepping, 8 the model, 6 the family.
        out[0] = 0x683;
        out[3] = (1u << 4) | (1u << 15) | (1u << 23) | (1u << 25);
    }
}

std::string gAlert;
void capture(int, const char* text) { gAlert += text; }

struct CpuTest : testing::Test {
    void SetUp() override {
        PRINT_restore();
        PRINT_init();
        PRINT_setdevice(4, "capture", capture);
        PRINT_enabledevice(4, 1);
        gAlert.clear();
        CPU_setcpuidsource(pentium3);
        // Forgets what an earlier test detected, so that the new source is asked.
        CPU_resetdetection();
    }
    void TearDown() override {
        CPU_setcpuidsource(nullptr);
        CPU_resetdetection();
        unsetenv("ISSSE");
        SetMhz(-1);
        PRINT_restore();
    }
    static void SetMhz(long long mhz) {
        // Opening truncates the file, so a negative value leaves no ~MHz entry at all. 733 is
        // written as dword:2dd.
        std::ofstream f(Fs_Root() + "/registry.ini");
        if (mhz >= 0)
            f << "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\n\"~MHz\"=dword:"
              << std::hex << mhz << "\n";
        // Closing flushes the text to disk before the registry is read again.
        f.close();
        Reg_Reload();
    }
};

TEST_F(CpuTest, DetectionLineAndRecord) {
    SetMhz(733);
    EXPECT_EQ(CPU_getinfo(), 733000000u);
    EXPECT_EQ(gAlert, "CPU: P733 SSE \n");
    EXPECT_EQ(ISSSE, 1);
    EXPECT_EQ(ISSSE2, 0);
    EXPECT_EQ(ISMOVNT, 1);  // SSE brings non-temporal stores
    const CPUINFO* info = CPU_info();
    EXPECT_EQ(info->hz, 733000000ull);
    EXPECT_STREQ(info->modelname, "Pentium3");
    EXPECT_STREQ(info->vendor, "GenuineIntel");
    EXPECT_EQ(info->family, 6);
    EXPECT_EQ(info->model, 8);
    EXPECT_EQ(info->stepping, 3);
    gAlert.clear();
    EXPECT_EQ(CPU_getinfo(), 733000000u);  // detection runs once
    EXPECT_EQ(gAlert, "");
}

TEST_F(CpuTest, EnvironmentSwitchesTheSseCopyOff) {
    SetMhz(733);
    setenv("ISSSE", "0", 1);
    CPU_getinfo();
    EXPECT_EQ(ISSSE, 0);
    EXPECT_NE(MEM_copyvariant(), MEM_VARIANT_SSE);
    EXPECT_NE(MEM_clearvariant(), MEM_VARIANT_SSE);
    EXPECT_EQ(gAlert, "CPU: P733 MMX \n");
}

TEST_F(CpuTest, FastClockIsCappedNotWrapped) {
    SetMhz(5000);
    // 5000 MHz is 5,000,000,000 Hz, above the 32-bit limit of 4,294,967,295; wrapping would have
    // given 705,032,704.
    EXPECT_EQ(CPU_getinfo(), 0xFFFFFFFFu);
    EXPECT_EQ(CPU_info()->hz, 5000000000ull);
}

TEST_F(CpuTest, MissingMhzIsMeasured) {
    SetMhz(-1);
    uint32_t hz = CPU_getinfo();
    // Under virtual time the counter runs at one count per nanosecond.
    EXPECT_EQ(hz, 1000000000u);
    EXPECT_EQ(gAlert, "CPU: P1000 SSE \n");
}

}  // namespace cpu_test
