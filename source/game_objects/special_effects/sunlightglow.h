// The sun's glow: drawn where the level's sun locator stands, in the colour and size the track's
// lighting gives it.
#pragma once

struct LevelLocator;

class SunLightGlow {
public:
    void Init(const LevelLocator* locator, void* shapes, float size, const float colour[4]);
    const float* GetPosition() const { return m_position; }
    void* GetShapes() const { return m_shapes; }
    float GetSize() const { return m_size; }
    const float* GetColour() const { return m_colour; }

private:
    float m_position[3] = {};
    void* m_shapes = nullptr;
    float m_size = 0.0f;
    float m_colour[4] = {};
};
