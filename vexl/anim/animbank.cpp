/*
 * Finds anims, names and attributes in a bank that sits inside a loaded file, and checks such a
 * bank when it is loaded. LoadCallback has Check walk the record, its tables and its anims, with
 * one checker for each family of anim types; a bank that fails is emptied, so look-ups find
 * nothing in it. One that passes gets its memory maps and, found by its symbol, a statistics
 * record in which look-ups by name are counted. The look-ups test only their index or name and
 * read the tables directly, so they depend on that earlier walk. UnloadCallback takes the bank out
 * of the statistics again.
 */
#include "cmn/vexl/anim/animbank.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/blockdelta.h"
#include "cmn/vexl/anim/compound.h"
#include "cmn/vexl/anim/fnanim.h"
#include "cmn/vexl/anim/framedelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/phasechan.h"
#include "cmn/vexl/anim/simplechans.h"
#include "cmn/vexl/anim/skeleton.h"
#include "cmn/vexl/anim/statechans.h"
#include "vexl/dynamicloader.h"

namespace VexlAnim {

namespace {

const uint16_t kCompoundType = 15;

// Byte-wise, unsigned; a prefix sorts first.
int CompareNames(const char* a, const char* b) {
    // Plain char may be signed; byte 0xE9 would then count as -23 and sort before the letters
    // instead of as 233 after them.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    while (*x && *x == *y) ++x, ++y;
    // The zero byte that ends the shorter name takes part: "wal" against "walk" gives 0 - 107, so
    // the prefix comes first. Equal names stop at both zeros and give 0.
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// Records of words: the file must place them on word boundaries.
bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

uint16_t TypeOf(const void* data) { return static_cast<const AnimDataHeader*>(data)->mType; }


bool Aligned2(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 1) == 0; }

// Pose floats a float channel may write: those of the buffer the game evaluates a pose into
// (half of its 16 KB pose scratch), not all 256 bones a bone mask can name.
const uint32_t kPoseFloats = 2048;

// Bones a rotation or signature channel may write: the whole SQTs that fit in that buffer.
const uint32_t kPoseBones = kPoseFloats / (sizeof(SQT) / sizeof(float));

// count records of size bytes at offset inside the file, reckoned in 64 bits.
bool HoldsRecords(const Vexl::DynamicLoader* loader, const void* data, uint64_t offset, uint64_t count, uint64_t size) {
    // In 32 bits, 32768 x 32768 records of 4 bytes would come to 0 and seem to fit. The end is cut
    // to 32 bits for Holds, so a larger one has to be refused first.
    const uint64_t end = offset + count * size;
    return end <= 0xFFFFFFFFull && loader->Holds(data, uint32_t(end));
}

// A block-delta anim: its blocks, constants and tables inside the file, its pose indices inside
// a full pose.
bool CheckBlockDelta(const void* data, const Vexl::DynamicLoader* loader, const char** why) {
    const uint16_t type = TypeOf(data);
    BlockDeltaLayout l;
    // The fixed part must be inside the file before GetBlockDeltaLayout reads it, and its length
    // depends on the type. The size that the layout works out is then tested in turn.
    if (!loader->Holds(data, type >= 20 ? sizeof(DeltaF1Anim) : type == 19 ? sizeof(DeltaSingleQAnim) : sizeof(DeltaQAnim) + 2) ||
        !GetBlockDeltaLayout(data, &l) || !loader->Holds(data, l.size)) {
        *why = "a block-delta anim's blocks lie outside the file";
        return false;
    }
    // One key goes without a stored time, and a time takes 2 bytes: 5 keys need 8 bytes. The
    // condition keeps 0 keys from wrapping around to a huge count.
    const uint32_t timesBytes = l.numKeys > 1 ? 2 * (l.numKeys - 1) : 0;
    const void* const* times;
    const void* const* table;
    uint32_t tableBytes;
    if (type >= 20) {
        const DeltaF1Anim* a = static_cast<const DeltaF1Anim*>(data);
        times = reinterpret_cast<const void* const*>(&a->mpKeyTimes);
        table = reinterpret_cast<const void* const*>(&a->mpDofIndex);
        tableBytes = 2 * l.numDofs;
    } else {
        const DeltaQAnim* a = static_cast<const DeltaQAnim*>(data);
        times = reinterpret_cast<const void* const*>(&a->mpKeyTimes);
        table = reinterpret_cast<const void* const*>(&a->mpBones);
        tableBytes = l.numDofs;
    }
    if (!loader->IsConfinedPointer(times, timesBytes, false) || !Aligned2(*times) ||
        !loader->IsConfinedPointer(table, tableBytes, false) || !Aligned2(*table) || (l.numDofs && !*table)) {
        *why = "a block-delta anim's tables lie outside the file";
        return false;
    }
    if (type < 20) {
        const uint8_t* bones = static_cast<const DeltaQAnim*>(data)->mpBones;
        const uint8_t* constBones = static_cast<const uint8_t*>(data) + l.constsAt;
        // One loop over two lists: first the table of bones, then the constant bones at constsAt
        // in the anim itself. A bone is a byte, so it can be as high as 255 where only kPoseBones
        // fit.
        for (uint32_t i = 0; i < l.numDofs + l.numConsts; ++i) {
            if ((i < l.numDofs ? bones[i] : constBones[i - l.numDofs]) >= kPoseBones) {
                *why = "a block-delta anim writes outside the pose";
                return false;
            }
        }
    }
    if (type >= 20) {
        // For type 20 an index starts a run of three floats, and the last one decides: 2045 ends
        // on float 2047 and passes, 2046 is refused. Type 21 has one float for each index.
        const uint32_t last = type == 20 ? 2 : 0;
        const uint8_t* base = static_cast<const uint8_t*>(data);
        const uint16_t* index = static_cast<const DeltaF1Anim*>(data)->mpDofIndex;
        for (uint32_t i = 0; i < l.numDofs + l.numConsts; ++i) {
            uint16_t at;
            if (i < l.numDofs)
                at = index[i];
            else
                std::memcpy(&at, base + l.constsAt + 2 * (i - l.numDofs), 2);
            if (at + last >= kPoseFloats) {
                *why = "a block-delta anim writes outside the pose";
                return false;
            }
        }
    }
    return true;
}

// A frame-delta anim: its delta rows, key times and index table inside the file, its pose
// indices inside a full pose.
bool CheckFrameDelta(const void* data, const Vexl::DynamicLoader* loader, const char** why) {
    const uint16_t type = TypeOf(data);
    const bool keyed = type >= 12;
    const uint32_t indexAt = keyed ? 14 : 10;
    if (!loader->Holds(data, indexAt)) {
        *why = "a frame-delta anim lies outside the file";
        return false;
    }
    const void* const* place = reinterpret_cast<const void* const*>(static_cast<const uint8_t*>(data) + 4);
    // The pointer at byte 4 lies within the bytes just tested. It is only copied here, and not
    // followed until the next test has passed.
    const DeltaCompressedData* d = static_cast<const DeltaCompressedData*>(*place);
    if (!loader->IsConfinedPointer(place, sizeof(DeltaCompressedData), false) || !d || !Aligned(d)) {
        *why = "a frame-delta anim's rows lie outside the file";
        return false;
    }
    // One key or frame goes without a row, so 10 steps need 9 rows, and 0 or 1 need none.
    const uint32_t steps = keyed ? static_cast<const KeyDeltaChanAnim*>(data)->mNumKeys
                                 : static_cast<const DeltaChanAnim*>(data)->mNumFrames;
    const uint32_t rows = steps > 1 ? steps - 1 : 0;
    if (!HoldsRecords(loader, d, sizeof(DeltaCompressedData) + uint64_t(d->mNumDofs) * sizeof(DeltaCompressedData::Quant),
                      rows, d->GetRowBytes())) {
        *why = "a frame-delta anim's rows lie outside the file";
        return false;
    }
    if (keyed) {
        const KeyDeltaChanAnim* k = static_cast<const KeyDeltaChanAnim*>(data);
        if (!loader->IsConfinedPointer(&k->mpKeyTimes, 2u * rows, false) || !Aligned2(k->mpKeyTimes) ||
            (rows && !k->mpKeyTimes)) {
            *why = "a frame-delta anim's tables lie outside the file";
            return false;
        }
    }
    // For types 11 and 13 one index stands for four floats in a row: 8 dofs have 2 indices, and
    // 2044 is the highest index that fits, ending on float 2047.
    const uint32_t width = type == 11 || type == 13 ? 4 : 1;
    const uint32_t count = d->mNumDofs / width;
    if (!loader->Holds(data, indexAt + 2 * count)) {
        *why = "a frame-delta anim's tables lie outside the file";
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t at;
        std::memcpy(&at, static_cast<const uint8_t*>(data) + indexAt + 2 * i, 2);
        if (at + width - 1 >= kPoseFloats) {
            *why = "a frame-delta anim writes outside the pose";
            return false;
        }
    }
    return true;
}

// A phase channel: its samples inside the file.
bool CheckPhase(const void* data, const Vexl::DynamicLoader* loader, const char** why) {
    const PhaseChanData* p = static_cast<const PhaseChanData*>(data);
    const int rate = PhaseChan::SampleRateOf(p->mFlags);
    if (!loader->Holds(data, sizeof(PhaseChanData)) ||
        !HoldsRecords(loader, data, uint64_t(PhaseChan::GetSamples(data) - static_cast<const uint8_t*>(data)),
                      uint64_t(PhaseChan::GetNumSamples(data, rate ? rate : 1)), 1)) {
        *why = "a phase channel's samples lie outside the file";
        return false;
    }
    return true;
}

// Event and sample channels: their events or frames inside the file, samples inside the pose.
bool CheckPlain(const void* data, const Vexl::DynamicLoader* loader, const char** why) {
    if (TypeOf(data) == 1) {
        const EventChanData* e = static_cast<const EventChanData*>(data);
        if (!loader->Holds(data, sizeof(EventChanData)) || e->mNumEvents < 0 ||
            !HoldsRecords(loader, data, sizeof(EventChanData), uint64_t(e->mNumEvents), 16)) {
            *why = "an event channel's events lie outside the file";
            return false;
        }
        return true;
    }
    const RawChanData* r = static_cast<const RawChanData*>(data);
    // Indices take 2 bytes each and are padded to an even number, so 3 dofs use 8 bytes before the
    // first frame. The end tested here is never below that offset, so the index table is covered
    // even when there are no frames, and the loop below may read it.
    if (!loader->Holds(data, sizeof(RawChanData)) ||
        !HoldsRecords(loader, data, sizeof(RawChanData) + 2u * ((r->mNumDofs + 1u) & ~1u),
                      uint64_t(r->mNumDofs) * r->mNumFrames, 4)) {
        *why = "a sample channel's frames lie outside the file";
        return false;
    }
    for (uint32_t i = 0; i < r->mNumDofs; ++i) {
        if (r->GetIndex()[i] >= kPoseFloats) {
            *why = "a sample channel writes outside the pose";
            return false;
        }
    }
    return true;
}

// State channels: descriptors and keys inside the file, each key long enough for its fields.
// Signature channels: lists and frames inside the file.
bool CheckState(const void* data, const Vexl::DynamicLoader* loader, const char** why) {
    const StateChanData* st = static_cast<const StateChanData*>(data);
    // Two steps, because mNumFields can be read only once the first 10 bytes are known to be
    // there.
    if (!loader->Holds(data, 10) || !loader->Holds(data, 10u + 2u * st->mNumFields)) {
        *why = "a state channel's fields lie outside the file";
        return false;
    }
    // Adds up the bytes that one key's fields take. Codes 0, 1 and 2 take 1, 2 and 4 bits,
    // gathered into bytes; codes 3, 4 and 5 take 1, 2 and 4 whole bytes. Fields with codes 0, 4, 2
    // give 2 whole bytes and 5 bits, which is 3 bytes after rounding up.
    uint32_t bytes = 0, bits = 0;
    for (int i = 0; i < st->mNumFields; ++i) {
        const int code = st->GetFields()[i] >> 13;
        if (code <= 2) {
            bits += 1u << code;
            if (bits >= 8) {
                ++bytes;
                bits = 0;
            }
        } else if (code <= 5) {
            bytes += code == 3 ? 1 : code == 4 ? 2 : 4;
        }
    }
    if (bits) ++bytes;
    // Keys start on the next word boundary: 2 fields end at 14, so the keys begin at 16. A key has
    // 4 bytes besides its fields, so 3 bytes of fields need a key size of at least 7.
    const uint32_t keysAt = (10u + 2u * st->mNumFields + 3u) & ~3u;
    if ((st->mNumKeys && st->mKeySize < 4 + bytes) || !HoldsRecords(loader, data, keysAt, st->mNumKeys, st->mKeySize)) {
        *why = "a state channel's keys lie outside the file";
        return false;
    }
    return true;
}

bool CheckSignature(const void* data, const Vexl::DynamicLoader* loader, const char** why) {
    const SignatureChanData* sg = static_cast<const SignatureChanData*>(data);
    if (!loader->Holds(data, sizeof(SignatureChanData))) {
        *why = "a signature channel lies outside the file";
        return false;
    }
    if (!HoldsRecords(loader, data, sizeof(SignatureChanData) + 8ull * sg->mListWords,
                      uint64_t(sg->mFrameWords) * sg->mNumFrames, 4)) {
        *why = "a signature channel's frames lie outside the file";
        return false;
    }
    // The list gives each bone in turn a count of elements, read as far as the list goes: a bone
    // past the pose may have none.
    const uint32_t* list = sg->GetList1();
    // The words 0, 2, a, b, 1, c would mean nothing for bone 0, two elements for bone 1 and one
    // for bone 2. Each turn uses up at least the count, so the walk ends.
    uint32_t i = 0;
    for (uint32_t bone = 0; i < sg->mListWords && bone < BoneMask::kMaxBones; ++bone) {
        const uint32_t elements = list[i++];
        if (elements && i < sg->mListWords && bone >= kPoseBones) {
            *why = "a signature channel writes outside the pose";
            return false;
        }
        // A count larger than what is left is cut down to the rest, so i can reach mListWords but
        // not pass it.
        i += std::min(elements, sg->mListWords - i);
    }
    return true;
}

// The anim data at *place: the header, and for compound data its children and attribute table,
// inside the file.
// Whether the bank's statistics link is the record the library made for it.
bool IsStatOf(const AnimBank* bank) {
    // The link is at first only compared with the records that the library lists. It is followed
    // once it proves to be one of them, and that record must then point back at this bank.
    if (!gpAllStat) return false;
    for (int32_t i = 0; i < gpAllStat->GetNumBanks(); ++i)
        if (gpAllStat->GetBank(i) == bank->mpStat) return bank->mpStat->mpBank == bank;
    return false;
}

// Picks the checker by type, once the place itself has been tested so that the type can be read. A
// compound anim calls back in for its children. Depth is 0 for an anim of the bank's table and 1
// for a child, which is as deep as it goes.
bool CheckAnim(void* const* place, const Vexl::DynamicLoader* loader, int depth, const char** why) {
    if (!loader->IsConfinedPointer(place, sizeof(AnimDataHeader), false) || !*place || !Aligned(*place)) {
        *why = "an anim's data lies outside the file or off a word boundary";
        return false;
    }
    if (TypeOf(*place) >= 17 && TypeOf(*place) <= 21) return CheckBlockDelta(*place, loader, why);
    if (TypeOf(*place) >= 10 && TypeOf(*place) <= 13) return CheckFrameDelta(*place, loader, why);
    if (TypeOf(*place) == 14) return CheckPhase(*place, loader, why);
    if (TypeOf(*place) == 16) return CheckState(*place, loader, why);
    if (TypeOf(*place) == 0) return CheckSignature(*place, loader, why);
    if (TypeOf(*place) == 1 || TypeOf(*place) == 2) return CheckPlain(*place, loader, why);
    if (TypeOf(*place) != kCompoundType) return true;
    const CompoundData* c = static_cast<const CompoundData*>(*place);
    // Clips hold channels, never clips: nesting could loop or multiply the work without end.
    if (depth > 0) {
        *why = "a compound anim holds another compound anim";
        return false;
    }
    if (!loader->Holds(c, sizeof(CompoundData)) ||
        !HoldsRecords(loader, c, sizeof(CompoundData), c->mNumChildren, 4)) {
        *why = "a compound anim's child table lies outside the file";
        return false;
    }
    if (!loader->IsConfinedPointer(&c->mpAttributes, sizeof(AnimAttributeTable), false) ||
        !Aligned(c->mpAttributes)) {
        *why = "a compound anim's attribute table lies outside the file";
        return false;
    }
    if (const AnimAttributeTable* t = c->mpAttributes) {
        if (t->mCount < 0 || !HoldsRecords(loader, t, sizeof(AnimAttributeTable), uint64_t(t->mCount), 8)) {
            *why = "a compound anim's attribute table lies outside the file";
            return false;
        }
        for (int32_t i = 0; i < t->mCount; ++i) {
            const AnimAttributeTable::Entry& e = t->GetEntries()[i];
            // Values of up to 4 bytes have no pointer to test. A longer one, say of 8 bytes, is
            // reached through mValue and must lie inside the file over its whole length.
            if (e.mSize > 4 && (!e.mValue || !loader->IsConfinedPointer(&e.mValue, e.mSize, false))) {
                *why = "an attribute value lies outside the file";
                return false;
            }
        }
    }
    for (int i = 0; i < c->mNumChildren; ++i)
        if (!CheckAnim(&c->GetChildren()[i], loader, depth + 1, why)) return false;
    return true;
}

}  // namespace

// The range test also covers a refused bank: its count is 0, so its null table is not read.
void* AnimBank::GetAnim(int index) const {
    if (index < 0 || index >= mNumAnims) {
        SYS_printf("AnimBank::GetAnim() - animation index out of range");
        return nullptr;
    }
    return mpAnims[index];
}

const char* AnimBank::GetAnimName(int index) const {
    if (index < 0 || index >= mNumAnims) {
        SYS_printf("AnimBank::GetAnimName() - animation index out of range");
        return nullptr;
    }
    if (!mpNames) {
        SYS_printf("AnimBank::GetAnimName() - animation names have been split off as symbols in elf\n");
        return nullptr;
    }
    return mpNames[index];
}

int AnimBank::GetAnimIndex(const char* name) const {
    if (!mpNames) SYS_printf("AnimBank::GetAnimIndex() - animation names have been split off as symbols in elf\n");
    // Counted before the early return, so misses and calls on a bank without names are in the
    // figure as well.
    if (mpStat) ++mpStat->mNameLookups;
    // Without a name table there is nothing to search.
    if (!mpNames || !name) return -1;
    // This needs the names in ascending CompareNames order. Among Run, Walk, run, walk and a fifth
    // name, a search for walk looks at entry 2, moves low to 3 and finds it there. In an empty
    // bank high is -1 and the loop does not run.
    int low = 0;
    int high = mNumAnims - 1;
    while (low <= high) {
        int middle = (low + high) >> 1;
        int c = CompareNames(name, mpNames[middle]);
        if (c == 0) return middle;
        if (c < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

// GetAnimIndex gives -1 or an index inside the table, so there is no second range test. A name
// that is merely unknown gives null without a report.
void* AnimBank::GetAnim(const char* name) const {
    int index = GetAnimIndex(name);
    return index < 0 ? nullptr : mpAnims[index];
}

// Null has two meanings: a refused call, which is reported, or a clip without attributes, which is
// not.
const void* AnimBank::GetAnimAttributes(int index) const {
    if (index < 0 || index >= mNumAnims) {
        SYS_printf("AnimBank::GetAnimAttributes() - animation index out of range");
        return nullptr;
    }
    const void* data = mpAnims[index];
    if (TypeOf(data) != kCompoundType) {
        SYS_printf("AnimBank::GetAnimAttributes() - only compound channels are generated in the pipeline");
        return nullptr;
    }
    return static_cast<const CompoundData*>(data)->mpAttributes;
}

FnAnim* AnimBank::NewFnAnim(int index) const {
    if (index < 0 || index >= mNumAnims) {
        SYS_printf("AnimBank::NewFnAnim() - animation index out of range");
        return nullptr;
    }
    void* data = mpAnims[index];
    if (TypeOf(data) != kCompoundType) {
        // A compound channel over other data would read it as compound data.
        SYS_printf("AnimBank::GetAnimAttributes() - only compound channels are generated in the pipeline");
        return nullptr;
    }
    return CreateFnAnim(data);
}

// The record comes first, since the count and the table pointers are read from it. The walk stops
// at the first failure and points why at a fixed text; on success why is left as it was.
bool AnimBank::Check(const AnimBank* bank, const Vexl::DynamicLoader* loader, const char** why) {
    if (!Aligned(bank) || !loader->Holds(bank, sizeof(AnimBank))) {
        *why = "the bank record lies outside the file or off a word boundary";
        return false;
    }
    if (bank->mNumAnims < 0) {
        *why = "negative anim count";
        return false;
    }
    // The statistics link is written at load: anything else there is the file's own word, and
    // a bank that never met the load callback must not have it followed.
    if (bank->mpStat && !IsStatOf(bank)) {
        *why = "the statistics link is no record of the library's";
        return false;
    }
    const uint64_t tableBytes = static_cast<uint64_t>(bank->mNumAnims) * sizeof(void*);
    if (!loader->IsConfinedPointer(&bank->mpAnims, tableBytes, false) || (bank->mNumAnims && !bank->mpAnims) ||
        !Aligned(bank->mpAnims)) {
        *why = "the anim table lies outside the file or off a word boundary";
        return false;
    }
    for (int32_t i = 0; i < bank->mNumAnims; ++i)
        if (!CheckAnim(&bank->mpAnims[i], loader, 0, why)) return false;
    if (!loader->IsConfinedPointer(&bank->mpNames, tableBytes, false) || !Aligned(bank->mpNames)) {
        *why = "the name table lies outside the file or off a word boundary";
        return false;
    }
    // A bank may come without a name table, its names being symbols of the file instead. If there
    // is a table, it has to name every anim, because a search may read any entry.
    if (bank->mpNames) {
        for (int32_t i = 0; i < bank->mNumAnims; ++i) {
            if (!bank->mpNames[i] || !loader->IsConfinedText(&bank->mpNames[i])) {
                *why = "an anim's name lies outside the file";
                return false;
            }
        }
    }
    return true;
}

// With a null loader only the memory maps are set up: there is no file to test against and no
// symbol to take a name from.
void AnimBank::LoadCallback(AnimBank* bank, Vexl::DynamicLoader* loader) {
    if (loader) {
        const char* why = nullptr;
        // The link is written here; whatever the file holds there is no record of ours.
        if (Aligned(bank) && loader->Holds(bank, sizeof(AnimBank))) bank->mpStat = nullptr;
        if (!Check(bank, loader, &why)) {
            SYS_printf("AnimBank - bad animation bank refused: %s\n", why);
            // Left empty, every lookup finds nothing and no statistics point at it.
            if (Aligned(bank) && loader->Holds(bank, sizeof(AnimBank))) {
                bank->mNumAnims = 0;
                bank->mpAnims = nullptr;
                bank->mpNames = nullptr;
                bank->mpStat = nullptr;
            }
            return;
        }
        // Out of order, the binary search misses names; say so, the anims stay usable by index.
        for (int32_t i = 1; bank->mpNames && i < bank->mNumAnims; ++i) {
            // Equal neighbours are reported too, because a search by that name can give only one
            // of them.
            if (CompareNames(bank->mpNames[i - 1], bank->mpNames[i]) >= 0) {
                SYS_printf("AnimBank - animation names out of order, look-ups by name may fail\n");
                break;
            }
        }
    }
    // Last to first; signature data is rewritten in place, so once per load.
    for (int32_t i = bank->mNumAnims - 1; i >= 0; --i) MemoryPoolManager::InitAnimMemoryMap(bank->mpAnims[i]);
    if (!gpAllStat || !loader) return;
    int32_t index = 0;
    Vexl::SymbolRecord rec;
    // The record does not hold its own name, so the bank is looked up by address among the file's
    // AnimationBank symbols. If none matches, no statistics record is added and look-ups by name
    // go uncounted.
    while (loader->FindNextSymbol("AnimationBank", &index, &rec)) {
        if (rec.mpAddress == bank) {
            bank->mpStat = gpAllStat->AddBank(bank, rec.mpName);
            break;
        }
    }
}

// Undoes the AddBank of the load, so that the statistics stop referring to a bank that is going
// away.
void AnimBank::UnloadCallback(AnimBank* bank) {
    if (gpAllStat) gpAllStat->RemoveBank(bank);
}

}  // namespace VexlAnim
