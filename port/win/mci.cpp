/*
 * Answers command strings from an installed script and mixer calls from a list of devices that a
 * test supplies. Each mixer call first resolves its handle, then checks what is asked for against
 * that device's settings, and only then fills the caller's record. Script and list are
 * process-wide and start out absent, which makes commands fail and the device count 0.
 */
#include "port/win/mci.h"

#include <cstring>

namespace {

// Allocated once and never freed, so it stays usable during static destruction. An empty function
// tests false, which is the "no script" state.
std::function<std::string(const std::string&)>& gScript = *new std::function<std::string(const std::string&)>;
// Borrowed from the test, which must keep the vector alive until it sets another list or null.
std::vector<MixerTestDevice>* gDevices = nullptr;

// A mixer handle is simply an index into the list.
MixerTestDevice* Device(HMIXEROBJ mixer) {
    return gDevices && mixer < gDevices->size() ? &(*gDevices)[mixer] : nullptr;
}

}  // namespace

MCIERROR mciSendStringA(const char* command, char* reply, UINT replySize, HWND) {
    if (reply && replySize) reply[0] = 0;
    if (!command || !gScript) return 263;
    const std::string answer = gScript(command);
    if (reply && replySize) {
        // Cuts the answer to leave room for the terminator: "true" with replySize 4 arrives as
        // "tru". A replySize of 0 never gets here, so the subtraction cannot wrap.
        const size_t n = answer.size() < replySize - 1 ? answer.size() : replySize - 1;
        std::memcpy(reply, answer.data(), n);
        reply[n] = 0;
    }
    return 0;
}

UINT mixerGetNumDevs() { return gDevices ? UINT(gDevices->size()) : 0; }

UINT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD) {
    MixerTestDevice* d = Device(mixer);
    if (!d || !line) return MMSYSERR_BADDEVICEID;
    if (!d->cdLine || line->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC) return MIXERR_INVALLINE;
    line->dwLineID = 1;
    line->cChannels = 2;
    line->cControls = d->volume ? 1 : 0;
    return MMSYSERR_NOERROR;
}

UINT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD) {
    MixerTestDevice* d = Device(mixer);
    if (!d || !controls || !controls->pamxctrl) return MMSYSERR_BADDEVICEID;
    if (!d->volume || controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
    MIXERCONTROLA& c = *controls->pamxctrl;
    // The two detail calls accept this id alone, so all three places must change together.
    c.dwControlID = 7;
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    c.fdwControl = d->items ? DWORD(MIXERCONTROL_CONTROLF_MULTIPLE) : 0u;
    c.cMultipleItems = d->items;
    return MMSYSERR_NOERROR;
}

UINT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    MixerTestDevice* d = Device(mixer);
    if (!d || !details || !details->paDetails || details->dwControlID != 7) return MIXERR_INVALCONTROL;
    // A count of 0 means a single value. The caller's buffer must hold n DWORDs, as cbDetails is
    // not consulted.
    const DWORD n = details->cMultipleItems ? details->cMultipleItems : 1;
    // Items not written before read as 0.
    d->values.resize(n);
    std::memcpy(details->paDetails, d->values.data(), n * sizeof(DWORD));
    return MMSYSERR_NOERROR;
}

UINT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    MixerTestDevice* d = Device(mixer);
    if (!d || !details || !details->paDetails || details->dwControlID != 7) return MIXERR_INVALCONTROL;
    const DWORD n = details->cMultipleItems ? details->cMultipleItems : 1;
    // Sized before the copy, so the test finds exactly the n values of the last write.
    d->values.resize(n);
    std::memcpy(d->values.data(), details->paDetails, n * sizeof(DWORD));
    return MMSYSERR_NOERROR;
}

void Mci_SetScript(std::function<std::string(const std::string&)> script) { gScript = std::move(script); }
void Mixer_SetTestDevices(std::vector<MixerTestDevice>* devices) { gDevices = devices; }
