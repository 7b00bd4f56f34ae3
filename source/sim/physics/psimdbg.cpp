/*
 * Prints a line and breaks into the debugger when a body, car or wheel holds a bad value; it reads
 * the physics state without changing it. A public check first tests gPSimCheckingOff and null,
 * then builds a Reporter that joins the caller's file and line to one family of message formats.
 * Bit-pattern tests find infinities and the default not-a-number, and range rules follow them. The
 * key combinations are polled in PSIM_CheckCar alone, so without car checks the keys have no
 * effect.
 */
#include "source/sim/physics/psimdbg.h"

#include <cmath>

#include "source/game_objects/cameras/debugkeys.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimengine.h"
#include "source/utilities/debug/ssassert.h"

namespace {

// These numbers are what DebugKeys::IsKeyDown is asked for; the tests press the same numbers
// through PCDevice_SetKeyState, so both must change together.
enum { kKeyLeftCtrl = 29, kKeyLeftAlt = 56, kKeyC = 46, kKeyD = 32 };


// The line is printed before AssertBreak, so the message is already out when execution stops.
// Every format passed here must take a string, an int and a string in that order. A null file
// prints as an empty name.
void Report(const char* format, const char* file, int line, const char* text) {
    DEBUGPRINTF(format, file ? file : "", line, text);
    AssertBreak();
}

// Holds borrowed pointers, so the file name and the formats must outlive the check. Swapping the
// three formats lets the same tests serve both cars and wheels.
struct Reporter {
    const char* file;
    int line;
    const char* inf;
    const char* nan;
    const char* bad;

    // Both lines test the default not-a-number; an infinity is left to the range rules.
    void NanPair(float v, const char* text) const {
        if (Math_IS_NAN(v)) Report(inf, file, line, text);
        if (Math_IS_NAN(v)) Report(nan, file, line, text);
    }
    // Takes the condition that must hold, not the failure. Comparisons with a not-a-number are
    // false, so such a value also breaks a range rule: fabs(NaN) < 250 is false and prints a BAD
    // line after the INF and NAN lines.
    void Bad(bool ok, const char* text) const {
        if (!ok) Report(bad, file, line, text);
    }
    // Unlike NanPair, this sends an infinity to the INF format and a not-a-number to the NAN
    // format. T picks the float or the int32_t overload of the bit tests.
    template <typename T>
    void Finite(T v, const char* infText, const char* nanText) const {
        if (Math_IS_INF(v)) Report(inf, file, line, infText);
        if (Math_IS_NAN(v)) Report(nan, file, line, nanText);
    }
};

const char kCarInf[] = "ASSERTCAR INF: %s(%d) %s\n";
const char kCarNan[] = "ASSERTCAR NAN: %s(%d) %s\n";
const char kCarBad[] = "ASSERTCAR BAD: %s(%d) %s\n";

// Three INF lines of a vector, then its three NAN lines.
void NanVector(const Reporter& r, const float* v, const char* const* texts) {
    for (int i = 0; i < 3; ++i)
        if (Math_IS_NAN(v[i])) Report(r.inf, r.file, r.line, texts[i]);
    for (int i = 0; i < 3; ++i)
        if (Math_IS_NAN(v[i])) Report(r.nan, r.file, r.line, texts[i]);
}

// Expects a non-null body and leaves the on/off switch to its callers. There is no range rule
// here, so an infinite velocity in the body passes without a line; the car's own velocity rules
// are what catch infinities.
void BodyCheck(const Newton* n, const char* file, int line) {
    const Reporter r{file, line, kCarInf, kCarNan, kCarBad};
    static const char* const kVel[3] = {"!Math_IS_NAN(n->linearVel.x)", "!Math_IS_NAN(n->linearVel.y)",
                                        "!Math_IS_NAN(n->linearVel.z)"};
    static const char* const kPos[3] = {"!Math_IS_NAN(n->Getposition()->x)", "!Math_IS_NAN(n->Getposition()->y)",
                                        "!Math_IS_NAN(n->Getposition()->z)"};
    static const char* const kAng[3] = {"!Math_IS_NAN(n->angularVel.x)", "!Math_IS_NAN(n->angularVel.y)",
                                        "!Math_IS_NAN(n->angularVel.z)"};
    r.NanPair(n->orientMat[0], "!Math_IS_NAN(n->GetorientMat()->m[0])");
    NanVector(r, n->linearVel, kVel);
    NanVector(r, n->position, kPos);
    NanVector(r, n->angularVel, kAng);
}

// Keys are read as held, not as newly pressed, so the banner prints again at every car check while
// they stay down. D is tested after C, so with both held the checking ends up on.
void ReadCheckingKeys() {
    if (!DebugKeys::IsKeyDown(kKeyLeftCtrl) || !DebugKeys::IsKeyDown(kKeyLeftAlt)) return;
    if (DebugKeys::IsKeyDown(kKeyC)) {
        gPSimCheckingOff = 1;
        DEBUGPRINTF("--------PSIM ERROR CHECKING OFF--------\n");
    }
    if (DebugKeys::IsKeyDown(kKeyD)) {
        gPSimCheckingOff = 0;
        DEBUGPRINTF("--------PSIM ERROR CHECKING ON--------\n");
    }
}

// Describes one three-component test. The text arrays run parallel to v, and badTexts is read only
// when bound is not zero.
struct VectorRule {
    const float* v;
    const char* const* nanTexts;
    const char* const* badTexts;
    float bound;  // 0: no range rule
};

void CarVector(const Reporter& r, const VectorRule& rule) {
    NanVector(r, rule.v, rule.nanTexts);
    if (rule.bound == 0.0f) return;
    // The limit itself is out of range: with a bound of 125, a speed of 124.9 passes and -125 is
    // reported.
    for (int i = 0; i < 3; ++i) r.Bad(std::fabs(rule.v[i]) < rule.bound, rule.badTexts[i]);
}

}  // namespace

// 1: off. Off until the keys switch it on.
int gPSimCheckingOff = 1;

// The stored flag is inverted, 0 meaning on, so go through this pair rather than reading the
// variable as "enabled".
bool PSIM_IsCheckingOn() { return gPSimCheckingOff == 0; }
void PSIM_SetCheckingOn(bool on) { gPSimCheckingOff = on ? 0 : 1; }

// Does not poll the keys, so a switch made on the keyboard takes effect here after the next car
// check.
void PSIM_CheckNewton(const Newton* body, const char* file, int line) {
    if (gPSimCheckingOff || !body) return;
    BodyCheck(body, file, line);
}

void PSIM_CheckCar(const Car_tObj* co, const char* file, int line) {
    // Must come before the switch test below; after it, the keys could turn checking off but never
    // on again.
    ReadCheckingKeys();
    if (gPSimCheckingOff || !co) return;
    // A car without a body loses only this part; its own vectors and the flywheel are still
    // tested.
    if (co->GetBody()) BodyCheck(co->GetBody(), file, line);

    const Reporter r{file, line, kCarInf, kCarNan, kCarBad};
    // Human index 0 or 1 marks a local player, who gets tighter limits: speed below 125 instead of
    // 250 and rotation below 10 instead of 15 on each axis.
    const bool local = co->GetHumanIndex() == 0 || co->GetHumanIndex() == 1;
    static const char* const kAccNan[3] = {"!Math_IS_NAN(co->linearAcc_ch.x)", "!Math_IS_NAN(co->linearAcc_ch.y)",
                                           "!Math_IS_NAN(co->linearAcc_ch.z)"};
    static const char* const kAccBad[3] = {"rabs(co->linearAcc_ch.x)<500.f", "rabs(co->linearAcc_ch.y)<500.f",
                                           "rabs(co->linearAcc_ch.z)<500.f"};
    static const char* const kVelNan[3] = {"!Math_IS_NAN(co->linearVel_ch.x)", "!Math_IS_NAN(co->linearVel_ch.y)",
                                           "!Math_IS_NAN(co->linearVel_ch.z)"};
    static const char* const kVelBadLocal[3] = {"rabs(co->linearVel_ch.x)<125", "rabs(co->linearVel_ch.y)<125",
                                                "rabs(co->linearVel_ch.z)<125"};
    static const char* const kVelBad[3] = {"rabs(co->linearVel_ch.x)<250.f", "rabs(co->linearVel_ch.y)<250.f",
                                           "rabs(co->linearVel_ch.z)<250.f"};
    static const char* const kAngNan[3] = {"!Math_IS_NAN(co->angularVel_ch.x)", "!Math_IS_NAN(co->angularVel_ch.y)",
                                           "!Math_IS_NAN(co->angularVel_ch.z)"};
    static const char* const kAngBadLocal[3] = {"rabs(co->angularVel_ch.x)<10.f", "rabs(co->angularVel_ch.y)<10.f",
                                                "rabs(co->angularVel_ch.z)<10.f"};
    static const char* const kAngBad[3] = {"rabs(co->angularVel_ch.x)<15.f", "rabs(co->angularVel_ch.y)<15.f",
                                           "rabs(co->angularVel_ch.z)<15.f"};
    // The acceleration limit of 500 applies to local players; for other cars the bound of 0 leaves
    // just the not-a-number test.
    CarVector(r, {co->m_linearAccCh, kAccNan, kAccBad, local ? 500.0f : 0.0f});
    CarVector(r, {co->m_linearVelCh, kVelNan, local ? kVelBadLocal : kVelBad, local ? 125.0f : 250.0f});
    CarVector(r, {co->m_angularVelCh, kAngNan, local ? kAngBadLocal : kAngBad, local ? 10.0f : 15.0f});
    // The ceiling follows the size of the torque curve, with 500 rpm between points. The tests pin
    // it: 12000 rpm passes and 12001 is reported.
    r.Bad(PSimEngine_GetFlywheelRPM(co) <= (kNumTorqueCurvePoints - 1) * 500,
          "PSimEngine_GetFlywheelRPM(co) <= (kNumTorqueCurvePoints-1)*500");
}

namespace {

const char kWheelInf[] = "WHEELACC IS INF: %s(%d) %s\n";
const char kWheelNan[] = "WHEELACC IS NAN: %s(%d) %s\n";
const char kWheelBad[] = "WHEELACC IS BAD: %s(%d) %s\n";

// The printed text says fVal or iVal instead of the field's name, so equal lines can be told apart
// just by the order of the calls in PSIM_CheckWheel. Keep that order when adding fields.
struct WheelChecker {
    Reporter r;
    void F(float v) const { r.Finite(v, "!Math_IS_INF(fVal)", "!Math_IS_NAN(fVal)"); }
    void F(const float* v, int n) const {
        for (int i = 0; i < n; ++i) F(v[i]);
    }
    // Integers are tested by their bits, which finds a float's special pattern stored in an
    // integer field. For example, 0xFF800000 read as an int32_t is -8388608 and is reported as
    // INF.
    void I(int32_t v) const { r.Finite(v, "!Math_IS_INF(iVal)", "!Math_IS_NAN(iVal)"); }
};

}  // namespace

void PSIM_CheckWheel(const CCarWheel* w, const char* file, int line) {
    if (gPSimCheckingOff || !w) return;
    const WheelChecker c{{file, line, kWheelInf, kWheelNan, kWheelBad}};
    const Reporter& r = c.r;
    c.I(w->m_index);
    c.F(w->m_steerAngle);
    // For a not-a-number this rule fails as well, so one bad field can print two lines.
    r.Bad(std::fabs(w->m_steerAngle) <= 1.0f, "rabs(fVal)<=1.f");
    c.F(w->m_slipAngle);
    r.Bad(std::fabs(w->m_slipAngle) <= 1.0f, "rabs(fVal)<=1.f");
    c.F(w->m_camber);
    // The bound is about 0.0833, that is 15 parts of 180.
    r.Bad(std::fabs(w->m_camber) <= 15.0f / 180.0f, "rabs(fVal) <= (15.f/180.f)");
    c.F(w->m_spare0);
    r.Bad(w->m_spare0 >= 0.0f, "fVal >= 0.f");
    c.F(w->m_slipRatio);
    r.Bad(w->m_slipRatio <= 100000.0f, "fVal <= 100000.f");
    r.Bad(w->m_slipRatio >= -2.0f, "fVal >= -2.f");
    c.I(w->m_counters[0]);
    r.Bad(float(w->m_counters[0]) <= 100000.0f, "iVal <= 100000.f");
    c.I(w->m_counters[1]);
    c.F(w->m_contactSpeed);
    c.I(w->m_driveSurfaceType);
    r.Bad(w->m_driveSurfaceType < kNumSurfaceTypes, "iVal < kNumSurfaceTypes");
    c.F(w->m_roadSurfaceFrictionUs);
    c.F(w->m_roadSurfaceFrictionUk);
    // Sliding friction must not exceed static friction. TractionLimit in the engine code chooses
    // between these two values by slip ratio.
    r.Bad(w->getRoadSurfaceFrictionUk() <= w->getRoadSurfaceFrictionUs(),
          "w->getRoadSurfaceFrictionUk() <= w->getRoadSurfaceFrictionUs()");
    c.F(w->m_velocity, 3);
    c.F(w->m_spin);
    r.Bad(std::fabs(w->m_spin) <= 100000.0f, "rabs(fVal) <= 100000.f");
    c.F(w->m_spinSpare, 2);
    c.F(w->m_spinAccel, 3);
    c.F(w->m_inertia, 6);
    c.F(w->m_driveShare);
    c.F(w->m_driveTorque);
    c.F(w->m_travelLimit);
    r.Bad(w->m_travelLimit <= 1.0f, "fVal <= 1.f");
    r.Bad(w->m_travelLimit >= 0.0f, "fVal >= 0.f");
    c.F(w->m_radius);
    c.F(w->m_tireWord);
    c.F(w->m_tireForce, 3);
    r.Bad(std::fabs(w->m_tireForce[2]) <= 80000.0f, "fVal <= 80000.f");
    // A wheel without load may carry no sideways or lengthwise force. UpdateWheelForces respects
    // this by adding drive force only where m_tireForce[1] is not zero.
    if (w->getTireForceY() == 0.0f) {
        r.Bad(w->getTireForceX() == 0.0f, "w->getTireForceX() == 0.f");
        r.Bad(w->getTireForceZ() == 0.0f, "w->getTireForceZ() == 0.f");
    }
    c.F(w->m_alignGroup, 3);
    c.F(w->m_groundOffset);
    c.F(w->m_suspDisplacement);
    c.F(w->m_rotation);
    c.F(w->m_widthFactor);
    r.Bad(w->m_widthFactor <= 1.6f, "fVal <= 1.6f");
    r.Bad(w->m_widthFactor >= 0.0f, "fVal >= 0.f");
    c.F(w->m_peakFriction);
    c.F(w->m_hardpoint, 3);
    c.I(w->m_tireType);
    // The two rules together form a half-open range: kTireBiasPly is the first valid type and
    // kTireLastTireType lies one past the last.
    r.Bad(w->m_tireType >= kTireBiasPly, "iVal >= kTireBiasPly");
    r.Bad(w->m_tireType < kTireLastTireType, "iVal < kTireLastTireType");
}

// Neither of these two looks at gPSimCheckingOff. A default not-a-number passes this one and is
// caught by PSIM_CheckNan.
void PSIM_CheckInf(float value) { SSASSERT_EXPR(!Math_IS_INF(value), "!Math_IS_INF(expr)", "Bad"); }
void PSIM_CheckNan(float value) { SSASSERT_EXPR(!Math_IS_NAN(value), "!Math_IS_NAN(expr)", "Bad"); }
