// The verbs of the datakit program; each returns the process exit code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/io.h"

namespace datakit {

// A car argument: "--all" names every car of the demo car table, anything else that one car.
std::vector<std::string> CarNamesArg(const std::string& arg);

// argv[0] is the verb itself.
int CmdBig(int argc, char** argv);
int CmdGui(int argc, char** argv);
int CmdPack(int argc, char** argv);
int CmdInspect(int argc, char** argv);
int CmdElf(int argc, char** argv);
int CmdShape(int argc, char** argv);
int CmdModel(int argc, char** argv);
int CmdText(int argc, char** argv);
int CmdTextsShown(int argc, char** argv);
int CmdInstall(int argc, char** argv);
int CmdStream(int argc, char** argv);
int CmdSound(int argc, char** argv);
int CmdControllers(int argc, char** argv);
int CmdRenderMethods(int argc, char** argv);
int CmdSplash(int argc, char** argv);
int CmdCars(int argc, char** argv);
int CmdCarArt(int argc, char** argv);
int CmdCharacters(int argc, char** argv);
int CmdLocators(int argc, char** argv);
int CmdFonts(int argc, char** argv);
int CmdCareerTree(int argc, char** argv);
int CmdGuiArt(int argc, char** argv);
int CmdHandling(int argc, char** argv);
int CmdCarAdjust(int argc, char** argv);
int CmdRumble(int argc, char** argv);
int CmdCameras(int argc, char** argv);
int CmdRoad(int argc, char** argv);
int CmdTracks(int argc, char** argv);
int CmdProbe(int argc, char** argv);
int CmdAi(int argc, char** argv);
int CmdAiPaths(int argc, char** argv);
int CmdAudio(int argc, char** argv);
int CmdMusic(int argc, char** argv);
int CmdSpeech(int argc, char** argv);
int CmdMovie(int argc, char** argv);
int CmdRecordRun(int argc, char** argv);
int CmdEffects(int argc, char** argv);

// The centreline of each demo track's road (x, z), in the order of the tracks; empty for a track
// without a road.
std::vector<std::vector<std::pair<float, float>>> DemoTrackRoads();

// A route-network file read through the game's reader: its dump and its route.
int InspectAiPaths(const char* name, const Bytes& file);

}  // namespace datakit
