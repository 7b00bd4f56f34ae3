// The cabinet's LED message sign on a serial port. Every operation writes one frame of the
// sign's protocol and flushes; nothing is read back. While the port is closed every write does
// nothing, so the game runs the same with or without a sign.
//
// Frame: five NULs (sync), SOH, "Z" (every sign type), "00" (broadcast), STX, the command and
// its data, EOT.
#pragma once

#include "port/win/win.h"

class LEDSign {
public:
    // Frames are built in a buffer of this size; longer texts are cut to fit.
    static constexpr int kFrameSize = 2048;

    LEDSign() = default;
    LEDSign(const LEDSign&) = delete;
    LEDSign& operator=(const LEDSign&) = delete;

    virtual ~LEDSign();
    // Opens the port (only "com1" is used) at 9600 baud, 7 data bits, even parity, 2 stop bits.
    // True when a handle was obtained.
    virtual bool Open(const char* portName);
    virtual void Close();
    // Configures the sign's memory and clock and clears text files A..Z.
    virtual void Init();
    // The labels of the text files to show, in order ("E.SL").
    virtual void SetRunSequence(const char* runOrder);
    // Text file label gets display; mode, character set, colour and extra byte go before the text
    // when they are not 0, 0, 0 and -1.
    virtual void WriteTextWithMode(char label, const char* display, int charSet, int colour, int extra, int mode);
    virtual void WriteText(char label, const char* display);
    // A small dots picture of 7 rows and width columns.
    virtual void WriteDotsPicture(char label, int width, const char* image);
    // display's characters without a frame.
    virtual void WriteRaw(const char* display);

    bool IsOpen() const { return m_fileHandle != 0; }

private:
    void Send(const char* bytes, int count);

    HANDLE m_fileHandle = 0;
};

// The one sign, from before main until exit.
extern LEDSign gLEDSign;

// The race's short messages to the sign's text files, named by their one-character labels.
class LEDManShort {
public:
    static void WriteText(const char* file, const char* text);
    // colour is the sign's colour code as text ("1" red); mode the display mode.
    static void WriteTextMode(const char* file, const char* text, int charSet, const char* colour, int extra, int mode);
};
