/*
 * Tests the private view against real loopback connections. PasswordServer plays the far end,
 * recording each password it hears and refusing all but the right one. Modal boxes are answered
 * through the screen's start hooks, which read their answers from gPasswords and gHost, so a test
 * fills those scripts before it presses a button. The fixture starts the systems and the demo
 * front end, opens the screen on the private view and sends button events straight to that view.
 */
#include "source/game_objects/fe/pc/multiplayerscreen.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "cmn/comm/connection_inet.h"
#include "cmn/comm/connection_tcp.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gnames.h"
#include "port/fs/path.h"
#include "port/sock/sock.h"
#include "port/win/clock.h"
#include "port/win/process.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feguifiles_test.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netlog.h"
#include "source/sim/network/netmessage.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/nettestkit_test.h"
#include "source/sim/network/server.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/platformtestenv_test.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "source/utilities/text/texttestkit_test.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/texttable.h"

namespace multiplayerscreen_test {

using namespace TextIds;

enum { kScanEsc = 1, kScanEnter = 28 };
const char kEnterPassword[] = "Enter the server's password";

// A server behind a password, on its own connection manager: a connect with the wrong password
// is refused with reason 2, the right one is taken into the game.
class PasswordServer : public NetMessage {
public:
    PasswordServer(const char* password, uint16_t udpPort) : m_password(password), m_udpPort(udpPort) {
        // Port 0 lets the system choose a free port, so test runs don't collide. The real TCP port
        // is known only after Listen and is stored in network byte order, hence the ntohs below.
        net.SetTCPPort(0);
        net.SetUDPPort(0);
        net.Start();
        // The handler is in place before Listen, so the first connection already finds it.
        net.SetMessageHandler(this);
        net.Listen();
        port = ntohs(net.GetTCPConnection()->GetLocal()->sin_port);
    }
    ~PasswordServer() override {
        // The handler is detached before the stop, so that closing connections doesn't call back
        // into an object that is being destroyed.
        net.SetMessageHandler(nullptr);
        net.Stop();
    }
    void OnNewConnection(TARNCOMM::CONNECTION* c) override {
        // There is one record, overwritten by each new connection, so the server talks to one
        // client at a time and replies go to the latest. This suits the tests, where every
        // password try connects anew.
        std::memset(&m_record, 0, sizeof(m_record));
        m_record.m_tcp = static_cast<TARNCOMM::CONNECTION_INET*>(c);
        MsgServerConnectionControl control{};
        control.connectionId = 5;
        // Tells the client which UDP port to open. It belongs to a separate socket, because this
        // class handles only the TCP side of the exchange.
        control.udpPort = m_udpPort;
        Send(NetMsg_Build(control));
    }
    void OnReceive(TARNCOMM::CONNECTION*, const uint8_t* data, uint32_t length) override {
        MsgClientConnect connect{};
        // Anything other than a readable connect message is ignored, so only real connects are
        // added to the password list.
        if (data[0] != MSG_CLIENT_CONNECT || !NetMsg_Read(data, length, &connect)) return;
        const std::string heard(connect.password, strnlen(connect.password, sizeof connect.password));
        {
            // The lock guards the list shared between the network callback and the test's
            // Passwords() call. It is released before any reply is sent.
            std::lock_guard<std::mutex> lock(m_lock);
            m_passwords.push_back(heard);
        }
        if (heard != m_password) {
            MsgServerDisconnect refused{};
            // This is the one reason that makes RunJoin ask for a password and try again.
            refused.reason = Client::kReasonPassword;
            Send(NetMsg_Build(refused));
            return;
        }
        // A correct password is answered with two messages, first the client's ids and then the
        // game data. The connection id is the 5 already given in the control message.
        MsgServerClientJoined joined{};
        joined.clientId = 3;
        joined.connectionId = 5;
        std::strcpy(joined.name, "CLIENT");
        Send(NetMsg_Build(joined));
        MsgServerGameData game{};
        std::strcpy(game.gameName, "Locked");
        game.serverState = 2;
        game.setup.numLaps = 1;
        game.setup.handlingFactor = game.setup.catchUpFactor = game.setup.humanTimeComp = 1.0f;
        Send(NetMsg_Build(game));
    }
    void OnConnected(TARNCOMM::CONNECTION*) override {}
    void OnConnectionLost(TARNCOMM::CONNECTION*) override {}
    // The password of every connect heard, in order.
    std::vector<std::string> Passwords() {
        std::lock_guard<std::mutex> lock(m_lock);
        // Returns a copy made under the lock, so the caller can compare it while the server goes
        // on receiving.
        return m_passwords;
    }

    Net net;
    uint16_t port = 0;

private:
    void Send(const std::vector<uint8_t>& m) { net.Send(&m_record, m.data(), int32_t(m.size()), 0); }
    std::string m_password;
    uint16_t m_udpPort;
    ClientRecord m_record{};
    std::mutex m_lock;
    std::vector<std::string> m_passwords;
};

// What the password boxes showed, and what the player answers in each, in turn ("" and Esc
// when the answers run out).
struct PasswordScript {
    std::vector<std::string> shown;
    std::vector<std::string> answers;  // "\x1b" cancels
};
PasswordScript gPasswords;

// Called by the password box's start hook once its modal run has begun. It notes the question
// shown, then types the scripted answer or cancels, which ends the box without a player.
void AnswerPassword(GUI* box) {
    GUI* text = box->FindChild("<TEXT>");
    gPasswords.shown.push_back(text ? text->GetText().ToNarrow() : "");
    // The number of boxes shown so far picks the answer: the first box makes the size 1 and takes
    // answer 0. With "wrong" and "secret" scripted, a third box would get Esc, so a server that
    // keeps refusing can't hold the test in RunJoin's loop.
    const size_t turn = gPasswords.shown.size() - 1;
    const std::string answer = turn < gPasswords.answers.size() ? gPasswords.answers[turn] : "\x1b";
    if (answer == "\x1b") {
        box->SendEvent(GEVENT_KEYDOWN, kScanEsc, 0);
        return;
    }
    GUI* edit = box->FindChild("<EDIT>");
    // The characters go to the edit field one event at a time, while Enter goes to the box, which
    // it confirms.
    for (char c : answer) edit->SendEvent(GEVENT_CHAR, c, 0);
    box->SendEvent(GEVENT_KEYDOWN, kScanEnter, 0);
}

// How the server set-up is left: its exit code, with the dedicated box ticked first or not.
struct HostScript {
    int exit = 0;
    bool dedicated = false;
    int runs = 0;
};
HostScript gHost;

void RunServerSetup(GUI* dialog) {
    ++gHost.runs;
    // The box is set before Exit, and explicitly to 0 when not wanted, so each run has a known
    // state whatever the dialog starts with.
    if (auto* dedicated = static_cast<GButton*>(GUI_DynamicCast(&GButton::ClassName, dialog->FindChild("<DEDICATED>"))))
        dedicated->SetCheck(gHost.dedicated ? 1 : 0);
    dialog->Exit(uint32_t(gHost.exit));
}

// The demo front end's multiplayer screen on the private view, over the running systems.
class MultiplayerScreenTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Clock::SetVirtual(true);
        Sock::SetLoopbackOnly(true);
        std::string error;
        // The front end's files must exist before Start brings up the systems.
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error)) << error;
        Start();
        ASSERT_EQ(GetInitError(), 0);
        WriteTexts();
        // Records requests to end the process instead of letting them stop the test program. The
        // hook captures this fixture, so TearDown has to remove it.
        Win_SetExitProcessHook([this](UINT code) { exits.push_back(int(code)); });
        gNet->SetTCPPort(0);
        gNet->SetUDPPort(0);
        gGameSpyServer = GameSpyServer();
        // Network preferences and bandwidth results are global, so they are reset both here and in
        // TearDown to keep tests independent.
        NetPrefs::ResetForTest();
        BandwidthDetect::ResetForTest();
        // The mode must be set before the screen begins, because OnBegin picks the view from it.
        // The cast to PrivateView further down depends on this.
        NetPrefs::SetGuiMode(GameSpyBrowser::kGameKindPrivate);
        gPasswords = PasswordScript();
        gHost = HostScript();
        MultiplayerScreen::SetPasswordStartHook(AnswerPassword);
        MultiplayerScreen::SetHostStartHook(RunServerSetup);
        fe = frontEnd();
        // Puts entries into the history, so that a test can see whether ExitToGame cleared it.
        fe->PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
        fe->PushScreen(GUIStr("Multiplayer"), GUIStr("MultiplayerScreen"));
        screen = static_cast<MultiplayerScreen*>(
            GUI_DynamicCast(&MultiplayerScreen::ClassName, GUI_CreateInterface("Multiplayer", "MultiplayerScreen")));
        ASSERT_NE(screen, nullptr);
        // DoModal returns with the screen begun and its view built, which lets the tests send
        // events themselves and read the exit code afterwards.
        ASSERT_TRUE(screen->DoModal());
        view = static_cast<PrivateView*>(GUI_DynamicCast(&PrivateView::ClassName, screen->GetView()));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        MultiplayerScreen::SetPasswordStartHook(nullptr);
        MultiplayerScreen::SetHostStartHook(nullptr);
        // The screen may be null if an assertion ended SetUp early. It is destroyed while the
        // systems are still up, since its OnEnd uses the client, the front end and the game rules.
        if (screen) {
            if (screen->IsInModal()) screen->EndModal();
            GUI_Destroy(screen);
        }
        // The client leaves before the server shuts down, and both are stopped before the
        // environment that owns the systems is torn down.
        if (client() && client()->IsActive()) client()->Disconnect(Client::kReasonLeft);
        if (server() && server()->IsRunning()) server()->Shutdown();
        GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
        NetPrefs::ResetForTest();
        BandwidthDetect::ResetForTest();
        Win_SetExitProcessHook({});
        PlatformEnv::TearDown();
        gNetLogFile.Close();
        Sock::SetLoopbackOnly(false);
    }
    // The text table: each text its id, the password box's question its own words.
    static void WriteTexts() {
        std::vector<std::string> texts(datakit::TEXT_STRING_COUNT);
        for (size_t id = 0; id < texts.size(); ++id) texts[id] = "#" + std::to_string(id);
        texts[kTxtEnterPass] = kEnterPassword;
        texttest::WriteEnglishTexts(texts);
    }
    void Press(const char* tag) {
        GUI* button = view->FindChild(tag);
        ASSERT_NE(button, nullptr) << tag;
        // The event goes directly to the view's handler, so neither mouse input nor the button's
        // own state takes part.
        view->OnNotify(button, BEVENT_PRESSED, 0, 0);
    }
    void TypeAddress(const std::string& address) {
        static_cast<GEditText*>(view->FindChild("<IP>"))->SetText(GUIStr(address.c_str()));
    }

    nettest::KeepHandlingFactors factors;
    ScopedWorkDir dir{"multiplayerscreen"};
    FE* fe = nullptr;
    MultiplayerScreen* screen = nullptr;
    PrivateView* view = nullptr;
    std::vector<int> exits;
};

TEST_F(MultiplayerScreenTest, APrivateJoinAsksForThePasswordTheServerWantsAndJoinsWithIt) {
    nettest::SilentServer udp;  // the client opens its UDP road to its port
    PasswordServer locked("secret", udp.port);
    // PrivateView leaves the request's port at 0, so the join uses the configured port, which is
    // set here to the one the system chose.
    gNet->SetTCPPort(locked.port);  // the address alone names the server: the game port is the default
    const std::string before = NetPrefs::GetLastUsedIP(0);

    // RunJoin returns on an empty address before calling Join, so neither a connect nor a password
    // box may appear.
    TypeAddress("");
    Press("<JOIN>");
    EXPECT_TRUE(locked.Passwords().empty()) << "an empty address tries nothing";
    EXPECT_TRUE(gPasswords.shown.empty());

    // Twenty characters: only the first fifteen are the address ("127.000.000.001" is 127.0.0.1).
    TypeAddress("127.000.000.00199999");
    gPasswords.answers = {"\x1b"};
    Press("<JOIN>");
    // One connect with an empty password was heard: the private view doesn't ask beforehand, but
    // only after the refusal.
    EXPECT_EQ(locked.Passwords(), std::vector<std::string>{""});
    EXPECT_EQ(client()->GetRefusalReason(), uint32_t(Client::kReasonPassword));
    EXPECT_EQ(gPasswords.shown, std::vector<std::string>{kEnterPassword});
    EXPECT_FALSE(client()->IsActive());
    EXPECT_EQ(screen->GetExitCode(), 0u) << "cancelling the box leaves the screen up";
    // An address is remembered only after a successful join, so the cancelled try must leave the
    // recent list alone.
    EXPECT_EQ(std::string(NetPrefs::GetLastUsedIP(0)), before);
    EXPECT_FALSE(fe->IsHistoryEmpty());

    // A wrong password is refused again and asked again; the right one joins.
    gPasswords = PasswordScript();
    gPasswords.answers = {"wrong", "secret"};
    Press("<JOIN>");
    // The list covers both presses. The first "" is the cancelled try, the second "" opens the new
    // press, and then come the two scripted answers. Four connects thus go with only two boxes, as
    // gPasswords was reset in between.
    EXPECT_EQ(locked.Passwords(), (std::vector<std::string>{"", "", "wrong", "secret"}));
    EXPECT_EQ(gPasswords.shown.size(), 2u);
    EXPECT_TRUE(client()->IsActive());
    EXPECT_STREQ(client()->GetServerAddress(), "127.000.000.001");
    EXPECT_STREQ(NetPrefs::GetLastUsedIP(0), "127.000.000.001") << "the joined address is the most recent";
    EXPECT_EQ(screen->GetExitCode(), uint32_t(MultiplayerScreen::kExitJoined));
    EXPECT_TRUE(fe->IsHistoryEmpty());
    // Entering the game must end the screen only, not the process.
    EXPECT_TRUE(exits.empty());
    client()->Disconnect(Client::kReasonLeft);
}

TEST_F(MultiplayerScreenTest, HostingJoinsTheOwnServerUnlessItIsDedicatedAndCancellingStays) {
    // Each case gives the set-up's exit code and dedicated tick, followed by the expected server
    // state, client state and screen exit code. A dedicated server closes the screen without the
    // client joining it.
    struct Case {
        const char* what;
        int exit;
        bool dedicated;
        bool running, joined;
        uint32_t screenExit;
    } cases[] = {
        {"cancelled", 3, false, false, false, 0},
        {"dedicated", 2, true, true, false, MultiplayerScreen::kExitJoined},
        {"hosted and joined", 2, false, true, true, MultiplayerScreen::kExitJoined},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHost = HostScript{c.exit, c.dedicated, 0};
        Press("<HOST>");
        EXPECT_EQ(gHost.runs, 1) << "the set-up ran modally";
        EXPECT_EQ(server()->IsRunning(), c.running);
        if (c.running) {
            EXPECT_EQ(server()->IsDedicated(), c.dedicated);
        }
        EXPECT_EQ(client()->IsActive(), c.joined);
        EXPECT_EQ(screen->GetExitCode(), c.screenExit);
        // The history must be empty exactly when the screen ended for a game, so the expected exit
        // code tells both.
        EXPECT_EQ(fe->IsHistoryEmpty(), c.screenExit != 0);
        // The next case starts from a screen still up and no server.
        if (client()->IsActive()) client()->Disconnect(Client::kReasonLeft);
        if (server()->IsRunning()) server()->Shutdown();
        // Exit(0, 0) replaces the 2 left by a hosted game, which could otherwise let the next case
        // pass by mistake. The push then refills the history that ExitToGame cleared.
        screen->Exit(0, 0);
        fe->PushScreen(GUIStr("Multiplayer"), GUIStr("MultiplayerScreen"));
    }
}

}  // namespace multiplayerscreen_test
