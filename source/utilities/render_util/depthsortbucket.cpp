/*
 * Keeps a fixed array in descending depth by inserting each object at its place, so drawing is a
 * plain walk; the objects are borrowed.
 */
#include "source/utilities/render_util/depthsortbucket.h"

#include "source/utilities/debug/ssassert.h"

void DepthSortBucket::Add(DisplayObject* object, float depth) {
    if (m_numEntries >= MAX_BUCKET_SIZE) {
        SSASSERT(m_numEntries < MAX_BUCKET_SIZE, "overflowed depth sort bucket");
        return;
    }
    int32_t at = 0;
    while (at < m_numEntries && m_entries[at].depth >= depth) ++at;
    // With depths 30, 20, 10, a new 20 goes to index 2 and the 10 moves to 3.
    for (int32_t i = m_numEntries; i > at; --i) m_entries[i] = m_entries[i - 1];
    m_entries[at] = Entry{object, depth};
    ++m_numEntries;
}

void DepthSortBucket::Draw() {
    for (int32_t i = 0; i < m_numEntries; ++i) m_entries[i].object->Draw();
}
