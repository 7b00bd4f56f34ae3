/*
 * Builds effects from hand-made descriptions on a Direct3D 8 device whose capabilities are chosen
 * by profile, and checks which techniques the constructor accepts, selects and later runs. Small
 * helpers make passes and a three-technique description, the fixture turns these into words and
 * hands them to the effect, and the tests read the outcome from the effect, the device, the
 * recorded device calls and the reported messages. Reports and recorded calls pile up in shared
 * state, so a test clears them just before the step it measures. A device has to be started before
 * an effect is made, since construction validates on it.
 */
#include "vexl/ettobject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/tarn/devinfo.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"
#include "tools/datakit/lib/effect.h"
#include "vexl/geoprimstate.h"
#include "vexl/pcode.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"

namespace ettobject_test {

using namespace datakit;
using vexltest::Printed;

// 0x42 is D3DFVF_XYZ (0x002) plus D3DFVF_DIFFUSE (0x040).
const uint32_t kPositionColour = 0x42;  // FVF: position and diffuse

// Needs vertex shader support, so a technique made of this pass fails on the "noshaders" profile.
EffectPass ShaderPass() {
    return {{EffectVertexShader(EffectColourVertexShader()), EffectPixelShader(EffectColourPixelShader()),
             EffectBlend(BlendRecord().Stage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                                             D3DTA_DIFFUSE, D3DTA_CURRENT))}};
}
// The pixel shader has an empty token list. The blend assignment must stay third:
// SelectionFollowsTheCursor replaces it by index 2. Changing colourOp gives techniques that differ
// in stage 0's colour operation alone.
EffectPass FixedPass(uint32_t colourOp = D3DTOP_SELECTARG1) {
    return {{EffectFixedShader(kPositionColour), EffectPixelShader({}),
             EffectBlend(BlendRecord().Stage(0, colourOp, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTOP_SELECTARG1,
                                             D3DTA_DIFFUSE, D3DTA_CURRENT))}};
}

// Shader, fixed function, simpler fixed function: best first for computation 0.
EffectDescription ThreeTechniques() {
    EffectDescription e;
    e.declaration = EffectColourDeclaration();
    // All three serve computation 0, so their order alone ranks them: index 1 must win over index
    // 2 when the shader technique fails, though both are valid.
    e.techniques = {{0, {}, {ShaderPass()}}, {0, {}, {FixedPass(D3DTOP_MODULATE)}}, {0, {}, {FixedPass()}}};
    return e;
}

// Tests own the effects that Make returns and delete them themselves.
class ETTTest : public vexltest::DeviceEnv {
protected:
    // Can be called repeatedly in one test: the old device goes first, and the profile is set
    // before StartDevice so that the new device is created with it.
    void Start(const char* profile = "default") {
        delete mDevice;
        mDevice = nullptr;
        D3D8Test::SetProfile(D3D8Test::MakeProfile(profile));
        StartDevice();
        SetUpFrameBuffers();
    }
    Vexl::ETTObject* Make(const EffectDescription& e) {
        mWords = EffectBuild(e);
        return Make(mWords);
    }
    Vexl::ETTObject* Make(const std::vector<uint32_t>& words) {
        // The other overload passes mWords itself, which needs no copy.
        if (&words != &mWords) mWords = words;
        // The constructor takes a size in bytes, so ten words are passed as 40. The words stay in
        // the fixture until the next Make.
        return new Vexl::ETTObject(mWords.data(), uint32_t(mWords.size() * 4));
    }
    std::vector<uint32_t> mWords;
};

TEST_F(ETTTest, TheBestTechniqueTheDeviceRunsIsSelected) {
    struct Case {
        const char* profile;
        int32_t selected;
    } cases[] = {{"default", 0}, {"noshaders", 1}};
    for (const Case& c : cases) {
        Start(c.profile);
        Vexl::ETTObject* effect = Make(ThreeTechniques());
        EXPECT_EQ(effect->GetNumComputations(), 1u);
        // With "noshaders", technique 0 fails on its vertex shader and the search stops at
        // technique 1.
        EXPECT_EQ(effect->GetSelectedTechniqueIndex(0), c.selected) << c.profile;
        EXPECT_EQ(effect->IsTechniqueValid(0), c.selected == 0) << c.profile;
        delete effect;
        // Deleting the effect must also free its assignments and the shader objects they made,
        // including those of techniques that were not selected.
        EXPECT_EQ(vexltest::LiveBlocksNamed("Vexl::ETTStateAssignment new"), 0);
        EXPECT_EQ(vexltest::LiveBlocksNamed("Vexl::VertexShader new"), 0);
        EXPECT_EQ(vexltest::LiveBlocksNamed("Vexl::PixelShader new"), 0);
    }
}

TEST_F(ETTTest, APassTheDeviceDrawsInTwoPassesIsInvalid) {
    Start();
    // Validation succeeds but reports two passes, so a success code alone must not make the
    // technique valid. The selection of 1 expected below needs this answer to reach technique 0
    // and not technique 1.
    D3D8Rec::ScriptValidate(D3D_OK, 2);
    Vexl::ETTObject* effect = Make(ThreeTechniques());
    EXPECT_FALSE(effect->IsTechniqueValid(0));
    EXPECT_EQ(effect->GetSelectedTechniqueIndex(0), 1);
    delete effect;
}

// Each computation takes the first valid technique from the cursor; a group without one takes
// the next valid technique after it.
TEST_F(ETTTest, SelectionFollowsTheCursor) {
    Start();
    EffectDescription e;
    e.computations = 3;
    e.declaration = EffectColourDeclaration();
    EffectPass tooManyStages = FixedPass();
    // 9 & 7 is 1, so the record is first built for stage 1; its last word is then overwritten.
    tooManyStages.assignments[2] = EffectBlend(BlendRecord().Stage(9 & 7, 1, 2, 1, 1, 2, 1));
    // The blend record claims stage 8 and up: the device has 8.
    tooManyStages.assignments[2].operands.back() = 8;
    // Computation 0 takes technique 0. Computation 1 starts at technique 1, which is invalid, and
    // moves on to technique 2, although that one is listed for computation 2. Computation 2 then
    // selects technique 2 as well.
    e.techniques = {{0, {}, {FixedPass()}}, {1, {}, {tooManyStages}}, {2, {}, {FixedPass()}}};
    Vexl::ETTObject* effect = Make(e);
    EXPECT_EQ(effect->GetSelectedTechniqueIndex(0), 0);
    EXPECT_EQ(effect->GetSelectedTechniqueIndex(1), 2);
    EXPECT_EQ(effect->GetSelectedTechniqueIndex(2), 2);
    Printed().clear();
    vexltest::Reports().clear();
    // The valid computations are 0 to 2, so 3 is the first one outside.
    EXPECT_EQ(effect->GetSelectedTechniqueIndex(3), -1);
    EXPECT_NE(vexltest::CountReports("Vexl Error -- ETTObject requested a computation outside the valid range.\n"), 0);
    delete effect;
}

TEST_F(ETTTest, AssignmentsAreCheckedAgainstTheCapabilities) {
    Start();
    // Overrides give a byte position in the primitive state and a value; position 52 is
    // mSourceBlend. Direct3D 8 blend factors end at 13 and texture operations at 26, so 14 and 27
    // are each one past the last. A null assertion means that no message box may appear.
    struct Case {
        EffectAssignment assignment;
        bool valid;
        const char* assertion;
    } cases[] = {
        {EffectOverride(52, 14), false, "Line:\t591"},  // no such source blend
        {EffectOverride(52, 5), true, nullptr},          // source alpha
        {EffectOverride(16, 0), false, "Line:\t531"},
        {EffectOverride(60, 12345), true, nullptr},  // not a checked word
        {EffectBlend(BlendRecord().Stage(1, 27, D3DTA_TEXTURE, D3DTA_CURRENT, 2, 2, 1)), false, "Line:\t449"},
        {EffectBlend(BlendRecord().Stage(1, D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_CURRENT, 2, 2, 1)), true, nullptr},
        {EffectTexture(7, 0), true, nullptr},
    };
    std::vector<std::string> boxes;
    // Answering IDIGNORE lets the run continue after a failed assertion, so the test can go on to
    // check the technique's validity.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        boxes.push_back(box.text);
        return IDIGNORE;
    });
    for (const Case& c : cases) {
        boxes.clear();
        EffectDescription e;
        e.declaration = EffectColourDeclaration();
        EffectPass pass = FixedPass();
        // The rest of the pass is valid, so the appended assignment alone decides the result.
        pass.assignments.push_back(c.assignment);
        e.techniques = {{0, {}, {pass}}};
        Vexl::ETTObject* effect = Make(e);
        EXPECT_EQ(effect->IsTechniqueValid(0), c.valid) << c.assignment.type << " " << c.assignment.operands[0];
        ASSERT_EQ(boxes.size(), c.assertion ? 1u : 0u) << c.assignment.type;
        if (c.assertion) {
            EXPECT_NE(boxes[0].find("File:\tettobject"), std::string::npos);
            EXPECT_NE(boxes[0].find(c.assertion), std::string::npos) << boxes[0];
        }
        delete effect;
    }
    Win_SetMessageBoxHook(nullptr);
}

// Some adapters, and devices without vertex shaders, make their shaders for software
// processing; construction switches the mode back off.
TEST_F(ETTTest, SoftwareProcessingWhileShadersAreMade) {
    struct Case {
        const char* profile;
        uint32_t vendorDevice;
        bool software;
    } cases[] = {{"default", 0, false}, {"default", 0x10DE0171u, true}, {"noshaders", 0, true}};
    for (const Case& c : cases) {
        Start(c.profile);
        // Must come after Start, which sets up the device, and before Make, because the effect
        // reads the device information during construction.
        if (c.vendorDevice) Vexl::RenderContext::GetDeviceInfo()->vendordevice = c.vendorDevice;
        // Drops the calls made while starting the device, leaving those of the construction.
        D3D8Rec::Reset();
        Vexl::ETTObject* effect = Make(ThreeTechniques());
        // Holds the values sent in order: a leading 1 means the mode was switched on for shader
        // creation, and an empty list means it never changed.
        std::vector<uint32_t> modes;
        for (const D3D8CallRecord& call : D3D8Rec::Calls())
            if (call.name == "SetRenderState" && call.args[0] == D3DRS_SOFTWAREVERTEXPROCESSING)
                modes.push_back(call.args[1]);
        // The mode is sent only when it changes.
        EXPECT_EQ(!modes.empty() && modes.front() == 1u, c.software) << c.profile << " " << c.vendorDevice;
        EXPECT_EQ(Vexl::gSoftwareVertexProcessing, 0);
        delete effect;
    }
}

TEST_F(ETTTest, BeginAndPassRunTheSelectedTechnique) {
    Start();
    EffectDescription e;
    e.declaration = EffectColourDeclaration();
    EffectPass pass = FixedPass();
    // Stage 1, slot 3: the slot is looked up when the pass runs, so the test can change its
    // content between two Pass calls.
    pass.assignments.push_back(EffectTexture(1, 3));
    pass.assignments.push_back(EffectOverride(52, 5));
    // A head holding a blend state: reported, not set.
    e.techniques = {{0, {EffectBlend(BlendRecord())}, {pass}}};
    std::vector<uint32_t> words = EffectBuild(e);
    Vexl::ETTObject* effect = Make(words);
    ASSERT_EQ(effect->GetSelectedTechniqueIndex(0), 0) << Printed();

    Vexl::GeoPrimState state;
    uint32_t passes = 0;
    Printed().clear();
    vexltest::Reports().clear();
    // Begin runs the head assignments, which triggers the message, and returns the pass count
    // without running a pass.
    effect->Begin(&passes, &state);
    EXPECT_EQ(passes, 1u);
    EXPECT_EQ(vexltest::CountReports(
                  "Internal Vexl Error -- no blend state should be set from the head of a technique\n"),
              1);

    // Slot 3 empty: stage 1 keeps its texture; filled: the TAR is bound at stage 1.
    IDirect3DBaseTexture8* before = nullptr;
    Vexl::gD3DDevice->GetTexture(1, &before);
    Vexl::gTextureSlots[3] = nullptr;
    effect->Pass(0, &state);
    IDirect3DBaseTexture8* after = nullptr;
    Vexl::gD3DDevice->GetTexture(1, &after);
    EXPECT_EQ(after, before);
    // The override follows the texture assignment, so this also shows that an empty slot does not
    // stop the rest of the pass.
    EXPECT_EQ(state.mSourceBlend, 5u);

    Vexl::TAR* tar = new Vexl::TAR(Vexl::TARPrivate::GetDummyShape());
    Vexl::gTextureSlots[3] = tar;
    effect->Pass(0, &state);
    Vexl::gD3DDevice->GetTexture(1, &after);
    EXPECT_EQ(after, tar->GetTexture());
    EXPECT_EQ(tar->GetStage(), 1u);
    // Empties the slot before the TAR is deleted, so the global table keeps no pointer to it.
    Vexl::gTextureSlots[3] = nullptr;
    Vexl::TAR::Delete(tar, true);
    for (IDirect3DBaseTexture8* t : {before, after})
        if (t) t->Release();
    delete effect;
}

// Building the effect validates on the device, then puts everything back.
TEST_F(ETTTest, ConstructionLeavesNoDeviceStateBehind) {
    Start();
    Vexl::ETTObject* effect = Make(ThreeTechniques());
    EXPECT_EQ(RenderControl::GetPixelShader(), 0u);
    EXPECT_EQ(RenderControl::GetVertexShader(), 0u);
    DWORD value = 0;
    Vexl::gD3DDevice->GetTextureStageState(0, D3DTSS_COLOROP, &value);
    // Techniques 0 and 2 select an argument at stage 0, so finding MODULATE, Direct3D's default
    // there, shows that the stage was restored.
    EXPECT_EQ(value, DWORD(D3DTOP_MODULATE));
    Vexl::gD3DDevice->GetRenderState(D3DRS_SOFTWAREVERTEXPROCESSING, &value);
    EXPECT_EQ(value, 0u);
    delete effect;
}

// Descriptions come from loaded files: every count is held to the description's size, and a
// bad one leaves the effect without techniques.
TEST_F(ETTTest, BadDescriptionsAreRefused) {
    Start();
    const std::vector<uint32_t> good = EffectBuild(ThreeTechniques());
    struct Case {
        const char* name;
        std::vector<uint32_t> words;
    };
    std::vector<Case> cases;
    // The cuts run from the computation count alone up to a description lacking just its last
    // word.
    for (size_t cut : {size_t(1), size_t(5), size_t(9), good.size() / 2, good.size() - 1})
        cases.push_back({"cut short", std::vector<uint32_t>(good.begin(), good.begin() + cut)});
    {
        std::vector<uint32_t> w = good;
        w[2] = 0x7FFFFFFF;  // declaration words
        cases.push_back({"huge declaration", w});
    }
    {
        std::vector<uint32_t> w = good;
        // Three leading words and four declaration words put the technique count at index 7.
        // Multiplied by 4 in 32 bits, 0x40000000 wraps to 0, so a size check done that way would
        // let it through.
        w[3 + 4] = 0x40000000;  // technique count
        cases.push_back({"huge technique count", w});
    }
    // Wraps one assignment in an otherwise good description, so a refusal can only come from that
    // assignment.
    auto with = [](EffectAssignment a) {
        EffectDescription e;
        e.declaration = EffectColourDeclaration();
        EffectPass p = FixedPass();
        p.assignments.push_back(a);
        e.techniques = {{0, {}, {p}}};
        return EffectBuild(e);
    };
    // 6 is not a multiple of 4. The next case, 68, is aligned but lies beyond the state, so the
    // two cases test separate checks.
    cases.push_back({"override off a word", with(EffectOverride(6, 1))});
    cases.push_back({"override past the state", with(EffectOverride(68, 1))});
    cases.push_back({"texture slot 8", with(EffectTexture(0, 8))});
    // The tokens open with the version word of a 1.1 vertex shader but lack the closing
    // 0x0000FFFF.
    cases.push_back({"shader without end", with(EffectVertexShader({0xFFFE0101u, 1, 2}))});
    {
        EffectDescription e = ThreeTechniques();
        e.techniques[1].computation = 1;  // the effect has one computation
        cases.push_back({"computation out of range", EffectBuild(e)});
    }
    for (const Case& c : cases) {
        vexltest::Reports().clear();
        Vexl::ETTObject* effect = Make(c.words);
        EXPECT_EQ(effect->GetNumTechniques(), 0u) << c.name;
        // The message only has to start with this text; whatever follows it is not compared.
        bool told = false;
        for (const std::string& r : vexltest::Reports())
            told |= r.rfind("ETTObject::ETTObject -- bad effect description refused", 0) == 0;
        EXPECT_TRUE(told) << c.name;
        // Starts at 7 so that a Begin which leaves the count untouched is caught: without a
        // selected technique it must write 0.
        uint32_t passes = 7;
        Vexl::GeoPrimState state;
        effect->Begin(&passes, &state);
        EXPECT_EQ(passes, 0u) << c.name;
        delete effect;
        // Techniques and assignments built before the bad word was reached must be freed too.
        EXPECT_EQ(vexltest::LiveBlocksNamed("Vexl::ETTStateAssignment new"), 0) << c.name;
        EXPECT_EQ(vexltest::LiveBlocksNamed("Vexl::ETTTechnique new"), 0) << c.name;
    }
}

TEST_F(ETTTest, NoComputationsIsReported) {
    Start();
    vexltest::Reports().clear();
    // Zero computations, the unread word, zero declaration words and zero techniques: the counts
    // fit the size, so this tests the messages about missing computations instead of the refusal.
    Vexl::ETTObject* effect = Make(std::vector<uint32_t>{0, 0, 0, 0});
    EXPECT_EQ(vexltest::CountReports("Pipeline Error -- this ETT has no computations\n"), 1);
    EXPECT_EQ(vexltest::CountReports("Error -- Rendermethods with 0 computations are illegal\n"), 1);
    delete effect;
}

}  // namespace ettobject_test
