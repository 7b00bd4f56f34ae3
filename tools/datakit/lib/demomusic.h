// The demo music: three tunes written here as scores (a melody, chords, a bass line and a drum
// pattern per tune) and synthesised from wave tables and noise, as the game's music files.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

// The tunes' titles, in music.ini's order.
std::vector<std::string> DemoTuneNames();
// Tune `index` (0..2) as a music file (.asf: a stereo ADPCM sound stream at 22050 Hz); its
// length in seconds in `seconds` when given.
Bytes DemoTuneFile(int index, double* seconds = nullptr);
// The demo music folder: music.ini and the tunes, track0.asf .. track2.asf.
bool WriteDemoMusic(const std::string& folder, std::string* error);

}  // namespace datakit
