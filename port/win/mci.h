// The multimedia command strings of the "cdaudio" device and the mixer's line controls, as
// the game sends them. There is no CD drive and no mixer here: every status asks the script
// (none answers nothing, so "status cdaudio ready" never says "true") and there are no mixer
// devices unless a test adds them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port/win/win.h"

typedef UINT MCIERROR;
// 0, or 263 (device not open) for a command the script does not take.
MCIERROR mciSendStringA(const char* command, char* reply, UINT replySize, HWND callback);

// Mixer calls: what the game uses of them.
typedef uintptr_t HMIXEROBJ;
enum : UINT { MMSYSERR_NOERROR = 0, MMSYSERR_BADDEVICEID = 2, MIXERR_INVALLINE = 1024, MIXERR_INVALCONTROL = 1025 };
enum : DWORD {
    MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005,
    MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001,
    MIXERCONTROL_CONTROLF_MULTIPLE = 0x2,
    MIXER_OBJECTF_MIXER = 0,
    MIXER_GETLINEINFOF_COMPONENTTYPE = 3,
    MIXER_GETLINECONTROLSF_ONEBYTYPE = 2,
    MIXER_GETCONTROLDETAILSF_VALUE = 0,
    MIXER_SETCONTROLDETAILSF_VALUE = 0,
};
struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cControls;
};
struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
};
struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwControlType;
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};
struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    void* paDetails;
};
UINT mixerGetNumDevs();
UINT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags);
UINT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags);
UINT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
UINT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// Test seams. The script answers each command string (a status's reply text; the empty string
// is an empty reply); it sees every command, in order.
void Mci_SetScript(std::function<std::string(const std::string& command)> script);
// Mixer devices for tests: with or without the CD line and its volume control, and the values
// last written to it (one per item).
struct MixerTestDevice {
    bool cdLine = true;
    bool volume = true;
    DWORD items = 0;  // a multiple-item control's count; 0 single
    std::vector<DWORD> values;
};
void Mixer_SetTestDevices(std::vector<MixerTestDevice>* devices);
