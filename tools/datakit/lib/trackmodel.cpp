#include "tools/datakit/lib/trackmodel.h"

#include <algorithm>
#include <cmath>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/shape.h"

namespace datakit {

namespace {

enum { kStateArrayType = 68, kGeoPrimStateWords = 17 };

// The centre of the stations' extent and the farthest station from it.
void Bounds(const std::vector<CoursePlace>& stations, float centre[2], float* radius) {
    float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    for (const CoursePlace& p : stations) {
        lo[0] = std::min(lo[0], p.x);
        hi[0] = std::max(hi[0], p.x);
        lo[1] = std::min(lo[1], p.z);
        hi[1] = std::max(hi[1], p.z);
    }
    centre[0] = (lo[0] + hi[0]) / 2;
    centre[1] = (lo[1] + hi[1]) / 2;
    *radius = 0.0f;
    for (const CoursePlace& p : stations)
        *radius = std::max(*radius, std::hypot(p.x - centre[0], p.z - centre[1]));
}

// A flat strip from offset x0 to x1 at height y along the stations, as a triangle strip.
ModelGroup Strip(const std::string& part, float x0, float x1, float y, const std::vector<CoursePlace>& stations,
                 uint32_t colour) {
    ModelGroup g;
    g.part = part;
    g.shown = false;
    ModelCall strip;
    strip.state = "SetPrimitiveType=Vexl::PT_TRIANGLESTRIP";
    for (const CoursePlace& p : stations)
        for (float x : {x0, x1}) strip.vertices.push_back({p.x + p.dz * x, y, -(p.z - p.dx * x), colour});
    g.calls.push_back(strip);
    float centre[2], radius;
    Bounds(stations, centre, &radius);
    g.hasSphere = true;
    g.sphere[0] = centre[0] + (x0 + x1) / 2;
    g.sphere[1] = y;
    g.sphere[2] = -centre[1];
    g.sphere[3] = radius + (x1 - x0);
    return g;
}

// A flat sheet from (x0, z0) to (x1, z1) at height y, in n x n quads (triangle lists), seen from
// above, or from below with `down`. Wide sheets are cut small: a triangle reaching behind the
// camera is not drawn.
ModelGroup Sheet(const std::string& part, float x0, float x1, float y, float z0, float z1, uint32_t colour, int n,
                 bool down) {
    ModelGroup g;
    g.part = part;
    ModelCall call;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            call.vertices.push_back({x0 + (x1 - x0) * float(i) / float(n), y, -(z0 + (z1 - z0) * float(j) / float(n)),
                                     colour});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const uint16_t a = uint16_t(j * (n + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + n + 1),
                           d = uint16_t(c + 1);
            if (down)
                for (uint16_t v : {a, c, b, b, c, d}) call.indices.push_back(v);
            else
                for (uint16_t v : {a, b, c, b, d, c}) call.indices.push_back(v);
        }
    g.calls.push_back(call);
    return g;
}

ModelVariableSpec State(const std::string& name) {
    ModelVariableSpec v;
    v.name = name;
    v.type = kStateArrayType;
    v.words.assign(kGeoPrimStateWords, 7);
    v.count = 1;
    return v;
}

}  // namespace

ModelSpec CompartmentModel(const std::string& name, float z0, float z1) {
    CoursePlace a, b;
    a.z = z0;
    b.z = z1;
    return CompartmentModel(name, {a, b});
}

ModelSpec CompartmentModel(const std::string& name, const std::vector<CoursePlace>& stations) {
    ModelSpec m;
    m.name = name;
    m.groups.push_back(ModelGroup{});  // nothing outside the parts
    m.groups.push_back(Strip("opaque", -6, 6, 0, stations, 0xFF707070));
    m.groups.push_back(Strip("alpha1", -0.3f, 0.3f, 0.02f, stations, 0xC0FFFFFF));
    m.groups.push_back(Strip("opaqueLOD", -6, 6, 0, stations, 0xFFC02020));
    m.groups.push_back(Strip("alpha1LOD", -0.3f, 0.3f, 0.02f, stations, 0xC02020C0));
    ModelVariableSpec mirror;
    mirror.name = "ComputationIndex::MirrorIdx";
    mirror.words = {0x00010000};  // index 0, highest 1
    m.variables = {mirror, State("State::alpha1"), State("State::alpha3"), State("State::alpha9"),
                   State("State::alphaX")};
    float centre[2], radius;
    Bounds(stations, centre, &radius);
    m.sphereCentre[0] = centre[0];
    m.sphereCentre[2] = -centre[1];
    m.sphereRadius = radius + 12;
    return m;
}

bool CompartmentModelFile(const ModelSpec& model, Bytes* out, std::string* error) {
    return ModelFileBuild({model}, ElfOptions{}, out, error);
}

// A bank of one 4 x 4 shape.
bool SmallBank(const std::string& name, Bytes* out, std::string* error) {
    ShapeSpec shape;
    shape.name = name;
    shape.width = shape.height = 4;
    return ShapeBankBuild({shape}, ShapeBankOptions{}, out, error);
}

bool GlowShapeBank(const std::string& name, Bytes* out, std::string* error) {
    ShapeSpec shape;
    shape.name = name;
    shape.type = 0x7D;
    shape.width = shape.height = 16;
    shape.hasStampack = true;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
            const float fall = 1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f;
            const uint8_t alpha = fall > 0.0f ? uint8_t(255.0f * fall) : 0;
            for (int c = 0; c < 3; ++c) shape.pixels.push_back(255);
            shape.pixels.push_back(alpha);
        }
    return ShapeBankBuild({shape}, ShapeBankOptions{}, out, error);
}

bool PersistArchiveBuild(Bytes* out, std::string* error, const PersistContents& contents) {
    std::vector<BigEntry> entries;
    Bytes bank;
    if (!SmallBank("road", &bank, error)) return false;
    entries.push_back({"track.fsh", bank});
    if (!GlowShapeBank("glow", &bank, error)) return false;
    entries.push_back({"lightglows.fsh", bank});
    if (contents.trackModel) {
        ModelSpec field;
        field.name = "track";
        field.groups.push_back(ModelGroup{});
        field.groups.push_back(Sheet("opaque", -300, 300, -0.05f, -300, 3000, 0xFF306030, 32, false));
        field.sphereRadius = 3500.0f;
        Bytes model;
        if (!ModelFileBuild({field}, ElfOptions{}, &model, error)) return false;
        entries.push_back({"trackg.o", model});
    }
    if (contents.sky) {
        ModelSpec sky;
        sky.name = "sky";
        // Facing down, to the camera under it.
        ModelGroup roof = Sheet("", -2000, 2000, 150.0f, -2000, 2000, 0xFF6090E0, 40, true);
        sky.groups.push_back(roof);
        sky.sphereRadius = 3000.0f;
        Bytes model;
        if (!SmallBank("sky", &bank, error)) return false;
        entries.push_back({"sky.fsh", bank});
        if (!ModelFileBuild({sky}, ElfOptions{}, &model, error)) return false;
        entries.push_back({"skyg.o", model});
    }
    if (contents.sun) {
        if (!GlowShapeBank("sun", &bank, error)) return false;
        entries.push_back({"sun.fsh", bank});
    }
    return BigBuild(entries, BigOptions{}, out, error);
}

ModelSpec PropModel(const std::string& name, const float* h, uint32_t colour) {
    ModelSpec m;
    m.name = name;
    // A side's colour: the colour scaled by the shade.
    auto shaded = [colour](float shade) {
        uint32_t out = colour & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t(float((colour >> shift) & 0xFF) * shade) << shift;
        return out;
    };
    // Six sides: the axis, its sign, and the shade (the top brightest, the bottom darkest).
    static const struct {
        int axis;
        float sign, shade;
    } kSides[] = {{1, 1, 1.0f}, {1, -1, 0.4f}, {0, 1, 0.8f}, {0, -1, 0.6f}, {2, 1, 0.7f}, {2, -1, 0.9f}};
    ModelCall call;
    for (const auto& side : kSides) {
        const int u = (side.axis + 1) % 3, v = (side.axis + 2) % 3;
        const uint16_t first = uint16_t(call.vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            float p[3];
            p[side.axis] = side.sign * h[side.axis];
            p[u] = (corner & 1 ? 1.0f : -1.0f) * h[u];
            p[v] = (corner & 2 ? 1.0f : -1.0f) * h[v];
            call.vertices.push_back({p[0], p[1], p[2], shaded(side.shade)});
        }
        for (int i : {0, 1, 3, 0, 3, 2}) call.indices.push_back(uint16_t(first + i));
    }
    ModelGroup base;
    base.calls.push_back(call);
    m.groups.push_back(base);
    m.sphereRadius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return m;
}

bool LevelModelFiles(const std::vector<ModelSpec>& props, Bytes* shapes, Bytes* models, std::string* error) {
    return SmallBank("prop", shapes, error) && ModelFileBuild(props, ElfOptions{}, models, error);
}

}  // namespace datakit
