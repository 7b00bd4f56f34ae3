// Shared by the library's tests: error reports and prints captured instead of shown, the
// software device headless and recording, and the library's memory hooks counting blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "port/win/win.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"

namespace vexltest {

// The first four words of an effect object, as the loader reads them from a method's effect.
struct EffectWords {
    uint32_t* decl;
    uint32_t declCount;
    uint32_t numTechniques;
    uint8_t* valid;
};

struct Block {
    std::string name;
    uint32_t size;
};

inline std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}
inline std::string& Printed() {
    static std::string p;
    return p;
}
inline std::map<void*, Block>& LiveBlocks() {
    static std::map<void*, Block> b;
    return b;
}
// Names of freed blocks, in order, with their addresses.
inline std::vector<std::pair<void*, std::string>>& FreedBlocks() {
    static std::vector<std::pair<void*, std::string>> f;
    return f;
}

// The device's processor detection reads the clock rate from the registry; without it the
// rate is measured, which takes long under the emulator.
inline void RecordProcessorClock() {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    DWORD mhz = 1000;
    RegSetValueExA(key, "~MHz", 0, REG_DWORD, (const BYTE*)&mhz, sizeof(mhz));
    RegCloseKey(key);
}

inline void ReportHook(const char*, const char* text) { Reports().push_back(text); }
inline void PrintHook(const char* format, va_list args) {
    char text[2048];
    std::vsnprintf(text, sizeof(text), format, args);
    Printed() += text;
}
inline void* CountingAlloc(uint32_t size, const char* name) {
    void* p = std::malloc(size ? size : 1);
    LiveBlocks()[p] = {name ? name : "", size};
    return p;
}
inline void CountingFree(void* block, uint32_t size) {
    auto it = LiveBlocks().find(block);
    EXPECT_NE(it, LiveBlocks().end()) << "freeing a block the library never allocated";
    if (it != LiveBlocks().end()) {
        EXPECT_EQ(it->second.size, size) << it->second.name;
        FreedBlocks().push_back({block, it->second.name});
        LiveBlocks().erase(it);
    }
    std::free(block);
}
inline int LiveBlocksNamed(const std::string& name) {
    int n = 0;
    for (auto& [p, b] : LiveBlocks()) n += b.name == name;
    return n;
}
inline int CountReports(const std::string& text) {
    int n = 0;
    for (auto& r : Reports()) n += r == text;
    return n;
}

// Captures reports and prints, counts the library's blocks, keeps the device headless.
class Env : public ::testing::Test {
protected:
    void SetUp() override {
        RecordProcessorClock();
        mPrevHook = SYS_printhook;
        SYS_printhook = ReportHook;
        Reports().clear();
        Printed().clear();
        FreedBlocks().clear();
        Vexl::SetPrintHandler(PrintHook);
        Vexl::Device::SetAllocFunction(CountingAlloc);
        Vexl::Device::SetFreeFunction(CountingFree);
        D3D8Test::ResetProfile();
        D3D8Test::SetShowFrames(false);
        D3D8Rec::Reset();
        Vexl::CallTrace::Reset();
        Vexl::CallTrace::Enable(true);
    }
    void TearDown() override {
        Vexl::CallTrace::Enable(false);
        Vexl::CallTrace::Reset();
        D3D8Rec::Enable(false);
        D3D8Rec::Reset();
        Vexl::SetPrintHandler(nullptr);
        // Blocks that outlive the test (the pools' tables) go back through the plain hooks.
        Vexl::Device::SetAllocFunction(nullptr);
        Vexl::Device::SetFreeFunction(nullptr);
        SYS_printhook = mPrevHook;
    }

private:
    SYS_PRINTHOOK mPrevHook = nullptr;
};

// Env with a device and one render context; SetUpFrameBuffers gives the context windowed
// frame buffers and starts recording afresh.
// The current device's back-buffer pixel at (x, y), as stored.
inline uint32_t BackBufferPixel(uint32_t x, uint32_t y) {
    IDirect3DSurface8* s = nullptr;
    Vexl::gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s);
    uint32_t v;
    std::memcpy(&v, s->Bits() + y * s->Pitch() + x * 4, 4);
    s->Release();
    return v;
}
// The same pixel as an opaque colour (the back buffer's alpha byte says nothing).
inline uint32_t BackBufferColour(uint32_t x, uint32_t y) { return BackBufferPixel(x, y) | 0xFF000000u; }

class DeviceEnv : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        StartDevice();
    }
    void TearDown() override {
        delete mDevice;
        mDevice = nullptr;
        mRc = nullptr;
        Env::TearDown();
    }
    void StartDevice() {
        mDevice = new Vexl::Device;
        ASSERT_TRUE(mDevice->Init());
        mRc = mDevice->NewRenderContext();
        ASSERT_NE(mRc, nullptr);
    }
    void SetUpFrameBuffers(float width = 64, float height = 48) {
        mRc->SetWindowMode(1);
        mRc->SetSize(width, height);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
        Reports().clear();
        Printed().clear();
        Vexl::CallTrace::Reset();
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
    }

    // One frame, then a lost device that becomes resettable at the next poll, and the frame
    // that restarts it.
    void RestartAfterLoss() {
        mRc->BeginFrame();
        mRc->EndFrame();
        D3D8Test::SetLost(IDirect3DDevice8::LOST_LOST, 1);
        mRc->BeginFrame();
        mRc->EndFrame();
    }

    static uint32_t BackPixel(uint32_t x, uint32_t y) { return BackBufferPixel(x, y); }

    Vexl::Device* mDevice = nullptr;
    Vexl::RenderContext* mRc = nullptr;
};

}  // namespace vexltest
