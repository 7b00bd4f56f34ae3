// The network game's overlay on the race screen: the scrolling system line, the fading chat
// lines, the quick-chat input, the chat window with its message list and input, and the ping
// light. Typed lines are sent as chat or run as slash commands. Every child is optional.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "libs/plexa/include/gui/gwidget.h"
#include "source/game_objects/fe/feclass.h"

class GText;
class GEditText;
class GListBox;
class GImageBox;

class NetgameFE : public GWidget {
public:
    FE_DECLARE_CLASS(NetgameFE, GWidget)
    explicit NetgameFE(GUI* parent = nullptr);

    enum : int16_t { kLocalSender = -1, kServerSender = -2, kModeSender = -3 };
    enum { kMaxLines = 100, kCommandSize = 120, kMaxChatChars = 128 };
    enum : uint32_t {
        kSystemLineStepMs = 200,
        kSystemLineHoldMs = 5000,
        kModeLineMs = 5000,
        kChatLineSlowMs = 6000,
        kChatLineFastMs = 2000,
    };
    enum : uint32_t {
        kPingGood = 0xFF00FF00u,
        kPingFair = 0xFFFFFF00u,
        kPingBad = 0xFFFF0000u,
        kPingLost = 0x7FFF0000u,
    };

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;

    // An empty text adds nothing. A player's line (sender 0 or more) leads with the player's
    // name; a mode line (sender -3) only sets the mode line for a while.
    void AddMessage(const char16_t* text, int16_t sender, bool whisper, bool notToMessageList, bool notToChatLines);
    // What the chat window's input (when open) or the quick-chat input holds: run as a command
    // or sent as chat.
    void SendChat();
    GListBox* GetMessageList() const { return m_messageList; }
    // An empty text leaves the line as it is.
    void SetSystemLine(const char16_t* text);
    // The handler bound to the overlay's input fields.
    static uint32_t OnEditText(GUI* object, int id, int p1, int p2);

    // 1 for a line that is a command (whatever came of it): it is never sent as chat.
    int ProcessCommand(const char* line);
    // "server <setting> <value>": text is what follows the word, end the line's end.
    void ApplyServerSetting(const char* text, const char* end);
    // Cuts a token out of text in place: it ends at a delimiter (or the text's end), starts after
    // characters of skip and loses trailing characters of trim. length gets where the next token
    // starts. Null for an empty token.
    static char* ParseToken(char* text, int* length, const char* delimiters, const char* skip, const char* trim);

    // The lines as the overlay holds them: the message list and the fading chat lines.
    struct Line {
        std::u16string text;
        int16_t sender;
    };
    const std::deque<Line>& GetMessages() const { return m_messages; }
    const std::deque<Line>& GetChatLines() const { return m_chatLines; }
    const std::u16string& GetSystemLine() const { return m_systemText; }
    const std::u16string& GetModeLine() const { return m_modeText; }
    uint32_t GetPingColor() const { return m_pingColor; }
    int32_t GetSystemLinePosition() const { return m_systemLinePosition; }
    // The inputs' text while their children are absent (tests, headless layouts).
    void SetTypedText(const char* text) { m_typed = text ? text : ""; }
    void SetTypedWide(const char16_t* text) { m_typedWide = text ? text : u""; }

private:
    void FindChildren();
    void UpdateVisibility();
    void UpdateSystemLine(uint32_t now);
    void UpdateChatLines(uint32_t now);
    void UpdatePingLight();
    std::u16string BuildLine(const char16_t* text, int16_t sender, bool whisper);
    void PushMessage(const Line& line);
    void PushChatLine(const Line& line);
    void PopChatLine();
    void ShowSystemText(const std::u16string& text);
    bool TakeTypedText(GEditText* input, std::u16string* wide, std::string* narrow, bool* isWide);
    void ClearInput(GEditText* input);

    // Commands: the table of words and handlers lives beside them.
    friend struct NetgameCommands;
    void Reply(int textId, const char* argument = nullptr);
    void ReplyText(const char* text, bool toChatLines = true);
    void RunCommand(const char* word, char* argument, const char* end);
    void RequestCar(char* argument);
    void RenamePlayer(char* argument);
    void VoteBoot(char* argument, bool byId);
    void VoteMap(char* argument);
    void SetTrack(char* argument);
    void RemovePlayer(char* argument, bool byId, bool ban);
    void Whisper(char* argument);
    void Quit(int result);
    void ListCommands();
    static int MatchTrack(const char* argument);

    GText* m_modeLine = nullptr;
    GText* m_systemLine = nullptr;
    GEditText* m_quickChat = nullptr;
    GUI* m_pingDisplay = nullptr;
    GEditText* m_chatInput = nullptr;
    GListBox* m_chatList = nullptr;
    GListBox* m_messageList = nullptr;
    GUI* m_messageBackground = nullptr;

    bool m_quickChatShown = false;
    bool m_chatWindowShown = false;
    bool m_cursorShown = false;
    int32_t m_systemLinePosition = 0;
    uint32_t m_nextSystemStep = 0;
    uint32_t m_chatLinesExpiry = 0;
    uint32_t m_modeLineDeadline = 0;

    std::deque<Line> m_messages;
    std::deque<Line> m_chatLines;
    std::u16string m_systemText;
    std::u16string m_modeText;
    uint32_t m_pingColor = kPingGood;
    std::string m_typed;
    std::u16string m_typedWide;
};
