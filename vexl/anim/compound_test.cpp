/*
 * Checks compound channels, sequences and statistics over hand-built data, with a recording
 * channel installed for type 2 so that the order and arguments of child calls can be compared as
 * text. Clip lays out the data, the fixture's Make creates a channel bound to it, and the tests
 * compare the shared Log with the expected calls. The log collects from every Recorder, so it is
 * cleared between steps. Tests delete the channels they create, because TearDown expects no
 * outstanding pool blocks.
 */
#include "cmn/vexl/anim/compound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/sequence.h"
#include "vexl/testenv_test.h"

namespace compound_test {

using namespace vexltest;
using VexlAnim::FnAnim;
using VexlAnim::FnCompoundChan;

// Shared by all recorders, because Make receives just a raw block and has no way to hand each one
// a log.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Builds both the logged and the expected text, so number formatting cannot cause a mismatch
// between them.
std::string Call(const char* op, int id, float a, float b = 0) {
    char text[64];
    std::snprintf(text, sizeof(text), "%s %d %g %g", op, id, a, b);
    return text;
}

// A channel that logs each call with its anim id; id 2 finds a state at 90.
class Recorder : public VexlAnim::FnMappedAnim {
public:
    // Matches the type in the headers that Clip builds and the constructor slot that CompoundTest
    // replaces.
    Recorder() { mType = 2; }
    ~Recorder() override { Log().push_back(Call("delete", GetAnimId(), 0)); }
    static FnAnim* Make(void* block) { return new (block) Recorder; }
    void Eval(float p, float t, void* out) override {
        Log().push_back(Call("eval", GetAnimId(), p, t));
        // Each id writes its own slot, so a buffer needs one more float than the largest id:
        // pose[4] serves ids 1 to 3.
        if (out) static_cast<float*>(out)[GetAnimId()] = t;
    }
    bool EvalPhase(float t, void*) override {
        Log().push_back(Call("phase", GetAnimId(), t));
        // True for id 1 alone, so a true result from the compound shows that one child is enough.
        return GetAnimId() == 1;
    }
    bool EvalEvents(float p, float t, void*, void*) override {
        Log().push_back(Call("events", GetAnimId(), p, t));
        return false;
    }
    bool FindState(void*, float t, float* found) override {
        Log().push_back(Call("find", GetAnimId(), t));
        if (GetAnimId() != 2) return false;
        *found = 90;
        return true;
    }
};

// Compound data over recorder channels, laid out as after loading.
struct Clip {
    Clip(uint16_t length, std::vector<int16_t> ids, uint32_t rate) {
        // All headers are added before the loop below takes their addresses, since a growing
        // vector would move them. For the same reason words gets its full size at once. A Clip
        // must not be copied: the copy's data would still point into the source's words.
        for (int16_t id : ids) channels.push_back({2, id});
        words.resize(3 + 2 * 2 + 3 + ids.size());
        // Words 0 to 4 are the attribute table: the count, then two words per entry, with the key
        // in the low half of the first and the size in the high half. Keys 1 and 7 are in
        // ascending order, as the binary search needs.
        uint32_t* attrs = &words[0];
        attrs[0] = 2;
        attrs[1] = 1 | (1u << 16);
        // Attribute 1 is the one SetRateScaling reads, so this value becomes the channel's rate.
        attrs[2] = rate;
        attrs[3] = 7 | (4u << 16);
        attrs[4] = 0xABCD;
        data = reinterpret_cast<VexlAnim::CompoundData*>(&words[5]);
        // Has to equal FnCompoundChan::kType, or GetAttributesOfData would return null for the
        // clip.
        data->mType = 15;
        data->mId = 33;
        data->mpAttributes = reinterpret_cast<VexlAnim::AnimAttributeTable*>(attrs);
        data->mNumChildren = static_cast<uint16_t>(ids.size());
        data->mLength = length;
        for (size_t i = 0; i < ids.size(); ++i)
            const_cast<void**>(data->GetChildren())[i] = &channels[i];
    }
    std::vector<VexlAnim::AnimDataHeader> channels;
    std::vector<uint32_t> words;
    VexlAnim::CompoundData* data;
};

class CompoundTest : public Env {
protected:
    void SetUp() override {
        Env::SetUp();
        VexlAnim::Init(4000, false);
        // The constructor table is global, so the old entry is kept for TearDown to put back;
        // otherwise later tests would get recorders.
        mSaved = VexlAnim::gAnimConstructors[2];
        VexlAnim::gAnimConstructors[2] = Recorder::Make;
        Log().clear();
    }
    void TearDown() override {
        VexlAnim::gAnimConstructors[2] = mSaved;
        // Fails a test that leaves a channel or a child array undeleted.
        EXPECT_EQ(VexlAnim::MemoryPoolManager::GetOutstanding(), 0);
        VexlAnim::Shutdown();
        Env::TearDown();
    }
    // The cast holds because Clip writes the compound type into the data. The clip has to outlive
    // the channel, which keeps a pointer into it.
    FnCompoundChan* Make(const Clip& c) {
        FnAnim* a = VexlAnim::CreateFnAnim(c.data);
        EXPECT_NE(a, nullptr);
        return static_cast<FnCompoundChan*>(a);
    }
    VexlAnim::AnimConstructor mSaved = nullptr;
};

TEST_F(CompoundTest, RateScalingConvertsTimesBothWays) {
    Clip clip(60, {1, 2, 3}, 30);
    FnCompoundChan* a = Make(clip);
    float length = 0;
    ASSERT_TRUE(a->GetLength(&length));
    EXPECT_EQ(length, 60.0f);
    a->SetRateScaling(true);
    EXPECT_EQ(a->GetRate(), 30);
    ASSERT_TRUE(a->GetLength(&length));
    EXPECT_EQ(length, 2.0f);

    // The first call creates the children (last first), then every child runs, last first.
    float found = 0;
    // Time 1.0 reaches the children as frame 30. Child 3 declines, child 2 reports frame 90, and
    // 90 / 30 is 3; child 1 is not asked.
    EXPECT_TRUE(a->FindState(nullptr, 1.0f, &found));
    EXPECT_EQ(found, 3.0f);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("find", 3, 30), Call("find", 2, 30)}));
    Log().clear();
    float pose[4] = {};
    // Both times are multiplied by the rate: 1.0 becomes 30 and 1.5 becomes 45.
    a->Eval(1.0f, 1.5f, pose);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("eval", 3, 30, 45), Call("eval", 2, 30, 45),
                                               Call("eval", 1, 30, 45)}));
    Log().clear();
    // No Recorder returns true for events, so the combined result is false.
    EXPECT_FALSE(a->EvalEvents(0.5f, 1.0f, nullptr, nullptr));
    EXPECT_EQ(Log().front(), Call("events", 3, 15, 30));
    EXPECT_TRUE(a->EvalPhase(0.0f, nullptr));  // any child true is true
    // The rate stays stored, but with scaling off the times pass through unchanged.
    a->SetRateScaling(false);
    Log().clear();
    a->Eval(1.0f, 1.5f, pose);
    EXPECT_EQ(Log().back(), Call("eval", 1, 1, 1.5f));
    VexlAnim::DeleteFnAnim(a);
}

TEST_F(CompoundTest, FirstUseCreatesChildrenAndRebindingRecreatesThem) {
    Clip first(10, {1, 2}, 30), second(10, {5}, 30);
    FnCompoundChan* a = Make(first);
    // Taken before first use, so the growth checked below comes from the child array and its
    // channels.
    const size_t bare = VexlAnim::MemoryPoolManager::GetUsedSize();
    EXPECT_TRUE(a->EvalPhase(0.0f, nullptr));
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("phase", 2, 0), Call("phase", 1, 0)}));
    EXPECT_GT(VexlAnim::MemoryPoolManager::GetUsedSize(), bare);
    Log().clear();
    // The old children go at once, but child 5 is not created until the Eval below.
    a->SetAnimMemoryMap(second.data);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("delete", 2, 0), Call("delete", 1, 0)}));
    Log().clear();
    a->Eval(0, 4, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("eval", 5, 0, 4)}));
    Log().clear();
    VexlAnim::DeleteFnAnim(a);
    EXPECT_EQ(Log(), (std::vector<std::string>{Call("delete", 5, 0)}));
}

TEST_F(CompoundTest, AttributesAreFoundByKeyAndMissingKeysLeaveTheOutput) {
    Clip clip(10, {1}, 30);
    FnCompoundChan* a = Make(clip);
    const auto* t = static_cast<const VexlAnim::AnimAttributeTable*>(a->GetAttributes());
    ASSERT_EQ(t, clip.data->mpAttributes);
    EXPECT_EQ(VexlAnim::GetAttributesOfData(clip.data), t);
    VexlAnim::AnimDataHeader other = {2, 0};
    EXPECT_EQ(VexlAnim::GetAttributesOfData(&other), nullptr);
    uint32_t v = 77;
    EXPECT_TRUE(t->GetAttribute(7, &v));
    EXPECT_EQ(v, 0xABCDu);
    v = 77;
    uint8_t b = 5;
    // Keys below, between and above the stored 1 and 7 cover each way the search can run out. Key
    // 2, for example, moves low to 1 and then high to 0.
    for (uint16_t key : {0, 2, 8}) {
        EXPECT_EQ(t->FindAttribute(key), nullptr);
        EXPECT_FALSE(t->GetAttribute(key, &v));
        EXPECT_FALSE(a->GetAttributeByte(key, &b));
    }
    EXPECT_EQ(v, 77u);
    EXPECT_EQ(b, 5);
    EXPECT_TRUE(a->GetAttributeByte(7, &b));
    EXPECT_EQ(b, 0xCD);
    VexlAnim::DeleteFnAnim(a);

    // Without a table: no rate, so times and the length stay in frames.
    clip.data->mpAttributes = nullptr;
    a = Make(clip);
    a->SetRateScaling(true);
    float length = 0;
    a->GetLength(&length);
    EXPECT_EQ(length, 10.0f);
    VexlAnim::DeleteFnAnim(a);
}

TEST_F(CompoundTest, BanksPrepareAndStatisticsCountThroughTheClip) {
    // SetUp passes false for the second Init argument; this test needs gpAllStat, so it restarts
    // with true.
    VexlAnim::Shutdown();
    VexlAnim::Init(4000, true);
    Clip clip(60, {1, 2}, 30);
    void* table[1] = {clip.data};
    const char* names[1] = {"walk"};
    VexlAnim::AnimBank bank = {0, 1, 0, table, names, nullptr};
    VexlAnim::AnimBank::LoadCallback(&bank, nullptr);  // no loader: no statistics record
    EXPECT_TRUE(Reports().empty());
    // The record must exist before the channel does: SetAnimMemoryMap looks it up by data pointer
    // and counts the creation at that moment.
    VexlAnim::BankStat* rec = VexlAnim::gpAllStat->AddBank(&bank, "bank");
    bank.mpStat = rec;
    FnAnim* a = bank.NewFnAnim(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(rec->mpAnimStats[0].mCreates, 1);
    EXPECT_EQ(rec->mpAnimStats[0].mFrames, 60);
    // Eval and EvalPhase each pass through Begin and count once; FindState does not, hence the 2
    // below.
    a->Eval(0, 1, nullptr);
    a->EvalPhase(1, nullptr);
    float found;
    a->FindState(nullptr, 0, &found);  // not counted
    EXPECT_EQ(rec->mpAnimStats[0].mEvals, 2);
    VexlAnim::DeleteFnAnim(a);

    // Data of no loaded bank links nothing and counts nothing.
    Clip loose(5, {1}, 30);
    a = Make(loose);
    // With no record, Begin and End skip the counters, but the children are still created and run.
    a->Eval(0, 1, nullptr);
    EXPECT_EQ(a->GetStat(), nullptr);
    VexlAnim::DeleteFnAnim(a);
    VexlAnim::gpAllStat->RemoveBank(&bank);
}

// ---- sequences --------------------------------------------------------------------------------

class SequenceTest : public CompoundTest {};

TEST_F(SequenceTest, TheWindowAndModeChooseWhatPlays) {
    // Ids 0 and 1 identify A and B in the log and pick their slots in out.
    VexlAnim::AnimDataHeader aData = {2, 0}, bData = {2, 1};
    FnAnim* a = VexlAnim::CreateFnAnim(&aData);
    FnAnim* b = VexlAnim::CreateFnAnim(&bData);
    // No data describes this sequence, so it is requested by type number instead of through
    // CreateFnAnim.
    FnAnim* made = VexlAnim::MemoryPoolManager::NewFnAnim(4);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), 4);
    auto* s = static_cast<VexlAnim::FnAnimSequence*>(made);
    struct Case {
        float overlap;
        int mode;
        float prev, time;
        std::vector<std::string> want;
    } cases[] = {
        {5, 2, 9, 10, {Call("eval", 0, 7, 8)}},                          // at the switch: A
        {5, 2, 14, 15, {Call("eval", 1, 4, 5)}},                         // at the overlap end: B
        {5, 0, 11, 12, {Call("eval", 0, 9, 10)}},                        // window, mode 0
        {5, 1, 11, 12, {Call("eval", 1, 1, 2)}},                         // window, mode 1
        {5, 2, 11, 12, {Call("eval", 0, 9, 10), Call("eval", 1, 1, 2)}}, // window: B over A
        {0, 2, 10, 10.5f, {Call("eval", 1, 0, 0.5f)}},                   // no window
    };
    for (const Case& c : cases) {
        // A's times are shifted by 2 and B's by 10, so at time 12 A is asked for 10 and B for 2.
        // With an overlap of 5 the window lies between 10 and 15, and neither end belongs to it:
        // 10 plays A alone and 15 plays B alone, even in mode 2.
        s->Set(a, 2.0f, b, 10.0f, 10.0f, c.overlap, c.mode);
        Log().clear();
        s->Eval(c.prev, c.time, nullptr);
        EXPECT_EQ(Log(), c.want) << c.mode << " " << c.time;
    }
    // Mode 2 keeps A's values where B writes none.
    float out[2] = {-1, -1};
    s->Set(a, 2.0f, b, 10.0f, 10.0f, 5.0f, 2);
    // A puts 12 - 2 = 10 in out[0] and B puts 12 - 10 = 2 in out[1].
    s->Eval(11, 12, out);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_FALSE(s->GetLength(nullptr));
    // The sequence does not delete the channels it was given, so they are deleted separately,
    // after the sequence that uses them.
    VexlAnim::DeleteFnAnim(s);
    VexlAnim::DeleteFnAnim(b);
    VexlAnim::DeleteFnAnim(a);
}

}  // namespace compound_test
