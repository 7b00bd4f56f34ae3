// Fuzz target of the animation library's reader: animation bank object files.
#include <cstdint>
#include <string>

#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/compound.h"
#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/memorypool.h"
#include "tools/datakit/lib/animbank.h"
#include "tools/fuzz/env.h"
#include "vexl/dynamicloader.h"

namespace {

using fuzz::Bytes;

VexlAnim::AnimEventRegistry* gpEvents = nullptr;

void* ResolveEvent(const char* name, bool* found) {
    int32_t id = -1;
    *found = gpEvents && gpEvents->RegisterEvent(name, &id);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(*found ? id : 0));
}

std::vector<Bytes> AnimBankSeeds() {
    datakit::AnimClip walk;
    walk.name = "walk";
    walk.length = 60;
    walk.attributes = {{1, {30}}, {4, {1, 2, 3, 4, 5, 6}}};
    walk.children = {{datakit::AnimData(2, 1, Bytes(4, 0)), {{4, "footstep"}}},
                     {datakit::AnimData(21, 2, datakit::EncodeDeltaData(4, {{0, 1}, {1, 3}})), {}}};
    datakit::AnimClip run;
    run.name = "Run";
    run.withAttributes = false;
    run.children = {{datakit::AnimData(2, 3), {}}};
    std::vector<Bytes> seeds;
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
    VexlAnim::Init(64 * 1024, true);
    VexlAnim::AnimEventRegistry events;
    gpEvents = &events;
    Bytes copy(data, data + size);
    copy.resize(size + 4);
    {
        Vexl::DynamicLoader loader(copy.data(), uint32_t(size), ResolveEvent);
        int32_t index = 0;
        void* p = nullptr;
        static uint8_t value[65536];
        while (!loader.IsRefused() && (p = loader.FindNextSymbolAddress("AnimationBank", &index)) != nullptr) {
            const VexlAnim::AnimBank* bank = static_cast<const VexlAnim::AnimBank*>(p);
            // A symbol the loader left unbuilt never met the load callback's checks.
            const char* why = nullptr;
            if (!VexlAnim::AnimBank::Check(bank, &loader, &why)) continue;
            for (int i = 0; i < bank->GetNumAnims(); ++i) {
                if (bank->mpNames) bank->GetAnimIndex(bank->GetAnimName(i));
                const void* data = bank->GetAnim(i);
                if (static_cast<const VexlAnim::AnimDataHeader*>(data)->mType != 15) continue;
                if (auto* t = static_cast<const VexlAnim::AnimAttributeTable*>(bank->GetAnimAttributes(i))) {
                    for (int32_t k = 0; k < t->mCount; ++k) t->GetAttribute(t->GetEntries()[k].mKey, value);
                }
                VexlAnim::FnAnim* clip = bank->NewFnAnim(i);
                if (!clip) continue;
                clip->SetRateScaling(true);
                float length = 0, found = 0;
                clip->GetLength(&length);
                clip->Eval(0.0f, 1.0f, nullptr);
                clip->FindState(nullptr, 0.0f, &found);
                clip->GetPhaseChan();
                VexlAnim::DeleteFnAnim(clip);
            }
            bank->GetAnimIndex("walk");
        }
    }
    gpEvents = nullptr;
    VexlAnim::Shutdown();
}

}  // namespace
