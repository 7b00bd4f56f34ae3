// Animation banks: the bank record of a loaded animation file and the loader callbacks of the
// "AnimationBank" symbol type.
#pragma once

#include <cstdint>

namespace Vexl {
class DynamicLoader;
}

namespace VexlAnim {

class BankStat;
class FnAnim;

// As the loader leaves it after relocation.
struct AnimBank {
    uint32_t mReserved;
    int32_t mNumAnims;
    uint32_t mUser;
    void** mpAnims;        // one anim data block per anim
    const char** mpNames;  // sorted names, or null when written as symbols
    BankStat* mpStat;      // written at load; null without statistics

    int32_t GetNumAnims() const { return mNumAnims; }
    uint32_t GetUser() const { return mUser; }
    // Null (after a message) outside 0..count-1.
    void* GetAnim(int index) const;
    const char* GetAnimName(int index) const;
    // Binary search of the name table; -1 when absent or without a name table.
    int GetAnimIndex(const char* name) const;
    void* GetAnim(const char* name) const;
    // The attribute table of a compound anim.
    const void* GetAnimAttributes(int index) const;
    // A compound channel bound to the anim; null when it cannot be made.
    FnAnim* NewFnAnim(int index) const;

    // Prepares every anim's data and links the statistics record. A bank whose tables do not
    // lie inside its file is emptied with a message.
    static void LoadCallback(AnimBank* bank, Vexl::DynamicLoader* loader);
    static void UnloadCallback(AnimBank* bank);
    // The checks of LoadCallback; false with the reason when the bank is unusable.
    static bool Check(const AnimBank* bank, const Vexl::DynamicLoader* loader, const char** why);
};
static_assert(sizeof(AnimBank) == 24);

}  // namespace VexlAnim
