// The script commands: one GST_ handler each, registered in this table's order. A handler
// answers 1 when its command is finished and 0 when the script stays on it (or it moved the
// index itself). Complaints are printed and, unless said otherwise, finish the command.
#define GUI_SOURCE "libs\\plexa\\source\\gscriptcmd"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "libs/plexa/include/gui/gbitmap.h"
#include "libs/plexa/include/gui/gscript.h"

namespace {

using Cmd = GScriptCommand;

// Passing the script lets a parameter that names a variable be replaced by its value; passing null
// instead of the script gives the text as written.
GUIStr Param(Cmd* c, GScript* s, int i) { return c->GetParam(i, s); }

// Narrows a copy, because MakeNarrow changes the string it is called on, and turns a null pointer
// into an empty string so that callers can use the result directly.
std::string Ansi(const GUIStr& text) {
    GUIStr copy(text);
    copy.MakeNarrow();
    return copy.GetAnsi() ? copy.GetAnsi() : "";
}

// Prints "GST_<name><what>\n" and finishes the command.
uint32_t Say(const char* name, const char* what) {
    GUI_Print((std::string("GST_") + name + what + "\n").c_str());
    return 1;
}

// The first empty parameter among the first n, reported as "paramN missing"; -1 when none.
int FirstMissing(Cmd* c, GScript* s, int n) {
    for (int i = 0; i < n; ++i)
        if (Param(c, s, i).IsEmpty()) return i;
    return -1;
}

// The index counts from 0 but the message from 1: index 2 prints "param3 missing".
uint32_t SayParam(const char* name, int index) {
    const std::string what = " param" + std::to_string(index + 1) + " missing";
    return Say(name, what.c_str());
}

// On failure out keeps its old value, which Fade relies on for its fallback. Reading stops at the
// first character that is not a hex digit.
bool ReadHex(const GUIStr& text, uint32_t& out) {
    unsigned value = 0;
    if (std::sscanf(Ansi(text).c_str(), "%x", &value) != 1) return false;
    out = value;
    return true;
}

// In the default rounding mode halves go to the even neighbour: 12.5 becomes 12 and 127.5 becomes
// 128.
int32_t Nearest(double value) { return int32_t(std::nearbyint(value)); }
// Converts to 16.16 fixed point and cuts off the rest, so 2.5 becomes 163840. The value must stay
// below 32768 in size to fit.
int32_t Fixed(double value) { return int32_t(value * 65536.0); }

// The shared clock of the timed commands: false when the end applies at once; otherwise the
// fraction reached and whether the command is done.
bool Advance(Cmd* c, float seconds, int32_t elapsed, bool sameEnds, double& t, bool& done) {
    const int32_t n = GUI_SecondsToTicks(seconds);
    if (!(seconds > 0.0f) || n < 1 || sameEnds) return false;
    // The count lives in the command, so it survives between steps. The step is cut to what is
    // left: with 30 of 120 ticks done, a step of 200 adds 90, and t never passes 1. If the
    // duration has shrunk meanwhile, the difference is negative and brings the count back to the
    // new end.
    c->mElapsed += std::min(elapsed, n - c->mElapsed);
    t = double(c->mElapsed) / double(n);
    done = c->mElapsed >= n;
    // Starting from zero again lets the same command run anew when Goto, Restart or a new trigger
    // leads back to it.
    if (done) c->mElapsed = 0;
    return true;
}

// Rounds the distance covered, not the final coordinate. The difference b - a must fit in 32 bits.
int32_t Lerp(int32_t a, int32_t b, double t) { return a + Nearest(double(b - a) * t); }

// ---- objects ----

uint32_t GST_SetHook(GScript* s, Cmd* c, int32_t) {
    const GUIStr event = Param(c, s, 0), handler = Param(c, s, 1);
    if (event.IsEmpty()) return SayParam("SetHook", 0);
    if (handler.IsEmpty()) return SayParam("SetHook", 1);
    GUI* target = s->GetTarget();
    if (!target) return Say("SetHook", " target missing");
    // Bindings are found by the hashes of the two names, and the class must fit the target too.
    // The first match in the list wins; when nothing matches, the command ends without a message.
    const uint32_t eventCode = GNameHash(Ansi(event).c_str()), handlerCode = GNameHash(Ansi(handler).c_str());
    for (const GEventBinding* b = GUI_GetBindingList(); b; b = b->mNext)
        if (b->mEventHash == eventCode && b->mHandlerHash == handlerCode && target->IsKindOfClass(b->mClass)) {
            target->AddHook(b->mEventId, b->mHandler);
            break;
        }
    return 1;
}

uint32_t GST_SetText(GScript* s, Cmd* c, int32_t) {
    const GUIStr text = Param(c, s, 0);
    if (text.IsEmpty()) return SayParam("SetText", 0);
    GUI* target = s->GetTarget();
    if (!target) return Say("SetText", " target missing");
    target->SetText(text);
    return 1;
}

uint32_t GST_SetUserData(GScript* s, Cmd* c, int32_t) {
    const GUIStr value = Param(c, s, 0);
    if (value.IsEmpty()) return SayParam("SetUserData", 0);
    GUI* target = s->GetTarget();
    if (!target) return Say("SetUserData", " target missing");
    // A negative number wraps when stored: -1 becomes 0xFFFFFFFF.
    target->SetUserData(uint32_t(value.GetInt()));
    return 1;
}

uint32_t GST_SetColor(GScript* s, Cmd* c, int32_t) {
    const GUIStr value = Param(c, s, 0);
    if (value.IsEmpty()) return SayParam("SetColor", 0);
    GUI* target = s->GetTarget();
    if (!target) return Say("SetColor", " target missing");
    uint32_t color;
    // Text that is not a hex number leaves the colour alone, without a message.
    if (ReadHex(value, color)) target->SetColor(GColor(color));
    return 1;
}

uint32_t GST_Fade(GScript* s, Cmd* c, int32_t elapsed) {
    GUI* target = s->GetTarget();
    if (!target) return Say("Fade", " target missing");
    const int missing = FirstMissing(c, s, 3);
    if (missing >= 0) return SayParam("Fade", missing);
    // Both ends start as the target's present colour, so an unreadable parameter falls back to it.
    // If the ends turn out equal, Advance declines and the command finishes in its first step,
    // whatever its duration.
    uint32_t from = target->GetColor().mValue, to = from;
    ReadHex(Param(c, s, 0), from);
    ReadHex(Param(c, s, 1), to);
    auto at = [&](double t) {
        uint32_t mixed = 0;
        // Each byte is mixed on its own, so rounding in one channel cannot carry into the next.
        // From 00 to ff at t = 0.5 gives 127.5, rounded to 0x80.
        for (int shift = 0; shift < 32; shift += 8) {
            const double a = double((from >> shift) & 0xFF), b = double((to >> shift) & 0xFF);
            mixed |= uint32_t(Nearest(a * (1.0 - t) + b * t) & 0xFF) << shift;
        }
        target->SetColor(GColor(mixed));
    };
    double t;
    bool done;
    if (!Advance(c, float(Param(c, s, 2).GetFloat()), elapsed, from == to, t, done)) {
        target->SetColor(GColor(to));
        return 1;
    }
    at(t);
    if (done) target->SetColor(GColor(to));
    return done;
}

uint32_t GST_Create(GScript* s, Cmd* c, int32_t) {
    GUI* target = s->GetTarget();
    if (!target) return Say("Create", " target missing");
    if (FirstMissing(c, s, 3) >= 0) return Say("Create", " param missing");
    const std::string file = Ansi(Param(c, s, 0)), instance = Ansi(Param(c, s, 1)), cls = Ansi(Param(c, s, 2));
    // Checked before creating, so a second run of the same command does not add another child of
    // that name under the target.
    if (target->FindChild(instance.c_str())) return Say("Create", " object of same name already exists");
    if (!GUI_Create(file.c_str(), instance.c_str(), cls.c_str(), target)) return Say("Create", " could not create object");
    return 1;
}

uint32_t GST_SetInstanceName(GScript* s, Cmd* c, int32_t) {
    GUI* target = s->GetTarget();
    if (!target) return Say("SetInstanceName", " target missing");
    const GUIStr name = Param(c, s, 0);
    // Names are what TargetSibling looks objects up by, so a name already found beside the target
    // is refused.
    if (target->FindSibling(name)) return Say("SetInstanceName", " instancename already exists");
    target->SetName(name);
    return 1;
}

// ---- places and sizes ----

// Two integer parameters and the target, checked in that order.
GUI* TwoInts(GScript* s, Cmd* c, const char* name, int32_t& a, int32_t& b) {
    // A null result means the complaint has already been printed; callers just finish the command.
    const int missing = FirstMissing(c, s, 2);
    if (missing >= 0) {
        SayParam(name, missing);
        return nullptr;
    }
    GUI* target = s->GetTarget();
    if (!target) {
        Say(name, " target missing");
        return nullptr;
    }
    a = Param(c, s, 0).GetInt();
    b = Param(c, s, 1).GetInt();
    return target;
}

uint32_t GST_SetPos(GScript* s, Cmd* c, int32_t) {
    int32_t x, y;
    if (GUI* target = TwoInts(s, c, "SetPos", x, y)) target->SetPosition(GPoint(x, y));
    return 1;
}

// A negative width or height is ignored without a message, and the command still finishes.
uint32_t GST_SetSize(GScript* s, Cmd* c, int32_t) {
    int32_t w, h;
    if (GUI* target = TwoInts(s, c, "SetSize", w, h))
        if (w >= 0 && h >= 0) target->SetSize(GSize(w, h));
    return 1;
}

// Five parameters after the target: the start pair, the end pair and the seconds.
GUI* TimedPairs(GScript* s, Cmd* c, const char* name, int32_t v[4], float& seconds) {
    // The target is checked before the parameters here, the other way round from TwoInts, which
    // decides the message printed when both are missing.
    GUI* target = s->GetTarget();
    if (!target) {
        Say(name, " target missing");
        return nullptr;
    }
    const int missing = FirstMissing(c, s, 5);
    if (missing >= 0) {
        SayParam(name, missing);
        return nullptr;
    }
    // Runs again on every step of the command, so a variable that changes during a move changes
    // its path from the next step on.
    for (int i = 0; i < 4; ++i) v[i] = Param(c, s, i).GetInt();
    seconds = float(Param(c, s, 4).GetFloat());
    return target;
}

uint32_t GST_Move(GScript* s, Cmd* c, int32_t elapsed) {
    int32_t v[4];
    float seconds;
    GUI* target = TimedPairs(s, c, "Move", v, seconds);
    if (!target) return 1;
    double t;
    bool done;
    // Without a usable duration the object jumps to its end: Move(0, 0, 8, 9, 0) places it at 8,9
    // in the first step.
    if (!Advance(c, seconds, elapsed, false, t, done)) {
        target->SetPosition(GPoint(v[2], v[3]));
        return 1;
    }
    // Move(0, 0, 100, 50, 1.0) after 30 of 120 ticks has t = 0.25 and stands at 25,12.
    target->SetPosition(GPoint(Lerp(v[0], v[2], t), Lerp(v[1], v[3], t)));
    if (done) target->SetPosition(GPoint(v[2], v[3]));
    return done;
}

uint32_t GST_Grow(GScript* s, Cmd* c, int32_t elapsed) {
    int32_t v[4];
    float seconds;
    GUI* target = TimedPairs(s, c, "Grow", v, seconds);
    if (!target) return 1;
    double t;
    bool done;
    if (!Advance(c, seconds, elapsed, false, t, done)) {
        target->SetSize(GSize(v[2], v[3]));
        return 1;
    }
    target->SetSize(GSize(Lerp(v[0], v[2], t), Lerp(v[1], v[3], t)));
    return done;
}

uint32_t GST_MoveGrow(GScript* s, Cmd* c, int32_t elapsed) {
    GUI* target = s->GetTarget();
    if (!target || FirstMissing(c, s, 9) >= 0) return Say("MoveGrow", " params missing");
    int32_t v[8];
    // The first four numbers are the starting x, y, width and height, the next four the ending
    // ones; the ninth parameter is the time in seconds.
    for (int i = 0; i < 8; ++i) v[i] = Param(c, s, i).GetInt();
    double t;
    bool done;
    if (!Advance(c, float(Param(c, s, 8).GetFloat()), elapsed, false, t, done)) {
        target->SetBounds(GRect(v[4], v[5], v[6], v[7]));
        return 1;
    }
    target->SetBounds(GRect(Lerp(v[0], v[4], t), Lerp(v[1], v[5], t), Lerp(v[2], v[6], t), Lerp(v[3], v[7], t)));
    return done;
}

// One integer parameter and the target, checked in that order.
GUI* OneInt(GScript* s, Cmd* c, const char* name, int32_t& value) {
    if (Param(c, s, 0).IsEmpty()) {
        SayParam(name, 0);
        return nullptr;
    }
    GUI* target = s->GetTarget();
    if (!target) {
        Say(name, " target missing");
        return nullptr;
    }
    value = Param(c, s, 0).GetInt();
    return target;
}

uint32_t GST_SetWidth(GScript* s, Cmd* c, int32_t) {
    int32_t w;
    // SetSize needs both measures, so the present height is passed along, and nothing happens if
    // either one is negative.
    if (GUI* target = OneInt(s, c, "SetWidth", w))
        if (w >= 0 && target->GetBounds().height >= 0) target->SetSize(GSize(w, target->GetBounds().height));
    return 1;
}

uint32_t GST_SetHeight(GScript* s, Cmd* c, int32_t) {
    int32_t h;
    if (GUI* target = OneInt(s, c, "SetHeight", h))
        if (h >= 0 && target->GetBounds().width >= 0) target->SetSize(GSize(target->GetBounds().width, h));
    return 1;
}

uint32_t GST_SetLeft(GScript* s, Cmd* c, int32_t) {
    int32_t x;
    // Position is set as a pair; y is read back from the target so that only x changes.
    if (GUI* target = OneInt(s, c, "SetLeft", x)) target->SetPosition(GPoint(x, target->GetBounds().y));
    return 1;
}

uint32_t GST_SetTop(GScript* s, Cmd* c, int32_t) {
    int32_t y;
    if (GUI* target = OneInt(s, c, "SetTop", y)) target->SetPosition(GPoint(target->GetBounds().x, y));
    return 1;
}

// ---- images ----

GUI* TargetThenParam(GScript* s, Cmd* c, const char* name) {
    // Checks the target before the parameter, the reverse of OneInt, so a missing target is the
    // complaint printed when both fail.
    GUI* target = s->GetTarget();
    if (!target) {
        Say(name, " target missing");
        return nullptr;
    }
    if (Param(c, s, 0).IsEmpty()) {
        SayParam(name, 0);
        return nullptr;
    }
    return target;
}

uint32_t GST_SetImage(GScript* s, Cmd* c, int32_t) {
    GUI* target = TargetThenParam(s, c, "SetImage");
    // With no drawing context the command finishes quietly and no image is loaded.
    if (!target || !GUI::GetDC()) return 1;
    const GUIStr file = Param(c, s, 0), shape = Param(c, s, 1);
    // One parameter loads an animation file; with a second, a bitmap is loaded under a combined
    // name, so SetImage(a, b) asks for "[a] b". Both objects live on the stack and only their
    // address is sent: a receiver must take what it needs before SendEvent returns.
    if (shape.IsEmpty()) {
        GAnim anim;
        anim.Load(file, 0);
        target->SendEvent(IEVENT_SETANIM, int(reinterpret_cast<intptr_t>(&anim)), 0);
    } else {
        GBitmap bitmap;
        bitmap.Load(GUIStr(("[" + Ansi(file) + "] " + Ansi(shape)).c_str()));
        target->SendEvent(IEVENT_SETBITMAP, int(reinterpret_cast<intptr_t>(&bitmap)), 0);
    }
    return 1;
}

uint32_t GST_SetFPS(GScript* s, Cmd* c, int32_t) {
    if (GUI* target = TargetThenParam(s, c, "SetFPS"))
        target->SendEvent(IEVENT_SETFPS, Fixed(Param(c, s, 0).GetFloat()), 0);
    return 1;
}

uint32_t GST_SetTransform(GScript* s, Cmd* c, int32_t) {
    if (GUI* target = TargetThenParam(s, c, "SetTransform"))
        target->SendEvent(IEVENT_SETTRANSFORM, Fixed(Param(c, s, 0).GetFloat()), 2);
    return 1;
}

uint32_t GST_Transform(GScript* s, Cmd* c, int32_t elapsed) {
    if (FirstMissing(c, s, 3) >= 0) return Say("Transform", " params missing");
    GUI* target = s->GetTarget();
    if (!target) return Say("Transform", " target missing");
    const double from = Param(c, s, 0).GetFloat(), to = Param(c, s, 1).GetFloat();
    double t;
    bool done;
    if (!Advance(c, float(Param(c, s, 2).GetFloat()), elapsed, from == to, t, done)) {
        target->SendEvent(IEVENT_SETTRANSFORM, Fixed(to), 2);
        return 1;
    }
    // The last step sends t = 1 here and the exact end value again below, so a receiver sees the
    // end twice.
    target->SendEvent(IEVENT_SETTRANSFORM, Fixed(from * (1.0 - t) + to * t), 2);
    if (done) target->SendEvent(IEVENT_SETTRANSFORM, Fixed(to), 2);
    return done;
}

// ---- state ----

template <class Act>
uint32_t OnTarget(GScript* s, const char* name, Act act) {
    // The target is looked up for each command rather than kept, since an earlier command may have
    // changed it.
    GUI* target = s->GetTarget();
    if (!target) return Say(name, " target missing");
    act(target);
    return 1;
}

uint32_t GST_Hide(GScript* s, Cmd*, int32_t) { return OnTarget(s, "Hide", [](GUI* t) { t->Show(false); }); }
uint32_t GST_Show(GScript* s, Cmd*, int32_t) { return OnTarget(s, "Show", [](GUI* t) { t->Show(true); }); }
uint32_t GST_Enable(GScript* s, Cmd*, int32_t) { return OnTarget(s, "Enable", [](GUI* t) { t->Enable(true); }); }
uint32_t GST_Disable(GScript* s, Cmd*, int32_t) { return OnTarget(s, "Disable", [](GUI* t) { t->Enable(false); }); }
uint32_t GST_Focus(GScript* s, Cmd*, int32_t) { return OnTarget(s, "Focus", [](GUI* t) { t->SetFocus(); }); }

uint32_t GST_SetMaxChar(GScript* s, Cmd* c, int32_t) {
    if (GUI* target = TargetThenParam(s, c, "SetMaxChar")) {
        const int32_t count = Param(c, s, 0).GetInt();
        // Negative counts are dropped without a message.
        if (count >= 0) target->SendEvent(EEVENT_SETMAXCHAR, count, 0);
    }
    return 1;
}

// ---- targets and flow ----

uint32_t GST_TargetSibling(GScript* s, Cmd* c, int32_t) {
    const GUIStr name = Param(c, s, 0);
    if (name.IsEmpty()) return Say("TargetSibling", " params missing");
    // Searches beside the script itself, not beside its present target, so earlier target commands
    // do not affect the lookup.
    GUI* sibling = s->FindSibling(name);
    if (!sibling) {
        Say("TargetSibling", " Error sibling not found, script break");
        // Returning 0 after Stop leaves the index on this command, and the earlier target stays
        // set.
        s->Stop();
        return 0;
    }
    s->SetTarget(sibling->GetHandle());
    return 1;
}

uint32_t GST_TargetParent(GScript* s, Cmd*, int32_t) {
    if (!s->GetParent()) {
        s->Stop();
        return 0;
    }
    // This is the script's own parent, so repeating the command does not climb further up the
    // tree. With no parent the script stops without a message.
    s->SetTarget(s->GetParent()->GetHandle());
    return 1;
}

uint32_t GST_TriggerScript(GScript* s, Cmd* c, int32_t) {
    const GUIStr uid = Param(c, s, 0);
    if (uid.IsEmpty()) return Say("TriggerScript", " params missing");
    // An unknown uid is passed over quietly. The uid may be this script's own: triggered from
    // command 0 it goes on with command 1, while from a later command it begins again at 0 on its
    // next step.
    if (GScript* other = GScript_FindByUID(uid)) other->Trigger(false);
    return 1;
}

uint32_t GST_If(GScript* s, Cmd* c, int32_t) {
    // The operator is read without the script, so a variable can never replace it; both operands
    // may be variables.
    std::string a = Ansi(Param(c, s, 0)), op = Ansi(Param(c, nullptr, 1)), b = Ansi(Param(c, s, 2));
    if (a.empty() || op.empty() || b.empty()) return Say("If", " params missing");
    // For a text of spaces only, the search finds nothing and the whole string is erased; such an
    // operator then ends up in the invalid branch.
    op.erase(0, op.find_first_not_of(' '));
    op.erase(op.find_last_not_of(' ') + 1);
    a.erase(0, a.find_first_not_of(' '));
    b.erase(b.find_last_not_of(' ') + 1);
    const int at = s->FindCommandIndex(c);
    if (at < 0) return Say("If", " internal error");
    // Compares bytes, not numbers: "10" sorts before "9" because '1' comes before '9'.
    const int order = std::strcmp(a.c_str(), b.c_str());
    bool holds;
    if (op == "=")
        holds = order == 0;
    else if (op == "!=")
        holds = order != 0;
    else if (op == ">")
        holds = order > 0;
    else if (op == ">=")
        holds = order >= 0;
    else if (op == "<")
        holds = order < 0;
    else if (op == "<=")
        holds = order <= 0;
    else
        return Say("If", " Invalid param2, must be >, <, =, !=, >=, or <=");
    // Finishing the command adds one more to the index, so an If at index 0 continues at 3 and
    // skips commands 1 and 2. After an invalid operator the index is not touched, and the next two
    // commands run as if the test had held.
    if (!holds) s->SetSP(uint32_t(at + 2));
    return 1;
}

uint32_t GST_EndScript(GScript* s, Cmd* c, int32_t) {
    const GUIStr uid = Param(c, s, 0);
    if (uid.IsEmpty()) return Say("EndScript", " params missing");
    GScript* other = GScript_FindByUID(uid);
    // A script naming itself is ignored here; End is the command that stops the running script.
    if (other && other != s) other->Stop();
    return 1;
}

uint32_t GST_Goto(GScript* s, Cmd* c, int32_t) {
    const GUIStr index = Param(c, s, 0);
    if (index.IsEmpty()) return Say("Goto", " params missing");
    // The index counts commands from 0. Returning 0 keeps it as set, where a 1 would step past the
    // chosen command. An index beyond the last command finishes the script.
    s->SetSP(uint32_t(index.GetInt()));
    return 0;
}

uint32_t GST_End(GScript* s, Cmd*, int32_t) {
    s->Stop();
    return 0;
}

uint32_t GST_Wait(GScript* s, Cmd* c, int32_t elapsed) {
    const GUIStr value = Param(c, s, 0);
    if (value.IsEmpty()) return Say("Wait", " params missing");
    if (!s->GetTarget()) return Say("Wait", " target missing");
    float seconds = 0.0f;
    // Text that is not a number finishes the wait at once, without a message.
    if (std::sscanf(Ansi(value).c_str(), "%f", &seconds) != 1) return 1;
    // The count stays in the command when the script is stopped, so a restarted wait needs only
    // the rest: 80 ticks before and 40 after make one second. A zero time is over in the first
    // step.
    c->mElapsed += elapsed;
    if (c->mElapsed < GUI_SecondsToTicks(seconds)) return 0;
    c->mElapsed = 0;
    return 1;
}

uint32_t GST_Restart(GScript* s, Cmd*, int32_t) {
    // Trigger has already put the index back to the start; returning 0 keeps the caller from
    // moving it on.
    s->Trigger(false);
    return 0;
}

// ---- variables ----

uint32_t GST_Set(GScript* s, Cmd* c, int32_t) {
    // The name is taken as written. Were it resolved, Set(y, 9) with y already 50 would write a
    // variable called 50.
    const GUIStr name = Param(c, nullptr, 0), value = Param(c, s, 1);
    if (name.IsEmpty() || value.IsEmpty()) return Say("Set", " params missing");
    // A variable whose value is its own name would say nothing new, so it is not stored.
    if (!(value == name)) s->SetVariable(name, value);
    return 1;
}

uint32_t GST_UnSet(GScript* s, Cmd* c, int32_t) {
    const GUIStr name = Param(c, nullptr, 0);
    if (name.IsEmpty()) return Say("UnSet", " params missing");
    // An empty value stands for an unset variable; Set itself refuses empty values, so the two
    // cannot be confused.
    s->SetVariable(name, GUIStr());
    return 1;
}

uint32_t GST_SetGlobal(GScript* s, Cmd* c, int32_t) {
    const GUIStr name = Param(c, nullptr, 0), value = Param(c, s, 1);
    if (name.IsEmpty() || value.IsEmpty()) return Say("SetGlobal", " params missing");
    // The value may come from a local variable, which is how a script hands a local result to
    // others.
    if (!(value == name)) GScript_SetGlobal(name, value);
    return 1;
}

uint32_t GST_UnSetGlobal(GScript*, Cmd* c, int32_t) {
    const GUIStr name = Param(c, nullptr, 0);
    if (name.IsEmpty()) return Say("UnSetGlobal", " params missing");
    GScript_SetGlobal(name, GUIStr());
    return 1;
}

// Builds handler and script name from one word, so the two cannot drift apart.
#define GST_ENTRY(name) {GST_##name, 0, nullptr, #name}
GScriptCmdEntry gTable[] = {
    GST_ENTRY(SetHook),     GST_ENTRY(SetText),       GST_ENTRY(SetUserData),  GST_ENTRY(SetColor),
    GST_ENTRY(Fade),        GST_ENTRY(Create),        GST_ENTRY(SetInstanceName), GST_ENTRY(SetPos),
    GST_ENTRY(SetSize),     GST_ENTRY(Move),          GST_ENTRY(Grow),         GST_ENTRY(MoveGrow),
    GST_ENTRY(SetWidth),    GST_ENTRY(SetHeight),     GST_ENTRY(SetLeft),      GST_ENTRY(SetTop),
    GST_ENTRY(SetImage),    GST_ENTRY(SetFPS),        GST_ENTRY(SetTransform), GST_ENTRY(Transform),
    GST_ENTRY(Hide),        GST_ENTRY(Show),          GST_ENTRY(Enable),       GST_ENTRY(Disable),
    GST_ENTRY(Focus),       GST_ENTRY(SetMaxChar),    GST_ENTRY(TargetSibling), GST_ENTRY(TargetParent),
    GST_ENTRY(TriggerScript), GST_ENTRY(If),          GST_ENTRY(EndScript),    GST_ENTRY(Goto),
    GST_ENTRY(End),         GST_ENTRY(Wait),          GST_ENTRY(Restart),      GST_ENTRY(Set),
    GST_ENTRY(UnSet),       GST_ENTRY(SetGlobal),     GST_ENTRY(UnSetGlobal),
};
#undef GST_ENTRY
// A new command needs both a row above and a new number here; a row left out or added by accident
// fails to compile.
static_assert(sizeof(gTable) / sizeof(gTable[0]) == 39, "the language has 39 commands");

}  // namespace

GScriptCmdEntry* GScript_CommandTable(int* count) {
    *count = int(sizeof(gTable) / sizeof(gTable[0]));
    return gTable;
}
