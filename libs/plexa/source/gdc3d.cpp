// Holds the rotation, translation and field-of-view stacks of the 3D context, and the entity
// handle class built on it. G3DEntity stores no context: each operation looks up the current one
// through GUI_GetDC3D. Without one, queries answer with zero, false or an empty name, and Load
// reports an error.
#define GUI_SOURCE "libs\\plexa\\source\\gdc3d"
#include "libs/plexa/include/gui/gdc3d.h"

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gdc.h"

namespace {
// Reports a full stack and drops the value, leaving depth and the entries below unchanged. Depth
// is one past the top, hence the getters' index of depth - 1.
template <typename T>
void PushOn(T* stack, uint32_t& depth, const T& value, const char* overflow) {
    if (depth >= GDC3D_STACK_DEPTH) {
        if (ASSERT_fail(GUI_SOURCE, __LINE__, overflow)) SYS_debugbreak();
        return;
    }
    stack[depth++] = value;
}

void PopFrom(uint32_t& depth, const char* name) {
    if (!depth) {
        GUI_Assert(name, GUI_SOURCE, __LINE__);
        return;
    }
    --depth;
}
}  // namespace

GDC3D* GUI_GetDC3D() {
    GDC* dc = GUI_GetDC();
    return dc ? dc->Get3D() : nullptr;
}

// ---- GDC3D ---------------------------------------------------------------------------------

void GDC3D::PushRotation(const Quaternion& q) { PushOn(mRotStack, mRotI, q, "GDC3D Error: rotation stack overflow"); }
Quaternion GDC3D::GetRotation() const { return mRotI ? mRotStack[mRotI - 1] : Quaternion_Zero; }
void GDC3D::PopRotation() { PopFrom(mRotI, "mRotI"); }

void GDC3D::PushTranslation(const GVector& v) {
    PushOn(mTransStack, mTransI, v, "GDC3D Error: translation stack overflow");
}
GVector GDC3D::GetTranslation() const { return mTransI ? mTransStack[mTransI - 1] : GVector_Zero; }
void GDC3D::PopTranslation() { PopFrom(mTransI, "mTransI"); }

void GDC3D::PushFOV(float fov) { PushOn(mFOVStack, mFOVI, fov, "GDC3D Error: fov stack overflow"); }
float GDC3D::GetFOV() const { return mFOVI ? mFOVStack[mFOVI - 1] : 0.0f; }
void GDC3D::PopFOV() { PopFrom(mFOVI, "mFOVI"); }

// ---- G3DEntity -----------------------------------------------------------------------------

G3DEntity& G3DEntity::operator=(const G3DEntity& other) {
    // Release zeroes mHandle, so self-assignment has to leave before it. Two entities with equal
    // handles, including two empty ones, also need no work.
    if (&other == this || other.mHandle == mHandle) return *this;
    Release();
    GDC3D* dc3d = GUI_GetDC3D();
    // The copy takes its own duplicate, so each entity releases its own handle.
    if (dc3d && other.mHandle) mHandle = dc3d->DuplicateEntity(other.mHandle);
    return *this;
}

// The old entity goes first, so a failed load leaves this one empty instead of still showing the
// previous resource.
int G3DEntity::Load(const GUIStr& name) {
    Release();
    GDC3D* dc3d = GUI_GetDC3D();
    if (!dc3d) return GUI_ERROR(GUI_NODRAWCONTEXT);
    GUIStr narrow(name);
    narrow.MakeNarrow();
    mHandle = dc3d->LoadEntity(narrow.GetAnsi() ? narrow.GetAnsi() : "");
    if (mHandle) return GUI_OK;
    GUIStr line("G3DEntity: missing resource: ");
    line.Append(narrow);
    line.Append("\n");
    GUI_Print(line.GetAnsi());
    return GUI_ERROR(GUI_INVALID_HANDLE);
}

void G3DEntity::Release() {
    GDC3D* dc3d = GUI_GetDC3D();
    if (mHandle && dc3d) dc3d->ReleaseEntity(mHandle);
    // Zeroing makes a second Release do nothing.
    mHandle = 0;
}

GUIStr G3DEntity::GetName() const {
    GDC3D* dc3d = GUI_GetDC3D();
    return dc3d ? dc3d->GetEntityName(mHandle) : GUIStr();
}

uint32_t G3DEntity::GetPropertyCount() const {
    GDC3D* dc3d = GUI_GetDC3D();
    return dc3d ? dc3d->GetEntityPropertyCount(mHandle) : 0;
}

uint32_t G3DEntity::GetPropertyId(uint32_t index) const {
    GDC3D* dc3d = GUI_GetDC3D();
    return dc3d ? dc3d->GetEntityPropertyId(mHandle, index) : 0;
}

// No entity handle is passed here, so the id from GetPropertyId must identify the property by
// itself.
bool G3DEntity::GetPropertyName(uint32_t id, GUIStr& out) const {
    GDC3D* dc3d = GUI_GetDC3D();
    return dc3d && dc3d->GetEntityPropertyName(id, out);
}

bool G3DEntity::GetPropertyValue(uint32_t id, GVariant& out) const {
    GDC3D* dc3d = GUI_GetDC3D();
    return dc3d && dc3d->GetEntityProperty(id, out);
}

void G3DEntity::SetPropertyValue(uint32_t id, const GVariant& value) {
    if (GDC3D* dc3d = GUI_GetDC3D()) dc3d->SetEntityProperty(id, value);
}
