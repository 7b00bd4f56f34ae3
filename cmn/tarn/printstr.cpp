// Formats text printed on a numbered channel and hands it to every enabled device that has a
// function: console, debugger, log file or one set by the caller. The table calls and printing run
// PRINT_init on first use. Changes to a name or an enable flag end by applying PRINT_CHANNEL or
// PRINT_DEVICE again, which gives the environment the last word. Error reports take a separate
// path: SYS_printf formats them for a replaceable hook, and the default hook prints them on
// channel 2 and exits.
#define TARN_ASSERT_FILE "cmn\\printstr"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/fs/path.h"
#include "port/win/crt.h"
#include "port/win/win.h"

namespace {

// The enabled bit is 1, so masking a channel's flags with it gives the 0 or 1 that
// PRINT_ischannelenabled returns.
enum { CHANNEL_ENABLED = 1, CHANNEL_LIBRARY = 2 };
enum { DEBUG_LINE_SIZE = 1024 };

// The name pointer is kept, not the text, so the string must outlive its use here. A channel with
// a null name cannot be found by name but still works by number.
struct Channel {
    const char* name;
    unsigned flags;
};

struct Device {
    const char* name;
    PRINT_DEVICEFUNC function;
    unsigned flags;
};

void consoleDevice(int, const char* text);
void debuggerDevice(int, const char* text);

// The position is the channel number. Code below relies on 0 meaning every channel, 1 the library
// group and 2 the alerts, so entries must not be reordered.
Channel gChannels[PRINT_MAX_CHANNELS] = {
    {"all", CHANNEL_LIBRARY},        {"tarn", CHANNEL_LIBRARY},     {"alert", CHANNEL_LIBRARY | CHANNEL_ENABLED},
    {"general", CHANNEL_LIBRARY},    {"memory", CHANNEL_LIBRARY},   {"connection", CHANNEL_LIBRARY},
    {"graphics", CHANNEL_LIBRARY},   {"file", CHANNEL_LIBRARY},     {"input", CHANNEL_LIBRARY},
    {"system", CHANNEL_LIBRARY},     {"3d", CHANNEL_LIBRARY},       {"font", CHANNEL_LIBRARY},
    {"codec", CHANNEL_LIBRARY},      {"math", CHANNEL_LIBRARY},
};

// Slot 0 has no name, so name searches skip it. PRINT_init keeps the functions of slots 1 to 3 and
// clears those from 4 up; PRINTFILE_open depends on the log being slot 3.
Device gDevices[PRINT_MAX_DEVICES] = {
    {nullptr, nullptr, 0},
    {"console", consoleDevice, 1},
    {"debugger", debuggerDevice, 1},
    {"file log", PRINTFILE_print, 0},
};

bool gInitialised;

std::mutex gDebugLock;
char gDebugLine[DEBUG_LINE_SIZE];
// Characters waiting in gDebugLine, not counting a terminator; guarded by gDebugLock.
size_t gDebugUsed;

FILE* gPrintFile;
char gPrintFileName[256];

void consoleDevice(int, const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// Collects text until a newline arrives, then hands the whole line to the debugger. Printing
// threads share the buffer, so it is locked; a line longer than the buffer goes out in pieces.
void debuggerDevice(int, const char* text) {
    std::lock_guard<std::mutex> l(gDebugLock);
    bool newline = false;
    for (const char* p = text; *p; ++p) {
        // One byte is kept for the terminator, so a piece holds at most 1023 characters.
        if (gDebugUsed + 1 >= sizeof(gDebugLine)) {
            gDebugLine[gDebugUsed] = 0;
            OutputDebugStringA(gDebugLine);
            gDebugUsed = 0;
        }
        gDebugLine[gDebugUsed++] = *p;
        if (*p == '\n') newline = true;
    }
    // The flush comes after the whole text: "a\nb" goes out as one string, while "a" alone waits
    // for a later call to bring a newline.
    if (newline) {
        gDebugLine[gDebugUsed] = 0;
        OutputDebugStringA(gDebugLine);
        gDebugUsed = 0;
    }
}

void ensureInit() {
    if (!gInitialised) PRINT_init();
}

// Leading characters on which the two names agree, letters A-Z folded to lower case.
int matchCount(const char* want, const char* have) {
    int n = 0;
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    while (want[n] && have[n] && fold(want[n]) == fold(have[n])) ++n;
    return n;
}

template <typename T, int N>
int findBest(T (&table)[N], const char* name) {
    // Only a strictly longer match replaces the best, so ties go to the lower index and a name
    // sharing no first letter gives -1. "fix" agrees with "file" on two letters and with "font" on
    // one, so it finds channel 7.
    int best = -1, bestCount = 0;
    for (int i = 0; i < N; ++i) {
        if (!table[i].name) continue;
        int c = matchCount(name, table[i].name);
        if (c > bestCount) {
            bestCount = c;
            best = i;
        }
    }
    return best;
}

void setChannels(int channel, int on) {
    unsigned bit = on ? CHANNEL_ENABLED : 0;
    for (int i = 0; i < PRINT_MAX_CHANNELS; ++i) {
        // Only the enabled bit changes: library flags of 2 become 3 when switched on and return to
        // 2 when switched off.
        if (channel == 0 || (channel == 1 && (gChannels[i].flags & CHANNEL_LIBRARY)) || i == channel)
            gChannels[i].flags = (gChannels[i].flags & ~CHANNEL_ENABLED) | bit;
    }
}

// Applies PRINT_CHANNEL or PRINT_DEVICE: tokens naming entries to enable, or with '-' (or '!'
// for channels) to disable.
void applyEnvironment(bool channels) {
    const char* value = std::getenv(channels ? "PRINT_CHANNEL" : "PRINT_DEVICE");
    if (!value) return;
    // strtok_r writes into its input, so it works on a copy; a value beyond 255 characters is cut.
    char buf[256];
    size_t n = 0;
    for (; value[n] && n < sizeof(buf) - 1; ++n) {
        char c = value[n];
        buf[n] = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    }
    buf[n] = 0;
    const char* seps = channels ? " ,;" : " ,";
    char* save = nullptr;
    for (char* tok = strtok_r(buf, seps, &save); tok; tok = strtok_r(nullptr, seps, &save)) {
        int on = 1;
        // The sign is stepped over before the search. A sign on its own leaves an empty name,
        // which matches nothing.
        if (*tok == '-' || (channels && *tok == '!')) {
            on = 0;
            ++tok;
        }
        if (channels) {
            int c = findBest(gChannels, tok);
            // Calls setChannels directly, because PRINT_enablechannel would apply the environment
            // again and recurse without end.
            if (c >= 0) setChannels(c, on);
        } else {
            int d = findBest(gDevices, tok);
            if (d >= 0) gDevices[d].flags = (gDevices[d].flags & ~1u) | unsigned(on);
        }
    }
}

// The assert reports a bad number, but execution may continue after it, so callers also test the
// result before indexing the table.
bool channelOk(int channel) {
    bool ok = channel >= 0 && channel < PRINT_MAX_CHANNELS;
    TARN_ASSERT((channel >= 0) && (channel < PRINT_MAX_CHANNELS));
    return ok;
}

bool deviceOk(int device) {
    bool ok = device >= 0 && device < PRINT_MAX_DEVICES;
    TARN_ASSERT((device >= 0) && (device < PRINT_MAX_DEVICES));
    return ok;
}

}  // namespace

void PRINT_init(void) {
    if (gInitialised) return;
    // Set before the enable calls below, which go through ensureInit and would otherwise enter
    // this function again.
    gInitialised = true;
    for (auto& d : gDevices) d.flags &= ~1u;
    for (auto& c : gChannels) c.flags &= ~unsigned(CHANNEL_ENABLED);
    for (int i = 4; i < PRINT_MAX_DEVICES; ++i) gDevices[i].name = nullptr, gDevices[i].function = nullptr;
    for (int i = 14; i < PRINT_MAX_CHANNELS; ++i) gChannels[i].name = nullptr, gChannels[i].flags &= ~unsigned(CHANNEL_LIBRARY);
    // Using the public calls here also applies the environment, so PRINT_CHANNEL can switch even
    // the alerts off.
    PRINT_enablechannel(2, 1);
    PRINT_enabledevice(1, 1);
}

// Only clears the flag; the tables keep their contents until the next call that initialises.
void PRINT_restore(void) { gInitialised = false; }

// The channel is tested before formatting, so a disabled channel never touches its arguments. The
// text is formatted once and cut at 8191 characters, and the devices share it.
void PRINT_vprintf(int channel, const char* format, va_list args) {
    ensureInit();
    if (!channelOk(channel)) return;
    if (!(gChannels[channel].flags & CHANNEL_ENABLED)) return;
    char text[8192];
    Crt_FormatTruncV(text, sizeof(text), format, args);
    for (auto& d : gDevices)
        if ((d.flags & 1) && d.function) d.function(channel, text);
}

void PRINT_printf(int channel, const char* format, ...) {
    va_list a;
    va_start(a, format);
    PRINT_vprintf(channel, format, a);
    va_end(a);
}

void PRINT_alert(const char* format, ...) {
    va_list a;
    va_start(a, format);
    PRINT_vprintf(2, format, a);
    va_end(a);
}

void PRINT_setdevice(int device, const char* name, PRINT_DEVICEFUNC function) {
    ensureInit();
    if (!deviceOk(device)) return;
    gDevices[device].name = name;
    gDevices[device].function = function;
    // The new name may match a token in PRINT_DEVICE that found nothing, or something else,
    // before.
    applyEnvironment(false);
}

void PRINT_enabledevice(int device, int on) {
    ensureInit();
    if (!deviceOk(device)) return;
    if (!gDevices[device].function) return;
    gDevices[device].flags = (gDevices[device].flags & ~1u) | unsigned(on & 1);
    applyEnvironment(false);
}

int PRINT_isdeviceenabled(int device) {
    ensureInit();
    if (!deviceOk(device)) return 0;
    return int(gDevices[device].flags & 1);
}

void PRINT_setchannelname(int channel, const char* name) {
    ensureInit();
    if (!channelOk(channel)) return;
    gChannels[channel].name = name;
    applyEnvironment(true);
}

void PRINT_enablechannel(int channel, int on) {
    ensureInit();
    if (!channelOk(channel)) return;
    setChannels(channel, on);
    applyEnvironment(true);
}

int PRINT_ischannelenabled(int channel) {
    ensureInit();
    if (!channelOk(channel)) return 0;
    return int(gChannels[channel].flags & CHANNEL_ENABLED);
}

int PRINT_finddevice(const char* name) {
    ensureInit();
    TARN_ASSERT(name != NULL);
    return name ? findBest(gDevices, name) : -1;
}

int PRINT_findchannel(const char* name) {
    ensureInit();
    TARN_ASSERT(name != NULL);
    return name ? findBest(gChannels, name) : -1;
}

// Ignores the enabled state of both the device and the channel.
void PRINT_todevice(int device, int channel, const char* text) {
    ensureInit();
    if (!deviceOk(device)) return;
    if (gDevices[device].function) gDevices[device].function(channel, text);
}

void PRINTFILE_open(const char* filename) {
    ensureInit();
    Crt_FormatTrunc(gPrintFileName, sizeof(gPrintFileName), "%s", filename ? filename : "");
    // Opened before the old log is closed, so a failed open leaves the current log running.
    FILE* f = Fs_fopen(gPrintFileName, "w+b");
    if (!f) {
        char msg[300];
        Crt_FormatTrunc(msg, sizeof(msg), "Failed to open %s for writing.\n", gPrintFileName);
        OutputDebugStringA(msg);
        return;
    }
    if (gPrintFile) std::fclose(gPrintFile);
    gPrintFile = f;
    // Sets the flag directly, without applying PRINT_DEVICE, so "-file" there does not stop this
    // open.
    gDevices[3].flags |= 1;
    SYS_addexitfunc(PRINTFILE_close);
}

void PRINTFILE_close(void) {
    if (gPrintFile) {
        std::fclose(gPrintFile);
        gPrintFile = nullptr;
    }
    gDevices[3].flags &= ~1u;
}

void PRINTFILE_print(int, const char* text) {
    if (!gPrintFile) return;
    // Flushes after each text so that little is lost if the program dies. A failure goes straight
    // to the debugger, since printing it would lead back to this device.
    size_t n = std::strlen(text);
    if (std::fwrite(text, 1, n, gPrintFile) != n || std::fflush(gPrintFile) != 0)
        OutputDebugStringA("PRINTFILE_print: write failed.\n");
}

// ---- error reports --------------------------------------------------------------------------

SYS_PRINTHOOK SYS_printhook = SYS_fatalhook;
const char* SYS_errorfile;
int SYS_errorline;

void SYS_printf(const char* format, ...) {
    char text[512];
    va_list a;
    va_start(a, format);
    Crt_FormatTruncV(text, sizeof(text), format ? format : "", a);
    va_end(a);
    // The finished text travels as an argument to "%s", so a percent sign inside it is not
    // formatted again.
    SYS_printhook("%s", text);
}

void SYS_fatal(const char* format, ...) {
    char text[512];
    va_list a;
    va_start(a, format);
    Crt_FormatTruncV(text, sizeof(text), format ? format : "", a);
    va_end(a);
    PRINT_printf(2, "ERROR: %s", text);
    // The location is printed only when SYS_errorfile has been set.
    if (SYS_errorfile) PRINT_printf(2, "FILE %s LINE %d\n", SYS_errorfile, SYS_errorline);
    SYS_exit();
}

void SYS_fatalhook(const char* format, const char* text) { SYS_fatal(format, text); }
