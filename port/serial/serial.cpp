/*
 * Emulates Win32 serial port calls on host file descriptors and termios. Serial_Open claims a port
 * number and builds a SerialPort bound to the current tap or to the host path from the
 * environment; later calls recover that object through portOf. With a terminal behind it, line
 * settings are translated between DCB and termios; otherwise they just stay in the object. gLock
 * guards the claim table and the current tap, and a claim lasts until the SerialPort is destroyed.
 */
#include "port/serial/serial.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "port/win/handle.h"

namespace {

constexpr int kPorts = 9;

// An open port has either a tap, with fd left at -1, or an open fd and no tap. tty gates the
// termios calls made after the open.
struct SerialPort : WinObject {
    int number = 0;  // 1 .. kPorts
    int fd = -1;
    bool tty = false;
    SerialTap* tap = nullptr;
    DCB dcb{};
    COMMTIMEOUTS timeouts{};
    DWORD inQueue = 0, outQueue = 0;
    ~SerialPort() override;
};

std::mutex gLock;
bool gInUse[kPorts + 1];
SerialTap* gTap = nullptr;

// Closes the descriptor before releasing the number, so the next owner cannot overlap with it. It
// takes gLock, so the thread that destroys a port must not already hold it.
SerialPort::~SerialPort() {
    if (fd >= 0) ::close(fd);
    std::lock_guard<std::mutex> hold(gLock);
    gInUse[number] = false;
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

SerialPort* portOf(HANDLE h) {
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return dynamic_cast<SerialPort*>(Win_Object(h));
}

// "com3" -> 3; 0 for anything else.
int portNumber(const char* name) {
    if (!name) return 0;
    if (std::strncmp(name, "\\\\.\\", 4) == 0) name += 4;
    // With the prefix, \\.\COM3 gives 3; com10 is one character too long and com0 is below the
    // range, so both give 0.
    if (std::strlen(name) != 4 || strncasecmp(name, "com", 3) != 0) return 0;
    return (name[3] >= '1' && name[3] <= '9') ? name[3] - '0' : 0;
}

DCB defaultDcb() {
    DCB d{};
    d.DCBlength = sizeof(DCB);
    d.BaudRate = CBR_9600;
    d.fBinary = 1;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    return d;
}

// ---- the line of a terminal device --------------------------------------------------------------
const struct {
    DWORD baud;
    speed_t speed;
} kSpeeds[] = {{110, B110},     {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
               {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},
               {115200, B115200}};

bool speedOf(DWORD baud, speed_t* speed) {
    for (const auto& s : kSpeeds)
        if (s.baud == baud) {
            *speed = s.speed;
            return true;
        }
    return false;
}

// 0 means the speed is not in the table; termiosToLine then keeps the baud rate it had.
DWORD baudOf(speed_t speed) {
    for (const auto& s : kSpeeds)
        if (s.speed == speed) return s.baud;
    return 0;
}

// Must pass before lineToTermios gets a caller's DCB: ByteSize - 5 indexes four entries there, so
// 4 or 9 would fall outside.
bool validLine(const DCB& d) {
    speed_t speed;
    return speedOf(d.BaudRate, &speed) && d.ByteSize >= 5 && d.ByteSize <= 8 && d.Parity <= SPACEPARITY &&
           d.StopBits <= TWOSTOPBITS;
}

// Leaves the output and local flags alone, so the raw mode from attachHost survives later changes.
// Old bits are cleared before new ones are or-ed in: 7 data bits, even parity and 2 stop bits give
// CS7, PARENB and CSTOPB, with PARODD left clear.
void lineToTermios(const DCB& d, struct termios* t) {
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    speed_t speed = B9600;
    speedOf(d.BaudRate, &speed);
    cfsetispeed(t, speed);
    cfsetospeed(t, speed);
    t->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t->c_cflag |= kSizes[d.ByteSize - 5] | CLOCAL | CREAD;
    if (d.Parity != NOPARITY) t->c_cflag |= PARENB;
    if (d.Parity == ODDPARITY || d.Parity == MARKPARITY) t->c_cflag |= PARODD;
    // CMSPAR fixes the parity bit: mark with PARODD, space without.
    if (d.Parity == MARKPARITY || d.Parity == SPACEPARITY) t->c_cflag |= CMSPAR;
    // ONE5STOPBITS also sets CSTOPB, so a terminal reports it back as TWOSTOPBITS.
    if (d.StopBits != ONESTOPBIT) t->c_cflag |= CSTOPB;
    if (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE) t->c_cflag |= CRTSCTS;
    t->c_iflag &= ~(INPCK | IXON | IXOFF);
    if (d.fParity) t->c_iflag |= INPCK;
    if (d.fOutX) t->c_iflag |= IXON;
    if (d.fInX) t->c_iflag |= IXOFF;
}

void termiosToLine(const struct termios& t, DCB* d) {
    if (DWORD baud = baudOf(cfgetospeed(&t))) d->BaudRate = baud;
    switch (t.c_cflag & CSIZE) {
        case CS5: d->ByteSize = 5; break;
        case CS6: d->ByteSize = 6; break;
        case CS7: d->ByteSize = 7; break;
        default: d->ByteSize = 8; break;
    }
    if (!(t.c_cflag & PARENB)) d->Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR) d->Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else d->Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    d->StopBits = (t.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
    d->fParity = (t.c_iflag & INPCK) ? 1 : 0;
    d->fOutxCtsFlow = (t.c_cflag & CRTSCTS) ? 1 : 0;
    d->fOutX = (t.c_iflag & IXON) ? 1 : 0;
    d->fInX = (t.c_iflag & IXOFF) ? 1 : 0;
}

// Opens the host path of a port: non-blocking, so neither a pipe without a reader nor a line
// without carrier can hang the game; blocking again once open.
int openHost(const char* path, bool read) {
    struct stat st;
    int flags = (read ? O_RDWR : O_WRONLY) | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    // Creating and appending are for a missing path or a plain file; a device or pipe is opened as
    // it stands.
    if (::stat(path, &st) != 0 || S_ISREG(st.st_mode)) flags |= O_CREAT | O_APPEND;
    int fd = ::open(path, flags, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool attachHost(SerialPort* p) {
    char setting[] = "TZ2_COM0";
    setting[7] = char('0' + p->number);
    const char* path = std::getenv(setting);
    if (!path || !*path) return false;
    p->fd = openHost(path, false);
    if (p->fd < 0) return false;
    struct termios t;
    p->tty = ::isatty(p->fd) && ::tcgetattr(p->fd, &t) == 0;
    // cfmakeraw resets the line to 8 bits without parity, so the port's own settings must be
    // applied after it.
    if (p->tty) {
        cfmakeraw(&t);
        lineToTermios(p->dcb, &t);
        ::tcsetattr(p->fd, TCSANOW, &t);
    }
    return true;
}

}  // namespace

bool Serial_IsPortName(const char* name) { return portNumber(name) != 0; }

HANDLE Serial_Open(const char* name, DWORD access, DWORD share, DWORD disposition) {
    int number = portNumber(name);
    if (!number || disposition != OPEN_EXISTING || share != 0) {
        SetLastError(number ? ERROR_INVALID_PARAMETER : ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // The lock ends with this block: if attachHost fails, deleting p takes gLock again in the
    // destructor. The slot is marked before the host is opened, so two threads cannot both get the
    // port.
    SerialTap* tap;
    {
        std::lock_guard<std::mutex> hold(gLock);
        if (gInUse[number]) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        gInUse[number] = true;
        tap = gTap;
    }
    auto* p = new SerialPort;
    // Set before attachHost, which builds the setting's name from it; the destructor also needs it
    // to free the right slot.
    p->number = number;
    p->dcb = defaultDcb();
    p->tap = tap;
    if (!tap && !attachHost(p)) {
        delete p;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    (void)access;  // ports are only written: ReadFile refuses a port handle
    SetLastError(ERROR_SUCCESS);
    return p;
}

bool Serial_IsPort(HANDLE h) { return portOf(h) != nullptr; }

// write may take fewer bytes than asked, so the loop goes on from done: if 4 of 10 go out, the
// next call offers 6 from offset 4. An interrupted call is repeated; on another error written
// holds the bytes already sent.
BOOL Serial_Write(HANDLE port, const void* buffer, DWORD count, DWORD* written) {
    SerialPort* p = portOf(port);
    if (written) *written = 0;
    if (!p) return fail(ERROR_INVALID_HANDLE);
    if (p->tap) {
        p->tap->Written(buffer, count);
        if (written) *written = count;
        return TRUE;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(p->fd, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = DWORD(done);
            return fail(ERROR_WRITE_FAULT);
        }
        done += size_t(n);
    }
    if (written) *written = DWORD(done);
    return TRUE;
}

BOOL Serial_Flush(HANDLE port) {
    SerialPort* p = portOf(port);
    if (!p) return fail(ERROR_INVALID_HANDLE);
    if (p->tap) p->tap->Flushed();
    else if (p->tty) ::tcdrain(p->fd);
    return TRUE;
}

// A port takes the tap when it opens, so a change affects later opens, and the tap must outlive
// the ports using it.
void Serial_SetTap(SerialTap* tap) {
    std::lock_guard<std::mutex> hold(gLock);
    gTap = tap;
}

BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue) {
    SerialPort* p = portOf(port);
    if (!p) return fail(ERROR_INVALID_HANDLE);
    p->inQueue = inQueue;
    p->outQueue = outQueue;
    return TRUE;
}

// For a terminal the line is read back from the device, so the caller sees what the driver
// accepted; if that fails, the stored state is given.
BOOL GetCommState(HANDLE port, DCB* dcb) {
    SerialPort* p = portOf(port);
    if (!p) return fail(ERROR_INVALID_HANDLE);
    if (!dcb) return fail(ERROR_INVALID_PARAMETER);
    struct termios t;
    if (p->tty && ::tcgetattr(p->fd, &t) == 0) termiosToLine(t, &p->dcb);
    *dcb = p->dcb;
    return TRUE;
}

// The stored copy changes last, so a refused request leaves it as it was.
BOOL SetCommState(HANDLE port, const DCB* dcb) {
    SerialPort* p = portOf(port);
    if (!p) return fail(ERROR_INVALID_HANDLE);
    if (!dcb || !validLine(*dcb)) return fail(ERROR_INVALID_PARAMETER);
    if (p->tty) {
        struct termios t;
        if (::tcgetattr(p->fd, &t) != 0) return fail(ERROR_WRITE_FAULT);
        lineToTermios(*dcb, &t);
        if (::tcsetattr(p->fd, TCSANOW, &t) != 0) return fail(ERROR_INVALID_PARAMETER);
    }
    p->dcb = *dcb;
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE port, COMMTIMEOUTS* timeouts) {
    SerialPort* p = portOf(port);
    if (!p) return fail(ERROR_INVALID_HANDLE);
    if (!timeouts) return fail(ERROR_INVALID_PARAMETER);
    *timeouts = p->timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, const COMMTIMEOUTS* timeouts) {
    SerialPort* p = portOf(port);
    if (!p) return fail(ERROR_INVALID_HANDLE);
    if (!timeouts) return fail(ERROR_INVALID_PARAMETER);
    p->timeouts = *timeouts;
    return TRUE;
}
