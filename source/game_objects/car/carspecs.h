// A car's handling record, read from its handling file: aerodynamics, body, steering,
// suspension, engine, transmission, tyres, brakes and horn. The vehicle simulation samples the
// engine's torque curve and the tyres' force curves every step.
#pragma once

#include <cmath>
#include <cstdint>

class Car_tObj;
class CCarWheel;
class IniLoadFile;

enum {
    ENGINENAMESIZE = 3,
    kNumTorqueCurvePoints = 25,
    kTireSpecCurveSize = 26,
    kNumGearSlots = 8,
    kHornNameSize = 32,
    kNumTireTypes = 13,
};

// Tyre and brake attachment codes of the handling files.
enum { kFront = 10, kRear = 11 };

// Process-wide tuning: tzboost.txt scales every torque point read, brakereduction.txt the brakes.
extern float gTorqueBoost;
extern float gBrakeReduction;

struct CCarAeroSpecs {
    float dragCoefficient = 0.0f;
    float frontDownforceCoefficient = 0.0f;
    float rearDownforceCoefficient = 0.0f;
    float bodyLiftCoefficient = 0.0f;
    float underBodyDragCoefficient = 1.1f;
};

struct CCarBasicSpecs {
    float mass = 0.0f;
    float unsprungMass = 0.0f;
    float wheelBase = 0.0f;
    float frontTrackWidth = 0.0f;
    float rearTrackWidth = 0.0f;
    float vehicleHeight = 0.0f;
    float heightOfGravity = 0.0f;
    float frontGripBias = 0.0f;
    int32_t bodyShape = 0;
    int32_t fixedInt = 0;  // 90 once read
    float frontDriveRatio = 0.0f;
    float rearSlideFactor = 0.0f;
    uint8_t driveWheels[4] = {};
    float speedGovernor = 0.0f;
    float fixedFloat1 = 1.0f;
    float aiSpeedFactor = 1.0f;
    float fixedFloat2 = 1.0f;
};

struct CCarSteeringSpecs {
    uint8_t flag = 0;  // four-wheel steering
    float turningCircleRadius = 0.0f;
    float turnInRamp = 0.0f;
    float turnOutRamp = 0.0f;
    float baseDampingVelocity = 0.0f;
    float rangeDampingVelocity = 0.0f;
    float dampingLimit = 0.0f;
    float yawInertiaFactor = 0.0f;
};

struct CCarSuspensionSpecs {
    float frontRollStiffness = 0.0f;
    float rearRollStiffness = 0.0f;
    float antiDive = 0.0f;
    float antiSquat = 0.0f;
    float unused[2] = {};
    float frontDamper = 0.0f;
    float rearDamper = 0.0f;
    float frontTravel = 0.0f;
    float rearTravel = 0.0f;
};

class CCarEngineSpecs {
public:
    // Torque at an engine speed, interpolated between the 500 rpm points.
    float GetTorque(int rpm) const;
    void setEngineBlockTorque(int i, float value);
    float getEngineBlockTorque(int i) const { return i >= 0 && i < kNumTorqueCurvePoints ? m_torque[i] : 0.0f; }
    void ClearTorqueCurve();
    void GetEngineName(char* out) const;
    void SetEngineName(const char* name);

    int32_t GetMinRPM() const { return m_minRPM; }
    void SetMinRPM(int32_t rpm) { m_minRPM = rpm; }
    int32_t GetRedLine() const { return m_redLine; }
    void SetRedLine(int32_t rpm) { m_redLine = rpm; }
    int32_t GetWarningLine() const { return m_warningLine; }
    void SetWarningLine(int32_t rpm) { m_warningLine = rpm < m_redLine ? rpm : m_redLine; }
    float GetFlyWheelInertiaFactor() const { return m_flyWheelInertiaFactor; }
    void SetFlyWheelInertiaFactor(float f) { m_flyWheelInertiaFactor = f; }

private:
    int32_t m_minRPM = 0;
    int32_t m_redLine = 0;
    char m_engineName[ENGINENAMESIZE + 1] = {};
    float m_torque[kNumTorqueCurvePoints] = {};
    float m_flyWheelInertiaFactor = 1.0f;
    int32_t m_warningLine = 0;
};

struct CCarTransmissionSpecs {
    uint8_t automatic = 0;
    int32_t numberOfGears = 0;
    int32_t gearShiftDelay = 0;  // simulation steps
    float gearRatios[kNumGearSlots] = {};
    float gearEfficiency[kNumGearSlots] = {};
    float perGear[kNumGearSlots] = {};  // cleared after reading
    float finalGearRatio = 0.0f;
    float frontFinalGearRatio = 0.0f;
    float fixedFloat = 0.0f;  // 1.0 once read
    int32_t fixedInt = 0;     // 1 once read
    float torqueConverterRatio = 0.0f;
    int32_t torqueConverterMaxRPM = 0;
    float gearShiftPointCoefficient = 0.9f;

    // A gear's ratio as the drivetrain uses it: car files may give reverse a negative ratio,
    // but the gear, not the sign, says which way it drives.
    float DriveRatio(int g) const { return g >= 0 && g < kNumGearSlots ? std::fabs(gearRatios[g]) : 0.0f; }
};

class CCarTireSpecs {
public:
    // Side force and self-aligning moment of a wheel from its slip angle and load.
    float GetLateralForce(const CCarWheel& wheel) const;
    float GetAligningMoment(const CCarWheel& wheel) const;
    void SetLatForceCurve(int i, const float* values, int sizeInBytes);
    void SetAlignMomentCurve(int i, const float* values, int sizeInBytes);
    void ClearLatForceCurve();
    void ClearAlignMomentCurve();
    float GetLatForcePoint(int i) const { return i >= 0 && i < kTireSpecCurveSize ? m_latForce[i] : 0.0f; }
    float GetAlignMomentPoint(int i) const { return i >= 0 && i < kTireSpecCurveSize ? m_alignMoment[i] : 0.0f; }

    int32_t getSectionWidth() const { return m_sectionWidth; }
    // How far the drawn wheel may move down (negative) and up from rest, metres.
    float GetMaxRenderTravelDown() const { return m_maxRenderTravelDown; }
    float GetMaxRenderTravelUp() const { return m_maxRenderTravelUp; }

    int32_t m_sectionWidth = 0;
    int32_t m_aspectRatio = 0;
    int32_t m_wheelDiameter = 0;  // inches
    int32_t m_words[2] = {};
    float m_rollingResistanceFactor = 0.0f;
    float m_peakFriction = 0.0f;
    float m_inclinationCoefficient = 0.0f;
    float m_fixedFloat = 0.0f;  // 10.0 once read
    float m_forceScale = 1.0f;
    float m_slipAngleScale = 1.0f;
    float m_alignMomentScale = 1.0f;
    float m_maxRenderTravelDown = -0.1524f;
    float m_maxRenderTravelUp = 0.0762f;
    float m_latForce[kTireSpecCurveSize] = {};
    float m_alignMoment[kTireSpecCurveSize] = {};
    float m_slipRatio = 1.0f;
    float m_tractionCoefft = 0.4f;
    int32_t m_tireClass = 0;
};

struct CCarBrakeSpecs {
    int32_t word = 0;
    int32_t materialType = 0;
    float diameter = 0.0f;  // metres
    int32_t abs = 0;
};

// One row of the compiled-in tyre types: the curves of points 1..25.
struct TireType {
    char name[28];
    int32_t tireClass;
    float latForce[25];
    float alignMoment[25];
};
extern const TireType gTireTypes[kNumTireTypes];

class CCarSpecs {
public:
    bool ReadINI(Car_tObj* carObj, const char* carName, int role, uint8_t automatic);

    bool ReadBasicData(IniLoadFile& ini, Car_tObj* carObj, const char* section);
    bool ReadEngineBlockData(IniLoadFile& ini, Car_tObj* carObj, const char* section);
    bool ReadTransmissionData(IniLoadFile& ini, Car_tObj* carObj, const char* section, uint8_t automatic);
    bool ReadRearEndData(IniLoadFile& ini, Car_tObj* carObj, const char* section);
    bool ReadBrakesData(IniLoadFile& ini, Car_tObj* carObj, const char* section);
    bool ReadBrakeData(IniLoadFile& ini, const char* section, CCarBrakeSpecs* brake);
    bool ReadTiresData(IniLoadFile& ini, Car_tObj* carObj, const char* section);
    bool ReadTireData(IniLoadFile& ini, const char* section, CCarTireSpecs* tire, int sectionWidth);
    bool ReadHornData(IniLoadFile& ini, Car_tObj* carObj, const char* section);

    // Key readers: a missing key prints the missing-key line; false then.
    static bool ReadString(IniLoadFile& ini, const char* section, const char* key, char* out, int size);
    static bool ReadInt(IniLoadFile& ini, const char* section, const char* key, int32_t* out);
    static bool ReadFloat(IniLoadFile& ini, const char* section, const char* key, float* out);
    // As ReadString; the value "NULL" reads as empty.
    static bool ReadName(IniLoadFile& ini, const char* section, const char* key, char* out, int size);

    // The handling file the role and the options choose.
    static void GetHandlingFileName(const char* carName, int role, char* out, int size);

    const CCarAeroSpecs& getAero() const { return m_aero; }
    CCarAeroSpecs& getAero() { return m_aero; }
    const CCarBasicSpecs& getBasic() const { return m_basic; }
    CCarBasicSpecs& getBasic() { return m_basic; }
    const CCarSteeringSpecs& getSteering() const { return m_steering; }
    CCarSteeringSpecs& getSteering() { return m_steering; }
    const CCarSuspensionSpecs& getSuspension() const { return m_suspension; }
    CCarSuspensionSpecs& getSuspension() { return m_suspension; }
    const CCarEngineSpecs& getEngine() const { return m_engine; }
    CCarEngineSpecs& getEngine() { return m_engine; }
    const CCarTransmissionSpecs& getTransmission() const { return m_transmission; }
    CCarTransmissionSpecs& getTransmission() { return m_transmission; }
    const CCarTireSpecs& getTireSpecsFront() const { return m_tireFront; }
    CCarTireSpecs& getTireSpecsFront() { return m_tireFront; }
    const CCarTireSpecs& getTireSpecsRear() const { return m_tireRear; }
    CCarTireSpecs& getTireSpecsRear() { return m_tireRear; }
    const CCarBrakeSpecs& getBrakeSpecsFront() const { return m_brakeFront; }
    CCarBrakeSpecs& getBrakeSpecsFront() { return m_brakeFront; }
    const CCarBrakeSpecs& getBrakeSpecsRear() const { return m_brakeRear; }
    CCarBrakeSpecs& getBrakeSpecsRear() { return m_brakeRear; }

    float getMass() const { return m_basic.mass; }
    void setMass(float m) { m_basic.mass = m; }
    void addMass(float m) { m_basic.mass += m; }
    float getUnsprungMass() const { return m_basic.unsprungMass; }
    void setUnsprungMass(float m) { m_basic.unsprungMass = m; }
    void addUnsprungMass(float m) { m_basic.unsprungMass += m; }
    void setYawInertiaFactor(float f);
    float getGearEfficiency(int i) const {
        return i >= 0 && i < kNumGearSlots ? m_transmission.gearEfficiency[i] : 0.0f;
    }
    bool HasHorn() const { return m_hornPresent != 0; }
    void GetHornName(char* out) const;
    void SetHornName(const char* name);

private:
    CCarAeroSpecs m_aero;
    CCarBasicSpecs m_basic;
    CCarSteeringSpecs m_steering;
    CCarSuspensionSpecs m_suspension;
    CCarEngineSpecs m_engine;
    CCarTransmissionSpecs m_transmission;
    CCarTireSpecs m_tireFront;
    CCarTireSpecs m_tireRear;
    CCarBrakeSpecs m_brakeFront;
    CCarBrakeSpecs m_brakeRear;
    int32_t m_hornPresent = 0;
    char m_hornName[kHornNameSize] = {};
};

// The tuning text files of the working folder; absent files leave the values as they are.
void ReadBoostFile();
void ReadBrakeReductionFile();
// The shift delays of cars\trannyspeed.txt, or 6 and 12.
void ReadTrannySpeedFile(int32_t* automaticDelay, int32_t* manualDelay);

// The reading state of one handling section: required keys stop being looked up after the first
// miss, which fails the record; optional keys keep their default when missing.
struct CarSpecsSectionReader {
    IniLoadFile& ini;
    const char* section;
    bool failed = false;

    void RequireFloat(const char* key, float* out);
    void RequireInt(const char* key, int32_t* out);
    // A size the physics divides by: zero, negative or no number refuses the car as a missing key does.
    void RequirePositive(const char* key, float* out);
    void RequireAbove0(const char* key, float v);
    float OptionalFloat(const char* key, float def);
    int32_t OptionalInt(const char* key, int32_t def);
};
