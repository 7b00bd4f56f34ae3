/*
 * Plays the tracks of an audio CD in rotation through MCI command strings, and sets their loudness
 * on the CD line of the Windows mixers. CDAudio_Update polls the drive and starts the next track
 * once it reports "stopped", while the disc dialogs open and close the door and retry until a disc
 * plays or the player declines. CDAudio_Play acts only when gAudioMusicMode is -3 and
 * gAudioMusicPlaying is false, so callers set both first. The track, its count and the open flag
 * are kept here between calls.
 */
#include "source/utilities/audio/cdaudio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "libs/plexa/include/gui/gui.h"
#include "libs/plexa/include/gui/guistr.h"
#include "port/win/mci.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"

bool gCDAudioDialog = false;

namespace {

// Set once the open command has been sent, whatever the drive replied.
bool gOpened = false;
// The count from the latest query. CDAudio_NextTrack takes a different count as a sign of another
// disc.
int gTrackCount = 0;
int gTrack = 1;
// Time of the last drive check, in ticks of 1/60 second.
uint32_t gLastCheck = 0;

// Sends a command; the reply text.
std::string Send(const char* command) {
    char reply[128];
    mciSendStringA(command, reply, sizeof reply, nullptr);
    return reply;
}

bool Ready() { return Send("status cdaudio ready") == "true"; }

void OpenIfNeeded() {
    if (!gOpened) CDAudio_Open();
}

// The walk every mixer call takes: the CD line's volume control of a device, false without one.
bool FindVolume(UINT device, MIXERCONTROLA* control) {
    MIXERLINEA line = {};
    line.cbStruct = sizeof line;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC;
    if (mixerGetLineInfoA(device, &line, MIXER_OBJECTF_MIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return false;
    // The line id from the first query selects the line. ONEBYTYPE then asks for its single volume
    // control, written straight into the caller's structure.
    MIXERLINECONTROLSA controls = {};
    controls.cbStruct = sizeof controls;
    controls.dwLineID = line.dwLineID;
    controls.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    controls.cControls = 1;
    controls.cbmxctrl = sizeof *control;
    controls.pamxctrl = control;
    *control = {};
    control->cbStruct = sizeof *control;
    return mixerGetLineControlsA(device, &controls, MIXER_OBJECTF_MIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
           MMSYSERR_NOERROR;
}

// Reads the control's values (one channel: the value applies to all).
bool ReadValues(UINT device, const MIXERCONTROLA& control, std::vector<DWORD>* values, MIXERCONTROLDETAILS* details) {
    // A control with the MULTIPLE flag has several values per channel. For others the API expects
    // an item count of 0, though the buffer still needs room for one value.
    const DWORD items = (control.fdwControl & MIXERCONTROL_CONTROLF_MULTIPLE) ? control.cMultipleItems : 0;
    values->assign(items ? items : 1, 0);
    *details = {};
    details->cbStruct = sizeof *details;
    details->dwControlID = control.dwControlID;
    details->cChannels = 1;
    details->cMultipleItems = items;
    details->cbDetails = sizeof(DWORD);
    // details now points into the vector, so the vector must not be resized or destroyed while
    // details is in use.
    details->paDetails = values->data();
    return mixerGetControlDetailsA(device, details, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

// The "Please Wait" boxes: once the box is up (drawn by a frame) the work runs and ends it. The
// work runs also when no box can be shown.
void (*gWaitWork)() = nullptr;
void WaitBoxStart(GUI* box) {
    // The work blocks, so a frame is drawn first or the box would not be seen.
    GUI_Update(nullptr);
    if (gWaitWork) gWaitWork();
    gWaitWork = nullptr;
    box->Exit(2);
}
void RunWaitBox(void (*work)()) {
    gWaitWork = work;
    MsgBox box(GUIStr("Please Wait"), "", 0);
    box.DoModal(WaitBoxStart);
    // WaitBoxStart clears the pointer after running the work, so it is still set here only if that
    // callback never ran. The work is thus done exactly once.
    if (gWaitWork) gWaitWork();
    gWaitWork = nullptr;
}

void OnOpenDoor() {
    OpenIfNeeded();
    Send("set cdaudio door open");
}

void OnCloseDoor() { CDAudio_CloseDoor(); }

}  // namespace

bool CDAudio_WaitReady() {
    // The polls follow one another without a pause, so the wait lasts as long as the replies take.
    for (int attempt = 0; attempt <= 500; ++attempt)
        if (Ready()) return true;
    return false;
}

int CDAudio_GetTrackCount() {
    // An empty or non-numeric reply becomes 0, which counts as no music.
    gTrackCount = std::atoi(Send("status cdaudio number of tracks").c_str());
    return gTrackCount;
}

bool CDAudio_HasTracks() { return CDAudio_GetTrackCount() > 1; }

int CDAudio_Check() { return CDAudio_WaitReady() && CDAudio_HasTracks() ? -3 : -1; }

int CDAudio_NextTrack() {
    // Must be read before CDAudio_GetTrackCount overwrites it. On track 5 of 5 the next is 1, and
    // a count going from 5 to 9 also gives 1.
    const int before = gTrackCount;
    const int count = CDAudio_GetTrackCount();
    if (count != before)
        gTrack = 1;
    else
        gTrack = gTrack + 1 > count ? 1 : gTrack + 1;
    return gTrack;
}

void CDAudio_Play(int track) {
    CallTrace_Note("CDAudio_Play", track);
    if (gAudioMusicMode != -3) return;
    OpenIfNeeded();
    if (gAudioMusicPlaying || !CDAudio_HasTracks()) return;
    gAudioMusicPlaying = true;
    gTrack = track;
    char command[64];
    std::snprintf(command, sizeof command, "play cdaudio from %d", track);
    // In tmsf format the number after "from" is a track, so this has to precede the play command.
    Send("set cdaudio time format tmsf");
    Send(command);
    if (!gAudioPaused) Audio_UpdateMusicVolume();
}

int CDAudio_Stop() {
    gAudioMusicPlaying = false;
    // The play command names no end, so the disc may have run on past gTrack. The drive is asked
    // before the stop, and a reply without a number leaves gTrack as it was.
    const int current = std::atoi(Send("status cdaudio current track").c_str());
    if (current > 0) gTrack = current;
    Send("stop cdaudio");
    CallTrace_Note("CDAudio_Stop", gTrack);
    return gTrack;
}

void CDAudio_Open() {
    Send("open cdaudio");
    gOpened = true;
}

void CDAudio_Close() {
    Send("close cdaudio");
    gOpened = false;
}

void CDAudio_CloseDoor() {
    OpenIfNeeded();
    gCDAudioDialog = false;
    Send("set cdaudio door closed");
}

void CDAudio_AskForDisc(GUIObject* owner) {
    // Holds back the drive checks in CDAudio_Update until CDAudio_CloseDoor clears the flag.
    gCDAudioDialog = true;
    gTrackCount = 0;
    gMusicSource = kMusicFromCD;
    RunWaitBox(OnOpenDoor);
    const GUIStr text("Insert an Audio CD");
    MsgBox ask(text, "Zelmora 2", 18);
    if (ask.DoModal() == 2) {
        CDAudio_TryDisc(owner);
        return;
    }
    RunWaitBox(OnCloseDoor);
    gMusicSource = -4;
    if (Audio* a = audio()) a->PlayMusicTrack(-1);
}

void CDAudio_TryDisc(GUIObject* owner) {
    RunWaitBox(OnCloseDoor);
    if (CDAudio_Check() == -3) {
        // CDAudio_Play returns at once in other modes, so the mode is set before the call.
        gAudioMusicMode = kMusicFromCD;
        gMusicSource = kMusicFromCD;
        gTrack = 1;
        CDAudio_Play(1);
        GUI_AddTask(Audio_MusicTask);
        return;
    }
    CDAudio_AskForDisc(owner);
}

void CDAudio_Update() {
    // Milliseconds to 1/60 second ticks: 3000 ms gives 180.
    const uint32_t t = uint32_t(std::lround(double(timeGetTime()) * 60.0 / 1000.0));
    Speech* talk = speech();
    if (talk) talk->Update();
    const bool speaking = talk && talk->IsPlaying();
    VehicleManager* vehicles = vehicleManager();
    if (vehicles && vehicles->IsSimpleModelMode()) {
        const int v = AudioClc_ScaleVolume(gAudioVolumes[kVolumeMusic], 4, 127);
        // The volume is written only when speech starts or ends, with gAudioMusicDucked
        // remembering the state. During speech it drops to a quarter.
        if (speaking && !gAudioMusicDucked) {
            CDAudio_SetVolume(v / 4);
            gAudioMusicDucked = true;
        } else if (!speaking && gAudioMusicDucked) {
            CDAudio_SetVolume(v);
            gAudioMusicDucked = false;
        }
    }
    if (gCDAudioDialog || t - gLastCheck < 128) return;
    gLastCheck = t;
    if (Ready() && Send("status cdaudio mode") == "stopped") {
        // The flag still says playing when a track has run out, and CDAudio_Play would refuse the
        // next one.
        gAudioMusicPlaying = false;
        CDAudio_Play(CDAudio_NextTrack());
    }
}

namespace {

// Calls visit(device, details, values) for every mixer whose CD line has a readable volume;
// devices without one are skipped.
template <typename Visit>
void ForEachCDVolume(Visit visit) {
    const UINT devices = mixerGetNumDevs();
    for (UINT d = 0; d < devices; ++d) {
        MIXERCONTROLA control;
        if (!FindVolume(d, &control)) continue;
        std::vector<DWORD> values;
        MIXERCONTROLDETAILS details;
        if (ReadValues(d, control, &values, &details)) visit(d, &details, &values);
    }
}

}  // namespace

// Maps 0..127 onto 0..65535: 64 becomes 33025. Just the first value is changed, and a control's
// other values are written back as read.
void CDAudio_SetVolume(int volume) {
    ForEachCDVolume([volume](UINT device, MIXERCONTROLDETAILS* details, std::vector<DWORD>* values) {
        (*values)[0] = DWORD(volume) * 65535u / 127u;
        mixerSetControlDetails(device, details, MIXER_SETCONTROLDETAILSF_VALUE);
    });
}

int CDAudio_GetVolume() {
    int result = -1;
    // Shifting by 9 undoes the scaling: 65535 gives 127 and 33025 gives 64.
    ForEachCDVolume([&result](UINT, MIXERCONTROLDETAILS*, std::vector<DWORD>* values) { result = int((*values)[0] >> 9); });
    return result;
}
