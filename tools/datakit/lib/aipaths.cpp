#include "tools/datakit/lib/aipaths.h"

#include <cmath>

#include "tools/datakit/lib/course.h"

namespace datakit {

namespace {

struct Node {
    float x, y, z;
};

// The node of a path end: shared when within 1 m on every axis, as the game joins them.
int NodeOf(std::vector<Node>* nodes, const AiVertex& v) {
    for (size_t i = 0; i < nodes->size(); ++i) {
        const Node& n = (*nodes)[i];
        if (std::fabs(n.x - v.x) < 1 && std::fabs(n.y - v.y) < 1 && std::fabs(n.z - v.z) < 1) return int(i);
    }
    nodes->push_back({v.x, v.y, v.z});
    return int(nodes->size() - 1);
}

void PutNetwork(Bytes* out, const AiNetworkSpec& net, AiPathsFault fault, bool first) {
    std::vector<Node> nodes;
    std::vector<std::pair<int, int>> ends;
    for (const AiPathSpec& p : net.paths) {
        int a = p.vertices.empty() ? -1 : NodeOf(&nodes, p.vertices.front());
        int b = p.vertices.empty() ? -1 : NodeOf(&nodes, p.vertices.back());
        ends.push_back({a, b});
    }
    if (first && fault == AiPathsFault::kTruncatedHeader) {
        out->push_back(uint8_t(nodes.size()));
        out->push_back(0);
        return;
    }
    Put32(out, uint32_t(nodes.size()));
    for (const Node& n : nodes) {
        PutF(out, n.x);
        PutF(out, n.y);
        PutF(out, n.z);
    }
    Put32(out, uint32_t(net.paths.size()));
    for (size_t i = 0; i < net.paths.size(); ++i) {
        const AiPathSpec& p = net.paths[i];
        if (fault == AiPathsFault::kNameWithoutNul) {
            std::string name = p.name;
            name.resize(16, '#');
            out->insert(out->end(), name.begin(), name.end());
        } else {
            PutName(out, p.name, 16);
        }
        Put32(out, uint32_t(ends[i].first));
        Put32(out, uint32_t(ends[i].second));
        PutF(out, p.speed);
        Put32(out, uint32_t(p.difficulty));
        const bool lie = first && fault == AiPathsFault::kCountsPastEnd && i + 1 == net.paths.size();
        Put32(out, uint32_t(p.vertices.size()) + (lie ? 1000u : 0u));
        for (const AiVertex& v : p.vertices)
            for (float f : {v.x, v.y, v.z, v.left, v.right, v.best, v.speed}) PutF(out, f);
    }
}

AiPathSpec Arc(const std::string& name, float rx, float rz, float y, float from, float to, int segments) {
    AiPathSpec p;
    p.name = name;
    for (int i = 0; i <= segments; ++i) {
        float a = from + (to - from) * float(i) / float(segments);
        AiVertex v{rx * std::cos(a), y, rz * std::sin(a)};
        p.vertices.push_back(v);
    }
    return p;
}

AiPathSpec Line(const std::string& name, AiVertex a, AiVertex b, int segments, int difficulty = 0) {
    AiPathSpec p;
    p.name = name;
    p.difficulty = difficulty;
    for (int i = 0; i <= segments; ++i) {
        float t = float(i) / float(segments);
        p.vertices.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t});
    }
    return p;
}

}  // namespace

Bytes AiPathsBytes(const AiNetworkSpec& cars, const AiNetworkSpec& helicopters, AiPathsFault fault) {
    Bytes out;
    Put32(&out, fault == AiPathsFault::kVersion2 ? 2u : 1u);
    PutNetwork(&out, cars, fault, true);
    if (fault == AiPathsFault::kTruncatedHeader) return out;
    PutNetwork(&out, helicopters, fault, false);
    return out;
}

AiNetworkSpec AiOval(float rx, float rz, float y, int segmentsPerPath) {
    const float q = 1.57079633f;
    AiNetworkSpec net;
    // Quarter arcs counter-clockwise seen from above: N1 at angle 0.
    for (int i = 0; i < 4; ++i)
        net.paths.push_back(
            Arc("P" + std::to_string(i + 1), rx, rz, y, q * float(i), q * float(i + 1), segmentsPerPath));
    return net;
}

AiNetworkSpec AiFork() {
    AiNetworkSpec net;
    net.paths.push_back(Line("stem", {0, 0, 0}, {0, 0, 100}, 5));
    net.paths.push_back(Line("left", {0, 0, 100}, {0, 0, 200}, 5, 0));
    AiPathSpec right = Line("right", {0, 0, 100}, {40, 0, 150}, 3, 1);
    AiPathSpec back = Line("right2", {40, 0, 150}, {0, 0, 200}, 3, 1);
    right.vertices.insert(right.vertices.end(), back.vertices.begin() + 1, back.vertices.end());
    net.paths.push_back(right);
    net.paths.push_back(Line("tail", {0, 0, 200}, {0, 0, 300}, 5));
    return net;
}

AiNetworkSpec AiChain() {
    AiNetworkSpec net;
    for (int i = 0; i < 3; ++i)
        net.paths.push_back(
            Line("C" + std::to_string(i + 1), {0, 0, 100.0f * float(i)}, {0, 0, 100.0f * float(i + 1)}, 10));
    return net;
}

namespace {
// A course as paths from each of the distances `breaks` to the next, in race direction, every
// path of difficulty 1 (traffic drives them too), a vertex at most `step` apart. Paths lie in the
// render frame, so the course's z is negated here. Vertices on a bend ask for `bendSpeed`.
AiNetworkSpec CoursePaths(const Course& course, const std::vector<float>& breaks, float step, float bendSpeed,
                          float y = 0.0f) {
    AiNetworkSpec net;
    for (size_t i = 0; i + 1 < breaks.size(); ++i) {
        AiPathSpec p;
        p.name = "R" + std::to_string(i + 1);
        p.difficulty = 1;
        for (float s : course.Stations(breaks[i], breaks[i + 1], step)) {
            const CoursePlace place = course.At(s);
            AiVertex v{place.x, y, -place.z};
            const float ahead = course.At(s + 1.0f).heading - place.heading;
            if (ahead > 0.001f || ahead < -0.001f) v.speed = bendSpeed;
            p.vertices.push_back(v);
        }
        net.paths.push_back(p);
    }
    return net;
}

// The demo road: the straight road of `datakit road --count 8` from its start to its end, point
// to point, four paths of 80 m.
AiNetworkSpec DemoRoad() {
    return CoursePaths(Course::Straight(320.0f), {0.0f, 80.0f, 160.0f, 240.0f, 320.0f}, 10.0f, 60.0f);
}

// The demo circuit of `datakit road --circuit`, a path for each straight and each bend, the
// bends taken at 17 m/s.
AiNetworkSpec DemoCircuit() {
    const Course course = Course::Circuit(160.0f, 40.0f);
    return CoursePaths(course, course.Breaks(), 10.0f, 17.0f);
}

// The pursuit road of `datakit road --pursuit`: 2 km point to point in eight paths of 250 m.
AiNetworkSpec PursuitRoad() {
    std::vector<float> breaks;
    for (int i = 0; i <= 8; ++i) breaks.push_back(250.0f * float(i));
    return CoursePaths(Course::Straight(2000.0f), breaks, 10.0f, 60.0f);
}

// The long pursuit road of `datakit road --long-pursuit`: 7.2 km point to point in paths of
// 250 m (the last 200 m).
AiNetworkSpec LongPursuitRoad() {
    std::vector<float> breaks;
    for (float s = 0.0f; s < 7200.0f; s += 250.0f) breaks.push_back(s);
    breaks.push_back(7200.0f);
    return CoursePaths(Course::Straight(7200.0f), breaks, 10.0f, 60.0f);
}

// A pursuit road's helicopter routes, 20 m up: a long loop out along the road and back 40 m to
// its right.
AiNetworkSpec PursuitFlight(float length = 2000.0f) {
    const Course loop = Course::Circuit(length, 20.0f);
    std::vector<float> breaks;
    for (float s = 0.0f; s < loop.Length(); s += 250.0f) breaks.push_back(s);
    breaks.push_back(loop.Length());
    return CoursePaths(loop, breaks, 25.0f, 40.0f, 20.0f);
}
}  // namespace

Bytes AiPathsDemo() { return AiPathsBytes(DemoRoad(), AiOval(200.0f, 120.0f, 20.0f)); }

bool AiPathsByName(const std::string& shape, const std::string& fault, Bytes* out) {
    AiNetworkSpec cars;
    if (shape == "oval")
        cars = AiOval();
    else if (shape == "demo")
        cars = DemoRoad();
    else if (shape == "circuit")
        cars = DemoCircuit();
    else if (shape == "pursuit")
        cars = PursuitRoad();
    else if (shape == "long-pursuit")
        cars = LongPursuitRoad();
    else if (shape == "fork")
        cars = AiFork();
    else if (shape == "chain")
        cars = AiChain();
    else
        return false;
    AiNetworkSpec helicopters = shape == "demo" || shape == "circuit" ? AiOval(200.0f, 120.0f, 20.0f)
                                : shape == "pursuit"                    ? PursuitFlight()
                                : shape == "long-pursuit"               ? PursuitFlight(7200.0f)
                                                                        : AiNetworkSpec();
    AiPathsFault f = AiPathsFault::kNone;
    if (fault == "version2")
        f = AiPathsFault::kVersion2;
    else if (fault == "truncated-header")
        f = AiPathsFault::kTruncatedHeader;
    else if (fault == "counts-past-end")
        f = AiPathsFault::kCountsPastEnd;
    else if (fault == "name-without-nul")
        f = AiPathsFault::kNameWithoutNul;
    else if (fault == "301-paths")
        for (int i = cars.paths.size(); i < 301; ++i) cars.paths.push_back(cars.paths[0]);
    else if (fault == "one-segment-path")
        cars.paths.insert(cars.paths.begin(), AiPathSpec{"single", 0, 60.0f, {{5, 0, 5}}});
    else if (!fault.empty())
        return false;
    *out = AiPathsBytes(cars, helicopters, f);
    return true;
}

}  // namespace datakit
