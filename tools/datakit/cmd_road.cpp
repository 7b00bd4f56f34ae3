// The demo road's compartments, and a look at the ground of one through the game's own code.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "pc/tarn/big.h"
#include "source/utilities/text/textids.h"
#include "tools/datakit/commands.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/course.h"
#include "tools/datakit/lib/democheckpoints.h"
#include "tools/datakit/lib/gobsection.h"
#include "tools/datakit/lib/levelsection.h"
#include "tools/datakit/lib/meshsim.h"
#include "tools/datakit/lib/speechdemoplaces.h"
#include "tools/datakit/lib/trackfiles.h"
#include "tools/datakit/lib/trackmodel.h"

namespace datakit {

namespace {

const float kPi = 3.14159265f;

// A demo track: its course, cut into compartments of equal length, and where the level's places
// lie along it (distances along the course).
struct DemoTrack {
    Course course;
    int count;
    std::vector<float> arrests, copSpawns, roadblocks;
    float finish;
    float fogStep;  // the fog's density grows by this much a compartment
    // The drive path's slices, this far apart (none when 0), and the speed traps on it, each an
    // entry and an exit distance.
    float sliceStep = 0.0f;
    std::vector<std::pair<float, float>> speedTraps = {};
    int number = 0;  // the demo track's number: its named places
    // Checkpoints after the start (distances along the course), each worth checkpointSeconds.
    std::vector<float> checkpoints = {};
    int checkpointSeconds = 20;
    float Compartment() const { return course.Length() / float(count); }
    int SliceAt(float s) const { return int(s / sliceStep + 0.5f); }
};

// The straight demo road of `count` compartments of 40 m; its finish 20 m before the end of the
// 8 compartments of the demo.
DemoTrack StraightTrack(int count) {
    const float length = 40.0f * float(count);
    DemoTrack track{Course::Straight(length), count, {60.0f, 180.0f}, {90.0f, 200.0f}, {120.0f, 240.0f},
                    300.0f, 0.002f, 10.0f, {}};
    // A speed trap and two checkpoints, where the road is long enough for them.
    if (length >= 240.0f) track.speedTraps = {{100.0f, 200.0f}};
    track.checkpoints = {length * 0.34f, length * 0.68f};
    return track;
}

// The demo circuit: 160 m straights joined by bends of 40 m radius, about 571 m a lap in 14
// compartments. The start line lies just ahead of the grid; the patrol cops and the roadblocks
// wait on the two straights.
DemoTrack CircuitTrack() {
    DemoTrack track{Course::Circuit(160.0f, 40.0f), 14, {60.0f, 320.0f}, {90.0f, 340.0f}, {120.0f, 380.0f}, 76.0f,
                    0.0f, 10.0f, {{20.0f, 140.0f}}};
    track.number = 1;
    track.checkpoints = {140.0f, 365.0f};
    return track;
}

// The pursuit road: 2 km of straight road, point to point, in 25 compartments of 80 m, with a
// drive path sliced every 10 m. Two speed traps, patrol places every 160 m, four roadblock places
// and an arrest point in each compartment give the police room for a whole pursuit; the finish
// lies 20 m before the road's end. A patrol car is placed out of the player's sight (350 m) and
// gives up on a place the player has not come near within seconds, so the places lie close
// enough for one of them to be reached in time.
DemoTrack PursuitTrack() {
    DemoTrack track{Course::Straight(2000.0f),
                    25,
                    {},
                    {},
                    {520.0f, 900.0f, 1300.0f, 1700.0f},
                    1980.0f,
                    0.0f,
                    10.0f,
                    {{150.0f, 250.0f}, {1000.0f, 1100.0f}}};
    for (int n = 0; n < track.count; ++n) track.arrests.push_back(40.0f + 80.0f * float(n));
    for (float s = 220.0f; s < track.finish; s += 160.0f) track.copSpawns.push_back(s);
    track.number = 2;
    track.checkpoints = {500.0f, 1000.0f, 1500.0f};
    return track;
}

// The long pursuit road: 7.2 km of straight road, point to point, in 45 compartments of 160 m,
// laid out as the pursuit road is, with a speed trap every 1.6 km after the first: room for one
// chase after another, with the escapes and grace periods between them.
DemoTrack LongPursuitTrack() {
    DemoTrack track{Course::Straight(7200.0f), 45, {}, {}, {}, 7180.0f, 0.0f, 10.0f, {{150.0f, 250.0f}}};
    for (float s = 1000.0f; s < 6000.0f; s += 1600.0f) track.speedTraps.push_back({s, s + 100.0f});
    for (int n = 0; n < track.count; ++n) track.arrests.push_back(80.0f + 160.0f * float(n));
    for (float s = 220.0f; s < track.finish; s += 160.0f) track.copSpawns.push_back(s);
    for (float s = 520.0f; s < track.finish - 200.0f; s += 400.0f) track.roadblocks.push_back(s);
    track.number = 3;
    track.checkpoints = {1200.0f, 2400.0f, 3600.0f, 4800.0f, 6000.0f};
    track.checkpointSeconds = 30;
    return track;
}

// Compartment n of the track: its stations every 10 m (5 m in the bends), with a band of surface
// 2 across its third piece.
std::vector<CoursePlace> Stations(const DemoTrack& track, int n) {
    std::vector<CoursePlace> stations;
    const float len = track.Compartment();
    for (float s : track.course.Stations(len * float(n), len * float(n + 1), track.course.Closed() ? 5.0f : 10.0f))
        stations.push_back(track.course.At(s));
    return stations;
}

MeshSim RoadCompartment(const std::vector<CoursePlace>& stations) {
    std::vector<std::pair<float, float>> points, sides;
    for (const CoursePlace& p : stations) {
        points.push_back({p.x, p.z});
        sides.push_back({p.dz, -p.dx});
    }
    MeshSim mesh = BuildRoad(points, 12.0f, 0.0f, 1, 10.0f, &sides);
    mesh.quads[2].surface = 2;
    // A verge of ground beyond each wall, walled on its far side: a car pressed into the wall
    // still has ground under it.
    const MeshSim verge = BuildRoad(points, 20.0f, 0.0f, 1, 10.0f, &sides);
    const size_t road = mesh.quads.size();
    for (size_t i = 0; i < road; ++i)
        for (int side = 0; side < 2; ++side) {
            MeshQuad q = verge.quads[i];
            const MeshQuad& inner = mesh.quads[i];
            // Left verge: the road's left edge (corners 3, 0) becomes its right; right verge the reverse.
            if (side == 0) {
                std::copy(inner.vert[0], inner.vert[0] + 3, q.vert[1]);
                std::copy(inner.vert[3], inner.vert[3] + 3, q.vert[2]);
                q.wall[1] = 0;
            } else {
                std::copy(inner.vert[1], inner.vert[1] + 3, q.vert[0]);
                std::copy(inner.vert[2], inner.vert[2] + 3, q.vert[3]);
                q.wall[3] = 0;
            }
            mesh.quads.push_back(q);
        }
    mesh.BuildGrid(10.0f);
    return mesh;
}

// The level's objects: a parking meter, a sign and a steel drum at the roadside of the first
// compartment, the police helicopter with its barrels, two spike strips, the sun low ahead, two
// roadblock places, two figures walking their paths, and the finish line. Each object is drawn by
// the level model of its name, a box of its size and colour (ARGB), and stands `x` to the right
// of the course `s` along it.
struct DemoBoom {
    const char* name;
    float mass, half[3], x, s;
    float y;
    uint32_t colour;
};
const DemoBoom kDemoBooms[] = {
    {"meter", 60.0f, {0.35f, 0.45f, 0.35f}, -5.5f, 12.0f, 2.0f, 0xFFFF8000},
    {"sign", 40.0f, {0.6f, 1.0f, 0.1f}, 5.3f, 20.0f, 2.0f, 0xFFF0E010},
    {"steeldrum", 80.0f, {0.4f, 0.5f, 0.4f}, -5.5f, 30.0f, 2.0f, 0xFF00D0D0},
    // The police helicopter, its rotors and its barrels, parked out of the way until a chase
    // calls it in; the rotors follow their helicopter.
    {"helicopter", 2000.0f, {1.2f, 1.5f, 5.0f}, -40.0f, 80.0f, 30.0f, 0xFF202060},
    {"blades_main", 50.0f, {5.0f, 0.1f, 5.0f}, -40.0f, 80.0f, 32.0f, 0xFF404040},
    {"blades_tail", 10.0f, {0.1f, 1.0f, 1.0f}, -40.0f, 86.0f, 31.0f, 0xFF404040},
    {"Tbarrel1", 250.0f, {0.6f, 0.8f, 0.6f}, -44.0f, 70.0f, 30.0f, 0xFFFFC800},
    {"Tbarrel2", 250.0f, {0.6f, 0.8f, 0.6f}, -44.0f, 72.0f, 30.0f, 0xFFFFC800},
    {"Tbarrel3", 250.0f, {0.6f, 0.8f, 0.6f}, -44.0f, 74.0f, 30.0f, 0xFFFFC800},
    {"Tbarrel4", 250.0f, {0.6f, 0.8f, 0.6f}, -44.0f, 76.0f, 30.0f, 0xFFFFC800},
    {"Tbarrel5", 250.0f, {0.6f, 0.8f, 0.6f}, -44.0f, 78.0f, 30.0f, 0xFFFFC800},
    // The spike strips, stowed beside the road until a roadblock lays one out.
    {"spikestrip1", 30.0f, {2.5f, 0.05f, 0.3f}, -30.0f, 100.0f, 0.5f, 0xFF303030},
    {"spikestrip2", 30.0f, {2.5f, 0.05f, 0.3f}, -30.0f, 104.0f, 0.5f, 0xFF303030}};

// A locator `x` to the right of the course `s` along it, in the render frame (z negated), facing
// along the course and turned `turn` further.
LevelLocatorRec Locator(const Course& course, float s, float x, float turn = 0.0f) {
    LevelLocatorRec locator;
    const CoursePlace place = course.At(s, x);
    locator.position[0] = place.x;
    locator.position[2] = -place.z;
    course.Orientation(s, turn, locator.orientation);
    return locator;
}

// The drive path (path type 20): a slice every sliceStep along the road's centre, in the
// render frame.
GobPathRec DrivePath(const DemoTrack& track, std::vector<float>* verts) {
    GobPathRec path;
    path.type = 20;
    path.closed = track.course.Closed() ? 1 : 0;
    const int slices = int(track.course.Length() / track.sliceStep) + (track.course.Closed() ? 0 : 1);
    for (int i = 0; i < slices; ++i) {
        const CoursePlace place = track.course.At(track.sliceStep * float(i));
        verts->insert(verts->end(), {place.x, 0.0f, -place.z});
    }
    path.vertNum = slices;
    return path;
}

// The demo's light: the sun's glow warm and without blue, so that even over the sky its core
// stays short of pure white, and no wider than the room between the HUD's corners.
Lighting DemoLighting() {
    Lighting lighting;
    lighting.sunSize = 600.0f;
    lighting.sun[1] = 0.85f;
    lighting.sun[2] = 0.0f;
    return lighting;
}

// The speed traps as the race reads them: entry and exit slice of each trap, in pairs.
bool WriteSpeedTraps(const DemoTrack& track, const std::string& file, std::string* error) {
    std::string text;
    for (const auto& trap : track.speedTraps)
        text += std::to_string(track.SliceAt(trap.first)) + " " + std::to_string(track.SliceAt(trap.second)) + "\n";
    return WriteFile(file, text.data(), text.size(), error);
}

Bytes DemoLevel(const DemoTrack& track) {
    const Course& course = track.course;
    GobSection gob;
    for (const DemoBoom& b : kDemoBooms) {
        GobSection::Newton n(b.name);
        n.mass = b.mass;
        n.anchoring = 1.0f;
        for (int i = 0; i < 3; ++i) n.halfExtents[i] = b.half[i];
        n.radius = std::sqrt(b.half[0] * b.half[0] + b.half[1] * b.half[1] + b.half[2] * b.half[2]);
        GobHubRec hub;
        hub.newton = int32_t(gob.newtons.size());
        hub.render = int32_t(gob.renders.size());
        gob.renders.push_back({b.name});
        GobInstanceRec instance;
        instance.gob = int32_t(gob.hubs.size());
        const CoursePlace place = course.At(b.s, b.x);
        instance.position[0] = place.x;
        instance.position[1] = b.y;
        instance.position[2] = -place.z;  // the render frame
        gob.newtons.push_back(n);
        gob.hubs.push_back(hub);
        gob.instances.push_back(instance);
    }
    LevelSection level;
    LevelLocatorRec sun;
    for (int k = 0; k < 3; ++k) sun.position[k] = kSunPosition[k];  // where the sky paints it
    level.locators[4].push_back(sun);
    // The start grid: 24 places two abreast, 6 m apart, from 11 m to 77 m down the road. The grid
    // ranks them from the back; startpositions.ini places the first eight grid entries on the
    // eight rearmost, so the entries past them take the places ahead, rank by rank.
    for (int place = 0; place < 24; ++place)
        level.locators[0].push_back(
            Locator(course, kDemoGridBack + 6.0f * float(place / 2), place % 2 ? 2.5f : -2.5f));
    // Where an arrested driver is walked through the arrest: points on the road.
    for (float s : track.arrests) level.locators[2].push_back(Locator(course, s, 0.0f));
    // Where patrol cops wait: the road's right edge, clear of the right lane, facing down the road.
    for (float s : track.copSpawns) level.locators[1].push_back(Locator(course, s, 5.0f));
    // Roadblock places on the road, each turned a quarter so the line of cars crosses it.
    for (float s : track.roadblocks) level.locators[3].push_back(Locator(course, s, 0.0f, -kPi / 2));
    // Two figures walking rounds at the road's edges ahead of the grid, each along a looping path
    // of its own (type 1000 walks, runs from a near car and walks on; 1009 only turns away).
    // Paths lie in the render frame, z negated; the spline starts and ends on the second point.
    for (int i = 0; i < 2; ++i) {
        const float x0 = i == 0 ? -5.0f : 5.0f, x1 = i == 0 ? -3.5f : 3.5f, s0 = 35.0f + 5.0f * float(i);
        const float round[][2] = {{x0, s0},      {x0, s0 + 8},  {x0, s0 + 16}, {x0, s0 + 24}, {x1, s0 + 24},
                                  {x1, s0 + 16}, {x1, s0 + 8},  {x1, s0},      {x0, s0},      {x0, s0 + 8}};
        GobPathRec path;
        path.vertNum = int32_t(sizeof round / sizeof round[0]);
        path.word24 = 1;  // loops
        for (const auto& p : round) {
            const CoursePlace place = course.At(p[1], p[0]);
            gob.verts.insert(gob.verts.end(), {place.x, 0.0f, -place.z});
        }
        gob.paths.push_back(path);
        LevelActorRec actor;
        actor.number = i + 1;
        actor.type = i == 0 ? 1000 : 1009;
        actor.pathIndex = i;
        actor.activeRadius = 50.0f;
        actor.defName = "Pedestrian";
        const CoursePlace start = course.At(s0 + 8.0f, x0);
        actor.position[0] = start.x;
        actor.position[2] = -start.z;
        level.actors.push_back(actor);
    }
    // The finish of the course (on a circuit the line each lap ends at); the start line's strip
    // lies there.
    level.locators[5].push_back(Locator(course, track.finish, 0.0f));
    // The named places the police radio reports, in the render frame.
    for (const DemoPlace& p : DemoPlacesOf(track.number)) {
        const CoursePlace place = course.At(p.s);
        level.landmarks.push_back({{place.x, 0.0f, -place.z}, p.radius, p.id});
    }
    if (track.sliceStep > 0.0f) gob.paths.push_back(DrivePath(track, &gob.verts));
    gob.tail = WriteLevelSection(level);
    return WriteGobSection(gob);
}

// The track's compartments, drive, lighting, start grid, level and level models into `folder`
// and its level folder `levelName`.
int WriteDemoTrack(const DemoTrack& track, const std::string& folder, const std::string& levelName) {
    // Compartment n of the drive has the id n + 1 (id 0 marks a slot outside the drive); each
    // has a lamp at the roadside, and the fog may thicken along the road.
    std::vector<int> ids;
    std::vector<IniSection> effects = {{"Tree-1Event-1", {{"startNode", "0"}}}};
    std::string error;
    for (int n = 0; n < track.count; ++n) {
        ids.push_back(n + 1);
        const std::vector<CoursePlace> stations = Stations(track, n);
        char name[32];
        std::snprintf(name, sizeof(name), "/comp%02d.viv", n + 1);
        // A warm lamp on each side, in the render frame; the right one blinks.
        // Orange (no blue): added to the pale sky behind them, they stay short of white.
        LightGlowInstanceRec lamp, blinker;
        lamp.rgb[1] = 160;
        lamp.rgb[2] = 0;
        lamp.transparency = 40;
        lamp.size = 1.5f;
        blinker = lamp;
        blinker.blink = 0.5f;
        const float middle = track.Compartment() * (float(n) + 0.5f);
        const CoursePlace left = track.course.At(middle, -7.0f), right = track.course.At(middle, 7.0f);
        const Bytes glows =
            WriteLightGlowData({lamp, blinker}, {{{left.x, 4.0f, -left.z}, 0}, {{right.x, 4.0f, -right.z}, 1}});
        const Bytes mesh = WriteMeshSim(RoadCompartment(stations));
        if (!BigWriteFile(folder + name, {{"mesh.sim", mesh}, {"lightglow.dat", glows}}, BigOptions{}, &error)) {
            std::fprintf(stderr, "datakit road: %s\n", error.c_str());
            return 1;
        }
        std::snprintf(name, sizeof(name), "/comp%02d.o", n + 1);
        Bytes model;
        if (!CompartmentModelFile(CompartmentModel("comp" + std::to_string(n + 1), stations, track.course.Closed()), &model, &error) ||
            !WriteFile(folder + name, model, &error)) {
            std::fprintf(stderr, "datakit road: %s\n", error.c_str());
            return 1;
        }
        char density[16];
        std::snprintf(density, sizeof(density), "%g", 0.002 + double(track.fogStep) * n);
        // The fog takes the sky's colour at the horizon, so the far road fades into it.
        effects.push_back({"effects" + std::to_string(n),
                           {{"sunFogDensity", density}, {"sunFogColorR", "168"}, {"sunFogColorG", "196"},
                            {"sunFogColorB", "230"}}});
    }
    Bytes persist;
    if (!PersistArchiveBuild(&persist, &error) || !WriteFile(folder + "/persist.viv", persist, &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    // The game keeps the banks it converted from the archive beside it and reads them before the
    // archive: the old ones would show the old shapes.
    for (const char* cache : {"track.cfs", "sky.cfs", "sun.cfs", "lightglows.cfs"}) std::remove((folder + "/" + cache).c_str());
    const std::string level = folder + "/" + levelName + "/";
    if (!IniWriteFile(level + "drvpath.ini", DrivePathIni(track.count, ids, effects), &error) ||
        !IniWriteFile(level + "lighting.ini", LightingIni(DemoLighting()), &error) ||
        !IniWriteFile(level + "startpositions.ini", StartPositionsIni(DemoStartPositions()), &error) ||
        !WriteFile(level + "level.dat", DemoLevel(track), &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    // The race finds a track's speed traps by the track's folder name, id (the number the folder
    // "trackNN" carries) and direction.
    if (!track.speedTraps.empty()) {
        const std::string name = folder.substr(folder.find_last_of('/') + 1);
        const int id = name.size() > 5 ? std::atoi(name.c_str() + 5) : 0;
        const std::string traps = folder + "/../criticalRaceSections/" + name + "_" + std::to_string(id) +
                                  "_0/criticalRaceSections.txt";
        if (!WriteSpeedTraps(track, traps, &error)) {
            std::fprintf(stderr, "datakit road: %s\n", error.c_str());
            return 1;
        }
    }
    if (!track.checkpoints.empty() &&
        !WriteDemoCheckpoints(track.course, track.finish, track.checkpoints, track.checkpointSeconds, level, &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    std::vector<ModelSpec> props;
    for (const DemoBoom& b : kDemoBooms) {
        const std::string name = b.name;
        if (name == "helicopter" || name.rfind("blades_", 0) == 0)
            props.push_back(HelicopterModel(name));
        else if (name.rfind("spikestrip", 0) == 0)
            props.push_back(PropModel(b.name, b.half, b.colour));
        else
            props.push_back(PropShapeModel(b.name, b.half, b.colour));
    }
    props.push_back(CheckpointBannerModel(kCheckpointBanner, "CHECKPOINT"));
    Bytes shapes, models;
    if (!LevelModelFiles(props, &shapes, &models, &error) || !WriteFile(level + "level.fsh", shapes, &error) ||
        !WriteFile(level + "levelG.o", models, &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    // The race looks the checkpoints' banners up among the level's checkpoint models.
    Bytes bannerShapes, bannerModels;
    if (!track.checkpoints.empty() &&
        (!LevelModelFiles({props.back()}, &bannerShapes, &bannerModels, &error) ||
         !WriteFile(level + "Checkpoints/level.fsh", bannerShapes, &error) ||
         !WriteFile(level + "Checkpoints/levelG.o", bannerModels, &error))) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// road FOLDER [--count N]: the straight demo road of N compartments (level00);
// road FOLDER --circuit: the demo circuit (level01, the level of track id 1);
// road FOLDER --pursuit: the pursuit road (level02, the level of track id 2);
// road FOLDER --long-pursuit: the long pursuit road (level00: track id 3 plays its folder's
// first level).
int CmdRoad(int argc, char** argv) {
    if (argc < 2) return 2;
    if (argc == 3 && std::string(argv[2]) == "--circuit") return WriteDemoTrack(CircuitTrack(), argv[1], "level01");
    if (argc == 3 && std::string(argv[2]) == "--pursuit") return WriteDemoTrack(PursuitTrack(), argv[1], "level02");
    if (argc == 3 && std::string(argv[2]) == "--long-pursuit")
        return WriteDemoTrack(LongPursuitTrack(), argv[1], "level00");
    const int count = argc >= 4 && std::string(argv[2]) == "--count" ? std::atoi(argv[3]) : 4;
    if (count < 1 || count > 47) return 2;
    return WriteDemoTrack(StraightTrack(count), argv[1], "level00");
}

namespace {
// The demo's roads as demodata.sh writes them: the straight demo road of 8 compartments, the
// circuit, the pursuit road and the long pursuit road; the other tracks have none.
const int kDemoRoads = 4;
DemoTrack DemoRoad(int track) {
    switch (track) {
        case 1: return CircuitTrack();
        case 2: return PursuitTrack();
        case 3: return LongPursuitTrack();
        default: return StraightTrack(8);
    }
}
}  // namespace

std::vector<std::vector<std::pair<float, float>>> DemoTrackRoads() {
    std::vector<std::vector<std::pair<float, float>>> roads(DemoTracks().size());
    for (int t = 0; t < kDemoRoads; ++t) {
        const Course& course = DemoRoad(t).course;
        for (float s : course.Stations(0.0f, course.Length(), course.Length() / 64.0f)) {
            const CoursePlace p = course.At(s);
            roads[size_t(t)].push_back({p.x, p.z});
        }
    }
    return roads;
}

int CmdTracks(int argc, char** argv) {
    using namespace TextIds;
    if (argc != 2) return 2;
    // The demo's twelve tracks, named as the track selection's list names them; the first, the
    // straight demo road, runs from one end to the other; the second, the demo circuit, is looped;
    // the third, the pursuit road, and the fourth, the long pursuit road, run from end to end.
    // Each is free forwards and mirrored: the demo data has no levels for the reverse directions,
    // so those stay bought (a quick race picks among the free directions).
    std::vector<TrackRecord> tracks = DemoTracks();
    for (int t = 0; t < int(tracks.size()); ++t) tracks[size_t(t)].displayName = kTextIdNames[kTxtEngCoastalParklands + t];
    static const int kDifficulty[kDemoRoads] = {kTxtBeginner, kTxtIntermediate, kTxtAdvanced, kTxtAdvanced};
    for (int t = 0; t < kDemoRoads; ++t) {
        TrackRecord& track = tracks[size_t(t)];
        for (int d : {0, 2}) track.prices[d] = 0;  // forwards, mirrored
        track.loop = DemoRoad(t).course.Closed() ? 1 : 0;
        track.description = kTextIdNames[kDifficulty[t]];
        track.length = DemoRoad(t).course.Length() / 1000.0f;  // kilometres
    }
    // The tracks without a road have no length to give.
    for (size_t t = kDemoRoads; t < tracks.size(); ++t) tracks[t].length.reset();
    std::string error;
    if (!IniWriteFile(argv[1] + std::string("/Tracks.ini"), TracksIni(tracks), &error)) {
        std::fprintf(stderr, "datakit tracks: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdProbe(int argc, char** argv) {
    if (argc != 4) return 2;
    Bytes archive;
    std::string error;
    if (!ReadFile(argv[1], &archive, &error)) {
        std::fprintf(stderr, "datakit probe: %s\n", error.c_str());
        return 1;
    }
    int offset = 0, size = 0;
    if (!BIG_checkheader(archive.data(), uint32_t(archive.size()), archive.size()) ||
        !BIG_findentry(archive.data(), "mesh.sim", 0, &offset, &size)) {
        std::fprintf(stderr, "datakit probe: %s holds no mesh.sim\n", argv[1]);
        return 1;
    }
    QQuadData data;
    if (!data.Attach(archive.data() + offset, uint32_t(size))) {
        std::fprintf(stderr, "datakit probe: mesh.sim is damaged\n");
        return 1;
    }
    // From high above, so that every quad under the point counts as below it.
    const float point[3] = {float(std::atof(argv[2])), 1000.0f, float(std::atof(argv[3]))};
    int column = 0, row = 0;
    data.GetCellIndexClamped(point, &column, &row);
    const QQuadCell* cell = data.GetCell(point);
    SimPos pos;
    BWorldSim_InitPos(&pos);
    if (!cell || !BWorldSim_SearchCell(cell, &data, point, &pos, 0)) {
        std::printf("%s x %g z %g: no ground%s\n", argv[1], point[0], point[2], cell ? "" : " (outside the grid)");
        return 0;
    }
    const int quad = int(pos.eQuad - data.GetQuad(0));
    const float height = pos.planePoint[1] - ((point[0] - pos.planePoint[0]) * pos.normal[0] +
                                              (point[2] - pos.planePoint[2]) * pos.normal[2]) / pos.normal[1];
    std::printf("%s x %g z %g: cell %d,%d of %u quads, quad %d, height %.3f, surface %u, level %u\n", argv[1],
                point[0], point[2], column, row, data.GetNumQuads(), quad, height, unsigned(pos.surface),
                unsigned(pos.eQuad->levelAttribute & 15));
    return 0;
}

}  // namespace datakit
