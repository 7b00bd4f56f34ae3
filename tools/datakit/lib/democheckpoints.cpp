/*
 * Turns distances along a course into the two ini files that describe a level's checkpoints.
 * Checkpoint asks the course for the place at a distance and formats it as one section, and
 * WriteDemoCheckpoints gathers those sections, start first, and writes them beside a fixed table
 * of banners and difficulty values.
 */
#include "tools/datakit/lib/democheckpoints.h"

#include <cmath>
#include <cstdio>

#include "tools/datakit/lib/inifile.h"

namespace datakit {

const char* const kCheckpointBanner = "checkbanner";

namespace {

// Six significant digits at most: 1234.567 becomes "1234.57".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A checkpoint across the road `s` along the course, its banner 5 m up, in the render frame.
IniSection Checkpoint(const Course& course, int n, float s, int seconds) {
    const CoursePlace place = course.At(s);
    // Turned about the vertical axis to face along the course (w, x, y, z as the level reads them).
    const double yaw = std::atan2(double(place.dx), double(place.dz));
    // A turn about y needs only y = sin(yaw / 2) and w = cos(yaw / 2). Where the road runs along
    // +x, yaw is pi / 2 and both are written as 0.707107.
    IniSection section{"Checkpoint" + std::to_string(n),
                       {{"positionX", Number(place.x)},
                        {"positionY", "5"},
                        {"positionZ", Number(-place.z)},
                        {"orientationX", "0"},
                        {"orientationY", Number(std::sin(yaw / 2))},
                        {"orientationZ", "0"},
                        {"orientationW", Number(std::cos(yaw / 2))},
                        {"geom", kCheckpointBanner},
                        {"CheckpointTime", std::to_string(seconds)},
                        {"type", n == 0 ? "start" : "checkpoint"}}};
    return section;
}

}  // namespace

bool WriteDemoCheckpoints(const Course& course, float finish, const std::vector<float>& along, int seconds,
                          const std::string& level, std::string* error) {
    // The count includes the start: two entries in `along` give "3" and the sections Checkpoint0
    // to Checkpoint2.
    std::vector<IniSection> objects = {{"Header", {{"checkpoints", std::to_string(along.size() + 1)}}}};
    objects.push_back(Checkpoint(course, 0, finish, seconds));
    for (size_t i = 0; i < along.size(); ++i) objects.push_back(Checkpoint(course, int(i + 1), along[i], seconds));
    const std::vector<IniSection> checkpoints = {
        {"Header", {{"start", kCheckpointBanner}, {"checkpoint0", kCheckpointBanner}, {"finish", kCheckpointBanner}}},
        {"Checkpoint Difficulty", {{"A", "60"}, {"B", "45"}, {"C", "30"}, {"D", "15"}, {"E", "0"}}}};
    // If objects.ini fails, checkpoints.ini is not attempted.
    return IniWriteFile(level + "objects.ini", objects, error) &&
           IniWriteFile(level + "checkpoints.ini", checkpoints, error);
}

}  // namespace datakit
