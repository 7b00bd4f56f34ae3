/*
 * Serialises a GobSection into one byte buffer in a fixed order: each array is its 32-bit count
 * followed by its records, and the tail goes last. Bytes that have no field in the section are
 * filled with zeros or constants, so that records keep their full size.
 */
#include "tools/datakit/lib/gobsection.h"

#include <cstring>

namespace datakit {

Bytes WriteGobSection(const GobSection& s) {
    Bytes out;
    Put32(&out, uint32_t(s.instances.size()));
    for (const GobInstanceRec& r : s.instances) {
        for (float f : r.orientation) PutF(&out, f);
        for (float f : r.position) PutF(&out, f);
        // Kind fills the low half and parent the high half: kind 3 with no parent gives
        // 0xFFFF0003.
        Put32(&out, r.kind | uint32_t(r.parent) << 16);
        Put32(&out, uint32_t(r.gob));
    }
    Put32(&out, uint32_t(s.hubs.size()));
    for (const GobHubRec& h : s.hubs)
        for (int32_t v : {h.newton, h.render, h.trigger, h.explode, h.pathLoc}) Put32(&out, uint32_t(v));
    Put32(&out, uint32_t(s.newtons.size()));
    for (const GobSection::Newton& n : s.newtons) {
        PutName(&out, n.name, 40);
        PutF(&out, n.mass);
        PutF(&out, n.anchoring);
        Put32(&out, uint32_t(n.shape));
        Put32(&out, uint32_t(n.material));
        for (float h : n.halfExtents) PutF(&out, h);
        PutF(&out, n.radius);
        Zeros(&out, 8);
        // This second name completes the record: 40 + 16 + 12 + 4 + 8 + 40 = 120 bytes.
        PutName(&out, "pole", 40);
    }
    Put32(&out, uint32_t(s.renders.size()));
    for (const GobSection::Render& r : s.renders) {
        PutName(&out, r.name, 40);
        Put32(&out, 0);
        Put32(&out, uint32_t(r.checkpoint));
        Put32(&out, uint32_t(r.next));
        Put32(&out, uint32_t(r.time));
    }
    Put32(&out, uint32_t(s.triggers.size()));
    for (const std::string& t : s.triggers) {
        Put32(&out, 1);
        PutName(&out, t, 40);
        Zeros(&out, 24);
    }
    Put32(&out, uint32_t(s.explodes));
    Zeros(&out, size_t(s.explodes) * 116);
    Put32(&out, uint32_t(s.pathLocs));
    Zeros(&out, size_t(s.pathLocs) * 16);
    Put32(&out, uint32_t(s.paths.size()));
    for (const GobPathRec& p : s.paths) {
        Zeros(&out, 12);
        for (uint32_t v : {p.type, p.word16, uint32_t(p.vertNum), p.word24, p.closed, 0u}) Put32(&out, v);
    }
    // Count and loop both leave out an unfinished last vertex: 7 floats give 2 vertices.
    Put32(&out, uint32_t(s.verts.size() / 3));
    for (size_t i = 0; i + 2 < s.verts.size(); i += 3)
        for (int k = 0; k < 3; ++k) PutF(&out, s.verts[i + k]);
    out.insert(out.end(), s.tail.begin(), s.tail.end());
    return out;
}

}  // namespace datakit
