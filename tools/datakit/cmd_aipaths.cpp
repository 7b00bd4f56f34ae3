// The route networks of a track: written from ready shapes, and read back through the game's
// own reader.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "tools/datakit/commands.h"
#include "tools/datakit/lib/aipaths.h"

namespace datakit {

int CmdAiPaths(int argc, char** argv) {
    if (argc < 2) return 2;
    std::string shape = "oval", fault;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--shape") == 0)
            shape = argv[i + 1];
        else if (std::strcmp(argv[i], "--fault") == 0)
            fault = argv[i + 1];
        else
            return 2;
    }
    if (argc % 2 != 0) return 2;
    Bytes bytes;
    if (!AiPathsByName(shape, fault, &bytes)) return 2;
    std::string error;
    if (!WriteFile(argv[1], bytes, &error)) {
        std::fprintf(stderr, "datakit aipaths: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int InspectAiPaths(const char* name, const Bytes& file) {
    MemClass_InitHeap();
    ArgManager::SetFlag(ARG_AIDUMPPATHS, 1);
    auto networks = std::make_unique<AI::AINetwork[]>(2);
    if (!AI::AIPaths_Parse(name, file.data(), uint32_t(file.size()), networks.get())) {
        std::fprintf(stderr, "datakit: %s is not an aipaths.dat of version 1\n", name);
        return 1;
    }
    // The route to the start of the first car path, as a level reset would build it.
    AI::AINetwork& cars = networks[0];
    if (cars.getPathCount() > 0) {
        cars.buildRoute(cars.getPath(0)->GetFirstSegment()->position());
        std::printf("%s: %d car paths, %d nodes, route length %.2f\n", name, cars.getPathCount(), cars.getNodeCount(),
                    double(cars.getRouteLength()));
    }
    return 0;
}

}  // namespace datakit
