// A route network: the AI paths of a track joined at their end nodes, with the race route's
// distance to go at every node.
#pragma once

#include <cstdint>

#include "source/utilities/ai_path/weightedgraph.h"

namespace AI {

class Path;
class PathFinder;

// Up to 8 paths; a ninth is not added.
class PathList {
public:
    enum { kMaxPaths = 8 };
    void add(Path* path) {
        if (m_count < kMaxPaths) m_paths[m_count++] = path;
    }
    Path* get(int i) const { return i >= 0 && i < m_count ? m_paths[i] : nullptr; }
    int count() const { return m_count; }
    void clear() { m_count = 0; }
    bool contains(const Path* path) const;
    // The earliest of the smallest difficulty; none when empty.
    Path* lowestDifficulty() const;

private:
    Path* m_paths[kMaxPaths] = {};
    uint16_t m_count = 0;
};

struct NetworkNode {
    float position[3];
    PathList paths;
    float routeDistance;  // to go along the route; -1 for none
};
static_assert(sizeof(NetworkNode) == 52, "network node");

class AINetwork;

// Walks a network node by node.
class NetworkWalker {
public:
    NetworkWalker() {}
    NetworkWalker(AINetwork* network, int node) : m_network(network), m_currentNode(node) {}

    // A null path keeps the old one.
    void setPath(Path* path);
    void selectLowestDifficulty();
    // Moves to the far end of the current path and lists the paths there.
    PathList& getNextPaths(bool includeCameFrom);
    PathList& rewind();

    AINetwork* getNetwork() const { return m_network; }
    int getCurrentNode() const { return m_currentNode; }
    Path* getCurrentPath() const { return m_currentPath; }
    PathList& getNextPathList() { return m_nextPaths; }

private:
    AINetwork* m_network = nullptr;
    int32_t m_currentNode = -1;
    Path* m_currentPath = nullptr;
    PathList m_nextPaths;
};

class AINetwork {
public:
    enum { kMaxNodes = 301, kMaxPaths = 300 };

    AINetwork() { clear(); }
    virtual ~AINetwork() { clear(); }
    AINetwork(const AINetwork&) = delete;
    AINetwork& operator=(const AINetwork&) = delete;

    NetworkNode* getNode(int index);
    Path* getPath(int index) const;
    int getNodeCount() const { return m_nodeCount; }
    int getPathCount() const { return m_pathCount; }
    float getRouteLength() const { return m_routeLength; }
    bool isGraphDirty() const { return m_graphDirty; }

    // Deletes every path.
    void clear();
    // False for a path of fewer than 2 segments, or when the network is full: the caller keeps it.
    bool addPath(Path* path);
    Path* nearestPath(const float position[3], int* segment) const;
    void locate(NetworkWalker* walker, int* segment, int* direction, const float heading[3], const float position[3],
                const PathFinder* finder, bool useHint);
    // The race route to the reference position; the route length follows the track's loop flag.
    void buildRoute(const float position[3]);
    bool routeDistanceAt(const Path* path, int segment, const float position[3], float* distance) const;
    void dumpRoute(bool withSegments) const;
    // What the debug drawing shows of the AI debug car: its paths and two of its aim points.
    struct DebugCar {
        const Path* current = nullptr;
        const Path* next = nullptr;
        const Path* previous = nullptr;
        const float* lookAhead = nullptr;  // the path finder's look-ahead point
        const float* target = nullptr;     // where the vehicle steers
    };
    // An AI entity on the map: where it is, where it heads and its kind.
    struct MapEntity {
        float position[3];
        float heading[3];
        int kind;
    };
    // The nodes, the paths' centre lines, edges and racing lines, the debug car's points and the
    // level's cop, roadblock and arrest locators.
    void drawDebug(const DebugCar& car) const;
    // The flat map: nodes, arrest locators, centre lines (yellow off the route) and entities.
    void drawMap(const MapEntity* entities, int count) const;

    const float* getRouteStart() const { return m_routeStart; }

    // The graph again when paths were added since the last query.
    void rebuildGraph();
    // The driving distance from q1 on p1 to q2 on p2, with the paths between and the node by
    // which the route leaves p1 (-1 on one path, where the distance is signed).
    void shortestDistance(const Path* p1, int s1, const float q1[3], const Path* p2, int s2, const float q2[3],
                          PathSequence* sequence, int* exitNode, float* distance);

private:
    int findOrAddNode(const float position[3]);
    int findNode(const float position[3]) const;
    void backtrack(Path* bestPath, float along);
    bool crystalizePass(bool forwards);
    void dumpInterconnections() const;

    NetworkNode m_nodes[kMaxNodes];
    Path* m_paths[kMaxPaths];
    uint16_t m_pathCount = 0;
    uint16_t m_nodeCount = 0;
    bool m_graphDirty = true;
    float m_routeLength = -1.0f;
    float m_routeStart[3] = {};
    WeightedGraph m_graph;
};

// The current track's "loop" flag.
bool AINetwork_IsTrackLooped();
// Test seam: 0 or 1 stands in for the track's flag, -1 reads the track again.
void AINetwork_SetLoopedOverride(int looped);

}  // namespace AI
