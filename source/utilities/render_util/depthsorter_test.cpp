/*
 * Feeds the sorter small probe objects with fixed depths and checks which band they land in, the
 * order they are drawn in and what happens to the depth-write setting. A probe logs its name in a
 * shared list when drawn, so order and render state can be read from the strings. A fresh device,
 * sorter and message box log serve each test.
 */
#include "source/utilities/render_util/depthsorter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "port/win/window.h"
#include "source/sim/render/pc/vexlinit.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"

namespace depthsorter_test {

// Names in drawing order; global because the probes write to it, and cleared in SetUp.
std::vector<std::string> gDrawn;

class Probe : public DisplayObject {
public:
    Probe(std::string name, float depth) : m_name(std::move(name)), m_depth(depth) {}
    void Draw() override {
        uint8_t writes = 1;
        gVexlDisp->GetZWritesEnable(&writes);
        // The suffix makes a name comparison fail if depth writes were still on during the draw.
        gDrawn.push_back(m_name + (writes ? " writing" : ""));
    }
    float GetDepth(Vexl::ViewPort*) override { return m_depth; }

private:
    std::string m_name;
    float m_depth;
};

class DepthSorterTest : public testing::Test {
protected:
    void SetUp() override {
        gDrawn.clear();
        gVexlDisp = device.NewRenderContext();
        // Keeps the text of each assertion box for the tests and answers it, so the code after the
        // assertion runs on.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must go before the fixture does.
        Win_SetMessageBoxHook(nullptr);
        device.DeleteRenderContext(gVexlDisp);
        gVexlDisp = nullptr;
    }
    Vexl::Device device;
    DepthSorter sorter;
    std::vector<std::string> boxes;
};

TEST_F(DepthSorterTest, BucketsByTwentyFiveUnitsAndDropsWhatCannotBeSeen) {
    const struct {
        float depth;
        int bucket;  // -1: dropped
    } cases[] = {
        {0.0f, 0},     {24.99f, 0}, {25.0f, 1}, {260.0f, 10}, {std::nextafter(2000.0f, 0.0f), 10},
        {2000.0f, -1}, {-0.5f, -1}, {std::numeric_limits<float>::quiet_NaN(), -1},
    };
    std::vector<Probe> probes;
    // The vector is filled completely before any address is taken, since growing it would move the
    // probes while the sorter holds pointers to them.
    for (const auto& c : cases) probes.emplace_back("p", c.depth);
    for (Probe& p : probes) sorter.AddDisplayObject(&p);
    // The cases add up to two objects in band 0, one in band 1 and two in band 10; the other three
    // are dropped.
    int counts[DepthSorter::kNumBuckets] = {};
    for (const auto& c : cases)
        if (c.bucket >= 0) ++counts[c.bucket];
    for (int i = 0; i < DepthSorter::kNumBuckets; ++i) EXPECT_EQ(sorter.GetBucket(i).GetNumEntries(), counts[i]) << i;
}

TEST_F(DepthSorterTest, DrawsFarthestFirstWithDepthWritesOffThenEmpties) {
    Probe nearA("near a", 10.0f), nearB("near b", 10.0f), nearC("near c", 10.0f), mid("mid", 20.0f),
        far("far", 300.0f), middle("middle", 60.0f);
    // Added out of depth order. "mid" at 20 shares band 0 with the three at 10, so this covers
    // sorting inside a band as well as between bands.
    for (Probe* p : {&nearA, &mid, &far, &nearB, &middle, &nearC}) sorter.AddDisplayObject(p);
    sorter.Draw();
    EXPECT_EQ(gDrawn, (std::vector<std::string>{"far", "middle", "mid", "near a", "near b", "near c"}));
    uint8_t writes = 0;
    gVexlDisp->GetZWritesEnable(&writes);
    EXPECT_EQ(writes, 1);
    for (int i = 0; i < DepthSorter::kNumBuckets; ++i) EXPECT_EQ(sorter.GetBucket(i).GetNumEntries(), 0);

    gDrawn.clear();
    // Switched off by hand first, so the final check proves that Draw itself switches it on.
    gVexlDisp->SetZWritesEnable(0);
    sorter.Draw();
    EXPECT_TRUE(gDrawn.empty());
    gVexlDisp->GetZWritesEnable(&writes);
    EXPECT_EQ(writes, 1);  // on again even when nothing was collected
}

TEST_F(DepthSorterTest, AFullBucketReportsAndDrops) {
    std::vector<Probe> probes;
    // Makes 129 probes, named 0 to 128, one more than a band holds.
    for (int i = 0; i <= MAX_BUCKET_SIZE; ++i) probes.emplace_back(std::to_string(i), 5.0f);
    for (Probe& p : probes) sorter.AddDisplayObject(&p);
    EXPECT_EQ(sorter.GetBucket(0).GetNumEntries(), MAX_BUCKET_SIZE);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("overflowed depth sort bucket"), std::string::npos);
    sorter.Draw();
    // Equal depths are drawn as added, so the last one is "127"; "128" was the one dropped.
    EXPECT_EQ(gDrawn.back(), std::to_string(MAX_BUCKET_SIZE - 1));
}

}  // namespace depthsorter_test
