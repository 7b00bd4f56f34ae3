// The level section of "level.dat", behind the GOB section: a header of 35 words (counts and
// offsets counted from the header's start) and the lists of placed markers, each an array of
// fixed-size little-endian records (locators 36 bytes, landmarks 20, AI triggers 140, debris
// emitters 56, static objects 44, actors 124 (number, type, path index,
// active radius, a 32-byte definition name, position, angle, 60 bytes unused), actor paths 76, swappable texture objects 100,
// sound locators 16, particle emitters 180, particle instances 192), then the vertex block of
// the actor paths (12 bytes per vertex).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct LevelLocatorRec {
    float position[3] = {};
    float orientation[4] = {0, 0, 0, 1};
    int32_t careerMode = -1;   // -1 every game
    int32_t careerEvent = -1;  // -1 every game
};
struct LevelLandmarkRec {
    float position[3] = {};
    float radius = 0;
    int32_t locationId = 0;
};
struct LevelAiTriggerRec {
    uint8_t kind = 0;  // 2: an area of four corners
    float z = 0;
    float corners[4][3] = {};
    std::string name;
};
struct LevelActorPathRec {
    std::string name;
    std::vector<float> verts;  // x, y, z per vertex
};
struct LevelActorRec {
    int32_t number = 0;
    int32_t type = 0;
    int32_t pathIndex = -1;
    float activeRadius = 0;
    std::string defName;  // up to 31 characters
    float position[3] = {};  // render coordinates
    float angle = 0;         // degrees
};
struct LevelStaticObjectRec {
    float corners[4][2] = {};  // x, z
};
struct LevelSoundLocatorRec {
    uint32_t id = 0;
    float position[3] = {};
};
enum { kLevelLocatorLists = 6, kLevelHeaderSize = 140 };

struct LevelSection {
    std::vector<LevelLocatorRec> locators[kLevelLocatorLists];  // start, cop spawn, arrest, roadblock, sun, lap
    std::vector<LevelLandmarkRec> landmarks;
    std::vector<LevelAiTriggerRec> aiTriggers;
    std::vector<std::string> debrisEmitters;  // names
    std::vector<LevelStaticObjectRec> staticObjects;
    std::vector<LevelActorRec> actors;
    std::vector<LevelActorPathRec> actorPaths;
    std::vector<std::string> swapableTextureObjects;  // names
    std::vector<LevelSoundLocatorRec> soundLocators;
    std::vector<std::string> particleEmitters;  // names
    int particleInstances = 0;
};

// Header offsets of the lists' count words, for writers of damaged files.
enum {
    kLevelHeaderLandmarkCount = 48,
    kLevelHeaderLandmarkOffset = 52,
    kLevelHeaderAiTriggerCount = 56,
    kLevelHeaderVertBlockOffset = 136,
};

Bytes WriteLevelSection(const LevelSection& section);

}  // namespace datakit
