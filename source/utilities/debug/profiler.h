// The game's profiler: named timers in categories, timed by scopes, and its on-screen display.
#pragma once

struct ProfileTimer {
    const char* name;
    int category;
};

enum { PROFILE_CATEGORY_RENDER = 5 };

// Times the enclosed code into the timer.
class ProfileScope {
public:
    explicit ProfileScope(const ProfileTimer* timer);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    const ProfileTimer* m_timer;
};

void Profiler_UpdateDisplay();
void Profiler_DrawDisplay();

// With the option "screenshots" and the key of scan code 25 down, writes the back buffer.
void Screenshot_CheckKey();
