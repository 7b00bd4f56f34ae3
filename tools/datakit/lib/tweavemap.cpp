/*
 * Turns a description of a music map into the bytes of a map file, and supplies a demo description
 * and a set of damaged files made from it. The builder appends to one buffer in file order; where
 * a position is not known yet it leaves zeros and patches them once the data's place is fixed.
 * Positions count units of four bytes, hence the padding. Indices are written unchecked, which
 * lets most damaged variants go through the same builder.
 */
#include "tools/datakit/lib/tweavemap.h"

namespace datakit {

namespace {

void Put16(Bytes* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}
void Set16(Bytes* out, size_t at, uint32_t v) {
    (*out)[at] = uint8_t(v);
    (*out)[at + 1] = uint8_t(v >> 8);
}
void Set32(Bytes* out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// Volume takes bits 0 to 7, flags 8 to 15, target 16 to 31. The unsigned casts stop a negative
// value from spreading its sign bits over the other fields: (-1, 0x01, 6) gives 0x000601FF.
uint32_t TweaveState(int volume, uint8_t flags, int target) {
    return uint32_t(uint8_t(int8_t(volume))) | uint32_t(flags) << 8 | uint32_t(uint16_t(int16_t(target))) << 16;
}

uint32_t TweaveRemap(int from, int to) { return uint32_t(uint16_t(from)) << 16 | uint16_t(to); }

Bytes TweaveMapBuild(const TweaveMapSpec& desc) {
    Bytes out;
    for (size_t i = 0; i < 4; ++i) out.push_back(i < desc.magic.size() ? uint8_t(desc.magic[i]) : 0);
    out.push_back(desc.major);
    out.push_back(desc.minor);
    Zeros(&out, 6);
    out.push_back(desc.projectId);
    out.push_back(desc.tracks);
    out.push_back(desc.sections);
    out.push_back(desc.events);
    out.push_back(uint8_t(desc.states.size()));
    out.push_back(uint8_t(desc.remaps.size()));
    Put16(&out, uint32_t(desc.nodes.size()));
    Zeros(&out, 16);
    const size_t index = out.size();
    Zeros(&out, 2 * desc.nodes.size());
    while (out.size() % 4) out.push_back(0);
    for (size_t n = 0; n < desc.nodes.size(); ++n) {
        const TweaveNode& node = desc.nodes[n];
        // A node takes 12 bytes plus 4 for each branch, so each one starts on a four-byte boundary
        // and the division loses nothing. The demo's node 0 starts at byte 52 and gets position
        // 13.
        Set16(&out, index + 2 * n, uint32_t(out.size() / 4));
        Put16(&out, uint16_t(node.sample));
        out.push_back(node.track);
        out.push_back(uint8_t((node.section & 0x7F) | (node.permanent ? 0x80 : 0)));
        for (uint8_t b : {node.bars, node.beats, node.unit, node.interval, node.firstbeat, node.repeat, node.remap})
            out.push_back(b);
        out.push_back(uint8_t(node.branches.size()));
        for (const TweaveBranch& b : node.branches) {
            out.push_back(uint8_t(b.low));
            out.push_back(uint8_t(b.high));
            Put16(&out, uint16_t(b.target));
        }
    }
    out.insert(out.end(), desc.eventTable.begin(), desc.eventTable.end());
    while (out.size() % 4) out.push_back(0);
    for (uint32_t s : desc.states) Put32(&out, s);
    const size_t offsets = out.size();
    // One offset more than there are lists: the last marks the end, so a list's length is the next
    // offset minus its own. The demo's single list gives 54 and 55, one entry.
    Zeros(&out, 4 * (desc.remaps.size() + 1));
    for (size_t k = 0; k <= desc.remaps.size(); ++k) {
        Set32(&out, offsets + 4 * k, uint32_t(out.size() / 4));
        if (k < desc.remaps.size())
            for (uint32_t entry : desc.remaps[k]) Put32(&out, entry);
    }
    Zeros(&out, 4 * size_t(desc.tracks));
    // The header holds no count of samples. Nodes number them from 1, so a node's sample 1 is the
    // first pair written here.
    for (const TweaveSample& s : desc.samples) {
        Put32(&out, s.position);
        Put32(&out, s.lengthMs);
    }
    return out;
}

TweaveMapSpec DemoTweaveMap() {
    TweaveMapSpec desc;
    desc.tracks = 2;
    desc.sections = 2;
    desc.events = 2;
    auto marker = [](uint8_t track, uint8_t section, uint8_t sync, int16_t next) {
        TweaveNode n;
        n.sample = 0;
        n.track = track;
        n.section = section;
        n.unit = sync;
        n.interval = 1;
        n.firstbeat = 1;
        n.branches = {{0, 127, next}};
        return n;
    };
    auto play = [](int16_t sample, uint8_t track, uint8_t section, std::vector<TweaveBranch> branches) {
        TweaveNode n;
        n.sample = sample;
        n.track = track;
        n.section = section;
        n.branches = std::move(branches);
        return n;
    };
    TweaveNode loop;
    loop.sample = -1;
    loop.repeat = 3;
    loop.branches = {{1, 127, 2}, {0, 0, 3}};
    desc.nodes = {
        marker(0, 0, 127, 1),                  // 0: master section
        loop,                                  // 1: repeats node 2 three times
        play(1, 0, 0, {{0, 127, 1}}),          // 2
        play(2, 0, 0, {{0, 127, 0}}),          // 3: back to the start
        marker(1, 0, 255, 5),                  // 4: follower, next beat
        play(3, 1, 0, {{0, 127, 5}}),          // 5
        marker(1, 1, 4, 7),                    // 6: follower's second part, on the grid
        play(4, 1, 1, {{0, 63, 7}, {64, 127, 4}}),  // 7
    };
    // Lists count from 1, so this picks remaps[0], whose entry turns node 3's branch to node 0
    // into one to node 1.
    desc.nodes[3].remap = 1;
    desc.remaps = {{TweaveRemap(0, 1)}};  // the loop starts again without its marker
    desc.states = {TweaveState(-1, 0, -1), TweaveState(-1, 0x01, 6), TweaveState(64, 0, -1)};
    // tracks x events x sections
    desc.eventTable = {0, 0, 2, 2,  // track 0: event 0 nothing, event 1 halves the volume
                       1, 1, 0, 0};  // track 1: event 0 jumps to its second part
    desc.samples = {{0, 8000}, {2000, 8000}, {4000, 2000}, {4500, 4000}};
    return desc;
}

std::vector<std::pair<std::string, Bytes>> TweaveMapBadVariants() {
    std::vector<std::pair<std::string, Bytes>> out;
    // Each edit gets a fresh demo description, so the faults do not add up. The names also stand
    // in the usage text of the sound verb in main.cpp; keep the two in step.
    auto variant = [&](const std::string& name, void (*edit)(TweaveMapSpec*)) {
        TweaveMapSpec desc = DemoTweaveMap();
        edit(&desc);
        out.emplace_back(name, TweaveMapBuild(desc));
    };
    variant("magic", [](TweaveMapSpec* s) { s->magic = "xVWS"; });
    variant("version31", [](TweaveMapSpec* s) { s->minor = 1; });
    variant("branchtarget", [](TweaveMapSpec* s) { s->nodes[2].branches[0].target = 8; });
    variant("sampleindex", [](TweaveMapSpec* s) { s->nodes[7].sample = 5; });
    variant("statetarget", [](TweaveMapSpec* s) { s->states[1] = TweaveState(-1, 1, 40); });
    variant("eventtable", [](TweaveMapSpec* s) { s->eventTable[3] = 3; });
    variant("remapentry", [](TweaveMapSpec* s) { s->remaps[0] = {TweaveRemap(0, 9)}; });
    variant("remaplist", [](TweaveMapSpec* s) { s->nodes[3].remap = 2; });
    variant("nodetrack", [](TweaveMapSpec* s) { s->nodes[3].track = 24; });
    Bytes position = TweaveMapBuild(DemoTweaveMap());
    // Positions are computed by the builder, so this one is patched in the finished bytes: 36 is
    // the size of the header, and 2 * 3 reaches node 3's entry. 0x7FFF means byte 131068, far past
    // the end.
    Set16(&position, 36 + 2 * 3, 0x7FFF);
    out.emplace_back("nodeposition", position);
    Bytes cut = TweaveMapBuild(DemoTweaveMap());
    // Leaves the 36 header bytes and the positions of nodes 0 and 1, but none of the nodes.
    cut.resize(40);
    out.emplace_back("truncated", cut);
    return out;
}

}  // namespace datakit
