// Skeletons: the record the animation library reads (a 16-byte head, then 112-byte bones) and
// the skeleton part of a model file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

struct SkeletonBone {
    std::string name;  // a "Bone" symbol when not empty
    float scale[3] = {1.0f, 1.0f, 1.0f};
    int32_t parent = -1;  // lower than the bone's own index; negative for a root
    float rot[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float trans[3] = {0.0f, 0.0f, 0.0f};
    int32_t mirror = -1;  // -1: the bone itself
    float invBind[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// The record as loaded; the compensation pointer is 0.
Bytes SkeletonRecord(const std::vector<SkeletonBone>& bones);

// Adds the record to a new data section under a "Skeleton" symbol of that name, and one "Bone"
// symbol per named bone at a word holding its index.
void AddSkeleton(ElfWriter* writer, const std::string& name, const std::vector<SkeletonBone>& bones);

}  // namespace datakit
