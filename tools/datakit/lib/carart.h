// A car's art: the cars folder's "common.fsh", the vehicle's "car.viv", "skin.viv" and
// "gloss.viv", and a track's "staticenvmap.fsh". Small demo shapes and models throughout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/model.h"
#include "tools/datakit/lib/skeleton.h"

namespace datakit {

// The models of a car file: "car" and its variations 1..7, one per car of the vehicle.
enum { kCarArtVariations = 8 };

// The skins the demo car carries: 0, 1, the cop skin (15) and the special skin (16).
extern const int kDemoSkins[4];

// A bank of one small shape per name.
bool CarArtShapeBank(const std::vector<std::string>& names, Bytes* out, std::string* error);
// "common.fsh": the reflection map "refl", the damage swap texture "swap" and glow sprites.
bool CarArtCommonShapes(Bytes* out, std::string* error);
// The entries of "car.viv": car.fsh, damage.fsh, the four model files (car.o, carM.o,
// carRigid.o, carRigidM.o, each with a model of its own name), shadow.o and skeleton.o.
bool CarArtVivEntries(std::vector<BigEntry>* entries, std::string* error, const std::string& vehicle = "demo");
// The entries of "skin.viv" or "gloss.viv": one bank per demo skin, named by the skin rule.
bool CarArtSkinEntries(std::vector<BigEntry>* entries, std::string* error);
// The skin's file name: skin%02d.fsh, skincop.fsh (15), skintz.fsh (16).
std::string CarArtSkinFileName(int skin);

// The damage animations of "animbank.o": "anim_damage<zone>_q" for the zones 1..10, each
// CarArtDamageLength(zone) frames long, and a second channel "anim_damage1_t" for zone 1. The
// front zones and front corners (1..4) push the hood hinge DAMAGE02 down and the rear zones and
// rear corners (7..10) the trunk hinge DAMAGE08, evenly from the rest height to CarArtDentDepth
// below it over the frames; the middle side zones' channels move nothing.
bool CarArtDamageAnimBank(Bytes* out, std::string* error);
inline int CarArtDamageLength(int zone) { return 20 + zone; }
constexpr float kCarArtDentDepth = 0.15f;
// The height of the hood and trunk panels (the lids on a coupé's body that their hinge bones
// move) while the hinges rest.
constexpr float kCarArtPanelHeight = 0.94f;
// The bone a zone's dent moves ("DAMAGE02", "DAMAGE08"), empty for the middle side zones.
std::string CarArtDentBone(int zone);

// One geometry of the demo car model with its "geomdata.ini" record.
struct CarGeometry {
    std::string name;  // the model part; its flags come from the name
    float lodOff = 0.0f;
    float lodOn = 100.0f;
    int damageZone = -1;
    int damageVersion = 0;  // -1: the key is left out
};
// How a car looks: its body's shape and paint (a second colour below the waist for a two-tone
// livery, the roof and the bonnet and boot lids).
enum CarStyle { kCarCoupe, kCarSaloon, kCarVan, kCarPickup };
struct CarLook {
    CarStyle style = kCarCoupe;
    uint32_t paint = 0xFFC01818;
    uint32_t second = 0;  // 0: one colour
    uint32_t roof = 0;    // 0: the paint
    uint32_t lids = 0xFFC01818;
};
// The look of a vehicle's car of that variation: racers are coupés in a paint per vehicle and
// variation (the demo car red), traffic cars saloons, vans or pickups in plainer paint, and the
// player's police car ("crnvic") a black and white saloon.
CarLook CarArtLookOf(const std::string& vehicle, int variation);
// The demo car's geometries: body, glass, lights, an add-on light box, the steering wheel and a
// low-detail body.
std::vector<CarGeometry> CarArtGeometries();
// A car model: a part per geometry: the painted body with its bumpers and roof, the bonnet and
// boot lids skinned to the hinge bones (so dents show) and four wheels skinned to the wheel bones
// (they turn and the front ones steer), the cabin's dark glass, the head and tail lamps,
// the add-on the police skin shows (a black and white livery over the body and a red and blue
// light bar where the cop lights flash), the steering wheel and a low-detail body; a box for
// any other name. A "State" render-state variable, the wheel texture bindings "wl00" and "wlod".
ModelSpec CarArtCarModel(const std::string& name, const std::vector<CarGeometry>& geometries,
                         const CarLook& look = CarLook());
// A car standing in a cut-scene, drawn as a figure's model: the body, glass, lamps and lids of
// a car model in the given look, with four wheels, all in the model's base group with the front
// at +z, and with `police` the police add-on (livery and light bar) over it.
ModelSpec CarArtPropModel(const std::string& name, const CarLook& look, bool police);
// "geomdata.ini" for the geometries: [geomdata] geomnum (count, or the given number when not
// negative), then a section per geometry.
std::vector<IniSection> CarArtGeomDataIni(const std::vector<CarGeometry>& geometries, int geomnum = -1);
// The car skeleton: "Root.Root", the wheels, brakes, ground points, exhausts, engine, seat,
// lights and the hood and trunk hinges, each a "Root." bone; without brakes when asked.
std::vector<SkeletonBone> CarArtSkeletonBones(bool withBrakes = true);
// The light glow sections of "vehicle.ini": [lightglows], [lightglow%d] and the four light lists.
std::vector<IniSection> CarArtLightGlowSections();
// "RearView.ini" of the cars folder; keys set to "" are left out.
struct RearViewSettings {
    std::string width = "256", height = "128", bpp = "16", topCrop = "0.25", botCrop = "0.75";
    std::string screenX = "-1", screenY = "0.01", mirrorWidth = "0.4", mirrorHeight = "0.125";
    std::string sky = "1", persist = "1", gobs = "1", particles = "0", cars = "1", effects = "0";
    std::string fov = "50", aspect = "1.0";
};
std::vector<IniSection> CarArtRearViewIni(const RearViewSettings& settings);

// <carsFolder>/common.fsh and <carsFolder>/<vehicle>/{car,skin,gloss}.viv and animbank.o.
bool WriteCarArt(const std::string& carsFolder, const std::string& vehicle, std::string* error);
// <trackFolder>/staticenvmap.fsh.
bool WriteStaticEnvMap(const std::string& trackFolder, std::string* error);

}  // namespace datakit
