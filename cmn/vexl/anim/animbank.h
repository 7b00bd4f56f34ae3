// Animation banks: the bank record of a loaded animation file and the loader callbacks of the
// "AnimationBank" symbol type.
#pragma once

#include <cstdint>

namespace Vexl {
class DynamicLoader;
}

namespace VexlAnim {

class BankStat;

// As the loader leaves it after relocation.
struct AnimBank {
    uint32_t mReserved;
    int32_t mNumAnims;
    uint32_t mUser;
    void** mpAnims;        // one anim data block per anim
    const char** mpNames;  // sorted names, or null
    BankStat* mpStat;      // written at load; null without statistics

    // Prepares every anim's data and links the statistics record.
    static void LoadCallback(AnimBank* bank, Vexl::DynamicLoader* loader);
    static void UnloadCallback(AnimBank* bank);
};
static_assert(sizeof(AnimBank) == 24);

}  // namespace VexlAnim
