#include "source/game_objects/track/compartment.h"

#include <cstdio>

#include "cmn/tarn/file.h"
#include "pc/tarn/big.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/server.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
enum { kTracksFolder = 2 };
}  // namespace

void Compartment::Init(int n) {
    m_id = n;
    m_buffer = nullptr;
    m_loaded = 0;
    m_archiveSize = 0;
    m_requestHandle = -1;
}

void Compartment::MakeArchivePath(char* out, int size) const {
    SystemManager* manager = systemManager();
    PathSystem* paths = manager ? manager->GetPathSystem() : nullptr;
    TrackManager* tracks = manager ? trackManager() : nullptr;
    const char* track = tracks ? tracks->GetTrackName() : nullptr;
    std::snprintf(out, size, "%s%s\\comp%02d.viv", paths ? paths->GetPath(kTracksFolder) : "", track ? track : "",
                  m_id);
}

bool Compartment::Load(uint8_t* buffer) {
    m_buffer = buffer;
    m_loaded = 0;
    m_archiveSize = 0;
    if (!buffer) return false;
    char path[PathSystem::kPathSize];
    MakeArchivePath(path, sizeof(path));
    const int32_t size = FILE_size(path);
    if (size > kBufferSize) {
        DEBUGPRINTF("%s is %d bytes, more than its %d-byte buffer: not loaded\n", path, size, int(kBufferSize));
        return false;
    }
    for (int i = 0; i < kLoadTries && !m_loaded; ++i) {
        const int32_t read = FCache_LoadFileAt(path, buffer, kBufferSize);
        if (read > 0) {
            m_loaded = 1;
            m_archiveSize = uint32_t(read);
        }
    }
    return m_loaded != 0;
}

bool Compartment::FindFile(const char* name, const uint8_t** data, uint32_t* size) const {
    *data = nullptr;
    *size = 0;
    if (!m_loaded || !m_buffer) return false;
    int offset = 0, length = 0;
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

void Compartment::Unpack(uint8_t* buffer) {
    if (!m_loaded || buffer != m_buffer) return;
    const uint8_t* mesh = nullptr;
    uint32_t size = 0;
    if (FindFile("mesh.sim", &mesh, &size)) m_simData.Attach(buffer + (mesh - buffer), size);
    Server* host = server();
    if (host && host->IsRunning() && host->IsDedicated()) return;
    // Particles and light glows come with their models and shapes; a glow count is all the
    // slot keeps of them for now.
    m_glowCount = GetLightGlowData().instanceCount;
}

void Compartment::Unload() {
    m_glowCount = 0;
    m_simData.Unload();
    m_buffer = nullptr;
    m_loaded = 0;
}

void Compartment::DrawOpaque(bool lod) const { CallTrace_Note("Compartment::DrawOpaque", m_id * 2 + (lod ? 1 : 0)); }
void Compartment::DrawAlpha(bool lod) const { CallTrace_Note("Compartment::DrawAlpha", m_id * 2 + (lod ? 1 : 0)); }
void Compartment::DrawForReflection() const { CallTrace_Note("Compartment::DrawForReflection", m_id); }
void Compartment::DrawGlows() const { CallTrace_Note("Compartment::DrawGlows", m_id); }

// Nothing is kept of a compartment yet.
PersistCompartment::PersistCompartment() {}
PersistCompartment::~PersistCompartment() {}
void PersistCompartment::Init() { CallTrace_Note("PersistCompartment::Init"); }

// No compartments exist yet.
void Compartment_ResetForFrontEnd() {}

LightGlowData LightGlowData::FromFile(const uint8_t* file, uint32_t size) {
    LightGlowData view;
    if (!file || size < 9) return view;
    auto word = [file](uint32_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    const uint32_t instances = word(0);
    // Counts that claim more records than the file holds make no glows rather than reads past it.
    if (instances > (size - 8) / kInstanceSize) return view;
    const uint32_t lightsAt = 8 + instances * kInstanceSize;
    const uint32_t lights = word(lightsAt - 4);
    if (lights > (size - lightsAt) / kLightSize) return view;
    view.instanceCount = instances;
    view.instances = file + 4;
    view.lightCount = lights;
    view.lights = file + lightsAt;
    return view;
}
