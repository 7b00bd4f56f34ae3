/*
 * Turns command line words and "args.ini" entries into flags and short texts that the rest of the
 * program reads by index. Both sources look names up in one table, write the same two arrays and
 * then apply the options that imply others. Parse also logs the arguments, with the password
 * masked, and opens an audit record that the game loop finishes later. Within Parse the order
 * matters: the implications follow the last word, and the audit record reads the finished values.
 */
#include "source/utilities/system_init/argmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/fs/path.h"
#include "port/win/crt.h"
#include "port/win/datetime.h"
#include "port/win/win.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/gameloop.h"

namespace {

// Pairs an index with the word that selects it. A null name marks the end of the table, so loops
// test the name and not the index.
struct ArgEntry {
    uint32_t index;
    const char* name;
};

// In index order but for "playercop", which stands before "aicarsnochase".
const ArgEntry kArgTable[] = {
    {ARG_AIPRINT, "aiprint"},
    {ARG_ACCRECORD, "accrecord"},
    {ARG_NOSND, "nosnd"},
    {ARG_AIDEBUG, "aidebug"},
    {ARG_AIDEBUGOUT, "aidebugout"},
    {ARG_NOREVERB, "noreverb"},
    {ARG_NOMUSIC, "nomusic"},
    {ARG_NOMOVIE, "nomovie"},
    {ARG_NOFRONTEND, "nofrontend"},
    {ARG_MINFRONT, "minfront"},
    {ARG_GHOST, "ghost"},
    {ARG_TRACK, "track"},
    {ARG_CAR, "car"},
    {ARG_TZ, "tz"},
    {ARG_COP, "cop"},
    {ARG_FULLSCREEN, "fullscreen"},
    {ARG_SPECSDUMP, "specsdump"},
    {ARG_GEDIT, "gedit"},
    {ARG_REFLECTIONOFF, "reflectionoff"},
    {ARG_RELECTIONSPHERE, "relectionsphere"},
    {ARG_RELECTIONCUBE, "relectioncube"},
    {ARG_SERVER, "server"},
    {ARG_NOGRAPHICS, "nographics"},
    {ARG_JOIN, "join"},
    {ARG_CLIENTNAME, "clientname"},
    {ARG_DEDICATED, "dedicated"},
    {ARG_PASSWORD, "password"},
    {ARG_GSBASEQUERYPORT, "gsbasequeryport"},
    {ARG_GAMEPORT, "gameport"},
    {ARG_NOFRUSTRATION, "nofrustration"},
    {ARG_SAVEDATA, "savedata"},
    {ARG_DEDSVRINSTANCE, "dedsvrinstance"},
    {ARG_DAMAGEFX, "damagefx"},
    {ARG_STATS, "stats"},
    {ARG_SCREENSHOTS, "screenshots"},
    {ARG_AICARS, "aicars"},
    {ARG_ENABLESTDOUT, "enableStdOut"},
    {ARG_NOPARTICLES, "noparticles"},
    {ARG_AICOPS, "aicops"},
    {ARG_AIDRAW, "aidraw"},
    {ARG_AIMAP, "aimap"},
    {ARG_E3_DEMO, "e3_demo"},
    {ARG_NOMIPMAP, "nomipmap"},
    {ARG_SPLITSCREEN, "splitscreen"},
    {ARG_AICOPSWIN, "aicopswin"},
    {ARG_PLAYERCOP, "playercop"},
    {ARG_AICARSNOCHASE, "aicarsnochase"},
    {ARG_EDITRENDER, "editrender"},
    {ARG_SKIN, "skin"},
    {ARG_GRACEPERIOD, "graceperiod"},
    {ARG_AIBEST, "aibest"},
    {ARG_TEXVIEW, "texview"},
    {ARG_OPENTREE, "opentree"},
    {ARG_BOXES, "boxes"},
    {ARG_DAMAGE, "damage"},
    {ARG_TRAFFIC, "traffic"},
    {ARG_CAMINFO, "caminfo"},
    {ARG_TESTBED, "testbed"},
    {ARG_NOLANGKEY, "nolangkey"},
    {ARG_MONEY, "money"},
    {ARG_AIDUMPPATHS, "aidumppaths"},
    {ARG_UIMEM, "uimem"},
    {ARG_RECORDBENCH, "recordBench"},
    {ARG_DOBENCH, "doBench"},
    {ARG_AIDEBUGCOPS, "aidebugcops"},
    {ARG_MAXDAMAGE, "maxdamage"},
    {ARG_IGNOREEXITQUADS, "ignoreexitquads"},
    {ARG_HELIPATHS, "helipaths"},
    {ARG_HELICOPTERSONLY, "helicoptersOnly"},
    {ARG_DEBUGFOG, "debugfog"},
    {ARG_IMEDEBUG, "IMEDebug"},
    {ARG_DISABLEFILECACHE, "DisableFileCache"},
    {ARG_PATCHWORK, "patchwork"},
    {ARG_NOWIN2KHOOK, "nowin2khook"},
    {ARG_FORCEWINDOWED, "forcewindowed"},
    {ARG_MODE, "mode"},
    {ARG_TYPE, "type"},
    {ARG_CHECKPOINTS, "checkpoints"},
    {ARG_CHECKPOINTSTART, "checkpointstart"},
    {ARG_TRANS, "trans"},
    {ARG_LAPS, "laps"},
    {ARG_CARDETAIL, "cardetail"},
    {ARG_TRACKDETAIL, "trackdetail"},
    {ARG_SYNCVBL, "syncvbl"},
    {ARG_MUSICVOL, "musicvol"},
    {ARG_CATCHUP, "catchup"},
    {ARG_GTIMECOMP, "gtimecomp"},
    {ARG_FFADJUST, "ffadjust"},
    {ARG_PLAYERNUMBER, "playernumber"},
    {ARG_SPINVALUE, "spinvalue"},
    {ARG_ARCADEAI, "arcadeai"},
    {ARG_DIFFICULTY, "difficulty"},
    {ARG_CATCHUPDISTMAX, "catchupdistmax"},
    {ARG_CATCHUPDISTMIN, "catchupdistmin"},
    {ARG_AUDIO, "audio"},
    {ARG_HUMANTIMECOMP, "humantimecomp"},
    {ARG_AILEADER, "aileader"},
    {ARG_HUDOFF, "hudoff"},
    {ARG_COLOR, "color"},
    {ARG_DRIVER, "driver"},
    {ARG_NOABORT, "noabort"},
    {ARG_CHECKPOINTDIFF, "checkpointDiff"},
    {ARG_EDITOBJS, "editobjs"},
    {ARG_CLEANDRIVINGBOOST, "cleandrivingboost"},
    {ARG_PLAYERRECORD, "playerrecord"},
    {ARG_RECORDTYPE, "recordtype"},
    {ARG_RECORDTIME, "recordtime"},
    {ARG_SPLITTIME1, "splittime1"},
    {ARG_SPLITTIME2, "splittime2"},
    {ARG_SPLITTIME3, "splittime3"},
    {ARG_SPLITTIME4, "splittime4"},
    {ARG_SPLITTIME5, "splittime5"},
    {ARG_SPLITTIME6, "splittime6"},
    {ARG_USELED, "useled"},
    {ARG_TICKER, "ticker"},
    {ARG_HIGHSCOREPLAYERNAME, "highscoreplayername"},
    {ARG_TRACKDIRECTION, "trackdirection"},
    {ARG_QXMTOURNAMENT, "qxmtournament"},
    {ARG_MUSICTRACK, "musictrack"},
    {ARG_PLAYGHOST, "playghost"},
    {ARG_NOTIMEOUT, "notimeout"},
    {ARG_NUMCLIENTS, "numclients"},
    {ARG_NOPLAY, "noplay"},
    {ARG_PLAYERTOURNYNUMBER, "playerTournyNumber"},    {0xFFFFFFFFu, nullptr},
};

// Flags and texts are separate: setting one leaves the other as it was, so a text can exist for an
// option that is not set. Both start zeroed, being static.
uint32_t gFlags[ARG_COUNT];
char gValues[ARG_COUNT][ARG_VALUE_SIZE];

// Past this size the command log starts afresh.
constexpr long kCommandLogLimit = 1000000;

// Secrets given on the command line stay out of the logs.
const char kMasked[] = "********";

// Null counts as having no dash.
bool startsWithDash(const char* s) { return s && s[0] == '-'; }

// True for the argument that carries the value of "password".
bool isSecretValue(int count, char** arguments, int i) {
    // Argument 0 has nothing before it that could name an option.
    if (i < 1 || i >= count) return false;
    const char* option = arguments[i - 1];
    // The first character is skipped and case ignored, just as Parse does when it looks up a name.
    // A word with a dash is not taken as a value there, so it is not treated as one here.
    return option && option[0] && _stricmp(option + 1, "password") == 0 && !startsWithDash(arguments[i]);
}

// The logs take their arguments from here, so masking happens in one place. A null argument prints
// as empty text.
const char* shown(int count, char** arguments, int i) {
    if (isSecretValue(count, arguments, i)) return kMasked;
    return arguments[i] ? arguments[i] : "";
}

void writeCommandLog(int count, char** arguments) {
    FILE* f = Fs_fopen("command.txt", "a+");
    if (!f) return;
    // The position is moved to the end so that ftell gives the file's size.
    std::fseek(f, 0, SEEK_END);
    // A file of exactly 1000000 bytes is still appended to; one of 1000001 is emptied by reopening
    // it with "w".
    if (std::ftell(f) > kCommandLogLimit) {
        std::fclose(f);
        f = Fs_fopen("command.txt", "w");
        if (!f) return;
    }
    // Both texts have the form of eight characters, as in MM/DD/YY and HH:MM:SS, plus a
    // terminator.
    char date[9], time[9];
    std::fprintf(f, "%s\t%s\t", _strdate(date), _strtime(time));
    for (int i = 0; i < count; ++i) std::fprintf(f, " %s", shown(count, arguments, i));
    std::fputc('\n', f);
    std::fclose(f);
}

// Writes the first half of an audit record and leaves the line open, without a line feed. The
// fields are separated by tabs, and an option without a value leaves its field empty, so the
// columns keep their places.
void writeAuditStart() {
    // An earlier run that ended without its game's line left its record open.
    Game_EndAuditRecord();
    FILE* f = Fs_fopen("c:\\audits.txt", "a+");
    if (!f) return;
    char date[9], time[9];
    std::fprintf(f, "%s\t%s\t", _strdate(date), _strtime(time));
    // The millisecond count is unsigned; as an int it prints as negative from 2^31 on, after about
    // 24.9 days.
    std::fprintf(f, "%d\t", int(timeGetTime()));
    std::fprintf(f, "%s\t", ArgManager::GetValue(ARG_CAR));
    // A joining client writes 0 here, even if a track was given on its command line.
    std::fprintf(f, "%s\t", ArgManager::IsSet(ARG_JOIN) ? "0" : ArgManager::GetValue(ARG_TRACK));
    std::fprintf(f, "%s\t", ArgManager::GetValue(ARG_TRANS));
    std::fprintf(f, "%s\t", ArgManager::GetValue(ARG_DIFFICULTY));
    // The server option is tested first, so it wins when both server and join are set.
    if (ArgManager::IsSet(ARG_SERVER))
        std::fputs("server\t", f);
    else if (!ArgManager::IsSet(ARG_JOIN))
        std::fputs("single\t", f);
    else
        std::fputs("client\t", f);
    std::fclose(f);
}

}  // namespace

uint32_t ArgManager::IsSet(uint32_t index) { return gFlags[index]; }
const char* ArgManager::GetValue(uint32_t index) { return gValues[index]; }
// A set option without a number in its text also gives 0, so 0 alone does not tell whether it was
// set.
int ArgManager::GetInt(uint32_t index) { return IsSet(index) ? std::atoi(gValues[index]) : 0; }
void ArgManager::SetFlag(uint32_t index, uint32_t value) { gFlags[index] = value; }

// Writes through this pointer change the same flag that IsSet reads.
uint32_t* ArgManager::GetFlag(uint32_t index) { return index < ARG_COUNT ? &gFlags[index] : nullptr; }

// Null or empty text empties the slot.
void ArgManager::SetValue(uint32_t index, const char* text) {
    char* slot = gValues[index];
    size_t n = text ? std::strlen(text) : 0;
    // A text of 30 characters keeps its first 23, and the terminator goes to position 23, the
    // slot's last byte.
    if (n > ARG_VALUE_SIZE - 1) n = ARG_VALUE_SIZE - 1;
    // The text may itself come from the value table, so the copy must allow for overlap.
    if (n) std::memmove(slot, text, n);
    slot[n] = 0;
}

// Searches by index instead of using it as a position, because the table is not strictly in index
// order and the indices 21, 27 and 28 have no entry.
const char* ArgManager::GetName(uint32_t index) {
    if (index >= ARG_COUNT) return nullptr;
    for (const ArgEntry* e = kArgTable; e->name; ++e)
        if (e->index == index) return e->name;
    return nullptr;
}

// Compares without regard to case and gives -1 for null or an unknown name. An empty name matches
// nothing, so a lone "-" is ignored.
int ArgManager::Find(const char* name) {
    if (!name) return -1;
    for (const ArgEntry* e = kArgTable; e->name; ++e)
        if (_stricmp(e->name, name) == 0) return int(e->index);
    return -1;
}

// Running this twice does no harm, which matters because both Parse and ReadArgsIni end with it.
void ArgManager::ApplyImplications() {
    if (IsSet(ARG_NOFRUSTRATION)) SetFlag(ARG_NOMOVIE, 1);
    if (IsSet(ARG_DEDSVRINSTANCE)) {
        SetFlag(ARG_DEDICATED, 1);
        SetFlag(ARG_SERVER, 1);
        SetFlag(ARG_SAVEDATA, 1);
        // This replaces the text of an explicit savedata option; if dedsvrinstance has no value,
        // savedata ends up empty too.
        SetValue(ARG_SAVEDATA, GetValue(ARG_DEDSVRINSTANCE));
    }
}

void ArgManager::Parse(int count, char** arguments) {
    // Without usable arguments the loops do nothing, but the command log and the audit record
    // still get their entries.
    if (count < 0 || !arguments) count = 0;
    for (int i = 0; i < count; ++i) DEBUGPRINTF("argv[%d]: >%s<\n", i, shown(count, arguments, i));
    writeCommandLog(count, arguments);
    // The index moves on by one even after a value was taken, so that value is looked up as an
    // option name in its turn.
    for (int i = 0; i < count; ++i) {
        const char* arg = arguments[i];
        if (!arg || !arg[0]) continue;
        int index = Find(arg + 1);  // the dash, or whatever stands first, is skipped
        if (index < 0) continue;
        SetFlag(uint32_t(index), 1);
        // A negative number such as "-5" starts with a dash and so is not taken as a value.
        // Without a value the option keeps the text it had.
        if (i + 1 < count && arguments[i + 1] && !startsWithDash(arguments[i + 1]))
            SetValue(uint32_t(index), arguments[i + 1]);
    }
    // Done after the loop, so the order of words on the command line does not affect what is
    // implied.
    ApplyImplications();
    writeAuditStart();
}

void ArgManager::ReadArgsIni() {
    if (INILOAD_Open("args.ini")) {
        char name[INILOAD_NAME_SIZE], value[INILOAD_VALUE_SIZE];
        int section = 0;
        // This item is read and thrown away, so the first option must stand below a header line.
        INILOAD_ReadNameValue(name, value, &section);  // the header line
        // The loop ends at the end of the items or once the section number is no longer 0.
        while (INILOAD_ReadNameValue(name, value, &section) && !section) {
            int index = Find(name);
            if (index < 0) continue;
            SetFlag(uint32_t(index), 1);
            if (value[0]) SetValue(uint32_t(index), value);
        }
        INILOAD_Close();
    }
    // Outside the branch, so flags set earlier are still followed up when the file could not be
    // opened.
    ApplyImplications();
}

void ArgManager::Clear() {
    std::memset(gFlags, 0, sizeof(gFlags));
    std::memset(gValues, 0, sizeof(gValues));
}
