#include "vexl/device.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cmn/tarn/sys.h"
#include "vexl/buffermanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/rendercontext.h"
#include "vexl/testenv_test.h"
#include "vexl/texturerendercontext.h"

namespace device_test {

using namespace vexltest;
using Vexl::DynamicLoader;

// A set makes the comparison independent of the pool's order. It would also hide a name entered
// twice, which the entry count in AllocationsGoThroughTheHooks would show.
std::set<std::string> Names(const Vexl::SymbolPool& pool) {
    std::set<std::string> names;
    pool.ForEach([&](const char* name, uint32_t) { names.insert(name); });
    return names;
}

class DeviceTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        // SYS_version is a platform global that the version test overwrites, so it is saved here
        // and put back in TearDown.
        mVersion = SYS_version;
    }
    void TearDown() override {
        SYS_version = mVersion;
        Env::TearDown();
    }
    SYS_VERSION mVersion;
};

// Init is not called: the defaults and the current-device pointer come from the constructor alone.
TEST_F(DeviceTest, ConstructionSetsDefaults) {
    Vexl::Device device;
    EXPECT_EQ(Vexl::Device::Get(), &device);
    EXPECT_EQ(device.GetVertexBufferSlots(), 255u);
    EXPECT_EQ(device.GetIndexBufferSlots(), 255u);
    EXPECT_EQ(device.GetTextCapacity(), 1024u);
    EXPECT_FALSE(device.GetWindowedCaps());
    EXPECT_EQ(device.GetCurrentRenderContext(), nullptr);
    device.SetWindowedCaps();
    device.SetVertexBufferSlots(7500);
    EXPECT_TRUE(device.GetWindowedCaps());
    EXPECT_EQ(device.GetVertexBufferSlots(), 7500u);
}

TEST_F(DeviceTest, InitRegistersAndDestructionRemoves) {
    {
        Vexl::Device device;
        ASSERT_TRUE(device.Init());
        EXPECT_NE(Vexl::gD3D, nullptr);
        // Six matrices from ViewPort and the eight rows of the constant table in device.cpp. The
        // sets are compared for equality, so a name added there must be added here too.
        std::set<std::string> want = {
            "Vexl::ViewPort::gpProjectionMatrix",
            "Vexl::ViewPort::gpViewMatrix",
            "Vexl::ViewPort::gpModelMatrix",
            "Vexl::ViewPort::gpModelViewMatrix",
            "Vexl::ViewPort::gpViewProjectionMatrix",
            "Vexl::ViewPort::gpModelViewProjectionMatrix",
            "&Vexl::RenderMethodConstants::gReflectionConstants",
            "&Vexl::RenderMethodConstants::gSkinningConstants",
            "&Vexl::RenderMethodConstants::gZeroOneTwoThree",
            "&Vexl::RenderMethodConstants::gShadowColour",
            "&Vexl::RenderMethodConstants::gShadowProjectionMatrix",
            "&Vexl::RenderMethodConstants::gEnvMapConstants",
            "&Vexl::RenderMethodConstants::gScreenInfo",
            "&Vexl::RenderMethodConstants::gFogParameters",
        };
        EXPECT_EQ(Names(DynamicLoader::gSymbolPool), want);
        std::set<std::string> types = {"Vexl::TAR", "RenderMethod", "Model"};
        EXPECT_EQ(Names(DynamicLoader::gSymbolTypeRegistry.Constructors()), types);
        EXPECT_EQ(Names(DynamicLoader::gSymbolTypeRegistry.Destructors()), types);
        std::set<std::string> runtime = {"Vexl::GeoPrimState", "Vexl::TAR"};
        EXPECT_EQ(Names(DynamicLoader::gRuntimeAllocRegistry.Constructors()), runtime);
        for (const char* t : {"Vexl::TAR", "RenderMethod", "Model"}) {
            EXPECT_NE(DynamicLoader::gSymbolTypeRegistry.GetConstructor(t), nullptr) << t;
            EXPECT_NE(DynamicLoader::gSymbolTypeRegistry.GetDestructor(t), nullptr) << t;
        }

        // Starts at the opposite of the expected answer, so the lookup has to write it; the search
        // after destruction starts from true for the same reason.
        bool found = false;
        const float* numbers =
            (const float*)DynamicLoader::FindGlobalSymbol("&Vexl::RenderMethodConstants::gZeroOneTwoThree", &found);
        ASSERT_TRUE(found);
        EXPECT_EQ(numbers[0], 0.0f);
        EXPECT_EQ(numbers[1], 1.0f);
        EXPECT_EQ(numbers[2], 2.0f);
        EXPECT_EQ(numbers[3], 3.0f);
        EXPECT_NE(Printed().find("Compiled on "), std::string::npos);
        EXPECT_TRUE(Reports().empty());
    }
    // The device's destructor has run here, with no explicit Shutdown before it.
    EXPECT_EQ(DynamicLoader::gSymbolPool.GetCount(), 0u);
    EXPECT_EQ(DynamicLoader::gSymbolTypeRegistry.Constructors().GetCount(), 0u);
    EXPECT_EQ(DynamicLoader::gRuntimeAllocRegistry.Destructors().GetCount(), 0u);
    bool found = true;
    DynamicLoader::FindGlobalSymbol("&Vexl::RenderMethodConstants::gZeroOneTwoThree", &found);
    EXPECT_FALSE(found);
    // The count of entries could be zero while their memory was still held, so the blocks are
    // checked as well.
    EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolEntry"), 0);
    EXPECT_EQ(Vexl::gD3D, nullptr);
    EXPECT_EQ(Vexl::Device::Get(), nullptr);
    EXPECT_NE(Printed().find("D3D Object ref count is 0\n"), std::string::npos);
}

TEST_F(DeviceTest, ShutdownUndoesInitOnce) {
    // On the heap, so that it can be deleted after a second device has started.
    auto* old = new Vexl::Device;
    ASSERT_TRUE(old->Init());
    // Left on the device on purpose: Shutdown has to delete it.
    old->NewRenderContext();
    old->Shutdown();
    EXPECT_EQ(old->GetRenderContextList(), nullptr);
    EXPECT_EQ(DynamicLoader::gSymbolPool.GetCount(), 0u);
    EXPECT_EQ(DynamicLoader::gSymbolTypeRegistry.Constructors().GetCount(), 0u);
    EXPECT_EQ(Vexl::gD3D, nullptr);
    EXPECT_EQ(Vexl::Device::Get(), nullptr);

    // The old object's end must leave a later device as it is.
    Vexl::Device next;
    ASSERT_TRUE(next.Init());
    const uint32_t symbols = DynamicLoader::gSymbolPool.GetCount();
    // This second end of the old device must return at once; run again in full, it would empty the
    // pools and release the Direct3D object that now serve next.
    delete old;
    EXPECT_EQ(DynamicLoader::gSymbolPool.GetCount(), symbols);
    EXPECT_NE(Vexl::gD3D, nullptr);
    EXPECT_EQ(Vexl::Device::Get(), &next);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(DeviceTest, VersionCheckWarnsOutsideTheRange) {
    struct Case {
        int32_t version, patch;
        bool warns;
        // Major and minor are printed as plain numbers, so 501 reads 5.1, 513 reads 5.13 and 429
        // reads 4.29. Null means that only the presence or absence of the warning is checked.
        const char* line;  // a line the print must hold
    } cases[] = {
        {430, 0, false, "TARN version : 430\npatch : 0\n"},
        {501, 28, false, nullptr},
        {450, 99, false, nullptr},
        {429, 0, true, "You are running on TARN version 4.29 patch 0\n"},
        {501, 29, true, "You are running on TARN version 5.1 patch 29\n"},
        {513, 3, true,
         "TARN version 4.30 patch 0 to 5.1 patch 28 is needed.  You are running on TARN version 5.13 patch 3\n"},
        {420, 5, true, "You are running on TARN version 4.20 build 5\n"},
    };
    for (const Case& c : cases) {
        // Names the failing case as one number: version 501 with patch 29 shows as 50129.
        SCOPED_TRACE(c.version * 100 + c.patch);
        SYS_version.version = c.version;
        SYS_version.build = c.patch;
        Printed().clear();
        {
            // Destroyed at the end of each turn, so the next case gets a new device and its Init
            // is not reported as a second one.
            Vexl::Device device;
            EXPECT_TRUE(device.Init());
        }
        EXPECT_EQ(Printed().find("/// WARNING ///\n\t") != std::string::npos, c.warns);
        EXPECT_EQ(Printed().find("Proceed with Caution") != std::string::npos, c.warns);
        if (c.line) {
            EXPECT_NE(Printed().find(c.line), std::string::npos) << Printed();
        }
    }
    // At 420 and below the banner itself must say "build" where later versions say "patch".
    SYS_version.version = 420;
    SYS_version.build = 5;
    Printed().clear();
    Vexl::Device device;
    device.Init();
    EXPECT_NE(Printed().find("TARN version : 420\nbuild : 5\n"), std::string::npos);
}

TEST_F(DeviceTest, SecondInitReportsAndStartsAgain) {
    Vexl::Device device;
    ASSERT_TRUE(device.Init());
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(device.Init());
    // One report for two calls: the first Init must not cause it.
    EXPECT_EQ(CountReports("Vexl::Device::Init - Only call Init once"), 1);
    EXPECT_NE(Vexl::gD3D, nullptr);
}

TEST_F(DeviceTest, InitFailsWithoutDeviceInformation) {
    Vexl::Device device;
    // Set before Init, whose last step asks for the card's data. The Direct3D object has been made
    // by then, so the false result comes from the probe alone.
    D3D8Rec::Fail("GetDeviceCaps", E_FAIL);
    EXPECT_FALSE(device.Init());
}

TEST_F(DeviceTest, DestructionDeletesContextsHeadFirst) {
    // Kept as plain addresses, because they are compared only after the blocks have been freed.
    void *first, *second, *texture;
    {
        Vexl::Device device;
        ASSERT_TRUE(device.Init());
        first = device.NewRenderContext();
        second = device.NewRenderContext();
        texture = device.NewTextureRenderContext();
        EXPECT_EQ(device.GetRenderContextList(), second);
        EXPECT_EQ(device.GetCurrentRenderContext(), second);
        // Forgets what was freed during the start, so the list below holds only the blocks of the
        // destruction.
        FreedBlocks().clear();
    }
    std::vector<void*> contexts;
    for (auto& [block, name] : FreedBlocks())
        if (name == "Vexl::RenderContext new" || name == "Vexl::TextureRenderContext new") contexts.push_back(block);
    // Render contexts go newest first, because each new one is put at the head, and the texture
    // contexts follow once that list is empty.
    EXPECT_EQ(contexts, (std::vector<void*>{second, first, texture}));
}

TEST_F(DeviceTest, DeletingContexts) {
    Vexl::Device device;
    // The lists need only the memory hooks, so the test does without Init.
    Vexl::RenderContext* a = device.NewRenderContext();
    Vexl::RenderContext* b = device.NewRenderContext();
    device.DeleteRenderContext(b);
    EXPECT_EQ(device.GetCurrentRenderContext(), a);
    // b already points to freed memory; the call may compare it with the list but must not read
    // it.
    device.DeleteRenderContext(b);
    EXPECT_EQ(CountReports("Trying to delete a non-existent RenderContext\n"), 1);
    Vexl::TextureRenderContext* t = device.NewTextureRenderContext();
    device.DeleteTextureRenderContext(t);
    device.DeleteTextureRenderContext(t);
    EXPECT_EQ(CountReports("Trying to delete a non-existent TextureRenderContext\n"), 1);
    EXPECT_EQ(device.GetRenderContextList(), a);
}

TEST_F(DeviceTest, HeldDirect3DObjectIsReported) {
    IDirect3D8* held;
    {
        Vexl::Device device;
        ASSERT_TRUE(device.Init());
        held = Vexl::gD3D;
        // The extra reference makes the device's own Release return 1 instead of 0.
        held->AddRef();
    }
    EXPECT_EQ(CountReports("Vexl Error -- D3D Object not released because ref count not 0\n"), 1);
    EXPECT_NE(Printed().find("D3D Object ref count is 1\n"), std::string::npos);
    EXPECT_EQ(Vexl::gD3D, nullptr);
    // Gives back the last reference, which the device left to its holder.
    held->Release();
}

TEST_F(DeviceTest, BufferTablesTakeTheSlotCounts) {
    Vexl::Device device;
    ASSERT_TRUE(device.Init());
    Vexl::RenderContext* rc = device.NewRenderContext();
    rc->SetWindowMode(1);
    rc->SetSize(32, 32);
    // The buffer tables are checked only after this set-up, and they must show the device's
    // default of 255 slots.
    ASSERT_EQ(rc->SetupFrameBuffers(), 1u);
    EXPECT_EQ(Vexl::BufferManager::GetVertexBufferSlots(), 255u);
    EXPECT_EQ(Vexl::BufferManager::GetIndexBufferSlots(), 255u);
}

TEST_F(DeviceTest, AllocationsGoThroughTheHooks) {
    {
        Vexl::Device device;
        device.Init();
        device.NewRenderContext();
        // This block comes with the render context, so it must also disappear with it when the
        // device ends.
        EXPECT_EQ(LiveBlocksNamed("Window Name"), 1);
        EXPECT_EQ(LiveBlocksNamed("Vexl::RenderContext new"), 1);
        // Fourteen global symbols, and both halves of three and two registered types.
        EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolEntry"), 14 + 2 * 3 + 2 * 2);
    }
    EXPECT_EQ(LiveBlocksNamed("Window Name"), 0);
    EXPECT_EQ(LiveBlocksNamed("Vexl::RenderContext new"), 0);
}

TEST_F(DeviceTest, PlatformExitEmptiesThePools) {
    Vexl::Device device;
    ASSERT_TRUE(device.Init());
    DynamicLoader::RegisterGlobalSymbol("caller's own", &device);
    // Runs while the device still exists, so its destructor later works on the rebuilt, empty
    // pools and must cope with finding none of its names.
    SYS_runexitfuncs();
    EXPECT_EQ(DynamicLoader::gSymbolPool.GetCount(), 0u);
    EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolEntry"), 0);
    // The pool's own storage must be gone too, not just its entries, including the one the caller
    // registered.
    EXPECT_EQ(LiveBlocksNamed("Vexl::SymbolPool"), 0);
}

}  // namespace device_test
