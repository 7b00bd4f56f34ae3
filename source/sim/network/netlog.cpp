/*
 * Formats network log lines into a fixed buffer, appends them to a file opened on first use, and
 * turns socket error codes and message ids into printable names. NetLog_Printf passes its
 * arguments to NetLog_VPrintf, which hands the finished text to the shared gNetLogFile. The name
 * look-ups scan constant tables and return pointers that the caller must not free.
 */
#include "source/sim/network/netlog.h"

#include <cstring>

#include "port/fs/path.h"
#include "port/win/crt.h"
#include "source/utilities/system_init/systemmanager.h"

NetLogFile gNetLogFile;

namespace {

struct WSA_ERROR_ROW {
    int code;
    const char* name;
    const char* text;
};

// Writes the name once for both strings. The # operator uses the argument's spelling, so the text
// stays "WSAEINTR" even where a header defines that name as a macro. The first row is written out
// because its text differs from its name.
#define WSA_ROW(name, code) {code, #name, #name}
const WSA_ERROR_ROW kWSAErrors[] = {
    {10000, "WSABASEERR", "WSABASEERR - no error"},
    WSA_ROW(WSAEINTR, 10004), WSA_ROW(WSAEBADF, 10009), WSA_ROW(WSAEACCES, 10013), WSA_ROW(WSAEFAULT, 10014),
    WSA_ROW(WSAEINVAL, 10022), WSA_ROW(WSAEMFILE, 10024), WSA_ROW(WSAEWOULDBLOCK, 10035),
    WSA_ROW(WSAEINPROGRESS, 10036), WSA_ROW(WSAEALREADY, 10037), WSA_ROW(WSAENOTSOCK, 10038),
    WSA_ROW(WSAEDESTADDRREQ, 10039), WSA_ROW(WSAEMSGSIZE, 10040), WSA_ROW(WSAEPROTOTYPE, 10041),
    WSA_ROW(WSAENOPROTOOPT, 10042), WSA_ROW(WSAEPROTONOSUPPORT, 10043), WSA_ROW(WSAESOCKTNOSUPPORT, 10044),
    WSA_ROW(WSAEOPNOTSUPP, 10045), WSA_ROW(WSAEPFNOSUPPORT, 10046), WSA_ROW(WSAEAFNOSUPPORT, 10047),
    WSA_ROW(WSAEADDRINUSE, 10048), WSA_ROW(WSAEADDRNOTAVAIL, 10049), WSA_ROW(WSAENETDOWN, 10050),
    WSA_ROW(WSAENETUNREACH, 10051), WSA_ROW(WSAENETRESET, 10052), WSA_ROW(WSAECONNABORTED, 10053),
    WSA_ROW(WSAECONNRESET, 10054), WSA_ROW(WSAENOBUFS, 10055), WSA_ROW(WSAEISCONN, 10056),
    WSA_ROW(WSAENOTCONN, 10057), WSA_ROW(WSAESHUTDOWN, 10058), WSA_ROW(WSAETOOMANYREFS, 10059),
    WSA_ROW(WSAETIMEDOUT, 10060), WSA_ROW(WSAECONNREFUSED, 10061), WSA_ROW(WSAELOOP, 10062),
    WSA_ROW(WSAENAMETOOLONG, 10063), WSA_ROW(WSAEHOSTDOWN, 10064), WSA_ROW(WSAEHOSTUNREACH, 10065),
    WSA_ROW(WSAENOTEMPTY, 10066), WSA_ROW(WSAEPROCLIM, 10067), WSA_ROW(WSAEUSERS, 10068),
    WSA_ROW(WSAEDQUOT, 10069), WSA_ROW(WSAESTALE, 10070), WSA_ROW(WSAEREMOTE, 10071),
    WSA_ROW(WSASYSNOTREADY, 10091), WSA_ROW(WSAVERNOTSUPPORTED, 10092), WSA_ROW(WSANOTINITIALISED, 10093),
};
#undef WSA_ROW
// Catches a row lost or added by accident; a deliberate change to the table has to change this
// number too.
static_assert(sizeof(kWSAErrors) / sizeof(kWSAErrors[0]) == 47);

struct MESSAGE_NAME_ROW {
    int id;
    const char* name;
};

// Each id stands beside its name because the ids have gaps, such as 17, 32 and 41. The look-up
// must compare ids and cannot use one as an index.
#define MSG_ROW(name, id) {id, #name}
const MESSAGE_NAME_ROW kMessageNames[] = {
    MSG_ROW(MSG_NULL, 0), MSG_ROW(MSG_SERVER_GAMEDESCRIPTION, 1), MSG_ROW(MSG_SERVER_GAMEDATA, 2),
    MSG_ROW(MSG_SERVER_CLIENTJOINED, 3), MSG_ROW(MSG_SERVER_CLIENTUPDATE, 4), MSG_ROW(MSG_SERVER_CLIENTREMOVE, 5),
    MSG_ROW(MSG_SERVER_RACERREMOVE, 6), MSG_ROW(MSG_SERVER_RACERUPDATE, 7), MSG_ROW(MSG_SERVER_CONNECTIONCONTROL, 8),
    MSG_ROW(MSG_SERVER_SIGNAL, 9), MSG_ROW(MSG_SERVER_ERROR, 10), MSG_ROW(MSG_SERVER_CARREQUESTDENIED, 11),
    MSG_ROW(MSG_SERVER_CARDATA, 12), MSG_ROW(MSG_SERVER_CHAT, 13), MSG_ROW(MSG_SERVER_CHATTRIGGER, 14),
    MSG_ROW(MSG_SERVER_STATS, 15), MSG_ROW(MSG_SERVER_DISCONNECT, 16),
    // the race's checkpoint messages, which the game sends too
    MSG_ROW(MSG_SERVER_CHECKPOINTUPDATE, 18), MSG_ROW(MSG_CLIENT_CHECKPOINT, 19), MSG_ROW(MSG_CLIENT_CONNECT, 20),
    MSG_ROW(MSG_CLIENT_DISCONNECT, 21), MSG_ROW(MSG_CLIENT_REQUESTDESCRIPTION, 22),
    MSG_ROW(MSG_CLIENT_CLIENTDATAUPDATE, 23), MSG_ROW(MSG_CLIENT_REQUESTCAR, 24), MSG_ROW(MSG_CLIENT_OBSERVE, 25),
    MSG_ROW(MSG_CLIENT_CHAT, 26), MSG_ROW(MSG_CLIENT_CHATTRIGGER, 27), MSG_ROW(MSG_CLIENT_REQUESTCLIENTLIST, 28),
    MSG_ROW(MSG_CLIENT_ADDCONNECTION, 29), MSG_ROW(MSG_CLIENT_GAMESTATE, 30), MSG_ROW(MSG_CLIENT_REQUESTNAME, 31),
    MSG_ROW(MSG_SERVER_LAPKO, 33), MSG_ROW(MSG_LAP_COMPLETED_STATS, 34), MSG_ROW(MSG_DIRECTED_MESSAGE, 35),
    MSG_ROW(MSG_FOCUS, 36), MSG_ROW(MSG_SPAM, 37), MSG_ROW(MSG_DISTANT_SPAM, 38), MSG_ROW(MSG_SPAM_QUANT, 39),
    MSG_ROW(MSG_DISTANT_SPAM_QUANT, 40), MSG_ROW(MSG_PING, 42), MSG_ROW(MSG_PING_REPLY, 43),
    MSG_ROW(MSG_HEARTBEAT, 44), MSG_ROW(MSG_ACK, 45), MSG_ROW(MSG_CLIENT_VOTE, 46), MSG_ROW(MSG_PING_REPORT, 47),
    MSG_ROW(MSG_SERVER_GHOST, 48), MSG_ROW(MSG_CLIENT_GHOST, 49), MSG_ROW(MSG_SERVER_ADDDUMMYCAR, 50),
    MSG_ROW(MSG_SERVER_FORMAT_MSG, 51), MSG_ROW(MSG_SERVER_CHAT_WIDE, 52), MSG_ROW(MSG_CLIENT_CHAT_WIDE, 53),
    MSG_ROW(MSG_DIRECTED_MESSAGE_WIDE, 54), MSG_ROW(MSG_SERVER_RACERESULT_UPDATE, 55),
    MSG_ROW(MSG_SERVER_CHECKPOINTTIMER, 56), MSG_ROW(MSG_MAX, 57),
};
#undef MSG_ROW
const int kMessageNameCount = int(sizeof(kMessageNames) / sizeof(kMessageNames[0]));

// Shared by every thread: a second miss overwrites the first one's text.
char gMissText[64];

}  // namespace

NetLogFile::~NetLogFile() { Close(); }

void NetLogFile::Write(const char* text) {
    // Held across the opening, the write and the flush, so two threads cannot both open the file
    // or mix their texts.
    std::lock_guard<std::mutex> l(m_lock);
    if (!m_file) {
        char path[260];
        // The zero fill supplies the terminator: _snprintf may leave a cut path without one, and
        // it is never given the last byte.
        std::memset(path, 0, sizeof(path));
        // The two parts are joined with nothing between them, so the folder path has to end in its
        // own separator.
        _snprintf(path, sizeof(path) - 1, "%s%s", GetSaveDataPath(), "netlog.txt");
        m_file = Fs_fopen(path, "w");
        if (!m_file) return;
    }
    // The text is already formatted and may hold percent signs, so it goes through "%s" and is not
    // read as a format again.
    std::fprintf(m_file, "%s", text);
    std::fflush(m_file);
}

void NetLogFile::Close() {
    std::lock_guard<std::mutex> l(m_lock);
    if (m_file) std::fclose(m_file);
    // Null makes a second Close harmless, such as the destructor's after an explicit one, and
    // makes the next Write open the file again.
    m_file = nullptr;
}

int NetLog_VPrintf(const char* format, va_list args) {
    char text[1024];
    // A cut text gives a negative result and may lack a terminator, so the last byte is set in
    // either case. A result of 0 to 1023 is a valid index into the 1024 bytes: "abc" returns 3 and
    // ends at text[3], while a 2000-character line keeps its first 1023 characters.
    int result = _vsnprintf(text, 1023, format, args);
    text[1023] = 0;
    if (result >= 0) text[result] = 0;
    gNetLogFile.Write(text);
    return result;
}

int NetLog_Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int result = NetLog_VPrintf(format, args);
    va_end(args);
    return result;
}

const char* GetWSAErrorName(int code) {
    // The table starts at 10000, so smaller codes, zero and negatives included, skip the scan and
    // get the text with the number.
    if (code >= 10000)
        for (const WSA_ERROR_ROW& row : kWSAErrors)
            if (row.code == code) return row.text;
    // Code 10012 has no row and gives "WSA error 10012 not found". Even the longest int fits the
    // 64 bytes. The buffer is shared, so a caller that keeps the text has to copy it.
    _snprintf(gMissText, sizeof(gMissText) - 1, "WSA error %d not found", code);
    gMissText[sizeof(gMissText) - 1] = 0;
    return gMissText;
}

const char* GetMessageName(int id) {
    // Compares ids one by one, so an id in a gap, such as 17, falls through to "unknown". Both
    // results are string constants that stay valid for the whole run.
    for (int i = 0; i < kMessageNameCount; ++i)
        if (kMessageNames[i].id == id) return kMessageNames[i].name;
    return "unknown";
}
