/*
 * Brings one track compartment's archive into a buffer owned by the caller, unpacks ground,
 * particles and glows from it, and separately loads and draws the compartment's model. The archive
 * goes through RequestLoad and repeated IsLoaded calls, or through the blocking Load, then Unpack
 * and finally Unload. What Unpack sets up is given pointers into that buffer, so the buffer must
 * stay untouched until Unload. The model has its own image and lifetime, from LoadModel to
 * UnloadModel. Each draw call first hides all parts, shows the wanted ones that are in view, and
 * then draws the whole model.
 */
#include "source/game_objects/track/compartment.h"

#include <cstdio>

#include <cstring>
#include <utility>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "pc/tarn/asyncfile.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/special_effects/particlemanager.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/viewport.h"

namespace {

enum { kTracksFolder = 2 };

// When set, it replaces the file cache read in Load; the asynchronous path does not consult it.
CompartmentReadHook gReadHook;

// The alpha reference of "State::alphaN", or -1 for any other name.
int AlphaReference(const char* name) {
    static const int kReferences[5] = {128, 170, 200, 250, 254};
    if (!name || std::strncmp(name, "State::alpha", 12) != 0) return -1;
    // The 12 matched characters mean index 12 is at worst the terminator, which fails the digit
    // test. "State::alpha3" has '3' here, so index 2 and a reference of 200.
    const char digit = name[12];
    return digit >= '1' && digit <= '5' ? kReferences[digit - '1'] : -1;
}

}  // namespace

// trackManager is asked only once a system manager exists. Without a track name that component is
// left empty, and a path longer than the buffer is cut off by snprintf.
void TrackFilePath(char* out, int size, const char* name) {
    SystemManager* manager = systemManager();
    TrackManager* tracks = manager ? trackManager() : nullptr;
    const char* track = tracks ? tracks->GetTrackName() : nullptr;
    std::snprintf(out, size, "%s%s\\%s", GamePath(kTracksFolder), track ? track : "", name);
}

// The order must match the kPart constants: SetupModel stores the part found under name i in
// m_parts[i], and the draw calls index that array by constant. The five alphas of each kind must
// also stay adjacent, because they are looped over as a range.
const char* const kCompartmentPartNames[kNumCompartmentParts] = {
    "opaque",    "alpha1",    "alpha2",    "alpha3",    "alpha4",    "alpha5",
    "opaqueLOD", "alpha1LOD", "alpha2LOD", "alpha3LOD", "alpha4LOD", "alpha5LOD"};

// The shapes are registered only while the loader is being created, and the memory name is pushed
// for the same span, so both pairs must stay balanced on every path. Null shapes skip the
// registration. The result can be null, and callers have to check it.
Vexl::DynamicLoader* LoadTrackEDL(void* image, uint32_t size, const void* shapes,
                                  void* (*resolver)(const char*, bool*)) {
    if (shapes) Vexl::DynamicLoader::RegisterShapes(shapes);
    SSASSERT(Vexl::DynamicLoader::gSymbolPool.IsSymbolTableValid(), "invalid Vexl symbol table");
    MemClass_PushName("DynamicLoader", CLASS_TRACK);
    Vexl::DynamicLoader* loader = VexlInit_CreateDynamicLoaderFromMemory(image, size, uint32_t(CLASS_TRACK), resolver);
    MemClass_PopName();
    if (shapes) Vexl::DynamicLoader::UnregisterShapes(shapes);
    SSASSERT_EXPR(loader, "handle", "handle");
    return loader;
}

void Compartment_SetReadHook(CompartmentReadHook hook) { gReadHook = std::move(hook); }

// m_requestHandle is -1 with no request out, positive while one is pending and 0 once IsLoaded has
// taken its result. Init just overwrites the fields and releases nothing, so it is not a way to
// reset a compartment in use.
void Compartment::Init(int n) {
    m_id = n;
    m_buffer = nullptr;
    m_loaded = 0;
    m_archiveSize = 0;
    m_requestHandle = -1;
}

// The number is padded to two digits, so compartment 3 reads comp03.viv.
void Compartment::MakeArchivePath(char* out, int size) const {
    char name[16];
    std::snprintf(name, sizeof(name), "comp%02d.viv", m_id);
    TrackFilePath(out, size, name);
}

// Blocks until the archive is in the buffer or the tries run out. An earlier request is ended
// first, since it could still be writing to memory. On failure the buffer is remembered and no
// request is out, so a later IsLoaded call starts an asynchronous read into it.
bool Compartment::Load(uint8_t* buffer) {
    DropRequest();
    m_buffer = buffer;
    m_loaded = 0;
    m_archiveSize = 0;
    if (!buffer) return false;
    char path[PathSystem::kPathSize];
    MakeArchivePath(path, sizeof(path));
    const int32_t size = FILE_size(path);
    // An archive of exactly kBufferSize bytes still fits.
    if (size > kBufferSize) {
        DEBUGPRINTF("%s is %d bytes, more than its %d-byte buffer: not loaded\n", path, size, int(kBufferSize));
        return false;
    }
    // A read counts only if it brought at least one byte; zero or a negative result uses up a try.
    for (int i = 0; i < kLoadTries && !m_loaded; ++i) {
        const int32_t read = gReadHook ? gReadHook(path, buffer, kBufferSize) : FCache_LoadFileAt(path, buffer, kBufferSize);
        if (read > 0) {
            m_loaded = 1;
            m_archiveSize = uint32_t(read);
        }
    }
    SSASSERT_EXPR(MEM_validate(), "MEM_validate()", "MEM_validate failed on compartment load");
    return m_loaded != 0;
}

// The read stops at the buffer's end, as the synchronous one refuses larger archives.
void Compartment::DropRequest() {
    // A read still in flight goes on writing into the buffer: see it end before the buffer is
    // given up or handed to another read.
    if (m_requestHandle > 0) {
        void* data = nullptr;
        int32_t count = 0;
        ASYNCFILE_release(uint32_t(m_requestHandle), &data, &count);
    }
    m_requestHandle = -1;
}

// Returns without waiting. m_loaded stays 0 until IsLoaded sees the read finished, and only then
// is the archive's size set.
void Compartment::RequestLoad(uint8_t* buffer) {
    DropRequest();
    m_buffer = buffer;
    m_loaded = 0;
    if (!buffer) return;
    char path[PathSystem::kPathSize];
    MakeArchivePath(path, sizeof(path));
    const uint32_t request = ASYNCFILE_loadat(path, buffer, kBufferSize);
    // A refused request returns 0, which must not be stored as it is: IsLoaded reads a handle of 0
    // as a finished request and would never ask again, whereas -1 makes it retry.
    m_requestHandle = request ? int32_t(request) : -1;
}

// More than a query: it has to be called repeatedly, as each call moves the load on. With no
// request out it starts one and returns false; with no buffer either, RequestLoad does nothing and
// the answer stays false.
bool Compartment::IsLoaded() {
    if (m_loaded) return true;
    if (m_requestHandle == -1) {
        RequestLoad(m_buffer);
        return false;
    }
    if (m_requestHandle == 0) return false;
    const int status = ASYNCFILE_getstatus(uint32_t(m_requestHandle));
    if (status == 0) return false;
    void* data = nullptr;
    int32_t count = 0;
    // Status 0 was handled above as still pending. Only status 1 has a result to release; any
    // other status skips the call and falls into the retry below.
    const int released = status == 1 ? ASYNCFILE_release(uint32_t(m_requestHandle), &data, &count) : -1;
    if (released != 1 || count <= 0) {
        // Nothing came (no archive, or a request the platform no longer knows): the next call
        // asks again rather than waiting on it for ever.
        m_requestHandle = -1;
        return false;
    }
    m_requestHandle = 0;
    m_archiveSize = uint32_t(count);
    m_loaded = 1;
    return true;
}

// The last resort when the data is needed now: after the assertion it reads synchronously, and
// Load first ends any request still pending.
void Compartment::EnsureLoaded(uint8_t* buffer) {
    if (IsLoaded()) return;
    SSASSERT(false, "VERY BAD, stream logic failed!!!\n");
    Load(buffer);
}

// The data returned points into the archive buffer and is not a copy, so it lasts only as long as
// the buffer's contents. Both outputs are cleared first, which lets GetLightGlowData pass them on
// without checking the result.
bool Compartment::FindFile(const char* name, const uint8_t** data, uint32_t* size) const {
    *data = nullptr;
    *size = 0;
    if (!m_loaded || !m_buffer) return false;
    int offset = 0, length = 0;
    // The header is checked against the number of bytes actually read before the entry is looked
    // up.
    if (!BIG_checkheader(m_buffer, m_archiveSize, m_archiveSize) || !BIG_findentry(m_buffer, name, 0, &offset, &length))
        return false;
    *data = m_buffer + offset;
    *size = uint32_t(length);
    return true;
}

LightGlowData Compartment::GetLightGlowData() const {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    FindFile("lightglow.dat", &data, &size);
    return LightGlowData::FromFile(data, size);
}

// Does nothing unless this very buffer holds the loaded archive, so a stale or swapped buffer is
// ignored.
void Compartment::Unpack(uint8_t* buffer) {
    if (!m_loaded || buffer != m_buffer) return;
    const uint8_t* mesh = nullptr;
    uint32_t size = 0;
    // FindFile returns a const pointer; adding its offset to the buffer gives a writable one to
    // the same bytes.
    if (FindFile("mesh.sim", &mesh, &size)) m_simData.Attach(buffer + (mesh - buffer), size);
    Server* host = server();
    // A dedicated server stops here with the ground attached and without particles or glows.
    if (host && host->IsRunning() && host->IsDedicated()) return;
    // A slot unpacked again (a reset, a teleport) gives up what its last unpack made.
    ReleaseEffects();
    const uint8_t *mpb = nullptr, *fsh = nullptr;
    uint32_t mpbSize = 0, fshSize = 0;
    // Both files are needed: the manager is built on the .fsh and then parses the .mpb, so if
    // either is absent no particles are made.
    if (FindFile("particle.mpb", &mpb, &mpbSize) && FindFile("particle.fsh", &fsh, &fshSize)) {
        const uint32_t memoryClass = uint32_t(CLASS_TRACK) | MEM_HIGH;
        m_particles = new ("Particle Manager", CLASS_TRACK) ParticleManager(const_cast<uint8_t*>(fsh), memoryClass);
        m_particles->Parse(mpb, mpbSize);
        m_particles->ActivateAll();
    }
    const LightGlowData glows = GetLightGlowData();
    if (glows.instanceCount == 0) return;
    Streamer* streamer = Streamer::GetWorld();
    void* shapes = streamer ? streamer->GetGlowShapes() : nullptr;
    SSASSERT_EXPR(shapes, "mShapefile", "mShapefile");
    m_glows = new ("Track LightGlow", CLASS_TRACK) TrackLightGlow;
    m_glows->Load(&glows, shapes);
}

// Glows are released before they are deleted. Both pointers end up null, so calling this again, or
// with nothing made, does no harm.
void Compartment::ReleaseEffects() {
    delete m_particles;
    m_particles = nullptr;
    if (m_glows) m_glows->Release();
    delete m_glows;
    m_glows = nullptr;
}

// The sim data is let go before the buffer is forgotten, and DropRequest sees a pending read end,
// so the caller can reuse the buffer afterwards. With m_buffer null, a later IsLoaded starts no
// read. The model is not touched; UnloadModel handles it.
void Compartment::Unload() {
    ReleaseEffects();
    m_simData.Unload();
    m_buffer = nullptr;
    m_loaded = 0;
    CancelLoad();
    DropRequest();
}

void Compartment::LoadModel() {
    Streamer* streamer = Streamer::GetWorld();
    void* shapes = streamer ? streamer->GetTrackShapes() : nullptr;
    char name[16], path[PathSystem::kPathSize];
    std::snprintf(name, sizeof(name), "comp%02d.o", m_id);
    TrackFilePath(path, sizeof(path), name);
    int32_t size = 0;
    m_modelImage = FCache_LoadFileSized(path, &size, uint32_t(CLASS_TRACK) | MEM_CLASSALIGN);
    m_modelImageSize = m_modelImage && size > 0 ? uint32_t(size) : 0;
    SSASSERT_EXPR(m_modelImage, "m_trackg_o", "compartment o failed to load\n");
    // Without shapes the image stays in memory but no model is made, and the draw calls then
    // return at once.
    if (!shapes || !m_modelImage) return;
    m_edl = LoadTrackEDL(m_modelImage, m_modelImageSize, shapes, VexlInit_ResolveSymbol);
    if (!m_edl) return;
    SetupModel(m_edl);
    // The symbols can go only now, because SetupModel finds the model through them.
    m_edl->FreeSymbols();
}

void Compartment::SetupModel(Vexl::DynamicLoader* edl) {
    SSASSERT_EXPR(edl, "edl", "can't get a model from a null EDL\n");
    if (!edl) return;
    Vexl::SymbolRecord symbol = VexlInit_FindFirstModel(edl);
    SSASSERT_EXPR(symbol.mpAddress, "symbol.data", "No model in EDL\n");
    m_model = static_cast<Vexl::Model*>(symbol.mpAddress);
    if (!m_model) return;
    VexlInit_SetupTrackDrawStates(m_model);
    GameRules* rules = gameRules();
    LevelManager* level = levelManager();
    if (rules && rules->IsMirrorMode() && level) level->MirrorModel(m_model);
    SetAlphaReferences();
    // Entries may be null; hiding and the visibility test pass over those.
    for (int i = 0; i < kNumCompartmentParts; ++i) m_parts[i] = m_model->FindPart(kCompartmentPartNames[i]);
}

void Compartment::SetAlphaReferences() {
    if (!m_model) return;
    Vexl::ModelVariable* end = m_model->FindVariablesEnd("State");
    for (Vexl::ModelVariable* v = m_model->FindVariablesBegin("State"); v && v != end; ++v) {
        const int reference = AlphaReference(v->mpName);
        // The type must be checked before the cast, since the variables found under "State" are
        // not assumed to be state arrays.
        if (reference < 0 || v->mType != Vexl::ModelVariable::kStateArray || !v->mpData) continue;
        static_cast<Vexl::GeoPrimState*>(v->mpData)->SetAlphaCompareValue(uint32_t(reference));
    }
}

// The loader is deleted while the image it was created from still exists, and the image is freed
// last. The model and part pointers are cleared with it so that nothing draws from freed memory.
void Compartment::UnloadModel() {
    delete m_edl;
    m_edl = nullptr;
    m_model = nullptr;
    for (uint32_t*& part : m_parts) part = nullptr;
    if (m_modelImage) FILESYS_freemem(m_modelImage);
    m_modelImage = nullptr;
    m_modelImageSize = 0;
}

// The part's state word starts with the distance, in words, to a block whose words 8 to 11 are
// the sphere; the block must lie inside the model image.
bool Compartment::GetPartBoundingSphere(int part, float* centre, float* radius) const {
    const uint32_t* state = GetPart(part);
    if (!state || !m_modelImage) return false;
    const uintptr_t image = reinterpret_cast<uintptr_t>(m_modelImage);
    // The low 16 bits count 4-byte words. A value of 0x20 puts the block 128 bytes past the state
    // word and the sphere 32 bytes further, at 160.
    const uintptr_t block = reinterpret_cast<uintptr_t>(state) + 4u * (*state & 0xFFFF);
    // The block needs 48 bytes, as the sphere ends with word 11. Subtracting from the size avoids
    // a sum that could wrap: in an image of 100 bytes, a block at 60 leaves 40 and is refused.
    if (block < image || block - image > m_modelImageSize || m_modelImageSize - (block - image) < 12 * 4) return false;
    float words[4];
    std::memcpy(words, reinterpret_cast<const uint8_t*>(block) + 8 * 4, sizeof(words));
    centre[0] = words[0];
    centre[1] = words[1];
    centre[2] = words[2];
    *radius = words[3];
    return true;
}

// The order matters: a missing part is never visible, and during the first render frame every
// existing part is, whatever the viewport says.
bool Compartment::IsPartVisible(int part) const {
    if (!GetPart(part)) return false;
    Streamer* streamer = Streamer::GetWorld();
    if (streamer && streamer->IsFirstRenderFrame()) return true;
    float centre[3], radius;
    // A part whose sphere cannot be read is drawn rather than lost.
    if (!GetPartBoundingSphere(part, centre, &radius) || !gVexlCurViewPort) return true;
    return gVexlCurViewPort->IsSphereInView(centre, radius);
}

void Compartment::HideAllParts() {
    for (uint32_t* part : m_parts)
        if (part) Vexl::ModelPart::Hide(part);
}

void Compartment::ShowIfVisible(int part) {
    if (IsPartVisible(part)) Vexl::ModelPart::Show(m_parts[part]);
}

// Draws the whole model, so the parts left shown decide what appears. Callers must have checked
// m_model.
void Compartment::DrawShown() {
    CallTrace_Note("Compartment::DrawModel", m_id);
    m_model->DrawSelf();
}

// The LOD part goes first and each part gets its own draw, being hidden again afterwards so the
// second pass does not repeat it. The trace value packs the id and the flag: compartment 7 with
// LOD gives 15.
void Compartment::DrawOpaque(bool lod) {
    if (!m_model) return;
    CallTrace_Note("Compartment::DrawOpaque", m_id * 2 + (lod ? 1 : 0));
    HideAllParts();
    for (int part : {kPartOpaqueLOD, kPartOpaque}) {
        if ((part == kPartOpaqueLOD && !lod) || !IsPartVisible(part)) continue;
        Vexl::ModelPart::Show(m_parts[part]);
        DrawShown();
        Vexl::ModelPart::Hide(m_parts[part]);
    }
}

// Unlike the opaque parts, these share one draw. The LOD parts are added to the full ones and do
// not replace them.
void Compartment::DrawAlpha(bool lod) {
    if (!m_model) return;
    CallTrace_Note("Compartment::DrawAlpha", m_id * 2 + (lod ? 1 : 0));
    HideAllParts();
    for (int part = kPartAlpha1; part <= kPartAlpha5; ++part) ShowIfVisible(part);
    if (lod)
        for (int part = kPartAlpha1LOD; part <= kPartAlpha5LOD; ++part) ShowIfVisible(part);
    DrawShown();
}

// The LOD parts stay hidden here, and opaque and alpha parts go out in a single draw.
void Compartment::DrawForReflection() {
    if (!m_model) return;
    CallTrace_Note("Compartment::DrawForReflection", m_id);
    HideAllParts();
    ShowIfVisible(kPartOpaque);
    for (int part = kPartAlpha1; part <= kPartAlpha5; ++part) ShowIfVisible(part);
    DrawShown();
}

void Compartment::DrawGlows() const {
    // The identity matrix leaves the glows where their data places them.
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (m_glows) m_glows->Draw(kIdentity);
}

void Compartment::UpdateParticles(bool odd) {
    if (m_particles) m_particles->Update(odd);
}

// No compartments exist yet.
void Compartment_ResetForFrontEnd() {}
