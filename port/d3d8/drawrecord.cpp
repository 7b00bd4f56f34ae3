/*
 * Writes the draws, clears and presents of a Direct3D 8 device to a binary file of word records,
 * and reads such a file back for replay. A draw or clear first brings the state up to date, which
 * in turn writes the textures, shaders and surfaces that the state names, so a definition comes
 * before the state that uses its id. All writing goes through one shared writer without a lock,
 * and a nested record must be finished before the outer one puts its first word. On the reading
 * side, Read checks each record once; TextureOf, DrawOf and VertexOf rely on that and check
 * nothing again.
 */
#include "port/d3d8/drawrecord.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "port/d3d8/format.h"

namespace {

constexpr char kMagic[8] = {'T', 'Z', '2', 'D', 'R', 'A', 'W', '1'};
// The fixed part of a vertex: four position floats, two packed colours and the fog. Texture
// coordinates follow it, so two sets of two coordinates make 7 + 4 = 11 words.
constexpr uint32_t kVertexWords = 7;  // position, diffuse, specular, fog

struct Known {
    uint32_t id;
    std::vector<uint64_t> generations;  // per level: the surface's and the palette's
};

struct Writer {
    bool envRead = false;
    bool on = false;
    std::string path;
    FILE* file = nullptr;
    uint32_t first = 1, last = 300;  // frames recorded, present numbers
    uint32_t nextId = 1;
    // Keyed by address, for textures and lone surfaces alike. They share nextId with the shaders,
    // which starts at 1 because id 0 stands for none.
    std::map<const void*, Known> known;
    std::map<DWORD, uint32_t> shaders;  // pixel shader handle -> id
    D3D8DrawState state{};
    bool stateWritten = false;
    // The payload of the record being gathered; Put empties it, so it must be empty whenever a new
    // record begins.
    std::vector<uint32_t> words;

    // The file is opened by the first call that records something, as the header needs the
    // device's back buffer size. On failure recording is switched off, so RecordsFrame turns later
    // frames away.
    bool Open(IDirect3DDevice8* dev) {
        if (file) return true;
        file = std::fopen(path.c_str(), "wb");
        if (!file) {
            std::fprintf(stderr, "draw record: cannot write %s\n", path.c_str());
            on = false;
            return false;
        }
        const D3DPRESENT_PARAMETERS& pp = dev->PresentParameters();
        uint32_t size[2] = {pp.BackBufferWidth, pp.BackBufferHeight};
        std::fwrite(kMagic, 1, 8, file);
        std::fwrite(size, 4, 2, file);
        return true;
    }
    // The head is the kind and the payload's length in bytes: three words give 12. A record
    // without payload still gets its head.
    void Put(uint32_t kind) {
        uint32_t head[2] = {kind, (uint32_t)(words.size() * 4)};
        std::fwrite(head, 4, 2, file);
        if (!words.empty()) std::fwrite(words.data(), 4, words.size(), file);
        words.clear();
    }
    void Word(uint32_t w) { words.push_back(w); }
    void Float(float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        words.push_back(w);
    }
    // Here n counts 32-bit words, not bytes.
    void Words(const void* p, size_t n) {
        const uint32_t* w = static_cast<const uint32_t*>(p);
        words.insert(words.end(), w, w + n);
    }
};

Writer& writer() {
    static Writer w;
    if (!w.envRead) {
        w.envRead = true;
        const char* path = std::getenv("TZ2_DRAW_RECORD");
        if (path && *path) {
            unsigned a = 1, n = 300;
            // Both numbers must be there and above zero, or the range falls back to frames 1 to
            // 300. "10,5" records frames 10 to 14, as last is inclusive.
            if (const char* e = std::getenv("TZ2_DRAW_RECORD_FRAMES"))
                if (std::sscanf(e, "%u,%u", &a, &n) != 2 || a == 0 || n == 0) a = 1, n = 300;
            w.on = true;
            w.path = path;
            w.first = a;
            w.last = a + n - 1;
        }
    }
    return w;
}

bool enabled() { return writer().on; }

bool isRenderTarget(const IDirect3DTexture8* tex) { return (tex->Usage() & D3DUSAGE_RENDERTARGET) != 0; }

// The texture's id, writing its levels when they are new or changed since they were written.
uint32_t textureId(Writer& w, IDirect3DDevice8* dev, IDirect3DTexture8* tex) {
    auto it = w.known.find(tex);
    const bool target = isRenderTarget(tex);
    const bool fresh = it == w.known.end();
    if (fresh) it = w.known.emplace(tex, Known{w.nextId++, {}}).first;
    Known& k = it->second;
    // RecordFits refuses a texture of more than 16 levels, so no more are written.
    const UINT levels = std::min<UINT>(tex->GetLevelCount(), 16);
    std::vector<uint64_t> gens(levels);
    const bool paletted = tex->Format() == D3DFMT_P8;
    // Surface generation 3 with palette generation 7 gives 3 << 32 | 7. A palette change alone
    // thus has a paletted texture written again, while other formats keep 0 in the low half and
    // are spared.
    for (UINT l = 0; l < levels; ++l)
        gens[l] = (uint64_t)tex->Level(l)->Generation() << 32 | (paletted ? dev->PaletteGeneration() : 0);
    // A known render target is not written again, however often it is drawn to: its record holds
    // only sizes, no pixels.
    if (!fresh && (target || gens == k.generations)) return k.id;
    for (UINT l = 0; l < levels; ++l)
        if (tex->Level(l)->IsLocked()) return k.id;
    // Stored only after the lock check: an ordinary texture that was locked still compares as
    // changed at its next use and is written then.
    k.generations = gens;
    IDirect3DSurface8* top = tex->Level(0);
    // If a pixel of all zero bits still converts to alpha 0xFF, the format has no alpha of its
    // own.
    const bool opaque = D3D8Fmt_IsColour(top->Format()) && D3D8Fmt_ToArgb(top->Format(), 0) >> 24 == 0xFF;
    w.Word(k.id);
    w.Word((opaque ? (uint32_t)D3D8DREC_OPAQUE : 0) | (target ? (uint32_t)D3D8DREC_RENDERTARGET : 0) |
           (fresh ? (uint32_t)D3D8DREC_FIRST : 0));
    w.Word(levels);
    const PALETTEENTRY* palette = dev->Palette(dev->State().currentPalette);
    for (UINT l = 0; l < levels; ++l) {
        IDirect3DSurface8* s = tex->Level(l);
        const UINT sw = s->Width(), sh = s->Height();
        w.Word(sw);
        w.Word(sh);
        if (target) continue;
        // The decoded copy has a repeated column and row at its ends.
        const uint32_t* argb = D3D8_SurfaceArgb(s, palette, dev->PaletteGeneration());
        // Rows of the decoded copy lie sw + 1 words apart, so they go out one by one without the
        // extra column: a 64 wide level steps by 65 and writes 64.
        for (UINT y = 0; y < sh; ++y) w.Words(argb + (size_t)y * (sw + 1), sw);
    }
    w.Put(D3D8DREC_TEXTURE);
    return k.id;
}

// A render target's or depth surface's id: a render-target texture's id for its top level.
uint32_t surfaceId(Writer& w, IDirect3DDevice8* dev, IDirect3DSurface8* s) {
    if (!s) return 0;
    if (s->GetOwner() == IDirect3DResource8::OWNER_DEVICE) return D3D8DREC_DEVICE;
    if (IDirect3DTexture8* c = s->Container()) return textureId(w, dev, c);
    // A surface outside any texture is written once, with its size alone.
    auto it = w.known.find(s);
    if (it != w.known.end()) return it->second.id;
    it = w.known.emplace(s, Known{w.nextId++, {}}).first;
    w.Word(it->second.id);
    w.Word(s->Width());
    w.Word(s->Height());
    w.Put(D3D8DREC_TARGET);
    return it->second.id;
}

uint32_t pixelShaderId(Writer& w, IDirect3DDevice8* dev, DWORD handle) {
    if (handle == 0) return 0;
    auto it = w.shaders.find(handle);
    if (it != w.shaders.end()) return it->second;
    const IDirect3DDevice8::Shader* sh = dev->PixelShader(handle);
    const uint32_t id = w.nextId++;
    w.shaders[handle] = id;
    w.Word(id);
    // A handle the device does not know is recorded with length 0, which keeps the record well
    // formed.
    w.Word(sh ? (uint32_t)sh->function.size() : 0);
    if (sh) w.Words(sh->function.data(), sh->function.size());
    w.Put(D3D8DREC_PSHADER);
    return id;
}

void writeState(Writer& w, IDirect3DDevice8* dev) {
    const D3D8State& s = dev->State();
    // Gathered in a local struct rather than in the writer's words, because the id lookups below
    // may each put a record of their own.
    D3D8DrawState d{};
    std::memcpy(d.renderStates, s.renderStates, sizeof(d.renderStates));
    std::memcpy(d.stageStates, s.stageStates, sizeof(d.stageStates));
    for (int st = 0; st < (int)D3D8_STAGE_COUNT; ++st) {
        IDirect3DBaseTexture8* t = s.textures[st];
        // A stage with no texture, or with one that is not a plain 2D texture, keeps id 0.
        if (t && t->GetType() == D3DRTYPE_TEXTURE) d.textures[st] = textureId(w, dev, static_cast<IDirect3DTexture8*>(t));
        std::memcpy(d.texMatrix[st], &s.texture[st], 64);
    }
    d.viewport[0] = s.viewport.X;
    d.viewport[1] = s.viewport.Y;
    d.viewport[2] = s.viewport.Width;
    d.viewport[3] = s.viewport.Height;
    d.minZ = s.viewport.MinZ;
    d.maxZ = s.viewport.MaxZ;
    d.projection23 = s.projection.m[2][3];
    d.projection33 = s.projection.m[3][3];
    d.pixelShader = pixelShaderId(w, dev, s.pixelShader);
    std::memcpy(d.pixelConstants, s.pixelConstants, sizeof(d.pixelConstants));
    d.target = surfaceId(w, dev, s.renderTarget);
    d.depth = surfaceId(w, dev, s.depthStencil);
    // An unchanged state is not repeated; the last one written goes on holding. The lookups above
    // have run by then, so a texture whose content changed under the same id is written even when
    // the state is not.
    if (w.stateWritten && std::memcmp(&d, &w.state, sizeof(d)) == 0) return;
    w.state = d;
    w.stateWritten = true;
    w.Words(&d, sizeof(d) / 4);
    w.Put(D3D8DREC_STATE);
}

const uint32_t* at(const D3D8DrawRecord::Record& r, uint32_t word) { return r.words + word; }

}  // namespace

namespace D3D8DrawRecord {

// Draw, Clear and Present do not check the range themselves, so the caller has to ask here first.
bool RecordsFrame(uint32_t frameNumber) {
    if (!enabled()) return false;
    Writer& w = writer();
    return frameNumber >= w.first && frameNumber <= w.last;
}

// Takes red, green, blue, alpha floats and packs them with alpha on top, clamped to 0..1 and
// rounded: 0.5 becomes 128.
static uint32_t packColour(const float* c) {
    auto byte = [](float v) { return (uint32_t)(v <= 0.0f ? 0 : v >= 1.0f ? 255 : (int)(v * 255.0f + 0.5f)); };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

void Draw(IDirect3DDevice8* dev, bool pretransformed, D3DPRIMITIVETYPE type, const D3D8Vertex* verts,
          uint32_t vertexCount, const std::vector<uint32_t>& indices, int sets, int coords) {
    Writer& w = writer();
    if (indices.empty() || !w.Open(dev)) return;
    writeState(w, dev);
    // The used vertices, numbered again in the order they are first used.
    std::vector<uint32_t> number(vertexCount, ~0u), order, list(indices.size());
    // Indices 7, 3, 7, 9 give the order 7, 3, 9 and the list 0, 1, 0, 2. ~0u marks a vertex not
    // yet seen, and every index must be below vertexCount.
    for (size_t i = 0; i < indices.size(); ++i) {
        uint32_t& n = number[indices[i]];
        if (n == ~0u) {
            n = (uint32_t)order.size();
            order.push_back(indices[i]);
        }
        list[i] = n;
    }
    w.Word(type);
    w.Word(pretransformed);
    w.Word((uint32_t)sets);
    w.Word((uint32_t)coords);
    w.Word((uint32_t)order.size());
    w.Word((uint32_t)list.size());
    for (uint32_t k : order) {
        const D3D8Vertex& v = verts[k];
        w.Words(v.pos, 4);
        w.Word(packColour(v.diffuse));
        w.Word(packColour(v.specular));
        w.Float(v.fog);
        for (int st = 0; st < sets; ++st) w.Words(v.tex[st], (size_t)coords);
    }
    w.Words(list.data(), list.size());
    w.Put(D3D8DREC_DRAW);
}

void Clear(IDirect3DDevice8* dev, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
           DWORD stencil) {
    Writer& w = writer();
    if (!w.Open(dev)) return;
    writeState(w, dev);
    w.Word(flags);
    w.Word(colour);
    w.Float(z);
    w.Word(stencil);
    // The rectangle count precedes the rectangles, so two of them make a payload of 5 + 8 = 13
    // words. With a count of 0 rects is not read.
    w.Word(count);
    for (DWORD i = 0; i < count; ++i) {
        w.Word((uint32_t)rects[i].x1);
        w.Word((uint32_t)rects[i].y1);
        w.Word((uint32_t)rects[i].x2);
        w.Word((uint32_t)rects[i].y2);
    }
    w.Put(D3D8DREC_CLEAR);
}

void Present(IDirect3DDevice8* dev) {
    Writer& w = writer();
    if (!w.Open(dev)) return;
    w.Put(D3D8DREC_PRESENT);
    // With last at 300 the file closes once PresentCount() is 299 or more. Another Draw or Clear
    // after that would reopen the path and truncate it, which is why RecordsFrame must refuse from
    // here on.
    if (dev->PresentCount() + 1 >= w.last) {
        std::fclose(w.file);
        w.file = nullptr;
        w.on = false;  // nothing more
    }
}

void Start(const char* path, uint32_t first, uint32_t count) {
    Writer& w = writer();
    if (w.file) std::fclose(w.file);
    // Starting from an empty writer forgets every id and the last state, so the new file defines
    // all it uses again.
    w = Writer{};
    // Keeps writer() from replacing these settings with those of the environment.
    w.envRead = true;
    w.on = count > 0;
    w.path = path;
    w.first = first;
    w.last = first + count - 1;
}

void Forget(const void* resource) {
    if (!enabled()) return;
    // A new resource may be created at the same address; without this it would pass for the old
    // one and take over its id. Ids themselves are not handed out twice.
    writer().known.erase(resource);
}

// ---- reading ----

namespace {

// Whether the record's payload holds what its kind says, every count checked against its length.
bool RecordFits(const Record& r) {
    // Counts are compared in 64 bits, so a huge count in the file cannot wrap round and seem to
    // fit. Each case checks that its fixed words are there before reading them.
    auto has = [&](uint64_t words) { return words <= r.count; };
    switch (r.kind) {
        case D3D8DREC_TEXTURE: {
            if (!has(3) || r.words[2] > 16) return false;
            const bool target = r.words[1] & D3D8DREC_RENDERTARGET;
            uint64_t w = 3;
            for (uint32_t l = 0; l < r.words[2]; ++l) {
                if (!has(w + 2)) return false;
                const uint64_t texels = (uint64_t)r.words[w] * r.words[w + 1];
                // The limits also keep TextureOf's 32-bit position from overflowing: 16 levels of
                // 4096 by 4096 come to 2^28 texels.
                if (r.words[w] == 0 || r.words[w + 1] == 0 || r.words[w] > 4096 || r.words[w + 1] > 4096) return false;
                w += 2 + (target ? 0 : texels);
            }
            return w == r.count;
        }
        case D3D8DREC_TARGET: return r.count == 3 && r.words[1] && r.words[2] && r.words[1] <= 4096 && r.words[2] <= 4096;
        case D3D8DREC_STATE: return r.count == sizeof(D3D8DrawState) / 4;
        case D3D8DREC_DRAW: {
            if (!has(6)) return false;
            const uint32_t type = r.words[0], sets = r.words[2], coords = r.words[3];
            if ((type != D3DPT_POINTLIST && type != D3DPT_LINELIST && type != D3DPT_TRIANGLELIST) || sets > 8 ||
                (coords != 2 && coords != 4))
                return false;
            const uint64_t vertexCount = r.words[4], indexCount = r.words[5];
            // Three vertices with one set of two coordinates and three indices need 6 + 3 * 9 + 3
            // = 36 words, no more and no fewer.
            if (6 + vertexCount * (kVertexWords + coords * sets) + indexCount != r.count) return false;
            const uint32_t* idx = r.words + r.count - indexCount;
            for (uint64_t i = 0; i < indexCount; ++i)
                if (idx[i] >= vertexCount) return false;
            const uint32_t per = type == D3DPT_TRIANGLELIST ? 3 : type == D3DPT_LINELIST ? 2 : 1;
            // Only whole primitives pass: seven indices of a triangle list are refused.
            return indexCount % per == 0;
        }
        case D3D8DREC_CLEAR: return has(5) && r.count == 5 + 4 * (uint64_t)r.words[4];
        case D3D8DREC_PSHADER: return has(2) && r.count == 2 + (uint64_t)r.words[1];
        case D3D8DREC_PRESENT: return r.count == 0;
        default: return false;
    }
}

}  // namespace

bool Read(const char* path, Recording* out, std::string* error) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        *error = std::string("cannot open ") + path;
        return false;
    }
    char magic[8];
    uint32_t size[2];
    std::vector<uint32_t>& words = out->words;
    words.clear();
    bool ok = std::fread(magic, 1, 8, f) == 8 && std::memcmp(magic, kMagic, 8) == 0 && std::fread(size, 4, 2, f) == 2;
    if (ok) {
        uint32_t buf[16384];
        size_t n;
        while ((n = std::fread(buf, 4, 16384, f)) > 0) words.insert(words.end(), buf, buf + n);
    }
    std::fclose(f);
    if (!ok) {
        *error = std::string(path) + " is not a draw recording";
        return false;
    }
    out->width = size[0];
    out->height = size[1];
    out->records.clear();
    out->frames = 0;
    std::vector<std::pair<size_t, Record>> found;  // payload offsets: the words stay put from here on
    for (size_t w = 0; w < words.size();) {
        // The length is compared with what is left after the head, by subtraction, so it cannot
        // overflow. With 10 words left, a length of 40 bytes asks for 10 where 8 remain and fails.
        if (words.size() - w < 2 || words[w + 1] % 4 || words[w + 1] / 4 > words.size() - w - 2) {
            *error = "a record runs past the end of " + std::string(path);
            return false;
        }
        found.push_back({w + 2, Record{words[w], nullptr, words[w + 1] / 4}});
        w += 2 + words[w + 1] / 4;
    }
    for (auto& [offset, r] : found) {
        // Records point into out->words, so that vector must outlive them and not be resized; a
        // copied Recording would still point into the first one's words.
        r.words = words.data() + offset;
        if (!RecordFits(r)) {
            *error = "record of kind " + std::to_string(r.kind) + " does not hold what it says";
            return false;
        }
        out->records.push_back(r);
        out->frames += r.kind == D3D8DREC_PRESENT;
    }
    return true;
}

Texture TextureOf(const Record& r) {
    Texture t{};
    t.id = r.words[0];
    t.flags = r.words[1];
    t.levels = r.words[2];
    uint32_t w = 3;
    for (uint32_t l = 0; l < t.levels; ++l) {
        t.w[l] = r.words[w];
        t.h[l] = r.words[w + 1];
        w += 2;
        // Null for a render target, whose levels are sizes only; the position then moves past no
        // texels.
        t.level[l] = t.flags & D3D8DREC_RENDERTARGET ? nullptr : at(r, w);
        if (t.level[l]) w += t.w[l] * t.h[l];
    }
    return t;
}

DrawCall DrawOf(const Record& r) {
    DrawCall d;
    d.type = (D3DPRIMITIVETYPE)r.words[0];
    d.pretransformed = r.words[1] != 0;
    d.sets = r.words[2];
    d.coords = r.words[3];
    d.vertexCount = r.words[4];
    d.indexCount = r.words[5];
    d.vertices = r.words + 6;
    // Found from the end of the payload, which spares working out the vertices' size: 36 words
    // with 3 indices put them at word 33.
    d.indices = r.words + r.count - d.indexCount;
    return d;
}

namespace {

// k / 255 for every byte k, as the division gives it: a replayed frame unpacks two colours of
// every vertex of every draw.
struct ByteFractions {
    float of[256];
    ByteFractions() {
        for (int k = 0; k < 256; ++k) of[k] = (float)k / 255.0f;
    }
};

const ByteFractions kByte;

}  // namespace

void VertexOf(const DrawCall& d, uint32_t index, D3D8Vertex* out) {
    // With one set of two coordinates a vertex takes 9 words, so index 2 starts at word 18. The
    // index must be below d.vertexCount.
    const uint32_t* v = d.vertices + (size_t)index * (kVertexWords + d.coords * d.sets);
    auto unpack = [](uint32_t c, float* o) {
        o[0] = kByte.of[c >> 16 & 0xFF];
        o[1] = kByte.of[c >> 8 & 0xFF];
        o[2] = kByte.of[c & 0xFF];
        o[3] = kByte.of[c >> 24];
    };
    std::memcpy(out->pos, v, 16);
    unpack(v[4], out->diffuse);
    unpack(v[5], out->specular);
    std::memcpy(&out->fog, v + 6, 4);
    for (uint32_t st = 0; st < 8; ++st) {
        float* t = out->tex[st];
        // All eight sets are filled, so an out used before keeps nothing old. A set of two
        // coordinates overwrites the first two and leaves 0 and 1 in the others.
        t[0] = t[1] = t[2] = 0.0f;
        t[3] = 1.0f;
        if (st < d.sets) std::memcpy(t, v + kVertexWords + st * d.coords, 4 * (size_t)d.coords);
    }
}

}  // namespace D3D8DrawRecord
