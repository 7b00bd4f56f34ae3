/*
 * Serialises a particle layout into one byte buffer and supplies a demo layout with its matching
 * texture. ParticleFileBuild writes the counts, then the effects through PutEffect and the
 * emitters through PutEmitter, in list order, because records refer to one another by position.
 * The demo layout and the demo shape bank are tied together by the shape name "smok".
 */
#include "tools/datakit/lib/particles.h"

#include <cmath>

#include "tools/datakit/lib/shape.h"

namespace datakit {

namespace {

void PutPair(Bytes* out, const float* v) {
    PutF(out, v[0]);
    PutF(out, v[1]);
}

// The order of the writes is the record layout: 20 bytes of modes and times, 64 of pairs, 4 + 12 +
// 12 + 4 of motion and colour, and 8 of texture name make 124.
void PutEffect(Bytes* out, const ParticleEffectSpec& e) {
    Put32(out, e.lifetimeMode);
    PutF(out, e.lifetime);
    PutF(out, e.lifetimeVariance);
    Put32(out, 0);
    Put32(out, e.emissionMode);
    for (const float* pair : {e.onTime, e.offTime, e.width, e.height, e.startScale, e.endScale, e.startRotation, e.spin})
        PutPair(out, pair);
    PutF(out, e.inheritVelocity);
    // Pushed from the high byte down, so 0xB0787878 is stored as B0 78 78 78.
    for (uint32_t c : e.colour)
        for (int shift : {24, 16, 8, 0}) out->push_back(uint8_t(c >> shift));
    for (float a : e.acceleration) PutF(out, a);
    PutF(out, e.airFriction);
    PutName(out, e.texture, 8);
}

void PutEmitter(Bytes* out, const ParticleEmitterSpec& e) {
    PutName(out, e.name, 32);
    for (float p : e.position) PutF(out, p);
    Put32(out, e.direction);
    PutF(out, e.spawnRate);
    PutPair(out, e.offset);
    for (float a : e.coneAxis) PutF(out, a);
    PutF(out, e.coneAngle);
    PutF(out, e.speed);
    PutF(out, e.speedVariance);
    PutName(out, e.sound, 12);
    // An override changes the stored count alone; the index list below is still written in full.
    Put32(out, e.numEffectsField.value_or(uint32_t(e.effects.size())));
    Put32(out, uint32_t(e.children.size()));
    for (uint32_t i : e.effects) Put32(out, i);
    for (uint32_t i : e.children) Put32(out, i);
}

}  // namespace

Bytes ParticleFileBuild(const ParticleFileSpec& layout) {
    Bytes out;
    Put32(&out, layout.version);
    Put32(&out, layout.effectCountField.value_or(uint32_t(layout.effects.size())));
    Put32(&out, layout.emitterCountField.value_or(uint32_t(layout.emitters.size())));
    for (const ParticleEffectSpec& e : layout.effects) PutEffect(&out, e);
    for (const ParticleEmitterSpec& e : layout.emitters) PutEmitter(&out, e);
    // Cuts the finished bytes and never pads: a limit at or above the size changes nothing.
    if (layout.truncateTo && *layout.truncateTo < out.size()) out.resize(*layout.truncateTo);
    return out;
}

// Builds one effect and two emitters, 12 + 124 + 108 + 108 = 352 bytes when written, as both
// emitters carry a single index.
ParticleFileSpec DemoParticles() {
    ParticleEffectSpec smoke;
    smoke.lifetimeMode = 2;
    smoke.lifetime = 3.0f;
    smoke.lifetimeVariance = 1.0f;
    smoke.width[0] = smoke.height[0] = 2.0f;
    smoke.width[1] = smoke.height[1] = 3.0f;
    smoke.startScale[0] = 0.5f;
    smoke.startScale[1] = 0.7f;
    smoke.endScale[0] = 2.0f;
    smoke.endScale[1] = 2.5f;
    smoke.startRotation[0] = -180.0f;
    smoke.startRotation[1] = 180.0f;
    smoke.spin[0] = -30.0f;
    smoke.spin[1] = 30.0f;
    smoke.colour[0] = 0xB0787878u;
    smoke.colour[1] = 0x808C8C8Cu;
    smoke.colour[2] = 0x00A0A0A0u;
    smoke.acceleration[1] = 0.8f;
    smoke.airFriction = 0.5f;
    smoke.texture = "smok";

    ParticleEmitterSpec stack;
    stack.name = "smokeStack";
    stack.position[0] = 6.0f;
    stack.position[2] = 40.0f;
    stack.direction = 0;
    stack.spawnRate = 8.0f;
    stack.offset[1] = 0.3f;
    stack.coneAngle = 0.1f;
    stack.speed = 1.5f;
    stack.speedVariance = 0.5f;
    stack.effects = {0};
    // Starts as a full copy, so a later change to stack's shared values reaches both; the effect
    // list has to be cleared because it is copied too.
    ParticleEmitterSpec second = stack;
    second.name = "smokeStack2";
    second.position[0] = -6.0f;
    second.position[2] = 70.0f;
    second.effects.clear();
    second.children = {0};

    ParticleFileSpec layout;
    layout.effects = {smoke};
    // The 0 in second.children is stack's place in this list, so stack must stay first.
    layout.emitters = {stack, second};
    return layout;
}

bool DemoParticleShapes(Bytes* out, std::string* error) {
    ShapeSpec puff;
    puff.name = "smok";
    puff.type = 0x7D;
    puff.width = puff.height = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The centre of a 32-pixel row lies between pixels 15 and 16, hence 15.5.
            const float dx = (float(x) - 15.5f) / 16.0f, dy = (float(y) - 15.5f) / 16.0f;
            const float r = std::sqrt(dx * dx + dy * dy);
            // Without the cut at 1 the square would grow again outside the circle: a corner has r
            // of about 1.37 and would get alpha 34 instead of 0.
            const float a = r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r);
            // blue, green, red, alpha
            for (int c = 0; c < 3; ++c) puff.pixels.push_back(255);
            puff.pixels.push_back(uint8_t(a * 255.0f));
        }
    return ShapeBankBuild({puff}, ShapeBankOptions{}, out, error);
}

}  // namespace datakit
