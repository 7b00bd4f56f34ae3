/*
 * Drives the profiler with a hand-set clock, so the ticks charged to each region can be checked
 * exactly. Each test moves gNow while scopes are open, then reads the regions or steps a frame
 * with Update. Two regions belong to the fixture, while the root scope and the library's regions
 * live on from test to test.
 */
#include "vexl/profiler.h"

#include <cstring>

#include "vexl/testenv_test.h"

namespace profiler_test {

using vexltest::Env;
using vexltest::Reports;

// Time stands still unless a test changes this, so the profiler's own step costs 0 ticks.
uint32_t gNow;
uint32_t Ticks() { return gNow; }

ProfilerRegion* Region(const char* name) {
    for (ProfilerRegion* r = ProfilerRegion::GetFirst(); r; r = r->GetNext())
        if (std::strcmp(r->GetName(), name) == 0) return r;
    return nullptr;
}

class ProfilerTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        gNow = 1000;
        Vexl::Profiler::SetTickSource(Ticks);
        // Two steps: the first of the run only remembers the time, the second starts afresh.
        Vexl::Profiler::Update();
        Vexl::Profiler::Update();
    }
    void TearDown() override {
        Vexl::Profiler::SetTickSource(nullptr);
        Env::TearDown();
    }
    // Members are built in order, so b is linked last and heads the list.
    ProfilerRegion a{"test A", 0xFF112233};
    ProfilerRegion b{"test B", 0xFF445566};
};

TEST_F(ProfilerTest, LibraryRegionsAreListedWithTheirColours) {
    const std::pair<const char*, uint32_t> expected[] = {
        {"PROFILER", 0xFF00AAAA},          {"UNPROFILED", 0xFFFFFF50}, {"Dynamic Model Draw", 0xFF50FF50},
        {"VexlAnim", 0xFF00AA00},          {"VexlFont Driver", 0xFF7FAAAA},
    };
    for (auto& [name, colour] : expected) {
        // The assertion stops the test on a missing region, before the null pointer is used.
        ProfilerRegion* r = Region(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_EQ(r->GetColour(), colour) << name;
    }
    // Newest first, and gone from the list when destroyed.
    EXPECT_EQ(ProfilerRegion::GetFirst(), &b);
    {
        ProfilerRegion c("test C", 0);
        EXPECT_EQ(ProfilerRegion::GetFirst(), &c);
    }
    EXPECT_EQ(Region("test C"), nullptr);
    // A new region counts as idle until it first gets ticks, and the empty frames in SetUp leave
    // the count at its cap.
    EXPECT_EQ(a.GetIdleFrames(), 32u);
}

TEST_F(ProfilerTest, NestedScopeChargesItsOwnTicks) {
    ProfilerRegion* unprofiled = Region("UNPROFILED");
    // Only the 5 ticks outside both scopes should be added to this. The other 111 split into 10 +
    // 1 for a and 100 for b.
    uint32_t before = unprofiled->GetTicks();
    {
        Vexl::Profiler sa(&a);
        gNow += 10;
        {
            Vexl::Profiler sb(&b);
            EXPECT_FALSE(sa.IsRunning());
            EXPECT_EQ(Vexl::Profiler::GetCurrent(), &sb);
            gNow += 100;
        }
        EXPECT_TRUE(sa.IsRunning());
        gNow += 1;
    }
    gNow += 5;
    EXPECT_EQ(a.GetTicks(), 11u);
    EXPECT_EQ(b.GetTicks(), 100u);
    Vexl::Profiler::Update();
    // Update has already moved the index on, so adding 31 modulo 32 steps back to the slot just
    // written.
    EXPECT_EQ(unprofiled->GetHistory().ticks[(Vexl::Profiler::GetHistoryIndex() + 31) % 32], float(before + 5));
}

TEST_F(ProfilerTest, TicksWrapModulo32Bits) {
    gNow = 0xFFFFFFF0u;
    {
        Vexl::Profiler sa(&a);
        gNow = 0x10;
    }
    // There are 0x10 ticks up to the wrap and 0x10 after it, and the unsigned difference gives
    // their sum, 0x20.
    EXPECT_EQ(a.GetTicks(), 0x20u);
}

TEST_F(ProfilerTest, EndingAnOuterScopeHandsItsParentToTheInner) {
    Vexl::Profiler* root = Vexl::Profiler::GetCurrent();
    // Made on the heap so that it can end before sb, since local scopes would end in reverse
    // order.
    auto* sa = new Vexl::Profiler(&a);
    Vexl::Profiler sb(&b);
    gNow += 7;
    delete sa;  // paused: nothing charged, b keeps running
    EXPECT_EQ(a.GetTicks(), 0u);
    EXPECT_TRUE(sb.IsRunning());
    // This restarts the root, which sb received when sa was deleted.
    sb.End();
    EXPECT_EQ(b.GetTicks(), 7u);
    EXPECT_EQ(Vexl::Profiler::GetCurrent(), root);
    EXPECT_TRUE(root->IsRunning());
    sb.End();  // a second end changes nothing
    EXPECT_EQ(Vexl::Profiler::GetCurrent(), root);
}

TEST_F(ProfilerTest, ScopeInsideTheProfilersOwnStepStaysIdle) {
    Vexl::Profiler own(Region("PROFILER"));
    Vexl::Profiler inner(&a);
    gNow += 50;
    EXPECT_FALSE(inner.IsRunning());
    EXPECT_EQ(Vexl::Profiler::GetCurrent(), &own);
    // The scope never got a parent, so ending it neither charges a nor disturbs the running one.
    inner.End();
    EXPECT_EQ(a.GetTicks(), 0u);
    EXPECT_TRUE(own.IsRunning());
}

TEST_F(ProfilerTest, InternalScopeOutsideAnInternalBuildStaysIdle) {
    Vexl::Profiler* current = Vexl::Profiler::GetCurrent();
    {
        VexlInternal::InternalProfiler scope(&a, false);
        EXPECT_FALSE(scope.IsRunning());
        gNow += 9;
    }
    // Comparing the whole list also shows that the reminder is printed once and that nothing else
    // is reported.
    EXPECT_EQ(Reports(), std::vector<std::string>{
                             "This is not an internal Vexl build.  Use Vexl::Profiler, not "
                             "VexlInternal::InternalProfiler.\n"});
    EXPECT_EQ(a.GetTicks(), 0u);
    EXPECT_EQ(Vexl::Profiler::GetCurrent(), current);
    {
        VexlInternal::InternalProfiler scope(&a, true);
        gNow += 9;
    }
    EXPECT_EQ(a.GetTicks(), 9u);
}

TEST_F(ProfilerTest, FrameStepFillsTheHistory) {
    uint32_t index = Vexl::Profiler::GetHistoryIndex();
    {
        Vexl::Profiler sa(&a);
        gNow += 200;
    }
    {
        Vexl::Profiler sb(&b);
        gNow += 200;
    }
    Vexl::Profiler::Update();  // a frame of 400 ticks
    // 200 of 400 ticks is half the frame, and half of the full bar of 40 is 20.
    EXPECT_EQ(a.GetHistory().heights[index], 20.0f);
    EXPECT_EQ(a.GetHistory().ticks[index], 200.0f);
    EXPECT_EQ(a.GetIdleFrames(), 0u);
    EXPECT_EQ(a.GetTicks(), 0u);
    EXPECT_EQ(Vexl::Profiler::GetHistoryIndex(), (index + 1) % 32);
    {
        Vexl::Profiler sa(&a);
        gNow += 300;
    }
    Vexl::Profiler::Update();  // the whole frame in a
    EXPECT_EQ(a.GetHistory().heights[(index + 1) % 32], 40.0f);
    // The two frames give 20 + 40, and the other 30 slots of this new region are still zero.
    EXPECT_EQ(a.GetHistory().heightSum, 60.0f);
    EXPECT_EQ(a.GetMaxTicks(), 300u);
    EXPECT_EQ(a.GetMaxHeight(), 40.0f);
    // Resetting clears the maxima alone and leaves the history as it is.
    ProfilerRegion::ResetAllMaxima();
    EXPECT_EQ(a.GetMaxTicks(), 0u);
    EXPECT_EQ(a.GetMaxHeight(), 0.0f);
}

TEST_F(ProfilerTest, RegionWithoutTicksFor32FramesIsIdle) {
    {
        Vexl::Profiler sa(&a);
        gNow += 10;
    }
    // Frame 1 still holds the 10 ticks and sets the idle count to 0. Frame 32 brings it to 31 and
    // frame 33 to 32, where it stays.
    for (int frame = 1; frame <= 40; ++frame) {
        gNow += 10;
        Vexl::Profiler::Update();
        if (frame == 1) {
            EXPECT_FALSE(a.IsIdle());
        }
        if (frame == 32) {
            EXPECT_FALSE(a.IsIdle()) << "31 empty frames";
        }
        if (frame == 33) {
            EXPECT_TRUE(a.IsIdle());
        }
    }
    EXPECT_EQ(a.GetIdleFrames(), 32u);
    EXPECT_LT(Vexl::Profiler::GetHistoryIndex(), 32u);
    // Frame 33 overwrote the slot of frame 1, the last one that held a bar.
    EXPECT_EQ(a.GetHistory().heightSum, 0.0f);
}

}  // namespace profiler_test
