// The start line: a strip of translucent checkered cells laid on the road across each
// start-line locator of the level. The road's width under the locator is measured on the
// ground; a strip is built once the ground is there and drawn when the camera is near.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class GouraudArray;
class SSCameraDirector;

class StartLineGlow {
public:
    enum { kMaxProbes = 20 };
    static constexpr float kCellSize = 1.5f;
    static constexpr float kMinWidth = 4.0f;
    static constexpr float kDrawDistance = 300.0f;
    static constexpr float kLift = 0.04f;  // above the road, against depth fighting

    // Position in simulation coordinates; orientation rows, row 0 along the line. Built at once
    // when it can be.
    StartLineGlow(StartLineGlow* next, const float* position, const float orientation[3][3]);
    // Deletes the rest of the list too.
    virtual ~StartLineGlow();
    StartLineGlow(const StartLineGlow&) = delete;
    StartLineGlow& operator=(const StartLineGlow&) = delete;

    // Needs the graphics device and the ground under the position; otherwise tried again later.
    void Build();
    // This strip and the rest of the list.
    void BuildAll();
    // The rest of the list first; this strip when built and within reach of the camera
    // (simulation coordinates).
    void Draw(const float* cameraPosition);
    // A point of the strip's own frame onto the ground, in render coordinates.
    void PlaceOnGround(const float* local, float* out) const;

    GouraudArray* GetTriangleArray() const { return m_triangleArray; }
    StartLineGlow* GetNext() const { return m_next; }

private:
    GouraudArray* m_triangleArray = nullptr;
    StartLineGlow* m_next;
    float m_position[3];
    float m_orientation[3][3];
    uint32_t m_colourA;
    uint32_t m_colourB;
};

class StartLine : public GameSystem {
public:
    ~StartLine() override;
    void SystemInit() override {}
    void SystemDeInit() override {}
    // One strip per start-line locator of the level.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}

    // Builds the strips not built yet; odd steps only.
    void Update();
    // At the end of the track's drawing, near the view's camera.
    void Draw(SSCameraDirector* view);

    StartLineGlow* GetList() const { return m_list; }

private:
    void DeleteList();

    StartLineGlow* m_list = nullptr;
};
