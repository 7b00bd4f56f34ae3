/*
 * Keeps counters per bank and per animation that outlive the banks they describe. AddBank finds or
 * creates a record when a bank is loaded, and GetAnimStat then maps an animation's data pointer to
 * its counters. RemoveBank only detaches the bank, so that a later load under the same name goes
 * on counting in the same record. Records fill mpBanks from the front and stay there until the
 * destructor frees them.
 */
#include "cmn/vexl/anim/animstat.h"

#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/animbank.h"
#include "vexl/device.h"
#include "vexl/print.h"

namespace VexlAnim {

// To the graphics library's print (channel < 0) or to a print channel.
#define STAT_OUT(...)                          \
    do {                                       \
        if (channel < 0)                       \
            Vexl::Printf(__VA_ARGS__);         \
        else                                   \
            PRINT_printf(channel, __VA_ARGS__); \
    } while (0)

// name must be a string, as its length is read at once. A failed allocation leaves its pointer
// null and the record is still used: Print then shows an empty name, and GetAnimStat gives null.
void BankStat::Init(AnimBank* bank, const char* name) {
    uint32_t len = static_cast<uint32_t>(std::strlen(name)) + 1;
    mBankFileName = static_cast<char*>(Vexl::Alloc(len, "VexlAnim::BankStat::mBankFileName"));
    if (mBankFileName) std::memcpy(mBankFileName, name, len);
    mLoads = 0;
    mNameLookups = 0;
    mNumAnims = bank->mNumAnims > 0 ? bank->mNumAnims : 0;
    uint32_t bytes = mNumAnims * sizeof(AnimStat);
    mpAnimStats = static_cast<AnimStat*>(Vexl::Alloc(bytes, "VexlAnim::AnimStat new[]"));
    if (mpAnimStats) std::memset(mpAnimStats, 0, bytes);
    mpBank = nullptr;
}

// Without a name the question is whether this loaded bank owns the record. With a name only a
// detached record can match, so two banks loaded at once under one name get a record each. The
// animation count must agree as well, since mpAnimStats was sized by it.
bool BankStat::Matches(const AnimBank* bank, const char* name) const {
    if (!name) return mpBank == bank;
    return !mpBank && mBankFileName && std::strcmp(mBankFileName, name) == 0 && mNumAnims == bank->mNumAnims;
}

void BankStat::MarkLoaded(AnimBank* bank) {
    ++mLoads;
    mpBank = bank;
}

AnimStat* BankStat::GetAnimStat(const void* data) const {
    if (!mpBank || !mpAnimStats) return nullptr;
    // Both counts bound the search, so neither the counters nor the bank's own table is read past
    // its end.
    for (int32_t i = 0; i < mNumAnims && i < mpBank->mNumAnims; ++i)
        if (mpBank->mpAnims[i] == data) return &mpAnimStats[i];
    return nullptr;
}

void BankStat::Print(int channel) const {
    STAT_OUT("BankName: %s\n", mBankFileName ? mBankFileName : "");
    STAT_OUT("#AnimNameLookups: %d\n", mNameLookups);
    STAT_OUT("#Loads: %d\n", mLoads);
    STAT_OUT("#Anims: %d\n", mNumAnims);
    STAT_OUT("Animation     #Evals    #DeltaSums    #Frames   #Creates          #CPUCycles\n");
    for (int32_t i = 0; i < mNumAnims && mpAnimStats; ++i) {
        const AnimStat& s = mpAnimStats[i];
        if (channel < 0)
            Vexl::Printf("  %7d %10d    %10d %10d %10d %19d\n", i, s.mEvals, s.mDeltaSums, s.mFrames, s.mCreates,
                         s.mCycles);
        else
            PRINT_printf(channel, "  %7d %10d    %10d %10d %10d %19ld\n", i, s.mEvals, s.mDeltaSums, s.mFrames,
                         s.mCreates, static_cast<long>(s.mCycles));
    }
}

void BankStat::Reset() {
    for (int32_t i = 0; i < mNumAnims && mpAnimStats; ++i) {
        AnimStat& s = mpAnimStats[i];
        s.mEvals = s.mDeltaSums = s.mCreates = s.mCycles = 0;
    }
}

void BankStat::Destroy() {
    // Free takes the size, so it is worked out again from the string and from mNumAnims; neither
    // may change after Init.
    if (mBankFileName) Vexl::Free(mBankFileName, static_cast<uint32_t>(std::strlen(mBankFileName)) + 1);
    if (mpAnimStats) Vexl::Free(mpAnimStats, mNumAnims * sizeof(AnimStat));
    mBankFileName = nullptr;
    mpAnimStats = nullptr;
}

AllStat::AllStat() : mNumBanks(0) {
    for (BankStat*& b : mpBanks) b = nullptr;
}

AllStat::~AllStat() {
    for (int32_t i = 0; i < mNumBanks; ++i) {
        // Destroy reads the record for its sizes, so it has to run before the record itself is
        // freed.
        mpBanks[i]->Destroy();
        Vexl::Free(mpBanks[i], sizeof(BankStat));
        mpBanks[i] = nullptr;
    }
    mNumBanks = 0;
}

BankStat* AllStat::FindBank(const AnimBank* bank, const char* name) const {
    for (int32_t i = 0; i < mNumBanks; ++i)
        if (mpBanks[i]->Matches(bank, name)) return mpBanks[i];
    return nullptr;
}

BankStat* AllStat::AddBank(AnimBank* bank, const char* name) {
    BankStat* rec = FindBank(bank, name);
    if (!rec) {
        if (mNumBanks >= kMaxBanks) {
            SYS_printf("Too many banks to track statistics.\n");
            return nullptr;
        }
        void* p = Vexl::Alloc(sizeof(BankStat), "VexlAnim::BankStat new");
        if (!p) return nullptr;
        std::memset(p, 0, sizeof(BankStat));
        rec = new (p) BankStat;
        rec->Init(bank, name);
        mpBanks[mNumBanks++] = rec;
    }
    rec->MarkLoaded(bank);
    return rec;
}

void AllStat::RemoveBank(const AnimBank* bank) {
    for (int32_t i = 0; i < mNumBanks; ++i)
        if (mpBanks[i]->mpBank == bank) mpBanks[i]->mpBank = nullptr;
}

AnimStat* AllStat::GetAnimStat(const void* data) const {
    for (int32_t i = 0; i < mNumBanks; ++i)
        if (AnimStat* s = mpBanks[i]->GetAnimStat(data)) return s;
    return nullptr;
}

void AllStat::PrintTo(int channel) const {
    if (channel < 0)
        Vexl::Printf("Animation Statistics: %d banks\n", mNumBanks);
    else
        PRINT_printf(channel, "Animation Statistics: %d banks\n", mNumBanks);
    for (int32_t i = 0; i < mNumBanks; ++i) mpBanks[i]->Print(channel);
}

void AllStat::Print() const { PrintTo(-1); }
// A negative channel becomes 0 here, because PrintTo would take it as the graphics library's
// print, which the overload without arguments selects with -1.
void AllStat::Print(int channel) const { PrintTo(channel < 0 ? 0 : channel); }

void AllStat::Reset() {
    for (int32_t i = 0; i < mNumBanks; ++i) mpBanks[i]->Reset();
}

}  // namespace VexlAnim
