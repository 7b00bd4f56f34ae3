// The online-service kit: what the game's online wrappers call to list game servers, to make a
// hosted game visible and to have the service's HTTP work done. Written for this game alone:
//
// - Servers answer UDP queries on their query port. A query is one or more of the words
//   "\basic\", "\info\", "\rules\", "\players\" ("\status\" asks for all four), optionally
//   followed by zero bytes; anything else gets no answer. The answer is the asked replies one
//   after the other ("\key\value" pairs), at most kMaxReply bytes and at most kReplyFactor times
//   the query's length, so a short query cannot make a server send much.
// - A LAN list asks every port of a range at the LAN target (the limited broadcast unless set).
// - An Internet list asks the master service for the servers of a game; hosted games report to
//   it. Both are off until the service's address and the game key are set: without them nothing
//   leaves the machine.
//
// Settings come from the registry key kRegistryKey, every value empty by default.
// Everything runs on the thread that calls it; nothing blocks.
#pragma once

#include <cstdint>

namespace Online {

extern const char* const kRegistryKey;

enum : int {
    kMaxReply = 1400,
    kReplyFactor = 4,
    kQuerySize = 360,  // what our browser sends: 4 x 360 covers a whole reply
};

struct SETTINGS {
    char serviceAddress[256];  // master service host; empty: no Internet lists, no reports
    uint16_t servicePort;
    char lanTarget[64];        // empty: the limited broadcast
    char bindAddress[64];      // empty: every interface
    char gameKey[16];
    char testGameKey[16];
    // The version check and the usage report: the service's ids for the game, the download
    // page's address with %d for the file id, the only host patch addresses may name, and the
    // download service's updater program. All empty: no check, no report.
    char productId[32];
    char distributionId[32];
    char downloadPage[256];
    char downloadHost[128];
    char updaterName[64];
};
// Read from the registry on first use; ReloadSettings reads them again.
const SETTINGS& Settings();
void ReloadSettings();

// Socket start-ups minus clean-ups made by the kit; 0 once everything it opened is closed.
int StartupBalance();

// Where the kit's lines go (the game's network log); null: nowhere.
void SetLogger(void (*log)(const char* text));

// ---- the version check and the usage report --------------------------------------------------
// Requests go to the master service's address and port; their answers arrive in Http_Think.
// Without a service address or a product id they fail to start and nothing leaves the machine.
typedef void (*VersionCallback)(bool available, bool mandatory, const char* versionName, int fileId,
                                const char* downloadUrl, void* instance);
// Starts a version check answered through callback; false when it cannot start.
bool Http_CheckVersion(const char* version, VersionCallback callback, void* instance);
// Sends the usage report (nothing comes back); 0 when it cannot start.
int Http_ReportUsage(int userId, const char* version);
// Takes the answers that have arrived; counts its runs.
void Http_Think();
uint32_t Http_ThinkRuns();

// ---- server list ------------------------------------------------------------------------------
class ServerList;
class Server;

enum : int { LIST_STATECHANGED = 1, LIST_SERVERREPLIED = 2 };
enum : int { LIST_IDLE = 0, LIST_LISTING = 1, LIST_QUERYING = 2 };
enum : int {
    LIST_OK = 0,
    LIST_ERR_BUSY = 1,
    LIST_ERR_ARGUMENT = 2,
    LIST_ERR_NOSERVICE = 3,
    LIST_ERR_NOKEY = 4,
    LIST_ERR_SOCKET = 5,
    LIST_ERR_ADDRESS = 6,
};

typedef void (*ListCallback)(ServerList* list, int message, void* instance, Server* server);

// callbackMode 1: callbacks from List_Think on the calling thread (the only mode).
ServerList* List_Create(const char* gameToList, const char* askingGame, const char* secretKey, int maxConcurrent,
                        ListCallback callback, int callbackMode, void* instance);
void List_Free(ServerList* list);
// Receives replies, sends the next queries, ends timed-out ones and reports.
void List_Think(ServerList* list);
// The master's servers of the game, each then queried in full.
int List_UpdateInternet(ServerList* list, int async, int filter, int queryEach);
// Every port of firstPort..lastPort at the LAN target.
int List_UpdateLan(ServerList* list, int async, int firstPort, int lastPort, int step);
// One server, at its address text and query port.
int List_UpdateServer(ServerList* list, const char* address, int queryPort, int async, int fullQuery);
// Stops the queries under way; the state-change report follows at the next think.
void List_Halt(ServerList* list);
// Forgets every server: their handles are no longer valid.
void List_Clear(ServerList* list);
int List_State(const ServerList* list);
const char* List_ErrorText(const ServerList* list, int code);

const char* Server_Address(const Server* server);
int Server_QueryPort(const Server* server);
int Server_Ping(const Server* server);
const char* Server_String(const Server* server, const char* key, const char* fallback);
int Server_Int(const Server* server, const char* key, int fallback);

// ---- query and reporting of a hosted game -----------------------------------------------------
typedef void (*ReplyCallback)(char* outbuf, int maxlen, void* userdata);

enum : int { REPORT_OK = 0, REPORT_ERR_SOCKET = 1, REPORT_ERR_BIND = 2, REPORT_ERR_ARGUMENT = 3 };

// Binds the first free UDP port of basePort..basePort + 9 (ip null or "": the bind-address
// setting, else every interface). 0 on success.
int Report_Start(const char* ip, int basePort, const char* gameName, const char* secretKey, ReplyCallback basic,
                 ReplyCallback info, ReplyCallback rules, ReplyCallback players, void* userdata);
// The master service host that reports go to; empty: the service-address setting.
void Report_SetMasterName(const char* host);
// Answers the queries that have arrived; with master reports, also reports to the master now and
// then (only with a master host and a game key).
void Report_Process(bool withMasterReports);
// Reports at the next processing rather than at its time.
void Report_StateChanged();
// Tells the master the game is gone.
void Report_Exiting();
void Report_Shutdown();
// The bound query port; 0 when not started.
int Report_Port();

// ---- the master service -------------------------------------------------------------------------
// Keeps the servers that report to it and answers list requests of a known game with its key.
// Run in-process on the loopback address by tests.
class Master {
public:
    Master();
    ~Master();
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    void AddGame(const char* name, const char* key);
    // On 127.0.0.1; port 0: the system picks. False when the socket fails.
    bool Start(uint16_t port);
    uint16_t Port() const { return m_port; }
    // Handles what has arrived.
    void Process();
    void Stop();
    int ServerCount(const char* game) const;
    // The answer to version checks: none, or this patch.
    void SetPatchAnswer(bool available, const char* versionName, int fileId, const char* downloadUrl);
    // Usage reports received (kept here, never passed on).
    int UsageReports() const;

private:
    struct Impl;
    Impl* m_impl;
    uint16_t m_port = 0;
};

}  // namespace Online
