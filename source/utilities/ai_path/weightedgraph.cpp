/*
 * Holds a route network as an undirected graph and finds the cheapest route between two of its
 * nodes. Nodes go in before edges, because an edge with an unknown end is dropped, and a node's
 * index is the order in which it was added. A search first settles the distance of each node, then
 * walks back from the destination to collect the paths. The distances live in the nodes
 * themselves, so each search resets them.
 */
#include "source/utilities/ai_path/weightedgraph.h"

#include <cfloat>

#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"

namespace AI {

// Every hop costs a little, even over a path of length 0.
float WeightedGraph::weightOf(const Path* path) { return path->GetLength() + 0.01f; }

void WeightedGraph::addNode(const NetworkNode& node) {
    if (m_nodeCount >= kMaxNodes) return;
    Node& n = m_nodes[m_nodeCount++];
    for (int k = 0; k < 3; ++k) n.position[k] = node.position[k];
    n.edgeCount = 0;
    n.visited = false;
    n.distance = FLT_MAX;
}

void WeightedGraph::addEdgeTo(int from, int to, Path* path) {
    if (from < 0 || from >= m_nodeCount || to < 0 || to >= m_nodeCount) return;
    Node& n = m_nodes[from];
    if (n.edgeCount >= kMaxEdges) return;
    n.edges[n.edgeCount++] = {to, path};
}

void WeightedGraph::addEdge(Path* path) {
    const int a = path->GetNodeIndex(0), b = path->GetNodeIndex(1);
    // The path is stored at both ends so that it can be driven either way. A node keeps at most
    // kMaxEdges of them and ignores further ones.
    addEdgeTo(a, b, path);
    addEdgeTo(b, a, path);
}

float WeightedGraph::getShortestPath(int source, int destination, PathSequence* sequence) {
    sequence->clear();
    if (source < 0 || source >= m_nodeCount || destination < 0 || destination >= m_nodeCount) return FLT_MAX;
    for (int i = 0; i < m_nodeCount; ++i) {
        m_nodes[i].visited = false;
        m_nodes[i].distance = FLT_MAX;
    }
    m_source = source;
    m_nodes[source].distance = 0.0f;
    for (;;) {
        int pick = -1;
        // Unreached nodes are picked too, once the reached ones are done. They change nothing:
        // FLT_MAX plus a path's weight rounds back to FLT_MAX, which is below no distance.
        for (int i = 0; i < m_nodeCount; ++i)
            if (!m_nodes[i].visited && (pick < 0 || m_nodes[i].distance < m_nodes[pick].distance)) pick = i;
        if (pick < 0) break;
        Node& n = m_nodes[pick];
        n.visited = true;
        for (int e = 0; e < n.edgeCount; ++e) {
            float candidate = weightOf(n.edges[e].path) + n.distance;
            Node& target = m_nodes[n.edges[e].target];
            if (target.distance > candidate) target.distance = candidate;
        }
    }
    PathSequence backwards;
    if (m_nodes[destination].distance < FLT_MAX) {
        // Each step goes to a neighbour whose distance accounts for the current one; a node is
        // never left twice, so distances that do not fit end the walk instead of looping.
        int current = destination;
        for (int steps = 0; current != source && steps < m_nodeCount; ++steps) {
            const Node& n = m_nodes[current];
            SSASSERT(n.getEdgeCount() > 0, "current_node->getEdgeCount() > 0");
            int next = -1;
            for (int e = 0; e < n.edgeCount && next < 0; ++e) {
                const Edge& edge = n.edges[e];
                // The slack of 0.01 absorbs rounding in the sums. With parallel paths of 120 and
                // 100 m from the source, the node's distance is 100.01: 120.01 exceeds 100.02 and
                // is passed over, 100.01 fits.
                if (weightOf(edge.path) + m_nodes[edge.target].distance <= n.distance + 0.01f) {
                    backwards.add(edge.path);
                    next = edge.target;
                }
            }
            if (next < 0) {
                DEBUGPRINTF("AI::WeightedGraph::getShortestPath(): loop invariance failed!\n");
                SSASSERT(0, "loop invariance failed");
                break;
            }
            current = next;
        }
    }
    // The walk collected the paths from the destination, so they are copied in reverse to run from
    // the source.
    for (int i = backwards.count() - 1; i >= 0; --i) sequence->add(backwards.get(i));
    return m_nodes[destination].distance;
}

}  // namespace AI
