// The recorded frames through the software device: each draw's vertices after transform and
// lighting go to DrawProcessed, the states, textures, clears and presents as the game made them.
#include "tools/bench/frames_ours.h"

#include <cstring>
#include <map>

#include "port/d3d8/d3d8.h"

namespace gameframes {

using namespace D3D8DrawRecord;

namespace {

// The recording keeps floats as raw 32-bit words. Copying the bytes reads the bits back without
// breaking the aliasing rules: 0x3F800000 gives 1.0f.
float asFloat(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

// Turns recorded calls into device calls. The maps lead from the recording's ids to live device
// objects, and `cur` mirrors the state last sent, so State can send just the differences.
class OursDevice {
public:
    // Draws still under way are finished first. Then the device's own surfaces are bound again and
    // the stages emptied, so that nothing released below is still bound.
    ~OursDevice() {
        if (!dev) return;
        D3D8_FinishDraws();
        dev->SetRenderTarget(back, depth);
        for (DWORD st = 0; st < D3D8_STAGE_COUNT; ++st) dev->SetTexture(st, nullptr);
        for (auto& t : textures)
            if (t.second) t.second->Release();
        for (auto& s : surfaces)
            if (s.second) s.second->Release();
        if (back) back->Release();
        if (depth) depth->Release();
        dev->Release();
        d3d->Release();
    }

    bool Init(const Recording& rec, std::string* error) {
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = rec.width;
        pp.BackBufferHeight = rec.height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        // Row locks the back buffer to read its pixels, which D3D8 allows only when the buffer was
        // created with this flag.
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (!d3d || d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev) != D3D_OK) {
            *error = "no device";
            return false;
        }
        dev->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
        dev->GetDepthStencilSurface(&depth);
        return true;
    }

    // The first call for an id creates the texture. Later calls find it in the map and just upload
    // the levels that carry pixels.
    void Texture(const D3D8DrawRecord::Texture& t) {
        IDirect3DTexture8*& tex = textures[t.id];
        if (!tex) {
            const bool target = t.flags & D3D8DREC_RENDERTARGET;
            dev->CreateTexture(t.w[0], t.h[0], t.levels, target ? (DWORD)D3DUSAGE_RENDERTARGET : 0,
                               t.flags & D3D8DREC_OPAQUE ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8,
                               target ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED, &tex);
            if (!tex) return;
        }
        for (uint32_t l = 0; l < t.levels; ++l) {
            if (!t.level[l]) continue;
            D3DLOCKED_RECT lr;
            if (tex->LockRect(l, &lr, nullptr, 0) != D3D_OK) continue;
            // Copied row by row because the locked pitch may be wider than the tightly packed
            // source: a level 3 texels wide has source rows of 12 bytes, whatever Pitch is.
            for (uint32_t y = 0; y < t.h[l]; ++y)
                std::memcpy((uint8_t*)lr.pBits + (size_t)y * lr.Pitch, t.level[l] + (size_t)y * t.w[l], (size_t)t.w[l] * 4);
            tex->UnlockRect(l);
        }
    }

    // Keeps just the size. Whether the id is a colour or a depth surface shows when a state first
    // uses it, and the surface is made then.
    void Target(const Record& r) { sizes[r.words[0]] = {r.words[1], r.words[2]}; }

    // words[0] is the id and the program's tokens start at words[2]. A program the device refuses
    // gets no entry, and State then sets handle 0 for it.
    void Shader(const Record& r) {
        DWORD handle = 0;
        if (dev->CreatePixelShader(reinterpret_cast<const DWORD*>(r.words + 2), &handle) == D3D_OK) shaders[r.words[0]] = handle;
    }

    // The pointer returned is borrowed, so callers must not release it. Both 0 and D3D8DREC_DEVICE
    // mean the back buffer here; a texture id gives the texture's top level.
    IDirect3DSurface8* ColourSurface(uint32_t id) {
        if (id == D3D8DREC_DEVICE || id == 0) return back;
        auto t = textures.find(id);
        if (t != textures.end() && t->second) {
            IDirect3DSurface8* s = nullptr;
            t->second->GetSurfaceLevel(0, &s);
            if (s) s->Release();  // the texture keeps it
            return s;
        }
        IDirect3DSurface8*& s = surfaces[id];
        if (!s) dev->CreateRenderTarget(sizes[id].first, sizes[id].second, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, TRUE, &s);
        return s;
    }
    // Unlike in ColourSurface, 0 means that there is no depth buffer at all, not the device's own.
    IDirect3DSurface8* DepthSurface(uint32_t id) {
        if (id == 0) return nullptr;
        if (id == D3D8DREC_DEVICE) return depth;
        IDirect3DSurface8*& s = surfaces[id];
        if (!s) dev->CreateDepthStencilSurface(sizes[id].first, sizes[id].second, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &s);
        return s;
    }

    void State(const D3D8DrawState& s) {
        // On the first call `cur` is just zeros and says nothing about the device, so everything
        // is sent once whatever it compares to.
        const bool all = !applied;
        if (all || s.target != cur.target || s.depth != cur.depth)
            dev->SetRenderTarget(ColourSurface(s.target), DepthSurface(s.depth));
        for (DWORD i = 0; i < D3D8_RENDERSTATE_COUNT; ++i)
            if (all || s.renderStates[i] != cur.renderStates[i]) dev->SetRenderState((D3DRENDERSTATETYPE)i, s.renderStates[i]);
        for (DWORD st = 0; st < D3D8_STAGE_COUNT; ++st) {
            for (DWORD i = 0; i < D3D8_STAGESTATE_COUNT; ++i)
                if (all || s.stageStates[st][i] != cur.stageStates[st][i])
                    dev->SetTextureStageState(st, (D3DTEXTURESTAGESTATETYPE)i, s.stageStates[st][i]);
            // Ids are compared, not contents: new pixels go into the same texture object, which
            // stays bound.
            if (all || s.textures[st] != cur.textures[st]) {
                auto t = textures.find(s.textures[st]);
                dev->SetTexture(st, t == textures.end() ? nullptr : t->second);
            }
            if (all || std::memcmp(s.texMatrix[st], cur.texMatrix[st], 64) != 0)
                dev->SetTransform((D3DTRANSFORMSTATETYPE)(D3DTS_TEXTURE0 + st), reinterpret_cast<const D3DMATRIX*>(s.texMatrix[st]));
        }
        // The state holds just these two elements of the projection. The vertices arrive already
        // transformed, so the rest of the matrix can stay identity.
        if (all || s.projection23 != cur.projection23 || s.projection33 != cur.projection33) {
            D3DMATRIX m{};
            m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
            m.m[2][3] = s.projection23;
            m.m[3][3] = s.projection33;
            dev->SetTransform(D3DTS_PROJECTION, &m);
        }
        // Sent on every call, after the target: in D3D8 a change of render target resets the
        // viewport to the whole of the new target.
        D3DVIEWPORT8 vp = {s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3], s.minZ, s.maxZ};
        dev->SetViewport(&vp);
        if (all || s.pixelShader != cur.pixelShader) {
            auto h = shaders.find(s.pixelShader);
            dev->SetPixelShader(h == shaders.end() ? 0 : h->second);
        }
        // The count is in registers of four floats, so 8 covers the constants c0 to c7.
        if (all || std::memcmp(s.pixelConstants, cur.pixelConstants, sizeof(s.pixelConstants)) != 0)
            dev->SetPixelShaderConstant(0, s.pixelConstants, 8);
        // Copied last, since the comparisons above need the old state.
        cur = s;
        applied = true;
    }

    // The draw's vertices in the device's own form, made when the recording was loaded.
    void Draw(const DrawCall& d, const std::vector<D3D8Vertex>& verts) {
        dev->DrawProcessed(d.type, d.pretransformed, verts.data(), d.vertexCount, d.indices, d.indexCount);
    }

    // words holds the flags, colour, depth bits, stencil, rectangle count and then four 32-bit
    // values per rectangle. With a count of 0 the pointer must be null, which clears the whole
    // viewport.
    void Clear(const Record& r) {
        dev->Clear(r.words[4], r.words[4] ? reinterpret_cast<const D3DRECT*>(r.words + 5) : nullptr, r.words[0],
                   r.words[1], asFloat(r.words[2]), r.words[3]);
    }

    void Present() { dev->Present(nullptr, nullptr, nullptr, nullptr); }

    // The back buffer's row y as B, G, R, X bytes.
    const uint8_t* Row(int y) {
        D3DLOCKED_RECT lr;
        if (back->LockRect(&lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return nullptr;
        back->UnlockRect();
        return (const uint8_t*)lr.pBits + (size_t)y * lr.Pitch;
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
    IDirect3DSurface8 *back = nullptr, *depth = nullptr;
    std::map<uint32_t, IDirect3DTexture8*> textures;
    // Surfaces that are not textures, colour and depth alike, made on first use with the size from
    // `sizes`.
    std::map<uint32_t, IDirect3DSurface8*> surfaces;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> sizes;
    std::map<uint32_t, DWORD> shaders;
    D3D8DrawState cur{};
    bool applied = false;
};

OursFrames::OursFrames() = default;
OursFrames::~OursFrames() = default;

bool OursFrames::Load(const char* path, std::string* error) {
    if (!Read(path, &m_rec, error)) return false;
    if (m_rec.frames == 0) {
        *error = std::string(path) + " holds no frame";
        return false;
    }
    m_device = std::make_unique<OursDevice>();
    if (!m_device->Init(m_rec, error)) return false;
    // One slot per record, not per draw, so Steps can use the record's index directly.
    m_verts.resize(m_rec.records.size());
    for (size_t i = 0; i < m_rec.records.size(); ++i) {
        const Record& r = m_rec.records[i];
        switch (r.kind) {
            case D3D8DREC_TEXTURE: {
                const D3D8DrawRecord::Texture t = TextureOf(r);
                // First contents are uploaded here and skipped by Steps; later contents are left
                // to Steps. Together they upload each texture record at the right moment.
                if (t.flags & D3D8DREC_FIRST) m_device->Texture(t);
                break;
            }
            case D3D8DREC_TARGET: m_device->Target(r); break;
            case D3D8DREC_PSHADER: m_device->Shader(r); break;
            case D3D8DREC_DRAW: {
                const DrawCall d = DrawOf(r);
                m_verts[i].resize(d.vertexCount);
                for (uint32_t k = 0; k < d.vertexCount; ++k) VertexOf(d, k, &m_verts[i][k]);
                break;
            }
            default: break;
        }
    }
    return true;
}

// Ranges should follow one another in recording order, because states, texture contents and
// targets carry over from the records before.
void OursFrames::Steps(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const Record& r = m_rec.records[i];
        switch (r.kind) {
            case D3D8DREC_TEXTURE: {
                const D3D8DrawRecord::Texture t = TextureOf(r);
                if (!(t.flags & D3D8DREC_FIRST)) m_device->Texture(t);
                break;
            }
            case D3D8DREC_STATE: m_device->State(*reinterpret_cast<const D3D8DrawState*>(r.words)); break;
            case D3D8DREC_DRAW: m_device->Draw(DrawOf(r), m_verts[i]); break;
            case D3D8DREC_CLEAR: m_device->Clear(r); break;
            case D3D8DREC_PRESENT: m_device->Present(); break;
            default: break;
        }
    }
}

void OursFrames::All() {
    Steps(0, m_rec.records.size());
    // Waits for the draws still under way, so that a timed pass includes their work.
    D3D8_FinishDraws();
}

void OursFrames::First(int frames) {
    size_t end = 0;
    // Stops one past the wanted present: with presents at records 40 and 90, First(1) gives end =
    // 41. More frames than recorded runs everything; 0 runs nothing.
    for (int left = frames; end < m_rec.records.size() && left > 0; ++end)
        if (m_rec.records[end].kind == D3D8DREC_PRESENT) --left;
    Steps(0, end);
    D3D8_FinishDraws();
}

uint64_t OursFrames::Hash(int frames) {
    uint64_t h = 1469598103934665603ull;
    size_t from = 0;
    // `frames` counts down to 0. The default of -1 moves away from 0, so every frame is taken.
    for (size_t i = 0; i < m_rec.records.size() && frames != 0; ++i) {
        if (m_rec.records[i].kind != D3D8DREC_PRESENT) continue;
        --frames;
        Steps(from, i + 1);
        from = i + 1;
        for (uint32_t y = 0; y < m_rec.height; ++y) {
            const uint8_t* row = Row((int)y);
            // Each byte is mixed in by xor and then multiplied, so the order of bytes counts as
            // well as their values. `h` runs on across frames, the fourth byte of each pixel
            // included.
            for (uint32_t x = 0; x < m_rec.width * 4; ++x) h = (h ^ row[x]) * 1099511628211ull;
        }
    }
    return h;
}

const uint8_t* OursFrames::Row(int y) { return m_device->Row(y); }

}  // namespace gameframes
