// aipaths.dat: the car and helicopter route networks of a track (format in the game's
// source/utilities/ai_path/aipath.h). The writer fills the 8 unread bytes of a path record with
// its end-node indices and the node table with the distinct path ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct AiVertex {
    float x, y, z;
    float left = 4.0f, right = -4.0f, best = 0.0f, speed = 60.0f;
};

struct AiPathSpec {
    std::string name;
    int32_t difficulty = 0;
    float speed = 60.0f;
    std::vector<AiVertex> vertices;
};

struct AiNetworkSpec {
    std::vector<AiPathSpec> paths;
};

enum class AiPathsFault {
    kNone,
    kVersion2,         // version word 2
    kTruncatedHeader,  // the file ends inside network 0's node count
    kCountsPastEnd,    // the last path of network 0 claims more segments than the file holds
    kNameWithoutNul,   // every name fills its 16 bytes
};

Bytes AiPathsBytes(const AiNetworkSpec& cars, const AiNetworkSpec& helicopters,
                   AiPathsFault fault = AiPathsFault::kNone);

// Ready shapes, every path running in race direction:
// an oval ring of 4 paths P1..P4 (N1 -> N2 -> N3 -> N4 -> N1), half axes rx and rz, at height y;
AiNetworkSpec AiOval(float rx = 200.0f, float rz = 120.0f, float y = 0.0f, int segmentsPerPath = 8);
// a fork: a stem, two branches of difficulty 0 and 1 that meet again, and a tail;
AiNetworkSpec AiFork();
// a chain of three straight paths along +z, 100 m each.
AiNetworkSpec AiChain();
// The demo track's road: the straight road from its start to its end, point to point (every path
// of difficulty 1, as traffic drives), with an oval 20 m up for the helicopters.
Bytes AiPathsDemo();

// "oval", "fork", "chain", "demo", "circuit" (the demo circuit's road, a path for each
// straight and each bend round the loop, with the demo's helicopter oval), "pursuit" (the
// pursuit road, with a helicopter loop along it) or "long-pursuit" (the long pursuit road, alike);
// a fault by name
// ("version2", "truncated-header", "counts-past-end", "name-without-nul", "301-paths",
// "one-segment-path"). False for a name it does not know.
bool AiPathsByName(const std::string& shape, const std::string& fault, Bytes* out);

}  // namespace datakit
