// The program's options: 127 named options, each a flag and a short text value, filled from the
// command line and from "args.ini" and read everywhere by index. Nothing is ever cleared: both
// sources add to the same table.
#pragma once

#include <cstdint>

enum ArgIndex : uint32_t {
    ARG_AIPRINT = 0,
    ARG_ACCRECORD = 1,
    ARG_NOSND = 2,
    ARG_AIDEBUG = 3,
    ARG_AIDEBUGOUT = 4,
    ARG_NOREVERB = 5,
    ARG_NOMUSIC = 6,
    ARG_NOMOVIE = 7,
    ARG_NOFRONTEND = 8,
    ARG_MINFRONT = 9,
    ARG_GHOST = 10,
    ARG_TRACK = 11,
    ARG_CAR = 12,
    ARG_TZ = 13,
    ARG_COP = 14,
    ARG_FULLSCREEN = 15,
    ARG_SPECSDUMP = 16,
    ARG_GEDIT = 17,
    ARG_REFLECTIONOFF = 18,
    ARG_RELECTIONSPHERE = 19,
    ARG_RELECTIONCUBE = 20,
    ARG_SERVER = 22,
    ARG_NOGRAPHICS = 23,
    ARG_JOIN = 24,
    ARG_CLIENTNAME = 25,
    ARG_DEDICATED = 26,
    ARG_PASSWORD = 29,
    ARG_GSBASEQUERYPORT = 30,
    ARG_GAMEPORT = 31,
    ARG_NOFRUSTRATION = 32,
    ARG_SAVEDATA = 33,
    ARG_DEDSVRINSTANCE = 34,
    ARG_DAMAGEFX = 35,
    ARG_STATS = 36,
    ARG_SCREENSHOTS = 37,
    ARG_AICARS = 38,
    ARG_ENABLESTDOUT = 39,
    ARG_NOPARTICLES = 40,
    ARG_AICOPS = 41,
    ARG_AIDRAW = 42,
    ARG_AIMAP = 43,
    ARG_E3_DEMO = 44,
    ARG_NOMIPMAP = 45,
    ARG_SPLITSCREEN = 46,
    ARG_AICOPSWIN = 47,
    ARG_AICARSNOCHASE = 48,
    ARG_PLAYERCOP = 49,
    ARG_EDITRENDER = 50,
    ARG_SKIN = 51,
    ARG_GRACEPERIOD = 52,
    ARG_AIBEST = 53,
    ARG_TEXVIEW = 54,
    ARG_OPENTREE = 55,
    ARG_BOXES = 56,
    ARG_DAMAGE = 57,
    ARG_TRAFFIC = 58,
    ARG_CAMINFO = 59,
    ARG_TESTBED = 60,
    ARG_NOLANGKEY = 61,
    ARG_MONEY = 62,
    ARG_AIDUMPPATHS = 63,
    ARG_UIMEM = 64,
    ARG_RECORDBENCH = 65,
    ARG_DOBENCH = 66,
    ARG_AIDEBUGCOPS = 67,
    ARG_MAXDAMAGE = 68,
    ARG_IGNOREEXITQUADS = 69,
    ARG_HELIPATHS = 70,
    ARG_HELICOPTERSONLY = 71,
    ARG_DEBUGFOG = 72,
    ARG_IMEDEBUG = 73,
    ARG_DISABLEFILECACHE = 74,
    ARG_PATCHWORK = 75,
    ARG_NOWIN2KHOOK = 76,
    ARG_FORCEWINDOWED = 77,
    ARG_MODE = 78,
    ARG_TYPE = 79,
    ARG_CHECKPOINTS = 80,
    ARG_CHECKPOINTSTART = 81,
    ARG_TRANS = 82,
    ARG_LAPS = 83,
    ARG_CARDETAIL = 84,
    ARG_TRACKDETAIL = 85,
    ARG_SYNCVBL = 86,
    ARG_MUSICVOL = 87,
    ARG_CATCHUP = 88,
    ARG_GTIMECOMP = 89,
    ARG_FFADJUST = 90,
    ARG_PLAYERNUMBER = 91,
    ARG_SPINVALUE = 92,
    ARG_ARCADEAI = 93,
    ARG_DIFFICULTY = 94,
    ARG_CATCHUPDISTMAX = 95,
    ARG_CATCHUPDISTMIN = 96,
    ARG_AUDIO = 97,
    ARG_HUMANTIMECOMP = 98,
    ARG_AILEADER = 99,
    ARG_HUDOFF = 100,
    ARG_COLOR = 101,
    ARG_DRIVER = 102,
    ARG_NOABORT = 103,
    ARG_CHECKPOINTDIFF = 104,
    ARG_EDITOBJS = 105,
    ARG_CLEANDRIVINGBOOST = 106,
    ARG_PLAYERRECORD = 107,
    ARG_RECORDTYPE = 108,
    ARG_RECORDTIME = 109,
    ARG_SPLITTIME1 = 110,
    ARG_SPLITTIME2 = 111,
    ARG_SPLITTIME3 = 112,
    ARG_SPLITTIME4 = 113,
    ARG_SPLITTIME5 = 114,
    ARG_SPLITTIME6 = 115,
    ARG_USELED = 116,
    ARG_TICKER = 117,
    ARG_HIGHSCOREPLAYERNAME = 118,
    ARG_TRACKDIRECTION = 119,
    ARG_QXMTOURNAMENT = 120,
    ARG_MUSICTRACK = 121,
    ARG_PLAYGHOST = 122,
    ARG_NOTIMEOUT = 123,
    ARG_NUMCLIENTS = 124,
    ARG_NOPLAY = 125,
    ARG_PLAYERTOURNYNUMBER = 126,    ARG_COUNT = 127,
};

enum { ARG_VALUE_SIZE = 24 };  // 23 characters and a terminator

class ArgManager {
public:
    // Neither checks the index; callers pass 0-126.
    static uint32_t IsSet(uint32_t index);
    static const char* GetValue(uint32_t index);
    // The option's value as a whole number; 0 when the option is not set.
    static int GetInt(uint32_t index);
    static void SetFlag(uint32_t index, uint32_t value);
    // The flag itself, for the debug console's switches; null for an index of 127 or more.
    static uint32_t* GetFlag(uint32_t index);
    // Copies at most 23 characters.
    static void SetValue(uint32_t index, const char* text);
    // The option's name, null for an index of 127 or more (or one without an option).
    static const char* GetName(uint32_t index);

    // The command line (argument 0 being the program): logs it to the debug log and to
    // "command.txt", sets the options it names, and starts this run's line in "c:\audits.txt".
    static void Parse(int count, char** arguments);
    // The options of "args.ini" in the working folder, up to its second section header.
    static void ReadArgsIni();

    // Test seam: back to the state at process start.
    static void Clear();

private:
    static void ApplyImplications();
    static int Find(const char* name);
};
