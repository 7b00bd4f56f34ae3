// The track's models: a compartment model "comp%02d.o" of the demo road, with the parts the
// streamer draws by name ("opaque", "alpha1" .. "alpha5" and their "LOD" versions) and the
// alpha draw states ("State::alphaN"), and the track's "persist.viv" with its shape files.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/course.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/model.h"

namespace datakit {

// A piece of road 12 m wide from z0 to z1 (the game's z; the model stores it negated): an
// "opaque" part of the road's texture (grey asphalt, mostly about 707070, with white lane dashes
// and edge lines; a circuit's "circ" adds red and white kerbs outside its edge lines) in patches
// a shade apart, grass verges, steel barriers along the edges and trees, an "alpha1" part of the
// barriers' shade (a dark, half-transparent strip on the grass at the foot of each), and plain
// low-detail versions of both ("opaqueLOD", the road and verges one quad each, and "alpha1LOD"),
// each part with its bounding sphere.
// Variables "State::alpha1", "State::alpha3", "State::alpha9" and "State::alphaX" (alpha
// reference 7 each) and "ComputationIndex::MirrorIdx" (0 of 0..1).
ModelSpec CompartmentModel(const std::string& name, float z0, float z1);
// The same along a course's stations, the strips lying across each station.
ModelSpec CompartmentModel(const std::string& name, const std::vector<CoursePlace>& stations, bool circuit = false);
bool CompartmentModelFile(const ModelSpec& model, Bytes* out, std::string* error);
// Where the level's sun stands, in the render frame (the roads run along -z): just above the
// horizon, ahead and to the left of the roads' start, as the sky model paints it. Seen down a
// road it lies between the HUD's corners, clear of their texts.
constexpr float kSunPosition[3] = {-530.0f, 160.0f, -2000.0f};
// The track's "track.fsh": "road", the road's asphalt with its dashed lane lines and edge lines
// (256 x 256 texels for 12 m across and one 10 m dash and gap along), "circ", the same with the
// circuit's edge lines and red and white kerbs, and "gras", mown grass (128 x 128 for 8 m by 12 m);
// 32-bit, the smaller levels made when the game loads the bank.
bool TrackShapeBank(Bytes* out, std::string* error);
// persist.viv: "track.fsh" as above, "sky.fsh", "sun.fsh" and "lightglows.fsh" of one small shape each,
// the persistent track model "trackg.o" (a wide field of grass under the road, part "opaque") and
// the sky "skyg.o" (a dome about the camera, pale at the horizon, blue overhead, with the sun). Each may be left out.
struct PersistContents {
    bool trackModel = true;
    bool sky = true;
    bool sun = true;
};
// A bank of one 16 x 16 glow: white, its alpha falling from the centre to nothing at the edge,
// with the reserved room the game keeps its texture record in.
bool GlowShapeBank(const std::string& name, Bytes* out, std::string* error);
bool PersistArchiveBuild(Bytes* out, std::string* error, const PersistContents& contents = PersistContents());
// A level prop: a box of the half extents about its centre, its sides shaded from the colour
// (ARGB) down, drawn whole (group 0).
ModelSpec PropModel(const std::string& name, const float* halfExtents, uint32_t colour);
// The roadside props and the helicopter's barrels in their bodies' boxes (half extents):
// "meter" a traffic cone, "sign" a road sign on a post with a chevron, "steeldrum" a wooden
// crate, any other name a drum of the colour with dark hoops.
ModelSpec PropShapeModel(const std::string& name, const float* halfExtents, uint32_t colour);
// A checkpoint's banner: a red board across the road with the word in white block letters on
// both faces, on two posts from the ground 5 m below its middle to beyond the road's edges.
ModelSpec CheckpointBannerModel(const std::string& name, const char* word);
// The police helicopter's level models: "helicopter" (a cabin with its canopy, a white band,
// a tail boom with fin and tail plane, and skids), "blades_main" and "blades_tail" (two crossed
// blades round a hub each, which the flight turns).
ModelSpec HelicopterModel(const std::string& name);
// The level's "level.fsh" (one small shape) and "levelG.o" holding the prop models.
bool LevelModelFiles(const std::vector<ModelSpec>& props, Bytes* shapes, Bytes* models, std::string* error);

}  // namespace datakit
