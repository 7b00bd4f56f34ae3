// The optional 3-D extension of a drawing context (GDC::Get3D), and the entity objects that
// use it. The extension keeps the rotation, translation and field-of-view stacks; a renderer
// that offers 3-D entities supplies the rest. Without an extension every entity operation
// does nothing.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gtypes.h"
#include "libs/plexa/include/gui/guistr.h"

enum { GDC3D_STACK_DEPTH = 32 };

class GDC3D : public GObject {
public:
    GDC3D() {}
    GDC3D(const GDC3D&) = delete;
    GDC3D& operator=(const GDC3D&) = delete;

    // A push onto a full stack is reported and changes nothing; the tops of empty stacks are
    // zero.
    virtual void PushRotation(const Quaternion& q);
    virtual Quaternion GetRotation() const;
    virtual void PopRotation();
    virtual void PushTranslation(const GVector& v);
    virtual GVector GetTranslation() const;
    virtual void PopTranslation();
    virtual void PushFOV(float fov);
    virtual float GetFOV() const;
    virtual void PopFOV();

    virtual void SetEntityProperty(uint32_t id, const GVariant& value) = 0;
    // The variant's kind tells the property's type.
    virtual bool GetEntityProperty(uint32_t id, GVariant& out) = 0;
    virtual bool GetEntityPropertyName(uint32_t id, GUIStr& out) = 0;
    virtual uint32_t GetEntityPropertyCount(uint32_t entity) = 0;
    // 0 when there is none.
    virtual uint32_t GetEntityPropertyId(uint32_t entity, uint32_t index) = 0;
    // 0 when not found.
    virtual uint32_t LoadEntity(const char* name) = 0;
    virtual uint32_t DuplicateEntity(uint32_t entity) = 0;
    virtual void ReleaseEntity(uint32_t entity) = 0;
    virtual GUIStr GetEntityName(uint32_t entity) = 0;

    uint32_t GetRotationDepth() const { return mRotI; }
    uint32_t GetTranslationDepth() const { return mTransI; }
    uint32_t GetFOVDepth() const { return mFOVI; }

private:
    GVector mTransStack[GDC3D_STACK_DEPTH];
    uint32_t mTransI = 0;
    Quaternion mRotStack[GDC3D_STACK_DEPTH];
    uint32_t mRotI = 0;
    float mFOVStack[GDC3D_STACK_DEPTH] = {};
    uint32_t mFOVI = 0;
};

class G3DEntity : public GObject {
public:
    G3DEntity() {}
    G3DEntity(const G3DEntity& other) : GObject(other) { *this = other; }
    G3DEntity& operator=(const G3DEntity& other);
    ~G3DEntity() override { Release(); }

    int Load(const GUIStr& name);
    void Release();
    GUIStr GetName() const;
    uint32_t GetPropertyCount() const;
    uint32_t GetPropertyId(uint32_t index) const;
    bool GetPropertyName(uint32_t id, GUIStr& out) const;
    bool GetPropertyValue(uint32_t id, GVariant& out) const;
    void SetPropertyValue(uint32_t id, const GVariant& value);

    uint32_t GetHandle() const { return mHandle; }

private:
    uint32_t mHandle = 0;
};

// The current context's extension; null without a context or an extension.
GDC3D* GUI_GetDC3D();
