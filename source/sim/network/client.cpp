/*
 * Runs one player's side of a network game: joining a host, asking for a car, keeping the
 * connection alive and sending messages. m_state steers it: Join tries until the state is loading,
 * Update turns loading into observing, and a car request makes the client a racer whose car state
 * goes out from Update. Work that belongs to the main thread is queued and run by Update, or by
 * Join while it holds that thread. Short shared values are read with load(), while names, the
 * password and the car slot are copied under m_lock. Messages to the host leave through Send.
 */
#include "source/sim/network/client.h"
#include "cmn/tarn/sys.h"

#include <cstdio>
#include <cstdlib>

#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/threads.h"
#include "port/fs/path.h"
#include "port/win/datetime.h"
#include "port/win/process.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/network/carbitstream.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/server.h"
#include "source/sim/network/nettap.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "source/game_objects/fe/launcher.h"

// ---- launcher records -------------------------------------------------------------------------

const LauncherStatusRecord kLauncherJoined(0xD9000106u, 0xD1000200u, 1);
const LauncherStatusRecord kLauncherJoinFailed(0xD900010Cu, 0xD1ED00CBu, 1);

namespace {

// A launcher record, named in the network log, from the game's main window.
void SendLauncher(const LauncherStatusRecord& record) {
    NetLog_Printf("launcher record %08X\n", record.m_id);
    record.Send(getmainwindow());
}

// The car slot's transmission word says 1 for automatic (the player set-up's flag says 0).
enum { kSlotAutomatic = 1 };

enum { kLeaveRaceEvent = 110, kCarSelectionEvent = 111 };

// Cuts the text to the buffer and ends it with a zero; a null text becomes an empty one.
void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

bool IsRacerOrObserver(int16_t state) { return state == CLIENT_STATE_RACER || state == CLIENT_STATE_OBSERVER; }

const char* OptionOf(uint32_t option) { return ArgManager::IsSet(option) ? ArgManager::GetValue(option) : nullptr; }

// A car the camera may not follow: finished, disconnected, arrested, eliminated or past the limit.
bool IsOutOfRace(int car) {
    Race* race = CurrentRace();
    RaceResults* r = race ? race->GetRaceResults(car) : nullptr;
    // Without a race or results nothing speaks against the car, so it may be watched. The lap
    // limit below is asked of the race and not of this car: once it is passed, each car with
    // results counts as out.
    if (!r) return false;
    return r->HasFinished() || r->IsDisconnected() || r->IsArrested() || r->IsEliminated() ||
           race->AnyCarPastLapLimit();
}

// A set-up display name for player 0's profile.
void SetProfileName(int player, const char* name, bool alsoName) {
    // The rules are asked for only when the system manager exists, because a name can be set
    // before or after its life.
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    PlayerSetup* setup = rules ? rules->GetPlayerSetup(player) : nullptr;
    if (!setup) return;
    CopyText(setup->mDisplayName, sizeof(setup->mDisplayName), name);
    if (alsoName) CopyText(setup->mName, sizeof(setup->mName), name);
}


}  // namespace

// ---- life cycle -------------------------------------------------------------------------------

Client::Client() { ClearRecord(); }

Client::~Client() {
    // The tap is told first, while the client is still whole.
    if (NetTap* tap = NetTap_Get()) tap->OnGone(this);
    delete m_spamOut;
    delete m_spamIn;
    delete m_distantSpamIn;
}

void Client::ClearRecord() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Zeroing also clears m_active, which is the sign Update, Join and Disconnect use for a live
    // connection; only the server mark is put back.
    std::memset(&m_record, 0, sizeof(m_record));
    m_record.m_server = 1;
}

void Client::SystemInit() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_state = CLIENT_STATE_DISCONNECTED;
        m_disconnectReason = 0;
        m_lastReportedGameState = 0;
        m_lastReportedCompartment = 0;
        m_serverAddress[0] = 0;
        m_serverPort = 0;
        m_clientId = 0;
        m_carIndex = -1;
        m_carName[0] = 0;
        m_carSlot = CarSlot::Zeroed();
        std::memset(m_password, 0, sizeof(m_password));
    }
    // The password, player number and name are set before the join below, because SendConnect
    // takes the password and name from the members during it.
    if (const char* password = OptionOf(ARG_PASSWORD)) SetPassword(password);
    const char* number = OptionOf(ARG_PLAYERNUMBER);
    m_playerNumber = number ? std::atoi(number) : -1;
    m_carSlot.mPlayerNumber = m_playerNumber;
    InitPlayerName(0);

    const bool dedicated = ArgManager::IsSet(ARG_DEDICATED) != 0;
    if (const char* address = OptionOf(ARG_JOIN); address && !dedicated) {
        // Join leaves the client active on success and inactive on failure, so IsActive() after
        // the call tells how it ended.
        SetActive(true);
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            CopyText(m_carSlot.mName, sizeof(m_carSlot.mName), m_name);
        }
        const char* port = OptionOf(ARG_GAMEPORT);
        SendLauncher(kLauncherJoined);
        Join(address, uint16_t(port ? std::atoi(port) : 0), nullptr, 0);
        // Nobody asks again for a password given on the command line: the game ends, as after
        // a join that timed out, once the player knows why.
        if (!IsActive()) {
            // Join ends without a message of its own only for a refused password. Its other
            // failures have filled m_joinEnd and told the player already.
            if (!m_joinEnd[0]) TellJoinEnd("the host refused the password");
            QuitAfterFailure(nullptr);
        }
    }

    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_carSlot.mHuman = 1;
    const char* trans = OptionOf(ARG_TRANS);
    m_carSlot.mTransmission = trans ? std::atoi(trans) : kSlotAutomatic;
    m_carSlot.mCop = 0;
    m_carSlot.mTraffic = 0;
    if (const char* car = OptionOf(ARG_CAR)) {
        VehicleManager* vehicles = vehicleManager();
        // An unknown name gives a negative id and leaves the car unchosen, so RequestCar can still
        // make the choice.
        const int id = vehicles ? vehicles->GetVehicleIdTable()->GetIdByName(car) : -1;
        if (id >= 0) {
            m_carSlot.mVehicleId = id;
            m_carChosen = 1;
        }
    }
    m_carSlot.mAIDifficulty = AI::GetDifficulty();
    if (const char* skin = OptionOf(ARG_SKIN)) m_carSlot.mSkin = AI::SkinFromName(skin);
    // Read after the skin name, so the number wins when both options are given.
    if (const char* color = OptionOf(ARG_COLOR)) m_carSlot.mSkin = std::atoi(color);
}

void Client::SystemDeInit() {
    m_clientId = 0;
    SetActive(false);
}

void Client::LevelDeInit() {
    // Back to loading, so that the next Update reports the game state again, even an unchanged
    // one, and passes through the observer state afresh.
    if (IsRacerOrObserver(m_state.load())) m_state = CLIENT_STATE_LOADING;
    m_carIndex = -1;
    m_carChosen = 0;
    m_carDataReceived = 0;
    m_lastPingSent = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_lastReportedCompartment = 0;
        m_lastReportedGameState = 0;
    }
    FE* fe = systemManager() ? frontEnd() : nullptr;
    if (m_record.m_active && fe && fe->GetMode() == 24) {
        MsgClientGameState msg{};
        msg.clientId = m_clientId.load();
        msg.state = 0;
        const std::vector<uint8_t> bytes = NetMsg_Build(msg);
        // State 0 is sent directly: ReportGameState would send the current mode, and only at the
        // next update.
        Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
        GameRules* rules = gameRules();
        const int track = rules ? rules->GetData(kTrack) : -1;
        if (track >= 0 && track <= 11 && trackManager()) trackManager()->SetCurrentTrack(track);
        SendPing(NET_SEND_UDP);
        if (gNet) gNet->ResetLastUDPArrivalTime();
    }
    // Comes last, as it also empties the car slot and takes back the choice, which frees
    // RequestCar for the next race.
    ClearCar();
}

// ---- names, password and car ------------------------------------------------------------------

void Client::SetName(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // GetName hands out the whole array, so the bytes after a shorter name must not keep the end
    // of an older one.
    std::memset(m_name, 0, sizeof(m_name));
    CopyText(m_name, sizeof(m_name), name);
}

void Client::GetName(char (&out)[NetPlayerInfo::kNameSize]) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::memcpy(out, m_name, sizeof(out));
}

CarSlot Client::GetCarSlot() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_carSlot;
}

void Client::GetCarName(char (&out)[kCarNameSize]) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::memcpy(out, m_carName, sizeof(out));
}

// Changes the client's name, the stored preference and the profile's display name; the profile's
// own name stays. An empty name is ignored.
void Client::SetPlayerName(const char* name) {
    if (!name || !*name) return;
    SetName(name);
    NetPrefs::SetPreferredPlayerName(name);
    SetProfileName(0, name, false);
}

// Looks for a name in a fixed order: the command line (player 0 only), the stored preference, the
// profile's name unless it is one of the two default texts, and at last the standard player text.
void Client::InitPlayerName(int player) {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    PlayerSetup* setup = rules ? rules->GetPlayerSetup(player) : nullptr;
    const char* clientName = OptionOf(ARG_CLIENTNAME);
    std::string name;
    if (clientName && player == 0) {
        name = clientName;
        SetName(clientName);
    } else if (*NetPrefs::GetPreferredPlayerName()) {
        name = NetPrefs::GetPreferredPlayerName();
    } else if (setup && setup->mName[0] && TextSys_GetNarrowString(TextIds::kTxtDefaultPlayerName) != setup->mName &&
               TextSys_GetNarrowString(TextIds::kTxtPlayer2) != setup->mName) {
        name.assign(setup->mName, strnlen(setup->mName, sizeof(setup->mName)));
    }
    if (name.empty()) name = TextSys_GetNarrowString(TextIds::kTxtEngPlayer);
    SetProfileName(player, name.c_str(), false);
    // Without the command-line name, player 0 ends as SERVER whatever was found above. SendConnect
    // puts that name in its message only on a local connection; to a remote host it says CLIENT.
    if (!clientName && player == 0) {
        SetName("SERVER");
        SetProfileName(player, "SERVER", true);
    }
}

void Client::SetPassword(const char* text) {
    if (!text || !*text) return;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // SendConnect copies the whole array into its message, so the rest of a longer, earlier
    // password must be gone.
    std::memset(m_password, 0, sizeof(m_password));
    CopyText(m_password, sizeof(m_password), text);
}

// Takes one choice until ClearCar or LevelDeInit withdraws it. True means that the choice is
// stored; the request itself goes out only while the game is in its set-up mode.
bool Client::RequestCar(const CarSlot& slot) {
    if (m_carChosen.load()) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_carSlot = slot;
        // The driver's name in the slot is this client's own, whatever the caller put there.
        std::memset(m_carSlot.mName, 0, sizeof(m_carSlot.mName));
        CopyText(m_carSlot.mName, sizeof(m_carSlot.mName), m_name);
    }
    // Set before the call, because SendCarRequest does nothing without a chosen car.
    m_carChosen = 1;
    SendCarRequest();
    return true;
}

void Client::SendCarRequest() {
    NetGame* game = CurrentNetGame();
    if (!m_carChosen.load() || !game || game->GetMode() != NETGAME_STATE_SETUP) return;
    MsgClientRequestCar msg{};
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        m_carSlot.mDifficulty = float(AI::GetDifficulty());
        msg.slot = m_carSlot;
    }
    msg.clientId = m_clientId.load();
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
    // The client counts as a racer from the request on. Until a car index is known SendCarState
    // finds no car and sends nothing, and the cleared flag keeps CopyCarParameters from using data
    // of an earlier car.
    m_state = CLIENT_STATE_RACER;
    m_carDataReceived = 0;
}

// Only a racer that has a car can ask to step back. The state is not changed here: the request
// merely goes to the host.
void Client::Observe() {
    if (m_state.load() != CLIENT_STATE_RACER || m_carIndex.load() < 0) return;
    MsgClientObserve msg{};
    msg.clientId = m_clientId.load();
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::ClearCar() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_carName[0] = 0;
    m_carSlot = CarSlot::Zeroed();
    std::memset(m_carParameters, 0, sizeof(m_carParameters));
    m_carIndex = -1;
    m_carChosen = 0;
    m_lastReportedCompartment = 0;
    CallTrace_Note("Client::ClearCar");
}

bool Client::CopyCarParameters(Car_tObj* car) {
    // Only this client's own car takes the block, and only after its data has come; otherwise the
    // caller's parameters stay as they are.
    if (!car || car->GetCarIndex() != m_carIndex.load() || !m_carDataReceived.load()) return false;
    // Guards the copy below: a record that outgrew the block would read past its end.
    static_assert(sizeof(CarParamRecord) <= kCarParameterSize, "car parameter block");
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    std::memcpy(static_cast<void*>(&car->GetParams()), m_carParameters, sizeof(CarParamRecord));
    return true;
}

// ---- joining and leaving ----------------------------------------------------------------------

namespace {

// The connecting dialog's first frame runs the whole attempt, the GUI kept alive from inside.
void ConnectingIdle(GUI* dialog) {
    Client* own = client();
    const int code = own ? own->RunConnectingAttempt() : 3;
    // The attempt's code becomes the result of RunModal, and so reaches Join through
    // RunConnectingDialog.
    if (dialog) dialog->Exit(uint32_t(code));
}

// Returns 2 or 3 like the attempt itself. If the dialog cannot be made, or is of another class,
// the attempt runs without one, so a join does not depend on the screen.
int RunConnectingDialog() {
    GUI* made = GUI_Create(kFEDialogsFile, "TitleScreen", "TitleScreen", nullptr);
    GDialog* dialog = made && made->IsKindOfClass(&GDialog::ClassName) ? static_cast<GDialog*>(made) : nullptr;
    if (!dialog) {
        if (made) GUI_Destroy(made);
        Client* own = client();
        return own ? own->RunConnectingAttempt() : 3;
    }
    dialog->mDialogStyle = 0;
    const int code = int(dialog->RunModal(ConnectingIdle));
    GUI_Destroy(dialog);
    return code;
}

}  // namespace

int Client::RunConnectingAttempt() {
    if (!Network::Connect(m_serverAddress, m_serverPort)) {
        m_state = CLIENT_STATE_CONNECTFAILURE;
        return 3;
    }
    const uint32_t start = Net::GetTime();
    for (;;) {
        // This loop holds the main thread, so Update is not running and work queued for that
        // thread has to be done here.
        RunMainThreadWork();
        const int16_t state = m_state.load();
        // The loop itself changes the state only on a time-out; the steps of the join are set
        // elsewhere, and any state beyond these three ends the wait.
        if (state != CLIENT_STATE_CONNECTING && state != CLIENT_STATE_JOINING && state != CLIENT_STATE_JOINED) break;
        // Draws the dialog from inside its own idle call, since its normal frames stand still
        // until this returns.
        if (GUI* modal = GUI_GetModal()) GUI_Update(modal);
        THREAD_sleep(1);
        // Leaves through the state test of the next pass, so a time-out ends the same way as a
        // failed connection.
        if (Net::GetTime() - start > kAttemptGiveUpMs) m_state = CLIENT_STATE_CONNECTFAILURE;
    }
    const int16_t state = m_state.load();
    if (state == CLIENT_STATE_BOOTED) LogError("Booted from server");
    // 2 says only that the try neither failed nor was refused. Join still checks for the loading
    // state before it calls itself successful.
    return state == CLIENT_STATE_CONNECTFAILURE || state == CLIENT_STATE_BOOTED ? 3 : 2;
}

void Client::Join(const char* address, uint16_t port, void* view, int firstAttempt) {
    (void)view;
    (void)firstAttempt;
    // A live connection is left first, which waits for its close and clears the old address.
    if (m_record.m_active) Disconnect(kReasonLeft);
    {
        // what an earlier server left for the main thread is not this join's
        std::lock_guard<std::mutex> lock(m_mainWorkLock);
        m_mainWork.clear();
    }
    m_clientId = 0;
    // Must be empty at the start, as SystemInit reads an empty text after a failure as a refused
    // password.
    m_joinEnd[0] = 0;
    // The join's own copy: a lost stream clears the client's, and every try needs it.
    char host[sizeof m_serverAddress];
    CopyText(host, sizeof host, address);
    const uint32_t start = Net::GetTime();
    // Why the last try failed, and the host's last refusal, which says more than a later try
    // that found nobody.
    char why[sizeof m_joinEnd] = {};
    char refused[sizeof m_joinEnd] = {};
    for (int tries = 1;; ++tries) {
        {
            std::lock_guard<std::recursive_mutex> lock(m_lock);
            CopyText(m_serverAddress, sizeof(m_serverAddress), host);
            m_serverPort = port;
            m_hostLine[0] = 0;
        }
        m_state = CLIENT_STATE_CONNECTING;
        // Cleared for each try. OnConnectionLost keeps a reason that is already set, so an old one
        // would hide how this try ended.
        m_disconnectReason = 0;
        const int code = RunConnectingDialog();
        // the host's last line came before its refusal
        RunMainThreadWork();
        if (code == 2) break;
        DescribeFailedTry(why, sizeof why);
        NetLog_Printf("join try %d failed: %s\n", tries, why);
        // Only refusals are kept, so a later try that finds no host does not replace the more
        // telling cause.
        if (m_state.load() == CLIENT_STATE_BOOTED) std::snprintf(refused, sizeof refused, "%s", why);
        // Leaves without TellJoinEnd, so m_joinEnd stays empty and the caller decides whether to
        // ask for the password again or to end the game.
        if (m_state.load() == CLIENT_STATE_BOOTED && m_disconnectReason.load() == kReasonPassword) break;
        if (!MayRetry()) {
            TellJoinEnd(why);
            break;
        }
        // Looked at only between tries, so the whole join can outlast the limit by the length of
        // one try.
        if (Net::GetTime() - start > kJoinGiveUpMs) {
            char end[sizeof m_joinEnd];
            // The reason is cut to what the line holds after its count.
            std::snprintf(end, sizeof end, "%d tries in %u s: %.*s", tries, unsigned(kJoinGiveUpMs / 1000),
                          int(sizeof end - 40), refused[0] ? refused : why);
            TellJoinEnd(end);
            QuitAfterFailure("Timed out trying to connect to server");
            break;
        }
        PauseBeforeRetry();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // A stream lost during the last try has cleared the address, so it is set once more for
        // whoever reads it after the join.
        CopyText(m_serverAddress, sizeof(m_serverAddress), host);
        m_serverPort = port;
    }
    // Loading is the one state that counts as joined; the host's answer must have brought the
    // client this far.
    if (m_state.load() == CLIENT_STATE_LOADING) {
        NetLog_Printf("joined server\n");
        SetActive(true);
        return;
    }
    NetLog_Printf("failed to join server\n");
    SetActive(false);
    if (NetGame* game = CurrentNetGame()) game->ResetForJoin();
    SetInitError(9);
}

// A full host and a running race may take the player later, a host that did not answer may
// come up, and a stream the host closed for its silence may join in time; another version, a
// wrong password and a host that is closing will not change.
bool Client::MayRetry() const {
    // Any state but a refusal means that no host answered or the stream was lost, which may change
    // with time.
    if (m_state.load() != CLIENT_STATE_BOOTED) return true;
    const uint32_t reason = m_disconnectReason.load();
    return reason == Server::kDisconnectFull || reason == Server::kDisconnectHeartbeat;
}

void Client::DescribeFailedTry(char* out, size_t size) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Join sets the reason to 0 before each try, so a value found here belongs to the try just
    // ended.
    const uint32_t reason = m_disconnectReason.load();
    if (m_state.load() == CLIENT_STATE_BOOTED) {
        // The host's own words are preferred; the bare number is used only when it sent none.
        if (m_hostLine[0])
            std::snprintf(out, size, "the host refused the join: %s", m_hostLine);
        else
            std::snprintf(out, size, "the host refused the join (reason %u)", unsigned(reason));
    } else if (reason == kReasonConnectionLost) {
        std::snprintf(out, size, "the host at %s:%u closed the connection", m_serverAddress, unsigned(m_serverPort));
    } else {
        std::snprintf(out, size, "no host answered at %s:%u", m_serverAddress, unsigned(m_serverPort));
    }
}

// The pause keeps the screen alive: the dialog's frames go on.
void Client::PauseBeforeRetry() {
    const uint32_t start = Net::GetTime();
    while (Net::GetTime() - start < kJoinRetryPauseMs) {
        if (GUI* modal = GUI_GetModal()) GUI_Update(modal);
        THREAD_sleep(10);
    }
}

void Client::TellJoinEnd(const char* why) {
    // Kept for SystemInit, which tells the player about a refused password only if nothing has
    // been told yet.
    std::snprintf(m_joinEnd, sizeof m_joinEnd, "%s", why);
    char line[sizeof m_joinEnd + 32];
    std::snprintf(line, sizeof line, "Join ended: %s", why);
    NetLog_Printf("%s\n", line);
    DEBUGPRINTF("%s\n", line);
    LogError(line);
    // The box waits for the player, so when Join or SystemInit goes on to end the game, the reason
    // has been seen.
    MessageBoxA(nullptr, line, "Korvane Zelmora 2", MB_ICONEXCLAMATION | MB_OK);
}

void Client::QuitAfterFailure(const char* error) {
    // Sent first, because ExitProcess does not return.
    SendLauncher(kLauncherJoinFailed);
    if (error) LogError(error);
    ExitProcess(0);
}

void Client::Disconnect(uint32_t reason) {
    CallTrace_Note("Client::Disconnect", int(reason));
    if (!m_record.m_active) {
        SetActive(false);
        return;
    }
    // Set before the close: OnConnectionLost takes this state as the sign that the loss was
    // wanted, and it is what the wait below watches.
    m_state = CLIENT_STATE_LEAVING;
    m_disconnectReason = reason;
    Network::CloseConnection(&m_record);
    // The wait ends as soon as OnConnectionLost changes the state, or after kLeaveWaitMs, so a
    // host that does not react cannot hold the game.
    const uint32_t start = Net::GetTime();
    while (m_state.load() == CLIENT_STATE_LEAVING && Net::GetTime() - start < kLeaveWaitMs) THREAD_sleep(1);
    ClearRecord();
    // This machine's part in the game is over; a later join makes the client active again.
    SetActive(false);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_lastReportedGameState = 0;
    m_serverAddress[0] = 0;
    m_serverPort = 0;
}

void Client::OnConnectionLost() {
    // The record is cleared at the first call, so a second report of the same loss does nothing.
    if (!m_record.m_active) return;
    ClearRecord();
    if (m_state.load() == CLIENT_STATE_LEAVING) {
        // Releases the wait in Disconnect. The reason becomes kReasonLeft, whichever one
        // Disconnect was given.
        m_state = CLIENT_STATE_DISCONNECTED;
        m_disconnectReason = kReasonLeft;
        return;
    }
    // A reason is already known, for example from a refusal. It and the state are kept, since
    // MayRetry and DescribeFailedTry judge by them.
    if (m_disconnectReason.load() != 0) return;
    m_state = CLIENT_STATE_CONNECTFAILURE;
    m_disconnectReason = kReasonConnectionLost;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_lastReportedGameState = 0;
    m_serverAddress[0] = 0;
    m_serverPort = 0;
}

// ---- the update -------------------------------------------------------------------------------

void Client::Update() {
    CallTrace_Note("Client::Update");
    // Runs first, as the queued work may change the state or the connection that the rest of the
    // update looks at.
    RunMainThreadWork();
    if (!m_record.m_active) {
        UpdateDisconnected();
        return;
    }
    if (!m_record.m_local) UpdatePings(Net::GetTime());
    ReportFocus();
    // Must come before UpdateByState: it repeats the report for a loading client, and
    // UpdateByState ends the loading state in this same update.
    const bool changed = ReportGameState();
    CheckWatchCar();
    UpdateByState(changed);
}

void Client::UpdateDisconnected() {
    NetGame* game = CurrentNetGame();
    if (game) game->SetMode(NETGAME_STATE_PAUSED);
    // The client id doubles as the mark of a race still to be left. It is cleared only once the
    // race's interface is up to take the event, so the event is tried again each update until then
    // and sent once.
    if (m_clientId.load() == 0 || IsHostingServer()) return;
    FE* fe = frontEnd();
    GUI* root = fe ? fe->GetRootGUI() : nullptr;
    if (!root || !root->IsKindOf("SimGUIInterface")) return;
    m_clientId = 0;
    root->BroadcastEvent(kLeaveRaceEvent, 0, 0, 2);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_lastReportedGameState = 0;
}

void Client::UpdatePings(uint32_t now) {
    if (m_state.load() == CLIENT_STATE_LOADING) {
        // While the client loads, the connection counts as just heard from, so a long load is not
        // taken for silence.
        m_record.m_lastReceiveTime = now;
        SendAddConnection();
    }
    // The unsigned difference stays right when the clock wraps.
    if (now - m_lastPingSent.load() > kTcpPingMs) SendPing(NET_SEND_TCP);
    const uint32_t lastUdp = gNet ? gNet->GetLastUDPArrivalTime() : 0;
    // Timed from the last arrival and not from the last ping, so while nothing comes in by UDP a
    // ping goes out with each update.
    if (now - lastUdp > kUdpPingMs) SendPing(NET_SEND_UDP);
}

void Client::ReportFocus() {
    Streamer* world = systemManager() ? track() : nullptr;
    const uint8_t compartment = uint8_t(world ? world->GetPlayerCompartment(0) : 0);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Only a change is sent. The remembered value starts at 0, so a player in compartment 0
        // sends nothing at first.
        if (compartment == m_lastReportedCompartment) return;
        m_lastReportedCompartment = compartment;
    }
    MsgFocus msg{};
    msg.clientId = m_clientId.load();
    msg.compartment = compartment;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::ForgetReportedGameState() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_lastReportedGameState = 0;
}

bool Client::ReportGameState() {
    NetGame* game = CurrentNetGame();
    const uint16_t state = uint16_t(game ? game->GetMode() : 0);
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // A loading client reports even an unchanged state, so the host hears of it after each
        // load.
        if (state == m_lastReportedGameState && m_state.load() != CLIENT_STATE_LOADING) return false;
        m_lastReportedGameState = state;
    }
    MsgClientGameState msg{};
    msg.clientId = m_clientId.load();
    msg.state = state;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
    return true;
}

void Client::UpdateByState(bool changed) {
    switch (m_state.load()) {
    case CLIENT_STATE_CONNECTFAILURE:
        m_state = CLIENT_STATE_DISCONNECTED;
        m_disconnectReason = kReasonConnectionLost;
        LogError("Lost connection to server");
        NetLog_Printf("Lost connection to server\n");
        break;
    case CLIENT_STATE_LOADING: {
        m_state = CLIENT_STATE_OBSERVER;
        // Makes a TCP ping due at the next update, with no wait for the usual interval.
        m_lastPingSent = 0;
        // Loaded while the race runs: its clock is to take the host's time.
        NetGame* game = CurrentNetGame();
        if (game && game->GetMode() == NETGAME_STATE_RACING && !IsHostingServer()) game->AwaitRaceClock();
        [[fallthrough]];
    }
    case CLIENT_STATE_OBSERVER: {
        NetGame* game = CurrentNetGame();
        // The race clock takes the host's time from the first car state that arrives, and the
        // cars their places in the running race.
        if (game && game->IsAwaitingRaceClock() && game->IsRaceStarted() && game->HasRemoteCarState()) {
            game->SyncRaceClock();
            NetLog_Printf("loaded into a running race: the race clock takes the host's %d ticks\n",
                          int(SimClock::Get().GetRaceTicks()));
        }
        // Tested with changed, so the car selection opens once on entering the set-up and not at
        // each update.
        if (changed && game && game->GetMode() == NETGAME_STATE_SETUP) {
            SendPing(NET_SEND_UDP);
            FE* fe = frontEnd();
            if (GUI* root = fe ? fe->GetRootGUI() : nullptr) root->BroadcastEvent(kCarSelectionEvent, 0, 0, 2);
        }
        WatchAnotherCar();
        break;
    }
    case CLIENT_STATE_RACER:
        SendCarState();
        break;
    case CLIENT_STATE_LEAVING:
        // The server removed this client's player: the client leaves its game and its race (an
        // inactive client is no longer updated, so the race is left here).
        Disconnect(kReasonLeft);
        // Called here because Disconnect has made the client inactive, and this pauses the game
        // and sends the event that leaves the race.
        UpdateDisconnected();
        break;
    default:
        NetLog_Printf("Client::Update, unhandled m_state %d\n", m_state.load());
        break;
    }
}

void Client::SendCarState() {
    ++m_carStateFrames;
    // With four or more human cars each second update is skipped: the counter has just gone up,
    // and odd values return.
    if (AI::countHumanCars() >= 4 && (m_carStateFrames & 1)) return;
    const SimClock& clock = SimClock::Get();
    // Without a clock mark or a started race the state's time would mean nothing to the other
    // machines.
    if (!clock.HasMark() && !clock.IsRaceStarted()) return;
    const int16_t index = m_carIndex.load();
    Car_tObj* car = index >= 0 ? CarAt(index) : nullptr;
    Newton* body = car ? car->GetBody() : nullptr;
    // Covers a client that has no index yet, a car not yet made and a car without a body.
    if (!body) return;
    CarNetState state;
    std::memset(&state, 0, sizeof(state));
    state.time = uint32_t(clock.GetRaceTicks());
    std::memcpy(state.position, body->position, sizeof(state.position));
    std::memcpy(state.orientation, body->orientMat, sizeof(state.orientation));
    std::memcpy(state.velocity, body->linearVel, sizeof(state.velocity));
    std::memcpy(state.angularVelocity, body->angularVel, sizeof(state.angularVelocity));
    // The other machines sound this car's horn and siren and see its gas.
    const CarControl& control = car->GetControl();
    if (control.GetHorn()) state.flags |= CARSTATE_FLAG_HORN;
    if (control.IsSirenOn()) state.flags |= CARSTATE_FLAG_SIREN;
    if (control.GetRawGas()) state.flags |= CARSTATE_FLAG_GAS;
    // Both flags are set together. A car that has finished in race type 1 loses the second one
    // below, which lets a receiver tell the two cases apart.
    if (Newton::IsDisabled(body)) state.flags |= CARSTATE_FLAG_DISABLED | CARSTATE_FLAG_DISABLED_UNFINISHED;
    GameRules* rules = gameRules();
    RaceManager* races = raceManager();
    RaceResults* result = races ? races->GetParticipant(index) : nullptr;
    if (rules && rules->GetData(kRaceType) == 1 && result && result->HasFinished()) {
        Newton::SetDisabledTicks(body, 90);
        state.flags &= ~uint32_t(CARSTATE_FLAG_DISABLED_UNFINISHED);
        // This car now counts as out of the race, so the camera may move to another.
        WatchAnotherCar();
    }
    Streamer* world = track();
    // Six bits are kept, values 0 to 63, so that a larger number cannot spill into the bits above
    // its place in the flags.
    const uint32_t compartment = uint32_t(world ? world->GetPlayerCompartment(0) : 0) & 0x3F;
    state.flags |= compartment << CARSTATE_COMPARTMENT_SHIFT;
    const PackedCarState packed = PackCarState(state);
    if (NetPrefs::UseSpamQuant()) {
        // Made at the first use and kept, as Write resets it each time; the destructor deletes it.
        if (!m_spamOut) m_spamOut = new ClientSpamBitStream();
        m_spamOut->Write(packed, m_clientId.load());
        Send(m_spamOut->GetBuffer(), uint32_t(m_spamOut->GetNumBytes()), NET_SEND_UDP);
        return;
    }
    MsgSpam msg{};
    // The client id names the sender, so the car index is left at 0.
    msg.carIndex = 0;
    msg.clientId = m_clientId.load();
    msg.state = packed;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_UDP);
}

// ---- the spectator camera ---------------------------------------------------------------------

bool Client::WatchAnotherCar() {
    NetGame* game = CurrentNetGame();
    SSCameraDirector* director = gCameraDirectors[0];
    if (!game || game->GetMode() != NETGAME_STATE_RACING || !director) return false;
    Car_tObj* watched = director->GetCar();
    if (watched && !IsOutOfRace(watched->GetCarIndex())) return false;
    uint8_t compartment;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        compartment = m_lastReportedCompartment;
    }
    for (int i = 0; i < kMaxCars; ++i) {
        Car_tObj* car = CarAt(i);
        // Only cars whose flag equals the compartment last reported to the host qualify, so the
        // camera stays with the player's own group.
        if (!car || game->GetPlayerFlagByCar(i) != compartment || IsOutOfRace(i)) continue;
        director->SetCar(car);
        if (GameRules* rules = gameRules()) rules->SetLocalCar(-1, 0);
        return true;
    }
    return false;
}

void Client::CheckWatchCar() {
    CallTrace_Note("Client::CheckWatchCar");
    // Processing requests or disconnecting could lead back here; the flag stops a nested call on
    // the same thread.
    static thread_local bool checking = false;
    NetGame* game = CurrentNetGame();
    if (checking || !game || !game->IsRaceStarted() || IsHostingServer()) return;
    SSCameraDirector* director = gCameraDirectors[0];
    if (director && director->GetCar()) return;
    checking = true;
    // Having no car to watch may just mean that the cars are about to be reloaded. That is done at
    // once, and the client leaves only if the camera still has no car afterwards.
    if (game->IsReloadCarsRequested() && game->CountRacers() > 0) {
        game->ProcessRequests();
        game->SyncRaceClock();
        // Fetched again, as the reload may have put another director in its place.
        director = gCameraDirectors[0];
        if (!director || !director->GetCar()) Disconnect(kReasonLeft);
    } else {
        Disconnect(kReasonLeft);
    }
    checking = false;
}

// ---- senders ------------------------------------------------------------------------------------

void Client::Send(const void* data, uint32_t length, uint32_t option) {
    if (!data || length == 0) return;
    const uint8_t* b = static_cast<const uint8_t*>(data);
    // The tap gets the bytes as they were built, before the network takes them, so it also sees
    // messages that then fail to go out.
    if (NetTap* tap = NetTap_Get()) tap->OnSent(this, NETTAP_CLIENT, -1, b, length, option);
    Network::SendMessage(&m_record, b, length, option);
}


void Client::SendRaw(const void* data, int length, uint32_t option) {
    CallTrace_Note("Client::SendRaw", length);
    // Tested while still signed: a negative length would become a huge one in the cast.
    if (length > 0) Send(data, uint32_t(length), option);
}

void Client::SendConnect() {
    MsgClientConnect msg{};
    msg.connectionId = uint16_t(m_record.m_id);
    msg.version = NET_PROTOCOL_VERSION;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        const bool ownName = ArgManager::IsSet(ARG_CLIENTNAME) || m_record.m_local;
        CopyText(msg.name, sizeof(msg.name), ownName ? m_name : "CLIENT");
        std::memcpy(msg.password, m_password, sizeof(msg.password));
        // Ends the password with a zero even when it fills its field.
        msg.password[sizeof(msg.password) - 1] = 0;
    }
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::SendPing(uint32_t option) {
    MsgPing msg{};
    msg.clock = Net::GetTime();
    // Only TCP pings restart this timer, as UDP pings are timed by arrivals.
    if (option == NET_SEND_TCP) m_lastPingSent = msg.clock;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), option);
}

void Client::SendAddConnection() {
    MsgClientAddConnection msg{};
    msg.connectionId = uint16_t(m_record.m_id);
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_UDP);
}

void Client::SendChat(const char* text) {
    MsgClientChat msg{};
    msg.clientId = m_clientId.load();
    CopyText(msg.text, sizeof(msg.text), text);
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::SendChatWide(const char16_t* text, int count) {
    MsgClientChatWide msg{};
    msg.clientId = m_clientId.load();
    // Stops at the count, at a zero or one place short of the array. The message starts zeroed, so
    // the text is ended in each case.
    for (int i = 0; text && i < count && i < MsgClientChatWide::kTextCount - 1 && text[i]; ++i) msg.text[i] = text[i];
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::SendDirectedMessage(const char* text, uint16_t addressee) {
    MsgDirectedMessage msg{};
    msg.clientId = m_clientId.load();
    msg.one = 1;
    msg.addressee = addressee;
    CopyText(msg.text, sizeof(msg.text), text);
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::SendVote(uint8_t kind, uint32_t value) {
    MsgClientVote msg{};
    msg.clientId = uint16_t(m_clientId.load());
    msg.kind = kind;
    msg.value = value;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::VoteRestart() {
    NetGame* game = CurrentNetGame();
    // A restart can be voted for only while racing; at other times the call does nothing.
    if (game && game->GetMode() == NETGAME_STATE_RACING) SendVote(VOTE_RESTART, 0);
}

void Client::RequestName(const char* name) {
    MsgClientRequestName msg{};
    msg.clientId = m_clientId.load();
    CopyText(msg.name, sizeof(msg.name), name);
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::SendGhost(int16_t clientId, uint8_t ticks) {
    MsgClientGhost msg{};
    msg.ghostedClientId = clientId;
    msg.senderId = m_clientId.load();
    msg.ticks = uint32_t(SimClock::Get().GetRaceTicks());
    msg.ghostTicks = ticks;
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_UDP);
}

void Client::SendLapStats(int car, int lap, float raceTicks) {
    CallTrace_Note("Client::SendLapStats", lap);
    Server* host = systemManager() && IsHostingServer() ? server() : nullptr;
    // A computer car's laps are reported by the host alone, even when no client is active on that
    // machine.
    const bool computer = host && host->IsComputerCar(car);
    if (!IsActive() && !computer) return;
    // A computer car's slot says remote on every machine; the host still drives it.
    Car_tObj* obj = CarAt(car);
    // A remote car's laps are its own machine's to report, which keeps a lap from being sent
    // twice.
    if (!obj || (!computer && (obj->GetRoleFlags() & Car_tObj::kRoleRemote))) return;
    MsgLapCompletedStats msg{};
    // A computer car has no client, so its laps go out under the server's own sender id.
    msg.clientId = computer ? int16_t(Server::kServerSender) : m_clientId.load();
    msg.carIndex = uint32_t(car);
    msg.lap = uint32_t(lap);
    msg.raceTicks = raceTicks;
    msg.topSpeed = obj->GetStats()->GetTopSpeed();
    msg.speed = obj->GetStats()->GetSpeed();
    const std::vector<uint8_t> bytes = NetMsg_Build(msg);
    // The host's computer cars belong to no player: the server tells every player their laps.
    if (computer) {
        host->Broadcast(bytes.data(), uint32_t(bytes.size()), Server::SEND_REMOTE_ONLY, nullptr);
        return;
    }
    Send(bytes.data(), uint32_t(bytes.size()), NET_SEND_TCP);
}

void Client::LogError(const char* text) {
    // Opened for appending and closed again for each line, so the log grows across sessions and is
    // complete even when ExitProcess follows. If it cannot be opened the line is dropped.
    FILE* file = Fs_fopen("client.txt", "a+");
    if (!file) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::fprintf(file, "%02d/%02d/%02d\t%02d:%02d:%02d\tERROR: %s\n", t.wMonth, t.wDay, t.wYear % 100, t.wHour,
                 t.wMinute, t.wSecond, text ? text : "");
    std::fclose(file);
}

