// Scripts: invisible objects in a layout that run a small command language over the objects
// around them (positions, sizes, colours, texts, images, visibility, focus), wait, branch, keep
// text variables and start or stop other scripts. A script's text lives in its own file,
// compiled when the layout loads and advanced one step per idle event.
//
// The text is a list of commands separated by ";": Name(param, param, ...). A piece that
// begins with "//" is skipped, up to the next ";". Parameters are trimmed, empty ones dropped,
// and each is replaced by the value of a local, else a global, variable of that name.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gui.h"

int GScript_Init();
// Empties the module's command list.
int GScript_Restore();
// Removes every global script variable.
int GScript_ClearGlobals();

enum : uint32_t {
    SCS_TRIGGERONLOAD = 0x1,
    SCS_TRIGGERONEXIT = 0x4,
    SCS_TRIGGERMODAL = 0x8,
};
extern const GIONameRow GScript_StyleTable[];

enum : uint32_t { SCRIPT_STOPPED = 0, SCRIPT_RUNNING = 1, SCRIPT_FINISHED = 2, SCRIPT_PAUSED = 3 };

class GScript;
class GScriptCommand;
// 1 finished (the script goes on), 0 not finished (it stays, or the handler moved the index).
typedef uint32_t (*GScriptHandler)(GScript* script, GScriptCommand* command, int32_t elapsed);

struct GScriptCmdEntry {
    GScriptHandler mHandler;
    uint32_t mNameCode;
    GScriptCmdEntry* mNext;
    const char* mName;
};

class GScriptVar : public GObject {
public:
    GUIStr mName;
    GUIStr mValue;
};

class GScriptCommand : public GObject {
public:
    explicit GScriptCommand(const GUIStr& piece);
    ~GScriptCommand() override;
    // Empty past the end; resolved through the script's variables when a script is given.
    GUIStr GetParam(int index, GScript* script) const;
    int GetParamCount() const { return int(mParams.GetCount()); }
    uint32_t Execute(GScript* script, int32_t elapsed);
    const GScriptCmdEntry* GetEntry() const { return mEntry; }

    int32_t mElapsed = 0;  // ticks a timed command has spent so far

private:
    GContainer mParams;
    const GScriptCmdEntry* mEntry = nullptr;
};

class GScript : public GUI {
public:
    GUI_DECLARE_CLASS(GScript, GUI)
    explicit GScript(GUI* parent = nullptr);
    ~GScript() override;
    static GUI* Create(GUI* parent) { return new ("GScript") GScript(parent); }

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnIdle(uint32_t elapsed) override;

    // Replaces the commands; state and index stay.
    void Compile(const GUIStr& text);
    void Trigger(bool modal);
    void Run(int32_t elapsed);
    void Stop() { mRunState = SCRIPT_STOPPED; }
    void Pause(bool on);
    bool IsRunning() const { return mRunState == SCRIPT_RUNNING; }
    bool IsFinished() const { return mRunState == SCRIPT_FINISHED; }
    uint32_t GetRunState() const { return mRunState; }

    void SetVariable(const GUIStr& name, const GUIStr& value);
    GUIStr GetVariable(const GUIStr& name) const;
    GUIStr ResolveValue(const GUIStr& text) const;

    GUI* GetTarget() const { return GUI_FromHandle(mTarget); }
    void SetTarget(uint32_t handle) { mTarget = handle; }
    uint32_t GetSP() const { return mIndex; }
    void SetSP(uint32_t index) { mIndex = index; }
    int GetCommandCount() const { return int(mCommands.GetCount()); }
    GScriptCommand* GetCommand(int index) const;
    int FindCommandIndex(const GScriptCommand* command) const;

    GUIStr mUID;
    uint32_t mScriptStyle = 0;
    GUIStr mScript;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GContainer mCommands;
    GContainer mVariables;
    uint32_t mIndex = 0;
    uint32_t mTarget = 0;
    uint32_t mRunState = SCRIPT_STOPPED;
    bool mStepping = false;
    int mRestarts = 0;  // restarts of this script within the step under way
};

// Runs frames while the script runs, then ends its modal loop.
void GScript_RunModalLoop(GUI* gui);
GScript* GScript_FindByUID(const GUIStr& uid);
GScript* GScript_FindChildScript(GUI* object);
const GScriptCmdEntry* GScript_FindCommand(const char* name);
void GScript_SetGlobal(const GUIStr& name, const GUIStr& value);
GUIStr GScript_GetGlobal(const GUIStr& name);
