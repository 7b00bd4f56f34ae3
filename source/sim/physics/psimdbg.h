// Watches the vehicle simulation for values gone non-finite or out of range. Failed tests print
// "ASSERTCAR" / "WHEELACC" lines naming the caller's file and line; they never change the state.
#pragma once

#include <cstdint>
#include <cstring>

struct Newton;
class Car_tObj;
class CCarWheel;

// Tests on the 32-bit pattern: only the infinities and the default not-a-number (0xFFC00000,
// either sign) match; other not-a-number patterns pass both.
inline uint32_t Math_Bits(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}
inline bool Math_IS_INF(float v) { return (Math_Bits(v) | 0x80000000u) == 0xFF800000u; }
inline bool Math_IS_NAN(float v) { return (Math_Bits(v) | 0x80000000u) == 0xFFC00000u; }
inline bool Math_IS_INF(int32_t v) { return (uint32_t(v) | 0x80000000u) == 0xFF800000u; }
inline bool Math_IS_NAN(int32_t v) { return (uint32_t(v) | 0x80000000u) == 0xFFC00000u; }

// Checking starts off; Ctrl+Alt+D switches it on, Ctrl+Alt+C off (read at every car check).
bool PSIM_IsCheckingOn();
void PSIM_SetCheckingOn(bool on);

void PSIM_CheckNewton(const Newton* body, const char* file, int line);
void PSIM_CheckCar(const Car_tObj* car, const char* file, int line);
void PSIM_CheckWheel(const CCarWheel* wheel, const char* file, int line);
// Always checked, through the assert box.
void PSIM_CheckInf(float value);
void PSIM_CheckNan(float value);

#define PSIM_CHECKCAR(car) PSIM_CheckCar((car), SSASSERT_FILE, __LINE__)
// The wheel checks stand in the tyre code's every step: while checking is off they cost a test.
extern int gPSimCheckingOff;
#define PSIM_CHECKWHEEL(wheel)                                                   \
    do {                                                                         \
        if (!gPSimCheckingOff) PSIM_CheckWheel((wheel), SSASSERT_FILE, __LINE__); \
    } while (0)
