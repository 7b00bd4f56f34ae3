// A character's folder under the actor data: "<actor>\animbank.o" (clips named t<n>_q, t<n>_t and
// E_t<n>) and, per model, "<actor>\<model>\model.o" (a model with its skeleton) and the texture
// file "Tex1.fsh".
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/animbank.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/skeleton.h"

namespace datakit {

// The demo figure's bones: a root "Hips", a "Spine" and a "Head" above it.
std::vector<SkeletonBone> CharacterArtBones();
// A model file: one model named as the model folder, and the skeleton "skeleton".
bool CharacterArtModelFile(const std::string& model, const std::vector<SkeletonBone>& bones, Bytes* out,
                           std::string* error);
// The same with the given model.
bool CharacterArtModelFile(const ModelSpec& model, const std::vector<SkeletonBone>& bones, Bytes* out,
                           std::string* error);
// A low-polygon person standing on y 0 and facing +z, about 1.87 m tall: shoes, trousers, a belt,
// a shirt with a badge and a tie, arms and hands, the head with its face, and a peaked cap, each
// a box textured from the shape "tex1" of CharacterArtPersonTexture.
ModelSpec CharacterArtPersonModel(const std::string& name);
// The person's texture bank: the shape "tex1", 64 x 64 texels of the face, hair, uniform and shoes.
bool CharacterArtPersonTexture(Bytes* out, std::string* error);
// A driver seated on y 0 (the car's seat), its hands forward on the wheel, its head under the
// demo cars' roof (0.56 m up), textured like the person.
ModelSpec CharacterArtDriverModel(const std::string& name);
// A car's driver figure: <actorFolder>/<actor>/animbank.o with the demo animations and Model1,
// the seated driver.
bool WriteDriverArt(const std::string& actorFolder, const std::string& actor, std::string* error);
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
    // Metres the root moves forward (+z) and sideways (+x) over the clip, from root at frame 0;
    // over its first walkFrames frames only, when that is set, standing after them.
    float walk = 0.0f;
    float side = 0.0f;
    int walkFrames = 0;
    // The root bone's rotation (x, y, z, w) held through the clip (the rotation clip sets it).
    bool hasTurn = false;
    float turn[4] = {0, 0, 0, 1};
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

// <actorFolder>/<actor>/animbank.o and <actorFolder>/<actor>/Model1/{model.o,Tex1.fsh} with the
// given model (and the demo bones) and texture bank.
bool WriteFigureArt(const std::string& actorFolder, const std::string& actor, const ModelSpec& model,
                    const Bytes& texture, const std::vector<CharacterAnimSpec>& anims, std::string* error);

// The arrest scene of the demo set, in the frame of the spot it is played at (+z along its
// facing, down the road; x across; metres): the stopped car, the police car behind it, and the
// way the policeman walks from the police car's door to the stopped car's driver's window.
constexpr float kArrestCarAt[3] = {1.0f, 0.0f, 8.0f};
constexpr float kArrestCopCarAt[3] = {-0.4f, 0.0f, 0.5f};
constexpr float kArrestWalkFrom[3] = {-1.75f, 0.0f, 1.4f};
constexpr float kArrestWalkTo[3] = {-0.35f, 0.0f, 7.6f};
// The sequence's clip: 60 frames at 15 frames a second, the walk over its first 45.
constexpr int kArrestFrames = 60;
constexpr int kArrestWalkFrames = 45;

// The demo set: the figure BipedA (a person, walking), the arrest scene's stopped car
// "ArrestCar" and police car "ArrestCopCar" (each held at its place in the scene by its clip
// 10101), the sequence camera "Camera" (its clip 10101 holds it ahead of the stopped car and to
// its driver's side, looking back at the cars and the walking policeman), the definitions "Cop",
// "Camera", "Pedestrian", "ArrestCar" and "ArrestCopCar", and an arrest sequence of them all,
// one-shot at 15 frames per second; and the career screens' event tree "EventTree2"
// (careertreeart.h).
bool WriteDemoCharacters(const std::string& actorFolder, std::string* error);

// An actor definition "<actorFolder>/ActorDef/<name>.adf": section "actor" with the given keys
// (actorName, modelNumber, textureNumber, fps, scale, soundID, defaultAnimation).
bool WriteActorDef(const std::string& actorFolder, const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& keys, std::string* error);

// The arrest sequence file "<actorFolder>/ActorDef/ArrestSeq<k>.ini" for k = 1..3, all three the
// same sections ("header", "actor<n>", "sequence<n>").
bool WriteArrestSequences(const std::string& actorFolder, const std::vector<IniSection>& sections, std::string* error);

}  // namespace datakit
