#include "vexl/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cmn/tarn/shape.h"
#include "port/d3d8/recorder.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/shape.h"
#include "tools/datakit/lib/effect.h"
#include "tools/datakit/lib/model.h"
#include "vexl/buffermanager.h"
#include "vexl/constructors.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/ettobject.h"
#include "vexl/pcode.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace model_test {

using namespace vexltest;
using Vexl::Model;
using Vexl::ModelPart;
using Vexl::ModelVariable;
using Vexl::RenderMethod;

}  // namespace model_test

namespace model_test {

uint32_t W(const void* p) { return (uint32_t)(uintptr_t)p; }

// Test instances: the method word, then an id the draw log shows.
struct Instance {
    RenderMethod* method;
    int32_t id;
};

struct Drawn {
    int id;
    Vexl::Transform model;
};
std::vector<Drawn>& DrawLog() {
    static std::vector<Drawn> log;
    return log;
}
void LogDraw(RenderMethod*, void* instance) {
    DrawLog().push_back({static_cast<Instance*>(instance)->id, Vexl::ViewPort::gpModelMatrix});
}
std::vector<int> DrawnIds() {
    std::vector<int> ids;
    for (const Drawn& d : DrawLog()) ids.push_back(d.id);
    return ids;
}
std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}
void LogHook(Model*, const char* name) { HookLog().push_back(name); }

// Methods: one that validates, one whose only technique cannot run here.
struct Methods {
    Methods() {
        effect.numTechniques = 1;
        effect.valid = &invalid;
        bad.myETT = reinterpret_cast<Vexl::ETTObject*>(&effect);
    }
    RenderMethod good{}, bad{};
    vexltest::EffectWords effect{};
    uint8_t invalid = 0;
};

class ModelTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        DrawLog().clear();
        HookLog().clear();
        RenderMethod::SetDrawObserver(LogDraw);
        RenderMethod::SetHookObserver(LogHook);
        for (int i = 0; i < 8; ++i) inst[i] = {i == 2 ? &m.bad : &m.good, i};
    }
    void TearDown() override {
        RenderMethod::SetDrawObserver(nullptr);
        RenderMethod::SetHookObserver(nullptr);
        Env::TearDown();
    }
    uint32_t Call(int i) { return W(&inst[i]); }

    // Group 0: calls 0, 1, 2 (2 fails validation); group 1: call 3; group 2: calls 4, 5; end.
    std::vector<uint32_t> ThreeGroups() {
        return {0x10, 0, 6, 0xFFFF, Call(0), 0xFFFF, Call(1), 0xFFFF, Call(2),
                0x11, 0, 2, 0xFFFF, Call(3),
                0x12, 0, 4, 0xFFFF, Call(4), 0xFFFF, Call(5),
                0x05};
    }
    // A model with the parts "opaque" and "alpha1", all shown.
    void MakeParted(Model* model, std::vector<uint32_t>* list) {
        model->mpDrawList = list->data();
        model->mNumParts = 2;
        model->mpPartNames = partNames;
        model->mpPartStates = states;
        model->mVisible = 1;
    }

    Methods m;
    Instance inst[8];
    const char* partNames[2] = {"opaque", "alpha1"};
    uint32_t states[3] = {1u << 16, 1u << 16, 1u << 16};
};

TEST_F(ModelTest, PreparingDropsFailedCallsShrinksTheCountAndIsDoneOnce) {
    std::vector<uint32_t> list = ThreeGroups();
    Model model;
    model.mpDrawList = list.data();
    model.PrepareDrawList();
    const uint32_t mark = 0xFFFF | Model::kPrepared;
    std::vector<uint32_t> want = {0x10, 0, 4, mark, Call(0), mark, Call(1),
                                  0x11, 0, 2, mark, Call(3),
                                  0x12, 0, 4, mark, Call(4), mark, Call(5),
                                  0x05};
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.begin() + want.size()), want);

    std::vector<uint32_t> once = list;
    model.PrepareDrawList();
    EXPECT_EQ(list, once);
}

TEST_F(ModelTest, LoaderConstructionPreparesTheRecordInPlace) {
    std::vector<uint32_t> list = ThreeGroups();
    Model model;
    model.mpDrawList = list.data();
    Model::LoaderConstruct(&model, nullptr);
    EXPECT_EQ(list[2], 4u);
}

TEST_F(ModelTest, AHiddenPartSkipsItsGroupOnly) {
    std::vector<uint32_t> list = ThreeGroups();
    Model model;
    MakeParted(&model, &list);
    model.PrepareDrawList();
    uint32_t* alpha1 = model.FindPart("alpha1");
    ASSERT_EQ(alpha1, &states[2]);
    EXPECT_EQ(model.FindPart("opaque"), &states[1]);
    EXPECT_EQ(model.FindPart("nothing"), nullptr);

    ModelPart::Hide(alpha1);
    model.Draw(Vexl::Transform());
    EXPECT_EQ(DrawnIds(), (std::vector<int>{0, 1, 3}));

    DrawLog().clear();
    ModelPart::Show(alpha1);
    ModelPart::Hide(&states[0]);
    model.Draw(Vexl::Transform());
    EXPECT_EQ(DrawnIds(), (std::vector<int>{3, 4, 5}));
}

TEST_F(ModelTest, PreDrawAssignmentsRunAndTheSlotAndBoundsAreHandedOn) {
    std::vector<uint32_t> list = {0x10, 0, 2, 0xFFFF, Call(0), 0x0};
    uint32_t target[2] = {0, 0};
    uint32_t assignments[] = {2, W(&target[0]), 7, W(&target[1]), 9};
    Model model;
    model.mpDrawList = list.data();
    model.mpPreDraw = assignments;
    model.mVisible = 1;
    model.mTextureSlot = 3;
    float a[3] = {2, 3, 4}, b[3] = {5, 5, 5};
    std::memcpy(model.mBoundA, a, sizeof(a));
    std::memcpy(model.mBoundB, b, sizeof(b));
    model.Draw(Vexl::Transform());
    EXPECT_EQ(target[0], 7u);
    EXPECT_EQ(target[1], 9u);
    EXPECT_EQ(Vexl::gCurrentTextureSlot, 3u);
    EXPECT_EQ(Vexl::gModelBoundsMatrix[0], 2.0f);
    EXPECT_EQ(Vexl::gModelBoundsMatrix[10], 4.0f);
    EXPECT_EQ(Vexl::gModelBoundsMatrix[12], 3.0f);
    EXPECT_EQ(Vexl::gModelBoundsMatrix[14], 1.0f);
}

TEST_F(ModelTest, ChildrenDrawInTheirThreeModesAndNotWithAHiddenParent) {
    std::vector<uint32_t> lists[4];
    Model parent, child[3];
    Model* all[4] = {&parent, &child[0], &child[1], &child[2]};
    for (int i = 0; i < 4; ++i) {
        lists[i] = {0x10, 0, 2, 0xFFFF, Call(i), 0x0};
        all[i]->mpDrawList = lists[i].data();
        all[i]->mVisible = 1;
    }
    const char* names[3] = {"with", "own", "after"};
    for (int i = 0; i < 3; ++i) {
        child[i].mpName = names[i];
        child[i].mMatrix = Vexl::Transform(0.0f, (float)(i + 1), 0.0f);
    }
    EXPECT_TRUE(parent.AddChild(&child[0]));
    EXPECT_TRUE(parent.AddChildAbsolute(&child[1]));
    EXPECT_TRUE(parent.AddChildRelative(&child[2]));
    Vexl::Transform world(2.0f, 2.0f, 2.0f, 1.0f);
    parent.Draw(world);
    ASSERT_EQ(DrawnIds(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(DrawLog()[1].model[13], 0.0f);  // the parent's matrix
    EXPECT_EQ(DrawLog()[1].model[0], 2.0f);
    EXPECT_EQ(DrawLog()[2].model[13], 2.0f);  // its own
    EXPECT_EQ(DrawLog()[2].model[0], 1.0f);
    EXPECT_EQ(DrawLog()[3].model[13], 3.0f);  // the parent's, then its own
    EXPECT_EQ(DrawLog()[3].model[0], 2.0f);

    DrawLog().clear();
    parent.Hide();
    parent.Draw(world);
    EXPECT_TRUE(DrawLog().empty());
}

TEST_F(ModelTest, ChildListsAreSearchedFirstRelativeAbsoluteAndALinkedModelIsRefused) {
    Model parent, a, b, c, other;
    a.mpName = "x";
    b.mpName = "x";
    c.mpName = "x";
    ASSERT_TRUE(parent.AddChildAbsolute(&a));
    ASSERT_TRUE(parent.AddChildRelative(&b));
    ASSERT_TRUE(parent.AddChild(&c));
    other.mpName = "o";
    ASSERT_TRUE(parent.AddChild(&other));  // c is now other's sibling
    EXPECT_FALSE(parent.AddChildAbsolute(&other));

    EXPECT_EQ(parent.FindChild("x"), &c);
    EXPECT_EQ(parent.RemoveChild("x"), &c);
    EXPECT_EQ(parent.FindChild("x"), &b);
    EXPECT_EQ(parent.RemoveChild("x"), &b);
    EXPECT_EQ(parent.RemoveChild("x"), &a);
    EXPECT_EQ(parent.RemoveChild("x"), nullptr);
    EXPECT_EQ(parent.FindChild("o"), &other);
}

TEST_F(ModelTest, VariableRangesBoundExactlyTheMatchingEntries) {
    ModelVariable table[5] = {{"ComputationIndex::MirrorIdx", 0, 1, 1, nullptr},
                              {"GifState::a", ModelVariable::kStateArray, 0, 1, nullptr},
                              {"GifState::b", ModelVariable::kStateArray, 2, 1, nullptr},
                              {"GifState::c", ModelVariable::kStateArray, 0, 1, nullptr},
                              {"Other", 0, 0, 1, nullptr}};
    Model model;
    model.mpVariables = table;
    model.mNumVariables = 5;
    EXPECT_EQ(model.FindVariablesBegin("GifState::"), &table[1]);
    EXPECT_EQ(model.FindVariablesEnd("GifState::"), &table[4]);
    EXPECT_EQ(model.FindVariablesBegin("Nope"), table + 5);
    EXPECT_EQ(model.FindVariablesEnd("Nope"), table + 5);
    EXPECT_TRUE(table[0].IsSettable());
    EXPECT_FALSE(table[1].IsSettable());
    EXPECT_TRUE(table[2].IsSettable());
}

// A bank: "ab" by long name, "cd" by a blank-padded directory name, "ef" whose long name is
// too long to count; with room, textures can be made from the shapes.
std::vector<uint8_t> MakeBank(bool room = false) {
    std::vector<datakit::ShapeSpec> shapes(3);
    for (datakit::ShapeSpec& s : shapes) s.hasStampack = room;
    shapes[0].name = "zzzz";
    shapes[0].hasLongName = true;
    shapes[0].longName = "ab";
    shapes[1].name = "cd  ";
    shapes[2].name = "ef";
    shapes[2].hasLongName = true;
    shapes[2].longName = "longer";
    datakit::Bytes bank;
    std::string error;
    EXPECT_TRUE(datakit::ShapeBankBuild(shapes, datakit::ShapeBankOptions(), &bank, &error)) << error;
    return bank;
}

TEST_F(ModelTest, RobustShapeLocateUsesShortLongNamesElseTheDirectoryName) {
    std::vector<uint8_t> bank = MakeBank();
    EXPECT_EQ(Model::RobustShapeLocate(bank.data(), "ab"), SHAPE_pointer(bank.data(), 0));
    EXPECT_EQ(Model::RobustShapeLocate(bank.data(), "cd"), SHAPE_pointer(bank.data(), 1));
    EXPECT_EQ(Model::RobustShapeLocate(bank.data(), "ef"), SHAPE_pointer(bank.data(), 2));
    EXPECT_EQ(Model::RobustShapeLocate(bank.data(), "zzzz"), nullptr);
    EXPECT_EQ(Model::RobustShapeLocate(bank.data(), "long"), nullptr);
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Model::RobustShapeLocate(bank.data(), "abcde"), nullptr);
    EXPECT_EQ(CountReports("INTERNAL ERROR: RobustShapeLocate - \n    Buffer overflow while querying shape name.\n"),
              1);
}

// The morphable field "pos": float rows (id 10: 2 rows of 8 bytes, double-buffered, copies 16
// bytes apart, two copies) and byte rows (id 20: 2 rows of 4 bytes, one buffer).
struct MorphFixture {
    MorphFixture() {
        for (int i = 0; i < 12; ++i) floats[i] = 1.0f;  // rest copy, copy 0, copy 1
        bytes[16] = 250;
        bytes[20] = 10;
        fields = {0,
                  W("pos"), 2,
                  10, 2u | ((8u * 2 + 1) << 16), 16, W(floats + 4),
                  20, 2u | ((4u * 2) << 16), 8, W(bytes + 8),
                  0};
    }
    float floats[16] = {};  // rest (4), copy 0 (4), copy 1 (4), dirty words
    uint8_t bytes[32] = {};  // rest (8), base (8), copy 1 (8), dirty words
    std::vector<uint32_t> fields;
};

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

TEST_F(ModelTest, MorphAddsWeightedPacketsAndReportsWhatItCannotUse) {
    MorphFixture f;
    float weights[2] = {0.5f, 2.0f};
    const char* targetNames[2] = {"smile", "frown"};
    // Field "pos": target 1 (weight 2) with a float packet (id 10, 2 rows of 2 floats at byte 0),
    // a byte packet (id 20, 2 rows of 1 byte) and a packet whose length does not match.
    std::vector<uint32_t> data = {
        2,
        W("pos"), 1,
        1, 3,
        (16u) | (0u << 28) | (2u << 30), 2, 0, 10, FloatBits(1.0f), FloatBits(2.0f), FloatBits(3.0f), FloatBits(4.0f),
        (2u) | (1u << 28) | (1u << 30), 2, 0, 20, 0x00000303u,
        (4u) | (0u << 28) | (1u << 30), 1, 0, 10, FloatBits(9.0f),
        W("nowhere"), 1,
        0, 1,
        (4u) | (1u << 30), 1, 0, 99, FloatBits(1.0f)};
    std::vector<uint8_t> morphBlock(16 + data.size() * 4);
    Vexl::Morph* morph = reinterpret_cast<Vexl::Morph*>(morphBlock.data());
    morph->mTargetCount = 2;
    morph->mpTargetNames = targetNames;
    morph->mpWeights = weights;
    std::memcpy(morph->mData, data.data(), data.size() * 4);

    Model model;
    model.mpMorphableFields = f.fields.data();
    model.mNumBufferCopies = 2;
    model.mTextureSlot = 1;

    model.Call("Morph");
    EXPECT_NE(Printed().find("not linked with a Morph"), std::string::npos);
    Printed().clear();

    model.Link(morph);
    model.Call("Morph");
    // Copy 1 (slot 1) of the float rows: row 0 gets +2, +4; row 1 +6, +8.
    EXPECT_EQ(f.floats[8], 3.0f);
    EXPECT_EQ(f.floats[9], 5.0f);
    EXPECT_EQ(f.floats[10], 7.0f);
    EXPECT_EQ(f.floats[11], 9.0f);
    EXPECT_EQ(f.floats[4], 1.0f);  // copy 0 untouched
    uint32_t dirty;
    std::memcpy(&dirty, &f.floats[12 + 1], 4);
    EXPECT_EQ(dirty & 1, 1u);
    // Bytes add modulo 256.
    EXPECT_EQ(f.bytes[16], (uint8_t)(250 + 6));
    EXPECT_EQ(f.bytes[20], 16);
    EXPECT_NE(Printed().find("Morph has mismatched packet length 1 versus 2 for packet 10.\n"), std::string::npos);
    EXPECT_NE(Printed().find("Morphable field 'nowhere' not found; morph ignored.\n"), std::string::npos);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"PreMorph", "Morph", "PreMorph", "Morph"}));

    model.Call("ClearMorph");
    for (int i = 8; i < 12; ++i) EXPECT_EQ(f.floats[i], 1.0f) << i;

    EXPECT_STREQ(morph->GetTargetName(1), "frown");
    EXPECT_EQ(morph->GetTargetName(2), nullptr);
    EXPECT_EQ(morph->GetWeight(2), 0.0f);
    morph->SetWeight(2, 5.0f);
    morph->SetWeight(0, 0.25f);
    EXPECT_EQ(weights[0], 0.25f);
}

TEST_F(ModelTest, AModelMadeInCodeDrawsOneShownGroup) {
    Model model;
    EXPECT_TRUE(ModelPart::IsShown(model.mpPartStates));
    EXPECT_EQ(model.GetMatrix()->m[5], 1.0f);
    EXPECT_FALSE(model.IsVisible());
    std::vector<uint32_t> list = {0x10, 0, 2, 0xFFFF, Call(0), 0x0};
    model.mpDrawList = list.data();
    model.Show();
    model.DrawSelf();
    EXPECT_EQ(DrawnIds(), (std::vector<int>{0}));
}

}  // namespace model_test

namespace model_test {

// Models written by the data tool and loaded through the library's loader.
class ModelFileTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        mDevice = new Vexl::Device;
        ASSERT_TRUE(mDevice->Init());
        // Loaded methods build their effects on the device.
        mRc = mDevice->NewRenderContext();
        ASSERT_NE(mRc, nullptr);
        mRc->SetWindowMode(1);
        mRc->SetSize(64, 48);
        mRc->SetBackBufferDepth(32);
        mRc->SetZBufferDepth(16);
        ASSERT_EQ(mRc->SetupFrameBuffers(), 1u);
    }
    void TearDown() override {
        delete mLoader;
        delete mDevice;
        ModelTest::TearDown();
    }
    void Load(const std::vector<datakit::ModelSpec>& models) {
        std::string error;
        ASSERT_TRUE(datakit::ModelFileBuild(models, datakit::ElfOptions(), &mFile, &error)) << error;
        mLoader = new Vexl::DynamicLoader(mFile.data(), (uint32_t)mFile.size());
        ASSERT_FALSE(mLoader->IsRefused());
    }
    Model* Find(const char* name) {
        void* address = nullptr;
        EXPECT_TRUE(mLoader->GetAddr("Model", name, &address)) << name;
        return static_cast<Model*>(address);
    }
    // Vertex counts of the calls drawn, in order.
    std::vector<uint32_t> DrawnVertexCounts() {
        std::vector<uint32_t> counts;
        for (const Drawn& d : DrawLog()) counts.push_back((uint32_t)d.id);
        return counts;
    }

    Vexl::Device* mDevice = nullptr;
    Vexl::RenderContext* mRc = nullptr;
    Vexl::DynamicLoader* mLoader = nullptr;
    datakit::Bytes mFile;
};

TEST_F(ModelFileTest, AWrittenModelLoadsPreparedAndDrawsByPartState) {
    datakit::ModelSpec car = datakit::ModelDemo("car");
    datakit::ModelCall unusable = car.groups[0].calls[0];
    unusable.invalid = true;
    unusable.vertices.resize(6, unusable.vertices[0]);
    car.groups[0].calls.push_back(unusable);
    car.variables.push_back({"GifState::paint", ModelVariable::kStateArray, 1, {7, 8}});
    Load({car, datakit::ModelDemo("wheel")});

    Model* model = Find("car");
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->GetName(), "car");
    EXPECT_TRUE(model->IsVisible());
    EXPECT_EQ(model->mpDrawList[2], 2u);  // the unusable call is gone
    ASSERT_EQ(model->mNumVariables, 1u);
    EXPECT_EQ(static_cast<uint32_t*>(model->mpVariables[0].mpData)[1], 8u);
    EXPECT_TRUE(model->mpVariables[0].IsSettable());

    // The calls' first slot is "Parameters": the draw log shows vertex counts.
    RenderMethod::SetDrawObserver([](RenderMethod*, void* instance) {
        DrawLog().push_back({(int)*static_cast<uint32_t*>(Vexl::SlotsOf(instance)[0].mpData), {}});
    });
    model->Draw(Vexl::Transform());
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<uint32_t>{3, 4}));
    DrawLog().clear();
    ModelPart::Hide(model->FindPart("alpha1"));
    model->Draw(Vexl::Transform());
    EXPECT_EQ(DrawnVertexCounts(), (std::vector<uint32_t>{3}));
}

TEST_F(ModelFileTest, ChildrenTexturesAndMorphFieldsComeThroughTheFile) {
    datakit::ModelSpec car = datakit::ModelDemo("car");
    car.children = {"wheel"};
    datakit::ModelMorphPacket packet;
    packet.id = 4;
    packet.rows = 1;
    packet.rowBytes = 4;
    packet.copies = 2;
    float one = 1.0f;
    packet.rest.resize(4);
    std::memcpy(packet.rest.data(), &one, 4);
    car.morphFields.push_back({"pos", {packet}});
    car.bufferCopies = 2;
    // Target 0, weight 2, adds 3 to the packet's one float.
    datakit::ModelMorphData add;
    add.id = 4;
    add.rows = 1;
    add.data.resize(4);
    float three = 3.0f;
    std::memcpy(add.data.data(), &three, 4);
    car.morphs.push_back({"car_smile", {"smile"}, {2.0f}, {{"pos", {{0, {add}}}}}});
    Load({car, datakit::ModelDemo("wheel")});
    Model* model = Find("car");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->FindChild("wheel"), Find("wheel"));

    std::vector<uint8_t> bank = MakeBank();
    model->ApplyShapeBank(bank.data());
    ASSERT_NE(model->mpTextureBindings, nullptr);
    Vexl::TAR* tar = (Vexl::TAR*)(uintptr_t)model->mpTextureBindings[2];
    EXPECT_EQ(tar->GetShape(), SHAPE_pointer(bank.data(), 0));

    // The written packet adds 2 x 3 to copy 1; clearing takes the rest copy back.
    void* morph = nullptr;
    ASSERT_TRUE(mLoader->GetAddr("", "car_smile", &morph));
    EXPECT_STREQ(static_cast<Vexl::Morph*>(morph)->GetTargetName(0), "smile");
    model->Link(static_cast<Vexl::Morph*>(morph));
    model->mTextureSlot = 1;
    model->Call("Morph");
    float* base = (float*)(uintptr_t)model->mpMorphableFields[6];
    EXPECT_EQ(base[1], 7.0f);
    EXPECT_EQ(base[0], 1.0f);
    model->Call("ClearMorph");
    EXPECT_EQ(base[1], 1.0f);
}

}  // namespace model_test

namespace model_test {

// A window of 64 x 48 with one perspective view looking down -z from z = 3.
// A model symbol whose section ends before the record does is left unbuilt: building it would
// write the prepared draw list over the bytes beyond the file's data.
TEST_F(ModelFileTest, AModelRecordCutShortIsLeftUnbuilt) {
    datakit::ElfWriter w;
    int d = w.AddSection(".data");
    for (int i = 0; i < 8; ++i) w.AppendWord(d, 0xCDCDCDCD);
    w.AddSymbol("stub", "Model", d, 0, 32);
    std::string error;
    ASSERT_TRUE(w.Build(datakit::ElfOptions(), &mFile, &error)) << error;
    mLoader = new Vexl::DynamicLoader(mFile.data(), (uint32_t)mFile.size());
    ASSERT_FALSE(mLoader->IsRefused());
    EXPECT_NE(Printed().find("stub is too small for a Model (216 bytes)"), std::string::npos) << Printed();
    const uint32_t* words = static_cast<const uint32_t*>(static_cast<void*>(Find("stub")));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 0xCDCDCDCDu);  // untouched
}

// An object built in place must lie on a word: one at an odd offset is left unbuilt.
TEST_F(ModelFileTest, AnObjectOffAWordBoundaryIsLeftUnbuilt) {
    datakit::ElfWriter w;
    int d = w.AddSection(".data");
    for (int i = 0; i < 80; ++i) w.AppendWord(d, 0xCDCDCDCD);
    w.AddSymbol("odd", "Model", d, 2, 216);
    std::string error;
    ASSERT_TRUE(w.Build(datakit::ElfOptions(), &mFile, &error)) << error;
    mLoader = new Vexl::DynamicLoader(mFile.data(), (uint32_t)mFile.size());
    ASSERT_FALSE(mLoader->IsRefused());
    EXPECT_NE(Printed().find("odd lies off a word boundary for a Model, left unbuilt"), std::string::npos)
        << Printed();
    const uint8_t* bytes = static_cast<const uint8_t*>(static_cast<void*>(Find("odd")));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[0], 0xCD);  // untouched
}

// Objects are built over their bytes, so none may lie over another: a texture or a model laid
// over a render method would rewrite the method after it was checked. The later ones are left
// unbuilt and the method keeps its bytes; an object clear of it is built.
TEST_F(ModelFileTest, ObjectsLaidOverAnotherAreLeftUnbuilt) {
    const uint32_t methodBytes = (sizeof(RenderMethod) + 3) & ~3u;
    const uint32_t apart = methodBytes > 232 ? methodBytes : 232;
    datakit::ElfWriter w;
    int d = w.AddSection(".data");
    for (uint32_t i = 0; i < (apart + Constructors::kToolTARSize) / 4; ++i) w.AppendWord(d, 0);
    w.AddSymbol("method", "RenderMethod", d, 0, methodBytes);
    w.AddSymbol("over", "Vexl::TAR", d, 8, Constructors::kToolTARSize);
    w.AddSymbol("cover", "Model", d, 16, 216);
    w.AddSymbol("apart", "Vexl::TAR", d, apart, Constructors::kToolTARSize);
    std::string error;
    ASSERT_TRUE(w.Build(datakit::ElfOptions(), &mFile, &error)) << error;
    mLoader = new Vexl::DynamicLoader(mFile.data(), (uint32_t)mFile.size());
    ASSERT_FALSE(mLoader->IsRefused());
    EXPECT_NE(Printed().find("over overlaps another object, left unbuilt"), std::string::npos) << Printed();
    EXPECT_NE(Printed().find("cover overlaps another object, left unbuilt"), std::string::npos) << Printed();
    EXPECT_EQ(mLoader->GetNumObjects(), 2u);  // the method and the texture clear of it
    void* method = nullptr;
    ASSERT_TRUE(mLoader->GetAddr("RenderMethod", "method", &method));
    EXPECT_TRUE(RenderMethod::IsLoadedMethod(static_cast<RenderMethod*>(method)));
    EXPECT_EQ(static_cast<RenderMethod*>(method)->GetVariableCount(), 0u);
    const std::vector<uint8_t> zeros(methodBytes, 0);
    EXPECT_EQ(std::memcmp(method, zeros.data(), methodBytes), 0);  // untouched
}

// A hand-made model record "bad": 54 words at the section's start; then the given words at
// their byte offsets, each pointer word relocated against the section (its value the offset
// there).
struct RecordWord {
    uint32_t offset;
    uint32_t value;
    bool pointer;
};
void AddRecord(datakit::ElfWriter* w, int d) {
    for (int i = 0; i < 54; ++i) w->AppendWord(d, 0);
    w->AddSymbol("bad", "Model", d, 0, 216);
}
void FillRecord(datakit::ElfWriter* w, int d, const std::vector<RecordWord>& words) {
    for (const RecordWord& r : words) {
        std::memcpy(w->Data(d).data() + r.offset, &r.value, 4);
        if (r.pointer) w->AddRelocation(d, r.offset, Vexl::Elf::R_MIPS_32, w->SectionSymbol(d));
    }
}

// A draw list of one group holding one call whose instance word (relocated) is given; the
// record word that points to it.
std::vector<RecordWord> OneCallList(datakit::ElfWriter* w, int d, uint32_t instance) {
    const uint32_t kDrawList = 204;  // the model record's draw-list word
    uint32_t list = w->AppendWord(d, 1);
    w->AppendWord(d, 0);
    w->AppendWord(d, 2);
    w->AppendWord(d, 0xFFFF);
    uint32_t call = w->AppendWord(d, instance);
    w->AddRelocation(d, call, Vexl::Elf::R_MIPS_32, w->SectionSymbol(d));
    w->AppendWord(d, 0);
    return {{kDrawList, list, true}};
}

// Records whose addresses or walks leave the file are refused when the model is built: the
// model stays empty and hidden, and nothing outside the file is read or written.
TEST_F(ModelFileTest, ModelsThatLeaveTheirFileAreRefused) {
    static uint32_t victim;
    const uint32_t kPreDraw = 208, kDrawList = 204, kVariables = 0, kNumVariables = 4;
    struct Case {
        const char* name;
        std::function<std::vector<RecordWord>(datakit::ElfWriter*, int)> build;
        const char* why;
    };
    const Case cases[] = {
        {"pre-draw address not relocated",
         [](datakit::ElfWriter* w, int d) {
             uint32_t table = w->AppendWord(d, 1);
             w->AppendWord(d, W(&victim));  // an address of this process, written raw
             w->AppendWord(d, 7);
             return std::vector<RecordWord>{{kPreDraw, table, true}};
         },
         "a pre-draw address is no address"},
        {"pre-draw count past the section",
         [](datakit::ElfWriter* w, int d) {
             uint32_t table = w->AppendWord(d, 0x10000000);
             return std::vector<RecordWord>{{kPreDraw, table, true}};
         },
         "its pre-draw table runs past its section"},
        {"draw list without an end",
         [](datakit::ElfWriter* w, int d) {
             uint32_t list = w->AppendWord(d, 1);
             w->AppendWord(d, 0);
             w->AppendWord(d, 0);
             return std::vector<RecordWord>{{kDrawList, list, true}};
         },
         "its draw list runs past its section"},
        {"draw-list group miscounted",
         [](datakit::ElfWriter* w, int d) {
             uint32_t list = w->AppendWord(d, 1);
             w->AppendWord(d, 0);
             w->AppendWord(d, 40);
             w->AppendWord(d, 0);
             return std::vector<RecordWord>{{kDrawList, list, true}};
         },
         "a draw-list group miscounts its calls"},
        {"draw call's instance not relocated",
         [](datakit::ElfWriter* w, int d) {
             uint32_t list = w->AppendWord(d, 1);
             w->AppendWord(d, 0);
             w->AppendWord(d, 2);
             w->AppendWord(d, 0xFFFF);
             w->AppendWord(d, W(&victim));
             w->AppendWord(d, 0);
             return std::vector<RecordWord>{{kDrawList, list, true}};
         },
         "a draw call's instance lies outside the file"},
        {"draw call's instance off the word boundary",
         [](datakit::ElfWriter* w, int d) {
             uint32_t instance = w->AppendWord(d, 0);
             for (int i = 0; i < 31; ++i) w->AppendWord(d, 0);
             return OneCallList(w, d, instance + 2);
         },
         "a draw call's instance lies off a word boundary"},
        {"draw call's render method off the word boundary",
         [](datakit::ElfWriter* w, int d) {
             uint32_t method = w->AppendWord(d, 0);
             for (int i = 0; i < 31; ++i) w->AppendWord(d, 0);
             uint32_t instance = w->AppendWord(d, method + 1);
             w->AddRelocation(d, instance, Vexl::Elf::R_MIPS_32, w->SectionSymbol(d));
             for (int i = 0; i < 31; ++i) w->AppendWord(d, 0);
             return OneCallList(w, d, instance);
         },
         "a draw call's render method lies off a word boundary"},
        {"draw call's render method another kind of symbol",
         [](datakit::ElfWriter* w, int d) {
             // A matrix the library registers: an address, but no render method.
             uint32_t instance = w->AppendPointer(d, w->AddUndefined("Vexl::ViewPort::gpModelMatrix"));
             for (int i = 0; i < 31; ++i) w->AppendWord(d, 0);
             return OneCallList(w, d, instance);
         },
         "a draw call's render method is no render method"},
        {"draw call's render method plain data of the file",
         [](datakit::ElfWriter* w, int d) {
             // Eleven words that look like a method, with a raw "effect" word, but no method symbol.
             uint32_t method = w->AppendWord(d, 0);
             for (int i = 1; i < 11; ++i) w->AppendWord(d, i == 3 ? 0x27F00001u : 0);
             uint32_t instance = w->AppendWord(d, method);
             w->AddRelocation(d, instance, Vexl::Elf::R_MIPS_32, w->SectionSymbol(d));
             for (int i = 0; i < 31; ++i) w->AppendWord(d, 0);
             return OneCallList(w, d, instance);
         },
         "a draw call's render method is no render method"},
        {"draw list off the word boundary",
         [](datakit::ElfWriter* w, int d) {
             uint32_t list = w->AppendWord(d, 1);
             w->AppendWord(d, 0);
             w->AppendWord(d, 0);
             w->AppendWord(d, 0);
             return std::vector<RecordWord>{{kDrawList, list + 1, true}};
         },
         "its draw list lies outside the file"},
        {"variable table past the section",
         [](datakit::ElfWriter* w, int d) {
             uint32_t table = w->AppendWord(d, 0);
             return std::vector<RecordWord>{{kVariables, table, true}, {kNumVariables, 1000, false}};
         },
         "its variable table lies outside the file"},
        {"name outside the file",
         [](datakit::ElfWriter* w, int d) {
             w->AppendWord(d, 0);
             return std::vector<RecordWord>{{180, 0x7FFFFFF0u, true}};
         },
         "its name is no text of the file"},
    };
    for (const Case& c : cases) {
        victim = 0;
        Printed().clear();
        delete mLoader;
        datakit::ElfWriter w;
        int d = w.AddSection(".data");
        AddRecord(&w, d);
        std::vector<RecordWord> words = c.build(&w, d);
        words.push_back({200, 1, false});  // visible
        FillRecord(&w, d, words);
        std::string error;
        ASSERT_TRUE(w.Build(datakit::ElfOptions(), &mFile, &error)) << error;
        mLoader = new Vexl::DynamicLoader(mFile.data(), (uint32_t)mFile.size());
        ASSERT_FALSE(mLoader->IsRefused()) << c.name;
        EXPECT_NE(Printed().find(std::string("Vexl::Model -- model refused: ") + c.why + ". It draws nothing.\n"),
                  std::string::npos)
            << c.name << "\n"
            << Printed();
        Model* model = Find("bad");
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->IsVisible()) << c.name;
        EXPECT_EQ(model->mpDrawList, nullptr) << c.name;
        EXPECT_EQ(model->mpPreDraw, nullptr) << c.name;
        model->mVisible = 1;
        model->Draw(Vexl::Transform());
        EXPECT_EQ(victim, 0u) << c.name;
    }
}

// A render method's effect description, program and shared method must be records of its file
// the library can read: a raw address is not followed, a program whose instructions leave the
// file or name parameters the method lacks is not run; the method is refused and builds no
// effect. A method a file holds never brings a built effect object: the file's word is ignored.
TEST_F(ModelFileTest, RenderMethodsThatLeaveTheirFileAreRefused) {
    static uint32_t outside[4] = {1, 0, 0, 0};
    const uint32_t kHeader = 0x00450003u, kDraw = 0x00100002u;
    struct Case {
        const char* name;
        std::vector<uint32_t> program;  // empty: none
        int rawWord;                    // a field (word index) written as a raw address
        int offByOne;                   // a field pointing one byte into its record
        const char* why;                // null: accepted
    } cases[] = {
        {"raw effect description", {}, 2, -1, "its effect description lies outside the file"},
        {"description off a word", {}, -1, 2, "its effect description lies off a word boundary"},
        {"raw program", {}, 0, -1, "its program lies outside the file"},
        {"raw shared method", {}, 4, -1, "the method it shares an effect with is no loaded render method"},
        {"stream block at the top of memory", {kHeader, 0, ~0u, kDraw, 0, 0, 0}, 9, -1,
         "its stream block is not its program"},
        {"program without an end", {kHeader, 0, ~0u, kDraw, 0}, -1, -1, "a code segment has no end"},
        {"instruction past the program", {kHeader, 0, ~0u, 0x00100040u}, -1, -1,
         "an instruction runs past the program"},
        {"unknown opcode", {kHeader, 0, ~0u, 0x00630001u, kDraw, 0, 0, 0}, -1, -1,
         "an instruction has an unknown opcode"},
        {"light block of a missing parameter", {kHeader, 0, ~0u, 0x00320003u, 9, 1, kDraw, 0, 0, 0}, -1, -1,
         "an instruction names a parameter the primitive does not have"},
        {"texture slot 8", {kHeader, 0, ~0u, 0x00090003u, 8, 0, kDraw, 0, 0, 0}, -1, -1,
         "a texture instruction names a slot out of range"},
        {"set-up without an end mark", {kHeader, 0, ~0u, 0x00400003u, 0x00010001u, 0x00010001u, 0, 0}, -1, -1,
         "a draw's set-up has no end mark"},
        {"a sound program", {kHeader, 0, ~0u, 0x00010001u, kDraw, 0, 0, 0}, -1, -1, nullptr},
    };
    datakit::EffectDescription d;
    d.techniques = {{0, {}, {{{datakit::EffectFixedShader(0x42), datakit::EffectPixelShader({}),
                               datakit::EffectBlend(datakit::BlendRecord())}}}}};
    const std::vector<uint32_t> description = datakit::EffectBuild(d);
    for (const Case& c : cases) {
        Printed().clear();
        delete mLoader;
        datakit::ElfWriter w;
        int data = w.AddSection(".data");
        const int section = w.SectionSymbol(data);
        uint32_t names = w.AppendWord(data, 0);
        w.AppendWord(data, 0);  // one name: "Parameters" (a text below), then the end
        uint32_t text = w.Append(data, "Parameters", 11);
        uint32_t effect = w.AppendWord(data, description[0]);
        for (size_t i = 1; i < description.size(); ++i) w.AppendWord(data, description[i]);
        uint32_t method = w.AppendWord(data, 0);
        for (int i = 1; i < 11; ++i) w.AppendWord(data, i == 6 ? 1 : i == 10 ? 0xFFFFFFFFu : 0);
        // Last in the section, so a program without an end runs into the section's end.
        uint32_t program = c.program.empty() ? 0 : w.AppendWord(data, c.program[0]);
        for (size_t i = 1; i < c.program.size(); ++i) w.AppendWord(data, c.program[i]);
        std::vector<uint8_t>& bytes = w.Data(data);
        auto put = [&](uint32_t at, uint32_t value, bool relocate) {
            std::memcpy(bytes.data() + at, &value, 4);
            if (relocate) w.AddRelocation(data, at, Vexl::Elf::R_MIPS_32, section);
        };
        put(names, text, true);
        put(method + 20, names, true);
        put(method + 8, effect + (c.offByOne == 2 ? 1 : 0), true);
        if (!c.program.empty()) put(method, program, true);
        // The stream block word goes to the very top of memory, where pointer steps overflow.
        if (c.rawWord >= 0) put(method + 4 * c.rawWord, c.rawWord == 9 ? 0xFFFFFFFFu : W(outside), false);
        w.AddSymbol("m", "RenderMethod", data, method, 44);
        std::string error;
        ASSERT_TRUE(w.Build(datakit::ElfOptions(), &mFile, &error)) << error;
        mLoader = new Vexl::DynamicLoader(mFile.data(), (uint32_t)mFile.size());
        void* address = nullptr;
        ASSERT_TRUE(mLoader->GetAddr("RenderMethod", "m", &address)) << c.name;
        RenderMethod* m = static_cast<RenderMethod*>(address);
        if (c.why) {
            EXPECT_NE(Printed().find(std::string("Vexl::RenderMethod -- render method refused: ") + c.why + ".\n"),
                      std::string::npos)
                << c.name << "\n"
                << Printed();
            EXPECT_EQ(m->myETT, nullptr) << c.name;
            EXPECT_EQ(m->myPCode, nullptr) << c.name;
        } else {
            EXPECT_EQ(Printed().find("refused"), std::string::npos) << c.name << "\n" << Printed();
            ASSERT_NE(m->myETT, nullptr) << c.name;
            EXPECT_EQ(m->myETT->GetSelectedTechniqueIndex(0), 0);
            ASSERT_NE(m->myPCodeToUse, nullptr);
            EXPECT_EQ(m->myPCodeToUse[0], m->myPCode);
        }
    }
}

// A morph packet whose rows lie past its field's copy is left out; the field keeps its values.
TEST_F(ModelFileTest, AMorphPacketPastItsFieldIsIgnored) {
    datakit::ModelSpec car = datakit::ModelDemo("car");
    datakit::ModelMorphPacket packet;
    packet.id = 4;
    packet.rows = 1;
    packet.rowBytes = 4;
    packet.copies = 2;
    packet.rest.assign(4, 0);
    car.morphFields.push_back({"pos", {packet}});
    car.bufferCopies = 2;
    datakit::ModelMorphData add;
    add.id = 4;
    add.rows = 1;
    add.offset = 64;  // far past the 4-byte copy
    add.data.assign(4, 0x40);
    car.morphs.push_back({"car_far", {"far"}, {1.0f}, {{"pos", {{0, {add}}}}}});
    Load({car});
    Model* model = Find("car");
    ASSERT_NE(model, nullptr);
    void* morph = nullptr;
    ASSERT_TRUE(mLoader->GetAddr("", "car_far", &morph));
    model->Link(static_cast<Vexl::Morph*>(morph));
    model->mTextureSlot = 1;
    const datakit::Bytes before(mFile);
    model->Call("Morph");
    EXPECT_NE(Printed().find("Morph packet 4 writes past its field; packet ignored.\n"), std::string::npos)
        << Printed();
    EXPECT_EQ(mFile, before);
}

class ModelFrameTest : public ModelFileTest {
protected:
    void SetUp() override {
        ModelFileTest::SetUp();
        mView = mRc->NewViewPort();
        mView->SetShape(0, 0, 64, 48, 0, 1);
        mView->SetPerspective(60, 64.0f / 48.0f, 0.1f, 100.0f);
        Vexl::Transform camera(0.0f, 0.0f, -3.0f);
        mView->SetViewMatrix(camera.Data());
        mView->SetClearColour(0xFF000000);
    }
    // One frame: clear, draw the model, present.
    void Frame(Model* model) {
        mRc->BeginFrame();
        mView->BeginView();
        mView->ClearViewPort(3);
        model->Draw(Vexl::Transform());
        mView->EndView();
        mRc->EndFrame();
    }
    uint32_t Pixel(int x, int y) { return Vexl::gD3DDevice->FrontImage()[y * 64 + x] & 0xFFFFFF; }

    Vexl::ViewPort* mView = nullptr;
};

TEST_F(ModelFrameTest, TheDrawnModelShowsInTheDumpedFrame) {
    std::string dir = std::string(std::getenv("TZ2_ROOT") ? std::getenv("TZ2_ROOT") : "/tmp") + "/model-frames";
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    setenv("TZ2_FRAME_DUMP", dir.c_str(), 1);
    Load({datakit::ModelDemo("car")});
    Model* model = Find("car");
    ASSERT_NE(model, nullptr);
    RenderMethod::SetDrawObserver(nullptr);
    ModelPart::Hide(model->FindPart("alpha1"));
    Frame(model);
    unsetenv("TZ2_FRAME_DUMP");
    uint32_t centre = Pixel(32, 24);
    EXPECT_NE(centre, 0u);
    EXPECT_EQ(Pixel(12, 4), 0u);  // above the triangle
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        frames += entry.path().extension() == ".png" && entry.file_size() > 0;
    EXPECT_EQ(frames, 1);

    // The part in front blends its white over the middle.
    ModelPart::Show(model->FindPart("alpha1"));
    Frame(model);
    uint32_t blended = Pixel(32, 24);
    EXPECT_GT(blended & 0xFF, centre & 0xFF);
    EXPECT_NE(Pixel(12, 4), 0u);
}

// The written models draw through their render programs: the shader technique where the card
// has shaders, the fixed-function one where it has none; both show the model.
TEST_F(ModelFrameTest, ModelsDrawThroughTheirProgramsOnEveryProfile) {
    for (const char* profile : {"default", "noshaders"}) {
        TearDown();
        setenv("TZ2_D3D_PROFILE", profile, 1);
        SetUp();
        unsetenv("TZ2_D3D_PROFILE");
        Load({datakit::ModelDemo("car")});
        Model* model = Find("car");
        ASSERT_NE(model, nullptr);
        void* method = nullptr;
        ASSERT_TRUE(mLoader->GetAddr("RenderMethod", "ImmediateColoured", &method));
        ASSERT_NE(static_cast<RenderMethod*>(method)->myETT, nullptr);
        EXPECT_EQ(static_cast<RenderMethod*>(method)->myETT->GetSelectedTechniqueIndex(0),
                  std::string(profile) == "default" ? 0 : 1);
        RenderMethod::SetDrawObserver(nullptr);
        ModelPart::Hide(model->FindPart("alpha1"));
        D3D8Rec::Reset();
        D3D8Rec::Enable(true);
        Frame(model);
        D3D8Rec::Enable(false);
        EXPECT_NE(Pixel(32, 24), 0u) << profile;
        EXPECT_EQ(Pixel(12, 4), 0u) << profile;
        EXPECT_GT(D3D8Rec::Count("DrawPrimitive"), 0u) << profile;
        EXPECT_EQ(D3D8Rec::Count("DrawPrimitiveUP"), 0u) << profile;
    }
}

// A skinned quad through the vs.1.1 palette technique (the card has shaders) and through the
// fixed-function fallback that skins it on the processor (it has none): the same picture.
TEST_F(ModelFrameTest, ASkinnedQuadDrawsAlikeThroughShaderPalettesAndProcessorSkinning) {
    std::vector<std::vector<uint32_t>> frames;
    for (const char* profile : {"default", "noshaders"}) {
        SCOPED_TRACE(profile);
        TearDown();
        setenv("TZ2_D3D_PROFILE", profile, 1);
        SetUp();
        unsetenv("TZ2_D3D_PROFILE");
        Load({datakit::ModelSkinnedDemo("body")});
        Model* model = Find("body");
        ASSERT_NE(model, nullptr);
        void* method = nullptr;
        ASSERT_TRUE(mLoader->GetAddr("RenderMethod", "body_skin0", &method));
        ASSERT_NE(static_cast<RenderMethod*>(method)->myETT, nullptr);
        EXPECT_EQ(static_cast<RenderMethod*>(method)->myETT->GetSelectedTechniqueIndex(0),
                  std::string(profile) == "default" ? 0 : 1);
        RenderMethod::SetDrawObserver(nullptr);
        Reports().clear();
        Frame(model);
        EXPECT_TRUE(Reports().empty()) << Reports().front();
        frames.push_back(Vexl::gD3DDevice->FrontImage());
        frames.back().resize(64 * 48);
    }
    // Drawn where the bones put it: the top edge leans right past the still bottom edge's end.
    int covered = 0;
    for (uint32_t p : frames[0]) covered += (p & 0xFFFFFF) != 0;
    EXPECT_GT(covered, 64 * 48 / 4);
    EXPECT_NE(frames[0][7 * 64 + 58] & 0xFFFFFF, 0u);
    EXPECT_EQ(frames[0][44 * 64 + 58] & 0xFFFFFF, 0u);
    int worst = 0, differ = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(int(frames[0][i] >> shift & 0xFF) - int(frames[1][i] >> shift & 0xFF)));
        worst = std::max(worst, most);
        differ += most > 0;
    }
    EXPECT_LE(worst, 1) << differ << " pixels differ";
}

// The skin's vertices in the file are what its "Skin" entry names, its dirty flag after them: a
// morph uploads the changed vertices once and clears the flag.
TEST_F(ModelFrameTest, ASkinsDirtyFlagFollowsItsVertices) {
    Load({datakit::ModelSkinnedDemo("body")});
    Model* model = Find("body");
    ASSERT_NE(model, nullptr);
    void* method = nullptr;
    ASSERT_TRUE(mLoader->GetAddr("RenderMethod", "body_skin0", &method));
    ASSERT_EQ(static_cast<RenderMethod*>(method)->myETT->GetSelectedTechniqueIndex(0), 0);
    uint32_t* stream = Vexl::VexlInternal::FindInstruction(Vexl::PCode::kSetStream,
                                                           static_cast<RenderMethod*>(method)->myPCodeToUse[0]);
    ASSERT_NE(stream, nullptr);
    auto* vertices = reinterpret_cast<uint32_t*>(uintptr_t(stream[6]));
    uint32_t* dirty = vertices + 6 * 5;
    EXPECT_EQ(*dirty, 0u);
    vertices[4] = 0xFF123456u;  // vertex 0's colour
    *dirty = 1;
    D3D8Rec::Reset();
    D3D8Rec::Enable(true);
    model->ReuploadMorphedStreams("Morph");
    D3D8Rec::Enable(false);
    EXPECT_EQ(D3D8Rec::Count("VertexBuffer.Lock"), 1u);
    EXPECT_EQ(*dirty, 0u);
    auto* table = reinterpret_cast<Vexl::VexlInternal::JumpTableEntry*>(uintptr_t(stream[4]));
    uint8_t* bytes = nullptr;
    ASSERT_TRUE(table[0].mpBuffer->Lock(0, 20, &bytes, D3DLOCK_READONLY));
    uint32_t colour;
    std::memcpy(&colour, bytes + 16, 4);
    table[0].mpBuffer->Unlock();
    EXPECT_EQ(colour, 0xFF123456u);
}

// Skinned on the processor with normals: each position moves by its whole palette matrix, each
// normal turns by its upper 3 x 3 only, and the palette word and colour after them stay.
TEST_F(ModelFrameTest, ALitSkinMovesItsPositionsTurnsItsNormalsAndKeepsItsColours) {
    TearDown();
    setenv("TZ2_D3D_PROFILE", "noshaders", 1);
    SetUp();
    unsetenv("TZ2_D3D_PROFILE");
    datakit::ModelSpec body = datakit::ModelSkinnedDemo("body");
    datakit::ModelSkin& skin = body.groups[0].calls[0].skin;
    skin.normals = true;
    skin.vertices[4].nx = 1;  // entry 1: half the move, half the turn
    skin.vertices[4].nz = 0;
    Load({body});
    Model* model = Find("body");
    ASSERT_NE(model, nullptr);
    void* method = nullptr;
    ASSERT_TRUE(mLoader->GetAddr("RenderMethod", "body_skin0", &method));
    uint32_t* stream = Vexl::VexlInternal::FindInstruction(Vexl::PCode::kSetSkinnedStream,
                                                           static_cast<RenderMethod*>(method)->myPCodeToUse[0]);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream[2], 32u);
    RenderMethod::SetDrawObserver(nullptr);
    Reports().clear();  // loading found the shader technique unusable here
    Frame(model);
    EXPECT_TRUE(Reports().empty()) << Reports().front();

    struct LitVertex {
        float x, y, z;
        uint32_t palette;
        float nx, ny, nz;
        uint32_t colour;
    } got[6];
    auto* buffer = reinterpret_cast<Vexl::VertexBuffer*>(uintptr_t(stream[4]));
    uint8_t* bytes = nullptr;
    ASSERT_TRUE(buffer->Lock(0, sizeof(got), &bytes, D3DLOCK_READONLY));
    std::memcpy(got, bytes, sizeof(got));
    buffer->Unlock();
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(got[v].palette, skin.vertices[v].palette) << v;
        EXPECT_EQ(got[v].colour, skin.vertices[v].colour) << v;
    }
    EXPECT_EQ(got[0].x, -1.0f);  // still
    EXPECT_EQ(got[0].nz, -1.0f);
    EXPECT_NEAR(got[5].x, 1.5f, 1e-6f);  // bone 1 moves only
    EXPECT_NEAR(got[5].nz, -1.0f, 1e-6f);
    // Entry 1: rows (0.98, -0.14, 0, 0.25) and (0.14, 0.98, 0, 0.125).
    EXPECT_NEAR(got[4].x, -0.87f, 1e-5f);
    EXPECT_NEAR(got[4].y, 0.965f, 1e-5f);
    EXPECT_NEAR(got[4].nx, 0.98f, 1e-5f);
    EXPECT_NEAR(got[4].ny, 0.14f, 1e-5f);
    EXPECT_NEAR(got[4].nz, 0.0f, 1e-5f);

    // A lit vertex of 28 bytes has no room for the colour after the normal: reported per vertex.
    stream[2] = 28;
    Frame(model);
    EXPECT_EQ(CountReports("Vexl failed skinned lit sanity check\n"), 6);
}

TEST_F(ModelFrameTest, ACulledModelDrawsNoneOfItsChildren) {
    datakit::ModelSpec car = datakit::ModelDemo("car");
    car.children = {"wheel"};
    car.sphereCentre[2] = 10.0f;  // behind the camera
    car.sphereRadius = 1.0f;
    Load({car, datakit::ModelDemo("wheel")});
    Model* model = Find("car");
    ASSERT_NE(model, nullptr);
    mView->SetCullEnable(1);
    Frame(model);
    EXPECT_TRUE(DrawLog().empty());
    mView->SetCullEnable(0);
    Frame(model);
    EXPECT_EQ(DrawLog().size(), 4u);  // two calls each
}

// A textured call samples the shape its binding names, found among the shapes registered while
// the file loads, and its vertex colours modulate it: through the shader technique and the
// fixed-function one alike. The 4 x 4 shape is red in its left half and blue in its right.
TEST_F(ModelFrameTest, ATexturedCallShowsItsShapeModulatedByItsColoursOnEveryProfile) {
    datakit::ShapeSpec halves;
    halves.name = "tex";
    halves.width = halves.height = 4;
    halves.hasStampack = true;
    for (int i = 0; i < 16; ++i)
        for (uint8_t b : (i % 4 < 2 ? std::vector<uint8_t>{0, 0, 255, 255} : std::vector<uint8_t>{255, 0, 0, 255}))
            halves.pixels.push_back(b);
    datakit::Bytes bank;
    std::string error;
    ASSERT_TRUE(datakit::ShapeBankBuild({halves}, datakit::ShapeBankOptions(), &bank, &error)) << error;
    datakit::ModelSpec wall;
    wall.name = "wall";
    datakit::ModelCall quad;
    quad.texture = "tex";
    quad.vertices = {{-2, -1.5f, 0, 0xFF808080}, {2, -1.5f, 0, 0xFF808080}, {-2, 1.5f, 0, 0xFF808080},
                     {2, 1.5f, 0, 0xFF808080}};
    quad.texels = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    quad.indices = {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1};
    wall.groups.push_back({});
    wall.groups[0].calls.push_back(quad);
    wall.sphereRadius = 3.0f;
    auto near = [](uint32_t pixel, uint32_t want) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((pixel >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    for (const char* profile : {"default", "noshaders"}) {
        TearDown();
        mLoader = nullptr;
        setenv("TZ2_D3D_PROFILE", profile, 1);
        SetUp();
        unsetenv("TZ2_D3D_PROFILE");
        Vexl::DynamicLoader::RegisterShapes(bank.data());
        Load({wall});
        Vexl::DynamicLoader::UnregisterShapes(bank.data());
        Model* model = Find("wall");
        ASSERT_NE(model, nullptr);
        RenderMethod::SetDrawObserver(nullptr);
        Frame(model);
        EXPECT_TRUE(near(Pixel(16, 24), 0x800000)) << profile << std::hex << " " << Pixel(16, 24);
        EXPECT_TRUE(near(Pixel(48, 24), 0x000080)) << profile << std::hex << " " << Pixel(48, 24);
    }
    // The textures keep their shared records in the bank's shapes: they go before it does.
    delete mLoader;
    mLoader = nullptr;
}

TEST_F(ModelFrameTest, ShapeBanksAndBindingsReachTheTexturesOfTheSlotInUse) {
    std::vector<uint8_t> bank = MakeBank(true);
    // Two texture sets of two 48-byte slots each.
    alignas(4) uint8_t sets[2][2 * Model::kTextureSetStride] = {};
    Vexl::TAR* tars[2][2];
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 2; ++k) tars[s][k] = ::new (sets[s] + k * Model::kTextureSetStride) Vexl::TAR;
    uint32_t bindings[] = {W("ab"), 1, W(sets[0]), W("cd"), 1, W(sets[1]), W("qq"), 1, W(sets[1]), 0};
    Model model;
    model.mpName = "car";
    model.mpTextureBindings = bindings;
    model.mTextureSlot = 1;

    model.ApplyShapeBank(bank.data());
    EXPECT_EQ(tars[0][1]->GetShape(), SHAPE_pointer(bank.data(), 0));
    EXPECT_EQ(tars[1][1]->GetShape(), SHAPE_pointer(bank.data(), 1));
    EXPECT_EQ(tars[0][0]->GetShape(), nullptr);  // another slot

    model.BindShape("ab", SHAPE_pointer(bank.data(), 2));
    EXPECT_EQ(tars[0][1]->GetShape(), SHAPE_pointer(bank.data(), 2));
    EXPECT_EQ(tars[1][1]->GetShape(), SHAPE_pointer(bank.data(), 1));

    model.ApplyShapeBank(nullptr);  // every bound texture shows the dummy
    EXPECT_EQ(tars[0][1]->GetShape(), Vexl::TARPrivate::GetDummyShape());
    EXPECT_EQ(tars[1][1]->GetShape(), Vexl::TARPrivate::GetDummyShape());
    for (auto& row : tars)
        for (Vexl::TAR* t : row) t->~TAR();
}

}  // namespace model_test
