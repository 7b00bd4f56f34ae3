/*
 * Exercises the input-method shim, its code-page conversions and the thread's message hook through
 * the same calls the game makes. The code-page and context tests act on process-wide state
 * (layout, installed flag), which the fixture puts back after each test. The hook test works
 * differently: a free function records what it sees in namespace globals, since a hook procedure
 * receives no user pointer.
 */
#include "port/win/imm.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/win/sync.h"

namespace imm_test {

class ImmTest : public testing::Test {
protected:
    // Also runs when an ASSERT ends a test early, so a Korean layout or an installed input method
    // cannot leak into the next test.
    void TearDown() override { Imm_Reset(); }
};

TEST_F(ImmTest, CodePagesFollowTheKeyboardLanguage) {
    char text[8];
    // The count includes the terminator: "949" is 3 characters plus 1.
    EXPECT_EQ(GetLocaleInfoA(0x0412, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof(text)), 4);
    EXPECT_STREQ(text, "949");
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof(text)), 5);
    EXPECT_STREQ(text, "1252");
    EXPECT_EQ(GetLocaleInfoA(0x0412, LOCALE_IDEFAULTANSICODEPAGE, text, 2), 0);  // too small

    // The same byte is asked about twice: under the default English layout it stands alone, under
    // the Korean one it opens a pair.
    EXPECT_FALSE(IsDBCSLeadByte(0xB0));
    Imm_SetKeyboardLayout(0x04120412u);
    EXPECT_EQ(GetACP(), 949u);
    EXPECT_TRUE(IsDBCSLeadByte(0xB0));
    EXPECT_FALSE(IsDBCSLeadByte('A'));
    EXPECT_FALSE(IsDBCSLeadByte(0xFF));
}

TEST_F(ImmTest, MultiByteConversion) {
    struct Case {
        UINT codePage;
        std::string bytes;
        std::u16string wide;  // empty: refused
    };
    const Case cases[] = {
        {949, "\xB0\xA1", u"\uAC00"},
        {949, "A", u"A"},
        {949, "\xB0", u""},  // a lead byte alone
        {1252, "\x80\xE9", u"\u20AC\u00E9"},
        {1252, "\x81", u""},  // unassigned
        {437, "A", u""},      // a code page we do not have
    };
    for (const Case& c : cases) {
        char16_t out[8] = {};
        // The byte count is explicit, so no terminator is converted or counted in n. A refusal
        // returns 0 and yields an empty string, which is what the refused cases expect.
        const int n = MultiByteToWideChar(c.codePage, 0, c.bytes.data(), int(c.bytes.size()), out, 8);
        EXPECT_EQ(std::u16string(out, size_t(n > 0 ? n : 0)), c.wide) << c.codePage << " " << c.bytes;
    }
    char back[4] = {};
    EXPECT_EQ(WideCharToMultiByte(949, 0, u"\uAC00", 1, back, 4, nullptr, nullptr), 2);
    // With an explicit count of 1 no terminator is part of the result, hence the fixed length of
    // 2.
    EXPECT_EQ(std::string(back, 2), "\xB0\xA1");
}

TEST_F(ImmTest, NoInputMethodUnlessInstalled) {
    EXPECT_EQ(ImmCreateContext(), nullptr);
    Imm_Install(true);
    HIMC context = ImmCreateContext();
    ASSERT_NE(context, nullptr);
    // An arbitrary non-null value serves as the window, which the test uses only as a key for the
    // association.
    HWND window = reinterpret_cast<HWND>(uintptr_t(0x777));
    EXPECT_EQ(ImmAssociateContext(window, context), nullptr);
    EXPECT_EQ(ImmGetContext(window), context);
    // Attaching null detaches, and hands back the context so that it can be destroyed.
    EXPECT_EQ(ImmAssociateContext(window, nullptr), context);
    EXPECT_EQ(ImmGetContext(window), nullptr);
    EXPECT_TRUE(ImmDestroyContext(context));
    EXPECT_FALSE(ImmGetOpenStatus(context));
}

std::vector<UINT> gSeen;
int gDepth;
// For WH_GETMESSAGE the WPARAM is the peek's remove flag and the LPARAM points to the message.
LRESULT Watch(int, WPARAM remove, LPARAM lparam) {
    EXPECT_EQ(remove, WPARAM(PM_REMOVE));
    const MSG* msg = reinterpret_cast<const MSG*>(lparam);
    gSeen.push_back(msg->message);
    // Taking the next message from inside the hook sees it come through again.
    if (msg->message == WM_USER + 1 && gDepth == 0) {
        // Raised during the nested peek, so the hook's own peek can never start another one.
        ++gDepth;
        MSG next;
        EXPECT_TRUE(PeekMessageA(&next, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE));
        --gDepth;
    }
    return CallNextHookEx(nullptr, 0, remove, lparam);
}

TEST_F(ImmTest, AMessageHookSeesWhatItsThreadTakesFromTheQueue) {
    HHOOK hook = SetWindowsHookExA(WH_GETMESSAGE, Watch, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    gSeen.clear();
    PostMessageA(nullptr, WM_USER + 1, 0, 0);
    PostMessageA(nullptr, WM_USER + 2, 0, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));  // a look only
    EXPECT_TRUE(gSeen.empty());
    // One pass takes WM_USER + 1, whose hook call takes WM_USER + 2, so the next peek finds the
    // queue empty. Each message is therefore recorded once, in posting order.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(gSeen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_TRUE(UnhookWindowsHookEx(hook));
    PostMessageA(nullptr, WM_USER + 1, 0, 0);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(gSeen.size(), 2u);
}

}  // namespace imm_test
