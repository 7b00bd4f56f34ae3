/*
 * Checks the grid's rounding and clamping, the linking of moved objects, the static lists built
 * from a level, and the setup of a physics body for a prop. The grid is global state, so the
 * linking test and the level tests reset it before they use it. The level tests write a small
 * level file, load it, and then compare the cells with footprints whose cell ranges are worked out
 * by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "source/game_objects/common/baseobj.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"

namespace staticrefs_test {

// A world object standing where the test puts it.
struct Placed : BaseObj {
    float at[3] = {};
    const NewtonInfo* def = nullptr;
    void GetPosition(float* out) const override {
        for (int i = 0; i < 3; ++i) out[i] = at[i];
    }
    const NewtonInfo* GetNewtonDef() const override { return def; }
    // Changes only the object's own position; the grid learns of it through an insert or a mark.
    void MoveTo(float x, float z) {
        at[0] = x;
        at[2] = z;
    }
};

// Walks the whole list instead of stopping at the first match, so an object filed twice would show
// as 2.
int CountIn(const BaseObjList* list, const BaseObj* object) {
    int n = 0;
    for (BaseObj* o = list->First(); o; o = o->Next()) n += o == object;
    return n;
}

TEST(StaticRefs, CellsRoundToNearestAndClampToTheGrid) {
    const struct {
        float x;
        // 1575 / 50 + 32 is 63.5, which plain rounding would take to 64, so that row tests the
        // upper clamp. 24 and 26 lie on either side of the border at 25 between cells 32 and 33.
        int cell;
    } cases[] = {{0.0f, 32}, {-1600.0f, 0}, {1575.0f, 63}, {5000.0f, 63}, {-5000.0f, 0}, {24.0f, 32}, {26.0f, 33},
                 {-26.0f, 31}};
    for (const auto& c : cases) {
        const float p[3] = {c.x, 0.0f, c.x};
        // Starting at -1, outside the grid, makes an output that was not written fail the
        // comparison.
        int cx = -1, cz = -1;
        StaticRefs_CellFromPosition(p, &cx, &cz);
        EXPECT_EQ(c.cell, cx) << c.x;
        EXPECT_EQ(c.cell, cz) << c.x;
    }
    EXPECT_EQ(nullptr, StaticRefs_GetCell(-1, 0));
    EXPECT_EQ(nullptr, StaticRefs_GetCell(0, 64));
    EXPECT_NE(nullptr, StaticRefs_GetCell(63, 63));
    const float far[3] = {1e9f, 0.0f, -1e9f};
    EXPECT_EQ(StaticRefs_GetCell(63, 0), StaticRefs_GetCellOfPoint(far));
}

TEST(StaticRefs, MovedObjectsAreRefiledOnceWhereTheyEndUp) {
    StaticRefs_Reset();
    Placed a, b;
    a.MoveTo(0, 0);
    b.MoveTo(0, 0);
    StaticRefs_Insert(&a);
    StaticRefs_Insert(&b);  // b heads the cell, a follows
    BaseObjList* home = StaticRefs_GetCell(32, 32);
    EXPECT_EQ(&b, home->First());
    EXPECT_EQ(&b, a.m_prev);

    // The object is marked at x = 100, cell 34, and again at (200, -50), cell (36, 31). Only the
    // position at refile time may count, so cell 34 has to stay empty.
    a.MoveTo(100, 0);
    StaticRefs_MarkMoved(&a);
    a.MoveTo(200, -50);
    StaticRefs_MarkMoved(&a);
    EXPECT_EQ(nullptr, b.m_next) << "unlinking a mended its neighbour's link";
    StaticRefs_RefileMoved();
    EXPECT_EQ(0, CountIn(StaticRefs_GetCell(34, 32), &a));
    EXPECT_EQ(1, CountIn(StaticRefs_GetCell(36, 31), &a));
    // The back link to the sentinel shows that the object is first in its new cell.
    EXPECT_EQ(&StaticRefs_GetCell(36, 31)->sentinel, a.m_prev);

    // The head leaving its cell hands the cell to its follower.
    StaticRefs_Unlink(&a);
    StaticRefs_AddGlobal(&a);
    EXPECT_EQ(&a, StaticRefs_GetGlobalList()->First());
    StaticRefs_Reset();
    EXPECT_EQ(nullptr, StaticRefs_GetGlobalList()->First());
    EXPECT_EQ(nullptr, home->First());
}

class StaticRefsLevel : public leveltest::LevelTest {
protected:
    void TearDown() override {
        StaticRefs_Free();
        StaticRefs_Reset();
        levelManager()->LevelDeInit();
        LevelTest::TearDown();
    }
    void Level(const std::vector<datakit::LevelStaticObjectRec>& objects) {
        datakit::LevelSection level;
        level.staticObjects = objects;
        WriteLevelDat(datakit::GobSection(), level);
        levelManager()->LevelInit();
        // The reset builds the static lists from the loaded level, so it has to follow LevelInit.
        StaticRefs_Reset();
    }
    // Gives the four corners in order around the rectangle, each as an x, z pair.
    static datakit::LevelStaticObjectRec Box(float x0, float z0, float x1, float z1) {
        datakit::LevelStaticObjectRec r;
        const float c[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
        for (int i = 0; i < 4; ++i) r.corners[i][0] = c[i][0], r.corners[i][1] = c[i][1];
        return r;
    }
};

// A second reset of the same level (a boom restart) lists every object again.
TEST_F(StaticRefsLevel, ARebuildKeepsTheLists) {
    // The small box rounds to cell 32 on both axes (-10 / 50 + 32 = 31.8), where the large box
    // also begins, so that cell lists both. Cell (34, 33) is the large box's far corner and lists
    // it alone.
    Level({Box(-10, -10, -5, -5), Box(0, 0, 100, 50)});
    StaticRefs_Reset();
    const BaseObjList* shared = StaticRefs_GetCell(32, 32);
    ASSERT_EQ(2u, shared->staticCount);
    EXPECT_EQ(0, shared->staticList[0]);
    EXPECT_EQ(1, shared->staticList[1]);
    EXPECT_EQ(1u, StaticRefs_GetCell(34, 33)->staticCount);
}

TEST_F(StaticRefsLevel, FootprintsAreListedInEveryCellTheyCover) {
    // Object 1 spans cells x 32..34, z 32..33; object 2 lies beyond the grid's edge.
    Level({Box(-10, -10, -5, -5), Box(0, 0, 100, 50), Box(4000, 4000, 4100, 4010)});
    ASSERT_EQ(3, levelManager()->GetNumStaticObjects());
    int cells = 0;
    // Searches the whole grid, so an entry outside the expected rectangle is caught as well as a
    // missing one; 3 by 2 cells give the 6 below.
    for (int x = 0; x < 64; ++x)
        for (int z = 0; z < 64; ++z) {
            const BaseObjList* cell = StaticRefs_GetCell(x, z);
            for (uint32_t i = 0; i < cell->staticCount; ++i)
                if (cell->staticList[i] == 1) {
                    ++cells;
                    EXPECT_TRUE(x >= 32 && x <= 34 && z >= 32 && z <= 33) << x << "," << z;
                }
        }
    EXPECT_EQ(6, cells);
    const BaseObjList* shared = StaticRefs_GetCell(32, 32);
    ASSERT_EQ(2u, shared->staticCount);
    EXPECT_EQ(0, shared->staticList[0]);
    EXPECT_EQ(1, shared->staticList[1]);
    // Both ends of the third box clamp to 63, so it is listed once, in the corner cell.
    const BaseObjList* corner = StaticRefs_GetCell(63, 63);
    ASSERT_EQ(1u, corner->staticCount);
    EXPECT_EQ(2, corner->staticList[0]);

    StaticRefs_Free();
    EXPECT_EQ(0u, shared->staticCount) << "no cell keeps a list in the freed buffer";
    EXPECT_EQ(nullptr, shared->staticList);
}

TEST(BaseObjNewton, PropsGetAFloorOnMassAndSizeAndRestUntilStruck) {
    Newton_InitPool();
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -50, 50, 50, 0.0f)});
    NewtonInfo def = {};
    // Mass 5, half extents 0.1 and anchoring 0 lie below what the body ends up with: 20, 0.25 and
    // a held value of 1.
    def.mass = 5.0f;
    def.anchoring = 0.0f;
    def.shape = 0;
    def.material = 3;
    def.halfExtents[0] = def.halfExtents[1] = def.halfExtents[2] = 0.1f;
    Placed prop;
    prop.def = &def;
    prop.at[1] = 0.5f;
    Newton* body = Newton_Alloc();
    ASSERT_TRUE(BaseObj_InitNewton(body, &prop, false));
    EXPECT_EQ(20.0f, body->mass);
    EXPECT_EQ(0.25f, body->halfDim[0]);
    EXPECT_EQ(&prop, body->owner);
    EXPECT_EQ(kNewtonOwnerBoom, body->ownerKind);
    EXPECT_EQ(1.0f, body->held);
    EXPECT_EQ(0.0f, body->centreOfMass[1]);
    EXPECT_EQ(nullptr, body->groundPos.eQuad);
    EXPECT_EQ(0.5f, Newton::Getposition(body)[1]);

    // Values above those floors must come through unchanged.
    def.mass = 60.0f;
    def.anchoring = 4.0f;
    Newton* heavy = Newton_Alloc();
    ASSERT_TRUE(BaseObj_InitNewton(heavy, &prop, false));
    EXPECT_EQ(60.0f, heavy->mass);
    EXPECT_EQ(4.0f, heavy->held);

    // Off the world: a printed line and the body back in the pool.
    prop.MoveTo(500, 500);
    Newton* lost = Newton_Alloc();
    // The slot number is noted first because the failing call gives the body back to the pool.
    const int slot = lost->index;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(BaseObj_InitNewton(lost, &prop, false));
    EXPECT_NE(std::string::npos, testing::internal::GetCapturedStdout().find("Prop not over the world"));
    EXPECT_FALSE(Newton_IsUsed(slot));
    // Unless the caller skips the check.
    Newton* placed = Newton_Alloc();
    // The same position off the ground is accepted when the last argument is true.
    EXPECT_TRUE(BaseObj_InitNewton(placed, &prop, true));
    Newton_InitPool();
}

}  // namespace staticrefs_test
