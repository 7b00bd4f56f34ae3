// Serial ports in the shape the game calls them. CreateFileA of "com1" .. "com9" opens the host
// path named by the setting TZ2_COM1 .. TZ2_COM9: a terminal device gets its line set by termios
// (raw; speed, data bits, parity and stop bits from SetCommState), a plain file or a pipe takes
// the bytes as they come (a missing file is created and written at its end). Without the setting
// the port does not exist and the open fails. A port is never shared: a second open fails until
// the first handle is closed. WriteFile, FlushFileBuffers and CloseHandle work on port handles.
#pragma once

#include <cstddef>

#include "port/win/file.h"

enum : DWORD { CBR_4800 = 4800, CBR_9600 = 9600, CBR_19200 = 19200, CBR_38400 = 38400 };
enum : BYTE { NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4 };
enum : BYTE { ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2 };
enum : DWORD { DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2 };
enum : DWORD { RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2, RTS_CONTROL_TOGGLE = 3 };

struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
static_assert(sizeof(DCB) == 28);

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
BOOL GetCommState(HANDLE port, DCB* dcb);
// Refuses (ERROR_INVALID_PARAMETER) a speed, byte size, parity or stop-bit code the line cannot take.
BOOL SetCommState(HANDLE port, const DCB* dcb);
BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts);
BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts);

// Tests: while a tap is set, every port opens onto it instead of its setting, and it sees each
// write and flush. Null: back to the settings.
class SerialTap {
public:
    virtual ~SerialTap() = default;
    virtual void Written(const void* bytes, size_t count) = 0;
    virtual void Flushed() {}
};
void Serial_SetTap(SerialTap* tap);

// ---- for port/win's file calls ----------------------------------------------------------------
// True for a port's device name ("com1" .. "com9", any case, with or without "\\.\").
bool Serial_IsPortName(const char* name);
// CreateFileA of a port name.
HANDLE Serial_Open(const char* name, DWORD access, DWORD share, DWORD disposition);
// True when h is an open port handle.
bool Serial_IsPort(HANDLE h);
BOOL Serial_Write(HANDLE port, const void* buffer, DWORD count, DWORD* written);
BOOL Serial_Flush(HANDLE port);
