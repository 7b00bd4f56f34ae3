#include "port/win/datetime.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>

namespace {
void localNow(struct tm* out, int* ms) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    localtime_r(&t, out);
    if (ms) *ms = int(tv.tv_usec / 1000);
}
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
    std::snprintf(buf, 9, "%02u/%02u/%02u", unsigned(tm.tm_mon + 1) % 100, unsigned(tm.tm_mday) % 100, unsigned(tm.tm_year) % 100);
    return buf;
}

char* _strtime(char* buf) {
    struct tm tm;
    localNow(&tm, nullptr);
    std::snprintf(buf, 9, "%02u:%02u:%02u", unsigned(tm.tm_hour) % 100, unsigned(tm.tm_min) % 100, unsigned(tm.tm_sec) % 100);
    return buf;
}
