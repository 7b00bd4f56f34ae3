// Sorts the scene's see-through objects by depth and draws them back to front with depth
// writes off, once per view: 11 bands of 25 units, the last one up to 2000.
#pragma once

#include "source/utilities/render_util/depthsortbucket.h"

namespace Vexl {
class ViewPort;
}

class DepthSorter {
public:
    enum { kNumBuckets = 11 };

    // The view the depths are measured in.
    void SetViewPort(Vexl::ViewPort* view) { m_view = view; }
    Vexl::ViewPort* GetViewPort() const { return m_view; }
    // Objects behind the eye, at 2000 or beyond, or of no depth at all are dropped.
    void AddDisplayObject(DisplayObject* object);
    // Draws and empties every bucket.
    void Draw();
    const DepthSortBucket& GetBucket(int index) const { return m_buckets[index]; }

private:
    DepthSortBucket m_buckets[kNumBuckets];
    Vexl::ViewPort* m_view = nullptr;
};

extern DepthSorter gDepthSorter;

void DepthSorter_Add(DisplayObject* object);
