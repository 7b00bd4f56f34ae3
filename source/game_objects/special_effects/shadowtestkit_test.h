// Test support for the cars' shadows: each shadow asked of the shadow manager, in order, seen
// while one of these lives.
#pragma once

#include <vector>

#include "source/game_objects/special_effects/shadowmanager.h"

class ShadowsAskedFor {
public:
    ShadowsAskedFor() {
        All().clear();
        ShadowManager::ms_drawWatcher = Keep;
    }
    ~ShadowsAskedFor() { ShadowManager::ms_drawWatcher = nullptr; }
    ShadowsAskedFor(const ShadowsAskedFor&) = delete;
    ShadowsAskedFor& operator=(const ShadowsAskedFor&) = delete;
    const std::vector<ShadowDraw>& all() const { return All(); }
    void clear() { All().clear(); }

private:
    static std::vector<ShadowDraw>& All() {
        static std::vector<ShadowDraw> all;
        return all;
    }
    static void Keep(const ShadowDraw& draw) { All().push_back(draw); }
};
