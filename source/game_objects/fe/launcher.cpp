/*
 * Reports the end of a race to the launcher's window as two fixed-layout records, a status and a
 * race report. Each record starts with its size and id, and each value follows a small head
 * holding that field's size and id. FE::SendLauncherRecords gathers the results from the race,
 * record run and leaderboard code, fills the two global records and sends them, status first. The
 * records are reused, so each send has to overwrite the values of the one before.
 */
#include "source/game_objects/fe/launcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/guistr.h"
#include "port/shell/shell.h"
#include "port/win/window.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/fe/hudview.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

// Sent as the status value unless the local player has a finishing time.
int32_t gGameEndCode = 0;

namespace {

// The size covers the head as well: 12 bytes of head and 4 of value.
LauncherFieldHead NumberHead(uint32_t id) { return {16, id, 0}; }

template <size_t N>
LauncherFieldHead TextHead(uint32_t id, const char (&)[N]) {
    // N comes from the array's type, so the size follows the field's declaration. The 10-byte time
    // text gives 22.
    return {uint32_t(12 + N), id, 0};
}

// Fits the text into a fixed field: cut where it is too long, always ended, the rest zero.
template <size_t N>
void PutText(char (&field)[N], const char* text) {
    // Clearing first and copying at most N - 1 bytes guarantees the ending zero: 12 characters for
    // a 10-byte field leave the first 9. A null text leaves the field empty.
    std::memset(field, 0, N);
    if (text) std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// The race time as the front end shows it, with 3 decimals; the limit is 6000 seconds.
void PutRaceTime(char (&field)[10], float ticks) {
    GUIStr text;
    FE_FormatRaceTime(&text, ticks, 6000.0f, 4);
    // The text has to be made narrow before its ANSI form is read.
    text.MakeNarrow();
    PutText(field, text.IsEmpty() ? "" : text.GetAnsi());
}

bool MayNameRecordRun(int car) {
    // A run is named only for a local car that is ahead of the record and on its final lap, with
    // no active network game and no computer racers. The car test comes first, so without a car
    // the rest is not asked.
    if (car < 0 || !CarRecordTracking_CurrentRun()->GetAhead() || !IsHumanOnFinalLap()) return false;
    NetGame* net = netgame();
    return !(net && net->IsActive()) && gNumAICars == 0;
}

void PutRecordRun(LauncherRaceRecord* record, int car) {
    if (!MayNameRecordRun(car)) {
        // Both fields are written here too, or the global record would still name an earlier run.
        record->m_recordFlag = 0;
        PutText(record->m_fileName, "norecord");
        return;
    }
    // The search for the end stops at the array's size, so it never reads past the global buffer.
    const size_t length = strnlen(gZadavaDodezeFileName, sizeof gZadavaDodezeFileName);
    SSASSERT_EXPR(length < KRV_SHADOWRECORDFILENAME, "strlen (gZadavaDodezeFileName) < KRV_SHADOWRECORDFILENAME",
                  "%s", "the record run's file name is too long");
    record->m_recordFlag = 1;
    std::memset(record->m_fileName, 0, sizeof record->m_fileName);
    std::memcpy(record->m_fileName, gZadavaDodezeFileName, std::min<size_t>(length, KRV_SHADOWRECORDFILENAME));
}

float TopSpeedOf(int car) {
    RaceManager* races = raceManager();
    // Without a car, a race manager or a participant the speed is 0.
    const RaceResults* participant = car >= 0 && races ? races->GetParticipant(car) : nullptr;
    // A participant that never moved keeps the "none" mark, below 0.
    return participant ? std::max(participant->GetTopSpeed(), 0.0f) : 0.0f;
}

}  // namespace

LauncherStatusRecord::LauncherStatusRecord(uint32_t recordId, uint32_t fieldId, uint32_t value)
    : m_size(sizeof(LauncherStatusRecord)), m_id(recordId), m_valueHead(NumberHead(fieldId)), m_value(value) {}

void LauncherStatusRecord::Send(HWND mainWindow) const { Launcher_SendRecord(this, sizeof *this, mainWindow); }

LauncherRaceRecord::LauncherRaceRecord()
    : m_size(sizeof(LauncherRaceRecord)),
      m_id(kLauncherRaceRecordId),
      m_timeMsHead(NumberHead(kLauncherTimeMsFieldId)),
      m_timeMs(0),
      m_timeTextHead(TextHead(kLauncherTimeTextFieldId, m_timeText)),
      m_timeText(),
      m_speedTextHead(TextHead(kLauncherSpeedTextFieldId, m_speedText)),
      m_speedText(),
      m_placeHead(NumberHead(kLauncherPlaceFieldId)),
      m_place(0),
      m_recordFlagHead(NumberHead(kLauncherRecordFlagFieldId)),
      m_recordFlag(0),
      m_fileNameHead(TextHead(kLauncherFileNameFieldId, m_fileName)),
      m_fileName() {}

void LauncherRaceRecord::Send(HWND mainWindow) const { Launcher_SendRecord(this, sizeof *this, mainWindow); }

LauncherStatusRecord gLauncherStatusRecord;
LauncherRaceRecord gLauncherRaceRecord;

void Launcher_SendRecord(const void* record, uint32_t size, HWND mainWindow) {
    // The launcher is found by window class and title. If it is not running, the record is dropped
    // without an error.
    HWND shell = FindWindowA("Orbimenu2_class", "Orbimenu2_window");
    if (!shell) return;
    COPYDATASTRUCT copy{0, size, const_cast<void*>(record)};
    // SendMessage returns only after the receiver has handled the message, so the local structure
    // and the record need to live no longer than this call. The cast is there because the
    // structure takes a non-const pointer.
    SendMessageA(shell, WM_COPYDATA, WPARAM(mainWindow), LPARAM(&copy));
}

// Without a local human car there is no time, speed or record run to report.
void FE::SendLauncherRecords() {
    const int car = getFirstLocalHumanCarIndex();
    Race* race = CurrentRace();
    // Zero ticks means there is no finishing time, be it for lack of a car, of a race or of a
    // finish.
    const float ticks = car >= 0 && race ? race->GetFinalLapEndTime(car) : 0.0f;

    LauncherStatusRecord& status = gLauncherStatusRecord;
    LauncherRaceRecord& report = gLauncherRaceRecord;
    // The end code is the default, and a finishing time replaces it below.
    status.m_value = uint32_t(gGameEndCode);
    if (ticks <= 0.0f) {
        PutRaceTime(report.m_timeText, 0.0f);
    } else {
        status.m_value = kLauncherStatusFinished;
        PutRaceTime(report.m_timeText, ticks);
    }
    PutRecordRun(&report, car);
    // 60 ticks make a second, so 3600 ticks are sent as 60000 ms.
    report.m_timeMs = ticks > 0.0f ? uint32_t(FE_RoundToDigits(ticks / 60.0f, 4) * 1000.0f) : 0;
    const float mph = TopSpeedOf(car) * 2.23699f;
    char speed[32];
    // A top speed of 50 becomes 111.85MPH.
    std::snprintf(speed, sizeof speed, "%3.2fMPH", double(mph));
    PutText(report.m_speedText, speed);
    // The place sent is never below 1, even when the leaderboard has none to give.
    report.m_place = uint32_t(std::max(HudLeaderboard::GetLocalPlace(), 1));

    status.Send(getmainwindow());
    report.Send(getmainwindow());
}
