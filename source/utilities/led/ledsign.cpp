/*
 * Turns texts, pictures and settings into byte frames and writes them to a serial port. An
 * operation fills a local Frame with Head, its data and End, then hands the bytes to Send, which
 * needs the handle stored by Open; a zero handle means closed. Init comes after Open and before
 * other writes, since it lays out the sign's memory and empties the text files. LEDManShort
 * forwards to the global sign, taking labels and colours as strings.
 */
#include "source/utilities/led/ledsign.h"

#include <cstdio>

#include "port/serial/serial.h"
#include "port/win/datetime.h"
#include "source/utilities/debug/ssassert.h"

LEDSign gLEDSign;

namespace {

constexpr char kSOH = 0x01;
constexpr char kSTX = 0x02;
constexpr char kEOT = 0x04;
constexpr char kESC = 0x1B;
constexpr char kCallString = 0x14;  // what '^' stands for in a text
constexpr char kCharSetCode = 0x1A;
constexpr char kColourCode = 0x1C;

// A frame in a fixed buffer. One byte always stays free for the closing EOT, so an overlong
// text is cut rather than written past the end.
class Frame {
public:
    void Put(char c) {
        // Bytes past 2047 are dropped silently, which leaves index 2047 for End.
        if (m_length < LEDSign::kFrameSize - 1) m_bytes[m_length++] = c;
    }
    void Put(const char* s) {
        while (*s) Put(*s++);
    }
    void PutText(const char* s) {
        for (; *s; ++s) Put(*s == '^' ? kCallString : *s);
    }
    void Head(const char* command) {
        // The NULs go in one at a time through the char overload; the string overload would stop
        // at the first.
        for (int i = 0; i < 5; ++i) Put('\0');
        Put(kSOH);
        Put("Z00");
        Put(kSTX);
        Put(command);
    }
    // There is no bounds check here: End relies on the byte Put keeps free, so it may be called
    // once per frame.
    void End() { m_bytes[m_length++] = kEOT; }
    void Clear() { m_length = 0; }
    const char* Bytes() const { return m_bytes; }
    int Length() const { return m_length; }

private:
    char m_bytes[LEDSign::kFrameSize];
    int m_length = 0;
};

// The sign's memory: 25 text files, nine dots pictures in three widths, and file Z.
void PutMemoryConfiguration(Frame& f) {
    for (char label = 'A'; label <= 'Y'; ++label) {
        f.Put(label);
        f.Put("AL0200FF00");
    }
    static const char* const kPictures[] = {"DL0750FF00", "DL0728FF00", "DL0707FF00"};
    for (char label = '1'; label <= '9'; ++label) {
        f.Put(label);
        // Integer division groups the labels in threes: '5' gives 4 / 3 = 1, the second entry.
        f.Put(kPictures[(label - '1') / 3]);
    }
    f.Put("ZAL0000FF00");
}

// Modes 117..127 are "n" and one of these.
constexpr char kSpecialModes[] = "0123456BXYZ";

void PutMode(Frame& f, int mode) {
    f.Put(kESC);
    f.Put(' ');  // the middle line
    // Modes below 117 are sent as their own character, so 'a' (97) goes out as "a". Mode 120
    // becomes "n" and kSpecialModes[3], "n3"; above 127 the "n" stands alone.
    if (mode < 117) {
        f.Put(char(mode));
        return;
    }
    f.Put('n');
    if (mode <= 127) f.Put(kSpecialModes[mode - 117]);
}

}  // namespace

LEDSign::~LEDSign() { Close(); }

bool LEDSign::Open(const char* portName) {
    // Reopening releases the earlier handle first. If the new open then fails, the sign stays
    // closed.
    Close();
    HANDLE h = CreateFileA(portName, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The failure value is not zero, so it must not reach m_fileHandle, where IsOpen and Send
    // would take it for an open port.
    if (h == INVALID_HANDLE_VALUE) return false;
    m_fileHandle = h;
    SetupComm(h, 1050, 1050);
    DCB dcb;
    // Reading the current state first keeps the driver's values for the fields not set below.
    GetCommState(h, &dcb);
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.fBinary = 1;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = 0;
    SetCommState(h, &dcb);
    COMMTIMEOUTS timeouts;
    GetCommTimeouts(h, &timeouts);
    SetCommTimeouts(h, &timeouts);
    return true;
}

void LEDSign::Close() {
    if (m_fileHandle) CloseHandle(m_fileHandle);
    // Zero marks the port closed, which makes a second Close, or the destructor after Close, do
    // nothing.
    m_fileHandle = 0;
}

// Write errors are not checked: a sign that stops listening must not stop the game.
void LEDSign::Send(const char* bytes, int count) {
    if (!m_fileHandle) return;
    DWORD written;
    WriteFile(m_fileHandle, bytes, DWORD(count), &written, nullptr);
    FlushFileBuffers(m_fileHandle);
}

void LEDSign::Init() {
    SSASSERT(m_fileHandle != 0, "LED sign not open");
    // Tested again because execution can continue past a failed SSASSERT.
    if (!m_fileHandle) return;
    Frame f;
    f.Head("E4");
    f.End();
    Send(f.Bytes(), f.Length());

    f.Clear();
    f.Head("E$");
    PutMemoryConfiguration(f);
    f.End();
    Send(f.Bytes(), f.Length());
    // The sign gets 100 ms to take in its new memory layout before the next command.
    Sleep(100);

    SYSTEMTIME now;
    GetLocalTime(&now);
    char clock[8];
    // The remainders hold each number to two digits, so the text is four characters and a
    // terminator: 9:05 gives "0905".
    std::snprintf(clock, sizeof clock, "%02d%02d", now.wHour % 100, now.wMinute % 100);
    f.Clear();
    f.Head("E ");
    f.Put(clock);
    f.End();
    Send(f.Bytes(), f.Length());

    for (char label = 'A'; label <= 'Z'; ++label) WriteText(label, "");
}

void LEDSign::SetRunSequence(const char* runOrder) {
    SSASSERT(runOrder != NULL, "no runOrder");
    if (!runOrder || !m_fileHandle) return;
    Frame f;
    f.Head("E.SL");
    f.Put(runOrder);
    f.End();
    Send(f.Bytes(), f.Length());
}

void LEDSign::WriteTextWithMode(char label, const char* display, int charSet, int colour, int extra, int mode) {
    SSASSERT(display != NULL, "no display");
    if (!display || !m_fileHandle) return;
    Frame f;
    f.Head("A");
    f.Put(label);
    // The order is fixed: mode, character set, colour, extra byte, then the text they apply to.
    if (mode != 0) PutMode(f, mode);
    if (charSet != 0) {
        f.Put(kCharSetCode);
        f.Put(char(charSet));
    }
    if (colour != 0) {
        f.Put(kColourCode);
        f.Put(char(colour));
    }
    // The marker for "none" is -1 rather than 0, so a zero byte can still be sent.
    if (extra != -1) f.Put(char(extra));
    f.PutText(display);
    f.End();
    Send(f.Bytes(), f.Length());
}

void LEDSign::WriteText(char label, const char* display) { WriteTextWithMode(label, display, 0, 0, -1, 0); }

// The sign needs a moment between a picture's head and its rows.
void LEDSign::WriteDotsPicture(char label, int width, const char* image) {
    SSASSERT(image != NULL, "no image");
    if (!image || !m_fileHandle) return;
    char size[8];
    // The mask keeps the width to two hex digits: 42 gives "072A", while 256 would wrap to "0700".
    std::snprintf(size, sizeof size, "07%02X", unsigned(width) & 0xFF);
    Frame f;
    f.Head("I");
    f.Put(label);
    f.Put(size);
    // Sent without End: the frame stays open across the pause, and the rows below continue it,
    // which is why they get no Head of their own.
    Send(f.Bytes(), f.Length());
    Sleep(100);
    f.Clear();
    f.Put(image);
    f.End();
    Send(f.Bytes(), f.Length());
}

void LEDSign::WriteRaw(const char* display) {
    SSASSERT(display != NULL, "no display");
    if (!display || !m_fileHandle) return;
    Frame f;
    // There is no Head or End, but '^' is still translated and the text is still cut at 2047
    // bytes.
    f.PutText(display);
    Send(f.Bytes(), f.Length());
}

void LEDManShort::WriteText(const char* file, const char* text) {
    if (!file || !*file) return;
    gLEDSign.WriteText(file[0], text);
}

void LEDManShort::WriteTextMode(const char* file, const char* text, int charSet, const char* colour, int extra,
                                int mode) {
    if (!file || !*file) return;
    // A null or empty colour becomes 0, which leaves the colour code out; "1" passes the character
    // '1', not the number 1.
    gLEDSign.WriteTextWithMode(file[0], text, charSet, colour && *colour ? colour[0] : 0, extra, mode);
}
