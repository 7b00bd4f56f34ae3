// A character's folder under the actor data: "<actor>\animbank.o" (clips named t<n>_q, t<n>_t and
// E_t<n>) and, per model, "<actor>\<model>\model.o" (a model with its skeleton) and the texture
// file "Tex1.fsh".
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/skeleton.h"

namespace datakit {

// The demo figure's bones: a root "Hips", a "Spine" and a "Head" above it.
std::vector<SkeletonBone> CharacterArtBones();
// A model file: one model named as the model folder, and the skeleton "skeleton".
bool CharacterArtModelFile(const std::string& model, const std::vector<SkeletonBone>& bones, Bytes* out,
                           std::string* error);
// Rotation (t<id>_q), translation (t<id>_t) and event (E_t<id>, an event channel of its own)
// clips for each id, length frames each; events maps ids to the event names their channel fires
// at frame 1.
struct CharacterAnimSpec {
    int id = 0;
    int length = 30;
    std::vector<std::string> events;
    // The root bone's translation held through the clip (the translation clip sets it).
    bool hasRoot = false;
    float root[3] = {};
    // Metres the root moves forward (+z) over the clip, from root at frame 0.
    float walk = 0.0f;
};
bool CharacterArtAnimBank(const std::vector<CharacterAnimSpec>& anims, Bytes* out, std::string* error);
// The demo animations: those of the actor types (10101 with a footstep event, 10102, 10103,
// 10105, 10401, 10402, 10404, 20408) and the drivers' 90902..90907.
std::vector<CharacterAnimSpec> CharacterArtDemoAnims();
// <actorFolder>/<actor>/animbank.o and, per model, <actorFolder>/<actor>/<model>/{model.o,Tex1.fsh}.
bool WriteCharacterArt(const std::string& actorFolder, const std::string& actor, const std::vector<std::string>& models,
                       std::string* error);
// The same with the given animations.
bool WriteCharacterArt(const std::string& actorFolder, const std::string& actor, const std::vector<std::string>& models,
                       const std::vector<CharacterAnimSpec>& anims, std::string* error);

// The demo animations with the walks of the figures: 10101 and 10404 walk 1.5 m a clip, 10102
// runs 3 m.
std::vector<CharacterAnimSpec> CharacterArtWalkingAnims();

// The demo set: the figure BipedA (walking), the sequence camera "Camera" (its clip 10101 holds it 1.6 m up
// and 6 m behind the spot it is placed at, looking along its facing), the definitions "Cop",
// "Camera" and "Pedestrian", and an arrest sequence of the cop and the camera, one-shot at 15
// frames per second.
bool WriteDemoCharacters(const std::string& actorFolder, std::string* error);

// An actor definition "<actorFolder>/ActorDef/<name>.adf": section "actor" with the given keys
// (actorName, modelNumber, textureNumber, fps, scale, soundID, defaultAnimation).
bool WriteActorDef(const std::string& actorFolder, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& keys, std::string* error);

// The arrest sequence file "<actorFolder>/ActorDef/ArrestSeq<k>.ini" for k = 1..3, all three the
// same sections ("header", "actor<n>", "sequence<n>").
bool WriteArrestSequences(const std::string& actorFolder, const std::vector<IniSection>& sections, std::string* error);

}  // namespace datakit
