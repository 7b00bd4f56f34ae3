// The network code's own log, "netlog.txt" in the save-data folder (started afresh by the
// first line of each run, every line flushed at once), and the names that its lines print for
// socket errors and message ids.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>

class NetLogFile {
public:
    ~NetLogFile();
    // Appends one ready-made text, opening the file first when needed. A file that cannot be
    // opened drops the text; the next text tries again.
    void Write(const char* text);
    // Tests: closes the file, so the next line starts a new one.
    void Close();

private:
    std::mutex m_lock;  // two threads may write the first line together
    FILE* m_file = nullptr;
};

extern NetLogFile gNetLogFile;

// printf-style; at most 1,023 characters. Returns what the formatting returned: the length,
// or a negative value when the text was cut.
int NetLog_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int NetLog_VPrintf(const char* format, va_list args);

// "WSAEWOULDBLOCK" for 10035; a code without a row gives "WSA error %d not found".
const char* GetWSAErrorName(int code);
// "MSG_SPAM" for 37; an id without a row gives "unknown".
const char* GetMessageName(int id);
