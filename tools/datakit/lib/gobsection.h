// The GOB section at the front of "level.dat": nine counted arrays of little-endian records
// (instances 36 bytes, hubs 20, newtons 120, renders 56, triggers 68, explodes 116, path
// locations 16, paths 36, vertices 12), each a 32-bit count and the records with no gaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct GobInstanceRec {
    float orientation[4] = {0, 0, 0, 1};
    float position[3] = {};
    uint16_t kind = 0;
    uint16_t parent = 0xFFFF;  // the parent boom's instance, 0xFFFF none
    int32_t gob = -1;
};
struct GobHubRec {
    int32_t newton = -1, render = -1, trigger = -1, explode = -1, pathLoc = -1;
};
struct GobPathRec {
    uint32_t type = 0;
    uint32_t word16 = 0;
    int32_t vertNum = 0;
    uint32_t word24 = 0;
    uint32_t closed = 0;
};
struct GobSection {
    std::vector<GobInstanceRec> instances;
    std::vector<GobHubRec> hubs;
    // A rigid-body definition; a name alone leaves the numbers 0.
    struct Newton {
        Newton(const char* name = "") : name(name) {}
        std::string name;
        float mass = 0.0f, anchoring = 0.0f;
        int32_t shape = 0, material = 0;
        float halfExtents[3] = {};
        float radius = 0.0f;
    };
    std::vector<Newton> newtons;
    struct Render {
        std::string name;
        int32_t checkpoint = -1, next = 0, time = 0;
    };
    std::vector<Render> renders;
    std::vector<std::string> triggers;  // names
    int explodes = 0, pathLocs = 0;
    std::vector<GobPathRec> paths;
    std::vector<float> verts;  // x, y, z per vertex
    // Bytes of the level section that follow.
    Bytes tail;
};

Bytes WriteGobSection(const GobSection& section);

}  // namespace datakit
