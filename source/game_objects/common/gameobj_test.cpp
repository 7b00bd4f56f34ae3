/*
 * Checks that a fresh object has null list links and no model, and reports a zero position and an
 * identity orientation.
 */
#include "source/game_objects/common/gameobj.h"

#include <gtest/gtest.h>

#include "source/game_objects/common/baseobj.h"

namespace gameobj_test {

TEST(GameObj, StartsInNoListAndTheStaticObjectReportsTheOrigin) {
    BaseObj object;
    const GameObj* base = &object;
    EXPECT_EQ(base->m_next, nullptr);
    EXPECT_EQ(base->m_prev, nullptr);
    EXPECT_EQ(object.GetModel(), nullptr);
    // Starts non-zero, so the test fails if GetPosition leaves the array untouched.
    float position[3] = {1, 2, 3};
    object.GetPosition(position);
    EXPECT_EQ(position[0], 0.0f);
    EXPECT_EQ(position[1], 0.0f);
    EXPECT_EQ(position[2], 0.0f);
    float m[9] = {};
    object.GetOrientation(m);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], identity[i]) << i;
}

}  // namespace gameobj_test
