#include "vexl/print.h"

#include <gtest/gtest.h>

#include "vexl/testenv_test.h"

using namespace vexltest;

namespace {

class PrintTest : public Env {
protected:
    void TearDown() override {
        Vexl::SetPrintLevel(0);
        Env::TearDown();
    }
};

TEST_F(PrintTest, LevelsAboveTheLibraryLevelAreDropped) {
    Vexl::SetPrintLevel(1);
    EXPECT_EQ(Vexl::Printf(0, "zero %d\n", 0), 7);
    EXPECT_EQ(Vexl::Printf(1, "one\n"), 4);
    EXPECT_EQ(Vexl::Printf(2, "two\n"), 0);
    EXPECT_EQ(Printed(), "zero 0\none\n");
    Vexl::SetPrintLevel(-1);
    EXPECT_EQ(Vexl::Printf(0, "always\n"), 7);
    EXPECT_EQ(Printed(), "zero 0\none\nalways\n");
}

}  // namespace
