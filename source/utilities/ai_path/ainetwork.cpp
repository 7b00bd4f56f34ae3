/*
 * Joins AI paths into a network by merging path ends that lie close together, and answers
 * questions about places on it. Paths are added first; buildRoute then gives the nodes their
 * distances to a start position, and routeDistanceAt interpolates between them. A route distance
 * of -1 means none is known. locate puts a NetworkWalker on the path that fits a position, from
 * where the walker moves node by node. shortestDistance works on a separate graph, rebuilt on
 * demand after paths were added or cleared.
 */
#include "source/utilities/ai_path/ainetwork.h"

#include <cfloat>
#include <cmath>

#include "source/game_objects/track/trackmanager.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/ai_path/pathfinder.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {


// The tolerance is a box, not a sphere: 0.9 off on all three axes still matches, exactly 1.0 on
// one axis doesn't. Two positions can both match a third without matching each other.
bool Matches(const float a[3], const float b[3]) {
    return std::fabs(a[0] - b[0]) < 1.0f && std::fabs(a[1] - b[1]) < 1.0f && std::fabs(a[2] - b[2]) < 1.0f;
}

// The distance along a path at a segment, moved by the position's projection on its direction.
float AlongPath(const Path* path, int segment, const float position[3]) {
    const Segment* s = path->GetSegment(segment);
    float unit[3];
    path->GetUnitDirection(segment, unit);
    float rel[3] = {position[0] - s->x, position[1] - s->y, position[2] - s->z};
    // The projection isn't clamped, so a position off the ends of the path can give a value below
    // 0 or above its length.
    return s->distance + v3dot(rel, unit);
}

bool Printing() { return ArgManager::IsSet(ARG_AIDUMPPATHS) != 0; }

// -1 marks a node without a distance. A distance landing on it exactly is moved by the least
// step a float has, so the node counts as reached and the route build cannot rewrite it forever.
float RouteDistance(float d) { return d == -1.0f ? std::nextafter(-1.0f, 0.0f) : d; }

}  // namespace

namespace {
// -1 leaves the answer to the track manager; 0 or more forces it.
int gLoopedOverride = -1;
}

void AINetwork_SetLoopedOverride(int looped) { gLoopedOverride = looped; }

bool AINetwork_IsTrackLooped() {
    if (gLoopedOverride >= 0) return gLoopedOverride != 0;
    SystemManager* manager = systemManager();
    TrackManager* tracks = manager ? static_cast<TrackManager*>(manager->GetSystem(kSlotTrackManager)) : nullptr;
    // Without a track manager the track counts as looped.
    return tracks ? tracks->IsLooped() : true;
}

bool PathList::contains(const Path* path) const {
    for (int i = 0; i < m_count; ++i)
        if (m_paths[i] == path) return true;
    return false;
}

// On equal difficulty the path added first wins; an empty list gives null.
Path* PathList::lowestDifficulty() const {
    Path* best = nullptr;
    for (int i = 0; i < m_count; ++i)
        if (!best || m_paths[i]->GetDifficulty() < best->GetDifficulty()) best = m_paths[i];
    return best;
}

// Keeps the rule that the current node is one end of the current path. A null path changes
// nothing, so the walker keeps the path it had.
void NetworkWalker::setPath(Path* path) {
    if (!path) {
        AIPrintf("ERROR! NULL path selected - this behavior is undefined!\n");
        return;
    }
    SSASSERT(m_currentNode == path->GetNodeIndex(0) || m_currentNode == path->GetNodeIndex(1),
             "m_currentNode == p->GetNodeIndex(0) || m_currentNode == p->GetNodeIndex(1)");
    m_currentPath = path;
}

// With an empty list this asserts, and setPath then leaves the walker as it was.
void NetworkWalker::selectLowestDifficulty() {
    Path* path = m_nextPaths.lowestDifficulty();
    SSASSERT(path, "path");
    setPath(path);
}

// Moves the walker to the far end of its current path and lists the ways on from there. Normally
// no path is selected afterwards, so one must be set before the next call. The list returned is
// the walker's own and is refilled by the next call.
PathList& NetworkWalker::getNextPaths(bool includeCameFrom) {
    SSASSERT(m_network, "m_network");
    m_nextPaths.clear();
    if (!m_network || m_currentNode < 0 || !m_currentPath) {
        SSASSERT(0, "m_currentNode >= 0 && m_currentPath");
        return m_nextPaths;
    }
    const int next = m_currentPath->GetNodeIndex(0) == m_currentNode ? m_currentPath->GetNodeIndex(1)
                                                                     : m_currentPath->GetNodeIndex(0);
    const PathList& there = m_network->getNode(next)->paths;
    if (there.count() == 1) {
        // The only way on is back along the same path.
        m_nextPaths.add(there.get(0));
        // The path stays selected in this case, so another call walks back along it without a
        // setPath.
        m_currentNode = next;
        return m_nextPaths;
    }
    // Remembered before the selection is cleared, because the loop leaves this path out unless the
    // caller asks for it.
    Path* cameFrom = m_currentPath;
    m_currentNode = next;
    m_currentPath = nullptr;
    for (int i = 0; i < there.count(); ++i)
        if (there.get(i) != cameFrom || includeCameFrom) m_nextPaths.add(there.get(i));
    if (m_nextPaths.count() == 0) {
        AIPrintf("Warning: dead-end path detected.\n");
        SSASSERT(0, "dead-end path");
    }
    return m_nextPaths;
}

// Offers the choice at the current node again. For a path from A to B chosen at A, the node is
// first switched to B; getNextPaths then walks back to A and lists the paths there, this time
// including the one already chosen.
PathList& NetworkWalker::rewind() {
    if (!m_currentPath) {
        m_nextPaths.clear();
        return m_nextPaths;
    }
    SSASSERT(m_currentNode >= 0, "m_currentNode >= 0");
    SSASSERT(m_currentNode == m_currentPath->GetNodeIndex(0) || m_currentNode == m_currentPath->GetNodeIndex(1),
             "m_currentNode == p->GetNodeIndex(0) || m_currentNode == p->GetNodeIndex(1)");
    m_currentNode = m_currentPath->GetNodeIndex(0) == m_currentNode ? m_currentPath->GetNodeIndex(1)
                                                                    : m_currentPath->GetNodeIndex(0);
    return getNextPaths(true);
}

// An index out of range gives node 0, not null, so callers can use the result directly. getPath
// gives null instead.
NetworkNode* AINetwork::getNode(int index) {
    SSASSERT(index >= 0, "index >= 0");
    SSASSERT(index < m_nodeCount, "index < m_nodeCount");
    return index >= 0 && index < m_nodeCount ? &m_nodes[index] : &m_nodes[0];
}

Path* AINetwork::getPath(int index) const {
    SSASSERT(index >= 0, "index >= 0");
    SSASSERT(index < m_pathCount, "index < m_pathCount");
    return index >= 0 && index < m_pathCount ? m_paths[index] : nullptr;
}

// The network owns its paths and deletes them here, so pointers to them held elsewhere become
// invalid, including those in the graph until it is rebuilt.
void AINetwork::clear() {
    for (int i = 0; i < m_pathCount; ++i) delete m_paths[i];
    for (Path*& p : m_paths) p = nullptr;
    for (NetworkNode& n : m_nodes) {
        n.position[0] = n.position[1] = n.position[2] = 0.0f;
        n.paths.clear();
        n.routeDistance = -1.0f;
    }
    m_pathCount = 0;
    m_nodeCount = 0;
    m_graphDirty = true;
}

int AINetwork::findNode(const float position[3]) const {
    for (int i = 0; i < m_nodeCount; ++i)
        if (Matches(m_nodes[i].position, position)) return i;
    return -1;
}

// Does not check for room itself: addPath has made sure that the table can take the new nodes.
int AINetwork::findOrAddNode(const float position[3]) {
    int node = findNode(position);
    if (node >= 0) return node;
    NetworkNode& n = m_nodes[m_nodeCount];
    for (int k = 0; k < 3; ++k) n.position[k] = position[k];
    n.paths.clear();
    n.routeDistance = -1.0f;
    return m_nodeCount++;
}

// On success the network takes ownership of the path; on false the path stays with the caller and
// the network is unchanged.
bool AINetwork::addPath(Path* path) {
    if (!path || path->GetNumSegments() < 2) return false;
    const float* a = path->GetFirstSegment()->position();
    const float* b = path->GetLastSegment()->position();
    // The tables have fixed sizes: refuse a path that would overflow either, before changing anything.
    int newNodes = findNode(a) < 0 ? 1 : 0;
    // The end needs a node of its own unless it matches an existing node or the new one for the
    // start. A closed path, whose ends match, therefore asks for one node, not two.
    if (findNode(b) < 0 && !(newNodes && Matches(a, b))) ++newNodes;
    if (m_pathCount >= kMaxPaths || m_nodeCount + newNodes > kMaxNodes) {
        DEBUGPRINTF("AI::AINetwork::addPath(): network full (%d paths, %d nodes), path %s refused\n", m_pathCount,
                    m_nodeCount, path->GetName());
        return false;
    }
    // Positions along the path and its length rest on these distances, so they come before the
    // path enters the table.
    path->computeDistances();
    m_paths[m_pathCount++] = path;
    path->SetNodeIndex(0, findOrAddNode(a));
    path->SetNodeIndex(1, findOrAddNode(b));
    // Looks at all nodes, not just the two ends, because more than one node can lie within the
    // tolerance. The test for an existing entry keeps a closed path from being listed twice at its
    // single node.
    for (int i = 0; i < m_nodeCount; ++i)
        if ((Matches(m_nodes[i].position, a) || Matches(m_nodes[i].position, b)) && !m_nodes[i].paths.contains(path))
            m_nodes[i].paths.add(path);
    m_graphDirty = true;
    return true;
}

// The first path wins a tie. With no usable path the result is null and the segment -1; the
// segment pointer itself may be null.
Path* AINetwork::nearestPath(const float position[3], int* segment) const {
    Path* best = nullptr;
    int bestSegment = -1;
    float bestDistance = FLT_MAX;
    for (int i = 0; i < m_pathCount; ++i) {
        float d;
        int s = m_paths[i]->NearestSegment(position, &d);
        if (s >= 0 && d < bestDistance) {
            bestDistance = d;
            best = m_paths[i];
            bestSegment = s;
        }
    }
    if (segment) *segment = bestSegment;
    return best;
}

// Tries the path that the finder says contains the position, then falls back to the nearest one.
// The direction is 1 when the heading agrees with the path, -1 when it goes against it, and 0 when
// no path was found.
void AINetwork::locate(NetworkWalker* walker, int* segment, int* direction, const float heading[3],
                       const float position[3], const PathFinder* finder, bool useHint) {
    Path* best = nullptr;
    int bestSegment = -1;
    const Path* hinted = useHint && finder ? finder->pathContaining(position) : nullptr;
    // The finder's path is accepted only if it is in this network's table.
    for (int i = 0; i < m_pathCount && !best; ++i)
        if (m_paths[i] == hinted) {
            best = m_paths[i];
            bestSegment = best->NearestSegment(position, nullptr);
        }
    if (!best) {
        float bestDistance = FLT_MAX;
        for (int i = 0; i < m_pathCount; ++i) {
            Path* p = m_paths[i];
            float d;
            int s = p->NearestSegment(position, &d);
            if (s < 0) continue;
            if (useHint && finder &&
                (p == finder->getPreviousPath() || p == finder->getCurrentPath() || p == finder->getNextPath())) {
                const Segment* seg = p->GetSegment(s);
                // Paths the finder already uses are favoured by the larger of their two side
                // widths. With left -4 and right 5, a distance of 6 counts as 1 and beats another
                // path at 3, so the choice doesn't jump to a neighbour too easily.
                d -= std::fmax(std::fabs(seg->left), std::fabs(seg->right));
            }
            if (d < bestDistance) {
                bestDistance = d;
                best = p;
                bestSegment = s;
            }
        }
    }
    if (!best) {
        *segment = -1;
        *direction = 0;
        *walker = NetworkWalker();
        return;
    }
    *segment = bestSegment;
    float flat[3] = {heading[0], 0.0f, heading[2]};
    float length = std::sqrt(v3dot(flat, flat));
    // A heading without a horizontal part stays zero; its product is then 0, which counts as
    // forwards.
    if (length != 0.0f)
        for (float& v : flat) v /= length;
    float ground[3];
    best->GetGroundDirection(bestSegment, ground);
    *direction = v3dot(flat, ground) >= 0.0f ? 1 : -1;
    *walker = NetworkWalker(this, best->GetNodeIndex(*direction > 0 ? 0 : 1));
    // The walker was just placed at node 0 for forwards or node 1 for backwards, so the current
    // node is an end of this path, as setPath asserts.
    walker->setPath(best);
}

// Gives nodes the distance still to go to the start position, so values grow backwards along the
// paths. With the start 30 into a path of 100, its first node gets 30, and a path of 50 leading
// into that node starts at 80.
void AINetwork::buildRoute(const float position[3]) {
    for (int k = 0; k < 3; ++k) m_routeStart[k] = position[k];
    if (m_pathCount == 0) return;
    for (int i = 0; i < m_nodeCount; ++i) m_nodes[i].routeDistance = -1.0f;
    int segment = -1;
    Path* best = nearestPath(position, &segment);
    SSASSERT(best, "bestPath");
    if (!best) return;
    float along = AlongPath(best, segment, position);
    // Pulls a start at or beyond an end of the path 0.1 inside, so it doesn't coincide with a
    // node.
    if (along < 0.1f) along = 0.1f;
    if (along > best->GetLength() - 0.1f) along = best->GetLength() - 0.1f;

    // The order matters, since each stage fills only nodes still at -1: first the easiest way back
    // from the start, then side branches, and last the nodes that can only be reached forwards.
    // The two loops end because every pass that returns true has filled at least one node.
    backtrack(best, along);
    if (Printing()) DEBUGPRINTF("\n\ncrystalize rest of the nodes\n");
    while (crystalizePass(false)) {
    }
    if (Printing()) DEBUGPRINTF("\n\ncrystalize FORWARDS the rest of the nodes\n");
    while (crystalizePass(true)) {
    }
    if (Printing()) dumpInterconnections();

    if (!AINetwork_IsTrackLooped()) {
        // On a point-to-point track the length is the largest distance of any node.
        m_routeLength = 0.0f;
        for (int i = 0; i < m_nodeCount; ++i)
            if (m_nodes[i].routeDistance > m_routeLength) m_routeLength = m_nodes[i].routeDistance;
        return;
    }
    // Closes the loop. In the example above, with the path of 50 beginning where the path of 100
    // ends, that node has 80, and the length is 100 + 80 - 30 = 150. If the end was only reached
    // forwards it has 30 - 100 = -70, and the length becomes -1.
    float end = m_nodes[best->GetNodeIndex(1)].routeDistance;
    m_routeLength = end <= 0.0f ? -1.0f : best->GetLength() + end - m_nodes[best->GetNodeIndex(0)].routeDistance;
}

void AINetwork::backtrack(Path* p, float d) {
    const bool print = Printing();
    if (print) DEBUGPRINTF("\n\nbacktracking through the nodes\n");
    for (;;) {
        const int n = p->GetNodeIndex(0);
        NetworkNode& node = m_nodes[n];
        // Each round fills one empty node and stops at a filled one, so the walk ends even on a
        // loop.
        if (node.routeDistance != -1.0f) {
            if (print) DEBUGPRINTF("    back to node %d, this track is looped\n", n);
            return;
        }
        if (print) DEBUGPRINTF("node %d = %.2f\n", n, double(d));
        node.routeDistance = RouteDistance(d);
        Path* next = nullptr;
        for (int i = 0; i < node.paths.count(); ++i) {
            Path* q = node.paths.get(i);
            // Of the paths that end at this node the one with the lowest difficulty is followed,
            // the first in the list on a tie.
            if (q->GetNodeIndex(1) == n && (!next || q->GetDifficulty() < next->GetDifficulty())) next = q;
        }
        if (!next) {
            if (print) DEBUGPRINTF("    no paths to this node, this track is point-to-point\n");
            return;
        }
        p = next;
        if (print) DEBUGPRINTF("    path %s is next\n", p->GetName());
        // Added after the switch to the next path, so the next node's distance includes that
        // path's whole length.
        d += p->GetLength();
    }
}

// Backwards: a node takes its distance from the end of a path that starts at it; forwards:
// from the start of a path that ends at it. True when a node changed.
bool AINetwork::crystalizePass(bool forwards) {
    bool changed = false;
    const int here = forwards ? 1 : 0;
    for (int i = 0; i < m_nodeCount; ++i) {
        NetworkNode& node = m_nodes[i];
        // A distance once set is kept: the first usable path decides, not the shortest. Nodes
        // filled earlier in the same pass already serve as sources for later ones.
        if (node.routeDistance != -1.0f) continue;
        for (int k = 0; k < node.paths.count(); ++k) {
            Path* p = node.paths.get(k);
            if (p->GetNodeIndex(here) != i) continue;
            const int from = p->GetNodeIndex(1 - here);
            const float e = m_nodes[from].routeDistance;
            if (e == -1.0f) continue;
            // Backwards, a path of 50 whose end has 30 gives its start 80. Forwards the length is
            // subtracted, which can go below 0 and even hit -1 exactly; RouteDistance deals with
            // that value.
            node.routeDistance = RouteDistance(forwards ? e - p->GetLength() : e + p->GetLength());
            if (Printing())
                DEBUGPRINTF("added node %d, from node %d, path = %s, dist = %.2f\n", i, from, p->GetName(),
                            double(node.routeDistance));
            changed = true;
            break;
        }
    }
    return changed;
}

void AINetwork::dumpInterconnections() const {
    DEBUGPRINTF("\n\ndumping how nodes interconnect\n");
    for (int i = 0; i < m_nodeCount; ++i) {
        const NetworkNode& node = m_nodes[i];
        DEBUGPRINTF("node %d, %.2f\n", i, double(node.routeDistance));
        for (int k = 0; k < node.paths.count(); ++k) {
            const Path* p = node.paths.get(k);
            // A path is listed as upstream at the node where it starts and as downstream at the
            // node where it ends.
            if (p->GetNodeIndex(0) == i)
                DEBUGPRINTF("    upstream from %d, path %s\n", p->GetNodeIndex(1), p->GetName());
        }
        for (int k = 0; k < node.paths.count(); ++k) {
            const Path* p = node.paths.get(k);
            if (p->GetNodeIndex(1) == i)
                DEBUGPRINTF("    downstream from %d, path %s\n", p->GetNodeIndex(0), p->GetName());
        }
    }
}

// Needs the distances from buildRoute. If either end of the path has none, the result is false and
// the distance -1.
bool AINetwork::routeDistanceAt(const Path* path, int segment, const float position[3], float* distance) const {
    SSASSERT(path, "path");
    *distance = -1.0f;
    if (!path) return false;
    float ds = m_nodes[path->GetNodeIndex(0)].routeDistance;
    float de = m_nodes[path->GetNodeIndex(1)].routeDistance;
    if (ds == -1.0f || de == -1.0f) return false;
    float along = AlongPath(path, segment, position);
    // The share of the path covered. Interpolating between the two node values makes a branch of
    // any length run from one node's distance to the other's.
    float f = path->GetLength() != 0.0f ? along / path->GetLength() : 0.0f;
    if (!AINetwork_IsTrackLooped()) {
        *distance = (de - ds) * f + ds;
        return true;
    }
    const float L = m_routeLength;
    // Example with a length of 1000: the path starts at 10 and ends at 910, so the reference point
    // lies on it and the end becomes -90. Halfway along the result is -40, which wraps to 960, the
    // way left round the loop.
    if (ds < 0.35f * L && de > 0.65f * L)
        de -= L;  // the path crosses the reference line
    else if (de > ds)
        ds = de + 5.0f;  // the path leads against the route
    // On a path that leads against the route the value only falls from de + 5 to de over the whole
    // path.
    float result = (de - ds) * f + ds;
    if (result <= 0.0f) result += L;
    *distance = result;
    return true;
}

// Nodes go in by index, because shortestDistance asks the graph with the network's own node
// numbers.
void AINetwork::rebuildGraph() {
    if (!m_graphDirty) return;
    m_graph.clear();
    for (int i = 0; i < m_nodeCount; ++i) m_graph.addNode(m_nodes[i]);
    for (int i = 0; i < m_pathCount; ++i) m_graph.addEdge(m_paths[i]);
    m_graphDirty = false;
}

void AINetwork::shortestDistance(const Path* p1, int s1, const float q1[3], const Path* p2, int s2, const float q2[3],
                                 PathSequence* sequence, int* exitNode, float* distance) {
    const float along1 = AlongPath(p1, s1, q1);
    const float along2 = AlongPath(p2, s2, q2);
    // On the same path the distance is signed, negative when the target lies behind; there is no
    // exit node and the sequence is empty.
    if (p1 == p2) {
        sequence->clear();
        *exitNode = -1;
        *distance = along2 - along1;
        return;
    }
    rebuildGraph();
    // For each path, a is the way to its start and b the way to its end: 30 into a path of 100
    // gives 30 and 70.
    const float a1 = along1, b1 = p1->GetLength() - along1;
    const float a2 = along2, b2 = p2->GetLength() - along2;
    // Combinations -1, 0, 1, 2: start node of p1 (0 or 1) to end node of p2 (0 or 1).
    const struct {
        int from, to;
        float partial;
    } combos[4] = {{0, 0, a1 + a2}, {0, 1, a1 + b2}, {1, 0, b1 + a2}, {1, 1, b1 + b2}};
    PathSequence candidate;
    float best = 0.0f;
    int bestIndex = -1;
    for (int c = 0; c < 4; ++c) {
        // The first combination writes straight into the caller's sequence; the others use the
        // candidate, copied over only when it is shorter.
        PathSequence* out = c == 0 ? sequence : &candidate;
        float value =
            std::fabs(m_graph.getShortestPath(p1->GetNodeIndex(combos[c].from), p2->GetNodeIndex(combos[c].to), out) +
                      combos[c].partial);
        // Taking the first combination without comparison gives best and bestIndex a valid start.
        // Indices 2 and 3 leave through node 1 of the first path, which is what the exit node is
        // read from.
        if (c == 0 || value < best) {
            best = value;
            bestIndex = c;
            if (c > 0) *sequence = candidate;
        }
    }
    *exitNode = p1->GetNodeIndex(bestIndex >= 2 ? 1 : 0);
    *distance = best;
}

// Paths are listed under each node that holds them, so one joining two nodes is printed twice.
void AINetwork::dumpRoute(bool withSegments) const {
    DEBUGPRINTF("AI::AINetwork::dumpRoute(): dumping route\n");
    for (int i = 0; i < m_nodeCount; ++i) {
        const NetworkNode& node = m_nodes[i];
        DEBUGPRINTF("\n");
        DEBUGPRINTF("node %d: position <%.2f,%.2f,%.2f> has %d edges/paths.\n", i, double(node.position[0]),
                    double(node.position[1]), double(node.position[2]), node.paths.count());
        for (int k = 0; k < node.paths.count(); ++k) {
            const Path* p = node.paths.get(k);
            const Segment* a = p->GetFirstSegment();
            const Segment* b = p->GetLastSegment();
            DEBUGPRINTF("  edge %d, name %s, difficulty %d, number of segments %d\n", k, p->GetName(),
                        p->GetDifficulty(), p->GetNumSegments());
            DEBUGPRINTF("           location <%.2f,%.2f,%.2f> <%.2f,%.2f,%.2f>\n", double(a->x), double(a->y),
                        double(a->z), double(b->x), double(b->y), double(b->z));
            if (!withSegments) continue;
            for (int s = 0; s < p->GetNumSegments(); ++s) {
                const Segment* seg = p->GetSegment(s);
                DEBUGPRINTF("        segment %d is at <%.4f,%.4f,%.4f>\n", s, double(seg->x), double(seg->y),
                            double(seg->z));
            }
        }
    }
    DEBUGPRINTF("AI::AINetwork::dumpRoute() done.\n");
}

}  // namespace AI
