#include "tools/datakit/lib/trackmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/shape.h"

namespace datakit {

namespace {

enum { kStateArrayType = 68, kGeoPrimStateWords = 17 };

const uint32_t kAsphalt = 0xFF707070;
const uint32_t kGrass = 0xFF306030, kWhite = 0xFFFFFFFF, kShade = 0xA0101810;
// The track bank's shapes: the road with its lane lines and edge lines, the circuit's road with
// its kerbs, and grass; the grass repeats every 8 m across and 12 m (two mown stripes) along.
const char kRoadShape[] = "road", kCircuitShape[] = "circ", kGrassShape[] = "gras";
const float kGrassAcross = 8.0f, kGrassAlong = 12.0f;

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

// A flat sheet from (x0, z0) to (x1, z1) at height y, in n x n quads (triangle lists), seen from
// above, or from below with `down`. Wide sheets are cut small: a triangle reaching behind the
// camera is not drawn.
ModelGroup Sheet(const std::string& part, float x0, float x1, float y, float z0, float z1, const char* texture,
                 int n, bool down) {
    ModelGroup g;
    g.part = part;
    ModelCall call;
    call.state = kModelOpaqueState;
    call.texture = texture;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = x0 + (x1 - x0) * float(i) / float(n), z = z0 + (z1 - z0) * float(j) / float(n);
            call.vertices.push_back({x, y, -z, 0xFFFFFFFF});
            call.texels.push_back({x / kGrassAcross, z / kGrassAlong});
        }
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

// Places along a compartment by distance: the points across the road between two stations lie
// on the line between the two stations' points.
class Along {
public:
    explicit Along(const std::vector<CoursePlace>& stations) : m_stations(stations), m_s{0.0f} {
        for (size_t i = 1; i < stations.size(); ++i)
            m_s.push_back(m_s.back() +
                          std::hypot(stations[i].x - stations[i - 1].x, stations[i].z - stations[i - 1].z));
    }
    float Length() const { return m_s.back(); }
    // Where the course starts, for patterns that should not repeat from one compartment to the next.
    uint32_t Seed() const {
        return uint32_t(int32_t(m_stations[0].x * 7.0f) * 31 + int32_t(m_stations[0].z * 3.0f));
    }
    // How far along the road's texture repeats: about 10 m (one lane dash and its gap), a whole
    // number of times in the compartment so that the next one carries on where this one stops.
    float Period() const { return m_s.back() / float(std::max(1, int(m_s.back() / 10.0f + 0.5f))); }
    // The road texture's coordinates at s along and x across: across the 12 m road, along by periods.
    ModelTexel RoadTexel(float s, float x) const { return {(x + 6.0f) / 12.0f, s / Period()}; }
    // The render frame's point s along, x to the right and y up.
    ModelVertex At(float s, float x, float y, uint32_t colour) const {
        if (m_stations.size() < 2) {
            const CoursePlace& p = m_stations[0];
            return {p.x + p.dz * x, y, -(p.z - p.dx * x), colour};
        }
        size_t i = 1;
        while (i + 1 < m_s.size() && m_s[i] < s) ++i;
        const float span = m_s[i] - m_s[i - 1];
        const float t = span > 0.0f ? std::clamp((s - m_s[i - 1]) / span, 0.0f, 1.0f) : 0.0f;
        const CoursePlace &a = m_stations[i - 1], &b = m_stations[i];
        const float ax = a.x + a.dz * x, az = a.z - a.dx * x, bx = b.x + b.dz * x, bz = b.z - b.dx * x;
        return {ax + (bx - ax) * t, y, -(az + (bz - az) * t), colour};
    }

private:
    const std::vector<CoursePlace>& m_stations;
    std::vector<float> m_s;
};


uint32_t Hash(uint32_t a, uint32_t b) {
    uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    return h ^ (h >> 13);
}

// A quad lying flat from s0 to s1 along and x0 to x1 across, seen from above; a textured call
// gets the road's texture coordinates, or the grass's by metres.
void Flat(ModelCall* call, const Along& along, float s0, float s1, float x0, float x1, float y, uint32_t colour) {
    const uint16_t first = uint16_t(call->vertices.size());
    for (float s : {s0, s1})
        for (float x : {x0, x1}) {
            call->vertices.push_back(along.At(s, x, y, colour));
            if (call->texture == kGrassShape)
                call->texels.push_back({x / kGrassAcross, s / kGrassAlong});
            else if (!call->texture.empty())
                call->texels.push_back(along.RoadTexel(s, x));
        }
    for (int i : {0, 1, 2, 2, 1, 3}) call->indices.push_back(uint16_t(first + i));
}

// A quad from four corners, seen from both sides (the back face is culled before it is drawn).
void TwoSided(ModelCall* call, const ModelVertex (&corner)[4]) {
    const uint16_t first = uint16_t(call->vertices.size());
    call->vertices.insert(call->vertices.end(), corner, corner + 4);
    for (int i : {0, 1, 2, 2, 1, 3, 0, 2, 1, 2, 3, 1}) call->indices.push_back(uint16_t(first + i));
}

// A pole standing on `foot`: two crossed upright panels of half width `half`, `height` tall,
// colour c0 at the foot and c1 at the top.
void Pole(ModelCall* call, const ModelVertex& foot, float half, float height, uint32_t c0, uint32_t c1) {
    for (int face = 0; face < 2; ++face) {
        const float dx = face ? half : 0.0f, dz = face ? 0.0f : half;
        TwoSided(call, {ModelVertex{foot.x - dx, 0.0f, foot.z - dz, c0},
                        ModelVertex{foot.x - dx, height, foot.z - dz, c1},
                        ModelVertex{foot.x + dx, 0.0f, foot.z + dz, c0},
                        ModelVertex{foot.x + dx, height, foot.z + dz, c1}});
    }
}

// An upright panel x across from s0 to s1 along, from height y0 (colour c0) to y1 (colour c1).
void Upright(ModelCall* call, const Along& along, float s0, float s1, float x, float y0, float y1, uint32_t c0,
             uint32_t c1) {
    TwoSided(call, {along.At(s0, x, y0, c0), along.At(s0, x, y1, c1), along.At(s1, x, y0, c0), along.At(s1, x, y1, c1)});
}

struct Band {
    float x0, x1;
    uint32_t colour;
};
// Flat bands across the compartment at height y, each cut into `rows` pieces along it.
void Quads(ModelCall* call, const Along& along, int rows, float y, const std::vector<Band>& bands) {
    const float step = along.Length() / float(rows);
    for (int r = 0; r < rows; ++r)
        for (const Band& b : bands) Flat(call, along, step * float(r), step * float(r + 1), b.x0, b.x1, y, b.colour);
}

int Rows(const Along& along, float step) { return std::max(1, int(along.Length() / step + 0.5f)); }

// The asphalt, its lane lines and edge lines (and a circuit's kerbs) from the road's texture, in
// patches of 3 x 5 m, a few a shade darker or lighter.
ModelCall RoadSurface(const Along& along, bool circuit) {
    ModelCall call;
    call.state = kModelOpaqueState;
    call.texture = circuit ? kCircuitShape : kRoadShape;
    const int rows = Rows(along, 5.0f);
    const float step = along.Length() / float(rows);
    const uint32_t seed = along.Seed();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 4; ++c) {
            const uint32_t h = Hash(seed + uint32_t(r), uint32_t(c)) % 10;
            const uint32_t colour = h < 2 ? 0xFFEEEEEE : h < 4 ? 0xFFF6F6F6 : kWhite;
            Flat(&call, along, step * float(r), step * float(r + 1), -6.0f + 3.0f * float(c), -3.0f + 3.0f * float(c),
                 0.0f, colour);
        }
    return call;
}

// Grass verges either side of the road, out to 30 m.
ModelCall Verges(const Along& along) {
    ModelCall call;
    call.state = kModelOpaqueState;
    call.texture = kGrassShape;
    const int rows = Rows(along, 12.0f);
    const float step = along.Length() / float(rows);
    for (int r = 0; r < rows; ++r)
        for (float side : {-1.0f, 1.0f})
            Flat(&call, along, step * float(r), step * float(r + 1), side < 0 ? -30.0f : 6.0f,
                 side < 0 ? -6.0f : 30.0f, 0.0f, kWhite);
    return call;
}

// Beyond the road: a steel barrier along each edge on its posts, and trees (a trunk under two
// cones of leaves) standing back from the road.
ModelCall Roadside(const Along& along) {
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    const uint32_t seed = along.Seed();
    const int spans = Rows(along, 10.0f);
    const float span = along.Length() / float(spans);
    for (int i = 0; i < spans; ++i)
        for (float x : {-6.1f, 6.1f})
            Upright(&call, along, span * float(i), span * float(i + 1), x, 0.45f, 0.8f, 0xFF8C9096, 0xFFD0D4DA);
    const int posts = Rows(along, 5.0f);
    const float post = along.Length() / float(posts);
    for (int i = 0; i < posts; ++i)
        for (float x : {-6.2f, 6.2f})
            Upright(&call, along, post * float(i), post * float(i) + 0.15f, x, 0.0f, 0.5f, 0xFF404448, 0xFF60646A);
    // The posts of the compartment's two lamps, whose glows hang 4 m up at its middle, 7 m to
    // each side.
    for (float x : {-7.0f, 7.0f}) {
        const ModelVertex foot = along.At(along.Length() / 2.0f, x, 0.0f, 0);
        auto at = [&](float dx, float y, float dz, uint32_t colour) {
            return ModelVertex{foot.x + dx, y, foot.z + dz, colour};
        };
        Pole(&call, foot, 0.08f, 4.05f, 0xFF505458, 0xFF70747A);
        // The lamp's housing over the glow.
        const float h = 0.3f;
        TwoSided(&call, {at(-h, 4.05f, -h, 0xFF303236), at(h, 4.05f, -h, 0xFF303236), at(-h, 4.05f, h, 0xFF303236),
                         at(h, 4.05f, h, 0xFF303236)});
        TwoSided(&call, {at(-h, 4.2f, -h, 0xFF46484C), at(h, 4.2f, -h, 0xFF46484C), at(-h, 4.2f, h, 0xFF46484C),
                         at(h, 4.2f, h, 0xFF46484C)});
    }
    const int trees = Rows(along, 14.0f);
    const float gap = along.Length() / float(trees);
    for (int t = 0; t < trees; ++t) {
        const uint32_t h = Hash(seed + 101u, uint32_t(t));
        const float side = h & 1 ? 1.0f : -1.0f;
        const float x = side * (13.0f + float(h >> 8 & 7));
        const float s = gap * (float(t) + 0.5f);
        const float height = 5.0f + float(h >> 12 & 3);
        const ModelVertex foot = along.At(s, x, 0.0f, 0);
        auto at = [&](float dx, float y, float dz, uint32_t colour) {
            return ModelVertex{foot.x + dx, y, foot.z + dz, colour};
        };
        Pole(&call, foot, 0.25f, 2.0f, 0xFF3A2614, 0xFF5A3C20);
        // Two cones of leaves, each four sloping faces shaded round the trunk.
        for (int tier = 0; tier < 2; ++tier) {
            const float base = 1.5f + float(tier) * (height - 1.5f) * 0.4f, top = base + (height - 1.5f) * 0.6f;
            const float r = 2.4f - float(tier) * 0.8f;
            const float corners[4][2] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
            const uint32_t shades[4] = {0xFF2E6A28, 0xFF24561F, 0xFF1C4618, 0xFF286024};
            for (int f = 0; f < 4; ++f) {
                const float* a = corners[f];
                const float* b = corners[(f + 1) % 4];
                TwoSided(&call, {at(a[0], base, a[1], shades[f]), at(b[0], base, b[1], shades[f]),
                                 at(0.0f, top, 0.0f, 0xFF3C8034), at(0.0f, top, 0.0f, 0xFF3C8034)});
            }
        }
    }
    return call;
}

// The barriers' shade: a dark, half-transparent strip on the grass at the foot of each.
ModelCall BarrierShade(const Along& along, int rows) {
    ModelCall call;
    call.state = kModelBlendedState + std::string(";SetAlphaTestEnable=false");  // its alpha passes the test everywhere
    Quads(&call, along, rows, 0.01f, {{-6.7f, -6.0f, kShade}, {6.0f, 6.7f, kShade}});
    return call;
}

// A compartment part with its bounding sphere: the stations' reach and `halfWidth` either side.
ModelGroup Part(const std::string& name, const std::vector<CoursePlace>& stations, float halfWidth) {
    ModelGroup g;
    g.part = name;
    g.shown = false;
    float centre[2], radius;
    Bounds(stations, centre, &radius);
    g.hasSphere = true;
    g.sphere[0] = centre[0];
    g.sphere[1] = 0.0f;
    g.sphere[2] = -centre[1];
    g.sphere[3] = radius + halfWidth + 8.0f;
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

ModelSpec CompartmentModel(const std::string& name, const std::vector<CoursePlace>& stations, bool circuit) {
    ModelSpec m;
    m.name = name;
    m.groups.push_back(ModelGroup{});  // nothing outside the parts
    const Along along(stations);
    ModelGroup opaque = Part("opaque", stations, 30.0f);
    opaque.calls.push_back(RoadSurface(along, circuit));
    opaque.calls.push_back(Verges(along));
    opaque.calls.push_back(Roadside(along));
    m.groups.push_back(opaque);
    ModelGroup shade = Part("alpha1", stations, 7.0f);
    shade.calls.push_back(BarrierShade(along, Rows(along, 10.0f)));
    m.groups.push_back(shade);
    // Far away: the road and the verges, one quad each, and the barriers' shade.
    ModelGroup far = Part("opaqueLOD", stations, 14.0f);
    ModelCall road, verges;
    road.state = verges.state = kModelOpaqueState;
    road.texture = circuit ? kCircuitShape : kRoadShape;
    verges.texture = kGrassShape;
    Quads(&road, along, 1, 0.0f, {{-6.0f, 6.0f, kWhite}});
    Quads(&verges, along, 1, 0.0f, {{-14.0f, -6.0f, kWhite}, {6.0f, 14.0f, kWhite}});
    far.calls = {road, verges};
    m.groups.push_back(far);
    ModelGroup farShade = Part("alpha1LOD", stations, 7.0f);
    farShade.calls.push_back(BarrierShade(along, 1));
    m.groups.push_back(farShade);
    ModelVariableSpec mirror;
    mirror.name = "ComputationIndex::MirrorIdx";
    mirror.words = {0x00010000};  // index 0, highest 1
    m.variables = {mirror, State("State::alpha1"), State("State::alpha3"), State("State::alpha9"),
                   State("State::alphaX")};
    float centre[2], radius;
    Bounds(stations, centre, &radius);
    m.sphereCentre[0] = centre[0];
    m.sphereCentre[2] = -centre[1];
    m.sphereRadius = radius + 30;
    return m;
}

bool CompartmentModelFile(const ModelSpec& model, Bytes* out, std::string* error) {
    return ModelFileBuild({model}, ElfOptions{}, out, error);
}

namespace {

// Tiling value noise from 0 to 1: a lattice of `cells` x `cells` random values over the image,
// smoothly interpolated and wrapping at its edges.
float Noise(int x, int y, int size, int cells, uint32_t seed) {
    const float fx = float(x) * float(cells) / float(size), fy = float(y) * float(cells) / float(size);
    const int x0 = int(fx), y0 = int(fy);
    const float tx = fx - float(x0), ty = fy - float(y0);
    auto at = [&](int i, int j) { return float(Hash(seed + uint32_t(i % cells), uint32_t(j % cells)) & 0xFFFF) / 65535.0f; };
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
    return top + (bottom - top) * sy;
}

uint8_t Channel(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// A 32-bit shape of the given size whose texels the function gives (ARGB), with the room the
// game keeps its texture record in; the game makes its smaller levels when it loads the bank.
template <typename F>
ShapeSpec TextureShape(const std::string& name, int size, F texel) {
    ShapeSpec shape;
    shape.name = name;
    shape.type = 0x7D;
    shape.width = shape.height = size;
    shape.hasStampack = true;
    shape.pixels.reserve(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const uint32_t c = texel(x, y);
            for (int shift : {0, 8, 16, 24}) shape.pixels.push_back(uint8_t(c >> shift));
        }
    return shape;
}

uint32_t Grey(float v) {
    const uint32_t g = Channel(v);
    return 0xFF000000u | g << 16 | g << 8 | g;
}

// The road across its 12 m (x from 0 to 255) and one 10 m period along (y): asphalt of grey
// grit with darker wheel tracks in each lane, dashed lines between the three lanes, and solid
// edge lines; on the circuit the edge lines stand further in and red and white kerbs, four to a
// period, run along the edges.
ShapeSpec RoadShape(const std::string& name, bool circuit) {
    const int kSize = 256;
    const float kMetre = float(kSize) / 12.0f;
    return TextureShape(name, kSize, [&](int x, int y) -> uint32_t {
        const float across = (float(x) + 0.5f) / kMetre - 6.0f, along = (float(y) + 0.5f) / float(kSize);
        const float grit = float(Hash(uint32_t(x), uint32_t(y) + 977u) % 23) - 11.0f;
        const float patches = Noise(x, y, kSize, 8, 17u) * 10.0f + Noise(x, y, kSize, 32, 29u) * 6.0f;
        float lane = std::fmod(across + 6.0f, 4.0f) - 2.0f;  // -2 .. 2 within its lane
        const float tracks = std::max(0.0f, 1.0f - std::abs(std::abs(lane) - 0.85f) / 0.35f) * 9.0f;
        float grey = float(kAsphalt & 0xFF) + grit * 0.6f + patches - 8.0f - tracks;
        const float edge = std::abs(across);
        const float worn = float(Hash(uint32_t(x) + 5u, uint32_t(y)) % 40);
        const bool dash = std::abs(std::abs(across) - 2.0f) < 0.08f && along < 0.4f;
        const bool edgeLine = circuit ? edge >= 4.8f && edge < 5.0f : edge >= 5.05f && edge < 5.25f;
        if (dash || edgeLine) return Grey(236.0f - worn * 0.5f);
        if (circuit && edge >= 5.2f) {
            const bool red = int(along * 4.0f) % 2 == 0;
            const float shade = 1.0f - float(Hash(uint32_t(x), uint32_t(y) + 3u) % 12) / 100.0f;
            return red ? 0xFF000000u | uint32_t(Channel(200 * shade)) << 16 | uint32_t(Channel(40 * shade)) << 8 |
                             Channel(32 * shade)
                       : Grey(232.0f * shade);
        }
        if (circuit && edge >= 5.0f) grey -= 6.0f;
        return Grey(grey);
    });
}

// Mown grass: the field's green in lighter and darker shades, blades and tufts of grit, and two
// stripes of the mower along its 12 m.
ShapeSpec GrassShape() {
    const int kSize = 128;
    return TextureShape(kGrassShape, kSize, [&](int x, int y) -> uint32_t {
        float shade = 1.0f + (Noise(x, y, kSize, 4, 41u) - 0.5f) * 0.3f + (Noise(x, y, kSize, 16, 43u) - 0.5f) * 0.25f;
        shade += float(Hash(uint32_t(x) * 3u, uint32_t(y / 3)) % 31) / 100.0f - 0.15f;  // blades
        if (y >= kSize / 2) shade += 0.16f;
        const uint32_t g = kGrass;
        return 0xFF000000u | uint32_t(Channel(float(g >> 16 & 0xFF) * shade)) << 16 |
               uint32_t(Channel(float(g >> 8 & 0xFF) * shade)) << 8 | Channel(float(g & 0xFF) * shade);
    });
}

}  // namespace

bool TrackShapeBank(Bytes* out, std::string* error) {
    return ShapeBankBuild({RoadShape(kRoadShape, false), RoadShape(kCircuitShape, true), GrassShape()},
                          ShapeBankOptions{}, out, error);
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

namespace {

// The sky: a dome about the camera, pale at the horizon (the fog's colour) and deepening to blue
// overhead, its lowest ring hanging below the horizon so the field's far edge never shows, and
// a disc of sun low ahead and to the left of the roads, where the level's sun stands.
ModelGroup SkyDome() {
    const float kRadius = 2500.0f;
    const int kSegments = 24;
    // Rings by elevation in degrees, with their colours (the blues overhead lean to violet, clear
    // of the HUD's blue: no shade between two rings comes near 4D88E1).
    const struct {
        float elevation;
        uint32_t colour;
    } kRings[] = {{-20.0f, 0xFFA8C4E6}, {0.0f, 0xFFA8C4E6}, {6.0f, 0xFF90B4E8},
                  {20.0f, 0xFF6090E0}, {45.0f, 0xFF6A78D8}, {90.0f, 0xFF3050C0}};
    const int rings = int(sizeof kRings / sizeof kRings[0]);
    ModelGroup g;
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    const float kDeg = 3.14159265f / 180.0f;
    for (const auto& ring : kRings)
        for (int i = 0; i < kSegments; ++i) {
            const float a = 2.0f * 3.14159265f * float(i) / float(kSegments), e = ring.elevation * kDeg;
            call.vertices.push_back({kRadius * std::cos(e) * std::sin(a), kRadius * std::sin(e),
                                     kRadius * std::cos(e) * std::cos(a), ring.colour});
        }
    // Each quad both ways round: the face turned from the camera is culled before it is drawn.
    for (int r = 0; r + 1 < rings; ++r)
        for (int i = 0; i < kSegments; ++i) {
            const uint16_t a = uint16_t(r * kSegments + i), b = uint16_t(r * kSegments + (i + 1) % kSegments),
                           c = uint16_t(a + kSegments), d = uint16_t(b + kSegments);
            for (uint16_t v : {a, b, c, c, b, d, a, c, b, c, d, b}) call.indices.push_back(v);
        }
    // The sun: a fan of pale yellow, white at its middle, just inside the dome.
    const float sun[3] = {kSunPosition[0], kSunPosition[1], kSunPosition[2]};
    const float length = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
    float f[3], u[3] = {0.0f, 1.0f, 0.0f}, r[3];
    for (int k = 0; k < 3; ++k) f[k] = sun[k] / length;
    r[0] = u[1] * f[2] - u[2] * f[1];
    r[1] = u[2] * f[0] - u[0] * f[2];
    r[2] = u[0] * f[1] - u[1] * f[0];
    const float rl = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (float& v : r) v /= rl;
    u[0] = f[1] * r[2] - f[2] * r[1];
    u[1] = f[2] * r[0] - f[0] * r[2];
    u[2] = f[0] * r[1] - f[1] * r[0];
    const float distance = kRadius * 0.95f, size = kRadius * 0.035f;
    const uint16_t centre = uint16_t(call.vertices.size());
    call.vertices.push_back({f[0] * distance, f[1] * distance, f[2] * distance, 0xFFFFFFF4});
    const int kRim = 16;
    for (int i = 0; i < kRim; ++i) {
        const float a = 2.0f * 3.14159265f * float(i) / float(kRim);
        const float cs = std::cos(a) * size, sn = std::sin(a) * size;
        call.vertices.push_back({f[0] * distance + r[0] * cs + u[0] * sn, f[1] * distance + r[1] * cs + u[1] * sn,
                                 f[2] * distance + r[2] * cs + u[2] * sn, 0xFFFFF0B0});
    }
    for (int i = 0; i < kRim; ++i) {
        const uint16_t a = uint16_t(centre + 1 + i), b = uint16_t(centre + 1 + (i + 1) % kRim);
        for (uint16_t v : {centre, a, b, centre, b, a}) call.indices.push_back(v);
    }
    g.calls.push_back(call);
    return g;
}

}  // namespace

bool PersistArchiveBuild(Bytes* out, std::string* error, const PersistContents& contents) {
    std::vector<BigEntry> entries;
    Bytes bank;
    if (!TrackShapeBank(&bank, error)) return false;
    entries.push_back({"track.fsh", bank});
    if (!GlowShapeBank("glow", &bank, error)) return false;
    entries.push_back({"lightglows.fsh", bank});
    if (contents.trackModel) {
        ModelSpec field;
        field.name = "track";
        field.groups.push_back(ModelGroup{});
        field.groups.push_back(Sheet("opaque", -300, 300, -0.05f, -300, 3000, kGrassShape, 32, false));
        field.sphereRadius = 3500.0f;
        Bytes model;
        if (!ModelFileBuild({field}, ElfOptions{}, &model, error)) return false;
        entries.push_back({"trackg.o", model});
    }
    if (contents.sky) {
        ModelSpec sky;
        sky.name = "sky";
        sky.groups.push_back(SkyDome());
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
    call.state = kModelOpaqueState;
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

namespace {

// A shaded box from (x0, y0, z0) to (x1, y1, z1) in the render frame, the top brightest.
void ShadedBox(ModelCall* call, float x0, float x1, float y0, float y1, float z0, float z1, uint32_t colour) {
    auto shaded = [colour](float shade) {
        uint32_t out = colour & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            out |= uint32_t(float((colour >> shift) & 0xFF) * shade) << shift;
        return out;
    };
    auto v = [](float x, float y, float z, uint32_t c) { return ModelVertex{x, y, z, c}; };
    const uint32_t top = shaded(1.0f), bottom = shaded(0.45f), side = shaded(0.7f), end = shaded(0.85f);
    TwoSided(call, {v(x0, y1, z0, top), v(x1, y1, z0, top), v(x0, y1, z1, top), v(x1, y1, z1, top)});
    TwoSided(call, {v(x0, y0, z0, bottom), v(x1, y0, z0, bottom), v(x0, y0, z1, bottom), v(x1, y0, z1, bottom)});
    TwoSided(call, {v(x0, y0, z0, side), v(x0, y1, z0, side), v(x0, y0, z1, side), v(x0, y1, z1, side)});
    TwoSided(call, {v(x1, y0, z0, side), v(x1, y1, z0, side), v(x1, y0, z1, side), v(x1, y1, z1, side)});
    TwoSided(call, {v(x0, y0, z0, end), v(x1, y0, z0, end), v(x0, y1, z0, end), v(x1, y1, z0, end)});
    TwoSided(call, {v(x0, y0, z1, end), v(x1, y0, z1, end), v(x0, y1, z1, end), v(x1, y1, z1, end)});
}

}  // namespace

namespace {

uint32_t Shade(uint32_t colour, float shade) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) out |= uint32_t(float((colour >> shift) & 0xFF) * shade) << shift;
    return out;
}

// A round solid about the y axis, of `sides` faces, from radius r0 at y0 to r1 at y1, its faces
// shaded round it.
void Round(ModelCall* call, float y0, float r0, float y1, float r1, int sides, uint32_t colour) {
    for (int i = 0; i < sides; ++i) {
        const float a0 = 6.2831853f * float(i) / float(sides), a1 = 6.2831853f * float(i + 1) / float(sides);
        const uint32_t c = Shade(colour, 0.6f + 0.4f * std::fabs(std::cos((a0 + a1) / 2.0f - 0.6f)));
        TwoSided(call, {ModelVertex{r0 * std::cos(a0), y0, r0 * std::sin(a0), c},
                        ModelVertex{r1 * std::cos(a0), y1, r1 * std::sin(a0), c},
                        ModelVertex{r0 * std::cos(a1), y0, r0 * std::sin(a1), c},
                        ModelVertex{r1 * std::cos(a1), y1, r1 * std::sin(a1), c}});
    }
}

// A traffic cone in the body's box: a dark square foot and an orange cone with two white bands.
void Cone(ModelCall* call, const float* h, uint32_t colour) {
    const float foot = -h[1] + 0.06f, r = std::min(h[0], h[2]) * 0.8f, top = h[1];
    ShadedBox(call, -h[0], h[0], -h[1], foot, -h[2], h[2], 0xFF202020);
    const float bands[][2] = {{0.0f, 0.3f}, {0.3f, 0.42f}, {0.42f, 0.6f}, {0.6f, 0.7f}, {0.7f, 1.0f}};
    for (int b = 0; b < 5; ++b) {
        const float y0 = foot + (top - foot) * bands[b][0], y1 = foot + (top - foot) * bands[b][1];
        const float r0 = r * (1.0f - 0.9f * bands[b][0]), r1 = r * (1.0f - 0.9f * bands[b][1]);
        Round(call, y0, r0, y1, r1, 10, b == 1 || b == 3 ? 0xFFF0F0F0 : colour);
    }
}

// A road sign on a post: the post from the ground, the board in the top half with a black
// border and a black chevron.
void SignOnPost(ModelCall* call, const float* h, uint32_t colour) {
    const float board = h[1] * 0.05f, d = std::min(h[2], 0.04f);
    ShadedBox(call, -0.05f, 0.05f, -h[1], board, -0.05f, 0.05f, 0xFF707478);
    ShadedBox(call, -h[0], h[0], board, h[1], -d, d, colour);
    const float b = 0.06f, e = d + 0.005f;
    for (float z : {-e, e}) {
        auto bar = [&](float x0, float x1, float y0, float y1) {
            ShadedBox(call, x0, x1, y0, y1, z - 0.003f, z + 0.003f, 0xFF101010);
        };
        bar(-h[0], h[0], h[1] - b, h[1]);
        bar(-h[0], h[0], board, board + b);
        bar(-h[0], -h[0] + b, board, h[1]);
        bar(h[0] - b, h[0], board, h[1]);
        // The chevron, as two slanted runs of small squares.
        const float mid = (board + h[1]) / 2.0f, span = (h[1] - board) * 0.3f;
        for (int k = 0; k < 6; ++k) {
            const float t = float(k) / 5.0f, x = -0.2f + 0.3f * t;
            bar(x - 0.05f, x + 0.05f, mid + span * (1.0f - t) - 0.05f, mid + span * (1.0f - t) + 0.05f);
            bar(x - 0.05f, x + 0.05f, mid - span * (1.0f - t) - 0.05f, mid - span * (1.0f - t) + 0.05f);
        }
    }
}

// A wooden crate: the box of boards with darker battens along its edges and across each side.
void Crate(ModelCall* call, const float* h) {
    const uint32_t wood = 0xFFA87840, batten = 0xFF6A4620;
    ShadedBox(call, -h[0], h[0], -h[1], h[1], -h[2], h[2], wood);
    const float t = 0.07f, x = h[0] + 0.01f, y = h[1] + 0.01f, z = h[2] + 0.01f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            ShadedBox(call, sx * x - t, sx * x + t, -y, y, sz * z - t, sz * z + t, batten);  // upright edges
    for (float sy : {-1.0f, 0.0f, 1.0f}) {
        const float y0 = sy * (y - t) - t, y1 = sy * (y - t) + t;
        ShadedBox(call, -x, x, y0, y1, -z - 0.01f, -z + 0.01f, batten);
        ShadedBox(call, -x, x, y0, y1, z - 0.01f, z + 0.01f, batten);
        ShadedBox(call, -x - 0.01f, -x + 0.01f, y0, y1, -z, z, batten);
        ShadedBox(call, x - 0.01f, x + 0.01f, y0, y1, -z, z, batten);
    }
}

// A drum: a round body of the colour with two dark hoops and a dark lid.
void Drum(ModelCall* call, const float* h, uint32_t colour) {
    const float r = std::min(h[0], h[2]);
    Round(call, -h[1], r, h[1], r, 12, colour);
    for (float y : {-0.45f, 0.45f})
        Round(call, h[1] * y - 0.04f, r + 0.01f, h[1] * y + 0.04f, r + 0.01f, 12, 0xFF181818);
    ShadedBox(call, -r * 0.7f, r * 0.7f, h[1] - 0.01f, h[1], -r * 0.7f, r * 0.7f, 0xFF303030);
}

// Five by seven letters, a row a string, '#' lit.
struct BlockLetter {
    char letter;
    const char* rows[7];
};
const BlockLetter kBlockLetters[] = {
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
};

// The word in lit squares of side `pixel` on the plane z, centred on x 0 and y 0; `mirrored`
// reads it from the other side of the plane.
void BlockWord(ModelCall* call, const char* word, float pixel, float z, bool mirrored, uint32_t colour) {
    const int n = int(std::strlen(word));
    const float width = pixel * float(6 * n - 1);
    for (int i = 0; i < n; ++i)
        for (const BlockLetter& l : kBlockLetters) {
            if (l.letter != word[i]) continue;
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col) {
                    if (l.rows[row][col] != '#') continue;
                    float x0 = -width / 2.0f + pixel * float(6 * i + col);
                    if (mirrored) x0 = -x0 - pixel;
                    const float y1 = pixel * 3.5f - pixel * float(row);
                    TwoSided(call, {ModelVertex{x0, y1, z, colour}, ModelVertex{x0 + pixel, y1, z, colour},
                                    ModelVertex{x0, y1 - pixel, z, colour},
                                    ModelVertex{x0 + pixel, y1 - pixel, z, colour}});
                }
        }
}

}  // namespace

ModelSpec CheckpointBannerModel(const std::string& name, const char* word) {
    ModelSpec m;
    m.name = name;
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    // The board 5 m up across the road (the model's middle), its posts beyond the road's edges.
    const float half = 6.6f, high = 0.5f, deep = 0.08f, ground = -5.0f;
    ShadedBox(&call, -half, half, -high, high, -deep, deep, 0xFFD02020);
    for (float x : {-half - 0.15f, half + 0.15f})
        ShadedBox(&call, x - 0.12f, x + 0.12f, ground, high + 0.1f, -0.12f, 0.12f, 0xFF8C9096);
    // The letters in a call of their own: a call holds at most 16384 indices.
    ModelCall letters;
    letters.state = kModelOpaqueTwoSidedState;
    BlockWord(&letters, word, 0.12f, deep + 0.01f, false, 0xFFF4F4F4);
    BlockWord(&letters, word, 0.12f, -deep - 0.01f, true, 0xFFF4F4F4);
    ModelGroup base;
    base.calls.push_back(call);
    base.calls.push_back(letters);
    m.groups.push_back(base);
    m.sphereRadius = 8.5f;
    return m;
}

ModelSpec PropShapeModel(const std::string& name, const float* h, uint32_t colour) {
    ModelSpec m;
    m.name = name;
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    if (name == "meter")
        Cone(&call, h, colour);
    else if (name == "sign")
        SignOnPost(&call, h, colour);
    else if (name == "steeldrum")
        Crate(&call, h);
    else
        Drum(&call, h, colour);
    ModelGroup base;
    base.calls.push_back(call);
    m.groups.push_back(base);
    m.sphereRadius = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    return m;
}

ModelSpec HelicopterModel(const std::string& name) {
    ModelSpec m;
    m.name = name;
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    if (name == "helicopter") {
        // Its tail points along the flight frame's +z, the render frame's -z; the rotors turn on
        // top of the cabin and at the end of the boom.
        const uint32_t paint = 0xFF1C2C5C, stripe = 0xFFE8E8E8, glass = 0xFF18222E, dark = 0xFF202428;
        ShadedBox(&call, -0.9f, 0.9f, -0.6f, 0.9f, -1.6f, 1.2f, paint);           // the cabin
        ShadedBox(&call, -0.92f, 0.92f, -0.1f, 0.15f, -1.5f, 1.1f, stripe);       // its white band
        ShadedBox(&call, -0.8f, 0.8f, -0.5f, 0.8f, 1.2f, 2.3f, glass);            // the canopy
        ShadedBox(&call, -0.5f, 0.5f, 0.9f, 1.25f, -1.0f, 0.6f, dark);            // the engine housing
        ShadedBox(&call, -0.22f, 0.22f, 0.2f, 0.6f, -5.8f, -1.6f, paint);         // the tail boom
        ShadedBox(&call, -0.06f, 0.06f, 0.4f, 1.6f, -5.9f, -5.2f, paint);         // the fin
        ShadedBox(&call, -0.9f, 0.9f, 0.45f, 0.52f, -5.6f, -5.2f, paint);         // the tail plane
        for (float x : {-0.95f, 0.95f}) {
            ShadedBox(&call, x - 0.05f, x + 0.05f, -1.35f, -1.25f, -1.8f, 1.9f, dark);  // the skids
            for (float z : {-0.9f, 0.9f}) ShadedBox(&call, x - 0.04f, x + 0.04f, -1.3f, -0.6f, z - 0.04f, z + 0.04f, dark);
        }
        m.sphereRadius = 6.0f;
    } else {
        // Two crossed blades round a hub.
        const bool tail = name == "blades_tail";
        const float r = tail ? 1.0f : 5.0f, w = tail ? 0.08f : 0.16f, h = tail ? 0.03f : 0.05f;
        ShadedBox(&call, -r, r, -h, h, -w, w, 0xFF34363A);
        ShadedBox(&call, -w, w, -h, h, -r, r, 0xFF34363A);
        ShadedBox(&call, -w * 1.5f, w * 1.5f, -h * 3, h * 3, -w * 1.5f, w * 1.5f, 0xFF1A1A1A);
        m.sphereRadius = r * 1.42f;
    }
    ModelGroup base;
    base.calls.push_back(call);
    m.groups.push_back(base);
    return m;
}

bool LevelModelFiles(const std::vector<ModelSpec>& props, Bytes* shapes, Bytes* models, std::string* error) {
    return SmallBank("prop", shapes, error) && ModelFileBuild(props, ElfOptions{}, models, error);
}

}  // namespace datakit
