// One distance band of the depth sorter: up to 128 see-through objects kept farthest first.
#pragma once

#include <cstdint>

namespace Vexl {
class ViewPort;
}

// Anything the depth sorter can order: it draws itself and tells its depth in a view.
class DisplayObject {
public:
    virtual ~DisplayObject() {}
    virtual void Draw() = 0;
    virtual float GetDepth(Vexl::ViewPort* view) = 0;
};

enum { MAX_BUCKET_SIZE = 128 };

class DepthSortBucket {
public:
    // Equal depths keep the order they were added in. A full bucket reports and drops.
    void Add(DisplayObject* object, float depth);
    // Farthest first.
    void Draw();
    void Clear() { m_numEntries = 0; }
    int32_t GetNumEntries() const { return m_numEntries; }
    DisplayObject* GetObject(int32_t index) const { return m_entries[index].object; }

private:
    struct Entry {
        DisplayObject* object;
        float depth;
    };
    Entry m_entries[MAX_BUCKET_SIZE];
    int32_t m_numEntries = 0;
};
