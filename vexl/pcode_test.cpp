#include "vexl/pcode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/d3d8/recorder.h"
#include "tools/datakit/lib/effect.h"
#include "vexl/buffermanager.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/skinnedvertexbuffer.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace pcode_test {

using namespace datakit;
using namespace Vexl::PCode;
using Vexl::RenderMethod;
using vexltest::Printed;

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
    // Off the static list, so its link can name the method it shares an effect with.
    static void Unlinked(RenderMethod* m) {
        for (RenderMethod** at = &Vexl::gRenderMethodList; *at; at = &(*at)->myLink)
            if (*at == m) {
                *at = m->myLink;
                break;
            }
        m->myLink = nullptr;
    }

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
    // The index count goes to the device as the vertex count, more than the buffer holds.
    EXPECT_EQ(vexltest::CountReports("RenderIndexedPrimitive call failed"), 0);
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
    // A restarted device starts from its defaults: the same distances reach it again.
    mView->EndView();
    RestartAfterLoss();
    mView->BeginView();
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(fogStates(), 2u);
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

// A selector parameter picks the computation; each computation runs its own segment.
TEST_F(PCodeTest, TheSelectorParameterPicksTheComputation) {
    EffectDescription e;
    e.computations = 2;
    e.techniques = {{0, {}, {FixedPass()}}, {1, {}, {FixedPass()}}};
    mDescriptions.push_back(EffectBuild(e));
    std::vector<uint32_t> program = Segment({Word(kRender, 2), 0});
    std::vector<uint32_t> second = Segment({Word(kRenderCounted, 2), 0});
    program.insert(program.end(), second.begin(), second.end());
    program.push_back(0);
    mPrograms.push_back(program);
    const char* names[] = {"Parameters", "Computation", nullptr};
    RenderMethod* m = new RenderMethod(mPrograms.back().data(), mDescriptions.back().data(), nullptr, names, 1);
    mMethods.push_back(m);
    m->mySelectorParameter = 1;
    RenderMethod::Construct(m, uint32_t(mDescriptions.back().size() * 4));
    Vexl::ComputationIndex which{1, 1};
    mCounts[0] = 6;
    mCounts[2] = 1;
    Instance in{m, {{4, mCounts}, {1, &which}}};
    D3D8Rec::Reset();
    m->Draw(&in);
    ASSERT_EQ(Count("DrawPrimitive"), 1u);
    EXPECT_EQ(D3D8Rec::Last("DrawPrimitive")->args[2], 2u);  // the counted draw of computation 1
    which.mIndex = 5;  // no such computation: reported, nothing drawn
    vexltest::Reports().clear();
    D3D8Rec::Reset();
    m->Draw(&in);
    EXPECT_EQ(Count("DrawPrimitive"), 0u);
    EXPECT_EQ(vexltest::Reports().size(), 1u);
}

// A method sharing another's effect uses the one object, made by whichever is built first.
TEST_F(PCodeTest, SharedEffectsAreMadeOnce) {
    RenderMethod* owner = Make({Segment({Word(kRender, 2), 0})}, {{0, {}, {FixedPass()}}}, kNames);
    RenderMethod::Destruct(owner);  // back to no effect
    Unlinked(owner);
    RenderMethod* sharer = new RenderMethod(owner->myPCode, nullptr, nullptr, kNames, 0);
    mMethods.push_back(sharer);
    Unlinked(sharer);
    sharer->myLink = owner;
    RenderMethod::Construct(sharer, uint32_t(mDescriptions.back().size() * 4));
    ASSERT_NE(owner->myETT, nullptr);
    EXPECT_EQ(sharer->myETT, owner->myETT);
    RenderMethod::Construct(owner, uint32_t(mDescriptions.back().size() * 4));
    EXPECT_EQ(sharer->myETT, owner->myETT);
    sharer->myETT = nullptr;  // the owner's to free
    RenderMethod::Destruct(sharer);
    sharer->myLink = nullptr;
}

// From the second primitive of a run of one method, per-draw constants, state pointers and
// matrices become no-operations.
TEST_F(PCodeTest, BatchesDropTheRepeatedSetUp) {
    RenderMethod* m = Make({Segment({Word(2, 3), 0, 4, Word(10, 1), Word(12, 2), 0, Word(kRender, 2), 0})},
                           {{0, {}, {FixedPass()}}}, kNames);
    Instance a{m, {}}, b{m, {}};
    RenderMethod::PrepareBatch(&a, 0);
    RenderMethod::PrepareBatch(&b, 0);
    EXPECT_EQ(OpcodeOf(m->myPCode[3]), 2u);
    RenderMethod::PrepareBatch(&b, 1);
    EXPECT_EQ(m->myPCode[3], Word(kNop, 3));
    EXPECT_EQ(m->myPCode[6], Word(kNop, 1));
    EXPECT_EQ(m->myPCode[7], Word(kNop, 2));
}

// Methods with static geometry: the program seen from a size word is their stream block, and
// they share no effect, so building them makes the buffers the program names.
class StreamTest : public PCodeTest {
protected:
    RenderMethod* MakeStatic(std::vector<std::vector<uint32_t>> segments, uint32_t computations,
                             std::vector<EffectTechnique> techniques, const char** names,
                             std::vector<uint32_t> declaration = {}) {
        EffectDescription e;
        e.computations = computations;
        e.declaration = declaration;
        e.techniques = techniques;
        mDescriptions.push_back(EffectBuild(e));
        std::vector<uint32_t> block = {0};
        for (const auto& s : segments) block.insert(block.end(), s.begin(), s.end());
        block.push_back(0);
        block[0] = uint32_t(block.size() * 4);
        mPrograms.push_back(block);
        RenderMethod* m =
            new RenderMethod(mPrograms.back().data() + 1, mDescriptions.back().data(), nullptr, names, 0);
        Unlinked(m);
        m->myStreamBlock = mPrograms.back().data();
        RenderMethod::Construct(m, uint32_t(mDescriptions.back().size() * 4));
        mStatic.push_back(m);
        return m;
    }
    void TearDown() override {
        for (RenderMethod* m : mStatic) {
            RenderMethod::Destruct(m);
            delete m;
        }
        PCodeTest::TearDown();
    }
    static std::vector<uint32_t> Stream(const void* data, uint32_t vertices, int32_t instances) {
        return {Word(Vexl::PCode::kSetStream, 11), 0, 16, kPositionColour, kNone, kNone,
                uint32_t(uintptr_t(data)), vertices, uint32_t(instances), 0, kNone};
    }
    std::vector<RenderMethod*> mStatic;
};

TEST_F(StreamTest, InstancesOfAStaticStreamHaveABufferEachOrShareOne) {
    std::vector<uint32_t> data(3 * 3 * 4 + 3, 0);  // three instances of three vertices, then dirty flags
    for (int32_t n : {3, -3}) {
        std::vector<uint32_t> body = {kNopWord};
        std::vector<uint32_t> stream = Stream(data.data(), 3, n);
        body.insert(body.end(), stream.begin(), stream.end());
        body.insert(body.end(), {Word(kRender, 2), 0});
        RenderMethod* s = MakeStatic({Segment(body)}, 1, {{0, {}, {FixedPass()}}}, kNames);
        auto* table = reinterpret_cast<Vexl::VexlInternal::JumpTableEntry*>(uintptr_t(s->myPCode[kStreamAt + 4]));
        ASSERT_NE(table, nullptr);
        if (n > 0) {
            EXPECT_NE(table[0].mpBuffer, table[1].mpBuffer);
            EXPECT_NE(table[1].mpBuffer, table[2].mpBuffer);
        } else {
            EXPECT_EQ(table[0].mpBuffer, table[1].mpBuffer);
            EXPECT_EQ(table[0].mpBuffer, table[2].mpBuffer);
        }
        Vexl::gCurrentModelInstance = 2;
        mCounts[2] = 1;
        Instance in{s, {{4, mCounts}}};
        s->Draw(&in);
        EXPECT_EQ(RenderControl::GetStreamCacheEntry(0), table[2].mpBuffer) << n;
        Vexl::gCurrentModelInstance = 0;

        // Re-upload touches only instances marked dirty, and clears the mark.
        D3D8Rec::Reset();
        Vexl::VariableSlot params[2] = {{4, mCounts}, {0, data.data()}};
        Instance re{s, {params[0], params[1]}};
        s->ReuploadStreams(&re);
        EXPECT_EQ(Count("VertexBuffer.Lock"), 0u);
        const size_t flag = n > 0 ? 36 : 12;  // after all instances' vertices, or after the one set
        data[flag] = 1;                       // instance 0's
        s->ReuploadStreams(&re);
        EXPECT_EQ(Count("VertexBuffer.Lock"), 1u);
        EXPECT_EQ(data[flag], 0u);
    }
}

// A model's morph command has its instances upload their changed vertices; other commands do not.
TEST_F(StreamTest, OnlyTheMorphCommandReuploadsAModelsStreams) {
    std::vector<uint32_t> data(3 * 4 + 1, 0);  // three vertices, then the dirty flag
    std::vector<uint32_t> body = {kNopWord};
    std::vector<uint32_t> stream = Stream(data.data(), 3, 1);
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(kRender, 2), 0});
    RenderMethod* s = MakeStatic({Segment(body)}, 1, {{0, {}, {FixedPass()}}}, kNames);
    Vexl::VariableSlot params[2] = {{4, mCounts}, {0, data.data()}};
    Instance in{s, {params[0], params[1]}};
    std::vector<uint32_t> list = {0x10, 0, 2, 0xFFFF, uint32_t(uintptr_t(&in)), 0x0};
    Vexl::Model model;
    model.mpDrawList = list.data();
    for (const char* command : {"ClearMorph", "PreMorph", "Morph"}) {
        data[12] = 1;
        D3D8Rec::Reset();
        model.ReuploadMorphedStreams(command);
        EXPECT_EQ(Count("VertexBuffer.Lock"), std::strcmp(command, "Morph") == 0 ? 1u : 0u) << command;
    }
    EXPECT_EQ(data[12], 0u);
}

// Baking lights: a static stream's buffer gets the lit colours while its data in memory keeps
// its own; a stream without normals stops the walk after the streams before it were lit.
TEST_F(StreamTest, PreLightingLightsBuffersUntilAStreamLacksNormals) {
    const uint32_t kLit = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE;
    struct Vertex {
        float x, y, z, nx, ny, nz;
        uint32_t colour;
    };
    std::vector<Vertex> lit = {{0, 0, 0, 0, 0, 1, 0xFF808080u}, {1, 0, 0, 0, 0, -1, 0xFF808080u}};
    std::vector<uint32_t> plain(2 * 4, 0);
    auto stream = [](const void* data, uint32_t stream, uint32_t stride, uint32_t format) {
        return std::vector<uint32_t>{Word(Vexl::PCode::kSetStream, 11), stream, stride, format, kNone, kNone,
                                     uint32_t(uintptr_t(data)), 2, 1, 0, kNone};
    };
    Vexl::LightBlock lights{};
    lights.mDirectionX[1] = lights.mDirectionX[2] = 1;  // black lights with some direction
    lights.mDirectionZ[0] = 1;
    for (float& c : lights.mColour[0]) c = 1.0f;
    // The buffer's colours after baking, and the walk's answer.
    auto bake = [&](bool withPlain, bool* ok) {
        std::vector<uint32_t> body = {kNopWord};
        std::vector<uint32_t> a = stream(lit.data(), 0, sizeof(Vertex), kLit);
        body.insert(body.end(), a.begin(), a.end());
        if (withPlain) {
            std::vector<uint32_t> b = stream(plain.data(), 1, 16, kPositionColour);
            body.insert(body.end(), b.begin(), b.end());
        }
        body.insert(body.end(), {Word(kRender, 2), 0});
        RenderMethod* m = MakeStatic({Segment(body)}, 1, {{0, {}, {FixedPass()}}}, kNames);
        auto* table = reinterpret_cast<Vexl::VexlInternal::JumpTableEntry*>(uintptr_t(m->myPCode[kStreamAt + 4]));
        Instance in{m, {{4, mCounts}}};
        Vexl::gCurrentModelInstance = 0;
        *ok = Vexl::Model::PreLightGeometry(&in, lights);
        uint8_t* bytes = nullptr;
        std::vector<uint32_t> colours;
        if (table && table[0].mpBuffer && table[0].mpBuffer->Lock(0, 2 * sizeof(Vertex), &bytes, 0)) {
            for (int v = 0; v < 2; ++v) colours.push_back(reinterpret_cast<Vertex*>(bytes)[v].colour);
            table[0].mpBuffer->Unlock();
        }
        return colours;
    };
    bool ok = false;
    // Facing the light it keeps its colour; facing away the light adds only its alpha.
    EXPECT_EQ(bake(false, &ok), (std::vector<uint32_t>{0xFF808080u, 0xFF000000u}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(lit[1].colour, 0xFF808080u) << "the data in memory keeps its colours";
    vexltest::Reports().clear();
    EXPECT_EQ(bake(true, &ok), (std::vector<uint32_t>{0xFF808080u, 0xFF000000u}));
    EXPECT_FALSE(ok);
    EXPECT_EQ(vexltest::CountReports("Vexl Assert -- Model::PreLight may only be called on interleaved data\n"), 1);
}

// The other computations' techniques share the first one's buffers while their vertex
// processing matches. Here the card transforms in hardware but runs shaders in software, so a
// shader technique after a fixed-function one gets copies, per instance and of the skinned
// stream, that differ only in the software-processing bit; the skinning copy stays shared.
TEST_F(StreamTest, ATechniqueNeedingTheOtherVertexProcessingGetsCopiesElseShares) {
    ASSERT_TRUE(Vexl::RenderContextExtension::HasHardwareTransformAndLight());
    ASSERT_FALSE(Vexl::RenderContextExtension::HasHardwareVertexShaders());
    std::vector<uint32_t> data(2 * 3 * 4 + 2, 0);  // two instances of three vertices, then dirty flags
    std::vector<uint32_t> skin(3 * 4 + 1, 0);      // three positions with their palette entries
    std::vector<uint32_t> body = {kNopWord};
    std::vector<uint32_t> stream = Stream(data.data(), 3, 2);
    body.insert(body.end(), stream.begin(), stream.end());
    body.insert(body.end(), {Word(Vexl::PCode::kSetSkinnedStream, 11), 0, 16, D3DFVF_XYZ, kNone, kNone,
                             uint32_t(uintptr_t(skin.data())), 3, 1, 0, kNone, Word(kRender, 2), 0});
    std::vector<uint32_t> fixed = Segment(body), shader = Segment(body);
    shader[1] = 0;
    const EffectPass shaderPass = {{EffectVertexShader(EffectColourVertexShader()),
                                    EffectPixelShader(EffectColourPixelShader()), EffectBlend(BlendRecord())}};
    const uint32_t kSkinAt = kStreamAt + 11;
    auto buffer = [](uint32_t* segment, uint32_t at, int k) {
        return k < 0 ? reinterpret_cast<Vexl::VertexBuffer*>(uintptr_t(segment[at + 4]))
                     : reinterpret_cast<Vexl::VexlInternal::JumpTableEntry*>(uintptr_t(segment[at + 4]))[k].mpBuffer;
    };
    for (bool copies : {false, true}) {
        SCOPED_TRACE(copies ? "shader after fixed function" : "two fixed-function techniques");
        vexltest::Reports().clear();
        RenderMethod* m = MakeStatic({fixed, copies ? shader : fixed}, 2,
                                     {{0, {}, {FixedPass()}}, {1, {}, {copies ? shaderPass : FixedPass()}}}, kNames,
                                     EffectColourDeclaration());
        ASSERT_EQ(m->myETT->GetSelectedTechniqueIndex(1), 1);
        uint32_t* first = m->myPCodeToUse[0];
        uint32_t* other = m->myPCodeToUse[1];
        ASSERT_NE(first, other);
        for (uint32_t at : {kStreamAt, kSkinAt}) {
            EXPECT_EQ(other[at + 9] == 1, copies) << at;  // the created flag
            EXPECT_EQ(other[at + 4] != first[at + 4], copies) << at;
        }
        for (int k : {0, 1, -1}) {
            Vexl::VertexBuffer* mine = buffer(other, k < 0 ? kSkinAt : kStreamAt, k);
            Vexl::VertexBuffer* theirs = buffer(first, k < 0 ? kSkinAt : kStreamAt, k);
            ASSERT_NE(mine, nullptr);
            EXPECT_EQ(mine == theirs, !copies) << k;
            EXPECT_EQ(mine->GetUsage() ^ theirs->GetUsage(), copies ? uint32_t(D3DUSAGE_SOFTWAREPROCESSING) : 0u) << k;
            EXPECT_EQ(mine->GetLength(), theirs->GetLength()) << k;
        }
        EXPECT_EQ(other[kSkinAt + 10], first[kSkinAt + 10]);
        // Each buffer and table goes once.
        RenderMethod::Destruct(m);
        EXPECT_EQ(vexltest::LiveBlocksNamed("VexlInternal::JumpTableEntry"), 0);
        EXPECT_TRUE(vexltest::Reports().empty()) << vexltest::Reports().front();
    }
}

TEST_F(StreamTest, FallbacksMustAllBeIndexedOrNone) {
    std::vector<uint16_t> indices = {0, 1, 2};
    std::vector<uint32_t> plain = Segment({Word(kRender, 2), 0});
    std::vector<uint32_t> indexed =
        Segment({Word(Vexl::PCode::kSetIndexBuffer, 6), 2, 0, kNone, uint32_t(uintptr_t(indices.data())), 3,
                 Word(kRenderIndexed, 2), 0});
    vexltest::Reports().clear();
    MakeStatic({plain, indexed}, 2, {{0, {}, {FixedPass()}}, {1, {}, {FixedPass()}}}, kNames);
    EXPECT_EQ(vexltest::CountReports("Error -- Technique fallbacks must all be indexed or none indexed\n"), 1);
}

// Bones blended into the palette, transposed for the processor, applied to a skinned stream.
TEST_F(StreamTest, SkinnedStreamsAreTransformedByTheirPaletteMatrices) {
    // Bones in register layout: translations in elements 3, 7 and 11.
    alignas(16) float bones[2][16] = {};
    for (int b = 0; b < 2; ++b)
        for (int d = 0; d < 4; ++d) bones[b][d * 5] = 1.0f;
    bones[0][3] = 1.0f;   // bone 0 moves x by 1
    bones[1][7] = 2.0f;   // bone 1 moves y by 2
    // Entry 0 blends both bones half and half; entries 1 and 2 copy bone 0 and bone 1.
    auto weight = [](float w, uint32_t bone) {
        uint32_t bits;
        std::memcpy(&bits, &w, 4);
        return (bits & ~0xFFu) | bone;
    };
    uint32_t table[3][4] = {{weight(0.5f, 0), weight(0.5f, 1), 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}};
    // Three vertices: position and palette index.
    alignas(16) float vertices[3][4] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 5, 0}};
    uint32_t index[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) std::memcpy(&vertices[i][3], &index[i], 4);
    std::vector<uint32_t> body = {kNopWord, Word(Vexl::PCode::kSetMatrixPalette, 4), 1, 0, 2,
                                  Word(Vexl::PCode::kBuildSkinningPalette, 3), 0, 12,
                                  Word(Vexl::PCode::kSetSkinnedStream, 11), 0, 16, D3DFVF_XYZ, kNone, kNone,
                                  uint32_t(uintptr_t(vertices)), 3, 1, 0, kNone, Word(kRenderCounted, 2), 0};
    const char* names[] = {"Parameters", "Blends", "Bones", "Skin", nullptr};
    RenderMethod* m = MakeStatic({Segment(body)}, 1, {{0, {}, {FixedPass()}}}, names);
    mCounts[0] = 3;
    Instance in{m, {{4, mCounts}, {3, table}, {2, bones}}};
    m->Draw(&in);
    auto* buffer = reinterpret_cast<Vexl::SkinnedVertexBuffer*>(uintptr_t(m->myPCode[3 + 1 + 4 + 3 + 4]));
    ASSERT_NE(buffer, nullptr);
    uint8_t* out = nullptr;
    ASSERT_TRUE(buffer->VertexBuffer::Lock(0, 48, &out, D3DLOCK_READONLY));
    float got[3][3];
    uint32_t after[3];
    for (int i = 0; i < 3; ++i) {
        std::memcpy(got[i], out + 16 * i, 12);
        std::memcpy(&after[i], out + 16 * i + 12, 4);
    }
    buffer->Unlock();
    // Three components written: the word after each position keeps what the vertex held.
    EXPECT_EQ(after[1], 1u);
    EXPECT_EQ(after[2], 2u);
    EXPECT_NEAR(got[0][0], 0.5f, 1e-5f);  // half of each bone
    EXPECT_NEAR(got[0][1], 1.0f, 1e-5f);
    EXPECT_EQ(got[1][0], 2.0f);  // bone 0: x + 1
    EXPECT_EQ(got[1][1], 1.0f);
    EXPECT_EQ(got[2][1], 2.0f);  // bone 1: y + 2
    EXPECT_EQ(got[2][2], 5.0f);
    EXPECT_EQ(Count("DrawPrimitive"), 1u);

    // A position stream of stride 12 cannot hold what skinning writes: reported per vertex.
    m->myPCode[3 + 1 + 4 + 3 + 2] = 12;
    vexltest::Reports().clear();
    m->Draw(&in);
    EXPECT_EQ(vexltest::CountReports("Vexl failed skinned sanity check\n"), 3);
}

// Seven palette entries (two of three bones, one of two, four copies) against a double
// reference that uses the weights with their index bits in place.
TEST_F(PCodeTest, PalettesBlendTheirBonesByWeight) {
    alignas(16) float bones[5][16];
    for (int b = 0; b < 5; ++b)
        for (int e = 0; e < 16; ++e) bones[b][e] = float(b * 16 + e) * 0.25f - 3.0f;
    auto weight = [](float w, uint32_t bone) {
        uint32_t bits;
        std::memcpy(&bits, &w, 4);
        return (bits & ~0xFFu) | bone;
    };
    uint32_t table[7][4] = {{weight(0.2f, 0), weight(0.3f, 1), weight(0.5f, 2), 0},
                            {weight(0.6f, 4), weight(0.1f, 3), weight(0.3f, 0), 0},
                            {weight(0.7f, 1), weight(0.3f, 2), 0, 0},
                            {3, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}, {2, 0, 0, 0}};
    std::vector<uint32_t> body = {kNopWord, Word(Vexl::PCode::kSetMatrixPalette, 4), 2, 1, 4,
                                  Word(Vexl::PCode::kSetPaletteConstants, 3), 8, 40, Word(kRender, 2), 0};
    const char* names[] = {"Parameters", "Blends", "Bones", nullptr};
    RenderMethod* m = Make({Segment(body)}, {{0, {}, {FixedPass()}}}, names);
    Instance in{m, {{4, mCounts}, {7, table}, {5, bones}}};
    D3D8Rec::Reset();
    m->Draw(&in);
    const D3D8CallRecord* upload = D3D8Rec::Last("SetVertexShaderConstant");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->args[0], 8u);
    EXPECT_EQ(upload->args[2], 28u);  // 7 matrices, not the 10 the register count allows
    const float* palette = reinterpret_cast<const float*>(uintptr_t(upload->args[1]));
    for (int i = 0; i < 7; ++i) {
        const int weights = i < 2 ? 3 : i < 3 ? 2 : 1;
        for (int e = 0; e < 16; ++e) {
            double want = 0;
            if (weights == 1) {
                want = bones[table[i][0] & 0xFF][e];
            } else {
                for (int w = 0; w < weights; ++w) {
                    float f;
                    std::memcpy(&f, &table[i][w], 4);
                    want += double(f) * bones[table[i][w] & 0xFF][e];
                }
            }
            EXPECT_NEAR(palette[i * 16 + e], want, 1e-4) << i << " " << e;
        }
    }
}

}  // namespace pcode_test
