/*
 * Serialises a level section into one byte block: a zeroed header, the record lists, then the path
 * vertices. Each list's count and offset are patched into the header just before its records are
 * appended, so the buffer's size at that moment is the list's start. The order of appends thus
 * fixes the layout.
 */
#include "tools/datakit/lib/levelsection.h"

#include <cstring>

namespace datakit {
namespace {

// Overwrites four bytes that must already exist, unlike Put32, which appends.
void Set32(Bytes* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = uint8_t(v >> (8 * i));
}

// Writes the count and the offset of a list that starts here.
void Place(Bytes* out, size_t countAt, size_t offsetAt, size_t count) {
    // Two positions are passed because a count and its offset are not always neighbours: the
    // locators keep six counts at 0 to 20 and six offsets at 24 to 44.
    Set32(out, countAt, uint32_t(count));
    Set32(out, offsetAt, uint32_t(out->size()));
}

}  // namespace

Bytes WriteLevelSection(const LevelSection& s) {
    Bytes out(kLevelHeaderSize, 0);
    for (int l = 0; l < kLevelLocatorLists; ++l) {
        // With two locators in list 0, its offset is 140 and list 1 starts at 140 + 2 * 36 = 212.
        // An empty list still gets an offset, the same as the next list's.
        Place(&out, 4 * l, 24 + 4 * l, s.locators[l].size());
        for (const LevelLocatorRec& r : s.locators[l]) {
            for (float f : r.position) PutF(&out, f);
            for (float f : r.orientation) PutF(&out, f);
            Put32(&out, uint32_t(r.careerMode));
            Put32(&out, uint32_t(r.careerEvent));
        }
    }
    Place(&out, 48, 52, s.landmarks.size());
    for (const LevelLandmarkRec& r : s.landmarks) {
        for (float f : r.position) PutF(&out, f);
        PutF(&out, r.radius);
        Put32(&out, uint32_t(r.locationId));
    }
    Place(&out, 56, 60, s.aiTriggers.size());
    for (const LevelAiTriggerRec& r : s.aiTriggers) {
        Zeros(&out, 4);
        out.push_back(r.kind);
        Zeros(&out, 15);
        PutF(&out, r.z);
        Zeros(&out, 28);
        for (const auto& c : r.corners)
            for (float f : c) PutF(&out, f);
        PutName(&out, r.name, 40);
    }
    Place(&out, 64, 68, s.debrisEmitters.size());
    for (const std::string& name : s.debrisEmitters) {
        Zeros(&out, 16);
        PutName(&out, name, 40);
    }
    Place(&out, 80, 84, s.staticObjects.size());
    for (const LevelStaticObjectRec& r : s.staticObjects) {
        for (const auto& c : r.corners)
            for (float f : c) PutF(&out, f);
        Zeros(&out, 12);
    }
    Place(&out, 88, 92, s.actors.size());
    for (const LevelActorRec& r : s.actors) {
        Put32(&out, uint32_t(r.number));
        Put32(&out, uint32_t(r.type));
        Put32(&out, uint32_t(r.pathIndex));
        PutF(&out, r.activeRadius);
        PutName(&out, r.defName, 32);
        for (float f : r.position) PutF(&out, f);
        PutF(&out, r.angle);
        Zeros(&out, 60);
    }
    Place(&out, 96, 100, s.actorPaths.size());
    for (const LevelActorPathRec& r : s.actorPaths) {
        Zeros(&out, 16);
        PutName(&out, r.name, 52);
        // Only whole vertices count: 7 floats give 2, and the vertex loop at the end drops the odd
        // float too.
        Put32(&out, uint32_t(r.verts.size() / 3));
        Put32(&out, 0);
    }
    Place(&out, 104, 108, s.swapableTextureObjects.size());
    for (const std::string& name : s.swapableTextureObjects) {
        Zeros(&out, 4);
        PutName(&out, name, 96);
    }
    Place(&out, 112, 116, s.soundLocators.size());
    for (const LevelSoundLocatorRec& r : s.soundLocators) {
        Put32(&out, r.id);
        for (float f : r.position) PutF(&out, f);
    }
    Place(&out, 124, 128, s.particleEmitters.size());
    for (const std::string& name : s.particleEmitters) {
        Zeros(&out, 84);
        PutName(&out, name, 96);
    }
    Place(&out, 120, 132, size_t(s.particleInstances));
    Zeros(&out, size_t(s.particleInstances) * 192);
    // Path records hold no start of their own. Vertices follow in path order, so after a path of 2
    // vertices the next begins 24 bytes into the block.
    Set32(&out, kLevelHeaderVertBlockOffset, uint32_t(out.size()));
    for (const LevelActorPathRec& r : s.actorPaths)
        for (size_t i = 0; i + 2 < r.verts.size(); i += 3)
            for (int k = 0; k < 3; ++k) PutF(&out, r.verts[i + k]);
    return out;
}

}  // namespace datakit
