#include "tools/datakit/lib/characterart.h"

#include "tools/datakit/lib/carart.h"
#include "tools/datakit/lib/elf.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/model.h"

namespace datakit {

std::vector<SkeletonBone> CharacterArtBones() {
    std::vector<SkeletonBone> bones(3);
    bones[0].name = "Hips";
    bones[1].name = "Spine";
    bones[1].parent = 0;
    bones[1].trans[1] = 0.5f;
    bones[2].name = "Head";
    bones[2].parent = 1;
    bones[2].trans[1] = 0.6f;
    return bones;
}

bool CharacterArtModelFile(const std::string& model, const std::vector<SkeletonBone>& bones, Bytes* out,
                           std::string* error) {
    ElfWriter w;
    const int data = w.AddSection(".data");
    if (!ModelAdd(&w, data, {ModelDemo(model)}, error)) return false;
    AddSkeleton(&w, "skeleton", bones);
    return w.Build(ElfOptions(), out, error);
}

bool CharacterArtAnimBank(const std::vector<CharacterAnimSpec>& anims, Bytes* out, std::string* error) {
    std::vector<AnimClip> clips;
    for (const CharacterAnimSpec& a : anims) {
        const std::string n = std::to_string(a.id);
        for (const char* suffix : {"_q", "_t"}) {
            AnimClip c;
            c.name = "t" + n + suffix;
            c.length = uint16_t(a.length);
            c.withAttributes = false;
            // The root's translation: the floats 8..10 of the pose's first bone.
            if (a.walk != 0.0f && suffix[1] == 't') {
                std::vector<std::vector<float>> frames;
                for (int f = 0; f <= a.length; ++f)
                    frames.push_back({a.root[0], a.root[1], a.root[2] + a.walk * float(f) / float(a.length)});
                c.children = {RawChanRecord(int16_t(a.id), {8, 9, 10}, frames)};
            } else if (a.hasRoot && suffix[1] == 't')
                c.children = {RawChanRecord(int16_t(a.id), {8, 9, 10}, {{a.root[0], a.root[1], a.root[2]}})};
            else
                c.children = {RawChanRecord(int16_t(a.id), {}, {})};
            clips.push_back(c);
        }
        AnimClip e;
        e.name = "E_t" + n;
        e.bare = true;
        std::vector<AnimEventSpec> events;
        for (const std::string& name : a.events) events.push_back(AnimEventSpec{name, 1.0f, {0.0f, 0.0f}});
        e.children = {EventChanRecord(int16_t(a.id), events)};
        clips.push_back(e);
    }
    ElfWriter writer;
    return AddAnimBank(&writer, "character", clips, AnimBankOptions(), error) > 0 &&
           writer.Build(ElfOptions(), out, error);
}

std::vector<CharacterAnimSpec> CharacterArtDemoAnims() {
    std::vector<CharacterAnimSpec> anims;
    anims.push_back(CharacterAnimSpec{10101, 30, {"footstep"}});
    // What the actor types play, and the drivers' animations.
    for (int id : {10102, 10103, 10105, 10401, 10402, 10404, 20408}) anims.push_back(CharacterAnimSpec{id, 30, {}});
    for (int id = 90902; id <= 90907; ++id) anims.push_back(CharacterAnimSpec{id, 20, {}});
    return anims;
}

std::vector<CharacterAnimSpec> CharacterArtWalkingAnims() {
    std::vector<CharacterAnimSpec> anims = CharacterArtDemoAnims();
    for (CharacterAnimSpec& a : anims)
        if (a.id == 10101 || a.id == 10404)
            a.walk = 1.5f;
        else if (a.id == 10102)
            a.walk = 3.0f;
    return anims;
}

bool WriteCharacterArt(const std::string& actorFolder, const std::string& actor, const std::vector<std::string>& models,
                       std::string* error) {
    return WriteCharacterArt(actorFolder, actor, models, CharacterArtDemoAnims(), error);
}

bool WriteCharacterArt(const std::string& actorFolder, const std::string& actor, const std::vector<std::string>& models,
                       const std::vector<CharacterAnimSpec>& anims, std::string* error) {
    const std::string folder = actorFolder + "/" + actor;
    Bytes bank;
    if (!CharacterArtAnimBank(anims, &bank, error) || !WriteFile(folder + "/animbank.o", bank, error))
        return false;
    for (const std::string& model : models) {
        Bytes file, texture;
        if (!CharacterArtModelFile(model, CharacterArtBones(), &file, error) ||
            !WriteFile(folder + "/" + model + "/model.o", file, error) ||
            !CarArtShapeBank({"tex1"}, &texture, error) || !WriteFile(folder + "/" + model + "/Tex1.fsh", texture, error))
            return false;
    }
    return true;
}

bool WriteActorDef(const std::string& actorFolder, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& keys, std::string* error) {
    IniSection section;
    section.name = "actor";
    section.keys = keys;
    const std::string text = IniText({section});
    return WriteFile(actorFolder + "/ActorDef/" + name + ".adf", text.data(), text.size(), error);
}

bool WriteArrestSequences(const std::string& actorFolder, const std::vector<IniSection>& sections, std::string* error) {
    const std::string text = IniText(sections);
    for (int k = 1; k <= 3; ++k)
        if (!WriteFile(actorFolder + "/ActorDef/ArrestSeq" + std::to_string(k) + ".ini", text.data(), text.size(), error))
            return false;
    return true;
}

bool WriteDemoCharacters(const std::string& actorFolder, std::string* error) {
    CharacterAnimSpec camera;
    camera.id = 10101;
    camera.length = 30;
    camera.hasRoot = true;
    camera.root[1] = 1.6f;
    camera.root[2] = -6.0f;
    if (!WriteCharacterArt(actorFolder, "BipedA", {"Model1"}, CharacterArtWalkingAnims(), error) ||
        !WriteCharacterArt(actorFolder, "Camera", {"Model1"}, {camera}, error))
        return false;
    const std::vector<std::pair<std::string, std::string>> common = {
        {"modelNumber", "1"}, {"textureNumber", "1"}, {"fps", "15"}};
    for (const auto& [name, figure] : std::vector<std::pair<std::string, std::string>>{
             {"Cop", "BipedA"}, {"Camera", "Camera"}, {"Pedestrian", "BipedA"}}) {
        auto keys = common;
        keys.insert(keys.begin(), {"actorName", figure});
        if (!WriteActorDef(actorFolder, name, keys, error)) return false;
    }
    return WriteArrestSequences(actorFolder,
                                {{"header", {{"numActors", "2"}, {"offsetType", "offset"}, {"numSequences", "0"}}},
                                 {"actor1", {{"actorName", "Cop"}, {"animation", "10101"}}},
                                 {"actor2", {{"actorName", "Camera"}, {"animation", "10101"}}}},
                                error);
}

}  // namespace datakit
