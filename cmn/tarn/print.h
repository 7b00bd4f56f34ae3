// Print channels and devices, error reports.
#pragma once

#include <cstdarg>

enum { PRINT_MAX_CHANNELS = 64, PRINT_MAX_DEVICES = 8 };

// Channel numbers as delivered.
enum {
    // The named channels end at 13, well below the limit of 64.
    PRINT_ALL = 0, PRINT_TARN = 1, PRINT_ALERT = 2, PRINT_GENERAL = 3, PRINT_MEMORY = 4,
    PRINT_CONNECTION = 5, PRINT_GRAPHICS = 6, PRINT_FILE = 7, PRINT_INPUT = 8, PRINT_SYSTEM = 9,
    PRINT_3D = 10, PRINT_FONT = 11, PRINT_CODEC = 12, PRINT_MATH = 13,
};

// The channel number comes with the text so that one function can serve several channels; a device
// interested in one must compare it, as the tests' capture function does with 7.
typedef void (*PRINT_DEVICEFUNC)(int channel, const char* text);

void PRINT_init(void);
void PRINT_restore(void);
void PRINT_printf(int channel, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Without a format attribute here, the compiler does not check the arguments against the format as
// it does for PRINT_printf.
void PRINT_vprintf(int channel, const char* format, va_list args);
void PRINT_alert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PRINT_setdevice(int device, const char* name, PRINT_DEVICEFUNC function);
void PRINT_enabledevice(int device, int on);
int PRINT_isdeviceenabled(int device);
void PRINT_setchannelname(int channel, const char* name);
void PRINT_enablechannel(int channel, int on);
int PRINT_ischannelenabled(int channel);
int PRINT_finddevice(const char* name);
int PRINT_findchannel(const char* name);
void PRINT_todevice(int device, int channel, const char* text);

void PRINTFILE_open(const char* filename);
void PRINTFILE_close(void);
void PRINTFILE_print(int channel, const char* text);

// Error reports. SYS_printf always calls the hook as hook("%s", text).
typedef void (*SYS_PRINTHOOK)(const char* format, const char* text);
// Passing the text as an argument to "%s" keeps a percent sign in it from being read as a
// conversion.
extern SYS_PRINTHOOK SYS_printhook;
extern const char* SYS_errorfile;
extern int SYS_errorline;

// Not marked noreturn, unlike SYS_fatal: a replaced hook may return, so callers must cope with
// execution going on.
void SYS_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void SYS_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The delivered hook: a fatal stop.
[[noreturn]] void SYS_fatalhook(const char* format, const char* text);
