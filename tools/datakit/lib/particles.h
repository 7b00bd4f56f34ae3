// The particle file "particle.mpb" (version 7): a 12-byte header (version, E, N), E effect
// records of 124 bytes, then N emitter records of 104 + 4 (n + m) bytes, each followed by its n
// effect record indices and m child emitter indices. Colours are stored alpha, red, green, blue.
// Also the demo level's smoke: its file and its shape bank "particle.fsh".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

struct ParticleEffectSpec {
    uint32_t lifetimeMode = 1;  // 1 fixed, 2 with variance
    float lifetime = 1.0f;
    float lifetimeVariance = 0.0f;
    uint32_t emissionMode = 0;
    float onTime[2] = {1, 1}, offTime[2] = {1, 1};
    float width[2] = {1, 1}, height[2] = {1, 1};  // full sizes
    float startScale[2] = {1, 1}, endScale[2] = {1, 1};
    float startRotation[2] = {0, 0};  // degrees
    float spin[2] = {0, 0};  // degrees per second
    float inheritVelocity = 0.0f;
    uint32_t colour[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // ARGB
    float acceleration[3] = {0, 0, 0};
    float airFriction = 0.0f;  // per second
    std::string texture;  // shape name, empty: untextured
};

struct ParticleEmitterSpec {
    std::string name;
    float position[3] = {0, 0, 0};
    uint32_t direction = 1;  // 0 cone, 1 sphere, else box
    float spawnRate = 10.0f;
    float offset[2] = {0, 0};
    float coneAxis[3] = {0, 1, 0};
    float coneAngle = 0.0f;  // revolutions
    float speed = 1.0f, speedVariance = 0.0f;
    std::string sound;
    std::vector<uint32_t> effects;  // effect record indices
    std::vector<uint32_t> children;  // emitter record positions
    std::optional<uint32_t> numEffectsField;  // a count field that lies
};

struct ParticleFileSpec {
    uint32_t version = 7;
    std::vector<ParticleEffectSpec> effects;
    std::vector<ParticleEmitterSpec> emitters;
    std::optional<uint32_t> effectCountField, emitterCountField;
    std::optional<size_t> truncateTo;
};

Bytes ParticleFileBuild(const ParticleFileSpec& layout);
// A rising grey smoke, two stacks beside the demo road: the second names the first as its child.
ParticleFileSpec DemoParticles();
// "smok": a soft round puff.
bool DemoParticleShapes(Bytes* out, std::string* error);

}  // namespace datakit
