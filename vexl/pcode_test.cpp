#include "vexl/pcode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/d3d8/recorder.h"
#include "tools/datakit/lib/effect.h"
#include "vexl/buffermanager.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/rendermethod.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

using namespace datakit;
using namespace Vexl::PCode;
using Vexl::RenderMethod;
using vexltest::Printed;

namespace {

const uint32_t kPositionColour = 0x42;
const uint32_t kNone = 0xFFFFFFFFu;

EffectPass FixedPass() {
    return {{EffectFixedShader(kPositionColour), EffectPixelShader({}), EffectBlend(BlendRecord())}};
}

// A segment: the header (fixed function), the instructions, the closing word.
std::vector<uint32_t> Segment(std::vector<uint32_t> body) {
    std::vector<uint32_t> s = {Word(kBeginTechnique, 3), 1, kNone};
    s.insert(s.end(), body.begin(), body.end());
    s.push_back(0);
    return s;
}
std::vector<uint32_t> HandBuiltStream() {
    return {Word(kSetHandBuiltStream, 12), 0, 16, kPositionColour, kNone, kNone, 0xFFFFFFFEu, 0, 0, 0, 0, kNone};
}

// A method of the program's own, made on the device, drawn with its instance's variables.
class PCodeTest : public vexltest::DeviceEnv {
protected:
    void SetUp() override {
        DeviceEnv::SetUp();
        SetUpFrameBuffers();
        mView = mRc->NewViewPort();
        mView->SetShape(0, 0, 64, 48, 0, 1);
        mView->BeginView();
        // The interpreter's state record outlives each test: start from the defaults.
        *Vexl::gpCurrentState = Vexl::GeoPrimState();
    }
    void TearDown() override {
        mView->EndView();
        // Methods of the program's own keep their effects for the program's life: these go now.
        for (RenderMethod* m : mMethods) {
            if (!m->myIsCopy) {
                RenderMethod::Destruct(m);
                delete m->myETT;
                m->myETT = nullptr;
            }
            delete m;
        }
        Vexl::BufferManager::Cleanup();
        DeviceEnv::TearDown();
    }
    // Techniques of one computation, each with `passes` passes; the program holds their segments.
    RenderMethod* Make(const std::vector<std::vector<uint32_t>>& segments, std::vector<EffectTechnique> techniques,
                       const char** names) {
        EffectDescription e;
        e.techniques = techniques;
        mDescriptions.push_back(EffectBuild(e));
        std::vector<uint32_t> program;
        for (const auto& s : segments) program.insert(program.end(), s.begin(), s.end());
        program.push_back(0);
        mPrograms.push_back(program);
        RenderMethod* m = new RenderMethod(mPrograms.back().data(), mDescriptions.back().data(), nullptr, names, 1);
        RenderMethod::Construct(m, uint32_t(mDescriptions.back().size() * 4));
        mMethods.push_back(m);
        return m;
    }
    // An instance: the method, then (count, data) per variable; variable 0 holds the counts.
    struct Instance {
        RenderMethod* method;
        Vexl::VariableSlot slots[6];
    };
    size_t Count(const char* name) { return D3D8Rec::Count(name); }

    Vexl::ViewPort* mView = nullptr;
    std::vector<RenderMethod*> mMethods;
    std::vector<std::vector<uint32_t>> mDescriptions, mPrograms;
    uint32_t mCounts[4] = {};
    std::vector<uint8_t> mVertices = std::vector<uint8_t>(64 * 16);
};

const char* kNames[] = {"Parameters", "InterleavedVertices", "Indices", "State", nullptr};

const uint32_t kNopWord = Word(kNop, 1);
// Where a segment's stream instruction starts: after the header and the "Parameters" no-op.
const uint32_t kStreamAt = 4;

TEST_F(PCodeTest, HandBuiltBuffersGrowToFourTimesTheMostVerticesSeen) {
    std::vector<uint32_t> body = {kNopWord};
    std::vector<uint32_t> stream = HandBuiltStream();
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(kRenderCounted, 2), 0});
    RenderMethod* m = Make({Segment(body)}, {{0, {}, {FixedPass()}}}, kNames);
    Instance in{m, {{4, mCounts}, {0, mVertices.data()}}};
    std::vector<size_t> made;
    for (uint32_t v : {10u, 30u, 50u}) {
        mCounts[0] = v;
        in.slots[1].mCount = int32_t(v);
        D3D8Rec::Reset();
        m->Draw(&in);
        made.push_back(Count("CreateVertexBuffer"));
        EXPECT_EQ(Count("DrawPrimitive"), 1u);
    }
    EXPECT_EQ(made, (std::vector<size_t>{1, 0, 1}));
    EXPECT_EQ(m->myPCode[kStreamAt + 5], 200u);  // the capacity word: four times 50
}

TEST_F(PCodeTest, CountedDrawsDeriveThePrimitivesFromTheStateType) {
    std::vector<uint32_t> body = {kNopWord, Word(kSetState, 1)};
    std::vector<uint32_t> stream = HandBuiltStream();
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(kRenderCounted, 2), 0});
    const char* names[] = {"Parameters", "State", "InterleavedVertices", nullptr};
    RenderMethod* m = Make({Segment(body)}, {{0, {}, {FixedPass()}}}, names);
    Vexl::GeoPrimState strip;
    strip.SetPrimitiveType(Vexl::PT_TRIANGLESTRIP);
    mCounts[0] = 10;
    Instance in{m, {{4, mCounts}, {1, &strip}, {10, mVertices.data()}}};
    D3D8Rec::Reset();
    m->Draw(&in);
    ASSERT_EQ(Count("DrawPrimitive"), 1u);
    EXPECT_EQ(D3D8Rec::Last("DrawPrimitive")->args[2], 8u);
}

// The set-up runs in the first pass only and sees the draw's parameter; each pass draws.
TEST_F(PCodeTest, SetUpRunsOnceAndEveryPassDraws) {
    std::vector<uint32_t> body = {kNopWord, kNopWord, Word(kSetHandBuiltIndexStream, 6), 2, kNone, 0, 0, 0,
                                  Word(kRenderIndexedWithSetup, 17)};
    std::vector<uint32_t> stream = HandBuiltStream();
    stream[0] = Word(kSetHandBuiltStreamByIndex, 12);
    stream[10] = 1;  // the vertices are variable 1
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(kEndSetup, 1), Word(kSetLights, 3), 0, 0});
    RenderMethod* m = Make({Segment(body)}, {{0, {}, {FixedPass(), FixedPass()}}}, kNames);
    ASSERT_EQ(Vexl::PCode::CheckProgram(m->myPCode, uint32_t(mPrograms.back().size()), 4), nullptr);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    mCounts[0] = 4;
    mCounts[1] = 6;
    mCounts[2] = 2;
    Instance in{m, {{4, mCounts}, {4, mVertices.data()}, {6, const_cast<uint16_t*>(indices)}}};
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 2u);
    EXPECT_EQ(Count("CreateVertexBuffer"), 1u);  // the embedded stream ran once
    EXPECT_EQ(Count("SetLight"), 0u);            // behind the end mark: never run
}

TEST_F(PCodeTest, LightsGoToTheFirstThreeDeviceLights) {
    std::vector<uint32_t> body = {kNopWord, Word(kSetLights, 3), 1, 1, Word(kRender, 2), 0};
    const char* names[] = {"Parameters", "Lights", nullptr};
    RenderMethod* m = Make({Segment(body)}, {{0, {}, {FixedPass()}}}, names);
    float block[28] = {};
    for (int i = 0; i < 28; ++i) block[i] = 0.01f * i;
    Instance in{m, {{4, mCounts}, {1, block}}};
    D3D8Rec::Reset();
    m->Draw(&in);
    std::vector<uint32_t> lights;
    for (const D3D8CallRecord& c : D3D8Rec::Calls())
        if (c.name == "SetLight") lights.push_back(c.args[0]);
    EXPECT_EQ(lights, (std::vector<uint32_t>{0, 1, 2}));
}

// Two techniques of which only the fallback runs here: its segment draws; the selection is
// made once.
TEST_F(PCodeTest, TheSelectedTechniquesSegmentRuns) {
    EffectPass tooNew = FixedPass();
    tooNew.assignments[1] = EffectPixelShader({0xFFFF0300u, 0x0000FFFFu});
    std::vector<uint32_t> first = Segment({Word(kRender, 2), 0});
    std::vector<uint32_t> fallback = Segment({Word(kRenderCounted, 2), 0});
    RenderMethod* m = Make({first, fallback}, {{0, {}, {tooNew}}, {0, {}, {FixedPass()}}}, kNames);
    ASSERT_EQ(m->myETT->GetSelectedTechniqueIndex(0), 1);
    EXPECT_EQ(m->myPCodeToUse[0], m->myPCode + first.size());
    mCounts[0] = 6;
    Instance in{m, {{4, mCounts}}};
    D3D8Rec::Reset();
    m->Draw(&in);
    ASSERT_EQ(Count("DrawPrimitive"), 1u);
    EXPECT_EQ(D3D8Rec::Last("DrawPrimitive")->args[2], 2u);  // counted: a triangle list of 6
}

// A copy draws through a private program: the buffers its draws make never show in the parent.
TEST_F(PCodeTest, ACopyKeepsItsOwnProgram) {
    std::vector<uint32_t> body = {kNopWord};
    std::vector<uint32_t> stream = HandBuiltStream();
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(kRenderCounted, 2), 0});
    RenderMethod* parent = Make({Segment(body)}, {{0, {}, {FixedPass()}}}, kNames);
    RenderMethod* copy = new RenderMethod(*parent);
    mMethods.insert(mMethods.begin(), copy);  // goes before its parent
    ASSERT_NE(copy->myPCode, parent->myPCode);
    EXPECT_EQ(copy->myETT, parent->myETT);
    mCounts[0] = 3;
    Instance in{copy, {{4, mCounts}, {3, mVertices.data()}}};
    copy->Draw(&in);
    EXPECT_NE(copy->myPCode[kStreamAt + 4], kNone);
    EXPECT_EQ(parent->myPCode[kStreamAt + 4], kNone);
}

TEST_F(PCodeTest, AHandBuiltIndexStreamOf16384IndicesWarnsAndDraws) {
    std::vector<uint32_t> body = {kNopWord};
    std::vector<uint32_t> stream = HandBuiltStream();
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(kSetHandBuiltIndexStream, 6), 2, kNone, 0, 0, 0, Word(kRenderIndexedCounted, 2), 0});
    const char* names[] = {"Parameters", "InterleavedVertices", "Indices", nullptr};
    RenderMethod* m = Make({Segment(body)}, {{0, {}, {FixedPass()}}}, names);
    std::vector<uint16_t> indices(16384, 0);
    mCounts[0] = 3;
    mCounts[1] = 16384;
    Instance in{m, {{4, mCounts}, {3, mVertices.data()}, {16384, indices.data()}}};
    vexltest::Reports().clear();
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(vexltest::CountReports("The maximum number of elements allowed in a handbuilt geoprim is 16384!\n"), 1);
    EXPECT_EQ(Count("DrawIndexedPrimitive"), 1u);
}

TEST_F(PCodeTest, FixedFunctionFogIsSentOnlyWhenItChanges) {
    mRc->SetFogEnable(1);
    mRc->SetFogStart(10.0f);
    mRc->SetFogEnd(90.0f);
    RenderMethod* m = Make({Segment({Word(kRender, 2), 0})}, {{0, {}, {FixedPass()}}}, kNames);
    Instance in{m, {{4, mCounts}}};
    auto fogStates = [&] {
        size_t n = 0;
        for (const D3D8CallRecord& c : D3D8Rec::Calls())
            if (c.name == "SetRenderState" && (c.args[0] == D3DRS_FOGSTART || c.args[0] == D3DRS_FOGEND)) ++n;
        return n;
    };
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(fogStates(), 2u);
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(fogStates(), 0u);
}

TEST_F(PCodeTest, InvalidOpcodesAreReportedAndSkipped) {
    RenderMethod* m = Make({Segment({Word(0, 2), 7, Word(kRender, 2), 0})}, {{0, {}, {FixedPass()}}}, kNames);
    mCounts[2] = 1;
    Instance in{m, {{4, mCounts}, {0, nullptr}}};
    vexltest::Reports().clear();
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(vexltest::CountReports("Invalid PCode called\n"), 1);
    EXPECT_EQ(Count("DrawPrimitive"), 1u);
}

}  // namespace
