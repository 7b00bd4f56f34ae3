// Local date and time, in the shapes the game prints them.
#pragma once

#include "port/win/win.h"

struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
void GetLocalTime(SYSTEMTIME* time);

// The runtime's "MM/DD/YY" and "HH:MM:SS" (buffers of at least 9 bytes); return the buffer.
char* _strdate(char* buf);
char* _strtime(char* buf);
