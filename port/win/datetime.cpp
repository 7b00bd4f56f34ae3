/*
 * Fills the system-time record and the runtime's date and time strings from the local time that
 * one helper fetches from the clock.
 */
#include "port/win/datetime.h"

#include <cstdio>
#include <ctime>

#include "port/win/clock.h"

namespace {
void localNow(struct tm* out, int* ms) { Clock::LocalTime(out, ms); }
}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
    struct tm tm;
    int ms;
    localNow(&tm, &ms);
    time->wYear = WORD(tm.tm_year + 1900);
    time->wMonth = WORD(tm.tm_mon + 1);
    time->wDayOfWeek = WORD(tm.tm_wday);
    time->wDay = WORD(tm.tm_mday);
    time->wHour = WORD(tm.tm_hour);
    time->wMinute = WORD(tm.tm_min);
    time->wSecond = WORD(tm.tm_sec);
    time->wMilliseconds = WORD(ms);
}

char* _strdate(char* buf) {
    struct tm tm;
    localNow(&tm, nullptr);
    // The remainders hold each field to two digits, so eight characters and the terminator fit
    // nine bytes. tm_year counts from 1900: 124 (the year 2024) prints as 24.
    std::snprintf(buf, 9, "%02u/%02u/%02u", unsigned(tm.tm_mon + 1) % 100, unsigned(tm.tm_mday) % 100, unsigned(tm.tm_year) % 100);
    return buf;
}

char* _strtime(char* buf) {
    struct tm tm;
    localNow(&tm, nullptr);
    std::snprintf(buf, 9, "%02u:%02u:%02u", unsigned(tm.tm_hour) % 100, unsigned(tm.tm_min) % 100, unsigned(tm.tm_sec) % 100);
    return buf;
}
