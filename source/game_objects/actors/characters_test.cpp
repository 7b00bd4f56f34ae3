// The character tables, their lists, skeletons and animation tables over a datakit character
// folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "source/game_objects/actors/characterlist.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/game_objects/actors/ssskeleton.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/characterart.h"
#include "vexl/dynamicloader.h"

namespace characters_test {

// Gives each test a demo character with two models whose names differ only in case, and helpers
// that write small banks and models, so a test can shape the one property it is about.
class CharacterTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        std::snprintf(systemManager()->GetPathSystem()->mFolders[3], PathSystem::kPathSize, "ACTORS\\");
        std::string error;
        ASSERT_TRUE(datakit::WriteCharacterArt(Host("ACTORS"), "Cop", {"Model1", "model1"}, &error)) << error;
        gAssertExpression = nullptr;
        // Reading the log empties it; the call discards what setting up has printed.
        Log();
    }
    void TearDown() override {
        LevelTest::TearDown();
    }
    // Takes the recorded expression and clears it, so a second call in a row gives an empty text.
    std::string Asserted() {
        std::string text = gAssertExpression ? gAssertExpression : "";
        gAssertExpression = nullptr;
        return text;
    }
    void WriteBank(const std::string& actor, const std::vector<datakit::AnimClip>& clips) {
        datakit::ElfWriter writer;
        datakit::Bytes bank;
        std::string error;
        ASSERT_GT(datakit::AddAnimBank(&writer, "bank", clips, datakit::AnimBankOptions(), &error), 0) << error;
        ASSERT_TRUE(writer.Build(datakit::ElfOptions(), &bank, &error)) << error;
        // The folder is made first, as the actor may be one no art was written for, such as Dup.
        Fs_MakeDirs(Host("ACTORS/" + actor));
        Write("ACTORS/" + actor + "/animbank.o", std::string(bank.begin(), bank.end()));
    }
    // A clip with a single empty channel record: only its name, which decides the id, and its
    // length matter to the tests.
    static datakit::AnimClip Clip(const std::string& name, int length) {
        datakit::AnimClip c;
        c.name = name;
        c.length = uint16_t(length);
        c.withAttributes = false;
        c.children = {datakit::RawChanRecord(0, {}, {})};
        return c;
    }
    // Only the actor varies: the model is stored as Model1 each time, so a second call for the
    // same actor uses the same path.
    void WriteModel(const std::string& actor, const std::vector<datakit::SkeletonBone>& bones) {
        datakit::Bytes file;
        std::string error;
        ASSERT_TRUE(datakit::CharacterArtModelFile("Model1", bones, &file, &error)) << error;
        Fs_MakeDirs(Host("ACTORS/" + actor + "/Model1"));
        Write("ACTORS/" + actor + "/Model1/model.o", std::string(file.begin(), file.end()));
    }
    // Gives -1 both for a null animation and for one that can't tell its length.
    static float Length(VexlAnim::FnAnim* anim) {
        float length = -1.0f;
        return anim && anim->GetLength(&length) ? length : -1.0f;
    }
};

// ---- lists ----

ListNode* NewNode() { return new ("test node", CLASS_CHARACTER) ListNode; }

// The list lives in an inner scope so that its destructor runs before the checks on the node held
// from outside.
TEST_F(CharacterTest, ListsKeepTheirCountAndLeaveReferencedNodesAlive) {
    ListNode* kept = NewNode();
    kept->addRef();
    {
        CharacterList list;
        ListNode* only = NewNode();
        list.Append(only);
        // Removing the sole node has to clear both ends. Once out, the node is no longer the
        // list's to delete, so the test does it.
        list.Remove(only);
        EXPECT_EQ(list.GetHead(), nullptr);
        EXPECT_EQ(list.GetTail(), nullptr);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_EQ(only->GetNext(), nullptr);
        delete only;

        ListNode* a = NewNode();
        list.Append(a);
        list.Append(kept);
        ListNode* c = NewNode();
        list.InsertAfter(a, c);  // a, c, kept
        // The order is now the new node, a, c, kept, which puts a at index 1 and makes 4 the first
        // index past the end.
        list.InsertAfter(nullptr, NewNode());
        EXPECT_EQ(list.GetCount(), 4);
        EXPECT_EQ(list.GetAt(1), a);
        EXPECT_EQ(list.GetAt(2), c);
        EXPECT_EQ(list.GetTail(), kept);
        EXPECT_EQ(list.GetAt(4), nullptr);
        EXPECT_NE(Log().find("index requested is out of list's range"), std::string::npos);

        // The two nodes on the stack must stay out of the list, which would delete them on its way
        // out because nothing references them.
        ListNode stranger;
        EXPECT_EQ(list.Find(&stranger), nullptr);
        EXPECT_NE(Log().find("data pointer not found in the list"), std::string::npos);
        ListNode refused;
        // An insertion after a node of no list asserts and then returns, leaving the count at 4.
        list.InsertAfter(&stranger, &refused);
        EXPECT_EQ(Asserted(), "currentNode == 0 || isElementOf(currentNode)");
        EXPECT_EQ(list.GetCount(), 4);
        EXPECT_EQ(Asserted(), "");
    }
    // The list deleted the others; the referenced node lives, unlinked.
    EXPECT_EQ(kept->getRefCount(), 1);
    EXPECT_EQ(kept->GetPrev(), nullptr);
    delete kept;
}

// ---- skeletons ----

TEST_F(CharacterTest, TheSkeletonSystemHandsOutItsPoolsAndRefusesForeignRecords) {
    SkeletonSystem system;
    system.SystemInit();
    // Poses and matrices share the first buffer, so writing one overwrites the other.
    EXPECT_EQ(static_cast<void*>(SQTOutput1), static_cast<void*>(MatrixOutput1));
    // 8192 bytes hold 128 matrices of 64 bytes each, which is also the largest skeleton the loader
    // accepts.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(MatrixOutput2) - reinterpret_cast<uint8_t*>(MatrixOutput1), 8192);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(MatrixOutput1) % 16, 0u);

    SSBoneTracker* first = nullptr;
    // Empties the pool and keeps the first record, to be given back later.
    for (int i = 0; i < SkeletonSystem::NUM_BONE_TRACKERS; ++i) {
        SSBoneTracker* t = system.AllocBoneTracker();
        ASSERT_NE(t, nullptr) << i;
        if (!first) first = t;
    }
    EXPECT_EQ(system.AllocBoneTracker(), nullptr);
    EXPECT_EQ(Asserted(), "false");
    // This record isn't from the pool, so freeing it asserts and must not make room for another
    // allocation.
    SSBoneTracker foreign;
    system.FreeBoneTracker(&foreign);
    EXPECT_EQ(Asserted(), "false");
    EXPECT_EQ(system.AllocBoneTracker(), nullptr);  // nothing was freed
    Asserted();
    system.FreeBoneTracker(first);
    // Only one record is free at this point, so the pool has to hand out that same one.
    EXPECT_EQ(system.AllocBoneTracker(), first);

    for (int i = 0; i < SkeletonSystem::NUM_BONE_PARENTS; ++i) ASSERT_NE(system.AllocBoneParent(), nullptr);
    EXPECT_EQ(system.AllocBoneParent(), nullptr);
    EXPECT_EQ(Asserted(), "false");
    // LevelInit takes back all the records without their being freed one by one, and handing out
    // starts again at the first.
    system.LevelInit();
    EXPECT_EQ(system.AllocBoneTracker(), first);
    EXPECT_NE(system.AllocBoneParent(), nullptr);
    EXPECT_EQ(Asserted(), "");
}

TEST_F(CharacterTest, SkeletonsFindBonesAndFillTheirTrackers) {
    SkeletonSystem system;
    system.SystemInit();
    SSSkeleton skeleton;
    ASSERT_TRUE(skeleton.LoadFromFile("ACTORS\\Cop\\Model1\\model.o", CLASS_CHARACTER));
    EXPECT_EQ(skeleton.FindBone("Hips"), 0);
    EXPECT_EQ(skeleton.FindBone("Head"), 2);
    EXPECT_TRUE(skeleton.HasBone("Spine"));
    EXPECT_FALSE(skeleton.HasBone("Tail"));
    EXPECT_EQ(skeleton.FindBone("Tail"), -1);

    // Untracked: straight to skinning matrices, no root transform.
    const VexlAnim::Skeleton* skel = skeleton.GetSkeleton();
    ASSERT_NE(skel, nullptr);
    // Set before any tracker exists, so the matrices below must come out without this shift of 5.
    skeleton.SetRootTransform(Vexl::Transform(5.0f, 0.0f, 0.0f));
    VexlAnim::SQT pose[3];
    skeleton.UpdatePose(pose);
    D3DXMATRIX expected[3];
    skel->SQTToSkin(pose, expected, nullptr);
    skeleton.ComputeMatrices(pose);
    // Both sides come from the same conversion of the same pose, so they can be compared byte for
    // byte.
    EXPECT_EQ(std::memcmp(MatrixOutput1, expected, sizeof expected), 0);

    // Tracked: the root transform moves the root and the trackers get world matrices.
    SSBoneTracker head, older, newer;
    skeleton.AddTracker(2, &head);
    skeleton.AddTracker(0, &older);
    skeleton.AddTracker(0, &newer);
    // Several trackers can follow one bone; the one added last is found first.
    EXPECT_EQ(skeleton.GetTracker(0), &newer);
    skeleton.UpdatePose(pose);
    skeleton.ComputeMatrices(pose);
    // Elements 12 and 13 are the x and y of the translation: 5 comes from the root transform, 1.1
    // is the height of the head in the pose.
    EXPECT_FLOAT_EQ(head.m_transform[12], 5.0f);
    EXPECT_FLOAT_EQ(head.m_transform[13], 1.1f);
    EXPECT_FLOAT_EQ(newer.m_transform[12], 5.0f);
    EXPECT_FLOAT_EQ(older.m_transform[12], 5.0f);
    D3DXMATRIX local[3], world[3], skin[3];
    skel->SQTToLocal(pose, local, nullptr);
    // The expected matrices are built step by step. Shifting the root's local matrix before the
    // conversion to world space carries the 5 down to the bones below it.
    local[0].m[3][0] += 5.0f;
    skel->LocalToWorld(local, world, nullptr);
    skel->WorldToSkin(world, skin, nullptr);
    for (int b = 0; b < 3; ++b)
        for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(MatrixOutput1[b].m[k / 4][k % 4], skin[b].m[k / 4][k % 4]) << b;

    // Removal takes the newest tracker first and uncovers the older one.
    EXPECT_EQ(skeleton.RemoveTracker(0), &newer);
    EXPECT_EQ(skeleton.GetTracker(0), &older);
    // Removing from a bone without trackers quietly gives null, whereas asking for its tracker
    // also asserts.
    EXPECT_EQ(skeleton.RemoveTracker(1), nullptr);
    EXPECT_EQ(Asserted(), "");
    EXPECT_EQ(skeleton.GetTracker(1), nullptr);
    EXPECT_EQ(Asserted(), "false");

    // Parents: matrix of the bone = matrix x the parent's transform.
    Vexl::Transform shift(0.0f, 2.0f, 0.0f);
    SSBoneParent parent;
    // The parent holds a pointer, so the transform has to outlive it.
    parent.m_transform = &shift;
    skeleton.AddParentA(1, &parent);
    D3DXMATRIX m[3];
    // Works on a copy, as the untouched world matrices serve for the comparison.
    std::memcpy(m, world, sizeof m);
    SSSkeleton::ApplyParents(skeleton.GetParentsA(), m);
    EXPECT_FLOAT_EQ(m[1].m[3][1], world[1].m[3][1] + 2.0f);
    EXPECT_EQ(skeleton.RemoveParentA(1), &parent);

    // A second load says so and goes on with the new file.
    EXPECT_TRUE(skeleton.LoadFromFile("ACTORS\\Cop\\model1\\model.o", CLASS_CHARACTER));
    EXPECT_NE(Log().find("error - model already contains a valid model"), std::string::npos);
}

TEST_F(CharacterTest, SkeletonsThePoseScratchCannotHoldAreRefused) {
    struct Case {
        const char* what;
        int bones;
        int badParentAt;   // bone given a parent not below itself
        int badMirrorAt;   // bone given a mirror outside the bones
    };
    // 128 bones fill the matrix buffer exactly and are accepted; 129 is the first count refused.
    const Case cases[] = {{"128 bones", 128, -1, -1},
                          {"129 bones", 129, -1, -1},
                          {"parent after", 3, 1, -1},
                          {"mirror outside", 3, -1, 2}};
    for (const Case& c : cases) {
        std::vector<datakit::SkeletonBone> bones(c.bones);
        // Makes a chain in which each bone hangs from the one before, so every parent comes before
        // its child.
        for (int i = 1; i < c.bones; ++i) bones[i].parent = i - 1;
        // Makes bone 1 its own parent. A parent must have a lower index than its child, so
        // equality is already refused.
        if (c.badParentAt >= 0) bones[c.badParentAt].parent = c.badParentAt;
        // With three bones the mirror becomes index 3, one past the last.
        if (c.badMirrorAt >= 0) bones[c.badMirrorAt].mirror = c.bones;
        WriteModel("Odd", bones);
        SSSkeleton skeleton;
        const bool good = c.bones <= 128 && c.badParentAt < 0 && c.badMirrorAt < 0;
        EXPECT_EQ(skeleton.LoadFromFile("ACTORS\\Odd\\Model1\\model.o", CLASS_CHARACTER), good) << c.what;
        // A refused file leaves no skeleton behind, so a null here goes with the false from the
        // load.
        EXPECT_EQ(skeleton.GetSkeleton() != nullptr, good) << c.what;
        if (!good) {
            EXPECT_NE(Log().find("skeleton refused"), std::string::npos) << c.what;
        }
    }
}

TEST_F(CharacterTest, ASkeletonLeavesAForeignLoaderAlone) {
    void* image = nullptr;
    Vexl::DynamicLoader* loader =
        VexlInit_CreateDynamicLoader("ACTORS\\Cop\\Model1\\model.o", nullptr, &image, CLASS_CHARACTER);
    ASSERT_NE(loader, nullptr);
    {
        SSSkeleton skeleton;
        // An attached loader stays the caller's. The skeleton ends with this block, and the symbol
        // lookup after it shows that the loader is still usable.
        EXPECT_TRUE(skeleton.AttachLoader(loader));
        EXPECT_EQ(skeleton.FindBone("Spine"), 1);
    }
    int32_t index = 0;
    EXPECT_NE(loader->FindNextSymbolAddress("Skeleton", &index), nullptr);
    // The loader goes before the image it was created over; the two are released separately.
    delete loader;
    FILESYS_freemem(image);
    SSSkeleton none;
    EXPECT_FALSE(none.AttachLoader(nullptr));
    EXPECT_EQ(Asserted(), "loader");
}

// ---- the character table ----

TEST_F(CharacterTest, ActorsOfOneCharacterShareItsEntryModelsAndTextures) {
    CharacterTable table(CLASS_CHARACTER);
    // Asking for a model also creates the character's entry, with its animation table, when there
    // is none yet.
    modelTableEntry* model = table.FindOrCreateModel("Cop", "Model1");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->GetModel(), nullptr);
    EXPECT_EQ(model->FindBone("Head"), 2);
    Log();
    // The second request finds the first one's model, so the table still counts a single
    // character.
    EXPECT_EQ(table.FindOrCreateModel("Cop", "Model1"), model);
    EXPECT_EQ(table.GetCount(), 1);
    characterTableEntry* entry = table.FindOrCreateEntry("Cop");
    EXPECT_EQ(entry->GetCount(), 1);
    EXPECT_STREQ(entry->GetActorName(), "Cop");
    EXPECT_NE(entry->GetAnimTable().GetAnimById(10101), nullptr);

    modelTableEntry* other = table.FindOrCreateModel("Cop", "model1");  // names are case-sensitive
    EXPECT_NE(other, model);
    EXPECT_EQ(entry->GetCount(), 2);

    // Textures are filed under their model: asking twice gives one record and a count of 1.
    textureFile* texture = table.FindOrCreateTexture("Cop", "Model1", "Tex1.fsh");
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->GetTexture(), nullptr);
    EXPECT_EQ(table.FindOrCreateTexture("Cop", "Model1", "Tex1.fsh"), texture);
    EXPECT_EQ(model->GetTextures().GetCount(), 1);
    model->SetTexture(texture);

    // A texture whose file is missing still gets a record, only without a texture in it. An
    // unknown model, as below, gives null and an assertion.
    textureFile* missing = table.FindOrCreateTexture("Cop", "Model1", "Tex2.fsh");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetTexture(), nullptr);
    EXPECT_NE(Log().find("Could not find texture file"), std::string::npos);
    EXPECT_EQ(table.FindOrCreateTexture("Cop", "Nomodel", "Tex1.fsh"), nullptr);
    EXPECT_NE(Asserted(), "");
}

TEST_F(CharacterTest, TheCharacterSystemKeepsOneTable) {
    CharacterSystem* system = characterSystem();
    ASSERT_NE(system, nullptr);
    CharacterTable* table = system->GetCharacterTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(system->GetCharacterTable(), table);
    ASSERT_NE(table->FindOrCreateEntry("Cop"), nullptr);
    system->LevelDeInit();
    // The table can be asked for again after the level has ended, and holds no characters then.
    EXPECT_EQ(system->GetCharacterTable()->GetCount(), 0);
}

// ---- animation tables ----

TEST_F(CharacterTest, AnimationTablesFileTheirAnimsUnderTheIdsOfTheirNames) {
    rawAnimTable table;
    table.Load("Cop", 3, CLASS_CHARACTER);
    // The three animations of one name sit a million apart: 10101 for rotation, 1010101 for
    // translation and 2010101 for events.
    VexlAnim::FnAnim* rotation = table.GetAnimById(10101);
    VexlAnim::FnAnim* translation = table.GetAnimById(1010101);
    VexlAnim::FnAnim* events = table.GetAnimById(2010101);
    ASSERT_NE(rotation, nullptr);
    ASSERT_NE(translation, nullptr);
    ASSERT_NE(events, nullptr);
    EXPECT_NE(rotation, translation);
    EXPECT_EQ(events->GetType(), 1);
    EXPECT_EQ(Length(rotation), 30.0f);
    EXPECT_STREQ(table.FindEntry(10101)->GetName(), "AnimTableEntry(10101)");
    // Looking up an unknown id in the table is quiet, whereas setting it on an actor asserts.
    EXPECT_EQ(table.GetAnimById(4), nullptr);
    EXPECT_EQ(Asserted(), "");

    // Loading twice is refused.
    table.Load("Cop", 3, CLASS_CHARACTER);
    EXPECT_EQ(Asserted(), "!m_animFile");
}

TEST_F(CharacterTest, AnimationTablesTakeTheFirstOfAnIdAndAssertOnUnknownNames) {
    // Both "t5_q" and "t05_q" read as id 5, and "walk" has no number to read.
    WriteBank("Dup", {Clip("t5_q", 9), Clip("t05_q", 7), Clip("walk", 4)});
    rawAnimTable table;
    table.Load("Dup", 3, CLASS_CHARACTER);
    EXPECT_EQ(Asserted(), "base >= 0");
    // The duplicate is kept as an entry too; a lookup just stops at the first match.
    EXPECT_EQ(table.GetCount(), 3);
    EXPECT_EQ(Length(table.GetAnimById(5)), 7.0f);  // "t05_q" sorts first in the bank
    ASSERT_NE(table.FindEntry(0), nullptr);           // "walk" keeps id 0
    EXPECT_EQ(Length(table.FindEntry(0)->m_anim), 4.0f);

    // One name with the two flags it is read under, and the id that should come out.
    struct Case {
        const char* name;
        bool damage;
        bool events;
        int32_t id;
    };
    const Case cases[] = {{"t10101_q", false, false, 10101},      {"t10101_t", false, false, 1010101},
                          {"t10101_e", false, false, 2010101},    {"E_t10101", false, true, 2010101},
                          {"anim_damage3_q", true, false, 3},     {"anim_damage3_t", true, false, 1000003},
                          {"anim_damage3_q", false, false, 0},    {"E_t7", true, true, 2000007}};
    // The number in the name is the base; "_t" adds 1,000,000, and "_e" or a leading "E_" adds
    // 2,000,000. So "anim_damage3_t" gives 3 + 1,000,000 = 1000003. Without the damage flag a
    // damage name gives 0 and doesn't assert.
    for (const Case& c : cases) EXPECT_EQ(rawAnimTable::IdFromName(c.name, c.damage, c.events), c.id) << c.name;
    EXPECT_EQ(Asserted(), "");
    // Without the events flag the "E_" form isn't understood: it gives 0 as well, but with an
    // assertion.
    EXPECT_EQ(rawAnimTable::IdFromName("E_t7", false, false), 0);
    EXPECT_EQ(Asserted(), "base >= 0");
}

TEST_F(CharacterTest, DamageTablesCarryLengthsAndAMissingBankLeavesTheTableEmpty) {
    datakit::Bytes bank;
    std::string error;
    ASSERT_TRUE(datakit::CarArtDamageAnimBank(&bank, &error)) << error;
    Fs_MakeDirs(Host("ACTORS/car"));
    Write("ACTORS/car/animbank.o", std::string(bank.begin(), bank.end()));
    rawAnimTable damage;
    damage.LoadDamage("car", 3, CLASS_CHARACTER);
    ASSERT_NE(damage.FindEntry(3), nullptr);
    // Entries loaded as damage carry the clip's length themselves, so it can be read without
    // asking the animation.
    EXPECT_EQ(damage.FindEntry(3)->m_length, float(datakit::CarArtDamageLength(3)));
    EXPECT_NE(damage.FindEntry(1000001), nullptr);

    rawAnimTable none;
    // No folder exists for this actor. That is reported in the log and not asserted, and lookups
    // in the empty table give null.
    none.Load("Nobody", 3, CLASS_CHARACTER);
    EXPECT_NE(Log().find("no animation present for actor Nobody\n"), std::string::npos);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetAnimById(10101), nullptr);
}

TEST_F(CharacterTest, ATableLeavesAStillReferencedEntryAlive) {
    AnimTableEntry* held = nullptr;
    {
        rawAnimTable table;
        table.Load("Cop", 3, CLASS_CHARACTER);
        held = table.FindEntry(10101);
        ASSERT_NE(held, nullptr);
        // Stands for a holder outside the table, so the table's destructor finds the count above
        // 0.
        held->addRef();
        // Empties the log so that the message looked for below can only come from the destructor.
        Log();
    }
    EXPECT_NE(Log().find("rawAnimTable::~rawAnimtable(): element ref count not 0"), std::string::npos);
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(held->m_anim, nullptr);  // the anim went with the table
    // Brings the count to 0 but doesn't delete the entry, which is why the delete follows.
    held->release();
    delete held;
}

// Filled by the dispatch lambda, which captures nothing and so can't reach locals of the test.
CharacterActor* gSeenTarget = nullptr;
int32_t gSeenId = -1;

TEST_F(CharacterTest, EventsReachTheCurrentTargetThroughTheHandlerTable) {
    rawAnimTable table;
    table.Load("Cop", 3, CLASS_CHARACTER);
    VexlAnim::AnimEventRegistry* registry = AnimEvents_GetRegistry();
    // The lookup comes after the bank is loaded, and a negative result would mean the registry
    // doesn't know the event.
    const int32_t footstep = registry->FindEvent("footstep");
    ASSERT_GE(footstep, 0);
    InitAnimEventHandlers();
    const std::string log = Log();
    EXPECT_NE(log.find("InitAnimEventHandlers(): num events: " + std::to_string(registry->GetNumEvents())),
              std::string::npos);
    EXPECT_NE(log.find("InitAnimEventHandlers(): event[" + std::to_string(footstep) + "]: footstep"),
              std::string::npos);
    const VexlAnim::AnimEventHandlerTable* handlers = AnimEvents_GetHandlerTable();
    // The handler table has one slot more than there are events.
    EXPECT_EQ(handlers->mCount, registry->GetNumEvents() + 1);

    AnimEvents_SetDispatch([](CharacterActor* target, float, int32_t id) {
        gSeenTarget = target;
        gSeenId = id;
    });
    VexlAnim::FnAnim* events = table.GetAnimById(2010101);
    ASSERT_NE(events, nullptr);
    // No target: nothing is told.
    events->EvalEvents(0.0f, 2.0f, const_cast<VexlAnim::AnimEventHandlerTable*>(handlers), nullptr);
    EXPECT_EQ(gSeenTarget, nullptr);
    // Any distinct address will do as the target: it is only passed through and compared, never
    // used as an actor.
    CharacterActor* actor = reinterpret_cast<CharacterActor*>(&table);
    AnimEvents_SetCurrentTarget(actor);
    // The footstep falls between frames 0.5 and 1.5, and its payload, 0, arrives as the id.
    events->EvalEvents(0.5f, 1.5f, const_cast<VexlAnim::AnimEventHandlerTable*>(handlers), nullptr);
    EXPECT_EQ(gSeenTarget, actor);
    EXPECT_EQ(gSeenId, 0);
    // Target and dispatch are global and would outlast this test, leaving a pointer to a table
    // that is gone.
    AnimEvents_SetCurrentTarget(nullptr);
    AnimEvents_SetDispatch(nullptr);
}

}  // namespace characters_test
