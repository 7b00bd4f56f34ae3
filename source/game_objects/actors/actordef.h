// Actor definitions ("<actor data>ActorDef\<name>.adf", section "actor") and the actor types: the
// loaders of arrest-sequence and front-end figures, the set-up of a level figure by its type and
// the behaviour callbacks that make figures turn away from the player's car.
#pragma once

#include <cstdint>

class CharacterActor;
struct LevelActor;

struct ActorDefinition {
    char actorName[32] = {};
    int32_t modelNumber = 0;
    int32_t textureNumber = 0;
    float fps = 0.0f;
    bool hasFps = false;
    float scale = 1.0f;
    int32_t soundID = 0;
    int32_t defaultAnimation = 0;
};

// False when the file does not exist.
bool ActorDef_Read(const char* name, ActorDefinition* out);

// A figure of the level's actor records, its angle, radius, number and position already taken
// from the record: its definition, its sound and the set-up of its actor type. The figure stands
// at a fixed spot until its type moves it.
void LoadLevelActor(CharacterActor* actor, const LevelActor* record);
// offsetType: "a"/"A" absolute, "d"/"D" delta, anything else offset.
void LoadArrestActor(CharacterActor* actor, const char* defName, int32_t animation, const float* position,
                     const float* facing, const char* offsetType);
// A missing definition leaves the figure without model and animation.
void LoadFrontEndActor(CharacterActor* actor, const char* defName, int32_t animation, const float* position,
                       const float* facing, const char* offsetType);
// Setup, callbacks, motion mode and first animation by the actor type; the walkers (1000, 1009)
// follow the level's AI path of that index (none when out of range) from where they stand.
void SetupByType(CharacterActor* actor, int32_t type, const char* actorName, const char* model, const char* texture,
                 int32_t defaultAnimation, int32_t pathIndex = -1);

// Behaviour helpers: the reaction radius for a car velocity, and whether a distance makes the
// car near (r > d) or far (d > 2r).
float ActorReactionRadius(const float* carVelocity);
// The facing (simulation coordinates) a figure takes to flee from a car.
void ActorFleeDirection(const CharacterActor* actor, const float* carVelocity, const float* carPosition, float* out);
