// Fuzz targets of the AI's data: the path network file.
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "tools/datakit/lib/aipaths.h"
#include "tools/fuzz/env.h"

namespace {

using fuzz::Bytes;

std::vector<Bytes> AiPathSeeds() {
    return {datakit::AiPathsDemo(), datakit::AiPathsBytes(datakit::AiFork(), datakit::AiChain())};
}

// aipaths.dat parsed into both networks, which then build their routes.
FUZZ_TARGET(aipaths, "aipaths", AiPathSeeds) {
    fuzz::StartFileSystem();
    AI::AINetwork networks[2];
    Bytes copy(data, data + size);
    AI::AIPaths_Parse("fuzz\\aipaths.dat", copy.empty() ? nullptr : copy.data(), uint32_t(size), networks);
}

}  // namespace
