// The demo car's handling files, the race cameras' tuning and the tracks folder's rumble tuning.
#include <cstdio>
#include <string>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/cameras.h"
#include "tools/datakit/lib/handling.h"
#include "tools/datakit/lib/rumble.h"

namespace datakit {

int CmdHandling(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string error;
    if (!WriteCarHandling(argv[1], argv[2], DemoHandling(), &error)) {
        std::fprintf(stderr, "datakit handling: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdCameras(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteCamerasIni(std::string(argv[1]) + "/Cameras.ini", DemoCameraKeys(), &error)) {
        std::fprintf(stderr, "datakit cameras: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int CmdRumble(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteRumbleValues(std::string(argv[1]) + "/RumbleValues.ini", DemoRumble(), &error)) {
        std::fprintf(stderr, "datakit rumble: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace datakit
