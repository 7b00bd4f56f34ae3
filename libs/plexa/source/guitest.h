// Test support: the library started the game's way, over a recording routine table.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/systask.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/source/gdcrecord.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"

class GuiTest : public testing::Test {
public:
    static inline std::string printed;     // everything GUI_Print passed to the table
    static inline std::string reports;     // SYS_printf's lines
    static inline std::string asserts;     // the platform assertion's lines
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
    static void CaptureAssert(int channel, const char* text) {
        if (channel == PRINT_ALERT) asserts += text;
    }
    static inline const GUISystemRoutines kRoutines = {Print, CreateLock, Lock, Unlock, DestroyLock};

    static void SetUpTestSuite() {
        if (!MEMCLASS_get(0)) MEM_initsize(32 << 20);
    }

    // memorySize 0: the library is not started.
    void Start(uint32_t memorySize) {
        savedHook = SYS_printhook;
        SYS_printhook = Report;
        PRINT_setdevice(4, "asserts", CaptureAssert);
        PRINT_enabledevice(4, 1);
        if (memorySize) {
            ASSERT_EQ(GUI_Init(&kRoutines, memorySize, nullptr, GUI_VERSION), GUI_OK);
        }
        printed.clear();
        reports.clear();
        asserts.clear();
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
        PRINT_enabledevice(4, 0);
    }
};

// The platform timer at 100 ticks a second (or the rate a fixture sets) on the virtual clock,
// moved by hand.
class GuiClockTest : public GuiTest {
protected:
    int rate = 100;

    void SetUp() override {
        GuiTest::SetUp();
        THREAD_init();
        ASSERT_EQ(TIMER_init(rate), rate);
    }
    void TearDown() override {
        GUI_RestoreTimers();
        SYNCTASK_clear();
        TIMER_restore();
        GuiTest::TearDown();
    }

public:
    // Moves the platform timer on by exactly n ticks.
    static void Tick(int n) {
        const int32_t target = TIMER_ticks() + n;
        Clock::AdvanceNs(uint64_t(n) * 1000000000ull / uint64_t(TIMERhz));
        while (TIMER_ticks() < target) Clock::AdvanceNs(1000000);
    }
};

// A GuiTest with a recording drawing context made current.
class GuiDCTest : public GuiTest {
public:
    GDCRecorder* dc = nullptr;
    void SetUp() override {
        GuiTest::SetUp();
        dc = new GDCRecorder;
        dc->MakeCurrent();
    }
    void TearDown() override {
        delete dc;
        dc = nullptr;
        GuiTest::TearDown();
    }
};

// The game's 120 ticks a second and a recording drawing context made current.
class GuiFrameTest : public GuiClockTest {
public:
    GDCRecorder* dc = nullptr;

    GuiFrameTest() { rate = 120; }
    void SetUp() override {
        GuiClockTest::SetUp();
        dc = new GDCRecorder;
        dc->MakeCurrent();
    }
    void TearDown() override {
        delete dc;
        GUI_SetKeyRepeat(16, 48);
        GUI_SetDoubleClickTime(32);
        GUI_SetMousePos(GPoint(0, 0));
        GuiClockTest::TearDown();
    }
    static void DropFocus() {
        if (GUI* holder = GUI_FromHandle(GUI_GetFocus())) holder->KillFocus();
    }
};

// A layout section held in memory: what a widget's member readers and writers see.
class MapFile : public GResourceFile {
public:
    std::map<std::string, std::string> values;
    GUIStr GetValue(const char* key) const override {
        auto it = values.find(key);
        return it == values.end() ? GUIStr() : GUIStr(it->second.c_str());
    }
    int GetString(const char* key, const GUIStr& def, GUIStr& out) const override {
        out = GetValue(key);
        if (out.IsEmpty()) out = def;
        return out.GetLength();
    }
    bool SetValue(const char* key, const GUIStr& value, const char*, const GIONameRow*, bool isDefault) override {
        if (isDefault)
            values.erase(key);
        else
            values[key] = value.GetAnsi() ? value.GetAnsi() : "";
        return true;
    }
};
