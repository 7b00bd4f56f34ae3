// The GUI library's string: narrow text of its own, or the text of a string-resource id
// resolved through the text source the game installs.
#pragma once

class GUIStr {
public:
    typedef const char* (*TextSource)(int textId);

    GUIStr() {}
    explicit GUIStr(int textId);
    GUIStr(const char* text);
    ~GUIStr();
    GUIStr(const GUIStr&) = delete;
    GUIStr& operator=(const GUIStr&) = delete;

    // printf-style into the string's own buffer; the length, or -1 when nothing was formatted.
    int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Never null: "" when the string is empty or its id has no text.
    const char* GetAnsi() const { return mText ? mText : ""; }

    // How ids become text; without a source ids give "".
    static void SetTextSource(TextSource source);

private:
    void Assign(const char* text);
    char* mText = nullptr;
};
