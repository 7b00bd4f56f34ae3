// The vehicle id table: every vehicle the game knows, player cars, cop cars and traffic, read
// once at start-up from "Cars.ini" and each vehicle's "vehicle.ini" and "bounds.ini", and found
// by id, by table index, by name or by class. Ids are the "car%d" section numbers, which are
// also the table indices.
#pragma once

#include <cstdint>
#include <string>

#include "libs/plexa/include/gui/gcolor.h"

class IniLoadFile;

// One paint of a vehicle.
struct VehicleSkin {
    int32_t mColorId = -1;  // the AI colour table's id, -1 for none
    int32_t mPaintName = 0;  // text id
    GColor mPaintColor;
    int32_t mPaintCost = 0;
    bool mAddons = false;
    int32_t mSpecular[3] = {200, 200, 220};
    float mPaintExponent = 6.0f;
    float mGlassExponent = 60.0f;
    float mRubberExponent = 60.0f;
    float mSunIntensity = 20.0f;
};

// One vehicle of the table.
struct VehicleIdRecord {
    enum { kNameSize = 12, kMaxSkins = 20, kNumStats = 4 };
    // Skin types 15 and 16 name the cop and title-mode skins.
    enum { kSkinTypeCop = 15, kSkinTypeTitle = 16 };

    int32_t GetColorId(int skinType) const;
    // True with the number written out when the skin exists.
    bool IsValidSkin(int skin, int* out) const;
    // A skin type of that colour: one of several at random, else the title-mode skin (16),
    // else any skin at random.
    int PickSkinForColor(int colorId) const;
    // The entry of a skin type; null past the regular entries.
    const VehicleSkin* GetSkin(int skinType) const;

    int32_t mId = 0;
    char mName[kNameSize] = {};  // also its folder under the car data folder
    int32_t mMfrName = 0;       // text ids
    int32_t mDisplayName = 0;
    bool mCareer = false;
    int32_t mClass = 36;  // "class" + 37: 38..42 are the class tokens
    bool mTraffic = false;
    int32_t mPrice = 0;
    int32_t mKrvPrice = 2000;
    int32_t mStats[kNumStats] = {-1, -1, -1, -1};
    int32_t mSkinCount = 0;
    VehicleSkin mSkins[kMaxSkins];
    bool mHasTitleSkin = false;  // a "skintz" skin
    VehicleSkin mTitleSkin;
    bool mHasCopSkin = false;
    VehicleSkin mCopSkin;
    float mVerticalFudge = 0.0f;
    float mTrunkBounce = 0.0f;
    float mHoodBounce = 0.0f;
    int32_t mDamageDisabled = 0;
    float mWheelAnimSpeed = 2.5f;  // turns per second
    bool mLeftSideDrive = false;
    float mRearWheelOffset = 0.0f;
    float mFrontWheelOffset = 0.0f;
    bool mHasBounds = false;      // its bounds.ini was there: the car's files are in the data set
    float mBoundsNormal[6] = {};  // minimum x, y, z, then maximum
    float mBoundsAddon[6] = {};
    float mSplatShadowScale = 0.75f;
    float mSpecularHotspot = 40.0f;
    float mFresnelScaler = 3.0f;
};

class VehicleId {
public:
    enum { kMaxVehicles = 64, kTrafficFallback = 25, kClassFallback = 42 };

    // Reads the table from the car data folder.
    void Init();
    // Where the table is read from.
    static std::string TablePath();
    void ReadBounds(VehicleIdRecord* record);
    void CheckVehicleRedundantCRC();

    // The record of a table index; null outside the records in use.
    VehicleIdRecord* GetRecord(int index);
    // Null for an id no record has.
    const char* GetName(int id);
    const char* GetNameByIndex(int index);
    int GetIdByIndex(int index);
    // The id of the first record of that name, without regard to case; -1 when none has it.
    int GetIdByName(const char* name);
    int GetMfrNameIdByName(const char* name);
    int GetDisplayNameIdByName(const char* name);
    int GetDisplayNameId(int id);
    int GetStatId(int index, int stat);
    int GetClass(int id);
    int GetClassByIndex(int index);
    // The n-th record of the class, -1 when there are fewer.
    int GetIdByClass(int carClass, int n);
    bool IsTraffic(int id);
    // False for an unknown id and for a vehicle whose files the data set lacks (no bounds.ini):
    // such a vehicle cannot be built, so the race set-up does not choose it.
    bool CanBuild(int id);
    bool IsTrafficByIndex(int index);
    int CountTraffic();
    int GetTrafficId(int n);
    int GetSkinCountByIndex(int index);
    // Unknown ids and skin types give record 0's first skin.
    const VehicleSkin* GetPaint(int id, int skinType);
    bool HasAddons(int id, int skinType);
    float GetTrunkBounce(int id);
    float GetHoodBounce(int id);
    float GetWheelAnimSpeed(int id);
    float GetVerticalFudge(int id);
    bool GetCareerFlag(int index);
    void SetCareerFlag(int index, bool value);
    bool GetCareerFlagById(int id);
    void SetCareerFlagById(int id, bool value);
    void SetCareerFlagByName(const char* name);
    int GetIndexById(int id);
    int GetCount() const { return m_numVehicles; }

    // Records 0 .. m_numVehicles - 1 are in use.
    int32_t m_numVehicles = 0;
    VehicleIdRecord m_records[kMaxVehicles];

private:
    VehicleIdRecord* FindById(int id);
    VehicleIdRecord* FindByName(const char* name);
    bool ReadCarsSection(IniLoadFile& cars, int section);
    void ReadVehicleIni(VehicleIdRecord* record);
    void GiveSkinlessVehiclesOne();
};
