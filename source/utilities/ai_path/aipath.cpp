/*
 * Turns a path record from a byte buffer, or an array given to setSegments, into segments with a
 * matching array of frames, and answers position, direction and nearest-segment queries from them.
 * The frames are derived from the segments, so both loading routes end by rebuilding them. The
 * running distances are a separate step, computeDistances, which NearestSegment relies on for its
 * spans. The recorder at the end writes the human car's position and speed as rows of text, with z
 * flipped from the body's sign to the paths'.
 */
#include "source/utilities/ai_path/aipath.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "port/fs/path.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "cmn/tarn/vecmath.h"

namespace AI {

namespace {


float DistanceSquared(const float a[3], const float b[3]) {
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return v3dot(d, d);
}

void Normalize(float v[3]) {
    float length = std::sqrt(v3dot(v, v));
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

bool DumpPaths() { return ArgManager::IsSet(ARG_AIDUMPPATHS) != 0; }

}  // namespace

// Builds the value lowest byte first, whatever the host's byte order. There is no bounds check
// here: callers ask has() for the whole block first, as Path::read does.
uint32_t PathFileCursor::u32() {
    uint32_t v = uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 | uint32_t(data[offset + 2]) << 16 |
                 uint32_t(data[offset + 3]) << 24;
    offset += 4;
    return v;
}

float PathFileCursor::f32() {
    // The bits are copied, not converted: bytes 00 00 80 3F read as 0x3F800000, which is 1.0.
    uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

Path::~Path() {
    delete[] m_segments;
    delete[] m_frames;
}

bool Path::read(PathFileCursor* cursor) {
    SSASSERT(!m_segments, "!m_segments");
    const uint32_t start = cursor->offset;
    if (!cursor->has(36)) return false;
    std::memcpy(m_name, cursor->data + cursor->offset, kNameSize);
    m_name[kNameSize] = 0;
    cursor->offset += kNameSize + 8;
    m_speed = cursor->f32();
    m_difficulty = int32_t(cursor->u32());
    uint32_t count = cursor->u32();
    // Each segment takes 28 bytes, seven 4-byte values. The product is formed in 64 bits because a
    // count of 153391690 would wrap to 24 in 32 bits and pass the check. When the data is too
    // short the cursor goes back to the start of the record.
    if (!cursor->has(uint64_t(count) * 28)) {
        cursor->offset = start;
        return false;
    }
    if (DumpPaths())
        DEBUGPRINTF("path %s: speed = %.2f, difficulty = %d, numSegments = %d\n", m_name, double(m_speed), m_difficulty,
                    int(count));
    // An empty path is valid: it has no segments or frames, and the cursor stands after its
    // header.
    if (count == 0) return true;
    m_segments = new ("AI::Segments", CLASS_LEVEL) Segment[count];
    if (!m_segments) return false;
    m_numSegments = int32_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        Segment& s = m_segments[i];
        s.x = cursor->f32();
        s.y = cursor->f32();
        s.z = cursor->f32();
        s.left = cursor->f32();
        s.right = cursor->f32();
        s.best = cursor->f32();
        s.speed = cursor->f32();
        if (s.speed < 52.0f) s.speed = 52.0f;
        // Left is kept at or above 0 and right at or below 0, so the edges stay on opposite sides
        // of the centre line, or on it. This has to precede keepFrames, which turns both into
        // offsets.
        if (s.left < 0.0f) s.left = 0.0f;
        if (s.right > 0.0f) s.right = 0.0f;
        if (DumpPaths())
            DEBUGPRINTF("    segment %d (%3.2f, %3.2f, %3.2f) left = %.2f, right = %.2f, best = %.2f, speed = %.2f, \n",
                        int(i), double(s.x), double(s.y), double(s.z), double(s.left), double(s.right), double(s.best),
                        double(s.speed));
    }
    keepFrames();
    return true;
}

// Copies the array, so the caller keeps its own. The limits that read puts on speed, left and
// right are not applied here, and the distances stay as given until computeDistances runs.
void Path::setSegments(const Segment* segments, int count, const char* name, int difficulty) {
    delete[] m_segments;
    m_segments = count > 0 ? new Segment[size_t(count)] : nullptr;
    for (int i = 0; i < count; ++i) m_segments[i] = segments[i];
    m_numSegments = count;
    std::strncpy(m_name, name, kNameSize);
    m_difficulty = difficulty;
    keepFrames();
}

void Path::keepFrames() {
    delete[] m_frames;
    // From the system heap, as the level's memory reports count only the segments themselves.
    m_frames = m_numSegments > 0 ? new SegmentFrame[size_t(m_numSegments)] : nullptr;
    // Calls computeFrame and not GetFrame, which would return the still unfilled entry of
    // m_frames.
    for (int i = 0; i < m_numSegments; ++i) computeFrame(i, &m_frames[i]);
}

// Each segment gets the distance along the centre line from the first, so the last one's is the
// path's length: steps of 3 and 4 give 0, 3, 7 and a length of 7. Run it again after the segments
// change.
void Path::computeDistances() {
    if (m_numSegments <= 0) return;
    m_segments[0].distance = 0.0f;
    for (int i = 1; i < m_numSegments; ++i)
        m_segments[i].distance = m_segments[i - 1].distance +
                                 std::sqrt(DistanceSquared(m_segments[i - 1].position(), m_segments[i].position()));
    m_length = m_segments[m_numSegments - 1].distance;
}

int Path::GetNodeIndex(int i) const {
    SSASSERT(i >= 0 && i < 2, "i >= 0 && i < 2");
    return i >= 0 && i < 2 ? m_nodes[i] : -1;
}

void Path::SetNodeIndex(int i, int node) {
    SSASSERT(i >= 0 && i < 2, "i >= 0 && i < 2");
    if (i >= 0 && i < 2) m_nodes[i] = node;
}

const Segment* Path::GetSegment(int i) const {
    SSASSERT(i >= 0, "i >= 0");
    SSASSERT(i < m_numSegments, "i < m_numSegments");
    if (m_numSegments <= 0) return nullptr;
    // After an ignored assert, the nearest valid segment.
    if (i < 0) i = 0;
    if (i >= m_numSegments) i = m_numSegments - 1;
    return &m_segments[i];
}

const float* Path::GetSegmentPosition(int i) const {
    static const float kOrigin[3] = {};
    const Segment* s = GetSegment(i);
    return s ? s->position() : kOrigin;
}

// The step to the next segment, not normalized. The last segment has no next one and repeats the
// step before it: with 5 segments, index 4 gives 3 to 4, and -1 gives 0 to 1. Fewer than 2
// segments give zero.
void Path::GetSegmentDirection(int i, float out[3]) const {
    out[0] = out[1] = out[2] = 0.0f;
    if (m_numSegments < 2) return;
    int a = i, b = i + 1;
    if (i >= m_numSegments - 1) {
        a = m_numSegments - 2;
        b = m_numSegments - 1;
    } else if (i < 0) {
        a = 0;
        b = 1;
    }
    const float* pa = m_segments[a].position();
    const float* pb = m_segments[b].position();
    for (int k = 0; k < 3; ++k) out[k] = pb[k] - pa[k];
}

void Path::GetUnitDirection(int i, float out[3]) const {
    GetSegmentDirection(i, out);
    Normalize(out);
}

void Path::GetGroundDirection(int i, float out[3]) const {
    GetSegmentDirection(i, out);
    // Height is dropped before normalizing, so the result has unit length on the ground: a step of
    // (3, 4, 0) gives (1, 0, 0). A vertical step gives zero, and with it a zero side vector.
    out[1] = 0.0f;
    Normalize(out);
}

void Path::GetFrame(int i, SegmentFrame* f) const {
    // An index outside the kept frames goes to computeFrame, where GetSegment asserts and then
    // picks the nearest valid segment.
    if (m_frames && i >= 0 && i < m_numSegments) {
        *f = m_frames[i];
        return;
    }
    computeFrame(i, f);
}

void Path::computeFrame(int i, SegmentFrame* f) const {
    const Segment* s = GetSegment(i);
    Segment none;
    if (!s) s = &none;
    for (int k = 0; k < 3; ++k) f->position[k] = s->position()[k];
    GetUnitDirection(i, f->direction);
    GetGroundDirection(i, f->ground);
    // The ground direction turned by a right angle. Heading (0, 0, 1) gives side (1, 0, 0), so a
    // left of 4 and a right of -3 become offsets (4, 0, 0) and (-3, 0, 0).
    f->side[0] = f->ground[2];
    f->side[1] = 0.0f;
    f->side[2] = -f->ground[0];
    for (int k = 0; k < 3; ++k) {
        f->leftOffset[k] = s->left * f->side[k];
        f->rightOffset[k] = s->right * f->side[k];
        f->bestOffset[k] = s->best * f->side[k];
    }
}

void Path::Reverse(SegmentFrame* f) {
    for (int k = 0; k < 3; ++k) {
        f->direction[k] = -f->direction[k];
        f->ground[k] = -f->ground[k];
        f->side[k] = -f->side[k];
        // The offsets change places but keep their signs, since they are vectors in the world and
        // the edges do not move. The racing line's offset stays as it is for the same reason.
        float left = f->leftOffset[k];
        f->leftOffset[k] = f->rightOffset[k];
        f->rightOffset[k] = left;
    }
}

void Path::GetPlacement(int i, float bodyPosition[3], float rows[3][3], bool reverse) const {
    SegmentFrame f;
    GetFrame(i, &f);
    if (reverse) Reverse(&f);
    bodyPosition[0] = f.position[0];
    bodyPosition[1] = f.position[1];
    bodyPosition[2] = -f.position[2];
    float fx = f.direction[0], fz = -f.direction[2];
    // A zero or vertical direction has no heading on the ground; facing along x avoids dividing by
    // zero below.
    if (fx == 0.0f && fz == 0.0f) fx = 1.0f;
    float length = std::sqrt(fx * fx + fz * fz);
    fx /= length;
    fz /= length;
    // The rows are the body's side, up and forward axes. Up is always vertical, so a body placed
    // on a slope gets the heading but no pitch.
    const float r[3][3] = {{fz, 0.0f, -fx}, {0.0f, 1.0f, 0.0f}, {fx, 0.0f, fz}};
    std::memcpy(rows, r, sizeof(r));
}

int Path::NearestSegmentByPoint(const float point[3]) const {
    int best = -1;
    float bestD2 = FLT_MAX;
    for (int i = 0; i < m_numSegments; ++i) {
        float d2 = DistanceSquared(m_segments[i].position(), point);
        if (d2 < bestD2) {
            bestD2 = d2;
            best = i;
        }
    }
    return best;
}

// Starts from the nearest segment point, then tries the lines between neighbours, as a long line
// may pass closer than either end. The distance is -1 for an empty path.
int Path::NearestSegment(const float point[3], float* distance) const {
    int best = NearestSegmentByPoint(point);
    float bestD2 = best >= 0 ? DistanceSquared(m_segments[best].position(), point) : FLT_MAX;
    for (int i = 1; i < m_numSegments; ++i) {
        const float* a = m_segments[i - 1].position();
        const float* b = m_segments[i].position();
        float ap[3] = {point[0] - a[0], point[1] - a[1], point[2] - a[2]};
        float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float along = v3dot(ap, ab);
        if (along <= 0.0f) continue;
        // The span comes from the stored distances, so computeDistances must have run.
        float span = m_segments[i].distance - m_segments[i - 1].distance;
        float span2 = span * span;
        if (along >= span2) continue;
        // For a = (0, 0, 0), b = (10, 0, 0) and point (4, 0, 3), along is 40 and t is 0.4. The
        // distance is 3, not the 5 to a, and a is chosen because t is below one half.
        float t = along / span2;
        float off[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
        float d2 = v3dot(off, off);
        if (d2 < bestD2) {
            bestD2 = d2;
            best = t < 0.5f ? i - 1 : i;
        }
    }
    if (distance) *distance = best < 0 ? -1.0f : std::sqrt(bestD2);
    return best;
}

PathRecorder gPathRecorder;

int32_t PathRecorder::TicksSinceStart() const { return int32_t(SimClock::Get().GetTicks()) - m_startTick; }

void PathRecorder::Start() {
    // A second start leaves the running recording and its start tick alone.
    if (m_file) return;
    m_file = Fs_fopen("C:\\TZ2\\datapipe\\level\\AIPath.txt", "w");
    m_startTick = int32_t(SimClock::Get().GetTicks());
}

void PathRecorder::Update() {
    CallTrace_Note("AI::PathRecorder::Update");
    // One row every 30 ticks, counted from the start and not from the clock's zero.
    if (m_file && TicksSinceStart() % 30 == 0) WriteRecord();
}

void PathRecorder::WriteRecord() {
    if (!m_file) return;
    Car_tObj* car = getHumanCarObj(0);
    // Without a car or body a row of zeros is still written, so the rows keep their spacing in
    // time.
    float x = 0, y = 0, z = 0, mph = 0;
    if (car && car->m_body) {
        const float* p = Newton::Getposition(car->m_body);
        x = p[0];
        y = p[1];
        z = -p[2];
        // Forward speed: the velocity along the body's third axis.
        const float* forward = Newton::GetOrientationMatrix(car->m_body) + 6;
        mph = v3dot(car->m_body->linearVel, forward) * 2.23699f;
    }
    std::fprintf(m_file, "%f\t%f\t%f\t%f\n", double(x), double(y), double(z), double(mph));
}

void PathRecorder::Stop() {
    if (!m_file) return;
    // Adds a last row for the time since the previous one; a tick that is a multiple of 30 is left
    // to Update, so that it is not written twice.
    if (TicksSinceStart() % 30 != 0) WriteRecord();
    std::fclose(m_file);
    m_file = nullptr;
}

}  // namespace AI
