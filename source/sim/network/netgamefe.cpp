/*
 * Drives the on-screen overlay of a network game: chat windows, scrolling chat lines, a server
 * message line and a ping light. OnBegin looks up the child widgets and resets them; after that
 * OnIdle does the work each frame while a net game is active. Which windows are open is held as
 * flags in NetGame, and UpdateVisibility brings the widgets into line with them. Incoming and
 * typed text both enter through AddMessage, which feeds two bounded queues, m_messages and
 * m_chatLines, each mirrored row by row in a list box. The system line is drawn from m_messages,
 * while m_chatLines drains on a timer.
 */
#include "source/sim/network/netgamefe.h"

#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/sim/network/client.h"
#include "source/sim/network/net.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netplayerlist.h"
#include "source/sim/network/netsystems.h"
#include "source/sim/network/server.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

using namespace TextIds;

namespace {

enum { kKoreanLanguage = 6 };

// With no net game a flag reads as false and a write is dropped, so callers need no check of their
// own.
bool GetFlag(int which) { return netgame() && netgame()->GetOverlayFlag(which); }
void SetFlag(int which, bool on) {
    if (netgame()) netgame()->SetOverlayFlag(which, on);
}

// Maps each byte to the code unit of the same value. The uint8_t step matters where char is
// signed: byte 0xE9 becomes 0x00E9, not 0xFFE9.
std::u16string Widen(const std::string& text) {
    std::u16string wide;
    for (char c : text) wide.push_back(char16_t(uint8_t(c)));
    return wide;
}

// The console key never reaches the chat window's input.
uint32_t SwallowConsoleKey(GUI*, int, int p1, int) { return p1 == '~' || p1 == '`' ? 1u : 0u; }

bool Reached(uint32_t now, uint32_t when) { return now >= when; }

}  // namespace

// The overlay's input fields name this handler for their begin event.
static GEventBinding gEditTextBinding =
    GUI_BindEvent(&GEditText::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "NetgameFE::OnEditText", NetgameFE::OnEditText, 0);

// The widget starts disabled; OnIdle enables and shows it once the net game is active.
NetgameFE::NetgameFE(GUI* parent) : GWidget(parent) { mStyle |= GS_DISABLE; }

// Each pointer may end up null, for example when a child has another type, so later uses test it
// first.
void NetgameFE::FindChildren() {
    m_modeLine = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, FindChild("<MODE>")));
    m_systemLine = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, FindChild("<SYSMSG>")));
    m_quickChat = static_cast<GEditText*>(GUI_DynamicCast(&GEditText::ClassName, FindChild("<CHAT>")));
    m_pingDisplay = FindChild("<PINGDISPLAY>");
    m_chatInput = static_cast<GEditText*>(GUI_DynamicCast(&GEditText::ClassName, FindChild("<MSG>")));
    m_chatList = static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, FindChild("<CHAT_MSG_LIST>")));
    m_messageList = static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, FindChild("<MSG_LIST>")));
    m_messageBackground = FindChild("<MSG_LIST_BKG>");
}

// The children must be looked up before anything else here, since the remaining steps work through
// the stored pointers.
void NetgameFE::OnBegin() {
    GWidget::OnBegin();
    FindChildren();
    GDC* dc = GUI_GetDC();
    if (m_quickChat && m_chatList && dc) {
        const char* name = TextSys_GetLanguage() == kKoreanLanguage ? "chat" : "Pchyron";
        // A font handle of zero leaves both widgets with the font they already have.
        if (uint32_t font = dc->FindFont(GUIStr(name))) {
            m_quickChat->SetFont(font);
            m_chatList->SetFont(font);
        }
    }
    if (m_messageList) m_messageList->EnableAndShow(false);
    if (m_messageBackground) m_messageBackground->Show(false);
    if (m_chatList) m_chatList->EnableAndShow(true);
    for (GEditText* input : {m_quickChat, m_chatInput}) {
        if (!input) continue;
        input->SetText(GUIStr(""));
        input->EnableAndShow(false);
    }
    if (m_chatInput) m_chatInput->AddHook(GEVENT_CHAR, SwallowConsoleKey);
    if (m_systemLine) m_systemLine->SetText(GUIStr(""));
    m_systemText.clear();
    // This flag lives in NetGame, not in the widget, so it is cleared here to match the input just
    // hidden.
    SetFlag(NetGame::kOverlayChatWindowOpen, false);
    m_systemLinePosition = 0;
    m_nextSystemStep = 0;
    m_chatLinesExpiry = 0;
    m_modeLineDeadline = 0;
}

// Handles the events of both input fields. The begin event hooks this same function to four more
// events, which then arrive here with their own ids.
uint32_t NetgameFE::OnEditText(GUI* object, int id, int, int) {
    GEditText* field = static_cast<GEditText*>(GUI_DynamicCast(&GEditText::ClassName, object));
    if (!field) return 0;
    switch (id) {
    case GEVENT_BEGIN:
        for (int event : {GEVENT_FOCUSSET, GEVENT_FOCUSLOST, WEVENT_ACCEPT, WEVENT_CANCEL})
            field->AddHook(event, OnEditText);
        break;
    case GEVENT_FOCUSLOST:
        // A half-typed line survives losing focus while quick chat is open; otherwise the field is
        // emptied.
        if (!GetFlag(NetGame::kOverlayQuickChatOpen)) field->SetText(GUIStr(""));
        break;
    case WEVENT_ACCEPT:
        // The handler has no overlay pointer of its own, so it takes the field's direct parent. If
        // that is not a NetgameFE, nothing is sent.
        if (NetgameFE* overlay = static_cast<NetgameFE*>(GUI_DynamicCast(&NetgameFE::ClassName, field->GetParent())))
            overlay->SendChat();
        break;
    case WEVENT_CANCEL: field->SetText(GUIStr("")); break;
    default: break;
    }
    return 0;
}

// ---- per frame --------------------------------------------------------------------------------

void NetgameFE::OnIdle(uint32_t ticks) {
    NetGame* net = netgame();
    const bool active = net && net->IsActive();
    EnableAndShow(active);
    if (!active) return;
    // Messages are delivered ahead of the updates below, so a line added during delivery is
    // handled in the same frame.
    net->DeliverMessages();
    const uint32_t now = Net::GetTime();
    UpdateVisibility();
    UpdateSystemLine(now);
    UpdateChatLines(now);
    UpdatePingLight();
    GUI::OnIdle(ticks);
}

void NetgameFE::UpdateVisibility() {
    const bool window = GetFlag(NetGame::kOverlayChatWindowOpen);
    if (window) {
        // The chat window and quick chat exclude each other, and the window wins. The quick chat
        // flag is therefore read further down, after this write.
        SetFlag(NetGame::kOverlayQuickChatOpen, false);
        for (GUI* part : {static_cast<GUI*>(m_chatInput), static_cast<GUI*>(m_messageList), m_messageBackground})
            if (part) part->EnableAndShow(true);
        // m_chatWindowShown still holds last frame's state, so focus and stacking change once, on
        // opening, rather than every frame.
        if (!m_chatWindowShown) {
            if (m_chatInput) m_chatInput->SetFocus();
            for (GUI* part : {m_messageBackground, static_cast<GUI*>(m_messageList), static_cast<GUI*>(m_chatInput)})
                if (part) part->BringToTop();
        }
    } else {
        for (GUI* part : {static_cast<GUI*>(m_chatInput), static_cast<GUI*>(m_messageList), m_messageBackground})
            if (part) part->EnableAndShow(false);
        // Keeps the hidden list scrolled to its last row, so the newest message is in view when
        // the window opens.
        if (m_messageList && m_messageList->GetCount() > 0) m_messageList->EnsureVisible(m_messageList->GetCount() - 1);
    }
    m_chatWindowShown = window;
    const bool quick = GetFlag(NetGame::kOverlayQuickChatOpen);
    if (m_quickChat) {
        m_quickChat->EnableAndShow(quick);
        if (quick && !m_quickChatShown) m_quickChat->SetFocus();
    }
    m_quickChatShown = quick;
    // Typing and the network dialogs want the mouse; it goes again when the last of them closes.
    const bool cursor = window || quick || GetFlag(NetGame::kOverlayNetDialogOpen);
    // The cursor call is made on a change of state alone, not each frame.
    if (cursor != m_cursorShown) minimc::showMouseCursor(cursor);
    m_cursorShown = cursor;
    if (m_chatList) {
        m_chatList->Show(true);
        if (m_chatList->GetCount() > 0) m_chatList->EnsureVisible(0);
    }
    if (m_systemLine) m_systemLine->Show(true);
    if (m_modeLine) m_modeLine->Show(false);
}

// The copy in m_systemText lets UpdateSystemLine test whether the line is empty, even when the
// widget is missing.
void NetgameFE::ShowSystemText(const std::u16string& text) {
    m_systemText = text;
    if (m_systemLine) m_systemLine->SetText(GUIStr(text.c_str()));
}

// m_systemLinePosition counts the entries of m_messages already examined. One step passes over
// player lines and stops at the first server line, so server messages appear one at a time, at
// least kSystemLineStepMs apart.
void NetgameFE::UpdateSystemLine(uint32_t now) {
    const int32_t count = int32_t(m_messages.size());
    if (m_systemLinePosition < count && Reached(now, m_nextSystemStep)) {
        m_nextSystemStep = now + kSystemLineStepMs;
        while (m_systemLinePosition < count) {
            ++m_systemLinePosition;
            const Line& line = m_messages[size_t(m_systemLinePosition - 1)];
            if (line.sender == kServerSender) {
                ShowSystemText(line.text);
                break;
            }
        }
    } else if (Reached(now, m_nextSystemStep + kSystemLineHoldMs)) {
        ShowSystemText(u"");
    }
    Server* host = server();
    // An idle dedicated server shows a key prompt instead of an empty line. Once the hold time has
    // passed, the line is cleared and refilled on each call, so the prompt follows changes to the
    // flags.
    if (host && host->IsRunning() && host->IsDedicated() && m_systemText.empty() &&
        !GetFlag(NetGame::kOverlayChatWindowOpen) && !GetFlag(NetGame::kOverlayNetDialogOpen) &&
        !GetFlag(NetGame::kOverlayQuickChatOpen)) {
        const int id = GetFlag(NetGame::kOverlayDedicatedResults) ? kTxtPressEsc1 : kTxtPressEsc2;
        ShowSystemText(Widen(TextSys_GetNarrowString(id)));
    }
}

void NetgameFE::UpdateChatLines(uint32_t now) {
    if (m_chatLines.empty()) {
        // While the queue is empty the expiry keeps moving ahead, so the first line to arrive gets
        // about the full slow interval.
        m_chatLinesExpiry = now + kChatLineSlowMs;
        return;
    }
    if (!Reached(now, m_chatLinesExpiry)) return;
    const size_t before = m_chatLines.size();
    PopChatLine();
    // The count is taken before the removal: with 5 lines, one goes and the next follows after
    // kChatLineFastMs; with 4, the next waits kChatLineSlowMs.
    m_chatLinesExpiry = now + (before <= 4 ? kChatLineSlowMs : kChatLineFastMs);
}

// Relies on OnIdle having checked the net game, as netgame() is used here without a test. With
// neither a server nor a client, the previous color stays.
void NetgameFE::UpdatePingLight() {
    if (IsHostingServer()) {
        m_pingColor = kPingGood;
    } else if (Client* own = client()) {
        const int16_t state = own->GetState();
        if (state == CLIENT_STATE_DISCONNECTED || state == CLIENT_STATE_BOOTED) {
            m_pingColor = kPingLost;
        } else {
            NetPlayerInfo self{};
            int16_t id = own->GetClientId();
            // A failed lookup counts as ping 0 and shows as good. The limits are exclusive: 250 is
            // good, 251 fair, 500 fair and 501 bad.
            const int32_t ping = netgame()->Get(&id, &self) ? self.ping : 0;
            m_pingColor = ping > 500 ? kPingBad : ping > 250 ? kPingFair : kPingGood;
        }
    }
    if (m_pingDisplay) m_pingDisplay->SetColor(GColor(m_pingColor));
}

// ---- lines ------------------------------------------------------------------------------------

std::u16string NetgameFE::BuildLine(const char16_t* text, int16_t sender, bool whisper) {
    // Negative senders are not players, so their text gets no name prefix.
    if (sender < 0) return text;
    std::u16string line;
    char name[NetPlayerInfo::kNameSize] = {};
    if (netgame() && netgame()->GetPlayerName(sender, name)) line = Widen(name);
    const std::u16string blank = Widen(TextSys_GetNarrowString(kTxtSpace));
    // A whisper received by a pure client also names its recipient. With a space and a colon as
    // the two strings, "hi" from Ann to Bob reads "Ann [Bob] : hi".
    if (whisper && IsClientActive() && !IsHostingServer()) {
        char own[NetPlayerInfo::kNameSize] = {};
        client()->GetName(own);
        line += blank + u"[" + Widen(own) + u"]";
    }
    line += blank + Widen(TextSys_GetNarrowString(kTxtColon)) + blank;
    return line + text;
}

void NetgameFE::PushMessage(const Line& line) {
    if (m_messages.size() >= size_t(kMaxLines)) {
        m_messages.pop_front();
        if (m_messageList && m_messageList->GetCount() > 0) m_messageList->DeleteRow(0);
        // Dropping the front shifts every index down by one. With position 5 the next entry to
        // examine is index 5, which is now index 4, so the position follows; otherwise a line
        // would be skipped.
        if (m_systemLinePosition > 0) --m_systemLinePosition;
    }
    m_messages.push_back(line);
    // The sender is sign-extended before the unsigned cast, so -1 is passed as 0xFFFFFFFF.
    if (m_messageList) m_messageList->AddItem(GListItem(GUIStr(line.text.c_str()), uint32_t(int32_t(line.sender))));
}

void NetgameFE::PushChatLine(const Line& line) {
    if (m_chatLines.size() >= size_t(kMaxLines)) PopChatLine();
    m_chatLines.push_back(line);
    if (m_chatList) m_chatList->AddItem(GListItem(GUIStr(line.text.c_str()), uint32_t(int32_t(line.sender))));
}

// Queue and list box lose their oldest entry together, which keeps row 0 matched to the front of
// m_chatLines.
void NetgameFE::PopChatLine() {
    if (m_chatLines.empty()) return;
    m_chatLines.pop_front();
    if (m_chatList && m_chatList->GetCount() > 0) m_chatList->DeleteRow(0);
}

// Mode text goes to its own line and enters neither queue. A server message withheld from the
// message list is also not picked up by UpdateSystemLine, which reads m_messages.
void NetgameFE::AddMessage(const char16_t* text, int16_t sender, bool whisper, bool notToMessageList,
                           bool notToChatLines) {
    if (!text || !text[0]) return;
    if (sender == kModeSender) {
        m_modeText = text;
        if (m_modeLine) m_modeLine->SetText(GUIStr(text));
        m_modeLineDeadline = Net::GetTime() + kModeLineMs;
        return;
    }
    const Line line{BuildLine(text, sender, whisper), sender};
    if (!notToMessageList) PushMessage(line);
    if (!notToChatLines && sender >= kLocalSender) PushChatLine(line);
}

// Bypasses the queue and leaves the step timer alone, so how long the text stays depends on the
// timer already running. Null or empty text changes nothing.
void NetgameFE::SetSystemLine(const char16_t* text) {
    if (text && text[0]) ShowSystemText(text);
}

// ---- sending ----------------------------------------------------------------------------------

// The typed text: from the input when there is one, else from what a test set.
bool NetgameFE::TakeTypedText(GEditText* input, std::u16string* wide, std::string* narrow, bool* isWide) {
    if (input) {
        const GUIStr& text = input->GetText();
        *isWide = text.IsWide();
        // isWide tells the caller which of the two strings was filled. The null test guards the
        // narrow case, since a std::string cannot be assigned from a null pointer.
        if (text.IsWide()) *wide = text.GetWide();
        else if (text.GetAnsi()) *narrow = text.GetAnsi();
    } else {
        *isWide = !m_typedWide.empty();
        *wide = m_typedWide;
        *narrow = m_typed;
    }
    return *isWide ? !wide->empty() : !narrow->empty();
}

// The stored fallback strings are cleared too, so the same text is not sent again by the next
// SendChat.
void NetgameFE::ClearInput(GEditText* input) {
    if (input) input->SetText(GUIStr(""));
    m_typed.clear();
    m_typedWide.clear();
}

// Shows the typed line locally and passes it to the network. The window flag is read once, so the
// choice of input and the closing steps agree even if a command changes the flag meanwhile.
void NetgameFE::SendChat() {
    const bool window = GetFlag(NetGame::kOverlayChatWindowOpen);
    GEditText* input = window ? m_chatInput : m_quickChat;
    std::u16string wide;
    std::string narrow;
    bool isWide = false;
    const int16_t self = IsClientActive() ? client()->GetClientId() : int16_t(kLocalSender);
    if (TakeTypedText(input, &wide, &narrow, &isWide)) {
        if (isWide) {
            bool aboveByte = false;
            for (char16_t c : wide) aboveByte |= c > 255;
            // Quick chat text with a character above 255 is kept out of the message list and
            // appears in the chat lines alone. From the chat window it goes to both.
            AddMessage(wide.c_str(), self, false, !window && aboveByte, false);
            if (IsClientActive())
                client()->SendChatWide(wide.c_str(), int(std::min<size_t>(wide.size(), kMaxChatChars)));
        } else if (!ProcessCommand(narrow.c_str())) {
            AddMessage(Widen(narrow).c_str(), self, false, false, false);
            // The cut applies to the sent copy; the local line keeps its full length.
            const std::string sent = narrow.substr(0, kMaxChatChars);
            if (IsClientActive()) client()->SendChat(sent.c_str());
            else if (IsHostingServer()) server()->SendChat(sent.c_str(), nullptr);
        }
    }
    ClearInput(input);
    if (window) {
        if (m_messageList && m_messageList->GetCount() > 0) m_messageList->EnsureVisible(m_messageList->GetCount() - 1);
        // The chat window stays open with focus for the next line, whereas quick chat closes after
        // one.
        if (m_chatInput) m_chatInput->SetFocus();
    } else {
        SetFlag(NetGame::kOverlayQuickChatOpen, false);
    }
}
