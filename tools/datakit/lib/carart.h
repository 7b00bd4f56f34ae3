// A car's art: the cars folder's "common.fsh", the vehicle's "car.viv", "skin.viv" and
// "gloss.viv", and a track's "staticenvmap.fsh". Small demo shapes and models throughout.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

// The skins the demo car carries: 0, 1, the cop skin (15) and the special skin (16).
extern const int kDemoSkins[4];

// A bank of one small shape per name.
bool CarArtShapeBank(const std::vector<std::string>& names, Bytes* out, std::string* error);
// "common.fsh": the reflection map "refl", the damage swap texture "swap" and glow sprites.
bool CarArtCommonShapes(Bytes* out, std::string* error);
// The entries of "car.viv": car.fsh, damage.fsh, the four model files (car.o, carM.o,
// carRigid.o, carRigidM.o, each with a model of its own name), shadow.o and skeleton.o.
bool CarArtVivEntries(std::vector<BigEntry>* entries, std::string* error);
// The entries of "skin.viv" or "gloss.viv": one bank per demo skin, named by the skin rule.
bool CarArtSkinEntries(std::vector<BigEntry>* entries, std::string* error);
// The skin's file name: skin%02d.fsh, skincop.fsh (15), skintz.fsh (16).
std::string CarArtSkinFileName(int skin);

// The damage animations of "animbank.o": "anim_damage<zone>_q" for the zones 1..10, each
// CarArtDamageLength(zone) frames long, and a second channel "anim_damage1_t" for zone 1.
bool CarArtDamageAnimBank(Bytes* out, std::string* error);
inline int CarArtDamageLength(int zone) { return 20 + zone; }

// <carsFolder>/common.fsh and <carsFolder>/<vehicle>/{car,skin,gloss}.viv and animbank.o.
bool WriteCarArt(const std::string& carsFolder, const std::string& vehicle, std::string* error);
// <trackFolder>/staticenvmap.fsh.
bool WriteStaticEnvMap(const std::string& trackFolder, std::string* error);

}  // namespace datakit
