// The game-object manager: the running level's objects made from the game-object definitions,
// one boom per instance, the path data the AI follows, and the drive path, the level's closed
// racing line along which cars are tracked by slice (vertex index).
#pragma once

#include <cstdint>

class Boom;
class AISplinePath;
struct GOBPath;
namespace Vexl {
class ViewPort;
}

// A path-location slot handed out during the level.
struct GOBPathLoc {
    uint32_t words[6];
};
static_assert(sizeof(GOBPathLoc) == 24, "path location slot");

class SSCameraDirector;

class GOBManager {
public:
    // Draws the objects around one player view: the actors first, then the dynamic objects,
    // then the static ones of the grid cells around the camera.
    static void Draw(GOBManager* manager, SSCameraDirector* director, Vexl::ViewPort* view);

    // Beyond this squared horizontal distance from its slice a point is taken as lost.
    static constexpr float kLostDistanceSq = 15000.0f;

    // From gGOBDefs; without definitions the manager is empty.
    GOBManager();
    ~GOBManager();
    GOBManager(const GOBManager&) = delete;
    GOBManager& operator=(const GOBManager&) = delete;

    int NumBooms() const { return mNumBooms; }
    // 0 out of range.
    Boom* GetBoom(int i) const;
    void InitBooms();
    // Once per simulation step: characters, booms, and the objects near player 0's car.
    void Update();
    // The characters and the objects near the view.
    void RenderNearView(Vexl::ViewPort* view, int argument);
    void UpdateBoomNewtons();
    // Null once all are taken.
    GOBPathLoc* NextPathLoc();
    int FindBoomByTriggerName(const char* name) const;
    void BuildBoomCRCs();
    int FindBoomByCRC(uint32_t crc) const;

    int NumPaths() const { return mNumPaths; }
    AISplinePath* GetPathData(int i) const;
    int NumPathLocs() const { return mNumPathLocs; }

    // Slices take world positions; GetSlicePositionSim gives simulation ones (z negated).
    int GetNumSlices() const;
    int FindNearestSlice(const float* position) const;
    int UpdatePathPosition(const float* position, int slice) const;
    void GetSlicePositionSim(int slice, float* position, float* frame) const;
    const GOBPath* GetDrivePath() const { return mDrivePath; }
    float GetDrivePathLength() const { return mDrivePathLength; }
    // Cumulative distance at each drive-path vertex; null without a drive path.
    const float* GetDrivePathDists() const { return mDrivePathDists; }

private:
    int32_t mPathLocCursor;
    int32_t mNumBooms;
    int32_t mNumPaths;
    int32_t mNumPathLocs;
    Boom* mBooms;
    AISplinePath* mPaths;
    GOBPathLoc* mPathLocs;
    GOBPath* mDrivePath;
    float* mDrivePathDists;
    float mDrivePathLength;
    uint32_t* mBoomCRCs;
};

// The one manager while a level runs; null otherwise.
extern GOBManager* gGOBDatabase;
