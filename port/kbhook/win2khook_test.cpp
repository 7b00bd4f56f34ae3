/*
 * Drives the keyboard hook the way a game would: load the library by name, look up its exports,
 * install the procedure, hand it the hook handle, then inject keys and read back what was noted.
 * The fixture builds this chain before a test and undoes it afterwards, since a held key or a
 * noted one would otherwise carry over. Press is the round trip from injected strokes to
 * GetValues. The last test needs no fixture and checks only how modules and exports are found by
 * name.
 */
#include "port/kbhook/win2khook.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "port/win/module.h"

namespace win2khook_test {

struct Stroke {
    SDL_Scancode key;
    bool down;
};

struct Told {
    DWORD intercepted, unused, virtualKey, message;
};

class KeyboardHookLibrary : public testing::Test {
protected:
    void SetUp() override {
        Win2kHook_Reset();
        // Module names match without regard to case, so this spelling must find the same library
        // as "Win2kHook.dll".
        module = LoadLibraryA("win2khook.DLL");
        ASSERT_NE(module, nullptr);
        auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(module, "_LowLevelKeyboardProc@12")));
        ASSERT_NE(proc, nullptr);
        hook = SetWindowsHookExA(WH_KEYBOARD_LL, proc, nullptr, 0);
        // The handle exists only once the procedure is installed, so the library is told it
        // second.
        reinterpret_cast<void (*)(HHOOK)>(reinterpret_cast<void (*)()>(GetProcAddress(module, "SetHookHandle")))(hook);
        getValues = reinterpret_cast<decltype(getValues)>(reinterpret_cast<void (*)()>(GetProcAddress(module, "GetValues")));
        ASSERT_NE(getValues, nullptr);
    }
    void TearDown() override {
        // The hook goes first, so the key releases injected below no longer pass through it.
        UnhookWindowsHookEx(hook);
        FreeLibrary(module);
        // Leave no key held for the next test.
        for (SDL_Scancode k : {SDL_SCANCODE_LALT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB, SDL_SCANCODE_ESCAPE,
                               SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI})
            Win_InjectKey(k, false);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Reading takes the note away, so a call without strokes shows whether an earlier Press
    // already consumed it.
    Told Press(const std::vector<Stroke>& strokes) {
        for (const Stroke& s : strokes) Win_InjectKey(s.key, s.down);
        Told t{};
        getValues(&t.intercepted, &t.unused, &t.virtualKey, &t.message);
        return t;
    }

    HMODULE module = nullptr;
    HHOOK hook = nullptr;
    void (*getValues)(DWORD*, DWORD*, DWORD*, DWORD*) = nullptr;
};

TEST_F(KeyboardHookLibrary, NotesTheKeysThatTakeTheFocusOnce) {
    // A held Alt makes Tab's key-down a system one, while Ctrl leaves Esc an ordinary one; hence
    // the two messages.
    struct Case {
        const char* what;
        std::vector<Stroke> strokes;
        DWORD intercepted, virtualKey, message;
    } cases[] = {
        {"Alt-Tab", {{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_TAB, true}}, 1, VK_TAB, WM_SYSKEYDOWN},
        {"Ctrl-Esc", {{SDL_SCANCODE_LCTRL, true}, {SDL_SCANCODE_ESCAPE, true}}, 1, VK_ESCAPE, WM_KEYDOWN},
        {"left Windows key", {{SDL_SCANCODE_LGUI, true}}, 1, VK_LWIN, WM_KEYDOWN},
        {"right Windows key", {{SDL_SCANCODE_RGUI, true}}, 1, VK_RWIN, WM_KEYDOWN},
        {"Tab alone", {{SDL_SCANCODE_TAB, true}}, 0, 0, 0},
        {"Esc after Ctrl went up", {{SDL_SCANCODE_LCTRL, true}, {SDL_SCANCODE_LCTRL, false}, {SDL_SCANCODE_ESCAPE, true}}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Told t = Press(c.strokes);
        EXPECT_EQ(t.intercepted, c.intercepted) << c.what;
        EXPECT_EQ(t.unused, 0u) << c.what;
        if (c.intercepted) {
            EXPECT_EQ(t.virtualKey, c.virtualKey) << c.what;
            EXPECT_EQ(t.message, c.message) << c.what;
        }
        EXPECT_EQ(Press({}).intercepted, 0u) << c.what << ": told twice";
        // Without a new set-up the Ctrl held by one case would still count in the next. The last
        // SetUp is undone by the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(KeyboardHookLibrary, KeysStillReachTheWindow) {
    Press({{SDL_SCANCODE_LALT, true}, {SDL_SCANCODE_TAB, true}});
    MSG msg;
    // Alt's own key-down is queued too, so the whole queue is searched rather than its first
    // message.
    bool tabSeen = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) tabSeen |= msg.message == WM_SYSKEYDOWN && msg.wParam == VK_TAB;
    EXPECT_TRUE(tabSeen);
}

TEST(ModuleExports, ByExactNameOfALoadedModule) {
    HMODULE hook = LoadLibraryA("Win2kHook.dll");
    ASSERT_NE(hook, nullptr);
    EXPECT_NE(GetProcAddress(hook, "GetValues"), nullptr);
    // Export names, unlike module names, are matched with their case.
    EXPECT_EQ(GetProcAddress(hook, "getvalues"), nullptr);
    EXPECT_EQ(GetLastError(), 127u);
    EXPECT_EQ(GetProcAddress(LoadLibraryA("D3D8.DLL"), "GetValues"), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "GetValues"), nullptr);

    // Loading must fail for a listed module even though it loaded a moment ago, and again whatever
    // the case of the name.
    setenv("TZ2_MISSING_MODULES", "d3d8.dll;WIN2KHOOK.DLL", 1);
    EXPECT_EQ(LoadLibraryA("Win2kHook.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);
    unsetenv("TZ2_MISSING_MODULES");
}

}  // namespace win2khook_test
