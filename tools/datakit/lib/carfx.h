// The cars' particle data of the "Particle\" folder: carfx.ini (one section per emitter type),
// particle.mpb (the emitters' defaults, one record named like each section) and the shape banks
// particle.fsh and carfx.fsh.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/io.h"
#include "tools/datakit/lib/particles.h"

namespace datakit {

// Dirt, sparks, smoke, water and exhaust; water splatters on the lens.
std::vector<IniSection> DemoCarFxIni();
ParticleFileSpec DemoCarParticles();
// "smok" and "dirt" in particle.fsh; "sprk" and "spla" in carfx.fsh.
bool DemoCarParticleShapes(Bytes* particle, Bytes* carfx, std::string* error);
// All four files into a "Particle" folder.
bool WriteCarParticleData(const std::string& folder, std::string* error);

}  // namespace datakit
