// Animation statistics: counters per loaded bank and per anim. Records outlive unloading, so a
// bank loaded again under the same name and anim count continues its counts.
#pragma once

#include <cstdint>

namespace VexlAnim {

struct AnimBank;

struct AnimStat {
    int32_t mEvals;
    int32_t mDeltaSums;
    int32_t mFrames;
    int32_t mCreates;
    int32_t mCycles;
};
static_assert(sizeof(AnimStat) == 20);

class BankStat {
public:
    void Init(AnimBank* bank, const char* name);
    bool Matches(const AnimBank* bank, const char* name) const;
    void MarkLoaded(AnimBank* bank);
    AnimStat* GetAnimStat(const void* data) const;
    // channel < 0: the graphics library's print; else that print channel.
    void Print(int channel) const;
    void Reset();
    // Frees the name and the anim records.
    void Destroy();

    char* mBankFileName;
    int32_t mLoads;
    int32_t mNumAnims;
    int32_t mNameLookups;
    AnimStat* mpAnimStats;
    AnimBank* mpBank;
};

class AllStat {
public:
    enum { kMaxBanks = 100 };
    AllStat();
    ~AllStat();
    // The matching record, made when there is none, marked loaded by this bank; null when the
    // record table is full.
    BankStat* AddBank(AnimBank* bank, const char* name);
    void RemoveBank(const AnimBank* bank);
    BankStat* FindBank(const AnimBank* bank, const char* name) const;
    AnimStat* GetAnimStat(const void* data) const;
    void Print() const;
    void Print(int channel) const;
    void Reset();
    int32_t GetNumBanks() const { return mNumBanks; }
    BankStat* GetBank(int i) const { return mpBanks[i]; }

private:
    void PrintTo(int channel) const;
    int32_t mNumBanks;
    BankStat* mpBanks[kMaxBanks];
};

}  // namespace VexlAnim
