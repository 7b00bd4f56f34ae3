/*
 * Turns an AI path file into two route networks, cars first and helicopters second. AIPaths_Load
 * fetches the file and passes the image to AIPaths_Parse, which checks the version and runs one
 * bounded cursor through both networks' records. Each record becomes a Path that its network takes
 * or refuses, and at the end both networks are checked for nodes close together.
 */
#include "source/utilities/ai_path/aipathfile.h"

#include <cmath>

#include "cmn/tarn/memstd.h"
#include "pc/tarn/filesys.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"

namespace AI {

namespace {

// One network's records; false when the file ends inside them, keeping the paths read whole.
bool ReadNetwork(const char* fileName, PathFileCursor* c, AINetwork* network, bool dump) {
    if (!c->has(4)) return false;
    uint32_t nodeCount = c->u32();
    // The product is taken in 64 bits: 357913942 nodes would wrap to 8 bytes in 32 and pass. The
    // extra 4 covers the path count read next.
    if (!c->has(uint64_t(nodeCount) * 12 + 4)) return false;
    c->offset += nodeCount * 12;
    uint32_t pathCount = c->u32();
    if (dump) DEBUGPRINTF("path numNodes = %d, numPaths = %d\n", int(nodeCount), int(pathCount));
    for (uint32_t i = 0; i < pathCount; ++i) {
        Path* path = new ("AI::Path", CLASS_LEVEL) Path;
        if (!path) return false;
        uint32_t at = c->offset;
        if (!path->read(c)) {
            DEBUGPRINTF("%s: path record at offset %u does not fit in the file's %u bytes; reading stops\n", fileName,
                        at, c->size);
            delete path;
            return false;
        }
        // The network owns the path only when addPath returns true.
        if (!network->addPath(path)) delete path;
    }
    return true;
}

}  // namespace

void AIPaths_Load(const char* fileName, AINetwork networks[2]) {
    int32_t size = 0;
    const uint32_t memtype = uint32_t(CLASS_LEVEL >= 0 ? CLASS_LEVEL : 0) | MEM_HIGH;
    void* block = FCache_LoadFileSized(fileName, &size, memtype);
    if (!block) return;
    AIPaths_Parse(fileName, block, uint32_t(size > 0 ? size : 0), networks);
    // Paths outlive this block, so they must not point into it.
    FILESYS_freemem(block);
}

bool AIPaths_Parse(const char* fileName, const void* data, uint32_t size, AINetwork networks[2]) {
    const bool dump = ArgManager::IsSet(ARG_AIDUMPPATHS) != 0;
    PathFileCursor c{static_cast<const uint8_t*>(data), size, 0};
    // An image under 4 bytes counts as version 0 and is rejected below.
    uint32_t version = c.has(4) ? c.u32() : 0;
    if (dump) DEBUGPRINTF("path version = %d\n", int(version));
    if (version != 1) return false;
    // The second network starts where the first ends, so a failure in the cars leaves the
    // helicopters unread.
    for (int n = 0; n < 2; ++n)
        if (!ReadNetwork(fileName, &c, &networks[n], dump)) break;
    for (int n = 0; n < 2; ++n) {
        if (dump) networks[n].dumpRoute(false);
        AIPaths_ReportCloseNodes(&networks[n], n == 0 ? "Car paths.." : "Heli paths..");
    }
    return true;
}

void AIPaths_ReportCloseNodes(AINetwork* network, const char* title) {
    printf_Link("%s\n", title);
    for (int i = 0; i < network->getNodeCount(); ++i)
        for (int j = i + 1; j < network->getNodeCount(); ++j) {
            const float* a = network->getNode(i)->position;
            const float* b = network->getNode(j)->position;
            // Height is left out, so a bridge node above another is reported too.
            float dx = a[0] - b[0], dz = a[2] - b[2];
            float d = std::sqrt(dx * dx + dz * dz);
            if (d < 20.0f) printf_Link("Nodes %d and %d are %f meters apart.\n", i, j, double(d));
        }
    printf_Link("Done.\n");
}

}  // namespace AI
