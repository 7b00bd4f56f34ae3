/*
 * Checks which levelled prints pass, the text that arrives and the length returned.
 */
#include "vexl/print.h"

#include <gtest/gtest.h>

#include "vexl/testenv_test.h"

namespace vexl_print_test {

using namespace vexltest;

class PrintTest : public Env {
protected:
    void TearDown() override {
        // The level is global, so the -1 set in the test below would otherwise silence levelled
        // prints in later tests.
        Vexl::SetPrintLevel(10);
        Env::TearDown();
    }
};

TEST_F(PrintTest, LevelsAboveThePrintLevelAreDropped) {
    EXPECT_EQ(Vexl::GetPrintLevel(), 10);
    EXPECT_EQ(Vexl::LevelPrintf(11, "eleven\n"), 0);
    EXPECT_EQ(Vexl::LevelPrintf(10, "ten %d\n", 10), 7);
    EXPECT_EQ(Vexl::Printf("plain\n"), 6);
    EXPECT_EQ(Printed(), "ten 10\nplain\n");
    Vexl::SetPrintLevel(-1);
    EXPECT_EQ(Vexl::LevelPrintf(0, "zero\n"), 0);
    EXPECT_EQ(Printed(), "ten 10\nplain\n");
}

}  // namespace vexl_print_test
