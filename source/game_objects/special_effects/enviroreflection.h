// The dynamic environment of the cars: the surroundings of the player's car rendered into six
// small cube faces, five of which are folded into one sphere map. The sphere map is the cars'
// environment texture at full reflection detail; face 2 doubles as the rear-view mirror's image,
// and while the mirror shows the faces are aimed from the player's car instead of the camera.
//
// Faces in sphere-map space (+z towards the viewer): 0 is y = -1, 1 is x = -1, 2 is z = +1 (the
// centre of the map), 3 is x = +1, 4 is z = -1 (the back: never rendered), 5 is y = +1.
#pragma once

#include <cstdint>

#include "source/game_objects/cameras/camera.h"
#include "source/utilities/render_util/rendertarget.h"
#include "source/utilities/system_init/gamesystem.h"
#include "vexl/geoprimstate.h"

namespace Vexl {
class TAR;
}
class DrawArray;
class SSCameraDirector;

class EnviroReflection : public GameSystem {
public:
    enum { kNUM = 6, SPHEREGEOM_VERT = 7, kFaceVertices = 294, kFaceIndices = 294, kTargetSize = 128 };

    // One vertex of a face array: position, packed colour, texture coordinates.
    struct FaceVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    static_assert(sizeof(FaceVertex) == 24);

    EnviroReflection();
    ~EnviroReflection() override;
    void SystemInit() override { Init(); }
    void SystemDeInit() override { DeInit(); }
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    bool Init();
    void DeInit();
    // The view's camera director and the world position of its player's car (render coordinates).
    void Update(SSCameraDirector* view, const float* centre);
    Vexl::TAR* GetFaceTexture(int face) const;
    Vexl::TAR* GetSphereTexture() const;
    bool IsActive() const { return m_active; }
    // The rear view's switch: the mirror's picture is rendered while it is on, the system runs
    // and the HUD's mirror shows.
    bool IsRearViewOn() const { return m_active && m_rearViewOn; }
    void SetRearViewOn(bool on) { m_rearViewOn = on; }
    // The mirror's picture (face 2), or null.
    Vexl::TAR* GetRearViewTexture() const { return GetFaceTexture(2); }

    // What the tests look at.
    const int* GetTint() const { return m_tint; }
    uint32_t GetUpdateCounter() const { return m_updateCounter; }
    const float* GetLookAt(int face) const { return m_lookAt[face]; }
    const float* GetUp(int face) const { return m_up[face]; }
    const FaceVertex* GetFaceVertices(int face) const;
    const uint16_t* GetFaceIndices(int face) const;
    const RenderTarget& GetSphereTarget() const { return m_sphereTarget; }
    const Vexl::GeoPrimState& GetFaceState() const { return m_faceState; }
    // One vertex of the sphere map for a point of the cube's surface.
    static FaceVertex SphereVertex(const float* point, const int* tint, float u, float v);

private:
    bool ValidTarget(int face) const;
    void ReadTint();
    void BuildFaceFrames(SSCameraDirector* view);
    void SetupFaceCamera(int face);
    void RenderFace(SSCameraDirector* view, int face);
    void DrawFaceScene(SSCameraDirector* view, int face);
    void ComposeSphereMap();
    void BuildSphereGeometry();
    void FillFace(int face);

    bool m_active;
    bool m_rearViewOn = true;
    int32_t m_tint[3];
    camera m_camera;
    float m_centre[3];
    float m_lookAt[kNUM][3];
    float m_up[kNUM][3];
    RenderTarget* m_renderTargetList;
    RenderTarget m_sphereTarget;
    DrawArray* m_faceArrays;
    uint8_t* m_facePrims[kNUM];
    Vexl::GeoPrimState m_faceState;
    uint32_t m_updateCounter;
};
