#include "tools/datakit/lib/carart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/shape.h"
#include "tools/datakit/lib/skeleton.h"

namespace datakit {

const int kDemoSkins[4] = {0, 1, 15, 16};

namespace {

ModelCall Box(float cx, float cy, float cz, float hx, float hy, float hz, uint32_t colour);

// The shadow model: the car's footprint, a dark slab on the ground under it. The projected
// shadow flattens it onto the ground along the sun where the render methods do so; drawn as it
// stands, it is still only a shadow under the car.
ModelSpec ShadowModel() {
    ModelSpec m;
    m.name = "shadow";
    ModelGroup base;
    base.calls.push_back(Box(0.0f, 0.02f, 0.0f, 0.9f, 0.02f, 2.2f, 0xFF000000));
    m.groups = {base};
    m.sphereRadius = 2.4f;
    const float a[3] = {0.9f, 0.04f, 2.2f}, b[3] = {-0.9f, 0.0f, -2.2f};
    ModelSetBounds(&m, a, b);
    return m;
}

// A model file as the game looks it up: the car and its second variation under "car", and a
// small model of the file's own name, so that the file can be told apart.
bool Models(const std::string& name, const std::string& vehicle, Bytes* out, std::string* error) {
    if (name == "shadow") return ModelFileBuild({ShadowModel()}, ElfOptions(), out, error);
    // The second and later cars of one vehicle take "car.variation1" and on, each in a paint of
    // its own.
    std::vector<ModelSpec> models = {CarArtCarModel("car", CarArtGeometries(), CarArtLookOf(vehicle, 0))};
    for (int variation = 1; variation < kCarArtVariations; ++variation)
        models.push_back(CarArtCarModel("car.variation" + std::to_string(variation), CarArtGeometries(),
                                        CarArtLookOf(vehicle, variation)));
    if (name != "car") models.push_back(ModelDemo(name));
    return ModelFileBuild(models, ElfOptions(), out, error);
}

ModelCall Box(float cx, float cy, float cz, float hx, float hy, float hz, uint32_t colour) {
    ModelCall call;
    call.state = kModelOpaqueState;
    for (int i = 0; i < 8; ++i)
        call.vertices.push_back({cx + (i & 1 ? hx : -hx), cy + (i & 2 ? hy : -hy), cz + (i & 4 ? hz : -hz), colour});
    call.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return call;
}

// A side's colour: the colour scaled by the shade, its alpha kept.
uint32_t Shaded(uint32_t colour, float shade) {
    uint32_t out = colour & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(std::min(255.0f, float((colour >> shift) & 0xFF) * shade)) << shift;
    return out;
}

// The top of the lower body, where the lids lie.
float BodyTop(const CarLook& look) { return look.style == kCarVan ? 1.0f : 0.85f; }

// A quad from four corners (a, b, c, d round its edge), seen from both sides: the face turned
// from the camera is culled before it is drawn.
void Face(ModelCall* call, const ModelVertex& a, const ModelVertex& b, const ModelVertex& c, const ModelVertex& d) {
    const uint16_t first = uint16_t(call->vertices.size());
    for (const ModelVertex& v : {a, b, c, d}) call->vertices.push_back(v);
    for (int i : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}) call->indices.push_back(uint16_t(first + i));
}

// A solid between a lower rectangle (half width w0 at height y0, from z back0 to front0) and an
// upper one, its faces shaded as daylight from above shades them.
void Hull(ModelCall* call, float y0, float w0, float back0, float front0, float y1, float w1, float back1,
          float front1, uint32_t colour) {
    auto v = [](float x, float y, float z, uint32_t c) { return ModelVertex{x, y, z, c}; };
    const uint32_t top = Shaded(colour, 1.0f), side = Shaded(colour, 0.72f), front = Shaded(colour, 0.86f),
                   back = Shaded(colour, 0.8f), bottom = Shaded(colour, 0.4f);
    Face(call, v(-w1, y1, back1, top), v(w1, y1, back1, top), v(w1, y1, front1, top), v(-w1, y1, front1, top));
    Face(call, v(-w0, y0, back0, bottom), v(w0, y0, back0, bottom), v(w0, y0, front0, bottom),
         v(-w0, y0, front0, bottom));
    for (float sx : {-1.0f, 1.0f})
        Face(call, v(sx * w0, y0, back0, side), v(sx * w0, y0, front0, side), v(sx * w1, y1, front1, side),
             v(sx * w1, y1, back1, side));
    Face(call, v(-w0, y0, front0, front), v(w0, y0, front0, front), v(w1, y1, front1, front),
         v(-w1, y1, front1, front));
    Face(call, v(-w0, y0, back0, back), v(w0, y0, back0, back), v(w1, y1, back1, back), v(-w1, y1, back1, back));
}

void Block(ModelCall* call, float x0, float x1, float y0, float y1, float z0, float z1, uint32_t colour) {
    // An off-centre box: a hull about the middle, moved.
    const uint16_t first = uint16_t(call->vertices.size());
    const float hx = (x1 - x0) / 2;
    Hull(call, y0, hx, z0, z1, y1, hx, z0, z1, colour);
    for (size_t i = first; i < call->vertices.size(); ++i) call->vertices[i].x += (x0 + x1) / 2;
}

// The four wheels added to the skinned call of the lids, each moved by its wheel bone, so they
// turn with the car's speed and the front ones steer: a tyre of eight treads round a rim of light
// and dark spokes.
void AddWheels(ModelCall* call) {
    ModelSkin& s = call->skin;
    const std::vector<SkeletonBone> bones = CarArtSkeletonBones();
    const char* const kNames[4] = {"Root.WHEEL_FRONT_LEFT", "Root.WHEEL_FRONT_RIGHT", "Root.WHEEL_REAR_LEFT",
                                   "Root.WHEEL_REAR_RIGHT"};
    const float kRadius = 0.34f, kHalfWidth = 0.13f;
    const int kSides = 8;
    for (int w = 0; w < 4; ++w) {
        size_t bone = 0;
        for (size_t b = 0; b < bones.size(); ++b)
            if (bones[b].name == kNames[w]) bone = b;
        const uint32_t palette = uint32_t(s.blends.size());
        s.blends.push_back({{1, 0, 0}, {uint8_t(bone), 0, 0}});
        const float outer = bones[bone].trans[0] < 0.0f ? -kHalfWidth : kHalfWidth;
        auto add = [&](float x, float angle, float radius, uint32_t colour) {
            s.vertices.push_back({x, radius * std::cos(angle), radius * std::sin(angle), palette, 0, 1, 0, colour});
            return uint16_t(s.vertices.size() - 1);
        };
        auto tri = [&](uint16_t a, uint16_t b, uint16_t c) {
            for (uint16_t i : {a, b, c, a, c, b}) s.indices.push_back(i);
        };
        for (int k = 0; k < kSides; ++k) {
            const float a0 = 6.2831853f * float(k) / float(kSides), a1 = 6.2831853f * float(k + 1) / float(kSides);
            const uint32_t tread = k % 2 ? 0xFF1A1A1A : 0xFF2A2A2A;
            const uint16_t p = add(-kHalfWidth, a0, kRadius, tread), q = add(kHalfWidth, a0, kRadius, tread),
                           r = add(kHalfWidth, a1, kRadius, tread), t = add(-kHalfWidth, a1, kRadius, tread);
            tri(p, q, r);
            tri(p, r, t);
            // The rim on the outer face, the hub on the inner one.
            const uint32_t spoke = k % 2 ? 0xFFC8CCD4 : 0xFF585C64;
            tri(add(outer * 1.02f, 0.0f, 0.0f, 0xFF9098A0), add(outer * 1.02f, a0, kRadius * 0.7f, spoke),
                add(outer * 1.02f, a1, kRadius * 0.7f, spoke));
            tri(add(outer * 1.01f, a0, kRadius * 0.7f, 0xFF202020), add(outer * 1.01f, a0, kRadius, 0xFF202020),
                add(outer * 1.01f, a1, kRadius, 0xFF202020));
            tri(add(outer * 1.01f, a0, kRadius * 0.7f, 0xFF202020), add(outer * 1.01f, a1, kRadius, 0xFF202020),
                add(outer * 1.01f, a1, kRadius * 0.7f, 0xFF202020));
            tri(add(-outer, 0.0f, 0.0f, 0xFF141414), add(-outer, a0, kRadius, 0xFF141414),
                add(-outer, a1, kRadius, 0xFF141414));
        }
    }
}

// The painted body of a car: the lower body (in two tones when it has a second colour), the
// bumpers, the roof over the cabin, and a coupé's wing.
ModelCall Body(const CarLook& look) {
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    const float top = BodyTop(look);
    const uint32_t trim = 0xFF2A2C30;
    if (look.second) {
        Hull(&call, 0.25f, 0.86f, -2.2f, 2.2f, 0.55f, 0.86f, -2.2f, 2.2f, look.second);
        Hull(&call, 0.55f, 0.86f, -2.1f, 2.1f, top, 0.84f, -2.05f, 2.0f, look.paint);
    } else {
        Hull(&call, 0.25f, 0.86f, -2.2f, 2.2f, top, 0.84f, -2.1f, 2.05f, look.paint);
    }
    Block(&call, -0.88f, 0.88f, 0.22f, 0.45f, 2.12f, 2.28f, trim);    // front bumper
    Block(&call, -0.88f, 0.88f, 0.22f, 0.45f, -2.28f, -2.12f, trim);  // rear bumper
    const uint32_t roof = look.roof ? look.roof : look.paint;
    switch (look.style) {
        case kCarCoupe:
            Hull(&call, 1.2f, 0.68f, -0.75f, 0.05f, 1.25f, 0.66f, -0.72f, 0.02f, roof);
            Block(&call, -0.8f, 0.8f, 1.0f, 1.05f, -2.15f, -1.9f, look.paint);  // the wing
            Block(&call, -0.55f, -0.5f, top, 1.0f, -2.05f, -1.95f, trim);
            Block(&call, 0.5f, 0.55f, top, 1.0f, -2.05f, -1.95f, trim);
            break;
        case kCarSaloon:
            Hull(&call, 1.35f, 0.72f, -1.05f, 0.35f, 1.4f, 0.7f, -1.02f, 0.32f, roof);
            break;
        case kCarVan:
            Hull(&call, top, 0.84f, -2.1f, 0.8f, 1.95f, 0.82f, -2.08f, 0.6f, roof);
            break;
        case kCarPickup:
            Hull(&call, 1.55f, 0.78f, -0.5f, 0.55f, 1.6f, 0.76f, -0.48f, 0.5f, roof);
            // The load bed's walls.
            Block(&call, -0.86f, -0.78f, top, 1.1f, -2.2f, -0.6f, look.paint);
            Block(&call, 0.78f, 0.86f, top, 1.1f, -2.2f, -0.6f, look.paint);
            Block(&call, -0.86f, 0.86f, top, 1.1f, -2.2f, -2.12f, look.paint);
            break;
    }
    return call;
}

// The cabin's dark glass.
ModelCall Glass(const CarLook& look) {
    ModelCall call;
    call.state = kModelBlendedTwoSidedState;
    const uint32_t glass = 0xFF1C2634;
    const float top = BodyTop(look);
    switch (look.style) {
        case kCarCoupe: Hull(&call, top, 0.82f, -1.15f, 0.75f, 1.2f, 0.68f, -0.75f, 0.05f, glass); break;
        case kCarSaloon: Hull(&call, top, 0.82f, -1.45f, 0.95f, 1.35f, 0.72f, -1.05f, 0.35f, glass); break;
        case kCarVan: Hull(&call, top, 0.82f, 0.55f, 1.3f, 1.8f, 0.78f, 0.55f, 0.7f, glass); break;
        case kCarPickup: Hull(&call, top, 0.8f, -0.55f, 1.0f, 1.55f, 0.78f, -0.5f, 0.55f, glass); break;
    }
    return call;
}

// Head lamps at the front and tail lamps at the back, where the light glows attach.
ModelCall Lamps() {
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    for (float side : {-1.0f, 1.0f}) {
        Block(&call, side * 0.75f - 0.15f, side * 0.75f + 0.15f, 0.62f, 0.76f, 2.2f, 2.24f,
              0xFFFFF4D0);
        Block(&call, side * 0.6f - 0.18f, side * 0.6f + 0.18f, 0.72f, 0.84f, -2.24f, -2.2f, 0xFFD01818);
    }
    return call;
}

// What a police car adds to any body (the add-on the police skin shows): a livery shell of black
// lower body, white doors and a white roof over the car's own paint, and the light bar on the
// roof, red on the right and blue on the left, where the cop lights' glows flash.
ModelCall PoliceAddOn(const CarLook& look) {
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    const float top = BodyTop(look);
    const uint32_t black = 0xFF141820, white = 0xFFF0F0F0;
    Hull(&call, 0.24f, 0.875f, -2.21f, 2.21f, 0.56f, 0.875f, -2.21f, 2.21f, black);
    Hull(&call, 0.56f, 0.875f, -2.11f, 2.11f, top + 0.01f, 0.855f, -2.11f, 2.06f, white);
    // Black covers over the bonnet and boot lids.
    if (look.style != kCarVan) {
        Block(&call, -0.74f, 0.74f, top + 0.185f, top + 0.195f, 1.26f, 1.94f, black);
        Block(&call, -0.74f, 0.74f, top + 0.185f, top + 0.195f, -2.09f, -1.41f, black);
    }
    float roof = 1.26f;
    switch (look.style) {
        case kCarCoupe: Hull(&call, 1.25f, 0.665f, -0.72f, 0.02f, 1.26f, 0.66f, -0.72f, 0.02f, white); break;
        case kCarSaloon: roof = 1.41f; Hull(&call, 1.4f, 0.705f, -1.02f, 0.32f, 1.41f, 0.7f, -1.02f, 0.32f, white); break;
        case kCarVan: roof = 1.96f; break;
        case kCarPickup: roof = 1.61f; break;
    }
    Block(&call, -0.65f, 0.65f, roof, roof + 0.05f, -0.14f, 0.08f, 0xFF303030);
    Block(&call, 0.02f, 0.6f, roof + 0.05f, roof + 0.14f, -0.12f, 0.06f, 0xFFE02020);
    Block(&call, -0.6f, -0.02f, roof + 0.05f, roof + 0.14f, -0.12f, 0.06f, 0xFF2040F0);
    return call;
}

// The hood and trunk panels, each moved by its hinge bone through the skeleton's skinning
// matrices, so a dent or a bounce of the hinge shows on the drawn car.
ModelCall HingedPanels(const CarLook& look) {
    ModelCall call;
    call.state = kModelOpaqueTwoSidedState;
    call.skinned = true;
    ModelSkin& s = call.skin;
    const std::vector<SkeletonBone> bones = CarArtSkeletonBones();
    auto boneIndex = [&](const std::string& name) {
        for (size_t b = 0; b < bones.size(); ++b)
            if (bones[b].name == "Root." + name) return b;
        return size_t(0);
    };
    const size_t hood = boneIndex("DAMAGE02"), trunk = boneIndex("DAMAGE08");
    s.boneSymbol = "VexlAnimationBuffer";
    s.boneCount = uint32_t(bones.size());
    s.blends = {{{1, 0, 0}, {uint8_t(hood), 0, 0}}, {{1, 0, 0}, {uint8_t(trunk), 0, 0}}};
    const float width = look.style == kCarVan ? 0.0f : 0.72f;
    const ModelCall box = Box(0.0f, 0.0f, 0.0f, std::max(width, 0.05f), 0.09f, 0.32f, 0);
    // The skinning matrix of a bone places it in the car, so a panel's vertices are given from
    // its hinge.
    // The bonnet and boot lids lie on the body in the paint of the panels about them.
    const float height = BodyTop(look) + 0.09f;
    auto panel = [&](size_t bone, float z, uint32_t palette, uint32_t colour) {
        const float* at = bones[bone].trans;
        const uint16_t first = uint16_t(s.vertices.size());
        for (const ModelVertex& v : box.vertices)
            s.vertices.push_back({v.x - at[0], v.y + height - at[1], v.z + z - at[2], palette, 0, 1, 0,
                                  Shaded(colour, v.y > 0.0f ? 1.0f : 0.5f)});
        // Each face both ways round, as the wheels' faces are.
        for (size_t i = 0; i < box.indices.size(); i += 3)
            for (size_t k : {0, 1, 2, 0, 2, 1}) s.indices.push_back(uint16_t(first + box.indices[i + k]));
    };
    panel(hood, 1.6f, 0, look.lids);
    panel(trunk, -1.75f, 1, look.lids);
    return call;
}

std::string Text(float value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", double(value));
    return text;
}

}  // namespace

bool CarArtShapeBank(const std::vector<std::string>& names, Bytes* out, std::string* error) {
    std::vector<ShapeSpec> shapes;
    for (const std::string& name : names) {
        ShapeSpec s;
        s.name = name;
        s.type = 0x7D;  // 32-bit colour
        s.width = 4;
        s.height = 4;
        s.pixels.assign(ShapeImageBytes(s.type, s.width, s.height, 0), 0x80);
        shapes.push_back(s);
    }
    return ShapeBankBuild(shapes, ShapeBankOptions(), out, error);
}

CarLook CarArtLookOf(const std::string& vehicle, int variation) {
    static const uint32_t kPaints[] = {0xFFC01818, 0xFF1C48B8, 0xFFE0B018, 0xFF189040, 0xFFE8E8E8,
                                       0xFF2C2C34, 0xFFA4A8B0, 0xFFE06010, 0xFF6C2898};
    const int paints = int(sizeof kPaints / sizeof kPaints[0]);
    uint32_t h = 0;
    for (char c : vehicle) h = h * 31 + uint8_t(c);
    CarLook look;
    look.paint = kPaints[(h + uint32_t(variation) * 4) % uint32_t(paints)];
    if (vehicle == "demo" && variation == 0) look.paint = kPaints[0];
    if (vehicle == "crnvic") {
        // The player's police car: a saloon, black below the waist and on the lids, white above.
        look.style = kCarSaloon;
        look.paint = 0xFFF0F0F0;
        look.second = 0xFF141820;
        look.roof = 0xFFF0F0F0;
        look.lids = 0xFF141820;
        return look;
    }
    if (!vehicle.empty() && vehicle[0] == 't' && vehicle != "ts50") {
        // Traffic: saloons, vans and pickups in plainer paint.
        static const uint32_t kPlain[] = {0xFFB8B8B0, 0xFF3C5A80, 0xFF7C2020, 0xFFD8D4C8, 0xFF405840, 0xFFE0C040};
        look.paint = kPlain[(h + uint32_t(variation)) % 6];
        if (vehicle == "tbus" || vehicle == "tminivan" || vehicle == "tpanvan") look.style = kCarVan;
        else if (vehicle == "tpicktrk" || vehicle == "tdevtrk" || vehicle == "tsuv") look.style = kCarPickup;
        else look.style = kCarSaloon;
        if (vehicle == "ttaxi1" || vehicle == "ttaxi2") look.paint = 0xFFE8C020;
    }
    look.lids = look.paint;
    return look;
}

std::vector<CarGeometry> CarArtGeometries() {
    std::vector<CarGeometry> g(6);
    g[0] = {"GEOM_BODY", 30.0f, 100.0f, 1, 1};
    g[1] = {"GEOM_GLASS_ALPHA_TRANS", 30.0f, 100.0f, -1, 0};
    g[2] = {"GEOM_LIGHTS_ALPHA_TRANS_ALPHA_ADD", 0.0f, 100.0f, -1, -1};
    g[3] = {"ADDON_LIGHTBOX", 0.0f, 100.0f, -1, 0};
    g[4] = {"GEOM_STEERINGWHEEL", 0.0f, 100.0f, -1, 0};
    g[5] = {"GEOM_BODY_LOW", 0.0f, 30.0f, -1, 0};
    return g;
}

ModelSpec CarArtCarModel(const std::string& name, const std::vector<CarGeometry>& geometries, const CarLook& look) {
    ModelSpec m;
    m.name = name;
    ModelGroup base;
    base.calls.push_back(Box(0.0f, 0.18f, 0.0f, 0.8f, 0.05f, 2.0f, 0xFF202020));  // the floor pan
    // The lids and wheels, moved by their bones, in one skinned call outside the parts (drawn
    // in the body part, the wheels' skinned geometry fails to draw).
    base.calls.push_back(HingedPanels(look));
    AddWheels(&base.calls.back());
    // The game draws group 0 in each of the car's four passes (opaque, add-ons, see-through,
    // additive): it passes the depth test only where it is nearer than what is drawn, so after
    // the first pass, which writes its depth, the others leave its pixels alone.
    for (ModelCall& call : base.calls) call.state += ";SetDepthTestMethod=Vexl::DTM_LESS";
    m.groups.push_back(base);
    for (size_t i = 0; i < geometries.size(); ++i) {
        ModelGroup part;
        const std::string& g = geometries[i].name;
        part.part = g;
        if (g == "GEOM_BODY") {
            part.calls.push_back(Body(look));
        } else if (g == "GEOM_GLASS_ALPHA_TRANS") {
            part.calls.push_back(Glass(look));
        } else if (g == "GEOM_LIGHTS_ALPHA_TRANS_ALPHA_ADD") {
            part.calls.push_back(Lamps());
        } else if (g == "ADDON_LIGHTBOX") {
            part.calls.push_back(PoliceAddOn(look));
        } else if (g == "GEOM_STEERINGWHEEL") {
            ModelCall wheel;
            wheel.state = kModelOpaqueTwoSidedState;
            Block(&wheel, -0.55f, -0.25f, 0.85f, 1.0f, 0.3f, 0.35f, 0xFF181818);
            part.calls.push_back(wheel);
        } else if (g == "GEOM_BODY_LOW") {
            ModelCall low;
            low.state = kModelOpaqueTwoSidedState;
            Hull(&low, 0.1f, 0.86f, -2.2f, 2.2f, BodyTop(look), 0.84f, -2.1f, 2.05f, look.paint);
            Hull(&low, BodyTop(look), 0.8f, -1.1f, 0.8f, look.style == kCarVan ? 1.9f : 1.3f, 0.7f, -0.8f, 0.2f,
                 0xFF1C2634);
            part.calls.push_back(low);
        } else {
            const float y = 0.6f + 0.1f * float(i);
            part.calls.push_back(Box(0.0f, y, 0.0f, 0.9f - 0.05f * float(i), 0.3f, 2.2f - 0.2f * float(i),
                                     0xFFC02020 - 0x00101000 * uint32_t(i)));
        }
        // The model's unskinned geometry lies in the render frame, whose z is the car's negated
        // (the bones' skinning matrices turn it round for the skinned lids and wheels): the
        // shapes above are given with the front at +z.
        for (ModelCall& call : part.calls)
            if (!call.skinned)
                for (ModelVertex& v : call.vertices) v.z = -v.z;
        m.groups.push_back(part);
    }
    ModelVariableSpec state;
    state.name = "State";
    state.type = 68;  // an array of render states
    state.flags = 1;
    // A render state as the library makes one: triangle lists, Gouraud, less-or-equal depth,
    // alpha blending and testing, solid fill, source-alpha blending, one patch segment.
    state.words = {4, 1, 0, 1, 4, 1, 1, 16, 5, 0, 1, 3, 1, 5, 6, 0x3F800000u, 0xFFFFFFFFu};
    state.count = 1;
    m.variables.push_back(state);
    m.textures = {{"wl00", 1, 1}, {"wlod", 1, 1}};
    m.sphereRadius = 2.5f;
    const float a[3] = {0.9f, 1.4f, 2.2f}, b[3] = {-0.9f, 0.0f, -2.2f};
    ModelSetBounds(&m, a, b);
    return m;
}

ModelSpec CarArtPropModel(const std::string& name, const CarLook& look, bool police) {
    ModelSpec m;
    m.name = name;
    ModelGroup base;
    base.calls.push_back(Box(0.0f, 0.18f, 0.0f, 0.8f, 0.05f, 2.0f, 0xFF202020));  // the floor pan
    base.calls.push_back(Body(look));
    if (police) base.calls.push_back(PoliceAddOn(look));
    base.calls.push_back(Glass(look));
    base.calls.push_back(Lamps());
    // The lids on the body, and the wheels: a tyre of eight treads round a rim, at the wheel bones.
    ModelCall parts;
    if (look.style != kCarVan) {
        const float top = BodyTop(look);
        Block(&parts, -0.72f, 0.72f, top, top + 0.18f, 1.28f, 1.92f, police ? 0xFF141820 : look.lids);
        Block(&parts, -0.72f, 0.72f, top, top + 0.18f, -2.07f, -1.43f, police ? 0xFF141820 : look.lids);
    }
    const float kRadius = 0.34f, kHalfWidth = 0.13f;
    for (float x : {-0.8f, 0.8f})
        for (float z : {-1.3f, 1.3f}) {
            for (int k = 0; k < 8; ++k) {
                const float a0 = 6.2831853f * float(k) / 8.0f, a1 = 6.2831853f * float(k + 1) / 8.0f;
                auto at = [&](float side, float a, float r, uint32_t c) {
                    return ModelVertex{x + side, 0.35f + r * std::cos(a), z + r * std::sin(a), c};
                };
                const uint32_t tread = k % 2 ? 0xFF1A1A1A : 0xFF2A2A2A, rim = k % 2 ? 0xFFC8CCD4 : 0xFF585C64;
                Face(&parts, at(-kHalfWidth, a0, kRadius, tread), at(kHalfWidth, a0, kRadius, tread),
                     at(kHalfWidth, a1, kRadius, tread), at(-kHalfWidth, a1, kRadius, tread));
                const float outer = x < 0.0f ? -kHalfWidth * 1.02f : kHalfWidth * 1.02f;
                Face(&parts, at(outer, 0.0f, 0.0f, 0xFF9098A0), at(outer, a0, kRadius * 0.7f, rim),
                     at(outer, a1, kRadius * 0.7f, rim), at(outer, a1, kRadius * 0.7f, rim));
                Face(&parts, at(outer * 0.99f, a0, kRadius * 0.7f, 0xFF202020), at(outer * 0.99f, a0, kRadius, 0xFF202020),
                     at(outer * 0.99f, a1, kRadius, 0xFF202020), at(outer * 0.99f, a1, kRadius * 0.7f, 0xFF202020));
            }
        }
    base.calls.push_back(parts);
    m.groups.push_back(base);
    m.sphereCentre[1] = 0.7f;
    m.sphereRadius = 2.6f;
    const float a[3] = {0.9f, 1.6f, 2.3f}, b[3] = {-0.9f, 0.0f, -2.3f};
    ModelSetBounds(&m, a, b);
    return m;
}

std::vector<IniSection> CarArtGeomDataIni(const std::vector<CarGeometry>& geometries, int geomnum) {
    std::vector<IniSection> doc;
    doc.push_back({"geomdata", {{"geomnum", std::to_string(geomnum < 0 ? int(geometries.size()) : geomnum)}}});
    for (const CarGeometry& g : geometries) {
        IniSection section{g.name, {{"lodoff", Text(g.lodOff)}, {"lodon", Text(g.lodOn)},
                                    {"damagezoneid", std::to_string(g.damageZone)}}};
        if (g.damageVersion >= 0) section.keys.push_back({"damageversion", std::to_string(g.damageVersion)});
        doc.push_back(section);
    }
    return doc;
}

std::vector<SkeletonBone> CarArtSkeletonBones(bool withBrakes) {
    struct Named {
        const char* name;
        float x, y, z;
        bool brake;
    };
    static const Named kBones[] = {
        {"Root", 0, 0, 0, false},
        {"WHEEL_FRONT_LEFT", -0.8f, 0.35f, 1.3f, false},   {"WHEEL_FRONT_RIGHT", 0.8f, 0.35f, 1.3f, false},
        {"WHEEL_REAR_LEFT", -0.8f, 0.35f, -1.3f, false},   {"WHEEL_REAR_RIGHT", 0.8f, 0.35f, -1.3f, false},
        {"BRAKE_FRONT_LEFT", -0.75f, 0.35f, 1.3f, true},   {"BRAKE_FRONT_RIGHT", 0.75f, 0.35f, 1.3f, true},
        {"BRAKE_REAR_LEFT", -0.75f, 0.35f, -1.3f, true},   {"BRAKE_REAR_RIGHT", 0.75f, 0.35f, -1.3f, true},
        {"WHEEL_FRONT_LEFT_GROUND", -0.8f, 0, 1.3f, false}, {"WHEEL_FRONT_RIGHT_GROUND", 0.8f, 0, 1.3f, false},
        {"WHEEL_REAR_LEFT_GROUND", -0.8f, 0, -1.3f, false}, {"WHEEL_REAR_RIGHT_GROUND", 0.8f, 0, -1.3f, false},
        {"EXHAUST_1", -0.4f, 0.3f, -2.2f, false},          {"EXHAUST_2", 0.4f, 0.3f, -2.2f, false},
        {"ENGINE", 0, 0.6f, 1.5f, false},                  {"PLAYER", -0.4f, 0.7f, -0.2f, false},
        {"LIGHT_HEAD_LEFT1", -0.6f, 0.7f, 2.2f, false},    {"LIGHT_HEAD_RIGHT1", 0.6f, 0.7f, 2.2f, false},
        {"LIGHT_TAIL_LEFT1", -0.6f, 0.8f, -2.2f, false},   {"LIGHT_TAIL_RIGHT1", 0.6f, 0.8f, -2.2f, false},
        {"LIGHT_REVERSE1", 0, 0.8f, -2.2f, false},         {"LIGHT_COP_R", 0.3f, 1.45f, 0, false},
        {"LIGHT_COP_B", -0.3f, 1.45f, 0, false},           {"DAMAGE02", 0, 1.0f, 1.2f, false},
        {"DAMAGE08", 0, 1.0f, -1.8f, false},
    };
    std::vector<SkeletonBone> bones;
    for (const Named& n : kBones) {
        if (n.brake && !withBrakes) continue;
        SkeletonBone b;
        b.name = std::string("Root.") + n.name;
        b.parent = bones.empty() ? -1 : 0;
        b.trans[0] = n.x;
        b.trans[1] = n.y;
        b.trans[2] = n.z;
        bones.push_back(b);
    }
    return bones;
}

std::vector<IniSection> CarArtLightGlowSections() {
    auto glow = [](int i, const char* size, const char* flash, const char* red, const char* green, const char* blue,
                   const char* shape) {
        return IniSection{"lightglow" + std::to_string(i),
                          {{"glow_sizex", size}, {"glow_sizey", size}, {"glow_flashfreq", flash},
                           {"glow_fadeonangle", "1"}, {"glow_red", red}, {"glow_green", green}, {"glow_blue", blue},
                           {"glow_alpha", "200"}, {"glow_shape", shape}}};
    };
    // The police lights, red and blue, flash several times a second (the seconds between toggles).
    return {
        {"lightglows", {{"glow_num", "4"}}},
        glow(0, "0.4", "0", "255", "40", "40", "glw0"),
        glow(1, "0.5", "0", "255", "255", "220", "glw1"),
        glow(2, "0.8", "0.3", "0", "0", "255", "glw0"),
        glow(3, "0.8", "0.4", "255", "0", "0", "glw0"),
        {"brakelights", {{"glow_num", "2"}, {"attach_bone1", "LIGHT_TAIL_LEFT1"}, {"attach_glow1", "0"},
                         {"attach_bone2", "LIGHT_TAIL_RIGHT1"}, {"attach_glow2", "0"}}},
        {"coplights", {{"glow_num", "2"}, {"attach_bone1", "LIGHT_COP_R"}, {"attach_glow1", "3"},
                       {"attach_bone2", "LIGHT_COP_B"}, {"attach_glow2", "2"}}},
        {"headlights", {{"glow_num", "2"}, {"attach_bone1", "LIGHT_HEAD_LEFT1"}, {"attach_glow1", "1"},
                        {"attach_bone2", "LIGHT_HEAD_RIGHT1"}, {"attach_glow2", "1"}}},
        {"reverselights", {{"glow_num", "1"}, {"attach_bone1", "LIGHT_REVERSE1"}, {"attach_glow1", "1"}}},
    };
}

std::vector<IniSection> CarArtRearViewIni(const RearViewSettings& settings) {
    std::vector<IniSection> doc = {
        {"texture", {{"width", settings.width}, {"height", settings.height}, {"bpp", settings.bpp}, {"topCrop", settings.topCrop},
                     {"botCrop", settings.botCrop}}},
        {"mirror", {{"ScreenX", settings.screenX}, {"ScreenY", settings.screenY}, {"width", settings.mirrorWidth},
                    {"height", settings.mirrorHeight}}},
        {"rendering", {{"sky", settings.sky}, {"persist", settings.persist}, {"gobs", settings.gobs},
                       {"particles", settings.particles}, {"cars", settings.cars}, {"effects", settings.effects},
                       {"fov", settings.fov}, {"AspectRatio", settings.aspect}}},
    };
    for (IniSection& section : doc) {
        std::vector<std::pair<std::string, std::string>> kept;
        for (auto& key : section.keys)
            if (!key.second.empty()) kept.push_back(key);
        section.keys = kept;
    }
    return doc;
}

// The shadow splat: black, opaque in the middle and fading to nothing at the edge.
ShapeSpec SplatShape() {
    ShapeSpec s;
    s.name = "spla";
    s.type = 0x7D;
    s.width = 32;
    s.height = 32;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            const float dx = (float(x) + 0.5f) / 16.0f - 1.0f, dy = (float(y) + 0.5f) / 16.0f - 1.0f;
            const float edge = std::sqrt(dx * dx + dy * dy);
            const float alpha = edge < 0.6f ? 1.0f : edge > 1.0f ? 0.0f : (1.0f - edge) / 0.4f;
            const uint8_t pixel[4] = {0, 0, 0, uint8_t(alpha * 200.0f)};  // B, G, R, A
            s.pixels.insert(s.pixels.end(), pixel, pixel + 4);
        }
    return s;
}

bool CarArtCommonShapes(Bytes* out, std::string* error) {
    std::vector<ShapeSpec> shapes;
    for (const char* name : {"refl", "swap"}) {
        ShapeSpec s;
        s.name = name;
        s.type = 0x7D;  // 32-bit colour
        s.width = 4;
        s.height = 4;
        s.pixels.assign(ShapeImageBytes(s.type, s.width, s.height, 0), 0x80);
        shapes.push_back(s);
    }
    // The lamps' glows: white, fading from the middle to nothing at the edge, with the room the
    // game keeps a drawn texture's record in.
    for (const char* name : {"glw0", "glw1"}) {
        ShapeSpec s;
        s.name = name;
        s.type = 0x7D;
        s.width = s.height = 16;
        s.hasStampack = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const float dx = float(x) - 7.5f, dy = float(y) - 7.5f;
                const float fall = 1.0f - std::sqrt(dx * dx + dy * dy) / 8.0f;
                // Half opaque at most: glows add to what lies behind, and must not wash it white.
                const uint8_t pixel[4] = {255, 255, 255, uint8_t(fall > 0.0f ? 128.0f * std::min(1.0f, fall * 1.5f) : 0)};
                s.pixels.insert(s.pixels.end(), pixel, pixel + 4);
            }
        shapes.push_back(s);
    }
    shapes.push_back(SplatShape());
    return ShapeBankBuild(shapes, ShapeBankOptions(), out, error);
}

std::string CarArtSkinFileName(int skin) {
    if (skin == 15) return "skincop.fsh";
    if (skin == 16) return "skintz.fsh";
    char name[16];
    std::snprintf(name, sizeof(name), "skin%02d.fsh", skin);
    return name;
}

bool CarArtVivEntries(std::vector<BigEntry>* entries, std::string* error, const std::string& vehicle) {
    entries->clear();
    BigEntry e;
    e.name = "car.fsh";
    if (!CarArtShapeBank({"body", "wndw", "wl00", "wlod", "wltz"}, &e.data, error)) return false;
    entries->push_back(e);
    e.name = "damage.fsh";
    if (!CarArtShapeBank({"dmg0"}, &e.data, error)) return false;
    entries->push_back(e);
    for (const char* model : {"car", "carM", "carRigid", "carRigidM", "shadow"}) {
        e.name = std::string(model) + ".o";
        if (!Models(model, vehicle, &e.data, error)) return false;
        entries->push_back(e);
    }
    ElfWriter skeleton;
    AddSkeleton(&skeleton, "car", CarArtSkeletonBones());
    e.name = "skeleton.o";
    if (!skeleton.Build(ElfOptions(), &e.data, error)) return false;
    entries->push_back(e);
    return true;
}

bool CarArtSkinEntries(std::vector<BigEntry>* entries, std::string* error) {
    entries->clear();
    for (int skin : kDemoSkins) {
        BigEntry e;
        e.name = CarArtSkinFileName(skin);
        char shape[8];
        std::snprintf(shape, sizeof(shape), "s%03d", skin);
        if (!CarArtShapeBank({shape}, &e.data, error)) return false;
        entries->push_back(e);
    }
    return true;
}

std::string CarArtDentBone(int zone) {
    // A crash into a wall meets the body at a corner as often as square on.
    if (zone >= 1 && zone <= 4) return "DAMAGE02";
    if (zone >= 7 && zone <= 10) return "DAMAGE08";
    return "";
}

bool CarArtDamageAnimBank(Bytes* out, std::string* error) {
    const std::vector<SkeletonBone> bones = CarArtSkeletonBones();
    std::vector<AnimClip> clips;
    auto clip = [&](const std::string& name, int length, int16_t id, const std::string& bone) {
        AnimClip c;
        c.name = name;
        c.length = uint16_t(length);
        c.withAttributes = false;
        std::vector<uint16_t> indices;
        std::vector<std::vector<float>> frames;
        for (size_t b = 0; b < bones.size() && !bone.empty(); ++b) {
            if (bones[b].name != "Root." + bone) continue;
            // The bone's translation y in the pose: twelve floats a bone, y at 9.
            indices.push_back(uint16_t(b * 12 + 9));
            for (int f = 0; f < length; ++f)
                frames.push_back({bones[b].trans[1] - kCarArtDentDepth * float(f) / float(length - 1)});
        }
        c.children = {RawChanRecord(id, indices, frames)};
        clips.push_back(c);
    };
    for (int zone = 1; zone <= 10; ++zone)
        clip("anim_damage" + std::to_string(zone) + "_q", CarArtDamageLength(zone), int16_t(zone), CarArtDentBone(zone));
    clip("anim_damage1_t", CarArtDamageLength(1), 11, "");
    ElfWriter writer;
    return AddAnimBank(&writer, "damage", clips, AnimBankOptions(), error) > 0 &&
           writer.Build(ElfOptions(), out, error);
}

bool WriteCarArt(const std::string& carsFolder, const std::string& vehicle, std::string* error) {
    Bytes common;
    if (!CarArtCommonShapes(&common, error) || !WriteFile(carsFolder + "/common.fsh", common, error)) return false;
    // The tint of the cars' dynamic reflection.
    const std::vector<IniSection> reflection = {{"brightness", {{"red", "230"}, {"green", "235"}, {"blue", "255"}}}};
    if (!IniWriteFile(carsFolder + "/reflection.ini", reflection, error)) return false;
    const std::string folder = carsFolder + "/" + vehicle;
    std::vector<BigEntry> entries;
    if (!CarArtVivEntries(&entries, error, vehicle) || !BigWriteFile(folder + "/car.viv", entries, BigOptions(), error))
        return false;
    if (!CarArtSkinEntries(&entries, error) || !BigWriteFile(folder + "/skin.viv", entries, BigOptions(), error) ||
        !BigWriteFile(folder + "/gloss.viv", entries, BigOptions(), error))
        return false;
    if (!IniWriteFile(folder + "/geomdata.ini", CarArtGeomDataIni(CarArtGeometries()), error)) return false;
    Bytes bank;
    return CarArtDamageAnimBank(&bank, error) && WriteFile(folder + "/animbank.o", bank, error);
}

bool WriteStaticEnvMap(const std::string& trackFolder, std::string* error) {
    Bytes bank;
    return CarArtShapeBank({"envm"}, &bank, error) && WriteFile(trackFolder + "/staticenvmap.fsh", bank, error);
}

}  // namespace datakit
