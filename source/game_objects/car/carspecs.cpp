// The handling file reader. Sections are read in a fixed order and the first section that lacks
// a required key ends the reading; within a section a miss skips the later required keys while
// the optional ones are still read.
#include "source/game_objects/car/carspecs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/fs/path.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

// Scales each torque curve point together with the car manager's factor. ReadEngineBlockData
// refreshes it from tzboost.txt on every load; when that file can't be read, the value from an
// earlier load stays in force.
float gTorqueBoost = 1.0f;
float gBrakeReduction = 1.0f;

namespace {

enum { kCarsFolder = 8, kPathSize = 260 };

// SystemBuilt is asked first so that carManager() isn't called before its slot is built. Without a
// manager the factor is 1.0, which leaves the torque as the file gives it.
float TorqueFactor() {
    CarManager* cars = SystemBuilt(kSlotCarManager) ? carManager() : nullptr;
    return cars ? cars->GetTorqueFactor() : 1.0f;
}


void PrintMissing(const IniLoadFile& ini, const char* section, const char* key) {
    const IniCacheFile* file = ini.GetFile();
    printf_Link("ERROR: [%14s] %-27s missing from %s %s\r\n", section, key, file ? file->GetPath() : "",
                file ? file->GetFileName() : "");
}

// One token of a tuning file as a float; false when the file is absent or empty.
bool ReadTuningFloat(const char* name, float* out) {
    // The files are opened by bare name, with no cars folder in front. On failure *out is left
    // alone, so the globals passed in keep their present value.
    FILE* f = Fs_fopen(name, "rt");
    if (!f) return false;
    char token[64];
    // The width 63 leaves one byte of the 64 for the terminator; a longer token is cut there.
    const bool read = std::fscanf(f, "%63s", token) == 1;
    std::fclose(f);
    // atof gives 0 for text that doesn't start with a number, and such a token still counts as
    // read.
    if (read) *out = float(std::atof(token));
    return read;
}


}  // namespace

// Once failed is set it stays set for this reader, so the first miss is reported and later Require
// calls return without reading or printing, leaving their targets untouched.
void CarSpecsSectionReader::RequireFloat(const char* key, float* out) {
    if (!failed && !CCarSpecs::ReadFloat(ini, section, key, out)) failed = true;
}
void CarSpecsSectionReader::RequireInt(const char* key, int32_t* out) {
    if (!failed && !CCarSpecs::ReadInt(ini, section, key, out)) failed = true;
}
void CarSpecsSectionReader::RequirePositive(const char* key, float* out) {
    // The value goes through a local so that a missing, zero, negative or infinite one never
    // reaches *out. After a miss RequireAbove0 returns at once, which keeps it to one message per
    // key.
    float v = 0.0f;
    RequireFloat(key, &v);
    RequireAbove0(key, v);
    if (!failed) *out = v;
}
// Also takes values that aren't a key's own, such as the sum of both roll stiffnesses; the key
// then only names the culprit in the message.
void CarSpecsSectionReader::RequireAbove0(const char* key, float v) {
    // NaN fails v > 0 and infinity fails isfinite, so both are refused along with zero and
    // negatives.
    if (failed || (v > 0.0f && std::isfinite(v))) return;
    const IniCacheFile* file = ini.GetFile();
    printf_Link("ERROR: [%14s] %-27s must be above 0 in %s %s\r\n", section, key, file ? file->GetPath() : "",
                file ? file->GetFileName() : "");
    failed = true;
}
// Works even after failed is set and never sets it. A missing key is still printed as an error by
// ReadFloat, though the load goes on with the default.
float CarSpecsSectionReader::OptionalFloat(const char* key, float def) {
    float v = def;
    CCarSpecs::ReadFloat(ini, section, key, &v);
    return v;
}
int32_t CarSpecsSectionReader::OptionalInt(const char* key, int32_t def) {
    int32_t v = def;
    CCarSpecs::ReadInt(ini, section, key, &v);
    return v;
}

void ReadBoostFile() { ReadTuningFloat("tzboost.txt", &gTorqueBoost); }

void ReadBrakeReductionFile() { ReadTuningFloat("brakereduction.txt", &gBrakeReduction); }

// The defaults are written first, so both outputs are set on every path. A file holding just "3"
// gives an automatic delay of 3 and leaves the manual one at 12; the second number is read from
// where the first ended.
void ReadTrannySpeedFile(int32_t* automaticDelay, int32_t* manualDelay) {
    *automaticDelay = 6;
    *manualDelay = 12;
    FILE* f = Fs_fopen("cars\\trannyspeed.txt", "rt");
    if (!f) return;
    int a = 0, m = 0;
    if (std::fscanf(f, "%d", &a) == 1) *automaticDelay = a;
    if (std::fscanf(f, "%d", &m) == 1) *manualDelay = m;
    std::fclose(f);
}

// ---- key readers -------------------------------------------------------------------------------

bool CCarSpecs::ReadString(IniLoadFile& ini, const char* section, const char* key, char* out, int size) {
    if (ini.GetString(section, key, out, size)) return true;
    PrintMissing(ini, section, key);
    return false;
}

bool CCarSpecs::ReadInt(IniLoadFile& ini, const char* section, const char* key, int32_t* out) {
    if (ini.GetInt(section, key, out)) return true;
    PrintMissing(ini, section, key);
    return false;
}

bool CCarSpecs::ReadFloat(IniLoadFile& ini, const char* section, const char* key, float* out) {
    if (ini.GetFloat(section, key, out)) return true;
    PrintMissing(ini, section, key);
    return false;
}

// A key that says NULL succeeds with an empty name, so callers can tell "no name wanted" from a
// missing key, which returns false.
bool CCarSpecs::ReadName(IniLoadFile& ini, const char* section, const char* key, char* out, int size) {
    if (!ReadString(ini, section, key, out, size)) return false;
    if (std::strcmp(out, "NULL") == 0) out[0] = 0;
    return true;
}

// ---- accessors ---------------------------------------------------------------------------------

void CCarSpecs::setYawInertiaFactor(float f) {
    SSASSERT(f > 0.f, "f > 0.f");
    m_steering.yawInertiaFactor = f;
}

void CCarSpecs::GetHornName(char* out) const {
    // Copies the full kHornNameSize bytes whatever the name's length, so out must have room for
    // all of them.
    std::memcpy(out, m_hornName, kHornNameSize);
    out[kHornNameSize - 1] = 0;
}

void CCarSpecs::SetHornName(const char* name) {
    // strncpy writes no terminator when the name fills the field, hence the explicit zero after
    // it. Shorter names are padded with zeros.
    std::strncpy(m_hornName, name, kHornNameSize);
    m_hornName[kHornNameSize - 1] = 0;
}

// ---- the file ----------------------------------------------------------------------------------

void CCarSpecs::GetHandlingFileName(const char* carName, int role, char* out, int size) {
    const char* folder = GamePath(kCarsFolder);
    // The order of the tests decides. ARG_TZ beats every role, and ARG_COP beats every role but 1.
    // Role 4 skips the difficulty and otherwise gets careasy.ini. For example role 0, car "demo"
    // and difficulty "hard" give handling\demo\carhard.ini under the cars folder.
    if (role == 1 || ArgManager::IsSet(ARG_TZ))
        std::snprintf(out, size, "%s%s\\car_tz.ini", folder, carName);
    else if (role == 3 || ArgManager::IsSet(ARG_COP))
        std::snprintf(out, size, "%s%s\\car_cop.ini", folder, carName);
    else if (role == 2)
        std::snprintf(out, size, "%s%s\\carracer.ini", folder, carName);
    else if (role != 4 && ArgManager::IsSet(ARG_DIFFICULTY))
        std::snprintf(out, size, "%shandling\\%s\\car%s.ini", folder, carName, ArgManager::GetValue(ARG_DIFFICULTY));
    else
        std::snprintf(out, size, "%shandling\\%s\\careasy.ini", folder, carName);
}

// Fills this object and some fields of carObj. The basic section has to come first: it sets the
// mass outright, and the brake and tyre sections add to it. With 1400 kg in the file the total is
// 1400 + 2 x 8 + 2 x 12 = 1440.
bool CCarSpecs::ReadINI(Car_tObj* carObj, const char* carName, int role, uint8_t automatic) {
    SSASSERT(carObj, "CCarSpecs::ReadINI - Car object not valid");
    // Execution can go on past an assertion, so the null case is also handled by returning; the
    // section readers do the same.
    if (!carObj) return false;
    char fileName[kPathSize];
    GetHandlingFileName(carName, role, fileName, sizeof(fileName));
    IniLoadFile ini(fileName);
    carObj->m_handlingWord = 0;
    std::snprintf(carObj->m_modelName, sizeof(carObj->m_modelName), "%s", carName);

    bool failure = !ReadBasicData(ini, carObj, "basic");
    // Only a failure in the basic section asserts here; one in a later section shows just in the
    // printed message and the return value.
    SSASSERT_EXPR(failure != true, "bFailure != true", "bFailure != true");
    if (!failure) failure = !ReadEngineBlockData(ini, carObj, "engineblock");
    if (!failure) failure = !ReadTransmissionData(ini, carObj, "transmission", automatic);
    if (!failure) failure = !ReadRearEndData(ini, carObj, "rearend");
    if (!failure) failure = !ReadBrakesData(ini, carObj, "brake_front");
    if (!failure) failure = !ReadBrakesData(ini, carObj, "brake_rear");
    if (!failure) failure = !ReadTiresData(ini, carObj, "tire_front");
    if (!failure) failure = !ReadTiresData(ini, carObj, "tire_rear");
    // Read even after a failure and its result is dropped, so a car without a horn section still
    // loads.
    ReadHornData(ini, carObj, "horn");

    const std::string cameras = std::string(GamePath(kCarsFolder)) + "handling\\" + carName + "\\cameras.ini";
    // The file is probed first because it is optional: without it the arm length and height are
    // set to 0, and no missing key is reported.
    if (FILE* probe = Fs_fopen(cameras.c_str(), "rb")) {
        std::fclose(probe);
        IniLoadFile arm(cameras.c_str());
        arm.GetFloat("low", "ArmLength", &carObj->m_cameraArmLength);
        arm.GetFloat("low", "ArmHeight", &carObj->m_cameraArmHeight);
    } else {
        carObj->m_cameraArmLength = 0.0f;
        carObj->m_cameraArmHeight = 0.0f;
    }
    return !failure;
}

bool CCarSpecs::ReadBasicData(IniLoadFile& ini, Car_tObj* carObj, const char* section) {
    SSASSERT(carObj, "CCarSpecs::ReadBasicData - Car object not valid");
    if (!carObj) return false;
    carObj->m_damageScale = 2.0f;
    carObj->m_damageLimit = 20;
    CarSpecsSectionReader r{ini, section};
    m_basic.aiSpeedFactor = Math_Clamp(r.OptionalFloat("AISpeedFactor", 1.0f), 0.0f, 1.0f);
    r.RequireFloat("AeroDragCoefficient", &m_aero.dragCoefficient);
    r.RequireFloat("AeroFrontDownforceCoefficient", &m_aero.frontDownforceCoefficient);
    r.RequireFloat("AeroRearDownforceCoefficient", &m_aero.rearDownforceCoefficient);
    r.RequireFloat("BodyLiftCoefficient", &m_aero.bodyLiftCoefficient);
    m_aero.underBodyDragCoefficient = r.OptionalFloat("UnderBodyDragCoefficient", 1.1f);
    float mass = m_basic.mass;
    r.RequirePositive("Mass", &mass);
    // Also false when one of the aero keys above was missing; the mass then isn't set at all.
    if (!r.failed) {
        setMass(mass);
        // A tenth of the mass starts off as unsprung: 1400 kg gives 140, and the brake and tyre
        // sections raise that by 40 to 180.
        setUnsprungMass(mass * 0.1f);
    }
    r.RequirePositive("WheelBase", &m_basic.wheelBase);
    r.RequirePositive("FrontTrackWidth", &m_basic.frontTrackWidth);
    r.RequirePositive("RearTrackWidth", &m_basic.rearTrackWidth);
    r.RequireFloat("VehicleHeight", &m_basic.vehicleHeight);
    r.RequireFloat("HeightOfGravity", &m_basic.heightOfGravity);
    r.RequireFloat("FrontGripBias", &m_basic.frontGripBias);
    r.RequireInt("BodyShape", &m_basic.bodyShape);
    m_basic.fixedInt = 90;
    m_basic.speedGovernor = r.OptionalFloat("SpeedGovernor", 0.0f);
    m_basic.fixedFloat1 = 1.0f;
    r.RequireFloat("FrontDriveRatio", &m_basic.frontDriveRatio);
    static const char* const kDriveKeys[4] = {"driveWheels_0", "driveWheels_1", "driveWheels_2", "driveWheels_3"};
    for (int i = 0; i < 4; ++i) {
        // Starts from the present flag, so a key skipped after a failure writes the same value
        // back.
        int32_t drive = m_basic.driveWheels[i];
        r.RequireInt(kDriveKeys[i], &drive);
        m_basic.driveWheels[i] = uint8_t(drive);
    }
    // A car with no driven wheel gets rear drive, so the drive shares always have a wheel to go
    // to. Four zeros in the file end as 0, 0, 0.5, 0.5.
    if (!(m_basic.driveWheels[0] | m_basic.driveWheels[1] | m_basic.driveWheels[2] | m_basic.driveWheels[3])) {
        m_basic.driveWheels[2] = 1;
        m_basic.driveWheels[3] = 1;
    }
    m_steering.flag = 0;
    r.RequireFloat("TurningCircleRadius", &m_steering.turningCircleRadius);
    float ramp = 0.0f;
    if (!r.failed) {
        r.RequireFloat("TurninRamp", &ramp);
        // The file gives ramps in 128ths, so 64 is stored as 0.5. The inner check keeps a failed
        // read from overwriting the stored ramp.
        if (!r.failed) m_steering.turnInRamp = ramp / 128.0f;
    }
    if (!r.failed) {
        r.RequireFloat("TurnoutRamp", &ramp);
        if (!r.failed) m_steering.turnOutRamp = ramp / 128.0f;
    }
    m_steering.baseDampingVelocity = r.OptionalFloat("BaseDampingVelocity", 8.9406f);
    m_steering.rangeDampingVelocity = r.OptionalFloat("RangeDampingVelocity", 22.3515f);
    m_steering.dampingLimit = r.OptionalFloat("DampingLimit", 1.0f);
    // The lower limit of 0.3 also keeps the factor above the zero that setYawInertiaFactor asserts
    // against.
    setYawInertiaFactor(Math_Clamp(r.OptionalFloat("YawInertiaFactor", 1.0f), 0.3f, 2.0f));
    r.RequireFloat("FrontRollStiffness", &m_suspension.frontRollStiffness);
    r.RequireFloat("RearRollStiffness", &m_suspension.rearRollStiffness);
    // The load transfer shares the roll between the axles by their stiffness: the sum divides.
    r.RequireAbove0("RearRollStiffness", m_suspension.frontRollStiffness + m_suspension.rearRollStiffness);
    // Both keys must be present or the section fails, even though the stored values are replaced
    // just below.
    r.RequireFloat("AntiDive", &m_suspension.antiDive);
    r.RequireFloat("AntiSquat", &m_suspension.antiSquat);
    // The anti-roll values take the anti-dive and anti-squat places.
    m_suspension.antiDive = r.OptionalFloat("FrontAntiRoll", 0.0f);
    m_suspension.antiSquat = r.OptionalFloat("RearAntiRoll", 0.0f);
    // One Damper key serves both axles.
    float damper = m_suspension.frontDamper;
    r.RequireFloat("Damper", &damper);
    if (!r.failed) {
        m_suspension.frontDamper = damper;
        m_suspension.rearDamper = damper;
    }
    r.RequireFloat("TravelFront", &m_suspension.frontTravel);
    r.RequireFloat("TravelRear", &m_suspension.rearTravel);
    const float slide = r.OptionalFloat("RearSlideFactor", 0.85f);
    // Negative values become 0; there is no upper limit.
    m_basic.rearSlideFactor = slide < 0.0f ? 0.0f : slide;
    m_basic.fixedFloat2 = 1.0f;
    return !r.failed;
}

bool CCarSpecs::ReadEngineBlockData(IniLoadFile& ini, Car_tObj* carObj, const char* section) {
    SSASSERT(carObj, "CCarSpecs::ReadEngineBlockData - Car object not valid");
    if (!carObj) return false;
    CarSpecsSectionReader r{ini, section};
    int32_t rpm = m_engine.GetMinRPM();
    r.RequireInt("MinRPM", &rpm);
    m_engine.SetMinRPM(rpm);
    rpm = m_engine.GetRedLine();
    r.RequireInt("RedLine", &rpm);
    m_engine.SetRedLine(rpm);
    // Must follow SetRedLine, since the default is seven eighths of the new red line in whole
    // numbers: 6500 gives 45500 / 8 = 5687.
    m_engine.SetWarningLine(r.OptionalInt("WarningLine", m_engine.GetRedLine() * 7 / 8));

    ReadBoostFile();
    const float scale = gTorqueBoost * TorqueFactor();
    float lastValue = 0.0f;
    int lastIndex = -1;
    float ratio = 0.8f;
    for (int i = 0; i < kNumTorqueCurvePoints; ++i) {
        char key[24];
        std::snprintf(key, sizeof(key), "torqueCurve_%d", i);
        float value = 0.0f;
        // Read without the section reader, so a missing point counts as 0 and doesn't fail the
        // section.
        if (ReadFloat(ini, section, key, &value)) value *= scale;
        else value = 0.0f;
        m_engine.setEngineBlockTorque(i, value);
        if (value != 0.0f) {
            // Keeps the ratio of the latest falling step between non-zero points; rising steps
            // leave it alone, and 0.8 stands if the curve never falls. A zero inside the curve is
            // passed over here but stays zero in the table.
            if (lastIndex >= 0 && value < lastValue) ratio = value / lastValue;
            lastValue = value;
            lastIndex = i;
        }
    }
    // The curve runs out past its last point, steeper at every step.
    for (int i = lastIndex + 1; lastIndex >= 0 && i < kNumTorqueCurvePoints; ++i) {
        lastValue *= ratio;
        // Squaring makes each step steeper: from 100 with ratio 0.8 the points run 80, 51.2, about
        // 21. If all points were zero, lastIndex is still -1 and nothing is filled in.
        ratio *= ratio;
        m_engine.setEngineBlockTorque(i, lastValue);
    }

    const float flywheel = r.OptionalFloat("FlyWheelInertiaFactor", 1.0f);
    SSASSERT((flywheel >= 0.25f), "CCarSpecs::ReadEngineBlockData - Flywheel must be > 1.0\n");
    m_engine.SetFlyWheelInertiaFactor(flywheel);
    if (!r.failed) {
        char audio[ENGINENAMESIZE + 1] = {};
        // ReadString doesn't know the reader's state, so the enclosing test skips it after a
        // failure and a miss sets failed by hand.
        if (ReadString(ini, section, "dbAudio_1", audio, sizeof(audio))) {
            SSASSERT((std::strlen(audio) <= ENGINENAMESIZE), "CCarSpecs::ReadEngineBlockData - Bogus engine name\n");
            m_engine.SetEngineName(audio);
        } else {
            r.failed = true;
        }
    }
    carObj->m_params.engine.flags = 0;
    carObj->m_params.engine.curveTorque = 0.0f;
    return !r.failed;
}

bool CCarSpecs::ReadTransmissionData(IniLoadFile& ini, Car_tObj* carObj, const char* section, uint8_t automatic) {
    SSASSERT(carObj, "CCarSpecs::ReadTransmissionData - Car object not valid");
    if (!carObj) return false;
    m_transmission.automatic = automatic;
    if (!ReadInt(ini, section, "NumberOfGears", &m_transmission.numberOfGears)) return false;
    int32_t delay = 0;
    if (!ReadInt(ini, section, "GearShiftDelay", &delay)) return false;
    int32_t automaticDelay, manualDelay;
    ReadTrannySpeedFile(&automaticDelay, &manualDelay);
    // The delay in force comes from trannyspeed.txt or its defaults, not from the handling file's
    // GearShiftDelay, which only has to be present.
    m_transmission.gearShiftDelay = automatic ? automaticDelay : manualDelay;
    CarSpecsSectionReader r{ini, section};
    for (int i = 0; i < kNumGearSlots; ++i) {
        char key[24];
        std::snprintf(key, sizeof(key), "GearRatios_%d", i);
        // A slot without a key gets ratio 0, meaning no such gear; the derived values then use an
        // rpm factor of 0 and a speed factor of 0.01.
        m_transmission.gearRatios[i] = r.OptionalFloat(key, 0.0f);
    }
    // An automatic loses 3 % in every gear, so an efficiency of 0.9 is stored as 0.873.
    const float efficiencyScale = automatic ? 0.97f : 1.0f;
    for (int i = 0; i < kNumGearSlots; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "GearEfficiency_%d", i);
        m_transmission.gearEfficiency[i] = r.OptionalFloat(key, 1.0f) * efficiencyScale;
        SSASSERT(getGearEfficiency(i) >= 0.f, "bad gear efficiency");
    }
    // Clears shift speeds left from an earlier load; the set-up after reading puts the new ones
    // in.
    std::memset(m_transmission.perGear, 0, sizeof(m_transmission.perGear));
    m_transmission.torqueConverterRatio = r.OptionalFloat("TorqueConverterRatio", 0.0f);
    m_transmission.torqueConverterMaxRPM = r.OptionalInt("TorqueConverterMaxRPM", 0);
    m_transmission.gearShiftPointCoefficient = Math_Clamp(r.OptionalFloat("GearShiftPointCoefficient", 0.9f), 0.75f, 1.2f);
    return true;
}

bool CCarSpecs::ReadRearEndData(IniLoadFile& ini, Car_tObj* carObj, const char* section) {
    SSASSERT(carObj, "CCarSpecs::ReadRearEndData - Car object not valid");
    if (!carObj) return false;
    CarSpecsSectionReader r{ini, section};
    r.RequireFloat("FinalGearRatio", &m_transmission.finalGearRatio);
    m_transmission.frontFinalGearRatio = r.OptionalFloat("FrontFinalGearRatio", 0.0f);
    m_transmission.fixedFloat = 1.0f;
    m_transmission.fixedInt = 1;
    return !r.failed;
}

namespace {

// The record an attach value names; anything but front counts as rear.
int AttachOf(int32_t idata) {
    // Any other value asserts and then goes on as rear.
    SSASSERT((idata == kFront || idata == kRear), "Bad tire attachment type");
    return idata == kFront ? kFront : kRear;
}

}  // namespace

bool CCarSpecs::ReadBrakesData(IniLoadFile& ini, Car_tObj* carObj, const char* section) {
    SSASSERT(carObj, "CCarSpecs::ReadBrakesData - Car object not valid");
    if (!carObj) return false;
    // Counted once per section, before anything is read, so a section that then fails has already
    // added its mass.
    addMass(8.0f);
    addUnsprungMass(8.0f);
    int32_t attach = 0;
    if (!ReadInt(ini, section, "attach", &attach)) return false;
    // The attach value picks the axle, not the section's name: brake_front with a rear attach
    // fills the rear record.
    return ReadBrakeData(ini, section, AttachOf(attach) == kFront ? &m_brakeFront : &m_brakeRear);
}

bool CCarSpecs::ReadBrakeData(IniLoadFile& ini, const char* section, CCarBrakeSpecs* brake) {
    brake->word = 0;
    CarSpecsSectionReader r{ini, section};
    r.RequireInt("BrakeMaterialType", &brake->materialType);
    int32_t diameter = 0;
    r.RequireInt("BrakeDiameter", &diameter);
    // Millimetres to metres: 280 is stored as 0.28.
    if (!r.failed) brake->diameter = float(diameter) / 1000.0f;
    r.RequireInt("ABS", &brake->abs);
    return !r.failed;
}

bool CCarSpecs::ReadTiresData(IniLoadFile& ini, Car_tObj* carObj, const char* section) {
    SSASSERT(carObj, "CCarSpecs::ReadTiresData - Car object not valid");
    if (!carObj) return false;
    addMass(12.0f);
    addUnsprungMass(12.0f);
    CarSpecsSectionReader r{ini, section};
    int32_t width = 0;
    r.RequireInt("SectionWidth", &width);
    // Wide tyres add drag on top of the basic section's coefficient, which must already be set. A
    // width of 245 adds 30 / 25000 = 0.0012; the cap of 0.005 is reached at 340. Each tyre section
    // adds its own share, and widths up to 215 add none.
    if (!r.failed && width > 215) m_aero.dragCoefficient += Math_Clamp(float(width - 215) / 25000.0f, 0.0f, 0.005f);
    int32_t attach = 0;
    r.RequireInt("attach", &attach);
    if (r.failed) return false;
    CCarTireSpecs* tire = AttachOf(attach) == kFront ? &m_tireFront : &m_tireRear;
    return ReadTireData(ini, section, tire, width);
}

bool CCarSpecs::ReadHornData(IniLoadFile& ini, Car_tObj* carObj, const char* section) {
    SSASSERT(carObj, "CCarSpecs::ReadHornData - Car object not valid");
    if (!carObj) return false;
    char name[kHornNameSize] = {};
    if (!ReadName(ini, section, "dbAudio", name, sizeof(name))) return false;
    // An empty name, which is what NULL turns into, counts as success but leaves the stored horn
    // name and m_hornPresent as they were.
    if (name[0]) {
        SetHornName(name);
        m_hornPresent = 1;
    }
    return true;
}
