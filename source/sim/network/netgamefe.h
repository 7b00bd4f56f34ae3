// The network chat overlay of the race screen. Until it draws, it keeps the lines it is given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class NetgameFE {
public:
    virtual ~NetgameFE() = default;
    struct Line {
        std::u16string text;
        int16_t sender;  // a client id; -1 local, -2 the server, -3 a mode line
        bool whisper;
    };
    // keepOutOfList: not in the message list; keepOutOfChat: not among the chat lines.
    virtual void AddMessage(const char16_t* text, int16_t sender, bool whisper, bool keepOutOfList, bool keepOutOfChat) {
        if (m_lines.size() >= 64) m_lines.erase(m_lines.begin());
        m_lines.push_back({text ? std::u16string(text) : std::u16string(), sender, whisper});
        (void)keepOutOfList;
        (void)keepOutOfChat;
    }
    const std::vector<Line>& GetLines() const { return m_lines; }

private:
    std::vector<Line> m_lines;
};
