/*
 * Exercises the allocation, leak and reporting functions through the GuiTest fixture. The fixture
 * collects the text of GUI_Print in printed and that of SYS_printf in reports, and baseline holds
 * the block count to compare with. Tests that need a small heap or an unstarted library call
 * GUI_Restore and then Start again. Tests that upset __mGUINewCount set it by hand before they
 * end.
 */
#include "libs/plexa/include/gui/gobject.h"

#include <cstring>

#include "cmn/tarn/memstd.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/source/guitest.h"

namespace gobject_test {

using GuiMemory = GuiTest;

TEST_F(GuiMemory, ErrorPrintsOneLineAndGivesTheCodeBack) {
    EXPECT_EQ(GUI_Error(GUI_OK, "GUI_OK", "f", 1), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(GUI_Error(GUI_NOT_FOUND, "GUI_NOT_FOUND", "f", 12), GUI_NOT_FOUND);
    EXPECT_EQ(printed, "GUI Error: GUI_NOT_FOUND at f Line 12\n");
    printed.clear();
    GUI_Print(nullptr);
    EXPECT_EQ(printed, "");
}

TEST_F(GuiMemory, AssertPrintsTheExpressionAndGoesOn) {
    GUI_Assert("x==1", "libs\\plexa\\source\\gui", 7);
    EXPECT_EQ(printed, "ASSERT: x==1\n");
    // The expression goes out a second time through SYS_printf because gGUIDebugBreak is off; with
    // it on, DebugBreak would take that place.
    EXPECT_EQ(reports, "x==1\n");
    EXPECT_STREQ(gGUIAssertFile, "libs\\plexa\\source\\gui");
    EXPECT_EQ(gGUIAssertLine, 7);
}

TEST_F(GuiMemory, FailedAllocationIsCountedSoTheLeakCheckShowsIt) {
    GUI_Restore();
    // The heap is made small on purpose, so that the 64 KB request below cannot fit.
    Start(8192 + GTEXT_WORKSIZE);
    EXPECT_EQ(GUI_New(64 * 1024), nullptr);
    EXPECT_NE(printed.find("ASSERT: mem\n"), std::string::npos) << printed;
    EXPECT_EQ(GUI_GetNewCount(), baseline + 1);
    // The count is forced to 1 so that the check fails whatever baseline is.
    __mGUINewCount = 1;
    printed.clear();
    GUI_CheckLeaks();
    EXPECT_EQ(printed, "ASSERT: __mGUINewCount==0\n");
    __mGUINewCount = baseline;
}

TEST_F(GuiMemory, EachExcessDeleteIsReported) {
    void* a = GUI_MemAlloc("a", 16, 0);
    void* b = GUI_MemAlloc("b", 16, 0);
    // The blocks are raw and were not counted, so from 0 the two deletes bring the count to -1 and
    // -2, and each one reports.
    __mGUINewCount = 0;
    GUI_Delete(a);
    GUI_Delete(b);
    EXPECT_EQ(printed, "ASSERT: __mGUINewCount>=0\nASSERT: __mGUINewCount>=0\n");
    EXPECT_EQ(GUI_GetNewCount(), -2);
    __mGUINewCount = baseline;
}

TEST_F(GuiMemory, CountedBlocksComeFromTheLibraryClassAndTheHighEndOnRequest) {
    void* low = GUI_New(32, "low");
    void* high = GUI_NewTagged(32, GUI_MEM_HIGH, "high");
    ASSERT_TRUE(low && high);
    EXPECT_EQ(int(MEM_gettype(low) & MEM_CLASSMASK), MB_GUI);
    EXPECT_STREQ(MEM_getname(high), "high");
    // Blocks asked for with GUI_MEM_HIGH come from the upper end of the heap, hence the higher
    // address.
    EXPECT_GT(high, low);
    EXPECT_EQ(GUI_GetNewCount(), baseline + 2);
    GUI_Delete(low);
    GUI_Delete(high);
    EXPECT_EQ(GUI_GetNewCount(), baseline);
    EXPECT_EQ(printed, "");
}

TEST_F(GuiMemory, AllocationBeforeStartAssertsAndStillAllocates) {
    GUI_Restore();
    Start(0);
    void* block = GUI_New(16);
    EXPECT_EQ(printed, "ASSERT: guiinit\nASSERT: MB_GUI\n");
    EXPECT_NE(block, nullptr);
    // Freed through the heap directly, as GUI_MemFree would report the missing MB_GUI again. This
    // leaves the count raised, so it is reset next.
    MEM_free(block);
    __mGUINewCount = 0;
}

TEST_F(GuiMemory, RestoreWithBlocksInUseReportsALeakAndStaysStarted) {
    // A raw block does not touch the count, so the leak that GUI_Restore finds here cannot come
    // from __mGUINewCount.
    void* block = GUI_MemAlloc("kept", 16, 0);
    EXPECT_EQ(GUI_Restore(), GUI_MEM_LEAK);
    EXPECT_TRUE(gGUIInitialized);
    GUI_MemFree(block);
    EXPECT_EQ(GUI_Restore(), GUI_OK);
    EXPECT_EQ(MB_GUI, 0);
}

TEST_F(GuiMemory, FailedResizeKeepsTheOldBlock) {
    GUI_Restore();
    Start(8192 + GTEXT_WORKSIZE);
    char* block = static_cast<char*>(GUI_MemAlloc("b", 8, 0));
    char* fence = static_cast<char*>(GUI_MemAlloc("fence", 8, 0));  // no room to grow in place
    // Seven digits and the terminator fill all 8 bytes, so a lost byte would show.
    std::memcpy(block, "1234567", 8);
    EXPECT_EQ(GUI_MemResize(block, "b", 64 * 1024, 0), nullptr);
    EXPECT_STREQ(block, "1234567");
    // The failed attempt must also give back any growth, so the size is 8 again.
    EXPECT_EQ(MEM_size(block), 8u);
    char* moved = static_cast<char*>(GUI_MemResize(block, "b", 256, 0));
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(moved, "1234567");
    GUI_MemFree(moved);
    GUI_MemFree(fence);
}

}  // namespace gobject_test
