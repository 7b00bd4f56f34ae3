#include "tools/datakit/lib/carart.h"

#include <cstdio>

#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/shape.h"
#include "tools/datakit/lib/skeleton.h"

namespace datakit {

const int kDemoSkins[4] = {0, 1, 15, 16};

namespace {

bool Models(const std::string& name, Bytes* out, std::string* error) {
    return ModelFileBuild({ModelDemo(name)}, ElfOptions(), out, error);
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

bool CarArtCommonShapes(Bytes* out, std::string* error) {
    return CarArtShapeBank({"refl", "swap", "glw0", "glw1"}, out, error);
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
    if (!CarArtShapeBank({"body", "wndw"}, &e.data, error)) return false;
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
    std::vector<SkeletonBone> bones(2);
    bones[0].name = "body";
    bones[1].name = "wheel";
    bones[1].parent = 0;
    AddSkeleton(&skeleton, "car", bones);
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

bool CarArtDamageAnimBank(Bytes* out, std::string* error) {
    std::vector<AnimClip> clips;
    auto clip = [&](const std::string& name, int length, int16_t id) {
        AnimClip c;
        c.name = name;
        c.length = uint16_t(length);
        c.withAttributes = false;
        c.children = {RawChanRecord(id, {}, {})};  // an empty sample channel carrying the id
        clips.push_back(c);
    };
    for (int zone = 1; zone <= 10; ++zone) clip("anim_damage" + std::to_string(zone) + "_q", CarArtDamageLength(zone), int16_t(zone));
    clip("anim_damage1_t", CarArtDamageLength(1), 11);
    ElfWriter writer;
    return AddAnimBank(&writer, "damage", clips, AnimBankOptions(), error) > 0 &&
           writer.Build(ElfOptions(), out, error);
}

bool WriteCarArt(const std::string& carsFolder, const std::string& vehicle, std::string* error) {
    Bytes common;
    if (!CarArtCommonShapes(&common, error) || !WriteFile(carsFolder + "/common.fsh", common, error)) return false;
    const std::string folder = carsFolder + "/" + vehicle;
    std::vector<BigEntry> entries;
    if (!CarArtVivEntries(&entries, error) || !BigWriteFile(folder + "/car.viv", entries, BigOptions(), error))
        return false;
    if (!CarArtSkinEntries(&entries, error) || !BigWriteFile(folder + "/skin.viv", entries, BigOptions(), error) ||
        !BigWriteFile(folder + "/gloss.viv", entries, BigOptions(), error))
        return false;
    Bytes bank;
    return CarArtDamageAnimBank(&bank, error) && WriteFile(folder + "/animbank.o", bank, error);
}

bool WriteStaticEnvMap(const std::string& trackFolder, std::string* error) {
    Bytes bank;
    return CarArtShapeBank({"envm"}, &bank, error) && WriteFile(trackFolder + "/staticenvmap.fsh", bank, error);
}

}  // namespace datakit
