// The interactive music library's map files ("xVWT" 3.2): nodes with branches, marker nodes
// with their sync modes, loop nodes, remap lists, the event table and states, the sample table.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct TweaveBranch {
    int8_t low, high;
    int16_t target;
};

struct TweaveNode {
    int16_t sample = 1;  // from 1; 0 marker, -1 loop
    uint8_t track = 0;
    uint8_t section = 0;
    bool permanent = false;
    uint8_t bars = 1, beats = 4, unit = 4;  // on a marker, unit is the sync mode
    uint8_t interval = 0, firstbeat = 0;
    uint8_t repeat = 0;
    uint8_t remap = 0;  // list number from 1
    std::vector<TweaveBranch> branches;
};

struct TweaveSample {
    uint32_t position;  // 4-byte units in the track's file, or a bank track's first patch
    uint32_t lengthMs;
};

struct TweaveMapSpec {
    std::string magic = "xVWT";
    uint8_t major = 3, minor = 2;
    uint8_t projectId = 0;
    uint8_t tracks = 1, sections = 1, events = 0;
    std::vector<TweaveNode> nodes;
    std::vector<uint8_t> eventTable;  // byte t x E x S + e x S + s: a state number
    std::vector<uint32_t> states;
    std::vector<std::vector<uint32_t>> remaps;
    std::vector<TweaveSample> samples;
};

// An event state: node volume (negative: unchanged), flags, target node (negative: none).
uint32_t TweaveState(int volume, uint8_t flags, int target);
// A remap entry: `from` becomes `to`.
uint32_t TweaveRemap(int from, int to);
Bytes TweaveMapBuild(const TweaveMapSpec& desc);

// A small two-track map: track 0 is the master (marker, a four-bar loop of two samples, a loop
// node that repeats the first sample three times), track 1 follows in sync mode 255; event 0
// sends track 1 to its second part, event 1 halves the master's node volume.
TweaveMapSpec DemoTweaveMap();
// Damaged variants of the demo map, each with the name of what is wrong: wrong magic, version
// 3.1, and out-of-range node positions, branch targets, sample, state, remap and event indices.
std::vector<std::pair<std::string, Bytes>> TweaveMapBadVariants();

}  // namespace datakit
