// Compiles script text into a list of commands and runs them in steps. LoadMembers loads the text
// and Compile splits it at semicolons; each command finds its handler by name at that moment, so
// GScript_Init must have run before. Trigger starts the script, and OnIdle continues it through
// Run, which goes on until a handler returns 0, the state changes or the list ends. Parameters may
// name variables of the script or globals, which are looked up each time a parameter is fetched.
#define GUI_SOURCE "libs\\plexa\\source\\gscript"
#include "libs/plexa/include/gui/gscript.h"

#include <string>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gnames.h"

// The row of nulls marks the end, as the table is handed over without a count.
const GIONameRow GScript_StyleTable[] = {
    {"SCS_TRIGGERONLOAD", "Tiggers when loaded", SCS_TRIGGERONLOAD},
    {"SCS_TRIGGERONEXIT", "Triggers on end", SCS_TRIGGERONEXIT},
    {"SCS_TRIGGERMODAL", "Halts UI to run cycle, combined with above flags", SCS_TRIGGERMODAL},
    {nullptr, nullptr, 0},
};

// The command table lives with the handlers.
GScriptCmdEntry* GScript_CommandTable(int* count);

namespace {
// Head of a list threaded through the table's own entries; null means GScript_Init has not run.
GScriptCmdEntry* gCommands = nullptr;
GContainer gScripts;  // every live script, in creation order; refers only
GContainer gGlobals;  // owns its variables

const char kBlanks[] = " \t\r\n";

// Works on a copy because MakeNarrow changes the string it is called on.
std::string Narrow(const GUIStr& text) {
    GUIStr copy(text);
    copy.MakeNarrow();
    return copy.GetAnsi() ? copy.GetAnsi() : "";
}

// The two sets differ so that an opening bracket is cut only in front and a closing one only
// behind. For "()" TrimPart finds from = 1 and to = 0, and the crossed ends give an empty string.
std::string Trim(const std::string& s, const char* front, const char* back) {
    const size_t from = s.find_first_not_of(front);
    if (from == std::string::npos) return "";
    const size_t to = s.find_last_not_of(back);
    return to == std::string::npos || to < from ? "" : s.substr(from, to - from + 1);
}

std::string TrimPart(const std::string& s) { return Trim(s, "( \t\r\n", " \t\r\n)"); }

// The containers hold void pointers, so each deleter casts back to the real type for the right
// destructor to run.
void DeleteVar(void* v) { delete static_cast<GScriptVar*>(v); }
void DeleteCommand(void* c) { delete static_cast<GScriptCommand*>(c); }
void DeleteString(void* s) { delete static_cast<GUIStr*>(s); }

GScriptVar* FindVar(const GContainer& vars, const GUIStr& name) {
    for (uint32_t i = 0; i < vars.GetCount(); ++i) {
        GScriptVar* v = static_cast<GScriptVar*>(vars.GetAt(i));
        if (v->mName == name) return v;
    }
    return nullptr;
}

// An empty value means "not set": it deletes an existing variable and creates none. GetVar can
// therefore return empty text for an unknown name without ambiguity.
void SetVar(GContainer& vars, const GUIStr& name, const GUIStr& value) {
    if (name.IsEmpty()) return;
    if (GScriptVar* v = FindVar(vars, name)) {
        if (value.IsEmpty())
            vars.Delete(v);
        else
            v->mValue = value;
        return;
    }
    if (value.IsEmpty()) return;
    GScriptVar* v = new ("GScriptVar") GScriptVar;
    if (!v) return;
    v->mName = name;
    v->mValue = value;
    // The container owns the variable only once Add has succeeded; until then it must be deleted
    // here.
    if (vars.Add(v, DeleteVar) != GUI_OK) delete v;
}

GUIStr GetVar(const GContainer& vars, const GUIStr& name) {
    const GScriptVar* v = FindVar(vars, name);
    return v ? v->mValue : GUIStr();
}
}  // namespace

// ---- the module ----------------------------------------------------------------------------

int GScript_Init() {
    // Linking the table a second time would point its first entry back at the old head and close
    // the list into a ring.
    if (gCommands) return GUI_OK;
    int count = 0;
    GScriptCmdEntry* table = GScript_CommandTable(&count);
    for (int i = 0; i < count; ++i) {
        table[i].mNameCode = GNameHash(table[i].mName);
        // Each entry goes in at the head, so the last one in the table is found first and wins if
        // two names are equal.
        table[i].mNext = gCommands;
        gCommands = &table[i];
    }
    return GUI_OK;
}

int GScript_Restore() {
    while (gCommands) {
        GScriptCmdEntry* next = gCommands->mNext;
        // The links are cleared so that a later GScript_Init starts from unlinked entries.
        gCommands->mNext = nullptr;
        gCommands = next;
    }
    return GUI_OK;
}

int GScript_ClearGlobals() {
    // GScript_Restore does not touch the globals, so clearing them all takes this call.
    gGlobals.RemoveAll();
    return GUI_OK;
}

// Compares hashes only, so the names in the table must have different ones. The walk ends at an
// entry without a handler or with code 0, so each entry needs a handler and a name. Code 0 is also
// the hash of a null or empty name, which therefore matches nothing.
const GScriptCmdEntry* GScript_FindCommand(const char* name) {
    const uint32_t code = GNameHash(name);
    for (const GScriptCmdEntry* e = gCommands; e && e->mHandler && e->mNameCode; e = e->mNext)
        if (e->mNameCode == code) return e;
    return nullptr;
}

void GScript_SetGlobal(const GUIStr& name, const GUIStr& value) { SetVar(gGlobals, name, value); }
GUIStr GScript_GetGlobal(const GUIStr& name) { return GetVar(gGlobals, name); }

GScript* GScript_FindByUID(const GUIStr& uid) {
    // Scripts without an identifier all hold an empty one, so an empty search must not match the
    // first of them.
    if (uid.IsEmpty()) return nullptr;
    for (uint32_t i = 0; i < gScripts.GetCount(); ++i) {
        GScript* s = static_cast<GScript*>(gScripts.GetAt(i));
        if (s->mUID == uid) return s;
    }
    return nullptr;
}

GScript* GScript_FindChildScript(GUI* object) {
    if (!object) return nullptr;
    for (uint32_t i = 0; i < object->GetChildCount(); ++i)
        if (GUI* s = GUI_DynamicCast(&GScript::ClassName, object->GetChild(int(i), GUI_ORDER_CREATION)))
            return static_cast<GScript*>(s);
    return nullptr;
}

void GScript_RunModalLoop(GUI* gui) {
    GScript* script = static_cast<GScript*>(GUI_DynamicCast(&GScript::ClassName, gui));
    if (!script) {
        GUI_FAIL("DYNACAST(GScript,gui)");
        return;
    }
    // Each update lets the script take its next step. The loop ends when the script no longer runs
    // or an update fails, and either way the script is then closed.
    while (script->IsRunning())
        if (GUI_Update(script) != GUI_OK) break;
    script->Exit(1, script->GetHandle());
}

// ---- commands ------------------------------------------------------------------------------

GScriptCommand::GScriptCommand(const GUIStr& piece) {
    // For a registered command in "Show(Main, 2)", the bracket at 4 gives the name "Show", the
    // closing one at 12 gives the arguments "Main, 2", and the parameters become "Main" and "2".
    const std::string c = Narrow(piece);
    const size_t open = c.find('(');
    const std::string name = open == std::string::npos ? "" : TrimPart(c.substr(0, open));
    if (name.empty()) return;
    mEntry = GScript_FindCommand(name.c_str());
    // The command still takes its place in the list, and the script stops when it gets there.
    if (!mEntry) {
        GUI_Print(("Unknown Script Cmd: " + name + "\n").c_str());
        return;
    }
    // The first closing bracket ends the arguments, so brackets cannot be nested.
    const size_t close = c.find(')', open);
    if (close == std::string::npos) return;
    const std::string args = c.substr(open + 1, close - open - 1);
    size_t from = 0;
    // The test includes the end so that the part after the last comma is handled too; from then
    // becomes size + 1 and ends the loop. Empty parts are dropped and take no index: "a,,b" gives
    // a as 0 and b as 1.
    while (from <= args.size()) {
        size_t comma = args.find(',', from);
        if (comma == std::string::npos) comma = args.size();
        const std::string part = TrimPart(args.substr(from, comma - from));
        if (!part.empty()) {
            GUIStr* s = new ("GUIStr") GUIStr(part.c_str());
            if (s && mParams.Add(s, DeleteString) != GUI_OK) delete s;
        }
        from = comma + 1;
    }
}

GScriptCommand::~GScriptCommand() { mParams.RemoveAll(); }

// With a script the text is resolved as a variable name first; with null the text comes back as
// written. An index out of range gives empty text.
GUIStr GScriptCommand::GetParam(int index, GScript* script) const {
    if (index < 0 || index >= GetParamCount()) return GUIStr();
    const GUIStr& text = *static_cast<GUIStr*>(mParams.GetAt(uint32_t(index)));
    return script ? script->ResolveValue(text) : text;
}

// The result decides whether Run moves on: 0 holds the script at this command, anything else lets
// it continue.
uint32_t GScriptCommand::Execute(GScript* script, int32_t elapsed) {
    if (!mEntry || !mEntry->mHandler) {
        script->Stop();
        return 0;
    }
    return mEntry->mHandler(script, this, elapsed);
}

// ---- the script object ---------------------------------------------------------------------

GScript::GScript(GUI* parent) : GUI(parent) {
    ModifyStyle(GS_TAB, GS_HIDE | GS_DISABLE);
    // The target starts as the parent and is kept as a handle, 0 for none; SCREVENT_TARGET can
    // change it.
    mTarget = parent ? parent->GetHandle() : 0;
    // Added without a deleter, since the list only refers to scripts. The destructor must take the
    // entry out, or GScript_FindByUID would read a dead object.
    gScripts.Add(this, nullptr);
}

GScript::~GScript() {
    gScripts.Remove(this);
    mCommands.RemoveAll();
    mVariables.RemoveAll();
}

int GScript::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "GScript.mUID", mUID, GUIStr());
    GUI_ReadString(file, "GScript.mScript", mScript, GUIStr());
    GUI_ReadFlags(file, "GScript.mScriptStyle", mScriptStyle, GScript_StyleTable, 0);
    if (!mScript.IsEmpty()) {
        GUIStr text;
        // mScript names the text file, not the script's text. If loading fails, the commands stay
        // as they were.
        if (GIO_LoadText(mScript, text)) Compile(text);
    }
    return GUI::LoadMembers(file);
}

int GScript::SaveMembers(GResourceFile* file) {
    GUI_WriteString(file, "GScript.mUID", Narrow(mUID).c_str(), "");
    GUI_WriteRaw(file, "GScript.mScript", Narrow(mScript).c_str(), "FILE", nullptr, "");
    GUI_WriteFlags(file, "GScript.mScriptStyle", mScriptStyle, GScript_StyleTable, 0);
    return GUI::SaveMembers(file);
}

// Replaces the commands but does not start them or reset the index, which Trigger does. A "//"
// remark is a piece like any other and runs to the next semicolon, not to the end of its line: "//
// note; A()" skips "// note" and compiles A().
void GScript::Compile(const GUIStr& text) {
    mCommands.RemoveAll();
    const std::string t = Narrow(text);
    size_t from = 0;
    while (from <= t.size()) {
        size_t semi = t.find(';', from);
        if (semi == std::string::npos) semi = t.size();
        const std::string piece = Trim(t.substr(from, semi - from), kBlanks, kBlanks);
        from = semi + 1;
        if (piece.empty() || piece.compare(0, 2, "//") == 0) continue;
        GScriptCommand* command = new ("GScriptCommand") GScriptCommand(GUIStr(piece.c_str()));
        if (command && mCommands.Add(command, DeleteCommand) != GUI_OK) delete command;
    }
}

GScriptCommand* GScript::GetCommand(int index) const {
    return index >= 0 && index < GetCommandCount() ? static_cast<GScriptCommand*>(mCommands.GetAt(uint32_t(index)))
                                                   : nullptr;
}

int GScript::FindCommandIndex(const GScriptCommand* command) const {
    for (int i = GetCommandCount() - 1; i >= 0; --i)
        if (GetCommand(i) == command) return i;
    return -1;
}

void GScript::Trigger(bool modal) {
    mIndex = 0;
    mRunState = SCRIPT_RUNNING;
    // A trigger from inside a handler cannot start a second loop, because Run returns at once
    // while mStepping is set. The loop already running picks up the new index, and the counter
    // tells it about the restart.
    if (mStepping) ++mRestarts;
    GUI_Print(("GScript: Triggering  " + (mScript.IsEmpty() ? std::string("<unknown>") : Narrow(mScript)) + "\n").c_str());
    mLastIdleTime = 0;
    // Runs modally only when the object has begun and is not in a modal tree already; otherwise
    // the first step is taken right here, with no time elapsed.
    if (modal && (GetState() & GUI_STATE_BEGUN) && !IsInModalTree())
        RunModal(GScript_RunModalLoop);
    else
        Run(0);
}

void GScript::Run(int32_t elapsed) {
    // The mStepping guard keeps a handler that causes an idle call or a trigger from running
    // commands within a command.
    if (mRunState != SCRIPT_RUNNING || mStepping) return;
    mStepping = true;
    mRestarts = 0;
    while (mIndex < uint32_t(GetCommandCount())) {
        // A handler that returns 0 keeps the index, so the same command is called again in the
        // next step with that step's elapsed time. This is how a command can wait.
        if (!GetCommand(int(mIndex))->Execute(this, elapsed)) break;
        // If the handler paused the script, the index stays on its command, which is called again
        // once the script resumes.
        if (mRunState != SCRIPT_RUNNING) break;
        // A script that starts itself again after its first command would go round forever
        // within one step: the second lap waits for the next step.
        if (mRestarts > 1) break;
        // Raised after the handler returns, so when a handler sets mIndex to 4 and returns
        // nonzero, command 5 runs next.
        ++mIndex;
    }
    // Judged by the index and not by how the loop ended, so an empty script is finished in its
    // first step.
    if (mIndex >= uint32_t(GetCommandCount())) mRunState = SCRIPT_FINISHED;
    mStepping = false;
}

void GScript::OnIdle(uint32_t elapsed) {
    // All commands run in this step receive the same elapsed time; it is not divided among them.
    Run(int32_t(elapsed));
    GUI::OnIdle(elapsed);
}

// Switches only between running and paused, so resuming cannot revive a script that has stopped or
// finished.
void GScript::Pause(bool on) {
    if (on && mRunState == SCRIPT_RUNNING)
        mRunState = SCRIPT_PAUSED;
    else if (!on && mRunState == SCRIPT_PAUSED)
        mRunState = SCRIPT_RUNNING;
}

void GScript::SetVariable(const GUIStr& name, const GUIStr& value) { SetVar(mVariables, name, value); }
GUIStr GScript::GetVariable(const GUIStr& name) const { return GetVar(mVariables, name); }

// The script's own variable hides a global of the same name, and text that names neither stands
// for itself. The value found is not resolved again: if a holds "b" and b holds "5", then a gives
// "b".
GUIStr GScript::ResolveValue(const GUIStr& text) const {
    GUIStr value = GetVariable(text);
    if (!value.IsEmpty()) return value;
    value = GScript_GetGlobal(text);
    return value.IsEmpty() ? text : value;
}

// Script events are answered here and go no further. The load and exit events may start the script
// and are then passed on to GUI.
int GScript::EventProc(int id, int p1, int p2) {
    switch (id) {
        case SCREVENT_TRIGGER: Trigger(p1 != 0); return 1;
        case SCREVENT_STOP: Stop(); return 1;
        case SCREVENT_PAUSE: Pause(p1 != 0); return 1;
        case SCREVENT_SETSP: mIndex = uint32_t(p1); return 1;
        case SCREVENT_GETSP: return int(mIndex);
        case SCREVENT_TARGET: mTarget = uint32_t(p1); return 1;
        case SCREVENT_GETTARGET: return int(mTarget);
        case SCREVENT_SETVARIABLE:
            if (!p1) return 0;
            SetVariable(GUIStr(reinterpret_cast<const char*>(p1)), GUIStr(reinterpret_cast<const char*>(p2)));
            return 1;
        case SCREVENT_GETVARIABLE: {
            if (!p1) return 0;
            // Looks up the variable itself, because GetVariable returns a temporary copy whose
            // text would be gone on return. The text belongs to the variable, so the caller must
            // use it before that is changed or deleted.
            const GScriptVar* v = FindVar(mVariables, GUIStr(reinterpret_cast<const char*>(p1)));
            return v ? int(reinterpret_cast<intptr_t>(v->mValue.GetAnsi())) : 0;
        }
        case GEVENT_INITIALUPDATE:
            if (mScriptStyle & SCS_TRIGGERONLOAD) Trigger(mScriptStyle & SCS_TRIGGERMODAL);
            break;
        case GEVENT_EXIT:
            // An exit event that carries this script's own handle in p2 does not start the script.
            if ((mScriptStyle & SCS_TRIGGERONEXIT) && uint32_t(p2) != GetHandle()) Trigger(mScriptStyle & SCS_TRIGGERMODAL);
            break;
        default:
            break;
    }
    return GUI::EventProc(id, p1, p2);
}
