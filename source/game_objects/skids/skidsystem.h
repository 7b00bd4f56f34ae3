// Skid marks: tyres that slide leave strips on the road. Each strip is a chain of straight quad
// segments laid along the points a skidding wheel reports; marks and segments come from one
// fixed pool, and the oldest closed marks are recycled when it runs dry. Once per view the marks
// near the camera become one textured triangle list, drawn with depth writes off.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"
#include "vexl/geoprimstate.h"

class DrawArray;
class SSCameraDirector;
class SkidSystem;
class camera;
namespace Vexl {
class RenderMethod;
class TAR;
}  // namespace Vexl

struct SkidNode {
    float startEdge[2][3];  // a, b at the older end
    float endEdge[2][3];  // c, d at the newer end
    float pressure;
    uint32_t skidType;  // texture band 0..5
    SkidNode* older;
    SkidNode* newer;
};

class SkidMark {
public:
    // False when a new segment needs a blob and none is free.
    bool AddPoint(SkidSystem* system, const float* point, float width, uint32_t skidType, float pressure);
    // The car's skid ended; the mark stays until it is recycled or the level resets.
    void Close();
    bool IsClosed() const { return m_closed != 0; }

    SkidNode* head;  // newest segment
    float createdAt;
    float lastPoint[3];  // all zero: no point yet
    float direction[3];  // horizontal, from the new point back to the previous one
    float halfWidthVector[3];
    uint8_t m_closed;
    SkidMark* older;
    SkidMark* newer;
};

class SkidSystem : public GameSystem {
public:
    enum { kNumBlobs = 1500, kNumVerts = 2000, kNumBands = 6 };
    static constexpr float kDrawDistance = 50.0f;

    SkidSystem();
    ~SkidSystem() override;
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;

    // A new open mark at the head of the list; null when the pool stays exhausted.
    SkidMark* NewSkidMark();
    // unused0..2 are the car's and are ignored.
    void AddPoint(SkidMark* skidMark, const float* point, uint32_t unused0, uint32_t unused1, uint32_t unused2,
                  float width, uint32_t skidType, float pressure);
    void DeleteSkidMark(SkidMark* ptr);
    void Render(SSCameraDirector* director);
    void RenderView(const camera& cam);

    // The pool.
    void* TakeBlob();
    void GiveBlob(void* blob);
    int GetFreeBlobs() const;

    SkidMark* GetNewestMark() const { return m_newestMark; }
    SkidMark* GetOldestMark() const { return m_oldestMark; }
    int32_t GetVertexCount() const { return m_numVerts; }
    DrawArray* GetDrawArray() const { return m_drawArray; }
    const Vexl::GeoPrimState& GetDrawState() const { return m_state; }
    float GetBandStart(int band) const { return m_bandStart[band]; }
    float GetBandEnd(int band) const { return m_bandEnd[band]; }

private:
    void FormatPool();
    void ForgetMarks();
    // Deletes the oldest closed mark other than keep; false when there is none.
    bool RecycleOldestClosed(const SkidMark* keep);
    void ComputeBands(int width);
    // Six vertices of a segment; false when the array is full.
    bool AddQuad(uint8_t* vertices, const SkidNode& node, float pressure0, float distance0, float pressure1,
                 float distance1);
    void DestroyDrawObjects();

    SkidMark* m_newestMark = nullptr;
    SkidMark* m_oldestMark = nullptr;
    DrawArray* m_drawArray = nullptr;
    void* m_skidPrim = nullptr;
    Vexl::RenderMethod* m_skidMethod = nullptr;
    Vexl::GeoPrimState m_state;
    int32_t m_numVerts = 0;
    void* m_SkidShapeFile = nullptr;
    Vexl::TAR* m_skidTex = nullptr;
    float m_bandStart[kNumBands] = {};
    float m_bandEnd[kNumBands] = {};
    void* m_freeBlobs = nullptr;
};
