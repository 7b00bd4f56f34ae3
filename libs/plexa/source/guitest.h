// Test support: the library started the game's way, over a recording routine table.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"

class GuiTest : public testing::Test {
public:
    static inline std::string printed;     // everything GUI_Print passed to the table
    static inline std::string reports;     // SYS_printf's lines
    static inline int locksLive = 0;
    SYS_PRINTHOOK savedHook = nullptr;
    int32_t baseline = 0;  // the library's own live blocks after start-up

    static void Print(const char* text) { printed += text; }
    static GUILock CreateLock() {
        ++locksLive;
        return new std::recursive_mutex;
    }
    static void Lock(GUILock lock) { static_cast<std::recursive_mutex*>(lock)->lock(); }
    static void Unlock(GUILock lock) { static_cast<std::recursive_mutex*>(lock)->unlock(); }
    static void DestroyLock(GUILock lock) {
        --locksLive;
        delete static_cast<std::recursive_mutex*>(lock);
    }
    static void Report(const char*, const char* text) { reports += text; }
    static inline const GUISystemRoutines kRoutines = {Print, CreateLock, Lock, Unlock, DestroyLock};

    static void SetUpTestSuite() {
        if (!MEMCLASS_get(0)) MEM_initsize(32 << 20);
    }

    // memorySize 0: the library is not started.
    void Start(uint32_t memorySize) {
        savedHook = SYS_printhook;
        SYS_printhook = Report;
        if (memorySize) {
            ASSERT_EQ(GUI_Init(&kRoutines, memorySize, nullptr, GUI_VERSION), GUI_OK);
        }
        printed.clear();
        reports.clear();
        baseline = GUI_GetNewCount();
    }
    void SetUp() override { Start(1 << 20); }
    void TearDown() override {
        if (gGUIInitialized) {
            int error = GUI_Restore();
            EXPECT_EQ(error, GUI_OK) << printed;
            if (error != GUI_OK) {
                MEMCLASS_freeall(MB_GUI);
                GUI_Restore();
            }
        }
        __mGUINewCount = 0;
        EXPECT_EQ(locksLive, 0);
        SYS_printhook = savedHook;
    }
};

// The platform timer at 100 ticks a second on the virtual clock, moved by hand.
class GuiClockTest : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        THREAD_init();
        ASSERT_EQ(TIMER_init(100), 100);
    }
    void TearDown() override {
        GUI_RestoreTimers();
        SYNCTASK_clear();
        TIMER_restore();
        GuiTest::TearDown();
    }
};
