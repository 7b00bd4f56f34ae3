// Shared by the tests that start the systems through the platform: a fresh install record,
// no cabinet, no joysticks, a keyboard hook on a system that has one, and the platform's steps
// noted in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "port/cabinet/qxminputraw.h"
#include "pc/tarn/timer.h"
#include "port/d3d8/recorder.h"
#include "port/dinput/dinput.h"
#include "port/kbhook/win2khook.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/debug/calltrace.h"
#include "tests/support/calllog.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "vexl/testenv_test.h"

// Moves virtual time until the timer has counted n more ticks, and not one more. The ticks fall
// on whole milliseconds, unevenly spaced (8 or 9 ms at 120 Hz), and the caller may stand anywhere
// between two: a jump of n whole periods from just before a tick passes n + 1 of them. So while
// more than one is owed the clock moves by the shortest spacing for each but the last, which
// can hold no more than those owed, and then a millisecond at a time.
inline void AdvanceTicks(int32_t n) {
    const int32_t target = TIMER_ticks() + n;
    const uint64_t shortest = (TIMERhz > 0 && TIMERhz < 1000 ? 1000ull / uint64_t(TIMERhz) : 1ull) * 1000000ull;
    for (int32_t owed; (owed = target - TIMER_ticks()) > 0;)
        Clock::AdvanceNs(owed > 1 ? uint64_t(owed - 1) * shortest : 1000000ull);
}

class PlatformEnv : public testing::Test {
protected:
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        steps.clear();
        boxes.clear();
        ArgManager::Clear();
        ClearInitError();
        InstallTestKit_WriteRecord();
        vexltest::RecordProcessorClock();
        cabinetCalls.clear();
        QXMInputRaw_SetSource(QXM_SOURCE_NONE);
        gCabinetInputActive = 0;
        Dinput_SetScriptedDevices({});
        D3D8Rec::Reset();
        Win2kHook_Reset();
        gOSIsWinXPOrLater = true;
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.title + ": " + box.text);
            // Asserts go on as after Ignore; the test sees them in the list.
            return (box.type & 0xF) == MB_OK ? IDOK : IDIGNORE;
        });
        CallTrace_SetHook([this](const char* name, int) {
            for (const char* step : kSteps)
                if (std::string(step) == name) steps.push_back(name);
        });
    }
    void TearDown() override {
        if (systemManager()) Stop();
        CallTrace_SetHook({});
        Win_SetMessageBoxHook(nullptr);
        Dinput_UseSystemDevices();
        D3D8Rec::Reset();
        unsetenv("TZ2_MISSING_MODULES");
        ArgManager::Clear();
        ClearInitError();
        QXMInputRaw_SetSource(QXM_SOURCE_NONE);
        gCabinetInputActive = 0;
        gOSIsWinXPOrLater = false;
        gRenderCaps.mFullscreen = 0;
        gRenderCaps.mCanRunWindowed = 1;
        PlatformSystem_ResetFocus();
        // A main menu takes the instance lock for this process; a program a later test starts
        // would take it for a running copy of the game and refuse to start.
        minimc::ReleaseInstanceMutex();
    }
    // Builds and starts the systems; the debug log of the start.
    std::string Start() {
        testing::internal::CaptureStdout();
        SystemManager_Create();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
    void Stop() {
        testing::internal::CaptureStdout();
        SystemManager_Shutdown();
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
    }

    static constexpr const char* kSteps[] = {
        "TIMER_init", "FILESYS_init", "ASYNCFILE_init", "VexlInit_Startup", "InstallKeyboardHook", "QXMInputRawInit",
        "KEY_init", "ReadyViv_Init", "ArgManager::ReadArgsIni", "FCache_Start", "UnhookKeyboard", "FCache_Stop",
        "ReadyViv_Shutdown", "INPUT_restore", "FONT_destroydefault", "VexlInit_Shutdown", "ASYNCFILE_shutdown", "TIMER_restore"};
    std::vector<std::string> steps;
    std::vector<std::string> boxes;
    CabinetCallLog cabinetCalls;
};
