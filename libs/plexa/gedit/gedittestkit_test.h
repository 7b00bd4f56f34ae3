// Test support for the layout editor: the editor's own layouts written by datakit into a data
// folder, and a script run once per frame of whatever modal loop is innermost.
#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "libs/plexa/gedit/gedit.h"
#include "libs/plexa/gedit/geditor.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guieditor.h"

namespace gedittest {

// Runs once per frame of whatever modal loop is innermost, then moves the clock a tick.
inline int gFrame = 0;
inline std::function<void(int)> gScript;
inline void ScriptTask(uint32_t) {
    ++gFrame;
    if (gScript) gScript(gFrame);
    GuiFrameTest::Tick(1);
}

// The innermost modal object when it is the named dialog, else null.
inline GDialog* ModalDialog(const char* name) {
    GUI* modal = GUI_GetModal();
    if (!modal || !modal->IsKindOfClass(&GDialog::ClassName) || !(modal->GetName() == GUIStr(name))) return nullptr;
    return static_cast<GDialog*>(modal);
}

inline const std::string& Text(const GUI* object) {
    static std::string text;
    const char* narrow = object ? object->GetText().GetAnsi() : nullptr;
    text = narrow ? narrow : "";
    return text;
}

class GEditTest : public GuiFrameTest {
protected:
    std::string host;
    void SetUp() override {
        GuiFrameTest::SetUp();
        host = Fs_Root() + "/c/gedittest/";
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        GIO_SetDataPath("c:\\gedittest\\");
        gFrame = 0;
        gScript = nullptr;
        GUI_AddTask(ScriptTask);
        std::vector<datakit::BigEntry> files;
        std::string error;
        ASSERT_TRUE(datakit::GuiEditorFiles(&files, &error)) << error;
        ASSERT_TRUE(datakit::BigWriteTwins(host, files, &error)) << error;
    }
    void TearDown() override {
        GEDIT_Close();
        GUI_RemoveTask(ScriptTask);
        gScript = nullptr;
        GIO_SetDataPath(nullptr);
        FILESYS_shutdown();
        GuiFrameTest::TearDown();
    }
    // The interface made as the editor makes it, begun, its posted events delivered.
    void Create() {
        GEdit_BindHandlers();
        ASSERT_NE(gIEditor, nullptr) << printed;
        ASSERT_NE(gEditor, nullptr);
        GUI_ProcessEvents();
    }
    static GUI* Find(const char* name) {
        GUI* panel = gEditor ? gEditor->FindChild("<TreePanel>") : nullptr;
        GUI* status = gEditor ? gEditor->FindChild("<StatusPanel>") : nullptr;
        if (GUI* o = panel ? panel->FindChild(name) : nullptr) return o;
        return status ? status->FindChild(name) : nullptr;
    }
    // A file of the test's data folder as it is now; "<missing>" when there is none.
    std::string Read(const std::string& file) {
        std::ifstream in(host + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return in ? text.str() : std::string("<missing>");
    }
    static GListBox* ErrorList() {
        return static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, GUI_FromHandle(gErrorListHandle)));
    }
};

// Answers the editor's dialogs from a list of steps: message boxes are recorded (their text)
// and accepted; every other dialog takes the next step, one per frame, and with no step left
// it is cancelled after a few frames (a posted accept takes a frame or two to arrive).
class GEditStepTest : public GEditTest {
protected:
    typedef std::function<void(GDialog*)> Step;
    std::deque<Step> steps;
    std::vector<std::string> messages;  // "Message" texts; help texts with "Help: " before them
    std::vector<std::string> cancelled;  // names of dialogs cancelled for want of a step
    int idle = 0;

    void SetUp() override {
        GEditTest::SetUp();
        gScript = [this](int) {
            GUI* modal = GUI_GetModal();
            if (!modal || !modal->IsKindOfClass(&GDialog::ClassName)) return;
            auto* box = static_cast<GDialog*>(modal);
            const std::string name = box->GetName().GetAnsi() ? box->GetName().GetAnsi() : "";
            if (name == "Message" || name == "Help") {
                messages.push_back((name == "Help" ? "Help: " : "") + Text(box->FindChild("<TEXT>")));
                box->Exit(GDIALOG_EXIT_OK);
                return;
            }
            if (steps.empty()) {
                if (++idle > 5) {
                    cancelled.push_back(name);
                    box->Exit(GDIALOG_EXIT_CANCEL);
                }
                return;
            }
            idle = 0;
            Step step = steps.front();
            steps.pop_front();
            step(box);
        };
    }
    static GListBox* List(GDialog* box, const char* name) {
        return static_cast<GListBox*>(GUI_DynamicCast(&GListBox::ClassName, box->FindChild(name)));
    }
    static std::vector<std::string> Rows(GListBox* list, int column = 0) {
        std::vector<std::string> rows;
        for (int row = 0; row < list->GetCount(); ++row) {
            const char* text = list->GetItemText(row, column).GetAnsi();
            rows.push_back(text ? text : "");
        }
        return rows;
    }
    // Selects the row of that text and posts the event the list sends for it.
    static void Choose(GDialog* box, const char* list, const std::string& text, int event) {
        GListBox* l = List(box, list);
        for (int row = 0; row < l->GetCount(); ++row)
            if (text == (l->GetItemText(row, 0).GetAnsi() ? l->GetItemText(row, 0).GetAnsi() : "")) l->SetSel(row, true);
        l->PostEvent(event, 0, 0);
    }
    // Types the text into the dialog's edit box and accepts.
    static Step Type(const std::string& text) {
        return [text](GDialog* d) {
            d->FindChild("<EDIT>")->SetText(GUIStr(text.c_str()));
            d->Exit(GDIALOG_EXIT_OK);
        };
    }
    static Step Press(uint32_t exit) {
        return [exit](GDialog* d) { d->Exit(exit); };
    }
};

// A layout object of the class at 10,10 and 40 by 20, with its z order when one is given.
inline datakit::GuiObject Named(const std::string& instance, const std::string& className, int z = 0) {
    datakit::GuiObject o;
    o.instance = instance;
    o.className = className;
    o.members = {{"GUI.mBounds", datakit::GuiRect(10, 10, 40, 20)}};
    if (z) o.members.push_back({"GUI.mZOrder", std::to_string(z)});
    return o;
}

}  // namespace gedittest
