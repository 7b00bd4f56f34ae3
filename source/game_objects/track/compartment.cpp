#include "source/game_objects/track/compartment.h"

#include <cstdio>

#include "cmn/tarn/file.h"
#include "pc/tarn/big.h"
#include "source/game_objects/track/trackmanager.h"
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

void Compartment::Unpack(uint8_t* buffer) {
    if (!m_loaded || buffer != m_buffer) return;
    int offset = 0, size = 0;
    if (!BIG_checkheader(buffer, m_archiveSize, m_archiveSize) || !BIG_findentry(buffer, "mesh.sim", 0, &offset, &size))
        return;
    m_simData.Attach(buffer + offset, uint32_t(size));
}

void Compartment::Unload() {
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
