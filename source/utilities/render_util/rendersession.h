// The rendering detail of the current session: one value chosen from a table of settings.
#pragma once

#include <cstdint>

class RenderSession {
public:
    enum RenderSettings { kSessionSettingFull, kSessionSettingHalf, kSessionSettingQuarter, kSessionSettingNone,
                          kSessionSettingNum };

    RenderSession();
    ~RenderSession();

    void SetSetting(int setting);
    float GetValue() const { return m_value; }
    bool IsAlive() const { return m_alive != 0; }

private:
    uint8_t m_alive;
    float m_value;
};

extern RenderSession gRenderSession;
