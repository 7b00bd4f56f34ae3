// The demo road's compartments, and a look at the ground of one through the game's own code.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "pc/tarn/big.h"
#include "tools/datakit/commands.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/gobsection.h"
#include "tools/datakit/lib/levelsection.h"
#include "tools/datakit/lib/meshsim.h"
#include "tools/datakit/lib/trackfiles.h"
#include "tools/datakit/lib/trackmodel.h"

namespace datakit {

namespace {

// A straight road along +z, 40 m per compartment, with a bend of surface 2 in the middle of each.
MeshSim RoadCompartment(int n) {
    const float z0 = 40.0f * float(n);
    MeshSim mesh = BuildRoad({{0, z0}, {0, z0 + 10}, {0, z0 + 20}, {0, z0 + 30}, {0, z0 + 40}}, 12.0f, 0.0f, 1, 10.0f);
    mesh.quads[2].surface = 2;
    return mesh;
}

const float kDemoFinishZ = 300.0f;

// The level's objects: a parking meter, a sign and a steel drum at the roadside of the first
// compartment, the police helicopter with its barrels, two spike strips, the sun high ahead, two
// roadblock places, two figures walking their paths, and the finish line near the end of the
// demo's 8 compartments. Each object is drawn by the level model of its name, a box of its size
// and colour (ARGB).
struct DemoBoom {
    const char* name;
    float mass, half[3], x, z;
    float y;
    uint32_t colour;
};
const DemoBoom kDemoBooms[] = {
    {"meter", 60.0f, {0.15f, 0.7f, 0.15f}, -5.5f, 12.0f, 2.0f, 0xFFFF8000},
    {"sign", 40.0f, {0.6f, 1.0f, 0.1f}, 5.3f, 20.0f, 2.0f, 0xFFF0E010},
    {"steeldrum", 80.0f, {0.4f, 0.5f, 0.4f}, -5.5f, 30.0f, 2.0f, 0xFF00D0D0},
    // The police helicopter, its rotors and its barrels, parked out of the way until a chase
    // calls it in; the rotors follow their helicopter.
    {"helicopter", 2000.0f, {1.2f, 1.5f, 5.0f}, -40.0f, 80.0f, 30.0f, 0xFF202060},
    {"blades_main", 50.0f, {5.0f, 0.1f, 5.0f}, -40.0f, 80.0f, 32.0f, 0xFF404040},
    {"blades_tail", 10.0f, {0.1f, 1.0f, 1.0f}, -40.0f, 86.0f, 31.0f, 0xFF404040},
    {"Tbarrel1", 250.0f, {0.4f, 0.5f, 0.4f}, -44.0f, 70.0f, 30.0f, 0xFFC06020},
    {"Tbarrel2", 250.0f, {0.4f, 0.5f, 0.4f}, -44.0f, 72.0f, 30.0f, 0xFFC06020},
    {"Tbarrel3", 250.0f, {0.4f, 0.5f, 0.4f}, -44.0f, 74.0f, 30.0f, 0xFFC06020},
    {"Tbarrel4", 250.0f, {0.4f, 0.5f, 0.4f}, -44.0f, 76.0f, 30.0f, 0xFFC06020},
    {"Tbarrel5", 250.0f, {0.4f, 0.5f, 0.4f}, -44.0f, 78.0f, 30.0f, 0xFFC06020},
    // The spike strips, stowed beside the road until a roadblock lays one out.
    {"spikestrip1", 30.0f, {2.5f, 0.05f, 0.3f}, -30.0f, 100.0f, 0.5f, 0xFF303030},
    {"spikestrip2", 30.0f, {2.5f, 0.05f, 0.3f}, -30.0f, 104.0f, 0.5f, 0xFF303030}};

Bytes DemoLevel() {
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
        instance.position[0] = b.x;
        instance.position[1] = b.y;
        instance.position[2] = -b.z;  // the render frame
        gob.newtons.push_back(n);
        gob.hubs.push_back(hub);
        gob.instances.push_back(instance);
    }
    LevelSection level;
    LevelLocatorRec sun;
    sun.position[1] = 400.0f;
    sun.position[2] = 2000.0f;
    level.locators[4].push_back(sun);
    // The start grid: 24 places two abreast, 6 m apart, from 2 m to 68 m down the road. The grid
    // ranks them from the back; startpositions.ini places the first eight grid entries on the
    // eight rearmost, so the entries past them take the places ahead, rank by rank.
    for (int place = 0; place < 24; ++place) {
        LevelLocatorRec start;
        start.position[0] = place % 2 ? 2.5f : -2.5f;
        start.position[2] = -(2.0f + 6.0f * float(place / 2));
        level.locators[0].push_back(start);
    }
    // Where an arrested driver is walked through the arrest: two points on the road. Locators lie
    // in the render frame, z negated.
    for (float z : {60.0f, 180.0f}) {
        LevelLocatorRec arrest;
        arrest.position[2] = -z;
        level.locators[2].push_back(arrest);
    }
    // Where patrol cops wait: the road's right edge, clear of the right lane, facing down the road.
    for (float z : {90.0f, 200.0f}) {
        LevelLocatorRec spawn;
        spawn.position[0] = 5.0f;
        spawn.position[2] = -z;
        level.locators[1].push_back(spawn);
    }
    // Roadblock places on the road, each turned a quarter so the line of cars crosses it.
    for (float z : {120.0f, 240.0f}) {
        LevelLocatorRec roadblock;
        roadblock.position[2] = -z;
        roadblock.orientation[1] = 0.70710678f;
        roadblock.orientation[3] = 0.70710678f;
        level.locators[3].push_back(roadblock);
    }
    // Two figures walking rounds at the road's edges ahead of the grid, each along a looping path
    // of its own (type 1000 walks, runs from a near car and walks on; 1009 only turns away).
    // Paths lie in the render frame, z negated; the spline starts and ends on the second point.
    for (int i = 0; i < 2; ++i) {
        const float x0 = i == 0 ? -5.0f : 5.0f, x1 = i == 0 ? -3.5f : 3.5f, z0 = 35.0f + 5.0f * float(i);
        const float round[][2] = {{x0, z0},      {x0, z0 + 8},  {x0, z0 + 16}, {x0, z0 + 24}, {x1, z0 + 24},
                                  {x1, z0 + 16}, {x1, z0 + 8},  {x1, z0},      {x0, z0},      {x0, z0 + 8}};
        GobPathRec path;
        path.vertNum = int32_t(sizeof round / sizeof round[0]);
        path.word24 = 1;  // loops
        for (const auto& p : round) gob.verts.insert(gob.verts.end(), {p[0], 0.0f, -p[1]});
        gob.paths.push_back(path);
        LevelActorRec actor;
        actor.number = i + 1;
        actor.type = i == 0 ? 1000 : 1009;
        actor.pathIndex = i;
        actor.activeRadius = 50.0f;
        actor.defName = "Pedestrian";
        actor.position[0] = x0;
        actor.position[2] = -(z0 + 8.0f);
        level.actors.push_back(actor);
    }
    // The finish of the course, 20 m before the end of the road; the start line's strip lies there.
    LevelLocatorRec finish;
    finish.position[2] = -kDemoFinishZ;
    level.locators[5].push_back(finish);
    gob.tail = WriteLevelSection(level);
    return WriteGobSection(gob);
}

}  // namespace

int CmdRoad(int argc, char** argv) {
    if (argc < 2) return 2;
    const int count = argc >= 4 && std::string(argv[2]) == "--count" ? std::atoi(argv[3]) : 4;
    if (count < 1 || count > 47) return 2;
    // Compartment n of the drive has the id n + 1 (id 0 marks a slot outside the drive); each
    // has a lamp at the roadside, and the fog thickens along the road.
    std::vector<int> ids;
    std::vector<IniSection> effects = {{"Tree-1Event-1", {{"startNode", "0"}}}};
    std::string error;
    for (int n = 0; n < count; ++n) {
        ids.push_back(n + 1);
        char name[32];
        std::snprintf(name, sizeof(name), "/comp%02d.viv", n + 1);
        // A warm lamp on each side, in the render frame; the right one blinks.
        LightGlowInstanceRec lamp, blinker;
        lamp.rgb[2] = 160;
        lamp.transparency = 40;
        lamp.size = 1.5f;
        blinker = lamp;
        blinker.blink = 0.5f;
        const float z = -(40.0f * float(n) + 20.0f);
        const Bytes glows = WriteLightGlowData({lamp, blinker}, {{{-7.0f, 4.0f, z}, 0}, {{7.0f, 4.0f, z}, 1}});
        if (!BigWriteFile(argv[1] + std::string(name),
                          {{"mesh.sim", WriteMeshSim(RoadCompartment(n))}, {"lightglow.dat", glows}}, BigOptions{},
                          &error)) {
            std::fprintf(stderr, "datakit road: %s\n", error.c_str());
            return 1;
        }
        std::snprintf(name, sizeof(name), "/comp%02d.o", n + 1);
        Bytes model;
        if (!CompartmentModelFile(CompartmentModel("comp" + std::to_string(n + 1), 40.0f * float(n),
                                                   40.0f * float(n + 1)),
                                  &model, &error) ||
            !WriteFile(argv[1] + std::string(name), model, &error)) {
            std::fprintf(stderr, "datakit road: %s\n", error.c_str());
            return 1;
        }
        char density[16];
        std::snprintf(density, sizeof(density), "%g", 0.002 * (n + 1));
        effects.push_back({"effects" + std::to_string(n), {{"sunFogDensity", density}}});
    }
    Bytes persist;
    if (!PersistArchiveBuild(&persist, &error) || !WriteFile(argv[1] + std::string("/persist.viv"), persist, &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    const std::string level = argv[1] + std::string("/level00/");
    if (!IniWriteFile(level + "drvpath.ini", DrivePathIni(count, ids, effects), &error) ||
        !IniWriteFile(level + "lighting.ini", LightingIni(Lighting()), &error) ||
        !IniWriteFile(level + "startpositions.ini", StartPositionsIni(DemoStartPositions()), &error) ||
        !WriteFile(level + "level.dat", DemoLevel(), &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    std::vector<ModelSpec> props;
    for (const DemoBoom& b : kDemoBooms) props.push_back(PropModel(b.name, b.half, b.colour));
    Bytes shapes, models;
    if (!LevelModelFiles(props, &shapes, &models, &error) || !WriteFile(level + "level.fsh", shapes, &error) ||
        !WriteFile(level + "levelG.o", models, &error)) {
        std::fprintf(stderr, "datakit road: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdTracks(int argc, char** argv) {
    if (argc != 2) return 2;
    // The demo's twelve tracks; the first, the straight demo road, is free in every direction and
    // runs from one end to the other.
    std::vector<TrackRecord> tracks = DemoTracks();
    for (auto& price : tracks[0].prices) price = 0;
    tracks[0].loop = 0;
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
