/*
 * Serialises bones into the flat skeleton record and places it in a model file with symbols for
 * the skeleton and its named bones.
 */
#include "tools/datakit/lib/skeleton.h"

#include <cstring>

namespace datakit {

namespace {

void Put(Bytes* out, const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out->insert(out->end(), b, b + n);
}

}  // namespace

Bytes SkeletonRecord(const std::vector<SkeletonBone>& bones) {
    Bytes out;
    const uint32_t head[4] = {0, 0, static_cast<uint32_t>(bones.size()), 0};
    Put(&out, head, sizeof(head));
    for (size_t i = 0; i < bones.size(); ++i) {
        const SkeletonBone& b = bones[i];
        // A bone without a mirror partner is written as its own partner, so the record never holds
        // a negative mirror index.
        int32_t mirror = b.mirror < 0 ? static_cast<int32_t>(i) : b.mirror;
        // The order and sizes are the record's layout: 12 + 4 + 16 + 12 + 4 + 64 = 112 bytes, so
        // two bones give 16 + 224 = 240.
        Put(&out, b.scale, 12);
        Put(&out, &b.parent, 4);
        Put(&out, b.rot, 16);
        Put(&out, b.trans, 12);
        Put(&out, &mirror, 4);
        Put(&out, b.invBind, 64);
    }
    return out;
}

void AddSkeleton(ElfWriter* writer, const std::string& name, const std::vector<SkeletonBone>& bones) {
    int section = writer->AddSection(".data." + name);
    Bytes record = SkeletonRecord(bones);
    uint32_t at = writer->Append(section, record.data(), record.size(), 16);
    writer->AddSymbol(name, "Skeleton", section, at, static_cast<uint32_t>(record.size()));
    for (size_t i = 0; i < bones.size(); ++i) {
        // Unnamed bones get no symbol, but i still counts them, so the stored word stays the
        // bone's index in the record.
        if (bones[i].name.empty()) continue;
        uint32_t word = writer->AppendWord(section, static_cast<uint32_t>(i));
        writer->AddSymbol(bones[i].name, "Bone", section, word, 4);
    }
}

}  // namespace datakit
