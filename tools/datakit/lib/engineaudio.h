// The engine sound's data in the sound folder: the engine tables of "cartable.viv" (coast,
// load and rpm tables: a relocation flag at 5, eight signed patch numbers at 32, eight curve
// offsets at 296 and eight second-curve offsets at 328, each counted from the offset field
// itself, then curves of 441 signed bytes over the sound rpm), the engine archives of patch
// banks, and the audio configuration files car.ini and volumes.ini. Faulty tables can be
// written for the readers' refusal paths.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/inifile.h"
#include "tools/datakit/lib/io.h"

namespace datakit {

enum { kEngineCurveBytes = 441 };

struct EngineTableSpec {
    int patch[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<int8_t> curve[8];  // each padded or cut to 441 bytes
    enum Fault {
        NONE,
        SHORT,           // cut inside the offset fields
        CURVE_PAST_END,  // the fault layer's curve ends past the file
        CURVE_BEFORE,    // the fault layer's curve offset points before the file
    } fault = NONE;
    int faultLayer = 0;
};
Bytes EngineTableBuild(const EngineTableSpec& desc);

// A curve rising linearly from 0 at `from` to `peak` at `top`, then falling to 0 at `to`.
std::vector<int8_t> EngineCurve(int from, int top, int to, int peak = 127);
// Every entry `level`.
std::vector<int8_t> FlatCurve(int level);

// The demo engine: coast layers 6..11, load layers 0..5, and an rpm table without layers.
EngineTableSpec DemoCoastTable();
EngineTableSpec DemoLoadTable();
EngineTableSpec DemoRpmTable();
// "cartable.viv" with the given files (a null entry leaves that file out).
Bytes CarTableViv(const Bytes* coast, const Bytes* load, const Bytes* rpm);

// A bank of `patches` patches, each a looped tone (a buzz of harmonics over `hertz`), with a
// pitch-bend range of `bendRange` semitones.
Bytes EngineToneBank(double hertz, int patches = 1, int bendRange = 0);
// The general bank "Gen.bnk": the tone on patch 0, and on every other patch a knock played
// once, for the collision and impact sounds.
enum { kGeneralBankPatches = 128 };
Bytes GeneralBank();
// The engine archive: the twelve patch banks of an engine and exhaust code.
Bytes EngineArchive(const std::string& engcode, const std::string& exhcode);

struct EngineTypeSpec {
    std::string vivname = "demoeng", engcode = "de", exhcode = "dx", name = "Demo";
    int volume = 0, bendrange = 1200, bassadd = -600, incar = 30, outcar = 70;
};
std::vector<IniSection> CarIni(const std::vector<EngineTypeSpec>& engines);
std::vector<IniSection> VolumesIni(int player = 100);

// The demo track's audio set-up: "traudio.ini" (track volume, an animation sound, an animation
// event sound, two particle emitter sounds), "audiopts.ini" (a looping point by the start line,
// a one-shot point and an ambient zone) and "audtrigs.ini" (a music trigger and a timed event);
// and the sound folder's "boomobj.ini".
std::vector<IniSection> TrackAudioIni();
std::vector<IniSection> SoundPointsIni();
std::vector<IniSection> AudioTriggersIni();
std::vector<IniSection> BoomObjectsIni();

// hornz.ini: the horn names, "horn0".."horn<n-1>".
std::vector<IniSection> HornzIni(const std::vector<std::string>& names);
// music.ini for `count` tunes ("track%d" sections with name, artist and album), named from
// `names` where it has a name.
std::vector<IniSection> MusicIni(int count, const std::vector<std::string>& names = {});
// playlist.ini naming the playlists' folders under the save-data folder.
std::vector<IniSection> PlaylistIni(const std::vector<std::string>& folders);
// A short music file (.asf): `seconds` of a stereo chord over `hertz`, 22050 Hz PCM16.
Bytes MusicTune(double hertz, double seconds = 2.0);

// The demo sound folder: car.ini, volumes.ini, hornz.ini, cartable.viv, the engine archive, boomobj.ini and
// the game's small banks (Gen, siren, qxm, fesfx); with a track folder, its audio set-up files
// and its "track.bnk".
bool WriteDemoAudio(const std::string& folder, const std::string& trackFolder, std::string* error);

}  // namespace datakit
