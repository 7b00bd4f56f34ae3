/*
 * Checks event channels, sample channels and the wrapper nodes with hand-made records and small
 * fake children. Records are copied into word storage and turned into channels by the fixture's
 * Make, which also remembers each node. TearDown deletes those nodes, confirms that the pool has
 * nothing outstanding and only then shuts it down. Event tests pass a handler table whose recorder
 * lists what fired.
 */
#include "cmn/vexl/anim/simplechans.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/skeleton.h"
#include "vexl/testenv_test.h"

namespace simplechans_test {

using namespace vexltest;
using namespace VexlAnim;

// Channel data with its event ids written in place of the symbols the loader would resolve.
struct SimplePlaced {
    // Each event's first member is a byte offset into the record, divided by four to find its
    // word. An event without a matching entry in ids gets id 0. The extra word leaves room for an
    // uneven tail.
    explicit SimplePlaced(const datakit::AnimChannel& c, std::vector<int32_t> ids = {}) : words(c.data.size() / 4 + 1) {
        std::memcpy(words.data(), c.data.data(), c.data.size());
        for (size_t i = 0; i < c.events.size(); ++i) words[c.events[i].first / 4] = i < ids.size() ? ids[i] : 0;
    }
    const void* data() const { return words.data(); }
    std::vector<uint32_t> words;
};

// Stores each event's own time in fired and the evaluation time in last, so a test can tell the
// two apart.
struct SimpleRecorder : AnimEventHandler {
    void OnEvent(float time, const void* event, void* user) override {
        fired.push_back(static_cast<const AnimEvent*>(event)->mTime);
        EXPECT_EQ(user, nullptr);
        last = time;
    }
    std::vector<float> fired;
    float last = -1;
};

class SimpleChanTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(8 * 1024, false);
    }
    void TearDown() override {
        // Deleting must come before the count below, or the test's own nodes would be reported as
        // outstanding.
        for (FnAnim* a : made) DeleteFnAnim(a);
        EXPECT_EQ(MemoryPoolManager::GetOutstanding(), 0);
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    FnAnim* Make(const SimplePlaced& p) {
        made.push_back(CreateFnAnim(p.data()));
        return made.back();
    }
    FnAnim* Make(int type) {
        made.push_back(MemoryPoolManager::NewFnAnim(type));
        return made.back();
    }
    std::vector<FnAnim*> made;
};

TEST_F(SimpleChanTest, EventsFireOncePerPassAndOnWraps) {
    SimplePlaced p(datakit::EventChanRecord(1, {{"a", 2}, {"b", 5}, {"c", 9}}), {0, 0, 0});
    SimpleRecorder r;
    AnimEventHandler* slots[2] = {&r, nullptr};
    AnimEventHandlerTable table = {slots, 2};
    // The channel is shared by all steps, so each one starts from the cursor the last one left. 8
    // to 1 wraps and fires 9 but not 2, and 2 to 2 fires the event at 2 a second time.
    const struct {
        float p, t;
        std::vector<float> fired;
    } steps[] = {{0, 5, {2, 5}}, {5, 8, {}}, {8, 1, {9}}, {1, 2, {2}}, {2, 2, {2}}};
    FnAnim* c = Make(p);
    for (const auto& s : steps) {
        r.fired.clear();
        EXPECT_TRUE(c->EvalEvents(s.p, s.t, &table, nullptr));
        EXPECT_EQ(r.fired, s.fired) << s.p << " -> " << s.t;
    }
    EXPECT_EQ(r.last, 2.0f);
    // A fresh channel at one time fires the events at exactly that time.
    r.fired.clear();
    // Eval passes its output pointer on as the handler table. The cursor first skips 2 and 5, then
    // steps back to 5 because both times are equal.
    Make(p)->Eval(5, 5, &table);
    EXPECT_EQ(r.fired, std::vector<float>{5});
    // No events: nothing fires, nothing breaks.
    SimplePlaced none(datakit::EventChanRecord(2, {}));
    FnAnim* empty = Make(none);
    // After the first call prev lies before the last time, so the rewind also runs with no events
    // to look at.
    for (float t : {3.0f, 1.0f, 1.0f}) empty->EvalEvents(0, t, &table, nullptr);
}

TEST_F(SimpleChanTest, EventIdsWithoutASlotAreSkipped) {
    // The table has two slots: id 1 reaches the recorder, 7 is past the end and -1 is below the
    // start.
    SimplePlaced p(datakit::EventChanRecord(1, {{"a", 1}, {"b", 2}, {"c", 3}}), {1, 7, -1});
    SimpleRecorder r;
    AnimEventHandler* slots[2] = {nullptr, &r};
    AnimEventHandlerTable table = {slots, 2};
    Make(p)->EvalEvents(0, 5, &table, nullptr);
    EXPECT_EQ(r.fired, std::vector<float>{1});
}

TEST_F(SimpleChanTest, SamplesInterpolateUnlessToldNot) {
    // The second column goes to output slot 1 and the third to slot 9, so the output needs at
    // least ten floats.
    SimplePlaced p(datakit::RawChanRecord(1, {4, 1, 9}, {{0, 10, 100}, {1, 20, 200}, {2, 30, 300}}));
    FnRawChan* c = static_cast<FnRawChan*>(Make(p));
    float out[12] = {};
    float length = 0;
    EXPECT_TRUE(c->GetLength(&length));
    EXPECT_EQ(length, 3.0f);
    const struct {
        float t, dof1;
    } cases[] = {{1.5f, 25}, {2, 30}, {7, 30}, {-1, 10}, {0.25f, 12.5f}};
    // At 1.5 the value lies halfway between 20 and 30, and at 0.25 it is 10 + 10 * 0.25 = 12.5.
    // Times 7 and -1 hold the last and first frame.
    for (const auto& k : cases) {
        c->Eval(k.t, k.t, out);
        EXPECT_EQ(out[1], k.dof1) << k.t;
    }
    c->SetInterpolate(false);
    // Without interpolation 1.5 reads frame 1 unchanged.
    c->Eval(1.5f, 1.5f, out);
    EXPECT_EQ(out[1], 20.0f);
    EXPECT_EQ(out[9], 200.0f);
}

// Writes the times it was given.
class Probe : public FnAnim {
public:
    void Eval(float p, float t, void* out) override {
        static_cast<float*>(out)[0] = p;
        static_cast<float*>(out)[1] = t;
    }
    // Marks the root's translation with the time, which shows whether the child wrote to the
    // buffer or straight to the pose.
    bool EvalSQT(float t, SQT* pose, const BoneMask*) override {
        pose[0].mTrans[0] = t;
        return true;
    }
};

TEST_F(SimpleChanTest, WrappersPassTheirChildrenMappedTimes) {
    // Probes live on the stack and stay out of made, since TearDown passes each entry there to
    // DeleteFnAnim.
    Probe probe;
    // The casts in this test are unchecked, so the number given to Make has to be the type of the
    // class it is cast to.
    FnCycleAnim* cycle = static_cast<FnCycleAnim*>(Make(3));
    cycle->Set(10, 20, 10, &probe);
    for (float t : {25.0f, 5.0f, 15.0f}) EXPECT_EQ(cycle->Map(t), 15.0f) << t;
    float out[2];
    cycle->Eval(5, 25, out);
    EXPECT_EQ(out[0], 15.0f);
    EXPECT_EQ(out[1], 15.0f);

    Probe second;
    FnAnim* children[2] = {&probe, &second};
    FnAnimGroup* group = static_cast<FnAnimGroup*>(Make(5));
    group->Set(children, 2);
    float a[2] = {};
    group->Eval(1, 2, a);
    EXPECT_EQ(a[1], 2.0f);

    // Mirroring swaps bones 1 and 2; off, the child writes straight through.
    std::vector<datakit::SkeletonBone> bones(3);
    bones[1].parent = 0;
    bones[2].parent = 0;
    bones[1].mirror = 2;
    bones[2].mirror = 1;
    datakit::Bytes rec = datakit::SkeletonRecord(bones);
    std::vector<uint32_t> words(rec.size() / 4);
    std::memcpy(words.data(), rec.data(), rec.size());
    SQT buffer[3] = {}, pose[3] = {};
    FnMirrorAnim* mirror = static_cast<FnMirrorAnim*>(Make(7));
    mirror->Set(&probe, reinterpret_cast<const Skeleton*>(words.data()), buffer, true, false);
    EXPECT_TRUE(mirror->EvalSQT(4, pose, nullptr));
    EXPECT_EQ(pose[0].mTrans[0], 4.0f);
    // The buffer is still zero, which proves that the child bypassed it while mirroring was off.
    EXPECT_EQ(buffer[0].mTrans[0], 0.0f);
    mirror->Set(&probe, reinterpret_cast<const Skeleton*>(words.data()), buffer, true, true);
    EXPECT_TRUE(mirror->EvalSQT(6, pose, nullptr));
    // With mirroring on, the child's output lands in the buffer first.
    EXPECT_EQ(buffer[0].mTrans[0], 6.0f);
}

}  // namespace simplechans_test
