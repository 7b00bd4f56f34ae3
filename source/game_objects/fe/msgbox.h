// The game's message boxes: a GMsgBox dialog from a layout of "system\GDialogs.gui" with a
// title, a text and up to four buttons, whose texts and results the box's style picks. Callers
// keep a box on the stack, run it with DoModal and let it go.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/guistr.h"

class GUI;

// The style word: the low four bits count the buttons (at most 4) and pick the layout
// "Message%db"; the button sets below are tested in this order, a later match overwriting.
enum : uint32_t {
    MSGBOX_BUTTONS = 0xF,
    MSGBOX_OKCANCEL = 0x12,        // kTxtOK (2), kTxtCancel (3)
    MSGBOX_CONTINUECANCEL = 0x22,  // kTxtContinue (2), kTxtCancel (3)
    MSGBOX_YESNO = 0x42,           // kTxtYes (2), kTxtNo (3)
    MSGBOX_OK = 0x101,             // kTxtOK (2)
    MSGBOX_CANCEL = 0x201,         // kTxtCancel (3)
    MSGBOX_CONTINUE = 0x81,        // kTxtContinue (2)
    MSGBOX_LARGE = 0x1000,         // the "_lg" layout
    MSGBOX_SOUND = 0x2000,         // a front-end sound as the box opens
    MSGBOX_SECONDFIRST = 0x4000,   // the second button comes first in the order
    MSGBOX_THIRDFIRST = 0x8000,    // the third button comes first in the order
    MSGBOX_HIDEUNDER = 0x10000,    // the dialog running underneath is hidden meanwhile
    MSGBOX_HALFSPACING = 0x20000,  // lines half a font height apart (always in language 6)
};

// The box's results: 2 OK, Continue, Yes or accepted; 3 Cancel, No or cancelled; 7 no box could
// be made; 8 its layout's time-out ran out.
class MsgBox : public GObject {
public:
    explicit MsgBox(const GUIStr& text);
    MsgBox(const GUIStr& text, unsigned int style);
    MsgBox(const GUIStr& text, const GUIStr& title, unsigned int style);
    ~MsgBox() override;

    // Builds the hidden dialog; nothing more when its layout is missing.
    void Create(const GUIStr& text, const GUIStr& title, unsigned int style);
    // Relabels button index (in the order found) with its result; nothing for an index without
    // a button.
    void SetButton(int index, const GUIStr& text, uint32_t result);
    // Runs the box; start is called once its modal run has begun; the user word becomes the
    // dialog's user data.
    int DoModal(void (*start)(GUI* box) = nullptr, uint32_t userWord = 0);
    void DestroyInstance();

    GUI* GetInstance() const { return mInstance; }
    uint32_t GetButtonHandle(int index) const { return index >= 0 && index < 4 ? mButtons[index] : 0; }
    int GetButtonCount() const { return mButtonCount; }
    uint32_t GetStyle() const { return mStyle; }

private:
    void FindButtons();
    void SetButtonsByStyle();
    void LayOutText(const GUIStr& text);

    GUI* mInstance = nullptr;
    uint32_t mButtons[4] = {};
    int32_t mButtonCount = 0;
    uint32_t mStyle = 0;
    int32_t mBaseHeight = 0;
};

// A button of a box: its parent ends with the button's user data, when it has one.
uint32_t MsgBox_OnButton(GUI* button, int id, int p1, int p2);
uint32_t MsgBox_OnInputButton(GUI* button, int id, int p1, int p2);

// The text-entry box: asks for a line of text under a title and a text. On 2 (OK or Enter) the
// edit field's text goes to result; on any other code result stays as it was. layout names the
// box ("Generic2b1e" when empty or missing), maxLength 0 leaves the field's own limit, filter
// adds GEditText filter flags, timeOut is in seconds (0 none). 7 when no box could be made.
int MsgBox_InputText(GUI* parent, const GUIStr& text, const GUIStr& title, GUIStr* result, const GUIStr& initial,
                     uint32_t maxLength, const char* layout, uint32_t filter, void (*start)(GUI* box),
                     float timeOut, uint32_t userWord);
GUI* MsgBox_CreateInputBox(GUI* parent, const GUIStr& text, const GUIStr& title, const char* layout);
void MsgBox_SetupInputBox(GUI* box);
void MsgBox_LayoutInputText(GUI* box, const GUIStr& text, const GUIStr& title);
