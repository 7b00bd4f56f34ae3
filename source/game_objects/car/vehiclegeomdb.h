// The geometry database of a car model, from the vehicle's "geomdata.ini": one record per
// geometry of the model, saying in which passes (draw flags) and over which range of levels of
// detail the geometry shows, and which damage zone it belongs to.
#pragma once

#include <cstdint>

namespace Vexl {
class Model;
}

struct VehicleGeomRecord {
    enum { kOpaque = 1, kAlpha = 2, kAdditive = 4, kAddOn = 8 };

    uint32_t* m_part = nullptr;  // the geometry's part state in the model
    float m_lodOn = 100.0f;      // shows up to and including this level of detail
    float m_lodOff = 0.0f;       // and only above this one
    uint32_t m_drawFlags = kOpaque;
    int32_t m_damageZoneId = -1;
    bool m_addOn = false;
    bool m_addOnShown = false;
    bool m_damageVersion = false;
    bool m_steeringWheel = false;

    // Whether the geometry shows in the pass of that mask at that level of detail; the
    // steering wheel shows only in the front end's simple-model mode.
    bool IsVisible(uint32_t drawMask, float lod, bool simpleModelMode) const;
};

class VehicleGeomDB {
public:
    enum { kMaxDataGeoms = 77 };

    void Load(Vexl::Model* model, const char* vehicleName);
    // Null past the records read.
    const VehicleGeomRecord* GetRecord(int ix) const;
    void ShowAddOns();
    void ShowAll();
    int GetNum() const { return m_geomDataNum; }
    bool IsLoaded() const { return m_loaded; }

    // The record's flags from the geometry's name.
    static void FlagsFromName(const char* name, VehicleGeomRecord* record);

private:
    VehicleGeomRecord m_records[kMaxDataGeoms];
    int32_t m_geomDataNum = 0;
    bool m_loaded = false;
    Vexl::Model* m_model = nullptr;
};
