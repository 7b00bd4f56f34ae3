/*
 * Turns a binary table into an array of drawable objects, each tied to a model looked up in a
 * loaded file. Load drops the previous list, checks the table's size and then fills the new
 * objects. Render and SubmitAll walk that array, skip objects whose world box fails the visibility
 * test, and either draw the rest or pass their addresses to the depth sorter. SetupAlphaStates
 * needs a loaded list, since it edits the render states held by the objects' models.
 */
#include "source/utilities/render_util/filerenderobject.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "source/game_objects/special_effects/particlerenderer.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/depthsorter.h"
#include "source/utilities/render_util/visibility.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"
#include "cmn/tarn/bytes.h"

namespace {

// Copied bytewise because a float in the table may start at an address that is not aligned for
// one.
void Floats(const uint8_t* p, float* out, int n) { std::memcpy(out, p, size_t(n) * 4); }

bool Visible(const FileRenderObject& o) { return Visibility_TestBox(o.worldMinimum, o.worldMaximum) != 0; }

}  // namespace

void RenderObject_DrawModel(FileRenderObject* renderObject) {
    SSASSERT(renderObject, "renderObject");
    if (!renderObject) return;
    SSASSERT(renderObject->model, "model");
    if (!renderObject->model) return;
    Vexl::Transform world;
    std::memcpy(world.m, renderObject->transform, sizeof world.m);
    renderObject->model->Draw(world);
}

void FileRenderObject::Draw() { RenderObject_DrawModel(this); }

// A centre at view z -12 gives depth 12. Without a view the zero vector stands, so the depth is
// zero.
float FileRenderObject::GetDepth(Vexl::ViewPort* view) {
    float v[3] = {0, 0, 0};
    if (view) view->GetViewMatrix()->TransformPoint(centre, v);
    return -v[2];
}

void RenderObjectList::Load(const Vexl::DynamicLoader* file, const void* table, size_t tableSize) {
    SSASSERT(file, "file");
    SSASSERT(table, "edl");
    // Freeing before the checks means a refused table leaves an empty list, not the old one.
    Free();
    if (!file || !table) return;
    const auto* bytes = static_cast<const uint8_t*>(table);
    // Also keeps the unsigned subtraction tableSize - kHeaderSize below from wrapping.
    if (tableSize < kHeaderSize) {
        std::printf("RenderObjectList - table of %u bytes has no header\n", unsigned(tableSize));
        return;
    }
    // Two records need 20 + 2 * 116 = 252 bytes. The product below is taken in 64 bits so that a
    // huge count cannot wrap and pass.
    const uint32_t n = BYTES_get32(bytes + kCountOffset);
    if (n == 0) return;
    // The records must lie in the table: a count past its end would read beyond it.
    if (uint64_t(n) * kRecordSize > tableSize - kHeaderSize) {
        std::printf("RenderObjectList - table of %u bytes cannot hold %u records\n", unsigned(tableSize), unsigned(n));
        return;
    }
    // Raw room constructed in place: no array cookie, so the block is freed as it was made.
    void* room = operator new[](size_t(n) * sizeof(FileRenderObject), "renderobject list", CLASS_LEVEL);
    SSASSERT(room, "mList");
    if (!room) return;
    m_list = static_cast<FileRenderObject*>(room);
    for (uint32_t i = 0; i < n; ++i) new (&m_list[i]) FileRenderObject;
    // Set once every element is constructed, because Free runs this many destructors.
    m_count = int(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* r = bytes + kHeaderSize + size_t(i) * kRecordSize;
        FileRenderObject& o = m_list[i];
        // The name fills bytes 4 to 15 of the record. Its last byte is overwritten with the
        // terminator, so at most 11 characters count.
        std::memcpy(o.name, r + 4, sizeof o.name);
        o.name[sizeof o.name - 1] = 0;
        // A lone record takes the file's first model whatever its name says; with more records
        // each is looked up by name.
        const Vexl::SymbolRecord symbol = n == 1 ? VexlInit_FindFirstModel(file) : VexlInit_FindModel(file, o.name, true);
        SSASSERT_EXPR(symbol.mpAddress, "symbol.data", "ROB init failed\n");
        o.model = static_cast<Vexl::Model*>(symbol.mpAddress);
        if (o.model) VexlInit_SetupTrackDrawStates(o.model);
        Floats(r + 16, o.transform, 16);
        Floats(r + 80, o.centre, 3);
        Floats(r + 92, o.worldMinimum, 3);
        Floats(r + 104, o.worldMaximum, 3);
        SSASSERT(o.worldMaximum[0] >= o.worldMinimum[0], "RenderObject->worldMaximum.x >= RenderObject->worldMinimum.x");
        SSASSERT(o.worldMaximum[2] >= o.worldMinimum[2], "RenderObject->worldMaximum.z >= RenderObject->worldMinimum.z");
    }
}

void RenderObjectList::Render() {
    for (int i = 0; i < m_count; ++i) {
        FileRenderObject& o = m_list[i];
        if (!Visible(o)) continue;
        // The test is case-sensitive and looks at the first character only; an empty name is drawn
        // at once.
        if (o.name[0] == 'A')
            DepthSorter_Add(&o);
        else
            o.Draw();
    }
}

void RenderObjectList::SubmitAll() {
    for (int i = 0; i < m_count; ++i)
        if (Visible(m_list[i])) DepthSorter_Add(&m_list[i]);
}

void RenderObjectList::SetupAlphaStates(bool compareAt128) {
    for (int i = 0; i < m_count; ++i) {
        Vexl::Model* model = m_list[i].model;
        if (!model) continue;
        for (Vexl::ModelVariable* v = model->FindVariablesBegin("State"); v && v != model->FindVariablesEnd("State"); ++v) {
            if (v->mType != Vexl::ModelVariable::kStateArray || !v->mpData) continue;
            auto* states = static_cast<Vexl::GeoPrimState*>(v->mpData);
            // A count of 0 stands for a single state. The states are changed in place, so the
            // change shows wherever the same model is drawn.
            for (uint32_t k = 0; k < (v->mCount ? v->mCount : 1); ++k) {
                states[k].SetAlphaBlendMode(Vexl::ABM_BLEND);
                states[k].SetTransparencyMethod(Vexl::TM_ALPHA);
                SetAlphaTestNonZero(&states[k]);
                if (compareAt128) states[k].SetAlphaCompareValue(128);
            }
        }
    }
}

void RenderObjectList::Free() {
    if (m_list) {
        for (int i = 0; i < m_count; ++i) m_list[i].~FileRenderObject();
        // Deleting through void* runs no destructors, hence the loop above. Tag and class match
        // those of the allocation in Load.
        operator delete[](static_cast<void*>(m_list), "renderobject list", CLASS_LEVEL);  // MemClass_Free
    }
    m_list = nullptr;
    m_count = 0;
}
