/*
 * Turns actor definition files into figures that are ready to use and drives the level figures
 * afterwards. ActorDef_Read fills an ActorDefinition, Names makes model and texture names of its
 * numbers, and the loaders pass these to the actor's Setup. For a level figure SetupByType also
 * picks callbacks, motion mode and first animation. The update callbacks keep no state here: what
 * a figure is doing is read back from its animation and path. They move the figure first and then
 * compare its distance to player 0's car with ActorReactionRadius, in render coordinates, whose z
 * is the negative of simulation z.
 */
#include "source/game_objects/actors/actordef.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/file.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/ai_path/aisplinepath.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const char kSection[] = "actor";

// A null name gives the path of a file called just ".adf". The result is false when the path was
// cut to fit; the buffer then still holds a terminated string, which the loaders use for their
// message.
bool DefinitionPath(const char* name, char* path, size_t size) {
    const int n = std::snprintf(path, size, "%sActorDef\\%s.adf", GamePath(3), name ? name : "");
    return n >= 0 && size_t(n) < size;
}

void Names(const ActorDefinition& def, char* model, char* texture) {
    std::snprintf(model, 16, "Model%d", int(def.modelNumber));
    std::snprintf(texture, 16, "Tex%d.fsh", int(def.textureNumber));
}

// ---- behaviours ----

const Newton* CarBody() {
    Car_tObj* car = getHumanCarObj(0);
    return car ? car->GetBody() : nullptr;
}

// The car's position in render coordinates, the frame of the figures' positions.
void CarPosition(const Newton* body, float* out) {
    const float* p = Newton::Getposition(body);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = -p[2];
}

float DistanceToCar(const CharacterActor* actor, const float* car) {
    float p[3];
    actor->GetAnimatedPosition(p);
    float d2 = 0.0f;
    for (int k = 0; k < 3; ++k) d2 += (car[k] - p[k]) * (car[k] - p[k]);
    return std::sqrt(d2);
}

// Puts the figure one offset further on the ground; false when no ground lies there.
bool GroundStep(CharacterActor* actor) {
    float position[3], offset[3], facing[3];
    actor->GetPosition(position);
    actor->GetOffset(offset);
    actor->GetDirection(facing);
    // The offset turned by the facing (render coordinates), then into simulation coordinates.
    const float turned[3] = {offset[0] * facing[2] - offset[2] * facing[0], 0.0f, offset[0] * facing[0] + offset[2] * facing[2]};
    // The turned offset is in render coordinates while position is in simulation coordinates, so
    // its z is subtracted: a turned z of 2 takes the figure from z 10 to z 8. The offset's y is
    // ignored.
    float p[3] = {position[0] + turned[0], position[1], position[2] - turned[2]};
    SimPos pos;
    BWorldSim_InitPos(&pos);
    // Without ground the function returns before SetPositionFromSim, so the figure stays where it
    // was and the caller may turn it and try again at the next update.
    if (!BWorldSim_PutOnGround(&pos, p)) return false;
    p[1] += actor->GetHeight();
    actor->SetPositionFromSim(p);
    return true;
}

void Play(CharacterActor* actor, int32_t id) {
    actor->SetAnimation(id, 0.0f);
}

// Where the player's car is against a figure: near when inside the reaction radius, far beyond
// twice it, neither in between. False without a car.
enum class CarRange { kNear, kBetween, kFar };
// Both limits count as between: with a car at rest r is 3.75, so a distance below 3.75 is near,
// above 7.5 far, and exactly 3.75 or 7.5 neither. car and range are left unset when the result is
// false.
bool ReadCar(const CharacterActor* actor, const Newton** body, float* car, CarRange* range) {
    *body = CarBody();
    if (!*body) return false;
    CarPosition(*body, car);
    const float r = ActorReactionRadius((*body)->linearVel);
    const float d = DistanceToCar(actor, car);
    *range = r > d ? CarRange::kNear : d > 2.0f * r ? CarRange::kFar : CarRange::kBetween;
    return true;
}

// Turns the figure away from the car.
void FaceAwayFrom(CharacterActor* actor, const Newton* body, const float* car) {
    float facing[3];
    ActorFleeDirection(actor, body->linearVel, car, facing);
    actor->SetDirectionFromSim(facing);
}

// near: the animation to flee with; back: the animation to return to when far; onlyFrom: the
// far change happens only while this animation plays (0: whenever back is not playing).
void Stroll(CharacterActor* actor, int32_t nearAnim, int32_t back, int32_t onlyFrom) {
    if (!GroundStep(actor)) actor->Rotate(5.0f);
    const Newton* body;
    float car[3];
    CarRange range;
    if (!ReadCar(actor, &body, car, &range)) return;
    if (range == CarRange::kNear) {
        FaceAwayFrom(actor, body, car);
        if (actor->GetCurrentAnimation() != nearAnim) Play(actor, nearAnim);
    } else if (range == CarRange::kFar) {
        const int32_t current = actor->GetCurrentAnimation();
        // With onlyFrom set, a figure that has not fled keeps its first clip: type 1011 starts
        // with 10105 and goes to 10103 only after a near car has put it on 10102. With 0, any clip
        // but back is replaced.
        if (onlyFrom ? current == onlyFrom : current != back) Play(actor, back);
    }
}

// Follows the path again from where the figure stands.
void FollowFromHere(CharacterActor* actor) {
    if (!actor->m_AIPath) return;
    float p[3];
    actor->GetPosition(p);
    actor->start(p);
}

// Moves the figure along its path by the forward part of its root motion, then onto the ground.
void PathStep(CharacterActor* actor) {
    float position[3], offset[3];
    actor->GetPosition(position);
    const float height = position[1];
    // The path is followed in the plane, so y is 0 for the follower and the saved height is put
    // back before the figure is placed.
    position[1] = 0.0f;
    actor->GetOffset(offset);
    if (offset[2] > 0.0001f) {
        float out[3], facing[3];
        UpdatePathFollower2D(actor, position, offset[2], out, facing);
        // The follower has used up the forward part. GroundStep below reads the offset again, so
        // without this zero the figure would advance twice; the sideways part still counts there.
        offset[2] = 0.0f;
        actor->SetOffsetFromSim(offset);
        actor->SetDirectionFromSim(facing);
        out[1] = height;
        actor->SetPositionFromSim(out);
    }
    GroundStep(actor);
}

// A figure walking its path: it leaves the path to flee a near car, and takes it up again from
// where it stands once the car is far; with changeAnimation it runs while fleeing and walks on.
void Walk(CharacterActor* actor, bool changeAnimation) {
    if (actor->isActive())
        PathStep(actor);
    else if (!GroundStep(actor))
        actor->Rotate(5.0f);
    const Newton* body;
    float car[3];
    CarRange range;
    if (!ReadCar(actor, &body, car, &range)) return;
    if (range == CarRange::kNear) {
        // Once stopped, the figure moves by its facing from the next update on, so the direction
        // set here is not replaced by that of the path.
        actor->stop();
        FaceAwayFrom(actor, body, car);
        if (changeAnimation && actor->GetCurrentAnimation() != 10102) Play(actor, 10102);
    } else if (range == CarRange::kFar) {
        if (changeAnimation) {
            // The clip tells whether the figure has fled: a walker already on 10101 is left alone,
            // so the path is not started again at each update while the car is far. Without clip
            // changes, isActive has to answer the same question below.
            if (actor->GetCurrentAnimation() != 10101) {
                Play(actor, 10101);
                FollowFromHere(actor);
            }
        } else if (!actor->isActive()) {
            FollowFromHere(actor);
        }
    }
}

void PathWalker(CharacterActor* a) { Walk(a, true); }
void PathWalker1009(CharacterActor* a) { Walk(a, false); }

void Stroller(CharacterActor* a) { Stroll(a, 10102, 10101, 0); }
void StrollerBack10103(CharacterActor* a) { Stroll(a, 10102, 10103, 10102); }
void Stroller1007(CharacterActor* a) { Stroll(a, 10404, 10401, 10404); }
void Stroller1008(CharacterActor* a) { Stroll(a, 10404, 20408, 10404); }

void HoldLastFrame(CharacterActor* actor, bool) {
    // The order matters: the pause comes first, then each channel is moved to its full length, so
    // the pose that remains is the last one and not the first.
    actor->PauseAtStart();
    for (int c = 0; c < actor->GetNumChannels(); ++c) actor->SetChannelTime(c, actor->GetChannelLength(c));
}

}  // namespace

bool ActorDef_Read(const char* name, ActorDefinition* out) {
    char path[PathSystem::kPathSize];
    // Nothing is written to out on failure. After this check the result is true whatever keys the
    // file has; only for fps is it recorded whether the key was there.
    if (!DefinitionPath(name, path, sizeof path) || !FILE_exists(path)) return false;
    IniLoadFile ini(path);
    ini.GetString(kSection, "actorName", out->actorName, sizeof out->actorName);
    ini.GetInt(kSection, "modelNumber", &out->modelNumber);
    ini.GetInt(kSection, "textureNumber", &out->textureNumber);
    out->hasFps = ini.GetFloat(kSection, "fps", &out->fps);
    ini.GetFloat(kSection, "scale", &out->scale);
    ini.GetInt(kSection, "soundID", &out->soundID);
    ini.GetInt(kSection, "defaultAnimation", &out->defaultAnimation);
    return true;
}

void LoadLevelActor(CharacterActor* actor, const LevelActor* record) {
    if (!actor || !record) return;
    // The record's name has a fixed width and may fill it without a terminator, so the copy is one
    // byte longer and zeroed beforehand.
    char name[sizeof record->defName + 1] = {};
    std::memcpy(name, record->defName, sizeof record->defName);
    char path[PathSystem::kPathSize];
    DefinitionPath(name, path, sizeof path);
    // The figure stands where its record puts it (InitActors placed it there).
    ActorDefinition def;
    const bool found = ActorDef_Read(name, &def);
    SSASSERT(found, "%s", path);
    if (!found) return;
    actor->SetScale(def.scale);
    char model[16], texture[16];
    Names(def, model, texture);
    const int sound = AudioClc_FindAnimSound(def.soundID);
    actor->SetSoundID(sound);
    actor->SetEmitterId(sound == -1 ? 0 : AudioClc_NewEmitterId());
    SetupByType(actor, record->type, def.actorName, model, texture, def.defaultAnimation, record->pathIndex);
}

void LoadArrestActor(CharacterActor* actor, const char* defName, int32_t animation, const float* position,
                     const float* facing, const char* offsetType) {
    char path[PathSystem::kPathSize];
    DefinitionPath(defName, path, sizeof path);
    ActorDefinition def;
    const bool found = ActorDef_Read(defName, &def);
    SSASSERT(found, "%s", path);
    if (!found || !actor) return;
    // fps becomes frames per tick at 60 ticks a second: 30 gives 0.5. Without the key the actor
    // keeps the rate it has.
    if (def.hasFps) actor->SetAnimRate(def.fps / 60.0f);
    char model[16], texture[16];
    Names(def, model, texture);
    actor->Rotate(0.0f);
    actor->SetActiveRadius(10000.0f);
    actor->SetId(CharacterActor::kSequenceId);
    actor->SetPosition(position);
    actor->SetDirection(facing);
    actor->Setup(def.actorName, model, texture, true, nullptr, nullptr);
    const char kind = offsetType ? offsetType[0] : '\0';
    // Only the first letter counts, so "abs" and "absolute" mean the same; a null offsetType gives
    // the offset mode.
    actor->SetMotionMode(kind == 'a' || kind == 'A'   ? CharacterActor::kMotionAbsolute
                         : kind == 'd' || kind == 'D' ? CharacterActor::kMotionDelta
                                                      : CharacterActor::kMotionOffset);
    actor->SetAnimation(animation, 0.0f);
    actor->ClearGroundCache();
}

void LoadFrontEndActor(CharacterActor* actor, const char* defName, int32_t animation, const float* position,
                       const float* facing, const char* offsetType) {
    ActorDefinition def;
    if (!ActorDef_Read(defName, &def)) {
        SSASSERT(false, "actor's *.adf file does not exist -- go get one");
        return;
    }
    if (!actor) return;
    // The channels are made here; the other two loaders make none, so their callers must.
    actor->AllocateChannels("fe anim channel", 3, CLASS_CHARACTER);
    char model[16], texture[16];
    Names(def, model, texture);
    actor->Rotate(90.0f);
    actor->SetDirection(facing);
    actor->SetActiveRadius(1.0f);
    actor->SetId(0);
    actor->SetPosition(position);
    actor->Setup(def.actorName, model, texture, true, nullptr, nullptr);
    const char kind = offsetType ? offsetType[0] : '\0';
    // Unlike for arrest figures, everything but "a" or "A" means delta here. The rate below is
    // fixed at 10 frames a second and the definition's fps is not used.
    actor->SetMotionMode(kind == 'a' || kind == 'A' ? CharacterActor::kMotionAbsolute : CharacterActor::kMotionDelta);
    actor->SetAnimation(animation, 0.0f);
    actor->SetAnimRate(10.0f / 60.0f);
    actor->Rotate(90.0f);
    actor->Resume();
    actor->ClearGroundCache();
    actor->SetFrozen(true);
    actor->SetActive(true);
}

void SetupByType(CharacterActor* actor, int32_t type, const char* actorName, const char* model, const char* texture,
                 int32_t defaultAnimation, int32_t pathIndex) {
    CharacterActor::UpdateCallback update = nullptr;
    CharacterActor::WrapCallback wrap = nullptr;
    int32_t mode = CharacterActor::kMotionDelta;
    int32_t first = 10101;
    bool resume = true;
    switch (type) {
    case 1000: update = &PathWalker; break;
    case 1004: update = &Stroller; break;
    case 1006: mode = CharacterActor::kMotionOffset; first = 10402; break;
    case 1007: update = &Stroller1007; first = 10401; break;
    case 1008: update = &Stroller1008; first = 20408; break;
    case 1009: update = &PathWalker1009; first = 10404; break;
    case 1010: update = &StrollerBack10103; first = 10103; break;
    case 1011: update = &StrollerBack10103; first = 10105; break;
    case 10: mode = CharacterActor::kMotionAbsolute; first = defaultAnimation; break;
    case 11: mode = CharacterActor::kMotionOffset; first = defaultAnimation; break;
    // Types 20 and 21 get no Resume, so they wait until something else starts them and then hold
    // the last frame through the wrap callback.
    case 20: wrap = &HoldLastFrame; mode = CharacterActor::kMotionAbsolute; first = defaultAnimation; resume = false; break;
    case 21: wrap = &HoldLastFrame; mode = CharacterActor::kMotionOffset; first = defaultAnimation; resume = false; break;
    default:
        update = &Stroller;
        actorName = "BipedA";
        model = "Model1";
        texture = "Tex1.fsh";
        break;
    }
    actor->Setup(actorName, model, texture, true, wrap, update);
    actor->SetMotionMode(mode);
    actor->SetAnimation(first, 0.0f);
    if (resume) actor->Resume();
    if (type == 1000 || type == 1009) {
        // The walkers take the level's AI path of their record, from where they stand.
        actor->setPath(gGOBDatabase ? gGOBDatabase->GetPathData(pathIndex) : nullptr);
        // The path has to be set first: with a null path FollowFromHere does nothing and the
        // figure goes by GroundStep alone.
        FollowFromHere(actor);
    }
}

float ActorReactionRadius(const float* v) {
    const float speed = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    // Speeds below 10 count as 10, so the radius is never under 3.75; above that it grows with the
    // speed: 20 gives 7.5 and 40 gives 15. The vertical speed is left out.
    return (speed > 10.0f ? speed : 10.0f) / 40.0f * 15.0f;
}

void ActorFleeDirection(const CharacterActor* actor, const float* v, const float* carPosition, float* out) {
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Below a speed of 1 the velocity says little about a direction, and at 0 the division below
    // would fail, so the figure's own facing is used.
    if (speed < 1.0f) {
        float facing[3];
        actor->GetDirection(facing);
        // Reversed, in simulation coordinates.
        out[0] = -facing[0];
        out[1] = -facing[1];
        out[2] = facing[2];
    } else {
        const float n[3] = {v[0] / speed, v[1] / speed, v[2] / speed};
        // n x (0, 1, 0)
        out[0] = -n[2];
        out[1] = 0.0f;
        out[2] = n[0];
    }
    float position[3];
    actor->GetAnimatedPosition(position);
    const float toCar[3] = {carPosition[0] - position[0], carPosition[1] - position[1], carPosition[2] - position[2]};
    if (out[0] * toCar[0] + out[1] * toCar[1] + out[2] * toCar[2] > 0.0f)
        for (int k = 0; k < 3; ++k) out[k] = -out[k];
}
