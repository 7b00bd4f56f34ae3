// The track's settings files: the table of tracks (Tracks.ini), a level's drive (drvpath.ini)
// and lighting (lighting.ini), and a compartment's light glows (lightglow.dat).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

// One "track%d" section; an empty optional leaves its key out.
struct TrackRecord {
    int section = 0;
    std::string name;
    std::string displayName = "kEnum0";
    int id = 0;
    std::optional<int> loop = 1;
    std::optional<int> prices[4] = {1000, 1000, 1000, 1000};
    std::string description = "kEnum0";
    std::optional<float> length = 1000.0f;
};
std::vector<IniSection> TracksIni(const std::vector<TrackRecord>& tracks);
// Twelve looped tracks "track00".."track11" with ids 0..11, every direction free.
std::vector<TrackRecord> DemoTracks();

// A drive of `count` compartments; compartment n has the id ids[n] (n when ids is shorter).
// `extra` sections follow ([Tree%dEvent%d], [PlayerCop%d], [effects%d]).
std::vector<IniSection> DrivePathIni(int count, const std::vector<int>& ids,
                                     const std::vector<IniSection>& extra = {});

// lighting.ini: [TrackGlows] and [TrackShadow] with the given values, [SunGlow] when size > 0.
struct Lighting {
    float glowDistScale = 0.0f, glowFadeScale = 10.0f, glowScale = 50.0f;
    float glowDistScale2 = 0.5f, glowFadeScale2 = 6.0f, glowScale2 = 50.0f;
    float shadow[4] = {0, 0, 0, 0};
    float sunSize = 0.0f;
    float sun[3] = {1, 1, 1};
    // The world lights: [ambientsky], [ambientground], [sun] (colour, position and the cars' light
    // position) and [shadowcolour]; colours 0..255.
    int ambientSky[3] = {150, 160, 180};
    int ambientGround[3] = {70, 65, 60};
    int sunColour[3] = {255, 245, 225};
    float sunPosition[3] = {-300.0f, 900.0f, 600.0f};
    float carPosition[3] = {0.3f, 1.0f, -0.5f};
    int shadowColour[4] = {0, 0, 0, 128};
};
std::vector<IniSection> LightingIni(const Lighting& lighting);

// startpositions.ini: [Header] Startpositions and a [Startposition%d] per entry, z as the game
// keeps it (the reader negates it back). An entry without orientation leaves those keys out.
struct StartPositionRec {
    float position[3] = {};
    std::optional<std::vector<float>> orientation = std::vector<float>{0, 0, 0, 1};  // x, y, z, w
};
std::vector<IniSection> StartPositionsIni(const std::vector<StartPositionRec>& entries,
                                          std::optional<int> count = 8);
// How far down the road the demo grid's rearmost car stands: the chase camera, 7 m behind the
// car, still has road under it there.
inline constexpr float kDemoGridBack = 11.0f;
// Eight entries facing +z. Entries 0 to 3 (a race of four, the player last) stand two abreast in
// two rows 6 m apart, 3 and 9 m ahead of the rearmost place; entries 4 to 7, which a race of
// eight adds, stand one ahead of them and three in the middle between the columns, entry 7 (the
// player of a race of eight) the rearmost.
std::vector<StartPositionRec> DemoStartPositions();

// lightglow.dat: the glow instances and the lights, each showing its instance at its position
// (render coordinates) with a square quad of the instance's size around the light in the
// quad's own x-z plane; the file keeps a quad's two triangles with the third and fourth
// corners swapped, as the game reads them.
struct LightGlowInstanceRec {
    uint8_t rgb[3] = {255, 255, 255};
    uint8_t transparency = 0;  // alpha = 255 - transparency
    float blink = 0.0f;        // seconds; 0 steady
    float size = 1.0f;
    uint32_t shape = 0;
};
struct LightGlowLight {
    float position[3];
    uint32_t instance = 0;
};
Bytes WriteLightGlowData(const std::vector<LightGlowInstanceRec>& instances, const std::vector<LightGlowLight>& lights);
// That many white, steady instances of size 1 and shape 0.
Bytes WriteLightGlowData(int instances, const std::vector<LightGlowLight>& lights);

}  // namespace datakit
