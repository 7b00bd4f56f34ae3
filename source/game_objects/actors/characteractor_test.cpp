/*
 * Drives character actors over demo art on disk: sharing a character's tables, playing an
 * animation on three channels, moving by the root, reporting events, feeding the camera and living
 * in the actor list. The fixture writes two characters and resets the clock. A typical test then
 * sets up an actor, picks an animation, resumes it, advances the clock and updates the actor
 * before reading its state. Animation table entries are shared by the actors of a character, so a
 * swapped-in animation has to be taken out again before the last of those actors is deleted.
 */
#include "source/game_objects/actors/characteractor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/datakit/lib/characterart.h"

namespace characteractor_test {

// Root motion of its own: the root at (t, 1, 2t), 10 frames long.
class RootMotion : public VexlAnim::FnAnim {
public:
    // Shorter than the 30 frames of the pose it plays beside, so this channel reaches its end
    // first.
    bool GetLength(float* out) override {
        *out = 10.0f;
        return true;
    }
    // Writes only the first bone's translation; the rest of the buffer stays as the caller left
    // it. At t = 2 the root is at (2, 1, 4).
    void Eval(float, float t, void* out) override {
        VexlAnim::SQT* pose = static_cast<VexlAnim::SQT*>(out);
        pose[0].mTrans[0] = t;
        pose[0].mTrans[1] = 1.0f;
        pose[0].mTrans[2] = 2.0f * t;
    }
};

// The hooks below are lambdas without captures, so they report through globals. SetUp puts both
// back to -1, which stands for nothing heard.
int32_t gSoundRecord = -1;
int32_t gEventId = -1;

class ActorTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[3], PathSystem::kPathSize, "ACTORS\\");
        std::string error;
        ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), "Cop", {"Model1"}, &error)) << error;
        ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), "Camera", {"Model1"}, &error)) << error;
        skeletonSystem()->SystemInit();
        SimClock::Get().Reset();
        // A failed expression stays recorded until someone clears it, so one left by an earlier
        // test would show up in this one.
        gAssertExpression = nullptr;
        gSoundRecord = gEventId = -1;
    }
    void TearDown() override {
        // A test that stops early on a fatal assertion can leave entries swapped. The motion is a
        // member of the fixture, so the table must not still hold it when LevelDeInit lets the
        // characters go.
        for (auto& swap : swapped) swap.first->m_anim = swap.second;
        swapped.clear();
        characterSystem()->LevelDeInit();
        CallTrace_SetHook(nullptr);
        LevelTest::TearDown();
    }
    // An actor of the demo character with three channels at one frame a tick.
    CharacterActor* NewActor(const char* name = "Cop") {
        // The actor is made outside the character system's list, so the caller has to delete it.
        CharacterActor* a = new ("test actor", CLASS_CHARACTER) CharacterActor;
        a->AllocateChannels("test actor channels", 3, CLASS_CHARACTER);
        a->Setup(name, "Model1", "Tex1.fsh", true, nullptr, nullptr);
        a->SetAnimRate(1.0f);
        a->SetActive(true);
        return a;
    }
    // The table's animation of the id plays the root motion instead.
    void UseRootMotion(CharacterActor* a, int32_t id) {
        AnimTableEntry* e = a->GetAnimTable()->FindEntry(id);
        ASSERT_NE(e, nullptr);
        // The old animation is saved before the entry is overwritten. A failed ASSERT above leaves
        // only this helper; the calling test goes on.
        swapped.push_back({e, e->m_anim});
        e->m_anim = &motion;
    }
    // Moves the clock alone; an actor catches up at its next update.
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) SimClock::Get().Tick();
    }
    // Reading clears the text, so each check covers only what was asserted since the one before.
    std::string Asserted() {
        std::string text = gAssertExpression ? gAssertExpression : "";
        gAssertExpression = nullptr;
        return text;
    }
    RootMotion motion;
    // Entries with their original animations. The list is emptied once they are restored, because
    // the entries go with the table and TearDown would otherwise write to freed memory.
    std::vector<std::pair<AnimTableEntry*, VexlAnim::FnAnim*>> swapped;
};

TEST_F(ActorTest, ActorsShareTheirCharacterAndLetItGoWithTheLast) {
    CharacterActor* a = NewActor();
    CharacterActor* b = NewActor();
    CharacterTable* table = characterSystem()->GetCharacterTable();
    EXPECT_EQ(table->GetCount(), 1);
    EXPECT_EQ(a->GetGeometry(), b->GetGeometry());
    EXPECT_EQ(a->GetAnimTable(), b->GetAnimTable());
    EXPECT_EQ(Asserted(), "");
    a->SetId(7);
    EXPECT_STREQ(a->GetName(), "actor7");
    // The radius has a floor of 50: 10 is raised to it, while 80 is kept.
    a->SetActiveRadius(10.0f);
    EXPECT_EQ(a->GetActiveRadius(), 50.0f);
    a->SetActiveRadius(80.0f);
    EXPECT_EQ(a->GetActiveRadius(), 80.0f);
    EXPECT_TRUE(a->IsNearPlayer());  // no car of player 0
    delete a;
    EXPECT_EQ(table->GetCount(), 1);
    delete b;
    EXPECT_EQ(table->GetCount(), 0);
}

TEST_F(ActorTest, AnimationsFillTheThreeChannels) {
    CharacterActor* a = NewActor();
    // One id fills all three channels: 10101 is the pose, 1010101 (plus 1,000,000) the translation
    // and 2010101 (plus 2,000,000) the events.
    a->SetAnimation(10101, 2.0f);
    EXPECT_EQ(a->GetCurrentAnimation(), 10101);
    EXPECT_EQ(a->GetChannelAnim(0), a->GetAnimTable()->GetAnimById(10101));
    EXPECT_EQ(a->GetChannelAnim(1), a->GetAnimTable()->GetAnimById(1010101));
    EXPECT_EQ(a->GetChannelAnim(2), a->GetAnimTable()->GetAnimById(2010101));
    EXPECT_EQ(a->GetChannelLength(2), 30.0f);  // as long as the pose
    EXPECT_EQ(a->GetChannelTime(1), 2.0f);
    EXPECT_EQ(a->GetAnimationLength(10101), 30.0f);
    EXPECT_EQ(a->GetAnimationLength(0), 0.0f);

    // Id 0 means no animation and empties the channels without an assertion, unlike the unknown id
    // 4242 below.
    a->SetAnimation(0, 0.0f);
    EXPECT_EQ(a->GetCurrentAnimation(), 0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(a->GetChannelAnim(c), nullptr) << c;

    a->SetAnimation(4242, 0.0f);
    EXPECT_NE(Asserted(), "");
    EXPECT_EQ(a->GetChannelAnim(0), nullptr);

    // Without a translation entry the rotation animation moves the actor.
    datakit::AnimClip clip;
    // The name files the clip under id 5 alone, with neither a translation (1000005) nor an events
    // entry (2000005) beside it.
    clip.name = "t5_q";
    clip.length = 12;
    clip.withAttributes = false;
    clip.children = {datakit::RawChanRecord(0, {}, {})};
    datakit::ElfWriter w;
    datakit::Bytes bank;
    std::string error;
    ASSERT_GT(datakit::AddAnimBank(&w, "solo", {clip}, datakit::AnimBankOptions(), &error), 0);
    ASSERT_TRUE(w.Build(datakit::ElfOptions(), &bank, &error));
    Write("ACTORS/Cop/animbank.o", std::string(bank.begin(), bank.end()));
    Fs_MakeDirs(Host("ACTORS/Solo/Model1"));
    // The files are moved, not copied, so Cop can't be loaded from disk after this.
    for (const char* f : {"animbank.o", "Model1/model.o", "Model1/Tex1.fsh"})
        std::rename(Host(std::string("ACTORS/Cop/") + f).c_str(), Host(std::string("ACTORS/Solo/") + f).c_str());
    CharacterActor* solo = NewActor("Solo");
    solo->SetAnimation(5, 0.0f);
    EXPECT_NE(solo->GetChannelAnim(0), nullptr);
    // Channel 1 falls back to the pose animation, whereas the events channel has no such fallback
    // and stays empty.
    EXPECT_EQ(solo->GetChannelAnim(1), solo->GetChannelAnim(0));
    EXPECT_EQ(solo->GetChannelAnim(2), nullptr);
    EXPECT_EQ(solo->GetAnimationLength(5), 12.0f);
    delete solo;
    delete a;
}

TEST_F(ActorTest, MotionModesPlaceTheActorByItsRoot) {
    // The figures come from the root at t = 2, which is (2, 1, 4), and a scale of 2. The delta
    // case expects the step from (0, 1, 0) doubled, so (4, 0, 8), and leaves the animated position
    // where the actor was put. The absolute case takes the root as it is, without scale, position
    // or facing.
    struct Case {
        int mode;
        float offset[3];
        float height;
        // In the offset case, facing along x turns the scaled root (4, 2, 8) into (-8, 2, 4);
        // added to (5, 0, 5) that gives (-3, 2, 9).
        float animated[3];  // position (5, 0, 5), facing (1, 0, 0)
    } cases[] = {
        {CharacterActor::kMotionDelta, {4, 0, 8}, 2, {5, 0, 5}},
        {CharacterActor::kMotionAbsolute, {2, 0, 4}, 1, {2, 1, 4}},
        {CharacterActor::kMotionOffset, {4, 2, 8}, 2, {5 - 8, 2, 5 + 4}},
    };
    for (const Case& c : cases) {
        CharacterActor* a = NewActor();
        // The swap has to come before SetAnimation, which is where the channels pick up their
        // animations from the table.
        UseRootMotion(a, 1010101);
        const float position[3] = {5, 0, 5}, facing[3] = {1, 0, 0};
        a->SetPosition(position);
        a->SetDirection(facing);
        a->SetMotionMode(c.mode);
        a->SetScale(2.0f);
        a->SetAnimation(10101, 0.0f);
        a->Resume();
        Ticks(2);
        EXPECT_FALSE(a->UpdateAnimation());
        float o[3], p[3];
        a->GetOffset(o);
        a->GetAnimatedPosition(p);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(o[k], c.offset[k]) << c.mode << " " << k;
            EXPECT_FLOAT_EQ(p[k], c.animated[k]) << c.mode << " " << k;
        }
        EXPECT_FLOAT_EQ(a->GetHeight(), c.height) << c.mode;
        float sim[3];
        a->GetPosition(sim);
        // The position read back for the simulation has its z negated against the animated one.
        EXPECT_FLOAT_EQ(sim[2], -p[2]);
        for (auto& swap : swapped) swap.first->m_anim = swap.second;
        swapped.clear();
        delete a;
    }
}

TEST_F(ActorTest, AtAWrapTheLastStepBeforeTheEndMovesTheActor) {
    CharacterActor* a = NewActor();
    UseRootMotion(a, 1010101);
    a->SetMotionMode(CharacterActor::kMotionDelta);
    a->SetAnimation(10101, 0.0f);  // channel 1 plays 10 frames
    a->SetLooping(false);
    a->Resume();
    // Ten ticks put channel 1 exactly on its length of 10, which doesn't count as the end yet; the
    // eleventh tick wraps it to 0.
    Ticks(10);
    EXPECT_FALSE(a->UpdateAnimation());
    Ticks(1);
    a->Update();
    EXPECT_EQ(a->GetChannelTime(1), 0.0f);
    float o[3];
    a->GetOffset(o);
    // Across the wrap the root jumps from (10, 1, 20) to (0, 1, 0). A plain difference would throw
    // the actor back by (-10, 0, -20), so the step from frame 9 to 10, (1, 0, 2), is used instead.
    EXPECT_FLOAT_EQ(o[0], 1.0f);
    EXPECT_FLOAT_EQ(o[2], 2.0f);
    // A one-shot actor asks for the sequence to stop.
    EXPECT_TRUE(characterSystem()->IsStopRequested());
    // The table goes with the last actor: its entry gets its animation back first.
    for (auto& swap : swapped) swap.first->m_anim = swap.second;
    swapped.clear();
    delete a;
}

TEST_F(ActorTest, SoundEventsGoToTheAudioAndOthersToTheCallback) {
    CharacterActor* a = NewActor();
    CallTrace_SetHook([](const char* name, int argument) {
        if (std::strcmp(name, "AudioClc_PlayAnimEvent") == 0) gSoundRecord = argument - 2000;
    });
    a->SetOnEvent([](float, int32_t id) { gEventId = id; });
    a->OnAnimEvent(0.0f, 2005);
    EXPECT_EQ(gSoundRecord, 5);
    EXPECT_EQ(gEventId, -1);
    // 1999 lies just below the sound ids and goes to the callback, while 2005 above went to the
    // audio as record 5 and left the callback alone.
    a->OnAnimEvent(0.0f, 1999);
    EXPECT_EQ(gEventId, 1999);

    // Through the event channel: the demo's footstep (payload 0) reaches the callback.
    InitAnimEventHandlers();
    // Cleared after the 1999 above, so the 0 expected below can only come from the playing
    // animation.
    gEventId = -1;
    a->SetAnimation(10101, 0.0f);
    a->Resume();
    Ticks(2);
    a->UpdateAnimation();
    EXPECT_EQ(gEventId, 0);
    delete a;
}

// A draw publishes the camera actor's transform, and so does placing it outside a frame (as an
// arrest scene's start does, drawing nothing).
TEST_F(ActorTest, TheCameraActorFeedsTheCameraTransform) {
    for (bool draw : {true, false}) {
        CharacterActor* cam = NewActor("Camera");
        // The x differs between the passes, 3 and then 5, so the second can't pass on the
        // transform the first one published.
        const float position[3] = {draw ? 3.0f : 5.0f, 0, 4};
        cam->SetPosition(position);
        cam->SetUseExplicitTransform(true);
        cam->SetAnimation(10101, 0.0f);
        cam->Resume();
        if (draw)
            cam->Draw(nullptr, 0);
        else
            cam->ComputeTransform();
        const float* m = characterSystem()->GetCameraTransform();
        // Elements 12 and 14 are the x and z of the matrix's translation.
        EXPECT_FLOAT_EQ(m[12], position[0]) << draw;
        EXPECT_FLOAT_EQ(m[14], 4.0f) << draw;
        EXPECT_EQ(Asserted(), "");
        delete cam;
    }
}

TEST_F(ActorTest, TheActorListHoldsFindsAndRemovesActors) {
    CharacterSystem* system = characterSystem();
    CharacterActor* a = system->CreateActor("test list actor");
    CharacterActor* b = system->CreateActor("test list actor");
    ASSERT_NE(a, nullptr);
    a->AllocateChannels("c", 3, CLASS_CHARACTER);
    b->AllocateChannels("c", 3, CLASS_CHARACTER);
    a->Setup("Cop", "Model1", "Tex1.fsh", true, nullptr, nullptr);
    b->Setup("Camera", "Model1", "Tex1.fsh", true, nullptr, nullptr);
    a->SetId(3);
    EXPECT_EQ(system->NumActors(), 2);
    EXPECT_EQ(system->FindActorById(3), a);
    // The search goes by the character given to Setup, not by the label passed to CreateActor,
    // which is the same for both actors here.
    EXPECT_EQ(system->FindActorByName("camera"), b);  // ignoring case
    EXPECT_EQ(system->GetActor(1), b);
    EXPECT_EQ(system->GetActor(2), nullptr);
    EXPECT_NE(Log().find("index requested is out of list's range"), std::string::npos);
    system->RemoveActor(a);
    EXPECT_EQ(system->NumActors(), 1);

    // An actor held elsewhere too is reported and lives on with its holder.
    b->addRef();
    system->RemoveAllActors();
    EXPECT_EQ(Asserted(), "node->getRefCount() == 1");
    EXPECT_EQ(system->NumActors(), 0);
    // Dropping the last reference doesn't delete the actor, so the test does it by hand.
    b->release();
    delete b;
}

TEST_F(ActorTest, AOneShotActorStopsTheSequenceAfterEveryActorHasBeenUpdated) {
    CharacterSystem* system = characterSystem();
    CharacterActor* loop = system->CreateActor("looping");
    CharacterActor* once = system->CreateActor("one-shot");
    for (CharacterActor* a : {once, loop}) {
        a->AllocateChannels("c", 3, CLASS_CHARACTER);
        a->Setup("Cop", "Model1", "Tex1.fsh", true, nullptr, nullptr);
        a->SetAnimRate(1.0f);
        a->SetActive(true);
        a->SetAnimation(90903, 0.0f);  // 20 frames
        a->Resume();
    }
    once->SetLooping(false);
    system->SetSequencePlaying(true);
    // One tick past the 20 frames, so the one-shot actor reaches its end in this update.
    Ticks(21);
    // The one-shot actor comes first in the list; the second is still updated, then the
    // sequence ends and every actor goes.
    system->UpdateActors();
    EXPECT_EQ(system->NumActors(), 0);
    EXPECT_FALSE(system->IsSequencePlaying());

    // Without a sequence only the one-shot actors are paused and rewound.
    CharacterActor* driver = system->CreateActor("driver");
    driver->AllocateChannels("c", 3, CLASS_CHARACTER);
    driver->Setup("Cop", "Model1", "Tex1.fsh", true, nullptr, nullptr);
    // Starts at frame 5 so that the rewind to 0 can be seen.
    driver->SetAnimation(90903, 5.0f);
    driver->SetLooping(false);
    driver->Resume();
    system->StopSequence();
    EXPECT_TRUE(driver->IsPaused());
    EXPECT_EQ(driver->GetChannelTime(0), 0.0f);
    EXPECT_EQ(system->NumActors(), 1);
}

}  // namespace characteractor_test
