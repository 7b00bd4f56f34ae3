/*
 * Spreads objects over depth bands so that each insertion searches one short list; walking the
 * bands from last to first then gives the whole order. Drawing also empties the bands, so objects
 * must be added again for each pass.
 */
#include "source/utilities/render_util/depthsorter.h"

#include <cmath>

#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "vexl/rendercontext.h"

DepthSorter gDepthSorter;

namespace {

constexpr float kFarthest = 2000.0f;

int BucketIndex(float depth) {
    // 0.04 is 1/25: depth 60 gives 2, while 1000 gives 40 and is clamped to 10.
    int index = int(depth * 0.04f);
    if (index < 0) {
        SSASSERT(index >= 0, "wacked out z %e caused negative bucket index", double(depth));
        return DepthSorter::kNumBuckets - 1;
    }
    return index >= DepthSorter::kNumBuckets ? DepthSorter::kNumBuckets - 1 : index;
}

}  // namespace

void DepthSorter::AddDisplayObject(DisplayObject* object) {
    float depth = object->GetDepth(m_view);
    // NaN needs its own test because it fails both comparisons.
    if (std::isnan(depth) || depth < 0.0f || depth >= kFarthest) return;
    m_buckets[BucketIndex(depth)].Add(object, depth);
}

void DepthSorter::Draw() {
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(0);
    for (int i = kNumBuckets - 1; i >= 0; --i) {
        m_buckets[i].Draw();
        m_buckets[i].Clear();
    }
    if (gVexlDisp) gVexlDisp->SetZWritesEnable(1);
}

void DepthSorter_Add(DisplayObject* object) { gDepthSorter.AddDisplayObject(object); }
