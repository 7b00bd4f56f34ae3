// "Vexl\LOD.ini": one section per level of detail ("off", "low", "med", "high", "max") with the
// effects' switches and limits and the world particles' "worldParticle." keys.
#pragma once

#include <vector>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

std::vector<IniSection> DemoLodIni();

}  // namespace datakit
