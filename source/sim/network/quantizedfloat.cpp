/*
 * Maps floats of a set range onto whole steps above the minimum and back. Both initialisers turn
 * their settings into a bit count, a step size and a maximum error of half a step, and one of them
 * has to run before packing or unpacking, since a fresh object has a step of zero. Packing rounds
 * to the nearest step and unpacking multiplies back, so both ends of a link need the same range
 * and bit count to agree on a value. Bad arguments are reported through the assertion macros and
 * then, in several places, replaced by usable ones.
 */
#include "source/sim/network/quantizedfloat.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "source/utilities/debug/ssassert.h"

namespace {

// Toward zero, held to the 32-bit range so a wild setting cannot overflow.
int32_t Truncate(float v) {
    // The negated test also catches NaN, which fails each comparison and ends up as 0, while
    // values at or below -2^31 give INT32_MIN. Casting either directly would be undefined when out
    // of range.
    if (!(v > -2147483648.0f)) return v < 0.0f ? INT32_MIN : 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    return int32_t(v);
}

}  // namespace

void QuantizedFloat::SetName(const char* name) {
    SSASSERT_EXPR(name != nullptr, "name != 0", "quantizedfloat");
    if (!name) name = "";
    const size_t length = std::strlen(name);
    SSASSERT_EXPR(length < sizeof(m_name), "::strlen(name) < sizeof(m_name)", "quantizedfloat");
    // A longer name is cut, never copied past the field.
    const size_t kept = length < sizeof(m_name) ? length : sizeof(m_name) - 1;
    std::memcpy(m_name, name, kept);
    // One byte is held back for this terminator, so at most 299 characters of a name survive.
    m_name[kept] = '\0';
}

void QuantizedFloat::ResetObserved() {
    // The extremes start inverted, so the first number packed becomes both minimum and maximum.
    m_observedMin = FLT_MAX;
    m_observedMax = -FLT_MAX;
    m_isInitialized = true;
}

void QuantizedFloat::InitBits(const char* name, float minValue, float maxValue, int32_t numBits) {
    SetName(name);
    SSASSERT_EXPR(minValue < maxValue, "min_value < max_value", "quantizedfloat");
    const bool bits = numBits > 0 && numBits <= 32;
    SSASSERT_EXPR(bits, "num_bits > 0 && num_bits <= 32", "quantizedfloat");
    // The count is forced into 1..32 because Limit() shifts by it and packed values travel as
    // uint32_t.
    if (!bits) numBits = numBits < 1 ? 1 : 32;
    m_minValue = minValue;
    m_maxValue = maxValue;
    m_numBits = uint32_t(numBits);
    const float range = maxValue - minValue;
    // n bits give 2^n codes but 2^n - 1 steps between them, so the last code lands on the maximum.
    // Limit() reads m_numBits, which therefore has to be set first.
    m_increment = float(double(range) / double(Limit() - 1));
    m_maxError = m_increment / 2.0f;
    ResetObserved();
}

void QuantizedFloat::Init(const char* name, float minValue, float maxValue, float maxAcceptableError) {
    DEBUGPRINTF("QuantizedFloat::Init\n");
    SetName(name);
    SSASSERT_EXPR(minValue < maxValue, "min_value < max_value", "quantizedfloat");
    SSASSERT_EXPR(maxAcceptableError > 0.0f, "max_acceptable_error > 0", "quantizedfloat");
    m_minValue = minValue;
    m_maxValue = maxValue;
    m_maxError = maxAcceptableError;
    const float range = maxValue - minValue;
    // A step may be twice the error, as rounding to the nearest step misses by at most half of
    // one. For 0..10 with error 0.5 the step is 1 and units is 11, so the loop below stops at 4
    // bits (16 codes).
    const float step = 2.0f * maxAcceptableError;
    // Past 32 bits no count helps; a bad error still gives a usable quantiser.
    const double units = step > 0.0f ? std::trunc(double(range / step) + 0.5) + 1.0 : 4294967296.0;
    m_numBits = 1;
    while (m_numBits < 32 && double(Limit()) < units) ++m_numBits;
    SSASSERT_EXPR(Limit() > 1, "max_units > 1", "quantizedfloat");
    // The step is recomputed from the codes the bits really offer: 10/15, about 0.667, in that
    // example, which tightens the error from 0.5 to about 0.333.
    m_increment = float(double(range) / double(Limit() - 1));
    m_maxError = m_increment / 2.0f;
    ResetObserved();
}

uint32_t QuantizedFloat::Pack(float value) {
    SSASSERT_EXPR(m_isInitialized, "m_isInitialized", "quantizedfloat");
    // Recorded before clamping, so the observed extremes show what callers really passed. NaN
    // fails both comparisons and leaves them alone.
    if (value < m_observedMin) m_observedMin = value;
    if (value > m_observedMax) m_observedMax = value;
    if (value < m_minValue || std::isnan(value)) {
        DEBUGPRINTF("RANGE ERROR for quantizer %s: value %5.2f\n", m_name, double(value));
        SSASSERT(0, "quantizedfloat");
        value = m_minValue;
    } else if (value > m_maxValue) {
        DEBUGPRINTF("RANGE ERROR for quantizer %s: value %5.2f\n", m_name, double(value));
        SSASSERT(0, "quantizedfloat");
        value = m_maxValue;
    }
    SSASSERT_EXPR(m_increment > 0.0f, "m_increment > 0", "quantizedfloat");
    // Covers an object not yet initialised as well as an empty or inverted range, where the
    // division below would have no meaning.
    if (!(m_increment > 0.0f)) return 0;
    // Adding a half before the cast truncates gives rounding to nearest.
    const long double units = ((long double)value - m_minValue) / m_increment + 0.5L;
    const uint64_t packed = units > 0.0L ? uint64_t(units) : 0;
    // The increment is a float: the top of the range can round one unit past the last.
    return uint32_t(packed < Limit() ? packed : Limit() - 1);
}

float QuantizedFloat::Unpack(uint32_t packedValue) const {
    SSASSERT_EXPR(m_isInitialized, "m_isInitialized", "quantizedfloat");
    SSASSERT_EXPR(packedValue < Limit(), "packed_value < (DWORD) (1 << m_numBits)", "quantizedfloat");
    // Computed in double, since a 32-bit packed value has more digits than a float can hold.
    float value = float(double(packedValue) * double(m_increment) + double(m_minValue));
    // Within the bits, a result past the range ends is only the float increment's rounding.
    if (packedValue < Limit()) value = value < m_minValue ? m_minValue : value > m_maxValue ? m_maxValue : value;
    SSASSERT_EXPR(value >= m_minValue && value <= m_maxValue, "value >= m_minValue && value <= m_maxValue",
                  "quantizedfloat");
    return value;
}

// Goes through Pack, so the checked value also widens the observed extremes.
float QuantizedFloat::CheckRoundTrip(float value) {
    SSASSERT_EXPR(m_isInitialized, "m_isInitialized", "quantizedfloat");
    SSASSERT_EXPR(value >= m_minValue && value <= m_maxValue, "value >= m_minValue && value <= m_maxValue",
                  "quantizedfloat");
    const float value2 = Unpack(Pack(value));
    SSASSERT_EXPR(value2 >= m_minValue && value2 <= m_maxValue, "value_2 >= m_minValue && value_2 <= m_maxValue",
                  "quantizedfloat");
    SSASSERT_EXPR(std::fabs(value2 - value) <= m_maxError, "ffabs(value_2 - value) <= m_maxError", "quantizedfloat");
    return value2;
}

uint32_t QuantizedFloat::GetNumBits() const {
    SSASSERT_EXPR(m_isInitialized, "m_isInitialized", "quantizedfloat");
    return m_numBits;
}

// The result can lie inside the real range: a minimum of -100.5 reads as -100. GetMinFloat gives
// the exact end.
int32_t QuantizedFloat::GetMinValue() const {
    // The result can lie inside the real range: a minimum of -100.5 reads as -100. GetMinFloat
    // gives the exact end.
    SSASSERT_EXPR(m_isInitialized, "m_isInitialized", "quantizedfloat");
    return Truncate(m_minValue);
}

int32_t QuantizedFloat::GetMaxValue() const {
    SSASSERT_EXPR(m_isInitialized, "m_isInitialized", "quantizedfloat");
    return Truncate(m_maxValue);
}
