/*
 * Builds a small demo set of car particle data in memory and writes it as four files into one
 * folder. Round sprites are drawn texel by texel and packed into two shape banks, while effects
 * and emitters go into the particle file and per-emitter settings into an ini file. The parts are
 * tied together by four-letter shape names, by emitter names shared between the particle file and
 * the ini sections, and by the position of an effect in its list. Renaming or reordering one part
 * therefore means changing the others with it.
 */
#include "tools/datakit/lib/carfx.h"

#include <cmath>

#include "tools/datakit/lib/shape.h"

namespace datakit {

namespace {

// A round sprite of colour (blue, green, red) whose alpha falls off with the power.
ShapeSpec Blob(const char* name, uint8_t b, uint8_t g, uint8_t r, float power) {
    ShapeSpec s;
    s.name = name;
    s.type = 0x7D;
    s.width = s.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The centre lies between texels 7 and 8, so the sprite is symmetric. At x 7, y 7 the
            // distance is about 0.09, and at a corner about 1.33.
            const float dx = (float(x) - 7.5f) / 8.0f, dy = (float(y) - 7.5f) / 8.0f;
            const float d = std::sqrt(dx * dx + dy * dy);
            // The cut at 1 also keeps the base of the power from going negative, which with the
            // broken powers used below would give no number to convert to a byte.
            const float a = d >= 1.0f ? 0.0f : std::pow(1.0f - d, power);
            s.pixels.push_back(b);
            s.pixels.push_back(g);
            s.pixels.push_back(r);
            s.pixels.push_back(uint8_t(a * 255.0f));
        }
    return s;
}

// `effect` is an index into the effects list of the file the record ends up in; nothing checks it
// here.
ParticleEmitterSpec Record(const char* name, float rate, float speed, uint32_t effect) {
    ParticleEmitterSpec e;
    e.name = name;
    e.direction = 0;
    e.spawnRate = rate;
    e.speed = speed;
    e.speedVariance = 0.3f;
    e.coneAngle = 0.05f;
    e.effects = {effect};
    return e;
}

}  // namespace

ParticleFileSpec DemoCarParticles() {
    ParticleEffectSpec smoke;
    smoke.lifetime = 1.5f;
    smoke.width[0] = smoke.height[0] = 1.0f;
    smoke.startScale[0] = 1.0f;
    smoke.endScale[0] = 3.0f;
    smoke.spin[0] = 60.0f;
    smoke.colour[0] = 0xA0B0B0B0u;
    smoke.colour[2] = 0x00C8C8C8u;
    smoke.acceleration[1] = 0.6f;
    smoke.airFriction = 0.6f;
    smoke.texture = "smok";

    // Dirt starts as a copy of smoke, so size, spin, start scale and air friction carry over, and
    // a change to those above changes dirt too.
    ParticleEffectSpec dirt = smoke;
    dirt.lifetime = 1.0f;
    dirt.endScale[0] = 2.0f;
    dirt.colour[0] = 0xC0604830u;
    dirt.colour[2] = 0x00806040u;
    dirt.acceleration[1] = -6.0f;
    dirt.texture = "dirt";

    ParticleEffectSpec sparks;
    sparks.lifetime = 0.5f;
    sparks.width[0] = sparks.height[0] = 0.15f;
    sparks.colour[0] = 0xFFFFE080u;
    sparks.colour[2] = 0x40FF6000u;
    sparks.acceleration[1] = -9.0f;
    sparks.texture = "sprk";

    ParticleFileSpec file;
    // The records below name these by position: 0 is smoke, 1 dirt, 2 sparks. Water shares the
    // dirt effect and exhaust the smoke effect, so new effects belong at the end.
    file.effects = {smoke, dirt, sparks};
    file.emitters = {Record("emitter_smoke", 30.0f, 1.0f, 0), Record("emitter_dirt", 60.0f, 3.0f, 1),
                     Record("emitter_sparks", 120.0f, 6.0f, 2), Record("emitter_water", 60.0f, 3.0f, 1),
                     Record("emitter_exhaust", 15.0f, 0.5f, 0)};
    return file;
}

std::vector<IniSection> DemoCarFxIni() {
    return {
        {"emitter_dirt", {{"art", "dirt"}, {"speedY", "1.5"}, {"speedZ", "2"}, {"speedX", "0.5"}, {"growth", "1.2"}}},
        {"emitter_sparks",
         {{"art", "sprk"}, {"number", "6"}, {"speedY", "2"}, {"speedZ", "6"}, {"speedX", "2"}, {"gravity", "-0.3"},
          {"streaky", "1"}, {"drag", "0.97"}}},
        {"emitter_smoke",
         {{"art", "smok"}, {"speedY", "0.8"}, {"speedZ", "0.5"}, {"rotation", "0.01"}, {"growth", "1.4"},
          {"drag", "0.96"}, {"c_variance", "[0,20,20,20]"}}},
        {"emitter_water",
         {{"art", "dirt"}, {"c_start", "[160,150,170,200]"}, {"c_end", "[0,180,190,220]"}, {"speedY", "2"},
          {"splatterArt", "spla"}, {"numSplatters", "2"}, {"splatterLife", "60"}, {"splatterMaxSize", "0.2"},
          {"splatterVariance", "0.1"}, {"splatterARGB", "[200,200,210,230]"}, {"splatterRandom", "0.5"},
          {"splatterMaxPerPlayer", "6"}}},
        {"emitter_exhaust", {{"art", "smok"}, {"size", "0.2"}, {"growth", "0.8"}, {"c_start", "[60,90,90,90]"}}},
    };
}

bool DemoCarParticleShapes(Bytes* particle, Bytes* carfx, std::string* error) {
    // The power shapes the edge: halfway out, 2.0 leaves a quarter of the alpha, while 0.5 still
    // leaves about 0.71.
    return ShapeBankBuild({Blob("smok", 255, 255, 255, 2.0f), Blob("dirt", 255, 255, 255, 1.0f)}, ShapeBankOptions{},
                          particle, error) &&
           ShapeBankBuild({Blob("sprk", 255, 255, 255, 0.5f), Blob("spla", 255, 255, 255, 1.5f)}, ShapeBankOptions{},
                          carfx, error);
}

bool WriteCarParticleData(const std::string& folder, std::string* error) {
    // Both banks are built before the first write, so a failed build leaves the folder untouched;
    // a failed write leaves the files before it in place.
    Bytes particle, carfx;
    return DemoCarParticleShapes(&particle, &carfx, error) && WriteFile(folder + "/particle.fsh", particle, error) &&
           WriteFile(folder + "/carfx.fsh", carfx, error) &&
           WriteFile(folder + "/particle.mpb", ParticleFileBuild(DemoCarParticles()), error) &&
           IniWriteFile(folder + "/carfx.ini", DemoCarFxIni(), error);
}

}  // namespace datakit
