// The records the game sends to the cabinet's launcher shell when a race is over. Every record
// is a header {total size, record id} and then fields of {length with its 12-byte head, field
// id, 0, data}, all numbers 32-bit little-endian. The top byte of an id gives its kind: 0xD9 a
// record, 0xD1 a field of one number, 0xCD a field of text, zero-terminated in a fixed width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/win/win.h"

// Why the game ended, for the shell: 1 the player left (the pause menu's exit question or the
// cabinet's abort buttons), 2 the checkpoint time ran out; 0 at start.
extern int32_t gGameEndCode;

enum : uint32_t {
    kLauncherStatusRecordId = 0xD9000113,
    kLauncherStatusFieldId = 0xD1ED06E6,
    kLauncherRaceRecordId = 0xD90000FF,
    kLauncherTimeMsFieldId = 0xD100001A,
    kLauncherTimeTextFieldId = 0xCD000029,
    kLauncherSpeedTextFieldId = 0xCD00002A,
    kLauncherPlaceFieldId = 0xD100001B,
    kLauncherRecordFlagFieldId = 0xD1ED091C,
    kLauncherFileNameFieldId = 0xCD00063A,
};
// The status the shell gets for a race the player finished with a time.
enum { kLauncherStatusFinished = 3 };
// The longest record-run file name the record carries, in characters.
enum { KRV_SHADOWRECORDFILENAME = 120 };

#pragma pack(push, 1)
struct LauncherFieldHead {
    uint32_t m_length;
    uint32_t m_id;
    uint32_t m_reserved;
};

// 24 bytes: one number. The front end's race status; the network client sends its own.
struct LauncherStatusRecord {
    LauncherStatusRecord(uint32_t recordId = kLauncherStatusRecordId, uint32_t fieldId = kLauncherStatusFieldId,
                         uint32_t value = 0);
    // One WM_COPYDATA to the shell's window, the game's main window as sender; nothing happens
    // without a shell.
    void Send(HWND mainWindow) const;

    uint32_t m_size;
    uint32_t m_id;
    LauncherFieldHead m_valueHead;
    uint32_t m_value;
};

// 233 bytes: how the race went.
struct LauncherRaceRecord {
    LauncherRaceRecord();
    void Send(HWND mainWindow) const;

    uint32_t m_size;
    uint32_t m_id;
    LauncherFieldHead m_timeMsHead;
    uint32_t m_timeMs;
    LauncherFieldHead m_timeTextHead;
    char m_timeText[10];
    LauncherFieldHead m_speedTextHead;
    char m_speedText[10];
    LauncherFieldHead m_placeHead;
    uint32_t m_place;
    LauncherFieldHead m_recordFlagHead;
    uint32_t m_recordFlag;
    LauncherFieldHead m_fileNameHead;
    char m_fileName[KRV_SHADOWRECORDFILENAME + 1];
};
#pragma pack(pop)

static_assert(sizeof(LauncherFieldHead) == 12);
static_assert(sizeof(LauncherStatusRecord) == 24);
static_assert(offsetof(LauncherStatusRecord, m_value) == 20);
static_assert(sizeof(LauncherRaceRecord) == 233);
static_assert(offsetof(LauncherRaceRecord, m_timeMs) == 20);
static_assert(offsetof(LauncherRaceRecord, m_timeTextHead) == 24);
static_assert(offsetof(LauncherRaceRecord, m_timeText) == 36);
static_assert(offsetof(LauncherRaceRecord, m_speedTextHead) == 46);
static_assert(offsetof(LauncherRaceRecord, m_speedText) == 58);
static_assert(offsetof(LauncherRaceRecord, m_placeHead) == 68);
static_assert(offsetof(LauncherRaceRecord, m_place) == 80);
static_assert(offsetof(LauncherRaceRecord, m_recordFlagHead) == 84);
static_assert(offsetof(LauncherRaceRecord, m_recordFlag) == 96);
static_assert(offsetof(LauncherRaceRecord, m_fileNameHead) == 100);
static_assert(offsetof(LauncherRaceRecord, m_fileName) == 112);

// The front end's two records, built at program start; their values are filled just before
// they are sent.
extern LauncherStatusRecord gLauncherStatusRecord;
extern LauncherRaceRecord gLauncherRaceRecord;

// One record to the shell's window ("Orbimenu2_class", "Orbimenu2_window") as WM_COPYDATA.
void Launcher_SendRecord(const void* record, uint32_t size, HWND mainWindow);
