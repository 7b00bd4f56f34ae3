// The demo car's handling files, the cars folder's global tuning, the race cameras' tuning and
// the tracks folder's rumble tuning.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/datakit/commands.h"
#include "tools/datakit/lib/caradjust.h"
#include "tools/datakit/lib/cameras.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/handling.h"
#include "tools/datakit/lib/rumble.h"

namespace datakit {

// Turns a car argument into a list, so callers loop the same way for one car or for all. A name
// other than "--all" is passed on without a check against the table.
std::vector<std::string> CarNamesArg(const std::string& arg) {
    std::vector<std::string> names;
    if (arg == "--all")
        for (const CarSpec& car : DemoCars()) names.push_back(car.name);
    else
        names.push_back(arg);
    return names;
}

// Every car named gets the same DemoHandling() values. The first failure ends the loop, leaving
// the files of the cars before it.
int CmdHandling(int argc, char** argv) {
    if (argc != 3) return 2;
    std::string error;
    for (const std::string& name : CarNamesArg(argv[2]))
        if (!WriteCarHandling(argv[1], name, DemoHandling(), &error)) {
            std::fprintf(stderr, "datakit handling: %s\n", error.c_str());
            return 1;
        }
    return 0;
}

// The argument is a folder; the file name is fixed here. The values are those of a
// default-constructed CarAdjust, so changing its defaults changes this file.
int CmdCarAdjust(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string error;
    if (!WriteCarAdjust(std::string(argv[1]) + "/CarAdjust.ini", CarAdjust(), &error)) {
        std::fprintf(stderr, "datakit caradjust: %s\n", error.c_str());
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

// As with the cameras, the argument is the folder and the file name is added here.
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
