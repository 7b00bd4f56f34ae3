// A four-sample float filter: the newest sample moves by each delta, the value weighs the two
// middle samples double.
#pragma once

class SmoothFloat4 {
public:
    explicit SmoothFloat4(float value = 0.0f) { Reset(value); }
    void Reset(float value) {
        for (float& s : m_samples) s = value;
    }
    void AddDelta(float delta) {
        m_samples[0] = m_samples[1];
        m_samples[1] = m_samples[2];
        m_samples[2] = m_samples[3];
        m_samples[3] += delta;
    }
    float GetValue() const { return (m_samples[0] + 2.0f * m_samples[1] + 2.0f * m_samples[2] + m_samples[3]) / 6.0f; }

private:
    float m_samples[4];
};
