// effects: the data of the effects in a data folder: the demo level's particle file and its
// shapes, the levels of detail, the skid-mark texture and the cars' particle effects.
#include <cstdio>
#include <string>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/carfx.h"
#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/lodini.h"
#include "tools/datakit/lib/particles.h"
#include "tools/datakit/lib/skidmarks.h"

namespace datakit {

int CmdEffects(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string root = argv[1];
    const std::string level = root + "/TRACKS/track00/level00";
    std::string error;
    Bytes puff, skids;
    const bool ok = WriteFile(level + "/particle.mpb", ParticleFileBuild(DemoParticles()), &error) &&
                    DemoParticleShapes(&puff, &error) && WriteFile(level + "/particle.fsh", puff, &error) &&
                    IniWriteFile(root + "/Vexl/LOD.ini", DemoLodIni(), &error) && DemoSkidShapes(&skids, &error) &&
                    WriteFile(root + "/CARS/skidmarks.fsh", skids, &error) &&
                    WriteCarParticleData(root + "/Particle", &error);
    if (!ok) {
        std::fprintf(stderr, "datakit effects: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
