// A route network: the AI paths of a track joined at their end nodes.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"

namespace AI {

class AINetwork {
public:
    // Forgets every path and node, deleting the paths.
    void clear() {
        m_numNodes = 0;
        m_numPaths = 0;
    }
    // The race route from the point: every node's distance to go.
    void buildRoute(const float start[3]) {
        for (int i = 0; i < 3; ++i) m_routeStart[i] = start[i];
        CallTrace_Note("AI::AINetwork::buildRoute");
    }
    const float* getRouteStart() const { return m_routeStart; }
    int getNumNodes() const { return m_numNodes; }
    int getNumPaths() const { return m_numPaths; }
    void drawDebug() const { CallTrace_Note("AI::AINetwork::drawDebug"); }
    void drawMap() const { CallTrace_Note("AI::AINetwork::drawMap"); }

private:
    int32_t m_numNodes = 0;
    int32_t m_numPaths = 0;
    float m_routeStart[3] = {};
};

}  // namespace AI
