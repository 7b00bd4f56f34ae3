/*
 * Checks what a render method finds in its slots when draw arrays and dynamic models are drawn.
 * The fixture installs an observer that copies the slots at each draw into a shared list, and the
 * tests compare that list with what they set. SetUp empties the list and resets the geoprims, so
 * the tests do not depend on one another. Each test deletes what it creates, because TearDown
 * expects no draw array or dynamic model to be left allocated.
 */
#include "vexl/dynamicmodel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vexl/rendercontrol.h"
#include "vexl/rendermethod.h"
#include "vexl/testenv_test.h"
#include "vexl/viewport.h"

namespace dynamicmodel_test {

using namespace vexltest;
using Vexl::DrawArray;
using Vexl::DynamicModel;
using Vexl::RenderMethod;
using Vexl::VariableSlot;

// What a method saw at each draw: its slots as they stood.
struct Seen {
    void* instance;
    std::vector<VariableSlot> slots;
    // Holds a copy, since the draw array reuses one record and the next draw overwrites it.
    uint32_t record[4];
};
std::vector<Seen>& Draws() {
    static std::vector<Seen> d;
    return d;
}
void Watch(RenderMethod* method, void* instance) {
    Seen s{instance, {}, {}};
    VariableSlot* slots = Vexl::SlotsOf(instance);
    for (uint32_t i = 0; i < method->GetVariableCount(); ++i) s.slots.push_back(slots[i]);
    int32_t count = method->FindVariable("Count");
    // Without a bound count variable the slot's pointer is null, and the record keeps its zeros.
    if (count >= 0 && slots[count].mpData) std::memcpy(s.record, slots[count].mpData, sizeof(s.record));
    Draws().push_back(s);
}

const char* kNames[] = {"Coordinates", "Colours", "Count", nullptr};

// Stands in for an instance the way MethodOf and SlotsOf read it: the method pointer first, then
// one slot for each name in kNames.
struct GeoPrim {
    RenderMethod* method;
    VariableSlot slots[3];
};

class DrawArrayTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        Draws().clear();
        method.myParameterNames = kNames;
        // Clears the slots as well, so no pointer from an earlier test reaches Watch.
        for (GeoPrim& g : prims) g = {&method, {}};
        RenderMethod::SetDrawObserver(Watch);
    }
    void TearDown() override {
        RenderMethod::SetDrawObserver(nullptr);
        Env::TearDown();
        EXPECT_EQ(LiveBlocksNamed("Vexl::DrawArray new"), 0);
        EXPECT_EQ(LiveBlocksNamed("Vexl::DynamicModel new"), 0);
    }
    RenderMethod method{};
    GeoPrim prims[20];
    float coordinates[3 * 300] = {};
    uint32_t colours[300] = {};
};

TEST_F(DrawArrayTest, ArraysReachTheSlotsWithTheVertexCountCappedAtTheCapacity) {
    DrawArray* array = new DrawArray;
    ASSERT_TRUE(array->SetGeoPrim(&prims[0]));
    EXPECT_TRUE(array->SetVar("Coordinates", coordinates, 12));
    // Passes no explicit count, so the slot counts come from the vertex count of each draw.
    EXPECT_TRUE(array->SetVar("Colours", colours, 4));
    ASSERT_TRUE(array->Draw(300));
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].instance, &prims[0]);
    EXPECT_EQ(Draws()[0].slots[0].mCount, 300);
    EXPECT_EQ(Draws()[0].slots[0].mpData, coordinates);
    EXPECT_EQ(Draws()[0].slots[1].mCount, 300);
    EXPECT_EQ(Draws()[0].slots[1].mpData, colours);

    ASSERT_TRUE(array->Draw(20000));
    EXPECT_EQ(Draws()[1].slots[0].mCount, 16384);
    delete array;
}

TEST_F(DrawArrayTest, TheCountVariableGetsTheDrawRecordFirstThenRepeated) {
    DrawArray* array = new DrawArray;
    array->SetGeoPrim(&prims[0]);
    array->BeginVars();
    array->SetVar("Coordinates", coordinates, 12);
    EXPECT_TRUE(array->SetCountVariable("Count"));
    // Refused before the slots are filled or the model is drawn, so the observer is not called.
    EXPECT_FALSE(array->Draw(3));  // still setting up
    EXPECT_TRUE(Draws().empty());
    array->EndVars();
    array->Draw(30);
    array->Draw(60);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].slots[2].mCount, 1);
    EXPECT_EQ(Draws()[0].record[0], 30u);
    EXPECT_EQ(Draws()[0].record[1], 30u);
    EXPECT_EQ(Draws()[0].record[3], 0u);
    EXPECT_EQ(Draws()[1].record[0], 60u);
    // The second draw follows without another BeginVars, so the flag has changed from 0 to 1.
    EXPECT_EQ(Draws()[1].record[3], 1u);
    delete array;
}

TEST_F(DrawArrayTest, ConstantsAndExplicitCountsKeepTheirCounts) {
    DrawArray* array = new DrawArray;
    array->SetGeoPrim(&prims[0]);
    uint32_t colour = 0xFF00FF00;
    // The slot is written at once, before any draw. The count of 1 also turns on explicit counts
    // for the whole array, which is why Draw(300) changes neither this slot nor the next one set.
    EXPECT_TRUE(array->SetVarByIndex(1, &colour, 0, 1));
    EXPECT_EQ(prims[0].slots[1].mCount, 1);
    EXPECT_EQ(prims[0].slots[1].mpData, &colour);
    EXPECT_TRUE(array->SetVarByIndex(0, coordinates, 12, 7));
    EXPECT_EQ(prims[0].slots[0].mCount, 7);
    array->Draw(300);
    EXPECT_EQ(Draws()[0].slots[0].mCount, 7);
    EXPECT_EQ(Draws()[0].slots[1].mCount, 1);

    // A refused index leaves the slots untouched and is reported once.
    EXPECT_FALSE(array->SetVarByIndex(-1, coordinates, 12, -1));
    EXPECT_EQ(CountReports("DrawArray::SetVar - '-1' was not a valid index. Check the geoprim header.\n"), 1);
    EXPECT_EQ(array->GetIndexFromName("Normals"), -1);
    EXPECT_EQ(CountReports("DrawArray::GetIndexFromName - 'Normals' was not matched to any variable in the GeoPrim. "
                           "Check the geoprim header.\n"),
              1);
    EXPECT_STREQ(array->GetNameFromIndex(2), "Count");
    delete array;
}

TEST_F(DrawArrayTest, PrimitiveTypesSetTheOverlapAndAFanIsRefused) {
    struct Case {
        uint32_t type;
        bool ok;
        int32_t overlap;
        uint32_t usable;
    } cases[] = {{1, true, 0, 16384}, {2, true, 0, 16384}, {3, true, 1, 16383},
                 {4, true, 0, 16384}, {5, true, 2, 16382}, {0xFFFFFFFFu, true, 0, 16384}};
    // The expected usable capacity is 16384 less the overlap, for example 16384 - 1 = 16383 for
    // type 3.
    for (const Case& c : cases) {
        DrawArray* array = new DrawArray;
        EXPECT_EQ(array->SetPrimitiveType(c.type), c.ok) << c.type;
        EXPECT_EQ(array->GetOverlap(), c.overlap) << c.type;
        EXPECT_EQ(array->GetUsableCapacity(), c.usable) << c.type;
        delete array;
    }
    DrawArray* array = new DrawArray;
    array->SetPrimitiveType(5);
    // The refusal shows only in the overlap; type and usable capacity stay those of the strip set
    // before.
    EXPECT_FALSE(array->SetPrimitiveType(6));
    EXPECT_EQ(array->GetPrimitiveType(), 5u);
    EXPECT_EQ(array->GetUsableCapacity(), 16382u);
    EXPECT_EQ(array->GetOverlap(), -1);
    delete array;
}

TEST_F(DrawArrayTest, ASecondGeoPrimIsReportedAndReplacesTheFirst) {
    DrawArray* array = new DrawArray;
    array->SetGeoPrim(&prims[0]);
    array->SetGeoPrim(&prims[1]);
    EXPECT_EQ(CountReports("DrawArray::SetGeoPrim can only be called once per object\n"), 1);
    // The array's own model must have replaced its entry rather than added one, so exactly one
    // draw is seen, with the second instance.
    array->Draw(3);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].instance, &prims[1]);
    delete array;
}

TEST_F(DrawArrayTest, TheSeventeenthGeoPrimGrowsTheListKeepingEntriesAndArrays) {
    DynamicModel* model = new DynamicModel;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(model->AddGeoPrim(&prims[i]), i);
    EXPECT_EQ(model->GetCapacity(), 16u);
    // Makes the draw array of entry 3, whose pointer has to survive the move to the larger lists.
    model->SetArray(3, "Coordinates", coordinates, 0);
    DrawArray* third = model->GetDrawArray(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(model->AddGeoPrim(&prims[16]), 16);
    EXPECT_EQ(model->GetCapacity(), 32u);
    EXPECT_EQ(model->GetDrawArray(3), third);
    EXPECT_EQ(model->GetGeoPrim(15), &prims[15]);
    // Adding an entry makes no draw array; only the first forwarded call does.
    EXPECT_EQ(model->GetDrawArray(16), nullptr);
    delete model;
}

TEST_F(DrawArrayTest, ADynamicModelDrawsItsEntriesWithItsMatrix) {
    DynamicModel* model = new DynamicModel;
    model->AddGeoPrim(&prims[0]);
    model->AddGeoPrim(&prims[1]);
    // False is what the forwarding calls return even when they succeed.
    EXPECT_FALSE(model->SetArray(1, "Coordinates", coordinates, 0));
    EXPECT_EQ(model->GetIndexFromName(1, "Colours"), 1);
    // Entry 1 is drawn with this stored count, while entry 0 has no draw array and goes straight
    // to its method.
    model->SetVertexCount(1, 40);
    *model->GetMatrix() = Vexl::Transform(1.0f, 2.0f, 3.0f);
    // A value other than zero shows that Draw itself resets the slot.
    Vexl::gCurrentTextureSlot = 5;
    model->Draw();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].instance, &prims[0]);
    EXPECT_EQ(Draws()[1].instance, &prims[1]);
    EXPECT_EQ(Draws()[1].slots[0].mCount, 40);
    EXPECT_EQ(Vexl::ViewPort::gpModelMatrix[13], 2.0f);
    // The array's own model must have received the outer matrix, here seen in its z translation.
    EXPECT_EQ(model->GetDrawArray(1)->GetModel()->GetMatrix()->m[14], 3.0f);
    EXPECT_EQ(Vexl::gCurrentTextureSlot, 0u);
    delete model;
}

}  // namespace dynamicmodel_test
