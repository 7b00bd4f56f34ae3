/*
 * Loads, draws and frees the contents of the track's persist.viv: a track model and a sky model,
 * each over its own shape file, the sun's glow and the shapes for the light glows. Load starts
 * with Unload, so it can be run again. The models live inside their loaders, which in turn rest on
 * the images and shapes, and Unload takes them down in that order. A model that could not be
 * loaded stays null, and its drawing is skipped.
 */
#include "source/game_objects/track/persistcompartment.h"

#include <cstring>

#include "cmn/tarn/file.h"
#include "cmn/tarn/memstd.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/special_effects/fog.h"
#include "source/game_objects/special_effects/lod.h"
#include "source/game_objects/special_effects/sunlightglow.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/rendercapabilities.h"
#include "source/utilities/scripting/crc.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/model.h"
#include "vexl/transform.h"

namespace {

// The sun's size before lighting.ini is asked for its own.
constexpr float kDefaultSunSize = 2000.0f;

// The first "Model" symbol of an EDL, or null with the assertions of a bad model file.
Vexl::Model* FirstModel(Vexl::DynamicLoader* edl) {
    SSASSERT_EXPR(edl, "edl", "can't get a model from a null EDL\n");
    if (!edl) return nullptr;
    const Vexl::SymbolRecord symbol = VexlInit_FindFirstModel(edl);
    SSASSERT_EXPR(symbol.mpAddress, "symbol.data", "No model in EDL\n");
    return static_cast<Vexl::Model*>(symbol.mpAddress);
}

// Shapes go back through MEM_free and model images through FILESYS_freemem, so the two helpers are
// not interchangeable. Both null the caller's pointer, which makes a second call harmless.
void FreeShapes(void** shapes) {
    if (*shapes) MEM_free(*shapes);
    *shapes = nullptr;
}

void FreeImage(void** image) {
    if (*image) FILESYS_freemem(*image);
    *image = nullptr;
}

}  // namespace

PersistCompartment::PersistCompartment() {}
PersistCompartment::~PersistCompartment() { Unload(); }

// Only clears pointers and frees nothing, so it belongs before the first Load; on a loaded object
// it would lose both loaders.
void PersistCompartment::Init() {
    m_trackEdl = m_skyEdl = nullptr;
    m_trackModel = m_skyModel = nullptr;
    for (uint32_t*& part : m_trackParts) part = nullptr;
}

// Option 7 is on only when the game rules exist and their track detail is 0; without rules it
// stays off.
void PersistCompartment::SetConversionOptions(TexConvOptions* options) {
    GameRules* rules = gameRules();
    options->SetOption6(gRenderCaps.IsMipMapEnabled());
    options->SetOption8(true);
    options->SetOption9(true);
    options->SetOption7(rules && rules->GetDetailSettings()->mTrackDetail == 0);
}

void PersistCompartment::Load() {
    Unload();
    char archive[PathSystem::kPathSize];
    TrackFilePath(archive, sizeof(archive), "persist.viv");
    SSASSERT_EXPR(MEM_validate(), "MEM_validate()", "MEM_validate failed on compartment load");
    // The conversions below do not take the options as an argument, so they must be set before the
    // first one and stay in scope until the last.
    TexConvOptions options(&gTextureConversion);
    SetConversionOptions(&options);

    // The shapes come first because the model's undefined shape symbols resolve against them while
    // it loads.
    m_trackShapes = ConvertShapeFileFromViv(archive, "track.fsh");
    m_trackEdl = LoadModel(archive, "trackg.o", m_trackShapes, &m_trackImage);
    if (m_trackEdl) {
        SetupTrackModel(m_trackEdl);
        // The symbols are freed only after the setup, which finds the model through them.
        m_trackEdl->FreeSymbols();
    }
    m_skyShapes = ConvertShapeFileFromViv(archive, "sky.fsh");
    m_skyEdl = LoadModel(archive, "skyg.o", m_skyShapes, &m_skyImage);
    if (m_skyEdl) {
        SetupSkyModel(m_skyEdl);
        m_skyEdl->FreeSymbols();
    }
    LoadSunGlow(archive);
    m_glowShapes = ConvertShapeFileFromViv(archive, "lightglows.fsh");
}

// The model image read from the archive and loaded over its shapes; null when either is missing.
Vexl::DynamicLoader* PersistCompartment::LoadModel(const char* archive, const char* imageName, void* shapes,
                                                   void** image) {
    // The image is stored in the caller's pointer even when null is returned, so Unload still
    // frees an image whose shapes were missing.
    int32_t size = 0;
    *image = ReadyViv_LoadSized(archive, imageName, uint32_t(CLASS_TRACK) | MEM_CLASSALIGN, &size);
    if (!*image || !shapes || size <= 0) return nullptr;
    return LoadTrackEDL(*image, uint32_t(size), shapes, VexlInit_ResolveSymbol);
}

// Does nothing unless the level has a sun locator; with several, only locator 0 is used. The
// colour starts as opaque white, and the ini is asked for red, green, blue and size but not for
// the fourth component.
void PersistCompartment::LoadSunGlow(const char* archive) {
    LevelManager* level = levelManager();
    if (!level || level->getNumLocators(locatorTypeSun) < 1) return;
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float size = kDefaultSunSize;
    IniLoadFile ini(BWorld_GetLevelDataPath("lighting.ini"));
    ini.GetFloat("SunGlow", "red", &colour[0]);
    ini.GetFloat("SunGlow", "green", &colour[1]);
    ini.GetFloat("SunGlow", "blue", &colour[2]);
    ini.GetFloat("SunGlow", "size", &size);
    m_sunShapes = ConvertShapeFileFromViv(archive, "sun.fsh");
    if (!m_sunShapes) return;
    // The shapes stay in m_sunShapes for as long as the glow exists. If the glow cannot be
    // allocated they are still held there, and Unload frees them.
    m_sunGlow = new ("Sun LightGlow", CLASS_LEVEL) SunLightGlow;
    if (m_sunGlow) m_sunGlow->Init(level->GetLocator(locatorTypeSun, 0), m_sunShapes, size, colour);
}

void PersistCompartment::SetupTrackModel(Vexl::DynamicLoader* edl) {
    m_trackModel = FirstModel(edl);
    if (!m_trackModel) return;
    // Mirrored before its draw states; the persistent model keeps its alpha references.
    GameRules* rules = gameRules();
    LevelManager* level = levelManager();
    if (rules && rules->IsMirrorMode() && level) level->MirrorModel(m_trackModel);
    VexlInit_SetupTrackDrawStates(m_trackModel);
    // The names are in CompartmentPart order, so the enum indexes this array directly: 0 is the
    // opaque road, 1 to 5 its alpha layers, 6 the low-detail road and 7 to 11 its alpha layers.
    for (int i = 0; i < kNumCompartmentParts; ++i) m_trackParts[i] = m_trackModel->FindPart(kCompartmentPartNames[i]);
}

void PersistCompartment::SetupSkyModel(Vexl::DynamicLoader* edl) {
    m_skyModel = FirstModel(edl);
    if (m_skyModel) VexlInit_SetupTrackDrawStates(m_skyModel);
}

// The sky goes first, so that the track is drawn over it.
void PersistCompartment::Draw(SSCameraDirector* view) {
    DrawSky(view);
    DrawTrack();
}

void PersistCompartment::DrawReflection(SSCameraDirector* view) { DrawSky(view); }

// The sky is placed at the camera each time it is drawn, so driving never brings it nearer. Its
// height is lowered by kSkyDrop and z changes sign: an eye at (10, 20, 30) puts it at (10, 20 -
// kSkyDrop, -30). Without a view the eye counts as the origin.
void PersistCompartment::DrawSky(SSCameraDirector* view) {
    if (!m_skyModel) return;
    Vec3 eye = {};
    if (view) view->GetActiveCameraPosition(eye);
    const Vexl::Transform place(eye.x, eye.y - kSkyDrop, -eye.z);
    FogSystem* fog = fogSystem();
    // The fog calls are a pair around the sky's draw; without the second, the track drawn next
    // would still have the sky's setting.
    if (fog) fog->Apply(true, true);
    m_skyModel->Draw(place);
    if (fog) fog->Apply(false, true);
}

void PersistCompartment::DrawTrack() {
    if (m_trackModel) m_trackModel->DrawSelf();
}

// Also false while the system manager or its LOD does not exist.
bool PersistCompartment::IsSunRendered() const {
    SystemManager* manager = systemManager();
    LOD* lod = manager ? manager->GetLOD() : nullptr;
    return lod && lod->GetSunDoRender();
}

// Reads the archive again from its file, independently of what Load holds. A missing, empty or
// unreadable archive gives 0, as does a missing CRC system. The shared CRC system is reset first,
// so a sum in progress elsewhere would be lost.
uint32_t PersistCompartment::ComputeArchiveCrc() const {
    char archive[PathSystem::kPathSize];
    TrackFilePath(archive, sizeof(archive), "persist.viv");
    const int32_t size = FILE_size(archive);
    CRCSystem* crc = GetCRCSystem();
    if (size <= 0 || !crc) return 0;
    int32_t read = 0;
    void* bytes = FILE_loadsize(archive, &read, uint32_t(CLASS_TRACK));
    if (!bytes) return 0;
    crc->Reset();
    // Sums the bytes actually read, not the size asked for beforehand.
    crc->AddBuffer(bytes, uint32_t(read));
    FILESYS_freemem(bytes);
    return crc->GetValue();
}

// Can be called with nothing loaded or twice in a row, since every pointer is nulled once its
// object is freed.
void PersistCompartment::Unload() {
    delete m_trackEdl;
    m_trackEdl = nullptr;
    delete m_skyEdl;
    m_skyEdl = nullptr;
    // The models are cleared, not deleted: they were symbols inside the loaders and went with
    // them.
    m_trackModel = m_skyModel = nullptr;
    for (uint32_t*& part : m_trackParts) part = nullptr;
    FreeShapes(&m_trackShapes);
    FreeImage(&m_trackImage);
    FreeImage(&m_skyImage);
    FreeShapes(&m_skyShapes);
    // The glow's texture may keep its record inside the sun's shapes: it goes first.
    delete m_sunGlow;
    m_sunGlow = nullptr;
    FreeShapes(&m_glowShapes);
    FreeShapes(&m_sunShapes);
}
