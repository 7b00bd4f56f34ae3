#include "cmn/vexl/anim/animbank.h"

#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/memorypool.h"
#include "vexl/dynamicloader.h"

namespace VexlAnim {

void AnimBank::LoadCallback(AnimBank* bank, Vexl::DynamicLoader* loader) {
    // Last to first; signature data is rewritten in place, so once per load.
    for (int32_t i = bank->mNumAnims - 1; i >= 0; --i) MemoryPoolManager::InitAnimMemoryMap(bank->mpAnims[i]);
    if (!gpAllStat || !loader) return;
    int32_t index = 0;
    Vexl::SymbolRecord rec;
    while (loader->FindNextSymbol("AnimationBank", &index, &rec)) {
        if (rec.mpAddress == bank) {
            bank->mpStat = gpAllStat->AddBank(bank, rec.mpName);
            break;
        }
    }
}

void AnimBank::UnloadCallback(AnimBank* bank) {
    if (gpAllStat) gpAllStat->RemoveBank(bank);
}

}  // namespace VexlAnim
