// A float of a fixed range mapped onto an unsigned integer of a fixed number of bits, so that it
// can travel in exactly that many bits and come back within a known error.
#pragma once

#include <cstdint>

class QuantizedFloat {
public:
    enum { kNameSize = 300 };

    // From a bit count (1..32).
    void InitBits(const char* name, float minValue, float maxValue, int32_t numBits);
    // From the largest acceptable error; the bit count follows.
    void Init(const char* name, float minValue, float maxValue, float maxAcceptableError);

    // A value outside the range is reported and clamped; one that is not a number counts as
    // below it.
    uint32_t Pack(float value);
    // A packed value of 2^bits or more is reported and its value given unclamped.
    float Unpack(uint32_t packedValue) const;
    // The value after packing and unpacking, with the range and error checked.
    float CheckRoundTrip(float value);

    uint32_t GetNumBits() const;
    // The range ends truncated toward zero, as the settings file keeps them.
    int32_t GetMinValue() const;
    int32_t GetMaxValue() const;
    const char* GetName() const { return m_name; }
    float GetMinFloat() const { return m_minValue; }
    float GetMaxFloat() const { return m_maxValue; }
    float GetIncrement() const { return m_increment; }
    float GetMaxError() const { return m_maxError; }
    float GetObservedMin() const { return m_observedMin; }
    float GetObservedMax() const { return m_observedMax; }
    bool IsInitialized() const { return m_isInitialized; }

private:
    void SetName(const char* name);
    void ResetObserved();
    // Every packed value lies below this; 64 bits so that 32-bit quantisers accept them all.
    uint64_t Limit() const { return uint64_t(1) << m_numBits; }

    char m_name[kNameSize] = {};
    uint32_t m_numBits = 0;
    float m_minValue = 0.0f;
    float m_maxValue = 0.0f;
    float m_maxError = 0.0f;
    float m_increment = 0.0f;
    float m_observedMin = 0.0f;
    float m_observedMax = 0.0f;
    bool m_isInitialized = false;
};
