#include "tools/datakit/lib/carart.h"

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

// A model file as the game looks it up: the car and its second variation under "car", and a
// small model of the file's own name, so that the file can be told apart.
bool Models(const std::string& name, Bytes* out, std::string* error) {
    if (name == "shadow") return ModelFileBuild({ModelDemo(name)}, ElfOptions(), out, error);
    // The second and later cars of one vehicle take "car.variation1" and on.
    std::vector<ModelSpec> models = {CarArtCarModel("car", CarArtGeometries())};
    for (int variation = 1; variation < kCarArtVariations; ++variation)
        models.push_back(CarArtCarModel("car.variation" + std::to_string(variation), CarArtGeometries()));
    if (name != "car") models.push_back(ModelDemo(name));
    return ModelFileBuild(models, ElfOptions(), out, error);
}

ModelCall Box(float cx, float cy, float cz, float hx, float hy, float hz, uint32_t colour) {
    ModelCall call;
    for (int i = 0; i < 8; ++i)
        call.vertices.push_back({cx + (i & 1 ? hx : -hx), cy + (i & 2 ? hy : -hy), cz + (i & 4 ? hz : -hz), colour});
    call.indices = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                    2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
    return call;
}

// The hood and trunk panels, each moved by its hinge bone through the skeleton's skinning
// matrices, so a dent or a bounce of the hinge shows on the drawn car.
ModelCall HingedPanels() {
    ModelCall call;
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
    const ModelCall box = Box(0.0f, 0.0f, 0.0f, 0.7f, 0.05f, 0.3f, 0);
    // The skinning matrix of a bone places it in the car, so a panel's vertices are given from
    // its hinge.
    auto panel = [&](size_t bone, float z, uint32_t palette) {
        const float* at = bones[bone].trans;
        const uint16_t first = uint16_t(s.vertices.size());
        for (const ModelVertex& v : box.vertices)
            s.vertices.push_back({v.x - at[0], v.y + kCarArtPanelHeight - at[1], v.z + z - at[2], palette, 0, 1, 0,
                                  0xFF909098});
        for (uint16_t i : box.indices) s.indices.push_back(uint16_t(first + i));
    };
    panel(hood, 1.85f, 0);
    panel(trunk, -1.85f, 1);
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

ModelSpec CarArtCarModel(const std::string& name, const std::vector<CarGeometry>& geometries) {
    ModelSpec m;
    m.name = name;
    ModelGroup base;
    base.calls.push_back(Box(0.0f, 0.15f, 0.0f, 0.8f, 0.05f, 2.0f, 0xFF202020));  // the floor pan
    m.groups.push_back(base);
    for (size_t i = 0; i < geometries.size(); ++i) {
        ModelGroup part;
        part.part = geometries[i].name;
        const float y = 0.6f + 0.1f * float(i);
        part.calls.push_back(Box(0.0f, y, 0.0f, 0.9f - 0.05f * float(i), 0.3f, 2.2f - 0.2f * float(i),
                                 0xFFC02020 - 0x00101000 * uint32_t(i)));
        if (i == 0) part.calls.push_back(HingedPanels());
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
    std::memcpy(m.boundA, a, sizeof(a));
    std::memcpy(m.boundB, b, sizeof(b));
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
    return {
        {"lightglows", {{"glow_num", "3"}}},
        glow(0, "0.4", "0", "255", "40", "40", "glw0"),
        glow(1, "0.5", "0", "255", "255", "220", "glw1"),
        glow(2, "0.6", "2", "60", "60", "255", "glw0"),
        {"brakelights", {{"glow_num", "2"}, {"attach_bone1", "LIGHT_TAIL_LEFT1"}, {"attach_glow1", "0"},
                         {"attach_bone2", "LIGHT_TAIL_RIGHT1"}, {"attach_glow2", "0"}}},
        {"coplights", {{"glow_num", "2"}, {"attach_bone1", "LIGHT_COP_R"}, {"attach_glow1", "0"},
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
    for (const char* name : {"refl", "swap", "glw0", "glw1"}) {
        ShapeSpec s;
        s.name = name;
        s.type = 0x7D;  // 32-bit colour
        s.width = 4;
        s.height = 4;
        s.pixels.assign(ShapeImageBytes(s.type, s.width, s.height, 0), 0x80);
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

bool CarArtVivEntries(std::vector<BigEntry>* entries, std::string* error) {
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
        if (!Models(model, &e.data, error)) return false;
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
    if (!CarArtVivEntries(&entries, error) || !BigWriteFile(folder + "/car.viv", entries, BigOptions(), error))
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
