/*
 * Checks what Vexl::GeoPrimState sends to a recording Direct3D 8 device and how states are built
 * from text. The output tests set fields on a state, call Apply and compare the logged
 * SetRenderState calls with an exact, ordered list. The cache of sent values outlives the single
 * states, so a test that expects differences first applies a known base. The last two tests create
 * states from text, directly and through a loaded ELF image, and count live heap blocks to see who
 * has to free them.
 */
#include "vexl/geoprimstate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/elf.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace geoprimstate_test {

using namespace vexltest;

}  // namespace geoprimstate_test

namespace geoprimstate_test {

typedef std::vector<std::pair<uint32_t, uint32_t>> States;

// SetRenderState takes a 32-bit word, so a float setting travels as its bit pattern: 4.0f is sent
// as 0x40800000.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A device set up at 64 x 48; the state caches start reset and recording is on.
class GeoPrimTest : public DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
        // Taken after the device set-up, so blocks that the set-up may allocate under these names
        // are not counted as the test's own.
        newBefore = LiveBlocksNamed("Vexl::GeoPrimState new");
        textBefore = LiveBlocksNamed("Vexl::GeoPrimState text");
    }
    // States made since the test began: the states a model file leaves to its caller (one
    // without "UID") live on after an earlier test's file.
    int NewStates() const { return LiveBlocksNamed("Vexl::GeoPrimState new") - newBefore; }
    int TextStates() const { return LiveBlocksNamed("Vexl::GeoPrimState text") - textBefore; }
    int newBefore = 0, textBefore = 0;
    // Empties the call log but leaves the state cache alone, so the next Apply logs just its
    // differences from what was applied before.
    void Restart() {
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
    }
    // Render states sent since the last Restart, as (state, value).
    static States Sent() {
        States s;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetRenderState") s.push_back({c.args[0], c.args[1]});
        return s;
    }
    // Compares the raw bytes of the whole object, which also covers settings that the test does
    // not read back through a getter.
    static bool SameWords(const Vexl::GeoPrimState& a, const Vexl::GeoPrimState& b) {
        return std::memcmp(&a, &b, sizeof(a)) == 0;
    }
};

TEST_F(GeoPrimTest, DefaultStateAfterAResetSendsEverythingOnce) {
    Vexl::GeoPrimState state;
    EXPECT_TRUE(state.Apply());
    const States expected = {
        {D3DRS_ZWRITEENABLE, 1},  // the render context's own setting
        {D3DRS_FILLMODE, D3DFILL_SOLID},
        {D3DRS_BLENDOP, D3DBLENDOP_ADD},
        {D3DRS_CULLMODE, D3DCULL_NONE},
        {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRS_SPECULARENABLE, 0},
        {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_ALPHATESTENABLE, 1},
        {D3DRS_ALPHAREF, 16},
        {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
        {D3DRS_ALPHABLENDENABLE, 1},
    };
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(Vexl::gCurrentPrimitiveType, Vexl::PT_TRIANGLELIST);

    Restart();
    // The copy is another object with equal values. That it sends nothing shows that Apply
    // compares values and not addresses.
    Vexl::GeoPrimState copy(state);
    EXPECT_TRUE(copy.Apply());
    EXPECT_TRUE(D3D8Rec::Calls().empty());

    Vexl::GeoPrimState::ResetCache();
    state.Apply();
    EXPECT_EQ(Sent(), expected);
}

// Each row lists the calls expected when a default state was applied just before. A setting can be
// sent again although its device value stays the same: a new cull direction with culling off
// repeats D3DCULL_NONE, and flat shading repeats D3DRS_SPECULARENABLE 0.
TEST_F(GeoPrimTest, AChangedStateSendsOnlyWhatChanged) {
    using Vexl::GeoPrimState;
    struct Case {
        const char* what;
        std::function<void(GeoPrimState&)> change;
        States sent;
    } cases[] = {
        {"cull clockwise", [](GeoPrimState& s) { s.SetCullEnable(true); s.SetCullDirection(Vexl::CD_CLOCKWISE); },
         {{D3DRS_CULLMODE, D3DCULL_CW}}},
        {"cull counter-clockwise", [](GeoPrimState& s) { s.SetCullEnable(true); }, {{D3DRS_CULLMODE, D3DCULL_CCW}}},
        {"cull direction alone", [](GeoPrimState& s) { s.SetCullDirection(Vexl::CD_CLOCKWISE); },
         {{D3DRS_CULLMODE, D3DCULL_NONE}}},
        {"flat", [](GeoPrimState& s) { s.SetShading(Vexl::S_FLAT); },
         {{D3DRS_SHADEMODE, D3DSHADE_FLAT}, {D3DRS_SPECULARENABLE, 0}}},
        {"specular", [](GeoPrimState& s) { s.SetShading(Vexl::S_SPECULAR); },
         {{D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_SPECULARENABLE, 1}}},
        {"patches", [](GeoPrimState& s) { s.SetNumPatchSegments(4.0f); },
         {{D3DRS_PATCHSEGMENTS, FloatBits(4.0f)}, {D3DRS_PATCHEDGESTYLE, 0}}},
        {"opaque", [](GeoPrimState& s) { s.SetTransparencyMethod(Vexl::TM_OPAQUE); }, {{D3DRS_ALPHABLENDENABLE, 0}}},
        {"chroma key", [](GeoPrimState& s) { s.SetTransparencyMethod(Vexl::TM_CHROMAKEY); }, {}},
        {"additive", [](GeoPrimState& s) { s.SetAlphaBlendMode(Vexl::ABM_ADD); },
         {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRS_DESTBLEND, D3DBLEND_ONE}}},
        {"blend op", [](GeoPrimState& s) { s.SetBlendOperation(Vexl::PCBO_MAX); }, {{D3DRS_BLENDOP, D3DBLENDOP_MAX}}},
        {"wireframe", [](GeoPrimState& s) { s.SetFillMode(Vexl::PCFM_WIREFRAME); },
         {{D3DRS_FILLMODE, D3DFILL_WIREFRAME}}},
        {"depth", [](GeoPrimState& s) { s.SetDepthTestMethod(Vexl::DTM_ALWAYS); }, {{D3DRS_ZFUNC, D3DCMP_ALWAYS}}},
        {"alpha test", [](GeoPrimState& s) { s.SetAlphaTestEnable(false); s.SetAlphaCompareValue(99); },
         {{D3DRS_ALPHATESTENABLE, 0}, {D3DRS_ALPHAREF, 99}}},
        {"no depth writes", [](GeoPrimState& s) { s.SetZWritesEnable(0); }, {{D3DRS_ZWRITEENABLE, 0}}},
        {"primitive type only", [](GeoPrimState& s) { s.SetPrimitiveType(Vexl::PT_LINESTRIP); }, {}},
    };
    for (const Case& c : cases) {
        // The reset and base.Apply bring the cache back to the defaults, so a row does not see the
        // changes of the row before it.
        GeoPrimState::ResetCache();
        GeoPrimState base;
        base.Apply();
        GeoPrimState changed;
        c.change(changed);
        Restart();
        changed.Apply();
        EXPECT_EQ(Sent(), c.sent) << c.what;
    }
    // Holds because the primitive type row comes last. Apply stores the type in this global and
    // sends no render state for it.
    EXPECT_EQ(Vexl::gCurrentPrimitiveType, Vexl::PT_LINESTRIP);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(GeoPrimTest, UntexturedStatesUnbindTheStages) {
    // The address of mRc is not a texture, so the test relies on cache entries being compared and
    // cleared, not called through.
    auto* some = reinterpret_cast<IDirect3DTexture8*>(&mRc);  // any non-null entry
    Vexl::VexlInternal::gStageCache[0].mpTexture = some;
    Vexl::VexlInternal::gStageCache[3].mpTexture = some;
    Vexl::GeoPrimState textured;
    textured.SetTextureEnable(true);
    textured.Apply();
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 0u);
    EXPECT_EQ(Vexl::VexlInternal::gStageCache[3].mpTexture, some);

    Vexl::GeoPrimState plain;
    D3D8Rec::Fail("SetTexture", D3DERR_INVALIDCALL);
    plain.Apply();
    // One call for each non-null entry, stages 0 and 3; stages that are already null are skipped.
    // The failed call does not end the loop, and its entry is cleared as well.
    EXPECT_EQ(D3D8Rec::Count("SetTexture"), 2u);
    EXPECT_EQ(D3D8Rec::Last("SetTexture")->args, (std::vector<uint32_t>{3, 0}));
    for (const auto& stage : Vexl::VexlInternal::gStageCache) EXPECT_EQ(stage.mpTexture, nullptr);
    EXPECT_EQ(Reports(), std::vector<std::string>{"Set texture call failed\n"});
}

// A state without its own depth-write setting takes the render context's at Apply. The context
// says 0 here, so on writes 1 and follow then writes 0 again.
TEST_F(GeoPrimTest, DepthWritesLeftToTheRenderContextFollowIt) {
    mRc->SetZWritesEnable(0);
    Vexl::GeoPrimState on, follow;
    on.SetZWritesEnable(1);
    on.Apply();
    follow.Apply();
    States writes;
    for (auto& s : Sent())
        if (s.first == D3DRS_ZWRITEENABLE) writes.push_back(s);
    EXPECT_EQ(writes, (States{{D3DRS_ZWRITEENABLE, 0}, {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ZWRITEENABLE, 0}}));
    Restart();
    // Neither call changes the value last sent, which is 0, so nothing reaches the device.
    follow.Apply();
    mRc->SetZWritesEnable(0);
    EXPECT_TRUE(Sent().empty());
}

// The cache takes a value even when the device refuses it, so the next state with the same value
// does not send it again.
TEST_F(GeoPrimTest, FailingStatesAreReportedAndNotRetried) {
    // The last argument picks the call to fail, counted from 0: D3DRS_ZWRITEENABLE goes first and
    // D3DRS_FILLMODE second.
    D3D8Rec::Fail("SetRenderState", D3DERR_INVALIDCALL, 1);  // the fill mode
    Vexl::GeoPrimState state;
    state.Apply();
    EXPECT_EQ(Reports(), std::vector<std::string>{"Set renderstate call failed\n"});
    Vexl::GeoPrimState other;
    other.SetAlphaCompareValue(17);
    Restart();
    other.Apply();
    EXPECT_EQ(Sent(), (States{{D3DRS_ALPHAREF, 17}}));
}

TEST_F(GeoPrimTest, BlendModesSetTheirFactors) {
    struct Case {
        uint32_t mode, source, destination;
    } cases[] = {
        {Vexl::ABM_OFF, Vexl::PCBF_ONE, Vexl::PCBF_ONE},  // left as they were
        {Vexl::ABM_BLEND, Vexl::PCBF_SRCALPHA, Vexl::PCBF_INVSRCALPHA},
        {Vexl::ABM_ADD, Vexl::PCBF_SRCALPHA, Vexl::PCBF_ONE},
        {Vexl::ABM_ATTENUATE, Vexl::PCBF_ZERO, Vexl::PCBF_INVSRCALPHA},
        {Vexl::ABM_MODULATE, Vexl::PCBF_DESTCOLOR, Vexl::PCBF_ZERO},
        {Vexl::ABM_SUBTRACT, Vexl::PCBF_ONE, Vexl::PCBF_ONE},
        {Vexl::ABM_CUSTOM, Vexl::PCBF_ONE, Vexl::PCBF_ONE},
    };
    for (const Case& c : cases) {
        Vexl::GeoPrimState s;
        // Starting from ONE, ONE and MIN shows what a mode touches: ABM_ADD changes the source to
        // SRCALPHA, ABM_OFF keeps both factors, and the operation stays MIN in each row.
        s.SetAlphaBlend(Vexl::PCBF_ONE, Vexl::PCBF_ONE, Vexl::PCBO_MIN);
        EXPECT_TRUE(s.SetAlphaBlendMode(c.mode));
        uint32_t mode, source, destination, operation;
        s.GetAlphaBlendMode(&mode);
        s.GetAlphaBlend(&source, &destination, &operation);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(source, c.source) << c.mode;
        EXPECT_EQ(destination, c.destination) << c.mode;
        EXPECT_EQ(operation, (uint32_t)Vexl::PCBO_MIN);
    }
    // The one report comes from ABM_CUSTOM, which is stored all the same. Searching backwards from
    // position 0 makes this a prefix test.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].rfind("Vexl::GeoPrimState::SetAlphaBlendMode - ABM_CUSTOM is not a valid blend mode.", 0), 0u);

    Vexl::GeoPrimState s;
    // Preset to show that a getter returning false leaves its output alone. The setters returning
    // false must not change the state either, which the byte comparison below checks.
    uint32_t word = 5;
    EXPECT_FALSE(s.SetTextureCoordType(Vexl::TCT_UV));
    EXPECT_FALSE(s.GetTextureCoordType(&word));
    EXPECT_FALSE(s.SetChromaColour(0xFF00FF));
    EXPECT_FALSE(s.GetChromaColour(&word));
    EXPECT_EQ(word, 5u);
    EXPECT_TRUE(SameWords(s, Vexl::GeoPrimState()));
}

// Settings are separated by semicolons and the values of one setting by commas. An unknown
// function or a wrong number of values is skipped with a warning, an unknown enum name is reported
// and becomes 0, yes counts as false, and stray separators are passed over.
TEST_F(GeoPrimTest, TextFormBuildsStates) {
    using Vexl::GeoPrimState;
    struct Case {
        const char* text;
        std::function<void(GeoPrimState&)> expect;
        const char* printed;  // "" when nothing
        bool owned;
        // Counted apart from the printed text: the INTERNAL ERROR rows have one report each, the
        // warning rows none.
        int reports;
    } cases[] = {
        {"SetCullEnable=true;PCEXTOBJ_SetCullDirection=Vexl::PCCD_CW",
         [](GeoPrimState& s) { s.SetCullEnable(true); s.SetCullDirection(0); }, "", false, 0},
        {"SetPrimitiveType=Vexl::PT_LINELIST,Vexl::PT_LINESTRIP", [](GeoPrimState&) {},
         "Vexl WARNING: Ignoring invalid GeoPrimState function SetPrimitiveType\n", false, 0},
        {"SetAlphaTestEnable=yes", [](GeoPrimState& s) { s.SetAlphaTestEnable(false); }, "", false, 0},
        {"SetShading=Vexl::S_BOGUS", [](GeoPrimState& s) { s.SetShading(0); },
         "INTERNAL ERROR: Invalid GeoPrimState function parameter 'Vexl::S_BOGUS'\n", false, 1},
        {"SetShading=Other::S_FLAT;SetTextureEnable=true",
         [](GeoPrimState& s) { s.SetShading(0); s.SetTextureEnable(true); },
         "INTERNAL ERROR: Invalid GeoPrimState function parameter 'Other::S_FLAT'\n", false, 1},
        {"PCEXTOBJ_SetFillMode=Vexl::PCFM_NOPE", [](GeoPrimState& s) { s.SetFillMode(0); },
         "INTERNAL ERROR: Invalid GeoPrimState value Vexl::PCFM_NOPE\n", false, 1},
        {"PCEXTOBJ_SetAlphaBlend=Vexl::PCBF_ONE,Vexl::PCBF_ZERO,Vexl::PCBO_REVSUBTRACT",
         [](GeoPrimState& s) { s.SetAlphaBlend(2, 1, 3); }, "", false, 0},
        {"PCEXTOBJ_SetAlphaBlend=Vexl::PCBF_ONE", [](GeoPrimState&) {},
         "Vexl WARNING: Ignoring invalid GeoPrimState function PCEXTOBJ_SetAlphaBlend\n", false, 0},
        {"PCEXTOBJ_Frobnicate=1;Frobnicate=2", [](GeoPrimState&) {},
         "Vexl WARNING: Ignoring invalid GeoPrimState function PCEXTOBJ_Frobnicate\n"
         "Vexl WARNING: Ignoring invalid GeoPrimState function Frobnicate\n",
         false, 0},
        {";,=SetAlphaCompareValue=200;;", [](GeoPrimState& s) { s.SetAlphaCompareValue(200); }, "", false, 0},
        {"stray,SetShading=Vexl::S_FLAT", [](GeoPrimState& s) { s.SetShading(0); }, "", false, 0},
        {"UID=7,8;SetTextureEnable=true", [](GeoPrimState& s) { s.SetTextureEnable(true); }, "", true, 0},
        {"PCEXTOBJ_SetNumPatchSegments=2.5;PCEXTOBJ_SetZWritesEnable=true;PCEXTOBJ_SetBlendOperation=Vexl::PCBO_MIN",
         [](GeoPrimState& s) { s.SetNumPatchSegments(2.5f); s.SetZWritesEnable(1); s.SetBlendOperation(4); }, "",
         false, 0},
        {"SetDepthTestMethod=Vexl::DTM_ALWAYS;SetAlphaTestMethod=Vexl::ATM_LESS;SetTransparencyMethod=Vexl::TM_"
         "OPAQUE;SetAlphaBlendMode=Vexl::ABM_MODULATE;SetPrimitiveType=Vexl::PT_TRIANGLEFAN",
         [](GeoPrimState& s) {
             // Written as numbers, so the row also pins what the names in the text stand for:
             // DTM_ALWAYS is 8 and PT_TRIANGLEFAN is 6.
             s.SetDepthTestMethod(8);
             s.SetAlphaTestMethod(2);
             s.SetTransparencyMethod(0);
             s.SetAlphaBlendMode(4);
             s.SetPrimitiveType(6);
         },
         "", false, 0},
        {"SetTextureCoordType=Vexl::TCT_UV;SetChromaColour=0xff00ff", [](GeoPrimState&) {}, "", false, 0},
        {"", [](GeoPrimState&) {}, "", false, 0},
    };
    for (const Case& c : cases) {
        Printed().clear();
        Reports().clear();
        std::string text = c.text;
        uint32_t extra = 0x55;
        // Starts as the opposite of the expected value, so the row fails if CreateFromText does
        // not set it.
        bool owned = !c.owned;
        GeoPrimState* s = (GeoPrimState*)GeoPrimState::CreateFromText(text.c_str(), nullptr, &extra, &owned);
        ASSERT_NE(s, nullptr);
        GeoPrimState expected;
        c.expect(expected);
        EXPECT_TRUE(SameWords(*s, expected)) << c.text;
        EXPECT_EQ(Printed(), c.printed) << c.text;
        EXPECT_EQ(owned, c.owned) << c.text;
        EXPECT_EQ((int)Reports().size(), c.reports) << c.text;
        EXPECT_EQ(text, c.text);  // the caller's text is not cut up
        EXPECT_EQ(extra, 0x55u);
        EXPECT_EQ(NewStates(), 1);
        GeoPrimState::DestroyFromText(s, 0);
    }
    EXPECT_EQ(NewStates(), 0);
    EXPECT_EQ(TextStates(), 0);
}

// A pointer to a state is stored in the file as a reference to an undefined symbol whose name
// carries the settings text after RUNTIME_ALLOC::. Loading builds the state and puts its address
// there.
TEST_F(GeoPrimTest, StatesOfALoadedFileAreBuiltFromTheirTexts) {
    datakit::ElfWriter w;
    int d = w.AddSection(".data");
    const char* culled = "SetCullEnable=true;PCEXTOBJ_SetCullDirection=Vexl::PCCD_CW";
    const char* owned = "UID=1;SetShading=Vexl::S_FLAT";
    // The returned values are offsets into .data. The states symbol starts at offset 0, so adding
    // them to its address finds each pointer.
    uint32_t a = w.AppendPointer(d, w.AddUndefined(std::string("RUNTIME_ALLOC::") + culled, "Vexl::GeoPrimState"));
    uint32_t b = w.AppendPointer(d, w.AddUndefined(std::string("RUNTIME_ALLOC::") + owned, "Vexl::GeoPrimState"));
    w.AddSymbol("states", "Data", d, 0, 8);
    datakit::Bytes file;
    std::string error;
    ASSERT_TRUE(w.Build(datakit::ElfOptions(), &file, &error)) << error;

    auto loader = std::make_unique<Vexl::DynamicLoader>(file.data(), (uint32_t)file.size());
    ASSERT_FALSE(loader->IsRefused());
    void* base = nullptr;
    ASSERT_TRUE(loader->GetAddr("Data", "states", &base));
    // Pointers in the image are 4 bytes wide, so the states have to lie at addresses that fit into
    // 32 bits.
    uint32_t words[2];
    std::memcpy(words, (uint8_t*)base + a, 4);
    std::memcpy(words + 1, (uint8_t*)base + b, 4);
    Vexl::GeoPrimState* first = (Vexl::GeoPrimState*)(uintptr_t)words[0];
    Vexl::GeoPrimState* second = (Vexl::GeoPrimState*)(uintptr_t)words[1];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    uint32_t shading = 9;
    second->GetShading(&shading);
    EXPECT_EQ(shading, (uint32_t)Vexl::S_FLAT);

    Vexl::GeoPrimState settled;  // brings every other state to the defaults
    settled.Apply();
    Restart();
    first->Apply();
    EXPECT_EQ(Sent(), (States{{D3DRS_CULLMODE, D3DCULL_CW}}));

    EXPECT_EQ(NewStates(), 2);
    // Destroys the state with UID along with the loader. From here on second must not be used,
    // while first stays valid.
    loader.reset();
    EXPECT_EQ(NewStates(), 1);  // the one without "UID" is the caller's
    Vexl::GeoPrimState::DestroyFromText(first, 0);
}

}  // namespace geoprimstate_test
