/*
 * Drives the server list and the multiplayer screen around it by hand: the fixture installs a
 * table of recognisable texts, and the tests build server records, give them to a view and read
 * back rows, cells, details and list box contents. A record given to AddServer belongs to the view
 * from then on and goes with its row. The game kind, bandwidth override, measurement and host
 * window are reached through static calls and outlive a test, so tests that depend on them set
 * them first. Time never comes from a clock here; ticks and update times are plain arguments.
 */
#include "source/game_objects/fe/browserview.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/texttable.h"

namespace browserview_test {

using namespace TextIds;

// Every text of the fixture's table is "#<id>", except the few the cells and details fill.
class BrowserViewTest : public aitest::SystemsTest {
protected:
    BrowserViewTest() : SystemsTest("browserview") {}
    void SetUp() override {
        // The base fixture goes up first and comes down last, so the text table is loaded and
        // unloaded while its systems exist.
        SystemsTest::SetUp();
        std::vector<std::string> texts(datakit::TEXT_STRING_COUNT);
        // A text that names its own id lets a test tell which entry was picked, as in Id(kTxtYes),
        // without knowing any real wording.
        for (size_t id = 0; id < texts.size(); ++id) texts[id] = Id(int(id));
        texts[kTxtSpace] = " ";
        // These entries are formats, so they must keep their %d: a ping of 40 becomes "40 ms".
        texts[kTxtMilliseconds] = "%d ms";
        texts[kTxtBandwdthOveride] = "set %d";
        texts[kTxtBandwidth] = "up %d down %d";
        texts[kTxtMeasurBandwid] = "measuring";
        // The names replace the "#<id>" entries of tracks 0 to 11. The ids come from
        // GetTrackTextId, so the test assumes nothing about where they lie in the table.
        for (int track = 0; track < 12; ++track) texts[size_t(NetGame::GetTrackTextId(track))] = "Track" + std::to_string(track);
        WriteTexts(texts);
    }
    void TearDown() override {
        TextSys_Unload();
        SystemsTest::TearDown();
    }
    static std::string Id(int id) { return "#" + std::to_string(id); }
    // The record is on the heap because a view takes it over; the caller must pass it to AddServer
    // and not delete it. With updated left at 0, any RemoveStaleServers call with a later time
    // drops it.
    static GameSpyServer* Server(const char* name, const char* address, int port, int ping, uint32_t updated = 0) {
        GameSpyServer* s = new GameSpyServer;
        s->SetHostName(name);
        s->SetHostIp(address);
        s->SetHostPort(port);
        s->SetPing(ping);
        s->SetLastUpdateTime(updated);
        return s;
    }
    // Host names in row order, so one comparison checks both which rows are left and how they are
    // sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (int row = 0; row < view.GetServerCount(); ++row) out.push_back(view.GetServer(row)->GetHostName());
        return out;
    }

    // It has no list box and is never begun, so tests using it exercise the rows and details
    // alone. As a member it is new for each test and is destroyed after TearDown.
    BrowserView view;
};

TEST_F(BrowserViewTest, RowsAreAddedFoundAndRemovedWithTheirRecords) {
    GameSpyServer* a = Server("a", "127.0.0.1", 5000, 40, 10);
    GameSpyServer* b = Server("b", "127.0.0.1", 5001, 120, 30);
    // The address begins with that of a and b, so a lookup comparing only a prefix would mix them
    // up. a and b in turn differ only in their port.
    GameSpyServer* c = Server("c", "127.0.0.10", 5000, 1000, 20);
    for (GameSpyServer* s : {a, b, c}) view.AddServer(s, false);
    view.AddServer(b, true);  // an update keeps the row
    EXPECT_EQ(view.GetServerCount(), 3);
    EXPECT_EQ(view.FindServer("127.0.0.1", 5001), b);
    EXPECT_EQ(view.FindServer("127.0.0.1", 5002), nullptr);
    EXPECT_EQ(view.FindServer("127.0.0.10", 5000), c);
    EXPECT_EQ(view.FindServer("127.0.0", 5000), nullptr) << "the address matches exactly";

    // Of the update times 10, 30 and 20 only 10 lies before 20. c, updated at exactly 20, stays. a
    // is gone after this call and must not be used again.
    view.RemoveStaleServers(20);
    EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c"})) << "updated before the pass began";
    view.SelectServer(b);
    view.RemoveAllServers();
    EXPECT_EQ(view.GetServerCount(), 0);
    EXPECT_EQ(view.GetSelectedServer(), nullptr);
}

// A full list makes room for a new server by dropping its oldest row: never more than the limit.
TEST_F(BrowserViewTest, AFullListDropsItsOldestRow) {
    // The bound is inclusive: 1001 servers go in, s0 to s1000, and the last one pushes out s0.
    // Each has its own port, so looking up port 5000 can only find s0.
    for (int i = 0; i <= BrowserView::kMaxRows; ++i)
        view.AddServer(Server(("s" + std::to_string(i)).c_str(), "127.0.0.1", 5000 + i, 40), false);
    EXPECT_EQ(view.GetServerCount(), int(BrowserView::kMaxRows));
    EXPECT_EQ(view.FindServer("127.0.0.1", 5000), nullptr);
    EXPECT_STREQ(view.GetServer(0)->GetHostName(), "s1");
}

TEST_F(BrowserViewTest, RemovingTheSelectedRowClearsTheSelectionAndItsDetails) {
    GameSpyServer* a = Server("a", "127.0.0.1", 5000, 40, 10);
    GameSpyServer* b = Server("b", "127.0.0.1", 5001, 40, 30);
    view.AddServer(a, false);
    view.AddServer(b, false);
    view.SelectServer(a);
    EXPECT_FALSE(view.GetTrackDetail().empty()) << "a LAN server's details show at once";
    // a was updated at 10 and goes; b, at 30, stays for the second half, which removes the
    // selected row directly.
    view.RemoveStaleServers(20);
    EXPECT_EQ(view.GetSelectedServer(), nullptr);
    EXPECT_TRUE(view.GetTrackDetail().empty());
    EXPECT_TRUE(view.GetDedicatedDetail().empty());
    view.SelectServer(b);
    view.RemoveRow(view.FindRow(b));
    EXPECT_EQ(view.GetSelectedServer(), nullptr);
}

// As text the pings would sort "1000 ms", "120 ms", "40 ms"; as numbers they give 40, 120, 1000.
TEST_F(BrowserViewTest, SortingByPingOrdersTheNumbers) {
    view.AddServer(Server("slow", "127.0.0.1", 1, 1000), false);
    view.AddServer(Server("mid", "127.0.0.1", 2, 120), false);
    view.AddServer(Server("fast", "127.0.0.1", 3, 40), false);
    view.SortByColumn(BrowserView::kColumnPing);
    EXPECT_EQ(Names(), (std::vector<std::string>{"fast", "mid", "slow"}));
    view.SortByColumn(BrowserView::kColumnName);
    // The alphabetical order of these names is also their ping order, so the expected rows are the
    // same for both columns.
    EXPECT_EQ(Names(), (std::vector<std::string>{"fast", "mid", "slow"}));
    EXPECT_EQ(BrowserView::CellText(*view.GetServer(0), BrowserView::kColumnPing), "40 ms");
}

TEST_F(BrowserViewTest, CellsShowOnlyWhatTheyCanTrust) {
    // CellText is static and only reads the record, so this one can live on the stack; it must not
    // be given to a view, which would own it.
    GameSpyServer s;
    s.SetHostName("A server name far longer than its field");
    s.SetNumPlayers(3);
    s.SetMaxPlayers(8);
    s.SetPasswordProtected(true);
    // The 39 characters are cut to kHostNameChars.
    EXPECT_EQ(BrowserView::CellText(s, BrowserView::kColumnName).size(), 23u);
    EXPECT_EQ(BrowserView::CellText(s, BrowserView::kColumnPlayers), "3/8");
    EXPECT_EQ(BrowserView::CellText(s, BrowserView::kColumnPassword), Id(kTxtYes));
    s.SetGameType(kMultiplayGameType_LapKnockout);
    EXPECT_EQ(BrowserView::CellText(s, BrowserView::kColumnGameType), "Lap Knockout");
    s.SetGameType(7);  // as the network may say
    EXPECT_EQ(BrowserView::CellText(s, BrowserView::kColumnGameType), "");
}

TEST_F(BrowserViewTest, DetailsNameTrackDirectionClassAndDedicated) {
    // Restrictions 38 to 42 count up the classes, so 40 gives class 3, while 6 gives none. A
    // random direction reads as forward. Tracks 12 and -5 lie outside 0 to 11: the name stays
    // empty, but the space before the direction remains.
    struct Case {
        int32_t track, direction, restriction;
        bool dedicated;
        std::string trackText, classText;
    } cases[] = {
        {3, kRandomDirection, 6, false, "Track3 " + Id(kTxtForward), Id(kTxtNone)},
        {0, kBackwardMirrored, 38, true, "Track0 " + Id(kTxtBackwardMir), Id(kTxtClass1)},
        {11, kForwardMirrored, 42, false, "Track11 " + Id(kTxtForwardMir), Id(kTxtClass5)},
        {12, kBackward, 40, false, " " + Id(kTxtBackward), Id(kTxtClass3)},   // no track name past the table
        {-5, kForward, 41, false, " " + Id(kTxtForward), Id(kTxtClass4)},
    };
    for (const Case& c : cases) {
        GameSpyServer* s = Server("s", "127.0.0.1", 1, 1);
        s->SetCurrentTrackId(c.track);
        s->SetDirection(c.direction);
        s->SetClassRestriction(c.restriction);
        s->SetDedicated(c.dedicated);
        // Rows pile up over the cases with the same address and port. The view tells them apart by
        // record, not by address.
        view.AddServer(s, false);
        view.SelectServer(s, true);
        // From the second case on this also shows that a new selection clears the previous
        // server's details.
        EXPECT_TRUE(view.GetTrackDetail().empty()) << "an Internet server waits for its answer";
        view.ShowServerInfo(s);
        EXPECT_EQ(view.GetTrackDetail(), c.trackText) << c.track;
        EXPECT_EQ(view.GetClassDetail(), c.classText) << c.restriction;
        EXPECT_EQ(view.GetDedicatedDetail(), Id(c.dedicated ? kTxtYes : kTxtNo));
    }
    // Row 0 holds the first case's record, while the last case's is still selected. The details
    // are cleared first, because the last case left them filled.
    GameSpyServer* other = view.GetServer(0);
    view.ClearServerInfo();
    view.ShowServerInfo(other);
    EXPECT_TRUE(view.GetTrackDetail().empty()) << "only the selected server's answer shows";
}

// The rows as the list box shows them: one text per cell, row by row.
std::vector<std::vector<std::string>> Shown(const GListBox& list) {
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list.GetCount(); ++row) {
        rows.emplace_back();
        for (int column = 0; column < BrowserView::kNumColumns; ++column)
            rows.back().push_back(list.GetItemText(row, column).ToNarrow());
    }
    return rows;
}

TEST_F(BrowserViewTest, TheServerListShowsEveryRowAndFollowsUpdatesSortingAndRemoval) {
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
    auto* shown = new BrowserView;
    // The list box is made a child of the view and given its name before Begin, so it is in place
    // when the view starts.
    auto* list = new GListBox(shown);
    list->SetName("<SERVERLIST>");
    shown->Begin();
    GameSpyServer* slow = Server("slow", "127.0.0.1", 5000, 1000, 30);
    slow->SetNumPlayers(2);
    slow->SetMaxPlayers(8);
    slow->SetPasswordProtected(true);
    slow->SetGameType(kMultiplayGameType_LapKnockout);
    GameSpyServer* mid = Server("mid", "127.0.0.2", 5000, 120, 10);
    GameSpyServer* fast = Server("fast", "127.0.0.3", 5000, 40, 30);
    for (GameSpyServer* s : {slow, mid, fast}) shown->AddServer(s, false);
    const std::vector<std::string> slowRow = {"slow", "2/8", "1000 ms", "127.0.0.1", "Lap Knockout", Id(kTxtYes)};
    // An assertion that stops the test, because the next line indexes row 0.
    ASSERT_EQ(Shown(*list).size(), 3u);
    EXPECT_EQ(Shown(*list)[0], slowRow);
    // The ping cell carries the bare number beside its text "1000 ms"; CompareByData orders by
    // that data word.
    EXPECT_EQ(list->GetItemData(0, BrowserView::kColumnPing), 1000u);

    mid->SetPing(1);
    mid->SetNumPlayers(3);
    // Changing a record does not touch the list box; the update call writes its cells again. mid
    // never set a maximum, so the 8 in "3/8" is a new record's default.
    shown->AddServer(mid, true);
    EXPECT_EQ(list->GetCount(), 3) << "an update rewrites its own row";
    EXPECT_EQ(list->GetItemText(1, BrowserView::kColumnPing).ToNarrow(), "1 ms");
    EXPECT_EQ(list->GetItemText(1, BrowserView::kColumnPlayers).ToNarrow(), "3/8");
    EXPECT_EQ(list->GetItemData(1, BrowserView::kColumnPing), 1u);
    // Puts 120 back, so that the sort below has 40, 120 and 1000 to order.
    mid->SetPing(120);
    shown->AddServer(mid, true);

    // The player picks "slow"; sorting keeps the pick on its server's new row.
    list->SetSel(0, true);
    // The notification is sent by hand with the list box as its source; this is how the pick in
    // row 0 reaches the view.
    shown->OnNotify(list, LEVENT_SELCHANGED, 0, 0);
    EXPECT_EQ(shown->GetSelectedServer(), slow);
    EXPECT_EQ(shown->GetDedicatedDetail(), Id(kTxtNo)) << "a LAN server's details show at once";
    shown->SortByColumn(BrowserView::kColumnPing);
    std::vector<std::string> names;
    for (const auto& row : Shown(*list)) names.push_back(row[BrowserView::kColumnName]);
    EXPECT_EQ(names, (std::vector<std::string>{"fast", "mid", "slow"})) << "40, 120, 1000 as numbers";
    // slow moved from row 0 to row 2, and the list box's selection moved with it.
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(Shown(*list)[2], slowRow);

    // mid, updated at 10, leaves row 1, so slow moves up from row 2 to row 1. That is the row
    // removed next, and with it goes the selection.
    shown->RemoveStaleServers(20);
    EXPECT_EQ(list->GetCount(), 2) << "the row goes with its record";
    EXPECT_EQ(list->GetItemText(1, BrowserView::kColumnName).ToNarrow(), "slow");
    shown->RemoveRow(1);
    EXPECT_EQ(shown->GetSelectedServer(), nullptr);
    EXPECT_TRUE(shown->GetDedicatedDetail().empty());
    // End empties the list box but leaves it alive, so it can still be read until GUI_Destroy.
    shown->End();
    EXPECT_EQ(list->GetCount(), 0);
    GUI_Destroy(shown);
}

TEST_F(BrowserViewTest, PingCellsCompareByTheirDataWithEmptyCellsLast) {
    // The negative item's word is 0xFFFFFFFF: the largest value if read unsigned, but -1 when
    // signed, which puts it before 40.
    const GListItem small("", 40), large("", 1000), negative("", uint32_t(-1));
    EXPECT_LT(BrowserView::CompareByData(&small, &large, nullptr), 0);
    EXPECT_GT(BrowserView::CompareByData(&large, &small, nullptr), 0);
    EXPECT_LT(BrowserView::CompareByData(&negative, &small, nullptr), 0) << "the data word is signed";
    EXPECT_EQ(BrowserView::CompareByData(&small, &small, nullptr), 0);
    // Null is tried on both sides, since a sort needs the comparison to change sign when its
    // arguments are swapped.
    EXPECT_LT(BrowserView::CompareByData(&small, nullptr, nullptr), 0);
    EXPECT_GT(BrowserView::CompareByData(nullptr, &small, nullptr), 0);
}

// ---- the multiplayer screen around the list ----------------------------------------------------

TEST_F(BrowserViewTest, TheBandwidthLineFollowsTheModeTheOverrideAndTheMeasurement) {
    NetPrefs::ResetForTest();
    BandwidthDetect::ResetForTest();
    // The cases follow the precedence: a LAN game shows nothing whatever else is set, an override
    // beats a measurement, then comes the measured result. Never measured reads "measuring", but a
    // finished measurement of 0 gives an empty line.
    struct Case {
        int mode;
        uint32_t override;
        int32_t measuredUp;  // -1: never measured
        std::string line;
    } cases[] = {
        {GameSpyBrowser::kGameKindLan, 300, 59, ""},
        {GameSpyBrowser::kGameKindInternet, 300, 59, "set 300"},
        {GameSpyBrowser::kGameKindInternet, 0, 59, "up 59 down 0"},
        {GameSpyBrowser::kGameKindPrivate, 0, -1, "measuring"},
        {GameSpyBrowser::kGameKindPrivate, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GameSpyBrowser::SetGameKindDirect(c.mode);
        NetPrefs::SetBandwidthOverrideUpKbps(c.override);
        // Without this the result of an earlier case would stay, and the -1 case would count as
        // measured.
        BandwidthDetect::ResetForTest();
        if (c.measuredUp >= 0) BandwidthDetect::SetResultsForTest(c.measuredUp, 0);
        EXPECT_EQ(MultiplayerScreen::BandwidthLine(), c.line);
    }
    NetPrefs::ResetForTest();
    BandwidthDetect::ResetForTest();
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
}

TEST_F(BrowserViewTest, TheScreenCountsTheListShowsRetestOnTheInternetAndBackEndsWith19) {
    NetPrefs::ResetForTest();
    BandwidthDetect::ResetForTest();
    auto* screen = new MultiplayerScreen;
    EXPECT_EQ(MultiplayerScreen::GetInstance(), screen);
    auto* back = new GButton(screen);
    back->SetName("<BACK>");
    auto* retest = new GButton(screen);
    retest->SetName("<RETEST>");
    auto* count = new GText(screen);
    count->SetName("<NUMSERVERS>");
    auto* list = new BrowserView(screen);
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindInternet);
    screen->Begin();
    {
        MultiplayerScreen* self = screen;
        GUI* s = screen;
        BrowserView* view = list;
        self->PutView(view, 1);
        EXPECT_EQ(self->GetBrowserView(), view);
        view->AddServer(Server("a", "127.0.0.1", 5000, 40), false);
        view->AddServer(Server("b", "127.0.0.1", 5001, 40), false);
        GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindInternet);
        if (GameRules* rules = gameRules()) rules->SetData(kMPBrowserView, 1);
        // The count and the visibility of the retest button are brought up to date by the idle
        // step, so each change of game kind needs an OnIdle before the checks.
        self->OnIdle(0);
        GUI* number = s->FindChild("<NUMSERVERS>");
        EXPECT_STREQ(number->GetText().GetAnsi(), "2");
        EXPECT_TRUE(number->IsVisible());
        EXPECT_TRUE(s->FindChild("<RETEST>")->IsVisible());
        GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
        self->OnIdle(0);
        EXPECT_FALSE(s->FindChild("<RETEST>")->IsVisible()) << "no retest on a LAN";
        // A press sent by hand with the back button as its source; the screen answers by setting
        // its exit code.
        self->OnNotify(back, BEVENT_PRESSED, 0, 0);
    }
    EXPECT_EQ(screen->GetExitCode(), uint32_t(MultiplayerScreen::kExitBack));
    (void)retest;
    (void)count;
    screen->End();
    // Destroying the screen also clears the instance pointer that creating it had set.
    GUI_Destroy(screen);
    EXPECT_EQ(MultiplayerScreen::GetInstance(), nullptr);
    GameSpyBrowser::Close();
    NetPrefs::ResetForTest();
}

TEST_F(BrowserViewTest, HostingWaitsAtMostFiveSecondsForAPublicMeasurement) {
    NetPrefs::ResetForTest();
    BandwidthDetect::ResetForTest();
    NetPrefs::SetBandwidthOverrideUpKbps(0);  // the preferences' default is an override
    BrowserView::ResetHostWindowForTest();
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
    EXPECT_TRUE(BrowserView::HostAllowed(1000)) << "a LAN game never waits";
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindInternet);
    // This refused call opens the window at 1000. At 5999 only 4999 ms have passed; at 6000 the
    // full 5000 have, and hosting is allowed.
    EXPECT_FALSE(BrowserView::HostAllowed(1000)) << "the wait starts at the first public step";
    EXPECT_FALSE(BrowserView::HostAllowed(5999));
    EXPECT_TRUE(BrowserView::HostAllowed(6000));
    NetPrefs::SetBandwidthOverrideUpKbps(200);
    // Closes the window that has already run out, so that only the override can explain the next
    // answer.
    BrowserView::ResetHostWindowForTest();
    EXPECT_TRUE(BrowserView::HostAllowed(1000)) << "an override needs no measurement";
    NetPrefs::SetBandwidthOverrideUpKbps(0);
    BandwidthDetect::SetResultsForTest(59, 0);
    // The measurement allows hosting at once, and the call also moves the window's start to 9000.
    // HostAllowed therefore changes state, and the order of these calls matters.
    EXPECT_TRUE(BrowserView::HostAllowed(9000));
    BandwidthDetect::ResetForTest();  // a retest: the window runs from the last finished step
    // 13999 - 9000 is 4999 ms, one short of the limit.
    EXPECT_FALSE(BrowserView::HostAllowed(13999));
    EXPECT_TRUE(BrowserView::HostAllowed(14000));
    BrowserView::ResetHostWindowForTest();
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
    NetPrefs::ResetForTest();
}

}  // namespace browserview_test
