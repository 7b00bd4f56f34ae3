// Shortest routes over a route network: the nodes with the paths as undirected edges weighted
// by length, searched with Dijkstra's algorithm.
#pragma once

#include <cstdint>

namespace AI {

class Path;
struct NetworkNode;

class PathSequence {
public:
    enum { kMaxPaths = 300 };
    void add(Path* path) {
        if (m_count < kMaxPaths) m_paths[m_count++] = path;
    }
    Path* get(int i) const { return i >= 0 && i < m_count ? m_paths[i] : nullptr; }
    int count() const { return m_count; }
    void clear() { m_count = 0; }

private:
    Path* m_paths[kMaxPaths] = {};
    uint16_t m_count = 0;
};

class WeightedGraph {
public:
    // As many nodes as a network holds, so that no node falls outside the graph.
    enum { kMaxNodes = 301, kMaxEdges = 8 };
    struct Edge {
        int32_t target;
        Path* path;
    };
    struct Node {
        float position[3];
        Edge edges[kMaxEdges];
        uint16_t edgeCount;
        bool visited;
        float distance;
        int getEdgeCount() const { return edgeCount; }
    };

    virtual ~WeightedGraph() {}
    void clear() { m_nodeCount = 0; }
    void addNode(const NetworkNode& node);
    void addEdge(Path* path);
    int getNodeCount() const { return m_nodeCount; }
    // The shortest distance and the paths along it from s to t; the largest float and no paths
    // when t cannot be reached.
    float getShortestPath(int source, int destination, PathSequence* sequence);

    static float weightOf(const Path* path);

private:
    void addEdgeTo(int from, int to, Path* path);

    int32_t m_source = 0;
    Node m_nodes[kMaxNodes];
    uint16_t m_nodeCount = 0;
};

}  // namespace AI
