// The points of a level path that the AI follows: each segment of the game-object path split
// into three, with the unit direction and the length at every point.
#pragma once

#include <cstdint>

struct GOBPath;

class PathData {
public:
    PathData() : m_points(nullptr) {}
    // Frees the three blocks; changes no field.
    ~PathData();
    PathData(const PathData&) = delete;
    PathData& operator=(const PathData&) = delete;

    // Fills every field but the word and the name from the path.
    void Build(const GOBPath* path);

    float (*m_points)[3];
    float (*m_directions)[3];
    float* m_segLengths;  // to the next point; 0 for the last
    int32_t m_numPoints;  // (vertNum - 1) x 3 + 1
    uint32_t m_word;
    char m_name[40];
    uint32_t m_pathWord16;
    uint32_t m_pathWord24;
    uint8_t m_closed;
};
static_assert(sizeof(PathData) == 72, "path data");
