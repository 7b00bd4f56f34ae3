// Reference counts and the resources: surfaces, textures, vertex and index buffers.
#include <cstring>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/drawrecord.h"
#include "port/d3d8/format.h"
#include "port/d3d8/recorder.h"

// ---- counts ---------------------------------------------------------------------------------
ULONG D3D8Object::AddRef() {
    // Going from 0 to 1 can happen more than once: an object kept alive by internal references may
    // sit at 0 and be handed out again. OnReferenced lets a resource take its device reference
    // back at that moment.
    if (m_refs++ == 0) OnReferenced();
    return m_refs;
}

ULONG D3D8Object::Release() {
    if (m_refs == 0) return 0;  // a release too many: nothing left to drop
    // The result is kept in a local because Destroy or OnUnreferenced may free this object, after
    // which m_refs must not be read.
    ULONG left = --m_refs;
    if (left == 0) {
        // Internal references keep the object alive with a public count of 0. The last
        // ReleaseInternal then deletes it.
        if (m_internal == 0)
            Destroy();
        else
            OnUnreferenced();  // may end the device, and this object with it
    }
    return left;
}

void D3D8Object::AddInternalRef() { ++m_internal; }

// The count stops at 0 instead of going negative, but the check for deletion runs either way. The
// object may be gone when this returns.
void D3D8Object::ReleaseInternal() {
    if (m_internal > 0) --m_internal;
    DestroyIfUnused();
}

void D3D8Object::DestroyIfUnused() {
    if (m_refs == 0 && m_internal == 0) Destroy();
}

void D3D8Object::Destroy() {
    // Deletion frees the storage, so draws still queued against this object have to finish first.
    if (QueuedDrawsUse()) D3D8_FinishDraws();
    delete this;
}

// ---- resources ------------------------------------------------------------------------------
IDirect3DResource8::IDirect3DResource8(IDirect3DDevice8* device, D3DRESOURCETYPE type, DWORD usage,
                                       D3DFORMAT format, D3DPOOL pool, Owner owner)
    : m_device(device), m_type(type), m_usage(usage), m_format(format), m_pool(pool), m_owner(owner) {
    if (owner == OWNER_DEVICE) m_refs = 0;  // the device's own; callers' references start at 0
    // A texture's levels are not registered one by one; the texture that owns them is registered
    // in their place.
    if (owner != OWNER_CONTAINER && device) device->AddResource(this);
    // Only a caller's resource keeps the device alive. If the device's own resources did so too,
    // the device would hold itself and its count could not reach 0.
    if (owner == OWNER_CALLER && device) {
        device->AddRef();
        m_holdsDevice = true;
    }
}

IDirect3DResource8::~IDirect3DResource8() {
    D3D8DrawRecord::Forget(this);
    // Deregistration must come before the Release below, which may drop the device's last
    // reference.
    if (m_owner != OWNER_CONTAINER && m_device) m_device->RemoveResource(this);
    if (m_holdsDevice && m_device) m_device->Release();
}

// m_holdsDevice keeps this to one device reference per resource, however often the public count
// leaves 0. The device's own resources and texture levels take none.
void IDirect3DResource8::OnReferenced() {
    if (m_owner == OWNER_CALLER && m_device && !m_holdsDevice) {
        m_device->AddRef();
        m_holdsDevice = true;
    }
}

void IDirect3DResource8::OnUnreferenced() {
    if (m_holdsDevice && m_device) {
        // The flag falls before the Release because that call may end the device and run this
        // object's destructor. With the flag still set, the destructor would release the device a
        // second time.
        m_holdsDevice = false;
        m_device->Release();
    }
}

// On success the caller owns one new device reference. Without a device the out pointer is still
// written, as null.
HRESULT IDirect3DResource8::GetDevice(IDirect3DDevice8** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = m_device;
    if (!m_device) return D3DERR_INVALIDCALL;
    m_device->AddRef();
    return D3D_OK;
}

DWORD IDirect3DResource8::SetPriority(DWORD priority) {
    DWORD old = m_priority;
    // Outside the managed pool the new value is dropped without an error, and the old one is
    // returned as usual.
    if (m_pool == D3DPOOL_MANAGED) m_priority = priority;
    return old;
}

DWORD IDirect3DResource8::GetPriority() { return m_priority; }

// ---- surfaces -------------------------------------------------------------------------------
IDirect3DSurface8::IDirect3DSurface8(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format,
                                     DWORD usage, D3DPOOL pool, D3DMULTISAMPLE_TYPE ms, bool lockable,
                                     Owner owner, IDirect3DTexture8* container)
    : IDirect3DResource8(device, D3DRTYPE_SURFACE, usage, format, pool, owner),
      m_width(width),
      m_height(height),
      m_pitch(D3D8Fmt_Pitch(format, width)),
      m_bits((size_t)m_pitch * D3D8Fmt_Rows(format, height)),
      m_multisample(ms),
      m_lockable(lockable),
      m_container(container) {}

// A texture level counts on its texture, so holding one level keeps the whole texture and its
// other levels alive. The number returned is then the texture's count.
ULONG IDirect3DSurface8::AddRef() { return m_container ? m_container->AddRef() : D3D8Object::AddRef(); }
ULONG IDirect3DSurface8::Release() { return m_container ? m_container->Release() : D3D8Object::Release(); }

// Internal references follow the same route, so a bound level pins its texture and not just
// itself.
void IDirect3DSurface8::AddInternalRef() {
    if (m_container)
        m_container->AddInternalRef();
    else
        D3D8Object::AddInternalRef();
}

void IDirect3DSurface8::ReleaseInternal() {
    if (m_container)
        m_container->ReleaseInternal();
    else
        D3D8Object::ReleaseInternal();
}

ULONG IDirect3DSurface8::PublicRefs() const { return m_container ? m_container->PublicRefs() : m_refs; }

// A device-owned surface blocks a reset only while a caller holds a reference to it. Other
// surfaces outside a texture follow the general resource rule.
bool IDirect3DSurface8::BlocksReset() const {
    if (m_container) return false;  // its texture answers
    if (m_owner == OWNER_DEVICE) return m_refs > 0;
    return IDirect3DResource8::BlocksReset();
}

HRESULT IDirect3DSurface8::GetDesc(D3DSURFACE_DESC* desc) {
    D3D8Call call("Surface.GetDesc", {D3D8Arg(this), D3D8Arg(desc)});
    if (call.Injected()) return call.Failure();
    if (!desc) return call.Done(D3DERR_INVALIDCALL);
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    // This is the size of the whole storage, pitch times stored rows, not width times height.
    desc->Size = (UINT)m_bits.size();
    desc->MultiSampleType = m_multisample;
    desc->Width = m_width;
    desc->Height = m_height;
    return call.Done(D3D_OK);
}

namespace {

// Locks a surface's rectangle (null: whole) without recording.
HRESULT lockSurface(IDirect3DSurface8* s, D3DLOCKED_RECT* locked, const RECT* rect, bool& lockedFlag) {
    if (!locked) return D3DERR_INVALIDCALL;
    // The result is cleared before any other check, so a refused lock leaves a null pointer and a
    // pitch of 0.
    locked->pBits = nullptr;
    locked->Pitch = 0;
    // A surface takes one lock at a time. A second attempt fails and leaves the first lock open.
    if (lockedFlag || !s->Lockable()) return D3DERR_INVALIDCALL;
    UINT x = 0, y = 0;
    if (rect) {
        // Negative left and top are refused first, and right and bottom must lie beyond them, so
        // the casts to UINT cannot wrap. Empty rectangles are refused too.
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            (UINT)rect->right > s->Width() || (UINT)rect->bottom > s->Height())
            return D3DERR_INVALIDCALL;
        x = (UINT)rect->left;
        y = (UINT)rect->top;
        if (D3D8Fmt_IsBlock(s->Format())) {
            // Right and bottom may leave the 4-pixel grid only where the surface itself ends. On a
            // block surface 10 wide, 8 to 10 is accepted and 4 to 6 is refused.
            auto edge = [](LONG v, UINT size) { return v % 4 == 0 || (UINT)v == size; };
            if (x % 4 || y % 4 || !edge(rect->right, s->Width()) || !edge(rect->bottom, s->Height()))
                return D3DERR_INVALIDCALL;
            // From here x and y count blocks, matching the unit size chosen below.
            x /= 4;
            y /= 4;
        }
    }
    UINT bytesPerUnit = D3D8Fmt_IsBlock(s->Format()) ? (s->Format() == D3DFMT_DXT1 ? 8 : 16)
                                                     : D3D8Fmt_Bits(s->Format()) / 8;
    locked->Pitch = (int32_t)s->Pitch();
    // For a DXT1 rectangle starting at (8, 4), x is 2 and y is 1, so the pointer lies one pitch
    // plus 16 bytes into the storage.
    locked->pBits = s->Bits() + (size_t)y * s->Pitch() + (size_t)x * bytesPerUnit;
    lockedFlag = true;
    return D3D_OK;
}

}  // namespace

// The flags go into the call record only; they do not change how the lock behaves.
HRESULT IDirect3DSurface8::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    D3D8Call call("Surface.LockRect", {D3D8Arg(this), D3D8Arg(locked), D3D8Arg(rect), flags});
    if (call.Injected()) {
        // An injected failure clears the result just as a refused lock does.
        if (locked) *locked = {};
        return call.Failure();
    }
    return call.Done(lockSurface(this, locked, rect, m_locked));
}

HRESULT IDirect3DSurface8::UnlockRect() {
    D3D8Call call("Surface.UnlockRect", {D3D8Arg(this)});
    if (call.Injected()) return call.Failure();
    // An unlock without an open lock fails before Touch, so Touch runs only after a real lock.
    if (!m_locked) return call.Done(D3DERR_INVALIDCALL);
    m_locked = false;
    Touch();
    return call.Done(D3D_OK);
}

// Only a texture level has a container. Success adds a reference to the texture, which the caller
// must release; otherwise the result is null with an error.
HRESULT IDirect3DSurface8::GetContainer(IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = m_container;
    if (!m_container) return D3DERR_INVALIDCALL;
    m_container->AddRef();
    return D3D_OK;
}

// ---- textures -------------------------------------------------------------------------------
DWORD IDirect3DBaseTexture8::SetLOD(DWORD lod) {
    DWORD old = m_lod;
    // The value is clamped to the last level: with 4 levels, asking for 9 stores 3. Other pools
    // ignore the request.
    if (m_pool == D3DPOOL_MANAGED) m_lod = lod < m_levelCount ? lod : m_levelCount - 1;
    return old;
}

DWORD IDirect3DBaseTexture8::GetLOD() { return m_lod; }
DWORD IDirect3DBaseTexture8::GetLevelCount() { return m_levelCount; }

IDirect3DTexture8::IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height, UINT levels,
                                     DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture8(device, D3DRTYPE_TEXTURE, usage, format, pool, OWNER_CALLER) {
    // The full chain halves the longer side down to 1. For 256x64 that is 8 halvings, so 9 levels.
    UINT full = 1;
    for (UINT s = width > height ? width : height; s > 1; s >>= 1) ++full;
    // Zero asks for the full chain, and a count beyond it is cut to it.
    m_levelCount = levels == 0 || levels > full ? full : levels;
    // Render targets and depth surfaces are not lockable in any pool. In the default pool the
    // texture must also be dynamic.
    bool lockable = !(usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) &&
                    (pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
    for (UINT i = 0; i < m_levelCount; ++i) {
        // The shorter side reaches 0 before the longer one and is held at 1: level 2 of an 8x2
        // texture is 2x1.
        UINT w = width >> i, h = height >> i;
        m_levels.push_back(new IDirect3DSurface8(device, w ? w : 1, h ? h : 1, format, usage, pool,
                                                 D3DMULTISAMPLE_NONE, lockable, OWNER_CONTAINER, this));
    }
}

IDirect3DTexture8::~IDirect3DTexture8() {
    // The levels are freed here, before the base destructor runs, so queued draws must end now,
    // even if deletion did not come through Destroy.
    if (QueuedDrawsUse()) D3D8_FinishDraws();
    for (IDirect3DSurface8* s : m_levels) {
        s->m_container = nullptr;  // so its own counts are used for its deletion
        s->m_refs = 0;
        delete s;
    }
}

HRESULT IDirect3DTexture8::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    D3D8Call call("Texture.GetLevelDesc", {D3D8Arg(this), level, D3D8Arg(desc)});
    if (call.Injected()) return call.Failure();
    if (!desc || level >= m_levels.size()) return call.Done(D3DERR_INVALIDCALL);
    // The description is filled in directly because the surface's GetDesc would open a call record
    // of its own.
    IDirect3DSurface8* s = m_levels[level];
    *desc = {m_format, D3DRTYPE_SURFACE, m_usage, m_pool, (UINT)s->ByteSize(), D3DMULTISAMPLE_NONE,
             s->Width(), s->Height()};
    return call.Done(D3D_OK);
}

HRESULT IDirect3DTexture8::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
    D3D8Call call("Texture.GetSurfaceLevel", {D3D8Arg(this), level, D3D8Arg(surface)});
    if (surface) *surface = nullptr;
    if (call.Injected()) return call.Failure();
    if (!surface || level >= m_levels.size()) return call.Done(D3DERR_INVALIDCALL);
    *surface = m_levels[level];
    // This is the texture's count. The caller gives it back through the surface, whose Release
    // forwards here.
    AddRef();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DTexture8::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    D3D8Call call("Texture.LockRect", {D3D8Arg(this), level, D3D8Arg(locked), D3D8Arg(rect), flags});
    if (call.Injected()) {
        if (locked) *locked = {};
        return call.Failure();
    }
    if (level >= m_levels.size()) {
        // lockSurface is not reached for a bad level, so the result is cleared here.
        if (locked) *locked = {};
        return call.Done(D3DERR_INVALIDCALL);
    }
    // The level's own flag is used, so a lock through the texture and one through the surface
    // exclude each other, and either interface can unlock it.
    return call.Done(lockSurface(m_levels[level], locked, rect, m_levels[level]->m_locked));
}

HRESULT IDirect3DTexture8::UnlockRect(UINT level) {
    D3D8Call call("Texture.UnlockRect", {D3D8Arg(this), level});
    if (call.Injected()) return call.Failure();
    if (level >= m_levels.size() || !m_levels[level]->m_locked) return call.Done(D3DERR_INVALIDCALL);
    m_levels[level]->m_locked = false;
    m_levels[level]->Touch();
    return call.Done(D3D_OK);
}

// The call succeeds without reading the rectangle or changing anything.
HRESULT IDirect3DTexture8::AddDirtyRect(const RECT*) { return D3D_OK; }

// ---- buffers --------------------------------------------------------------------------------
namespace {

HRESULT lockRange(std::vector<uint8_t>& data, UINT offset, UINT size, BYTE** out, int& locks) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    UINT length = (UINT)data.size();
    // An offset equal to the length passes and yields an empty range at the end.
    if (offset > length) return D3DERR_INVALIDCALL;
    if (size == 0) size = length - offset;
    // Subtracting avoids overflow. With length 100, offset 40 and size 0xFFFFFFF0, a sum would
    // wrap to 24 and pass; here the size is compared with 60 and refused.
    if (size > length - offset) return D3DERR_INVALIDCALL;
    // Contents stay put across locks of every kind: callers keep data between frames.
    *out = data.data() + offset;
    // Buffers count their locks, so several may be open at once, unlike a surface's single flag.
    ++locks;
    return D3D_OK;
}

}  // namespace

// The storage is sized once, here, and starts out zeroed.
IDirect3DVertexBuffer8::IDirect3DVertexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf,
                                               D3DPOOL pool)
    : IDirect3DResource8(device, D3DRTYPE_VERTEXBUFFER, usage, D3DFMT_VERTEXDATA, pool, OWNER_CALLER),
      m_data(length),
      m_fvf(fvf) {}

HRESULT IDirect3DVertexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    D3D8Call call("VertexBuffer.Lock", {D3D8Arg(this), offset, size, D3D8Arg(data), flags});
    if (call.Injected()) {
        if (data) *data = nullptr;
        return call.Failure();
    }
    return call.Done(lockRange(m_data, offset, size, data, m_locks));
}

HRESULT IDirect3DVertexBuffer8::Unlock() {
    D3D8Call call("VertexBuffer.Unlock", {D3D8Arg(this)});
    if (call.Injected()) return call.Failure();
    // Each unlock balances one successful lock; an extra one fails and the count stays at 0.
    if (m_locks == 0) return call.Done(D3DERR_INVALIDCALL);
    --m_locks;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DVertexBuffer8::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool, (UINT)m_data.size(), m_fvf};
    return D3D_OK;
}

IDirect3DIndexBuffer8::IDirect3DIndexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool)
    : IDirect3DResource8(device, D3DRTYPE_INDEXBUFFER, usage, format, pool, OWNER_CALLER), m_data(length) {}

// Offset and size are in bytes, not indices, whatever the index format.
HRESULT IDirect3DIndexBuffer8::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
    D3D8Call call("IndexBuffer.Lock", {D3D8Arg(this), offset, size, D3D8Arg(data), flags});
    if (call.Injected()) {
        if (data) *data = nullptr;
        return call.Failure();
    }
    return call.Done(lockRange(m_data, offset, size, data, m_locks));
}

HRESULT IDirect3DIndexBuffer8::Unlock() {
    D3D8Call call("IndexBuffer.Unlock", {D3D8Arg(this)});
    if (call.Injected()) return call.Failure();
    if (m_locks == 0) return call.Done(D3DERR_INVALIDCALL);
    --m_locks;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DIndexBuffer8::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool, (UINT)m_data.size()};
    return D3D_OK;
}
