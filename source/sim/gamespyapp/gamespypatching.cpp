/*
 * Runs one version check at a time, from the question to the opening of the patch's address.
 * CheckForPatch starts it, and Think has to be called regularly to move it on until PatchCallback
 * gets the answer, either from the service or from the test file. An accepted address is kept in
 * m_downloadUrl, the game is told to quit, and LaunchUpdater reads the address from the exit
 * handlers.
 */
#include "source/sim/gamespyapp/gamespypatching.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "port/fs/path.h"
#include "port/online/online.h"
#include "port/win/crt.h"
#include "port/win/shell.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace GameSpyPatching {
namespace {

const char* const kTestFile = "patchtest.ini";
const char* const kSection = "Settings";
enum { kAccept = 2, kExitQuit = 6, kShowNormal = 5 };

bool m_checkWanted = true;
bool m_checking = false;
bool m_reportNoPatch = false;
bool m_fallBackToLan = false;
bool m_isSimulated = false;
bool m_updaterRegistered = false;
// A plain static array has no destructor, so the text can still be read while exit handlers run.
char m_downloadUrl[2000];
int (*m_random)() = crt_rand;
void (*m_exit)(int) = std::exit;

// Joined without a separator, so the save-data path has to end in one.
std::string TestFilePath() { return std::string(GetSaveDataPath()) + kTestFile; }

bool TestFileExists() {
    FILE* f = std::fopen(Fs_MapPath(TestFilePath().c_str()).c_str(), "r");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Reads the file anew, so edits made since the check began count. Missing keys keep their zero or
// empty defaults, and a file that has gone means no patch.
void SimulatedAnswer() {
    SSASSERT_EXPR(m_isSimulated, "m_isSimulated", "gamespypatching");
    int32_t available = 0, fileId = 0;
    char versionName[500] = {}, downloadUrl[1000] = {};
    if (TestFileExists()) {
        IniLoadFile ini(TestFilePath().c_str());
        ini.GetInt(kSection, "available", &available);
        ini.GetString(kSection, "versionName", versionName, sizeof versionName);
        ini.GetInt(kSection, "fileID", &fileId);
        ini.GetString(kSection, "downloadURL", downloadUrl, sizeof downloadUrl);
    }
    PatchCallback(available != 0, true, versionName, fileId, downloadUrl, nullptr);
}

void Answer(bool available, bool mandatory, const char* versionName, int fileId, const char* downloadUrl,
            void* instance) {
    PatchCallback(available, mandatory, versionName, fileId, downloadUrl, instance);
}

// The length test comes first so that the pointer never falls before the start of text. For
// "a/Setup.EXE" and ".exe", 11 - 4 = 7 and the comparison starts at ".EXE".
bool EndsWithNoCase(const char* text, const char* end) {
    const size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && _stricmp(text + n - m, end) == 0;
}

}  // namespace

void CheckForPatch(bool reportNoPatch, bool fallBackToLan) {
    DEBUGPRINTF("GameSpyPatching::CheckForPatch\n");
    // Stored before the early return, so a second call during a check still decides how its answer
    // is handled.
    m_reportNoPatch = reportNoPatch;
    m_fallBackToLan = fallBackToLan;
    if (m_checking) return;
    // A new check drops an address accepted earlier; LaunchUpdater then has nothing to open unless
    // a patch is accepted again.
    m_downloadUrl[0] = 0;
    // Set before the request goes out, so an answer delivered within that call would not have its
    // false overwritten.
    m_checking = true;
    m_isSimulated = false;
    if (TestFileExists()) {
        IniLoadFile ini(TestFilePath().c_str());
        int32_t simulate = 0;
        m_isSimulated = ini.GetInt(kSection, "simulate", &simulate) && simulate == 1;
    }
    if (!m_isSimulated && !Online::Http_CheckVersion(GameSpyCommon::GetVersionString(), Answer, nullptr)) {
        // nothing was sent: no service is set
        DEBUGPRINTF("  The version check did not start.\n");
        // Lets a later call try again; m_checkWanted is untouched, so a check still counts as
        // wanted.
        m_checking = false;
    }
}

bool IsCheckWanted() { return m_checkWanted; }
bool IsChecking() { return m_checking; }

void Think() {
    CallTrace_Note("GameSpyPatching::Think");
    if (!m_checking) return;
    GameSpyCommon::Think();
    // m_checking is read again because the HTTP work may have delivered the answer. The simulated
    // one comes on about one call in 60, which imitates a delay.
    if (m_checking && m_isSimulated && m_random() % 60 == 0) SimulatedAnswer();
}

// With no download host configured no address is accepted. The length limit is that of
// m_downloadUrl, so an accepted address fits there whole.
bool IsAcceptedUrl(const char* url) {
    const char* host = Online::Settings().downloadHost;
    if (!url || !host[0] || std::strlen(url) >= sizeof m_downloadUrl) return false;
    const char* const scheme = "https://";
    if (_strnicmp(url, scheme, std::strlen(scheme)) != 0) return false;
    const char* at = url + std::strlen(scheme);
    const size_t hostLength = std::strlen(host);
    if (_strnicmp(at, host, hostLength) != 0) return false;
    // The host must end here. Without this test a longer name that merely begins with the
    // configured host would match; a ':' with a port is refused too.
    const char after = at[hostLength];
    if (after != 0 && after != '/') return false;
    // Refuses control characters, spaces, quotes, backslashes and DEL. Where plain char is signed,
    // bytes from 0x80 up are negative and so refused as well.
    for (const char* c = url; *c; ++c)
        if (*c <= ' ' || *c == '"' || *c == '\\' || *c == 0x7F) return false;
    return true;
}

void PatchCallback(bool available, bool mandatory, const char* versionName, int fileId, const char* downloadUrl,
                   void*) {
    DEBUGPRINTF("GameSpyPatching::PatchCallback\n");
    // Cleared before a message box opens, so a Think that runs while the box is up does not
    // produce a second answer.
    m_checking = false;
    char url[sizeof m_downloadUrl] = {};
    if (available) {
        SSASSERT_EXPR(versionName != nullptr, "versionName != 0", "gamespypatching");
        SSASSERT_EXPR(downloadUrl != nullptr, "downloadURL != 0", "gamespypatching");
        if (!versionName) versionName = "";
        if (!downloadUrl) downloadUrl = "";
        DEBUGPRINTF("  mandatory           = %d\n", mandatory ? 1 : 0);
        DEBUGPRINTF("  new version         = %s\n", versionName);
        DEBUGPRINTF("  file id             = %d\n", fileId);
        DEBUGPRINTF("  URL                 = %.200s\n", downloadUrl);
        if (downloadUrl[0]) {
            // An address that is too long leaves url empty, which IsAcceptedUrl refuses, instead
            // of being cut to a different address.
            if (std::strlen(downloadUrl) < sizeof url) std::snprintf(url, sizeof url, "%s", downloadUrl);
        } else if (fileId != 0 && Online::Settings().downloadPage[0]) {
            // the configured page pattern holds one %d for the file id
            const char* page = Online::Settings().downloadPage;
            const char* mark = std::strstr(page, "%d");
            // The pattern is used only if "%d" holds its one percent sign, and it is never itself
            // the format. With file id 37, "get?id=%d&x" is put together from the 7 characters
            // before the mark, "37" and "&x".
            if (mark && !std::strchr(mark + 2, '%') && std::strchr(page, '%') == mark)
                std::snprintf(url, sizeof url, "%.*s%d%s", int(mark - page), page, fileId, mark + 2);
        }
        if (!IsAcceptedUrl(url)) {
            DEBUGPRINTF("  The patch's address is not on the download host: taken as no patch.\n");
            available = false;
        }
    }
    if (!available) {
        DEBUGPRINTF("  No patch available.\n");
        // Reached for a refused address too, so that also ends the wish for a check.
        m_checkWanted = false;
        if (m_reportNoPatch) GameSpyCommon::ShowMessageBox(TextIds::kTxtNoPatchAvailable, 0, nullptr);
        return;
    }
    // ShowMessageBox gives 0 when there is no front end, which counts as declining.
    if (GameSpyCommon::ShowMessageBox(TextIds::kTxtDownloadPatch, MSGBOX_YESNO, versionName) == kAccept) {
        std::snprintf(m_downloadUrl, sizeof m_downloadUrl, "%s", url);
        // Exit handlers cannot be withdrawn, and a second registration would open the address
        // twice. The flag therefore also outlives ResetForTest.
        if (!m_updaterRegistered) {
            m_updaterRegistered = true;
            std::atexit(LaunchUpdater);
        }
        FE* fe = systemManager() ? frontEnd() : nullptr;
        if (fe && fe->GetRootGUI()) {
            fe->GetRootGUI()->Exit(kExitQuit);
            fe->ClearHistory();
        } else {
            // std::exit runs the registered handlers, so LaunchUpdater is reached on this path as
            // well.
            m_exit(1);
        }
        return;
    }
    if (MultiplayerScreen* screen = MultiplayerScreen::GetInstance(); screen && m_fallBackToLan)
        screen->SetBrowserMode(0);
}

// Also runs when the player quits much later; an empty address means there is nothing to do.
void LaunchUpdater() {
    if (!m_downloadUrl[0]) return;
    // A downloaded program is never started: the updater's step only says where the patch is.
    if (EndsWithNoCase(m_downloadUrl, ".exe")) {
        DEBUGPRINTF("  The patch is a program for the updater \"%s\"; it is not started. Fetch it from %s\n",
                    Online::Settings().updaterName, m_downloadUrl);
        return;
    }
    const intptr_t result = ShellExecuteA(nullptr, "open", m_downloadUrl, nullptr, nullptr, kShowNormal);
    // ShellExecute reports success with a value above 32.
    if (result <= 32) DEBUGPRINTF("  Error: ShellExecute failed.\n");
}

const char* GetDownloadUrl() { return m_downloadUrl; }

// A function that returns 0 makes the next Think deliver the simulated answer, since 0 % 60 is 0.
void SetRandomForTest(int (*random)()) { m_random = random ? random : crt_rand; }
void SetExitForTest(void (*exitFn)(int)) { m_exit = exitFn ? exitFn : std::exit; }

void ResetForTest() {
    m_checkWanted = true;
    m_checking = false;
    m_reportNoPatch = m_fallBackToLan = m_isSimulated = false;
    m_downloadUrl[0] = 0;
    m_random = crt_rand;
    m_exit = std::exit;
}

}  // namespace GameSpyPatching
