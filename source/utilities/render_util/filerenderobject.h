// Render-object lists: models of a loaded file placed at fixed transforms, culled with their
// world boxes against the current view, opaque ones drawn at once and see-through ones (names
// starting with 'A') handed to the depth sorter. Read from a small binary table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/utilities/render_util/depthsortbucket.h"

namespace Vexl {
class DynamicLoader;
class Model;
}  // namespace Vexl

class FileRenderObject : public DisplayObject {
public:
    void Draw() override;
    // Minus the z of the centre in the view's frame.
    float GetDepth(Vexl::ViewPort* view) override;

    float centre[3] = {};
    float worldMinimum[3] = {};
    float worldMaximum[3] = {};
    float transform[16] = {};
    Vexl::Model* model = nullptr;
    char name[12] = {};
};

class RenderObjectList {
public:
    enum : uint32_t { kHeaderSize = 20, kRecordSize = 116, kCountOffset = 12 };

    ~RenderObjectList() { Free(); }
    // The table's objects with their models from the file. A table shorter than its records
    // is refused with a message and leaves the list empty; so does a count of 0.
    void Load(const Vexl::DynamicLoader* file, const void* table, size_t tableSize);
    void Render();
    void SubmitAll();
    void SetupAlphaStates(bool compareAt128);
    void Free();

    int GetCount() const { return m_count; }
    FileRenderObject* GetObject(int i) const { return i >= 0 && i < m_count ? &m_list[i] : nullptr; }

private:
    FileRenderObject* m_list = nullptr;
    int m_count = 0;
};

void RenderObject_DrawModel(FileRenderObject* renderObject);
