// Fuzz target of the animation library's reader: animation bank object files.
#include <cstdint>
#include <string>
#include <vector>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/compound.h"
#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/phasechan.h"
#include "cmn/vexl/anim/simplechans.h"
#include "cmn/vexl/anim/skeleton.h"
#include "source/game_objects/actors/rawanimtable.h"
#include "source/game_objects/actors/ssskeleton.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/characterart.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/skeleton.h"
#include "tools/fuzz/env.h"
#include "vexl/dynamicloader.h"

namespace {

using fuzz::Bytes;

// The resolver callback has no argument for context, so the registry reaches it through this
// pointer. It is set only while an animbank run is under way.
VexlAnim::AnimEventRegistry* gpEvents = nullptr;

// Gives the loader an event's id in place of an address: id 3 comes back as the pointer value 3, a
// number to store and not memory to read. With no registry, or a name it refuses, found is false
// and the result is 0.
void* ResolveEvent(const char* name, bool* found) {
    int32_t id = -1;
    *found = gpEvents && gpEvents->RegisterEvent(name, &id);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(*found ? id : 0));
}

std::vector<Bytes> AnimBankSeeds() {
    datakit::AnimClip walk;
    walk.name = "walk";
    walk.length = 60;
    // One attribute has a single value and the other six, so the table's entries differ in length.
    walk.attributes = {{1, {30}}, {4, {1, 2, 3, 4, 5, 6}}};
    walk.children = {datakit::EventChanRecord(1, {{"footstep", 4.0f}, {"land", 9.0f}}),
                     datakit::RawChanRecord(9, {2, 30}, {{1, 2}, {3, 4}, {5, 6}})};
    // One channel of each block-delta member: full and partial blocks, with and without key
    // times, with constants.
    datakit::DeltaFloatSpec f1;
    f1.shift = 1;
    f1.indices = {1, 20};
    f1.keys = {{0, 1}, {1, 3}, {2, 2}};
    // Two times serve three keys: the first key has none of its own. The quaternion and key-delta
    // channels below follow the same count.
    f1.keyTimes = {3, 7};
    f1.constIndices = {22};
    f1.constValues = {5};
    walk.children.push_back(datakit::EncodeDeltaFloat(f1));
    datakit::DeltaFloatSpec f3;
    // Each key now carries three floats for the one index.
    f3.width = 3;
    f3.indices = {8};
    f3.keys = {{0, 1, 2}, {1, 3, 2}};
    walk.children.push_back(datakit::EncodeDeltaFloat(f3));
    // Both types get the same bones and keys; only 18 adds key times, so the pair differs in
    // timing alone.
    for (uint16_t type : {17, 18}) {
        datakit::DeltaQuatSpec q;
        q.type = type;
        q.shift = 1;
        q.bones = {0, 2};
        q.keys = {{std::array<float, 4>{0, 0, 0, 1}, {0, 0.6f, 0, 0.8f}}, {{0.1f, 0, 0, 0.99f}, {0, 0.5f, 0, 0.86f}},
                  {{0.2f, 0, 0, 0.97f}, {0, 0.4f, 0, -0.9f}}};
        if (type == 18) q.keyTimes = {2, 4};
        q.constBones = {3};
        q.constKeys = {{0, 0, 1, 0}};
        walk.children.push_back(datakit::EncodeDeltaQuat(q));
    }
    datakit::DeltaSingleQSpec sq;
    sq.bones = {1, 4};
    sq.axes = {0, 2};
    sq.fixedAngles = {{0.5f, 0}, {0, -1}};
    // Each key holds one pair per bone, close to unit length: 0.2 and 0.98 have squares that add
    // up to 1.0004.
    sq.keys = {{std::array<float, 2>{0, 1}, {0.2f, 0.98f}}, {{0.1f, 0.99f}, {0.3f, 0.95f}}};
    walk.children.push_back(datakit::EncodeDeltaSingleQ(sq));
    // Frame-delta channels: per frame and per key, floats and groups of four.
    const Bytes rows = datakit::EncodeDeltaData(8, {{0, 1, 0, 1}, {1, 3, 0, 0.9f}, {2, 2, 0.1f, 0.8f}});
    // The four delta records share the same three rows of four floats. The float kinds list four
    // indices for them, such as 1, 2, 3 and 20; the group kinds list just one.
    walk.children.push_back(datakit::DeltaChanRecord(10, 4, rows, 3, {1, 2, 3, 20}));
    walk.children.push_back(datakit::DeltaChanRecord(11, 5, rows, 3, {4}));
    walk.children.push_back(datakit::KeyDeltaChanRecord(12, 6, rows, 3, {4, 9}, {1, 2, 3, 20}));
    walk.children.push_back(datakit::KeyDeltaChanRecord(13, 7, rows, 3, {4, 9}, {16}));
    walk.children.push_back(datakit::PhaseChanRecord(8, 9, 0, 0x12, {3, 4}, {0, 51, 102, 153, 204}));
    walk.children.push_back(datakit::StateChanRecord(
        10, 30, {datakit::StateField(0, 1, 0), datakit::StateField(2, 1, 1), datakit::StateField(3, 2, 2)}, 8,
        {{0, {0xB7, 0x2A}}, {10, {0x40, 0x01}}}));
    walk.children.push_back(datakit::SignatureChanRecord(11, {{2, 0}, {1}}, {{1, 2, 3, 0, 0, 0, 1, 0, 0, 0},
                                                                             {3, 4, 5, 0, 0, 0, 1, 0, 0, 90}}));
    datakit::AnimClip run;
    run.name = "Run";
    // A clip with no attributes and an empty channel beside the full one, so the null attribute
    // path has a seed as well.
    run.withAttributes = false;
    run.children = {datakit::RawChanRecord(3, {}, {})};
    std::vector<Bytes> seeds;
    // The same two clips are written twice, with the bank's names stored in each of the two ways
    // the options allow.
    for (bool symbols : {false, true}) {
        datakit::ElfWriter w;
        datakit::AnimBankOptions options;
        options.namesAsSymbols = symbols;
        std::string error;
        Bytes out;
        if (datakit::AddAnimBank(&w, "bank", {walk, run}, options, &error) > 0 &&
            w.Build(datakit::ElfOptions(), &out, &error))
            seeds.push_back(out);
    }
    return seeds;
}

// A bank file loaded with its events resolved, then every anim looked up by index and name, its
// attributes read and a clip made, evaluated and deleted. The library starts and stops per run.
FUZZ_TARGET(animbank, "animbank", AnimBankSeeds) {
    fuzz::StartFileSystem();
    // The library must be up before the loader builds a bank, and stays up until every clip and
    // the loader are gone.
    VexlAnim::Init(64 * 1024, true);
    VexlAnim::AnimEventRegistry events;
    gpEvents = &events;
    Bytes copy(data, data + size);
    // The four added bytes are zero and give even an empty input a real buffer. The loader is
    // still told the true size, so they don't count as input.
    copy.resize(size + 4);
    {
        // The inner block ends the loader's life before the event pointer is cleared and the
        // library shut down.
        Vexl::DynamicLoader loader(copy.data(), uint32_t(size), ResolveEvent);
        int32_t index = 0;
        void* p = nullptr;
        // Static, to keep 64 KB off the stack.
        static uint8_t value[65536];
        // The index is the search's cursor, carried from call to call until no symbol is left. A
        // refused loader is never searched.
        while (!loader.IsRefused() && (p = loader.FindNextSymbolAddress("AnimationBank", &index)) != nullptr) {
            const VexlAnim::AnimBank* bank = static_cast<const VexlAnim::AnimBank*>(p);
            // A symbol the loader left unbuilt never met the load callback's checks.
            const char* why = nullptr;
            if (!VexlAnim::AnimBank::Check(bank, &loader, &why)) continue;
            for (int i = 0; i < bank->GetNumAnims(); ++i) {
                // Names are optional in a bank, so the trip from index to name and back is made
                // only when there is a name table.
                if (bank->mpNames) bank->GetAnimIndex(bank->GetAnimName(i));
                const void* data = bank->GetAnim(i);
                // Only type 15 goes further, because the same data is cast to CompoundData below
                // and its children are walked.
                if (static_cast<const VexlAnim::AnimDataHeader*>(data)->mType != 15) continue;
                if (auto* t = static_cast<const VexlAnim::AnimAttributeTable*>(bank->GetAnimAttributes(i))) {
                    // The keys come from the table's own entries, so each lookup asks for one that
                    // is present.
                    for (int32_t k = 0; k < t->mCount; ++k) t->GetAttribute(t->GetEntries()[k].mKey, value);
                }
                VexlAnim::FnAnim* clip = bank->NewFnAnim(i);
                if (!clip) continue;
                clip->SetRateScaling(true);
                float length = 0, found = 0;
                clip->GetLength(&length);
                // Channels write a pose; checked banks stay inside 256 bones. Events go to a
                // handler table as big as the registry says.
                static VexlAnim::SQT pose[256];
                static VexlAnim::BoneMask mask(true);
                static VexlAnim::AnimEventHandler handler;
                // One slot more than there are events, so the table is never empty: two events
                // give three slots, all sharing one handler. The table only points into the
                // vector, which must outlive the calls that use it.
                std::vector<VexlAnim::AnimEventHandler*> slots(events.GetNumEvents() + 1, &handler);
                VexlAnim::AnimEventHandlerTable table = {slots.data(), static_cast<int32_t>(slots.size())};
                // The times go 1.0, back to 0.5, then on to 2.5, so a channel that remembers its
                // last position has to cope with stepping backwards. The last call also passes a
                // bone mask.
                clip->EvalSQT(1.0f, pose, nullptr);
                clip->EvalSQT(0.5f, pose, nullptr);
                clip->EvalSQT(2.5f, pose, &mask);
                clip->EvalEvents(0.0f, 7.0f, &table, nullptr);
                // The second span ends before it starts, as one does when a looping clip wraps
                // round.
                clip->EvalEvents(7.0f, 1.0f, &table, nullptr);
                // Each channel through the entry its output suits.
                const auto* compound = static_cast<const VexlAnim::CompoundData*>(data);
                for (int k = 0; k < compound->mNumChildren; ++k) {
                    const void* child = compound->GetChildren()[k];
                    // Each child is also opened as a clip by itself; a type the library can't make
                    // one for gives null and is passed over.
                    VexlAnim::FnAnim* a = VexlAnim::CreateFnAnim(child);
                    if (!a) continue;
                    a->GetLength(&length);
                    // Eval takes its output through one argument whatever the channel. Type 1
                    // expects the handler table there and the others a pose, so the type must be
                    // checked before the call.
                    if (a->GetType() == 1) {
                        a->Eval(3.0f, 3.0f, &table);
                        a->Eval(9.0f, 2.0f, &table);
                    } else {
                        // The times fall before the start, on a frame, between frames, backwards
                        // from 1.5 to 1.0, and at 100, well past the 60 of the walk seed.
                        for (float t : {-0.5f, 0.0f, 1.5f, 1.0f, 3.25f, 100.0f}) a->Eval(t, t, pose);
                    }
                    VexlAnim::DeleteFnAnim(a);
                }
                clip->FindState(nullptr, 0.0f, &found);
                // The phase channel is got from the clip, so it is used before the clip is
                // deleted.
                if (const void* phase = clip->GetPhaseChan()) {
                    float time = 0;
                    VexlAnim::PhaseChan::FindTimeAtPhase(phase, {10.0f, 1.0f, 0.0f}, &time);
                }
                VexlAnim::DeleteFnAnim(clip);
            }
            bank->GetAnimIndex("walk");
        }
    }
    // The registry is a local of this run, so the pointer is cleared before it dangles.
    gpEvents = nullptr;
    VexlAnim::Shutdown();
}

std::vector<Bytes> CharacterModelSeeds() {
    std::vector<Bytes> seeds;
    std::string error;
    Bytes out;
    if (datakit::CharacterArtModelFile("Model1", datakit::CharacterArtBones(), &out, &error)) seeds.push_back(out);
    std::vector<datakit::SkeletonBone> bones(5);
    // Makes a single chain in which bone 4 hangs from 3, 3 from 2, and so on up to bone 0, which
    // keeps its default parent.
    for (int i = 1; i < 5; ++i) bones[i].parent = i - 1;
    // The link is set on one side only; bone 3 keeps its default mirror.
    bones[4].mirror = 3;
    if (datakit::CharacterArtModelFile("Figure", bones, &out, &error)) seeds.push_back(out);
    // A car's skeleton file takes the same road.
    datakit::ElfWriter writer;
    datakit::AddSkeleton(&writer, "car", datakit::CarArtSkeletonBones());
    if (writer.Build(datakit::ElfOptions(), &out, &error)) seeds.push_back(out);
    return seeds;
}

// A character's model file: its skeleton taken (or refused), its bones looked up, its bind pose
// turned into matrices on both paths, and the bank names of a character table read for ids.
FUZZ_TARGET(charactermodel, "charactermodel", CharacterModelSeeds) {
    fuzz::StartFileSystem();
    SkeletonSystem system;
    // The skeleton system is started before any skeleton is attached to a loader.
    system.SystemInit();
    Bytes copy(data, data + size);
    copy.resize(size + 4);
    Vexl::DynamicLoader loader(copy.data(), uint32_t(size), nullptr);
    if (loader.IsRefused()) return;
    static VexlAnim::SQT pose[SSSkeleton::kMaxBones];
    {
        // The block ends the skeleton's life while the loader it is attached to still exists.
        SSSkeleton skeleton;
        if (!skeleton.AttachLoader(&loader)) return;
        // The results are dropped: the search is the test, and a file that lacks these names takes
        // the path for a miss.
        for (const char* name : {"Hips", "Spine", "Head", "Root.WHEEL_FRONT_LEFT", "Nothing"}) skeleton.FindBone(name);
        skeleton.UpdatePose(pose);
        skeleton.ComputeMatrices(pose);
        SSBoneTracker tracker;
        // The last bone has the highest valid index, 4 in a skeleton of five. With a tracker in
        // place, the second pass over the same pose takes the other matrix path.
        skeleton.AddTracker(skeleton.GetSkeleton()->GetNumBones() - 1, &tracker);
        skeleton.UpdatePose(pose);
        skeleton.ComputeMatrices(pose);
        // The tracker is destroyed before the skeleton, being declared after it, so it is taken
        // off first and the skeleton isn't left pointing at it.
        skeleton.RemoveTracker(tracker.m_bone);
    }
    int32_t index = 0;
    Vexl::SymbolRecord record;
    // The low two bits of the cursor pick the flags, so successive values go through all four
    // pairs: 1 sets the first flag, 2 the second, 3 both and 4 neither. Records without a name are
    // skipped.
    while (loader.FindNextSymbol("", &index, &record))
        if (record.mpName) rawAnimTable::IdFromName(record.mpName, (index & 1) != 0, (index & 2) != 0);
}

}  // namespace
