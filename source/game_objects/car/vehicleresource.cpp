/*
 * Loads and shares the art files cars are drawn from, so that two cars of one vehicle or one skin
 * use a single copy in memory. An acquire looks for its key in a fixed array, counts one more
 * holder on a match, and otherwise fills the first free slot from the vehicle's archive; a release
 * counts down and frees the blocks with the last holder. A slot is free exactly while its main
 * pointer is null, which is why the freeing code clears what it frees. Shape files pass through
 * the texture converter on the way in, while object files stay raw and, when there is a graphics
 * device, get a dynamic loader made from them. Callers receive plain pointers that stay good only
 * until the matching last release.
 */
#include "source/game_objects/car/vehicleresource.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/file/textureconversion.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"

namespace {

enum { kCarsFolder = 8, kTrackFolder = 2 };

uint32_t CarsMemType() { return uint32_t(CLASS_CARS) | MEM_CLASSALIGN; }

// Every block here came from the whole-file loads or the converter: both give back through the
// file system's free.
void FreeBlock(void*& block) {
    // Takes the pointer by reference so that it ends null: a second call on the same slot does
    // nothing, and the null marks the slot as free.
    if (block) FILESYS_freemem(block);
    block = nullptr;
}

// The car art's conversion options, in force while this lives.
class CarTexOptions {
public:
    // Both managers may be absent. Without a vehicle manager the model counts as not simple, so
    // option 9 is on; without game rules option 7 is off.
    CarTexOptions() : m_options(&gTextureConversion) {
        VehicleManager* vehicles = vehicleManager();
        GameRules* rules = gameRules();
        m_options.SetOption6(VexlInit_GetTextureFlag());
        m_options.SetOption8(true);
        m_options.SetOption9(!(vehicles && vehicles->IsSimpleModelMode()));
        m_options.SetOption7(rules && rules->GetDetailSettings()->mTrackDetail == 0);
    }

private:
    TexConvOptions m_options;
};

// A shape file of an archive, converted for the device when it needs it; the raw file otherwise.
void* LoadShapeFromViv(const char* archivePath, const char* name) {
    // The caller owns the one block that comes back, raw or converted, and null means the archive
    // gave no file.
    int32_t size = 0;
    void* raw = ReadyViv_LoadSized(archivePath, name, CarsMemType(), &size);
    // The null test has to come first, since the last test looks into the raw bytes.
    if (!raw || !gTextureConversion.IsValid() || !gTextureConversion.BankNeedsConversion(raw)) return raw;
    MemClass_PushName("VehicleResource: shape file", CLASS_CARS);
    void* converted = gTextureConversion.ConvertShapeFile(raw, uint32_t(size));
    MemClass_PopName();
    // The raw block is freed only once a converted copy exists; a failed conversion falls back to
    // the raw file.
    if (!converted) return raw;
    FILESYS_freemem(raw);
    return converted;
}

// A shared shape file: the slot is emptied, then filled when the file loads.
void LoadShared(void*& slot, const char* path) {
    // The old block goes before the load, so the two are not held together, and a failed load
    // leaves the slot null instead of pointing at freed memory.
    FreeBlock(slot);
    uint32_t count = 0;
    if (!VexlInit_LoadConvertedShapes(path, &slot, &count, CarsMemType())) slot = nullptr;
}

// The symbol table must be valid before this runs, because the object file's symbols are resolved
// by name while the loader is made. The file's block stays with the record that holds it.
Vexl::DynamicLoader* MakeLoader(void* file, int32_t size, const char* tag) {
    SSASSERT_EXPR(Vexl::DynamicLoader::gSymbolPool.IsSymbolTableValid(),
                  "Vexl::DynamicLoader::gSymbolPool.IsSymbolTableValid()", "invalid Vexl symbol table");
    MemClass_PushName(tag, CLASS_CARS);
    Vexl::DynamicLoader* loader =
        VexlInit_CreateDynamicLoaderFromMemory(file, uint32_t(size), CarsMemType(), VexlInit_ResolveSymbol);
    MemClass_PopName();
    return loader;
}

}  // namespace

// Frees by what is still held and does not look at the holder counts. After ReleaseAll every
// pointer is null, so nothing is freed twice.
VehicleResource::~VehicleResource() {
    // Whatever is still held goes with the cache; the holders are gone by now.
    for (VehicleDataResource& record : m_vehicleDataList)
        if (record.m_files.m_Car_o) FreeRecord(&record);
    FreeEntries(m_vehicleSkinList);
    FreeEntries(m_vehicleGlossList);
    FreeBlock(m_commonShapeFile);
    FreeBlock(m_staticEnvMapShapeFile);
}

bool VehicleResource::ArchivePath(const char* vehicleName, const char* archive, char* out, int outSize) {
    // snprintf returns the length the full text needs without its terminator, so a result equal to
    // outSize is already too long: with 260 bytes, 259 characters fit and 260 do not.
    const int written = std::snprintf(out, size_t(outSize), "%s%s\\%s", GamePath(kCarsFolder), vehicleName, archive);
    // The whole path must fit, the vehicle's name included: a cut path would name another file.
    if (written < 0 || written >= outSize) {
        SSASSERT_EXPR(false, "strlen(PATH_CARS)+strlen(datafile)+5 < sizeof(strspc)", "Bad");
        if (outSize > 0) out[0] = '\0';
        return false;
    }
    return true;
}

bool VehicleResource::SkinFileName(int skinIndex, char* out, int outSize) {
    // Two indices have names of their own and the rest are padded to two digits: 3 gives
    // "skin03.fsh", 12 gives "skin12.fsh" and 15 gives "skincop.fsh". When false is returned the
    // buffer may hold a cut name and must not be used.
    int written;
    if (skinIndex == 15)
        written = std::snprintf(out, size_t(outSize), "skincop.fsh");
    else if (skinIndex == 16)
        written = std::snprintf(out, size_t(outSize), "skintz.fsh");
    else
        written = std::snprintf(out, size_t(outSize), "%s%02d%s", "skin", skinIndex, ".fsh");
    return written >= 0 && written < outSize;
}

const char* VehicleResource::ModelFileName() {
    VehicleManager* vehicles = vehicleManager();
    GameRules* rules = gameRules();
    // Simple mode wins over mirror mode, so a simple model never takes an "M" file. With model
    // kind 1 in a mirrored race the answer is "carM.o", or "car.o" once simple mode is on. Without
    // a vehicle manager the rigid files are chosen.
    const bool simple = vehicles && vehicles->IsSimpleModelMode();
    const bool deformable = vehicles && vehicles->GetModelKind() == 1;
    if (!simple && rules && rules->IsMirrorMode()) return deformable ? "carM.o" : "carRigidM.o";
    return deformable ? "car.o" : "carRigid.o";
}

void VehicleResource::LoadCommonShapes() {
    // Missing files are reported only when there is a graphics device; without one, null shared
    // shapes are accepted.
    const bool device = gVexlDev != nullptr;
    char path[kPathSize];
    std::snprintf(path, sizeof(path), "%scommon.fsh", GamePath(kCarsFolder));
    LoadShared(m_commonShapeFile, path);
    SSASSERT_EXPR(m_commonShapeFile || !device, "m_commonShapeFile || !gVexlDev",
                  "error.. LOADING COMMON VEHICLE SHAPE FILE");

    TrackManager* tracks = trackManager();
    const char* track = tracks ? tracks->GetTrackName() : "";
    const int written = std::snprintf(path, sizeof(path), "%s%s\\staticenvmap.fsh", GamePath(kTrackFolder), track);
    if (written >= 0 && written < int(sizeof(path))) {
        LoadShared(m_staticEnvMapShapeFile, path);
    } else {
        // With no usable path the earlier map is dropped too, so a previous track's reflections
        // are not kept.
        FreeBlock(m_staticEnvMapShapeFile);
    }
    SSASSERT_EXPR(m_staticEnvMapShapeFile || !device, "m_staticEnvMapShapeFile || !gVexlDev",
                  "error.. LOADING STATIC ENVMAP SHAPE FILE");
    // Both conversions are finished here, so the converter's working buffer need not stay
    // allocated.
    gTextureConversion.ReleaseTempBuffer();
}

// Success rests on the model object file alone; the other pointers may be null in a record that is
// handed out. On false the record may be partly filled, and the caller has to free it.
bool VehicleResource::LoadVivFiles(VehicleDataResource* record, const char* vehicleName, int32_t* sizes) {
    char path[kPathSize];
    if (!ArchivePath(vehicleName, "car.viv", path, sizeof(path))) return false;
    // Must be alive before the two shape loads below, as they convert under these options.
    CarTexOptions options;
    VehicleVivFiles& viv = record->m_files;
    viv.m_carShapeFile = LoadShapeFromViv(path, "car.fsh");
    viv.m_damageShapeFile = LoadShapeFromViv(path, "damage.fsh");
    viv.m_Car_o = ReadyViv_LoadSized(path, ModelFileName(), CarsMemType(), &sizes[0]);
    viv.m_Shadow_o = ReadyViv_LoadSized(path, "shadow.o", CarsMemType(), &sizes[1]);
    viv.m_Skeleton_o = ReadyViv_LoadSized(path, "skeleton.o", CarsMemType(), &sizes[2]);
    SSASSERT_EXPR(viv.m_Car_o, "viv->m_Car_o", "car.viv ->car.o not found");
    SSASSERT_EXPR(viv.m_Skeleton_o, "viv->m_Skeleton_o", "car.viv ->skeleton.o not found");
    return viv.m_Car_o != nullptr;
}

// Each call that returns true must be paired with one ReleaseVehicleData. The result is cleared
// first, so each failing path leaves the caller with an empty record.
bool VehicleResource::AcquireVehicleData(int vehicleId, const char* vehicleName, VehicleDataResource* out) {
    if (out) *out = VehicleDataResource();
    SSASSERT(vehicleName, "ERROR: passed NULL vehicleName");
    if (!vehicleName) return false;

    for (VehicleDataResource& record : m_vehicleDataList) {
        if (!record.m_files.m_Car_o || record.m_vehicleId != vehicleId) continue;
        SSASSERT_EXPR(record.m_variationCount < kMaxVariations, "dataResource->m_variationCount<kMaxVariations", " ");
        // The limit is tested before counting: the eighth holder raises the count from 7 to 8, and
        // a ninth is refused with the count unchanged.
        if (record.m_variationCount >= kMaxVariations) return false;
        ++record.m_variationCount;
        // The copy's count is a snapshot and does not follow later acquires or releases; only the
        // record in the list is kept current.
        if (out) *out = record;
        return true;
    }

    VehicleDataResource* record = nullptr;
    for (VehicleDataResource& candidate : m_vehicleDataList)
        if (!candidate.m_files.m_Car_o) {
            record = &candidate;
            break;
        }
    // A thirteenth distinct vehicle has no record to go into.
    SSASSERT_EXPR(record, "ix < sizeof(m_vehicleDataList)/sizeof(m_vehicleDataList[0])", "Too many vehicles\n");
    if (!record) return false;

    *record = VehicleDataResource();
    record->m_vehicleId = vehicleId;
    record->m_variationCount = 1;
    int32_t sizes[3] = {};  // model, shadow, skeleton
    if (!LoadVivFiles(record, vehicleName, sizes)) {
        // Gives back whatever was loaded before the failure and makes the record free again.
        FreeRecord(record);
        return false;
    }

    // Without a device the files are kept and the loaders stay null, and the call still succeeds,
    // so holders must test a loader before using it.
    if (gVexlDev) {
        VehicleVivFiles& viv = record->m_files;
        record->m_carDynamicLoader = MakeLoader(viv.m_Car_o, sizes[0], "VehicleResource: Car Dynamic Loader");
        SSASSERT_EXPR(record->m_carDynamicLoader, "dataResource->m_carDynamicLoader", "ERROR: Car Dynamic Loader Failed");
        if (viv.m_Skeleton_o) {
            record->m_skeletonDynamicLoader = MakeLoader(viv.m_Skeleton_o, sizes[2], "VehicleResource: Skeleton Dynamic Loader");
            SSASSERT_EXPR(record->m_skeletonDynamicLoader, "dataResource->m_skeletonDynamicLoader",
                          "ERROR: Skeleton Dynamic Loader Failed");
        }
        if (viv.m_Shadow_o) {
            record->m_shadowDynamicLoader = MakeLoader(viv.m_Shadow_o, sizes[1], "VehicleResource: Shadow Dynamic Loader");
            SSASSERT_EXPR(record->m_shadowDynamicLoader, "dataResource->m_shadowDynamicLoader",
                          "ERROR: Shadow Dynamic Loader Failed");
        }
    }

    VehicleManager* vehicles = vehicleManager();
    VehicleId* ids = vehicles ? vehicles->GetVehicleIdTable() : nullptr;
    // Traffic vehicles are left out of this count; without an id table each record counted is
    // taken as high poly. The total feeds the check only and does not change the result.
    int highPolyCount = 0;
    for (const VehicleDataResource& inUse : m_vehicleDataList) {
        if (!inUse.m_files.m_Car_o) break;
        if (!(ids && ids->IsTraffic(inUse.m_vehicleId))) ++highPolyCount;
    }
    SSASSERT_EXPR(highPolyCount <= kMaxUniqueVehicles, "highpolycount<= kMaxUniqueVehicles",
                  "Too many high poly vehicle types!");

    if (out) *out = *record;
    return true;
}

void VehicleResource::FreeRecord(VehicleDataResource* record) {
    // The loaders were made from the object files' memory, so they go first, while those blocks
    // still exist. Null loaders and blocks are accepted, which lets a half-loaded record be freed
    // here as well.
    delete record->m_carDynamicLoader;
    delete record->m_shadowDynamicLoader;
    delete record->m_skeletonDynamicLoader;
    FreeBlock(record->m_files.m_carShapeFile);
    FreeBlock(record->m_files.m_damageShapeFile);
    FreeBlock(record->m_files.m_Car_o);
    FreeBlock(record->m_files.m_Shadow_o);
    FreeBlock(record->m_files.m_Skeleton_o);
    *record = VehicleDataResource();
}

// With two cars on one vehicle the first release takes the count from 2 to 1 and frees nothing;
// the second reaches 0 and frees the record. From then on the pointers in any copy are dead.
void VehicleResource::ReleaseVehicleData(int vehicleId) {
    SSASSERT_EXPR(vehicleId != -1, "vehicleId!=kVehicleID_Unknown", "ERROR: passed bad vehicleID");
    VehicleDataResource* record = nullptr;
    for (VehicleDataResource& candidate : m_vehicleDataList)
        if (candidate.m_files.m_Car_o && candidate.m_vehicleId == vehicleId) {
            record = &candidate;
            break;
        }
    if (!record) {
        SSASSERT_EXPR(false, "0", "vehicle %d not found!", vehicleId);
        return;
    }
    --record->m_variationCount;
    SSASSERT_EXPR(record->m_variationCount >= 0, "dataResource->m_variationCount>=0",
                  "mismatched variation/ref counts for %d", vehicleId);
    if (record->m_variationCount <= 0) FreeRecord(record);
}

// The skin and gloss lists share this code; the list passed in decides which counts are touched. A
// null return leaves the list as it was, so there is nothing to release for it.
void* VehicleResource::AcquireEntry(VehicleSkinEntry* list, int vehicleId, int skinIndex, const char* vehicleName,
                                    const char* archive, bool convert, const char* fullExpression) {
    SSASSERT(vehicleName, "ERROR: passed NULL vehicleName");
    if (!vehicleName) return nullptr;
    // The whole list is searched for a match before a free slot is picked, because releases leave
    // gaps and a match can lie behind one. Stopping at the first gap would load the same file
    // twice.
    for (int ix = 0; ix < kMaxSkins; ++ix) {
        VehicleSkinEntry& entry = list[ix];
        if (entry.m_shapeFile && entry.m_vehicleId == vehicleId && entry.m_skinIndex == skinIndex) {
            ++entry.m_refCount;
            return entry.m_shapeFile;
        }
    }
    VehicleSkinEntry* entry = nullptr;
    for (int ix = 0; ix < kMaxSkins && !entry; ++ix)
        if (!list[ix].m_shapeFile) entry = &list[ix];
    SSASSERT_EXPR(entry, fullExpression, "empty slot not found");
    if (!entry) return nullptr;

    char path[kPathSize];
    char name[32];
    if (!ArchivePath(vehicleName, archive, path, sizeof(path)) ||
        !SkinFileName(skinIndex, name, sizeof(name)))
        return nullptr;
    void* file;
    if (convert) {
        // The options are needed only around the converting load and end with this block.
        CarTexOptions options;
        file = LoadShapeFromViv(path, name);
    } else {
        file = ReadyViv_Load(path, name, CarsMemType());
    }
    // A file that is not there leaves the entry free.
    if (!file) return nullptr;
    // The entry is filled only after the load has worked, since a set shape file is what marks it
    // as in use.
    entry->m_shapeFile = file;
    entry->m_vehicleId = vehicleId;
    entry->m_skinIndex = skinIndex;
    entry->m_refCount = 1;
    return file;
}

void VehicleResource::ReleaseEntry(VehicleSkinEntry* list, int vehicleId, int skinIndex,
                                   const char* countExpression) {
    for (int ix = 0; ix < kMaxSkins; ++ix) {
        VehicleSkinEntry& entry = list[ix];
        if (!entry.m_shapeFile || entry.m_vehicleId != vehicleId || entry.m_skinIndex != skinIndex) continue;
        --entry.m_refCount;
        SSASSERT_EXPR(entry.m_refCount >= 0, countExpression, "mismatched ref counts for %d %d", vehicleId,
                      skinIndex);
        // The last release frees the block and resets the key, so the slot can take another
        // vehicle's file.
        if (entry.m_refCount <= 0) {
            FreeBlock(entry.m_shapeFile);
            entry = VehicleSkinEntry();
        }
        return;
    }
    // An acquire that returned null left no entry, so a release for that key ends here with a
    // message and changes nothing.
    printf_Link("veh/skin %d %d not found!", vehicleId, skinIndex);
}

void* VehicleResource::AcquireSkin(int vehicleId, int skinIndex, const char* vehicleName) {
    return AcquireEntry(m_vehicleSkinList, vehicleId, skinIndex, vehicleName, "skin.viv", true,
                        "ix<sizeof(m_vehicleSkinList)/sizeof(m_vehicleSkinList[0])");
}

void VehicleResource::ReleaseSkin(int vehicleId, int skinIndex) {
    ReleaseEntry(m_vehicleSkinList, vehicleId, skinIndex, "m_vehicleSkinList[ix].m_refCount>=0");
}

// The file name is the same as the skin's but comes from another archive. It is counted apart from
// the skin, so holding both takes two releases.
void* VehicleResource::AcquireGloss(int vehicleId, int skinIndex, const char* vehicleName) {
    return AcquireEntry(m_vehicleGlossList, vehicleId, skinIndex, vehicleName, "gloss.viv", false,
                        "ix<sizeof(m_vehicleGlossList)/sizeof(m_vehicleGlossList[0])");
}

void VehicleResource::ReleaseGloss(int vehicleId, int skinIndex) {
    ReleaseEntry(m_vehicleGlossList, vehicleId, skinIndex, "m_vehicleGlossList[ix].m_refCount>=0");
}

void VehicleResource::FreeEntries(VehicleSkinEntry* list) {
    for (int ix = 0; ix < kMaxSkins; ++ix) {
        FreeBlock(list[ix].m_shapeFile);
        list[ix] = VehicleSkinEntry();
    }
}

void VehicleResource::ReleaseVehicles() {
    for (VehicleDataResource& record : m_vehicleDataList) {
        if (!record.m_files.m_Car_o) continue;
        // ReleaseVehicleData frees a record at its last release, so one still in use here has a
        // holder left and trips this check. It is freed all the same, and that holder's pointers
        // die with it.
        SSASSERT_EXPR(record.m_variationCount == 0, "dataResource.m_variationCount == 0", " ");
        FreeRecord(&record);
    }
    FreeEntries(m_vehicleSkinList);
    FreeEntries(m_vehicleGlossList);
}

// Leaves the cache empty but usable: later acquires and LoadCommonShapes fill it again.
void VehicleResource::ReleaseAll() {
    ReleaseVehicles();
    FreeBlock(m_commonShapeFile);
    FreeBlock(m_staticEnvMapShapeFile);
}

// The address returned points into the caller's archive: it is not a block to free, and it lasts
// only as long as the archive does.
void* VehicleResource::FindVivEntry(const void* archive, uint32_t archiveSize, const char* entryName, int32_t* size) {
    if (size) *size = 0;
    if (!archive || !entryName) return nullptr;
    // The directory is checked against the bytes held before any look-up walks it.
    const uint32_t header = BIG_checkheader(archive, archiveSize, archiveSize);
    if (header == 0 || header > archiveSize) return nullptr;
    int offset = 0;
    int length = 0;
    if (!BIG_findentry(archive, entryName, 0, &offset, &length)) return nullptr;
    // Negative values are ruled out before the casts, and the offset is checked before it is
    // subtracted, so the remainder cannot wrap. In an archive of 1000 bytes, offset 900 with
    // length 200 is refused because only 100 bytes remain; comparing with the remainder also
    // avoids a sum that could overflow.
    if (offset < 0 || length < 0 || uint32_t(offset) > archiveSize || uint32_t(length) > archiveSize - uint32_t(offset))
        return nullptr;
    if (size) *size = length;
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(archive)) + offset;
}
