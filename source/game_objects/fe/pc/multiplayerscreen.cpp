/*
 * Runs the multiplayer screen and its private view. The browser-view field in the game rules
 * decides which view is shown: OnIdle compares it with the mode on display and UpdateView rebuilds
 * the view when they differ. Joining goes through RunJoin, which tries an address and repeats with
 * a new password while that is the reason for refusal. A successful join or a running hosted
 * server leads to ExitToGame, which empties the front end's history before ending the modal run.
 * OnEnd reads that history to tell entering a game from going back.
 */
#include "source/game_objects/fe/pc/multiplayerscreen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/fe/browserview.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/typespinctl.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netprefs.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

MultiplayerScreen* MultiplayerScreen::m_theInstance = nullptr;

namespace {

struct ViewRow {
    const char* instance;
    const char* className;
    int title;
};
// The row index is the view mode and also the game kind given to GameSpyBrowser, so the order
// matters. Modes 0 and 1 build the same list widget and differ only in title; mode 2 builds the
// private view.
const ViewRow kViews[MultiplayerScreen::kNumViewModes] = {
    {"Browser", "BrowserView", kTxtLANGame},
    {"Browser", "BrowserView", kTxtPublicInt},
    {"DirectIP", "PrivateView", kTxtPrivateInt},
};

// Fifteen characters are enough for the longest dotted IPv4 address, such as 255.255.255.255.
enum { kNetworkVersion = 240, kAddressChars = 15 };

// The static_cast relies on GUI_DynamicCast having checked the class first. The result may be null
// when a layout lacks the widget, so callers test it before use.
template <class T>
T* Child(GUI* parent, const char* tag) {
    return static_cast<T*>(GUI_DynamicCast(&T::ClassName, parent->FindChild(tag)));
}

// A text id's text with each "%d" filled in turn.
std::string WithNumbers(int id, std::initializer_list<int32_t> values) {
    std::string text = TextSys_GetNarrowString(id);
    size_t from = 0;
    for (int32_t value : values) {
        const size_t at = text.find("%d", from);
        if (at == std::string::npos) break;
        const std::string number = std::to_string(value);
        text.replace(at, 2, number);
        // The search resumes behind the inserted number. With "%d/%d" and the values 64 and 256,
        // the first pass gives "64/%d" and sets from to 2, and the second gives "64/256". Values
        // left over once no "%d" remains are dropped.
        from = at + number.size();
    }
    return text;
}

// Null when there is no system manager, so callers can skip the setup data instead of reaching for
// it too early or too late.
GameRules* Rules() { return systemManager() ? gameRules() : nullptr; }

// Without game rules the field counts as 0, the first row of kViews.
int BrowserViewField() {
    GameRules* rules = Rules();
    return rules ? rules->GetData(kMPBrowserView) : 0;
}

void (*gPasswordStart)(GUI*) = nullptr;
void (*gHostStart)(GUI*) = nullptr;

// Hands back the box's result, where 2 means the player confirmed. The caller's password is
// written only in that case, so a cancelled box leaves it as it was.
int AskPassword(GUI* parent, std::string* password) {
    GUIStr answer;
    const int result = MsgBox_InputText(parent, GUIStr(TextSys_GetNarrowString(kTxtEnterPass).c_str()), GUIStr(""),
                                        &answer, GUIStr(""), Client::kPasswordSize - 1, nullptr, 0, gPasswordStart,
                                        0.0f, 0);
    if (result == 2) *password = answer.ToNarrow();
    return result;
}

}  // namespace

MultiplayerScreen::MultiplayerScreen(GUI* parent) : GInterface(parent) {
    SSASSERT_EXPR(m_theInstance == nullptr, "m_theInstance == NULL", "multiplayerscreen");
    m_theInstance = this;
}

MultiplayerScreen::~MultiplayerScreen() {
    SSASSERT_EXPR(m_theInstance != nullptr, "m_theInstance != NULL", "multiplayerscreen");
    // Only the registered instance clears the pointer, so destroying another one can't unregister
    // it.
    if (m_theInstance == this) m_theInstance = nullptr;
}

BrowserView* MultiplayerScreen::GetBrowserView() const {
    return m_view ? static_cast<BrowserView*>(GUI_DynamicCast(&BrowserView::ClassName, m_view)) : nullptr;
}

void MultiplayerScreen::SetBrowserMode(int mode) {
    if (GameSpyBrowser::GetGameKind() != mode) GameSpyBrowser::SetGameKind(mode);
    if (!m_spin) return;
    // The spin's entries are matched by value, since an entry's position need not equal its mode.
    // If no entry has the mode, the selection stays where it is.
    for (int i = 0; i < m_spin->GetCount(); ++i)
        if (m_spin->GetValue(i) == mode) {
            m_spin->Select(i);
            return;
        }
}

void MultiplayerScreen::OnBegin() {
    std::printf("MultiplayerScreen::OnBegin\n");
    GInterface::OnBegin();
    GameSpyBrowser::Init();
    m_spin = Child<TypeSpinCtl>(this, "<SPIN>");
    // The saved mode goes to the browser first, and the setup field is then filled from what the
    // browser reports. UpdateView at the end of this method reads that field, so both must be set
    // before it runs.
    GameSpyBrowser::SetGameKind(int(NetPrefs::GetGuiMode()));
    if (GameRules* rules = Rules()) rules->SetData(kMPBrowserView, GameSpyBrowser::GetGameKind());
    m_retest = Child<GButton>(this, "<RETEST>");
    if (m_retest) m_retest->EnableAndShow(false);
    m_back = Child<GButton>(this, "<BACK>");
    m_name = Child<GEditText>(this, "<NAME>");
    // The client's network name comes first, and the profile's display name is used only when that
    // is empty or there is no client. strnlen keeps both reads within their buffers even if no
    // terminator is found.
    if (m_name) {
        std::string name;
        if (Client* own = systemManager() ? client() : nullptr) {
            own->InitPlayerName(0);
            char buffer[NetPlayerInfo::kNameSize] = {};
            own->GetName(buffer);
            name.assign(buffer, strnlen(buffer, sizeof(buffer)));
        }
        if (name.empty())
            if (GameRules* rules = Rules())
                if (PlayerSetup* setup = rules->GetPlayerSetup(0))
                    name.assign(setup->mDisplayName, strnlen(setup->mDisplayName, sizeof(setup->mDisplayName)));
        m_name->SetText(GUIStr(name.c_str()));
    }
    m_numServers = FindChild("<NUMSERVERS>");
    if (m_numServers) {
        m_numServers->SetText(GUIStr("0"));
        m_numServers->Show(false);
    }
    m_sysMsg = Child<GText>(this, "<SYSMSG>");
    if (m_sysMsg) m_sysMsg->SetText(GUIStr(""));
    if (GUI* version = FindChild("<version>"))
        version->SetText(GUIStr(WithNumbers(kTxtVersionNum, {kNetworkVersion}).c_str()));
    UpdateView();
}

void MultiplayerScreen::UpdateView() {
    // The focus has to be looked at before PutView destroys the old view, because afterwards there
    // is nothing left to compare the handle with.
    const uint32_t focus = GUI_GetFocus();
    const bool focusInView = m_view && focus && (m_view->GetHandle() == focus || m_view->IsDescendant(focus));
    const int mode = BrowserViewField();
    // Destroys the old view before the new one is created and records the mode at once. A mode
    // outside the table is recorded too, so OnIdle sees no difference and doesn't rebuild at every
    // step; the screen then simply has no view.
    PutView(nullptr, mode);
    if (m_viewMode < 0 || m_viewMode >= kNumViewModes) return;
    const ViewRow& row = kViews[m_viewMode];
    m_view = GUI_Create("System\\GInterface.gui", row.instance, row.className, this);
    if (auto* ticker = Child<MTicker>(this, "<FOCUS_STATE>")) {
        for (int pass = 0; pass < 2; ++pass) {
            ticker->SetText(GUIStr(TextSys_GetNarrowString(row.title).c_str()));
            ticker->Clear();
            for (int i = 0; i < 6; ++i) ticker->AddMessage(ticker->GetText(), 1, ticker->GetColor(), 0, 100.0f, false);
        }
    }
    // Places the new view directly after the spin in the tab order, whichever view it is.
    if (m_spin && m_view) m_view->SetTabOrder(m_spin->GetTabOrder() + 1);
    // The focus moves only if it was inside the view just destroyed. A player typing a name, for
    // example, keeps the focus there.
    if (focusInView) GetRoot()->FocusFirstChild();
    // Brings the browser into line with the view now shown, as the setup field may have been
    // changed without telling it.
    GameSpyBrowser::SetGameKind(m_viewMode);
}

void MultiplayerScreen::PutView(GUI* view, int mode) {
    // The screen destroys the view it replaces. Putting the current view again is allowed and only
    // changes the mode.
    if (m_view && m_view != view) GUI_Destroy(m_view);
    m_view = view;
    m_viewMode = mode;
}

// The first case that fits wins: nothing for a LAN game, then the override, then the measured
// rates, then the "measuring" text. With an override of 64 only that number is shown, even if a
// measurement exists. A finished measurement with an upload rate of 0 gives an empty line.
std::string MultiplayerScreen::BandwidthLine() {
    if (GameSpyBrowser::IsLanGame()) return "";
    if (const uint32_t over = NetPrefs::GetBandwidthOverrideUpKbps(); over > 0)
        return WithNumbers(kTxtBandwdthOveride, {int32_t(over)});
    if (BandwidthDetect::GetState() == BandwidthDetect::kDone && BandwidthDetect::GetUpKbps() != 0)
        return WithNumbers(kTxtBandwidth, {BandwidthDetect::GetUpKbps(), BandwidthDetect::GetDownKbps()});
    if (BandwidthDetect::GetState() != BandwidthDetect::kDone) return TextSys_GetNarrowString(kTxtMeasurBandwid);
    return "";
}

void MultiplayerScreen::UpdateServerCount() {
    if (!m_view || !m_numServers) return;
    BrowserView* list = GetBrowserView();
    // The private view has no server list, so the count is hidden rather than shown as 0.
    if (!list) {
        m_numServers->Show(false);
        return;
    }
    m_numServers->SetText(GUIStr(std::to_string(list->GetServerCount()).c_str()));
    m_numServers->Show(true);
}

void MultiplayerScreen::OnIdle(uint32_t ticks) {
    // The view is brought up to date first, because UpdateView also sets the game kind that the
    // count, the retest button and the bandwidth line below depend on.
    if (BrowserViewField() != m_viewMode) UpdateView();
    UpdateServerCount();
    if (m_retest) m_retest->EnableAndShow(GameSpyBrowser::IsInternetGame() || GameSpyBrowser::IsPrivateGame());
    if (m_sysMsg) m_sysMsg->SetText(GUIStr(BandwidthLine().c_str()));
    GInterface::OnIdle(ticks);
}

void MultiplayerScreen::OnNotify(GUI* source, int id, int p1, int p2) {
    if (source && id == BEVENT_PRESSED && source == m_back) {
        Exit(kExitBack);
    } else if (source && id == BEVENT_PRESSED && source == m_retest) {
        // With an override in force the measured rate isn't used, so the button starts no new
        // test.
        if (NetPrefs::GetBandwidthOverrideUpKbps() == 0) BandwidthDetect::Retest();
    } else if (source && id == EEVENT_ENDEDIT && source == m_name) {
        if (Client* own = systemManager() ? client() : nullptr) own->SetPlayerName(m_name->GetText().ToNarrow().c_str());
    }
    GInterface::OnNotify(source, id, p1, p2);
}

void MultiplayerScreen::OnEnd() {
    std::printf("MultiplayerScreen::OnEnd\n");
    // The name is taken once more here, which covers an edit that no EEVENT_ENDEDIT has reported.
    if (m_name)
        if (Client* own = systemManager() ? client() : nullptr) own->SetPlayerName(m_name->GetText().ToNarrow().c_str());
    // Going back (not into a game) gives the profile its own name again.
    FE* fe = systemManager() ? frontEnd() : nullptr;
    // ExitToGame has already emptied the history when a game was joined or hosted, so the display
    // name is then left alone. The copy is limited to the smaller of the two buffers.
    if (fe && !fe->IsHistoryEmpty())
        if (GameRules* rules = Rules())
            if (PlayerSetup* setup = rules->GetPlayerSetup(0))
                std::memcpy(setup->mDisplayName, setup->mName, std::min(sizeof(setup->mDisplayName), sizeof(setup->mName)));
    GameSpyBrowser::Close();
    GInterface::OnEnd();
}

void MultiplayerScreen::ExitToGame(int code) {
    // The history must be cleared before Exit, since OnEnd takes an empty history as the sign that
    // a game follows.
    if (FE* fe = systemManager() ? frontEnd() : nullptr) fe->ClearHistory();
    Exit(uint32_t(code), 0);
}

void MultiplayerScreen::HostGame() {
    GUI* object = GUI_Create("system\\GDialogs.gui", "<SERVER>", "ServerSetup", this);
    if (!object) return;
    // A layout could yield some other class under this tag; such an object can't be run modally
    // and is destroyed here.
    if (!object->IsKindOfClass(&GDialog::ClassName)) {
        GUI_Destroy(object);
        return;
    }
    object->RunModal(gHostStart);
    GUI_Destroy(object);
    Server* own = systemManager() ? server() : nullptr;
    // The dialog's result isn't looked at: what counts is whether a server is running afterwards.
    // After a cancelled set-up with no server, the screen stays up.
    if (!own || !own->IsRunning()) return;
    if (!own->IsDedicated())
        if (Client* joining = client()) joining->Join(nullptr, 0, nullptr, 0);
    ExitToGame(kExitJoined);
}

void MultiplayerScreen::SetPasswordStartHook(void (*start)(GUI*)) { gPasswordStart = start; }
void MultiplayerScreen::SetHostStartHook(void (*start)(GUI*)) { gHostStart = start; }

bool MultiplayerScreen::RunJoin(GUI* view, JoinRequest request) {
    Client* own = systemManager() ? client() : nullptr;
    if (!own || request.address.empty()) return false;
    char address[kAddressChars + 1] = {};
    std::strncpy(address, request.address.c_str(), kAddressChars);
    if (request.askPasswordFirst) {
        std::string password;
        if (AskPassword(view, &password) != 2) return false;
        own->SetPassword(password.c_str());
    }
    int attempt = request.firstAttempt;
    do {
        own->Join(address, request.port, view, attempt);
        // Only the first try uses the caller's attempt number; repeats after a password prompt
        // pass 0.
        attempt = 0;
        if (own->IsActive()) {
            if (request.rememberAddress) NetPrefs::SetLastUsedIP(0, address);
            return true;
        }
        // Only a refusal over the password leads to another try. Any other failure, or a cancelled
        // box, ends the join with false. The state is read right after Join, so the loop counts on
        // the outcome being known when Join returns.
        if (own->GetRefusalReason() != Client::kReasonPassword) return false;
        std::string password;
        if (AskPassword(view, &password) != 2) return false;
        own->SetPassword(password.c_str());
    } while (!own->IsActive());
    return true;
}

// ---- the private view ------------------------------------------------------------------------------

void PrivateView::OnBegin() {
    // Null if the parent isn't a MultiplayerScreen; hosting and ExitToGame then do nothing.
    m_owner = static_cast<MultiplayerScreen*>(GUI_DynamicCast(&MultiplayerScreen::ClassName, GetParent()));
    m_address = Child<GEditText>(this, "<IP>");
    if (m_address) m_address->SetText(GUIStr(NetPrefs::GetLastUsedIP(0)));
    m_host = Child<GButton>(this, "<HOST>");
    m_join = Child<GButton>(this, "<JOIN>");
    m_recent = Child<GListBox>(this, "<IPS>");
    if (m_recent)
        for (int i = 0; i < kRecentAddresses; ++i) {
            m_recent->InsertRow(i);
            // Row i holds remembered address i. Row 0 is the same address that was put into the
            // entry above.
            m_recent->SetItem(GListItem(GUIStr(NetPrefs::GetLastUsedIP(i))), i, 0);
        }
    GWidget::OnBegin();
}

void PrivateView::OnIdle(uint32_t ticks) {
    // Each idle step of this view moves the bandwidth measurement on, unless an override makes it
    // needless.
    if (NetPrefs::GetBandwidthOverrideUpKbps() == 0) BandwidthDetect::Update();
    GWidget::OnIdle(ticks);
}

void PrivateView::OnNotify(GUI* source, int id, int p1, int p2) {
    if (source) {
        // Accepting in the list or in the entry joins the address in the entry. That works for the
        // list because a selection change has copied its row there.
        if (id == WEVENT_ACCEPT && (source == m_recent || source == m_address) && m_address) {
            Join();
        } else if (id == BEVENT_PRESSED && source == m_host) {
            if (m_owner) m_owner->HostGame();
        } else if (id == BEVENT_PRESSED && source == m_join && m_address) {
            Join();
        } else if (id == LEVENT_SELCHANGED && source == m_recent && m_address) {
            const int row = m_recent->GetCurSel();
            // A negative row means no selection, and whatever the player typed is kept.
            if (row >= 0) m_address->SetText(m_recent->GetItemText(row, 0));
        }
    }
    GWidget::OnNotify(source, id, p1, p2);
}

void PrivateView::Join() {
    if (!m_address) return;
    MultiplayerScreen::JoinRequest request;
    request.address = m_address->GetText().ToNarrow();
    request.firstAttempt = 1;
    request.rememberAddress = true;
    // The screen closes only after a successful join; otherwise it stays up with the address still
    // in the entry, ready for another try.
    if (MultiplayerScreen::RunJoin(this, request)) ExitToGame(MultiplayerScreen::kExitJoined);
}

void PrivateView::ExitToGame(int code) {
    if (m_owner) m_owner->ExitToGame(code);
}
