/*
 * Checks how the loader turns ELF data into TAR objects, both for arrays made at run time from a
 * text of properties and for 48-byte tool records converted where they lie. The fixture starts a
 * device, registers a shape bank, writes a small ELF image with ElfWriter and hands it to a
 * DynamicLoader. The tests then fetch objects by type and name and compare their state, the
 * printed messages and the count of live blocks. Loader, file bytes and bank are shared through
 * the fixture, and the loader has to go before the other two.
 */
#include "vexl/constructors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/shape.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/shape.h"
#include "vexl/dynamicloader.h"
#include "vexl/print.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace constructors_test {

using namespace vexltest;
using Vexl::DynamicLoader;
using Vexl::TAR;

// A device with frame buffers and a registered bank holding the shape "wall".
class ConstructorTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
        datakit::ShapeSpec s;
        s.name = "wall";
        s.type = 0x78;
        s.width = s.height = 4;
        s.hasStampack = true;
        s.stampackLength = 64;
        std::string error;
        // ASSERT_TRUE returns from SetUp on failure, so a bank that was not built is not
        // registered.
        ASSERT_TRUE(datakit::ShapeBankBuild({s}, datakit::ShapeBankOptions(), &mBank, &error)) << error;
        // The same data pointer is the key for UnregisterShapes in TearDown, so mBank must not be
        // rebuilt or resized in between.
        DynamicLoader::RegisterShapes(mBank.data());
    }
    void TearDown() override {
        // The loader goes first, while the bank its TARs took their shape from is still registered
        // and the device still exists.
        delete mLoader;
        mLoader = nullptr;
        DynamicLoader::UnregisterShapes(mBank.data());
        DeviceEnv::TearDown();
    }
    // A file whose one word refers to a run-time TAR array of the properties text.
    TAR* LoadRuntime(const std::string& properties) {
        datakit::ElfWriter w;
        const int d = w.AddSection(".data");
        // The request travels in the name of an undefined symbol: the properties follow
        // "RUNTIME_ALLOC::", and the type "Vexl::TAR" selects the functions that Device::Init put
        // in the run-time registry.
        const uint32_t at = w.AppendPointer(d, w.AddUndefined("RUNTIME_ALLOC::" + properties, "Vexl::TAR"));
        w.AddSymbol("ref", "Ref", d, at, 4);
        Load(w);
        void* ref = nullptr;
        if (!mLoader->GetAddr("Ref", "ref", &ref) || !ref) return nullptr;
        // Pointers in the file are 32 bits wide, so four bytes are copied out and widened through
        // uintptr_t. The array must therefore lie at an address that fits 32 bits.
        uint32_t word;
        std::memcpy(&word, ref, 4);
        return reinterpret_cast<TAR*>(uintptr_t(word));
    }
    void Load(const datakit::ElfWriter& w) {
        // The loader's objects live in its file: it goes before the file is replaced.
        delete mLoader;
        mLoader = nullptr;
        std::string error;
        ASSERT_TRUE(w.Build(datakit::ElfOptions(), &mFile, &error)) << error;
        mLoader = new DynamicLoader(mFile.data(), uint32_t(mFile.size()));
    }
    // mFile is the memory the loader works in, so it must stay unchanged for as long as mLoader
    // exists.
    datakit::Bytes mBank, mFile;
    DynamicLoader* mLoader = nullptr;
};

TEST_F(ConstructorTest, RuntimeArraysApplyTheirPropertiesInOrder) {
    TAR* tars = LoadRuntime("SHAPENAME=wall,3;SetFilterMode=Vexl::FM_POINT");
    ASSERT_NE(tars, nullptr);
    // Steps by bytes to pin the array's stride at 48: at(2) is 96 bytes past the first element.
    auto at = [&](int i) { return reinterpret_cast<TAR*>(reinterpret_cast<uint8_t*>(tars) + 48 * i); };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(at(i)->mFilter, 1u) << i;
        EXPECT_EQ(at(i)->GetShared(), tars->GetShared()) << i;
    }
    // Before the shape nothing exists to set: the default linear filter stays.
    tars = LoadRuntime("SetFilterMode=Vexl::FM_POINT;SHAPENAME=wall,3");
    ASSERT_NE(tars, nullptr);
    EXPECT_EQ(tars->mFilter, 2u);
    // Any name of the parser's families is accepted: a clamp name as a filter gives its number.
    tars = LoadRuntime("SHAPENAME=wall,1;SetFilterMode=Vexl::CM_CLAMP;PCEXTOBJ_SetStage=Vexl::STAGE_THREE");
    ASSERT_NE(tars, nullptr);
    EXPECT_EQ(tars->mFilter, 3u);
    // Stage names count from one and GetStage from zero, so STAGE_THREE reads back as 2.
    EXPECT_EQ(tars->GetStage(), 2u);
}

TEST_F(ConstructorTest, RuntimePropertyMistakesAreReported) {
    struct Case {
        const char* properties;
        const char* printed;
        // Tells whether an array still results. An unknown function, an absent clut or a bad
        // parameter name costs only a message, while a text without a shape or with a refused
        // count gives null. The count 99999999999 is above the 32-bit limit of 4294967295 and must
        // be refused, not cut down to a smaller number.
        bool made;
    } cases[] = {
        {"SHAPENAME=wall,1;CLUTNAME=a,b", "Vexl WARNING: Ignoring invalid TAR function CLUTNAME\n", true},
        {"SHAPENAME=wall,1;CLUTNAME=none", "Vexl WARNING - Clut 'none' requested but no clut provided.\n", true},
        {"SHAPENAME=wall,1;PCEXTOBJ_Spin=1", "Vexl WARNING: Ignoring invalid TAR function PCEXTOBJ_Spin\n", true},
        {"SetClampMode=Vexl::CM_WRAP",
         "Vexl ERROR - Runtime allocation of TAR in TAR constructor failed. Construction properties:\n"
         "'SetClampMode=Vexl::CM_WRAP'\n",
         false},
        {"SHAPENAME=wall,0", "Vexl ERROR - TAR count '0' of shape 'wall' refused\n", false},
        {"SHAPENAME=wall,99999999999", "Vexl ERROR - TAR count '99999999999' of shape 'wall' refused\n", false},
        {"SHAPENAME=wall,1;SetFilterMode=Vexl::FM_FAST",
         "INTERNAL ERROR: Invalid TAR api function parameter 'Vexl::FM_FAST'\n", true},
    };
    // Answers a message box with IDIGNORE, so an error case cannot leave the run waiting for a
    // user.
    Win_SetMessageBoxHook([](const MsgBoxInfo&) { return IDIGNORE; });
    for (const Case& c : cases) {
        // The check below searches the whole print, so text left by the previous case could
        // satisfy it.
        Printed().clear();
        TAR* tars = LoadRuntime(c.properties);
        EXPECT_EQ(tars != nullptr, c.made) << c.properties;
        EXPECT_NE(Printed().find(c.printed), std::string::npos) << c.properties << "\n" << Printed();
    }
    Win_SetMessageBoxHook(nullptr);
}

// Every array a file makes goes with the file, "UID" or not.
TEST_F(ConstructorTest, RuntimeArraysEndWithTheirFile) {
    for (const char* properties : {"SHAPENAME=wall,2", "UID=7;SHAPENAME=wall,2"}) {
        ASSERT_NE(LoadRuntime(properties), nullptr);
        // One block holds the whole array, so two TARs still count as 1.
        EXPECT_EQ(LiveBlocksNamed("Constructors::RuntimeAllocTARConstructor - TAR"), 1) << properties;
        // Only the loader is deleted and mFile keeps its bytes, which shows that the loader's end
        // is what frees the array.
        delete mLoader;
        mLoader = nullptr;
        EXPECT_EQ(LiveBlocksNamed("Constructors::RuntimeAllocTARConstructor - TAR"), 0) << properties;
    }
}

TEST_F(ConstructorTest, ToolRecordsBecomeTARsInPlace) {
    struct Case {
        const char* shape;
        uint32_t u, v;
        // A tool word of 1 becomes address mode 1 and a word of 0 becomes 3, while W and the clamp
        // mode follow U. So u=0, v=1 gives U 3, V 1, W 3 and clamp 3. A U of 2 is reported and
        // treated as 1.
        uint32_t addressU, addressV, addressW, clamp;
        const char* printed;
    } cases[] = {
        {"wall", 1, 0, 1, 3, 1, 1, nullptr},
        {"wall", 0, 1, 3, 1, 3, 3, nullptr},
        {"wall", 2, 1, 1, 1, 1, 1, "Invalid U wrap/clamp setting '2'"},
        {"gone", 1, 1, 1, 1, 1, 1, nullptr},  // the dummy, silently at print level 10
    };
    for (const Case& c : cases) {
        datakit::ElfWriter w;
        const int d = w.AddSection(".data");
        uint8_t tool[48] = {};
        // The name takes at most four bytes at offset 4, with no terminator when it fills them, as
        // "wall" does. The bytes not written here or below stay zero.
        std::memcpy(tool + 4, c.shape, std::min<size_t>(4, std::strlen(c.shape)));
        const uint32_t anisotropy = 4;
        std::memcpy(tool + 20, &anisotropy, 4);
        std::memcpy(tool + 28, &c.u, 4);
        std::memcpy(tool + 32, &c.v, 4);
        const uint32_t at = w.Append(d, tool, sizeof(tool));
        // The symbol's type is what makes the loader run the TAR constructor on these 48 bytes.
        w.AddSymbol("tex", "Vexl::TAR", d, at, 48);
        Printed().clear();
        Load(w);
        void* address = nullptr;
        ASSERT_TRUE(mLoader->GetAddr("Vexl::TAR", "tex", &address));
        TAR* tar = static_cast<TAR*>(address);
        EXPECT_EQ(tar->mAddressU, c.addressU) << c.shape << c.u << c.v;
        EXPECT_EQ(tar->mAddressV, c.addressV) << c.shape << c.u << c.v;
        EXPECT_EQ(tar->mAddressW, c.addressW) << c.shape << c.u << c.v;
        EXPECT_EQ(tar->mClampMode, c.clamp) << c.shape << c.u << c.v;
        EXPECT_EQ(tar->mMaxAnisotropy, 4u);
        // A case without expected text must print nothing at all, which is stricter than lacking
        // one particular warning.
        if (c.printed)
            EXPECT_NE(Printed().find(c.printed), std::string::npos) << Printed();
        else
            EXPECT_EQ(Printed(), "") << c.shape;
        // A shape no bank knows leaves the TAR with the shared dummy shape instead of a null one.
        if (std::strcmp(c.shape, "gone") == 0) {
            EXPECT_EQ(tar->GetShape(), Vexl::TARPrivate::GetDummyShape());
        }
    }
}

TEST_F(ConstructorTest, ShapesInObjectFilesAreNotSupported) {
    Printed().clear();
    Constructors::ShapeConstructor(nullptr, nullptr);
    EXPECT_EQ(Printed(), "Shape's in the ELF file are not currently supported on PC!\n");
}

}  // namespace constructors_test
