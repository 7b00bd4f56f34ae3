// The reference-counted cache of the art cars are drawn from: the shapes every car shares, one
// record per distinct vehicle in use (from its "car.viv") and the skins. Every vehicle acquires
// its record and skin when it is set up and gives them back when it goes; two cars of one
// vehicle share a record. Main thread only.
#pragma once

#include <cstdint>

namespace Vexl {
class DynamicLoader;
}

// The five files taken out of a vehicle's "car.viv".
struct VehicleVivFiles {
    void* m_carShapeFile = nullptr;     // "car.fsh", converted
    void* m_damageShapeFile = nullptr;  // "damage.fsh", converted
    void* m_Car_o = nullptr;            // the model object file
    void* m_Shadow_o = nullptr;         // "shadow.o"
    void* m_Skeleton_o = nullptr;       // "skeleton.o"
};

// A record is in use while its model object file is set. Holders get a copy of the pointers;
// the record keeps ownership.
struct VehicleDataResource {
    Vexl::DynamicLoader* m_carDynamicLoader = nullptr;
    Vexl::DynamicLoader* m_shadowDynamicLoader = nullptr;
    Vexl::DynamicLoader* m_skeletonDynamicLoader = nullptr;
    VehicleVivFiles m_files;
    int32_t m_vehicleId = -1;
    int32_t m_variationCount = 0;
};

// Keyed by (vehicle id, skin index); free while its shape file is null.
struct VehicleSkinEntry {
    void* m_shapeFile = nullptr;
    int32_t m_skinIndex = 0;
    int32_t m_vehicleId = -1;
    int32_t m_refCount = 0;
};

class VehicleResource {
public:
    enum { kMaxVehicleData = 12, kMaxVariations = 8, kMaxUniqueVehicles = 8, kMaxSkins = 68, kPathSize = 260 };

    VehicleResource() = default;
    ~VehicleResource();
    VehicleResource(const VehicleResource&) = delete;
    VehicleResource& operator=(const VehicleResource&) = delete;

    // "common.fsh" of the car folder and the current track's "staticenvmap.fsh", loaded again.
    void LoadCommonShapes();
    // The vehicle's record, loaded on first use; false (and an empty record) when it cannot be
    // had: no name, no free record or a record at its holder limit.
    bool AcquireVehicleData(int vehicleId, const char* vehicleName, VehicleDataResource* out);
    void ReleaseVehicleData(int vehicleId);
    // The converted skin of the vehicle, or null.
    void* AcquireSkin(int vehicleId, int skinIndex, const char* vehicleName);
    void ReleaseSkin(int vehicleId, int skinIndex);
    // The gloss file of the same key, read raw.
    void* AcquireGloss(int vehicleId, int skinIndex, const char* vehicleName);
    void ReleaseGloss(int vehicleId, int skinIndex);
    // Every record and skin freed; the shared shapes stay.
    void ReleaseVehicles();
    // ReleaseVehicles, then the shared shapes.
    void ReleaseAll();

    void* GetCommonShapeFile() const { return m_commonShapeFile; }
    void* GetStaticEnvMapShapeFile() const { return m_staticEnvMapShapeFile; }
    const VehicleDataResource* GetVehicleData(int index) const {
        return index >= 0 && index < kMaxVehicleData ? &m_vehicleDataList[index] : nullptr;
    }
    const VehicleSkinEntry* GetSkin(int index) const {
        return index >= 0 && index < kMaxSkins ? &m_vehicleSkinList[index] : nullptr;
    }

    // The entry of an archive held in memory (archiveSize bytes): its address, with its size
    // stored when size is given; null (size 0) when absent or when the archive is not sound.
    static void* FindVivEntry(const void* archive, uint32_t archiveSize, const char* entryName, int32_t* size);
    // The file of a skin (and of its gloss): "skin%02d.fsh", "skincop.fsh" for 15, "skintz.fsh"
    // for 16; false when it does not fit.
    static bool SkinFileName(int skinIndex, char* out, int outSize);
    // "<cars folder><vehicle>\<archive>"; false (and a report) when it does not fit the path size.
    static bool ArchivePath(const char* vehicleName, const char* archive, char* out, int outSize);
    // The model object file the current settings ask for.
    static const char* ModelFileName();

private:
    void* AcquireEntry(VehicleSkinEntry* list, int vehicleId, int skinIndex, const char* vehicleName,
                       const char* archive, bool convert, const char* fullExpression);
    void ReleaseEntry(VehicleSkinEntry* list, int vehicleId, int skinIndex, const char* countExpression);
    // The sizes of the model, shadow and skeleton files are stored in sizes[0..2].
    bool LoadVivFiles(VehicleDataResource* record, const char* vehicleName, int32_t* sizes);
    void FreeRecord(VehicleDataResource* record);
    static void FreeEntries(VehicleSkinEntry* list);

    void* m_commonShapeFile = nullptr;
    void* m_staticEnvMapShapeFile = nullptr;
    VehicleDataResource m_vehicleDataList[kMaxVehicleData];
    VehicleSkinEntry m_vehicleSkinList[kMaxSkins];
    VehicleSkinEntry m_vehicleGlossList[kMaxSkins];
};
