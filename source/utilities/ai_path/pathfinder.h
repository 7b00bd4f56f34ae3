// A vehicle's position on a route network: the paths behind, under and ahead of it.
#pragma once

namespace AI {

class Path;

class PathFinder {
public:
    // The path whose road strip holds the position; none until the finder tracks strips.
    const Path* pathContaining(const float position[3]) const {
        (void)position;
        return nullptr;
    }
    const Path* getPreviousPath() const { return m_previousPath; }
    const Path* getCurrentPath() const { return m_currentPath; }
    const Path* getNextPath() const { return m_nextPath; }

    const Path* m_previousPath = nullptr;
    const Path* m_currentPath = nullptr;
    const Path* m_nextPath = nullptr;
};

}  // namespace AI
