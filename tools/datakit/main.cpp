// datakit: writes the game's data formats and looks inside them.
#include <cstdio>
#include <cstring>

#include "cmn/tarn/print.h"
#include "tools/datakit/commands.h"

namespace {

// One row of the command table. The same row serves the lookup in main and both kinds of help, so
// a new verb needs its handler and a row, and no change to the code below the table.
struct Verb {
    const char* name;
    // Called with the arguments shifted by one, so argv[0] is the verb itself and its own
    // arguments start at argv[1]. The result becomes the program's exit status; 2 is reserved for
    // wrong arguments, because main answers it by printing the usage text.
    int (*run)(int argc, char** argv);
    // Starts with the verb, as both places that print it put "datakit " in front. It must end in a
    // line break, since neither adds one, and its continuation lines carry their own indentation.
    // It is printed through %s, so a percent sign in it is harmless.
    const char* usage;
};

// The order here is the order of the help. The lookup takes the first row whose name matches, so a
// second row with the same name would never run. Names are compared whole, which is why "text" and
// "texts-shown", or "gui" and "guiart", can stand side by side in any order. Both loops take the
// size from the array, so there is no closing empty row.
const Verb kVerbs[] = {
    {"big", datakit::CmdBig,
     "big create OUT [--kind 1|2|3] [--digit D] [--tag L231[=VALUE]] [--count N] [--base DIR]\n"
     "           [--twins DIR] [--corrupt header-beyond-file|entry-past-end|not-big|unterminated-name]\n"
     "           FILE|NAME=FILE...\n"},
    {"gui", datakit::CmdGui,
     "gui OUT [--big] --file NAME [--section INSTANCE.CLASS [KEY=VALUE]...]... [--file NAME ...]\n"
     "           [--ini NAME [--section NAME [KEY=VALUE]...]...]\n"
     "           (GUI layout files and the settings files beside them (SYSTEM\\GDC.INI, lists.ini),\n"
     "           loose under the folder OUT or packed into the archive OUT)\n"},
    {"pack", datakit::CmdPack, "pack IN OUT [--wide] [--csize]\n"},
    {"elf", datakit::CmdElf,
     "elf OUT [--stamp TEXT | --no-stamp] [--corrupt wrong-type|wrong-machine|program-header|rela-with-entries|\n"
     "           nobits-with-data|unknown-section-type|misaligned-relocation] [TYPE:::]NAME[=WORD,...]...\n"
     "           (a WORD is a number or &[TYPE:::]NAME, the address of that symbol)\n"},
    {"shape", datakit::CmdShape, "shape create OUT [--packed] [--version TAG] NAME=TYPE:WxH[:LEVELS][:LONGNAME]...\n"},
    {"model", datakit::CmdModel, "model OUT [NAME...]   (small demo models, each a triangle and a part \"alpha1\")\n"},
    {"inspect", datakit::CmdInspect, "inspect ARCHIVE|SHAPEBANK|PACKEDFILE|OBJECT.o|aipaths.dat|SHELLSINK\n"},
    {"text", datakit::CmdText, "text FOLDER   (the text tables of every language)\n"},
    {"texts-shown", datakit::CmdTextsShown,
     "texts-shown FOLDER...   (the texts the game and the data in FOLDERs can show that have no written line)\n"},
    {"install", datakit::CmdInstall, "install FOLDER   (the registry's install record names the host folder)\n"},
    {"stream", datakit::CmdStream,
     "stream OUT --end ID CHUNK... [--end ID CHUNK...]...   (a chunk file, one segment per --end;\n"
     "           a CHUNK is ID=FILE or ID:SIZE[:BYTE]; an ID is four characters or 0xNUMBER)\n"},
    {"sound", datakit::CmdSound,
     "sound bank|stream|reverb OUT   (a demo bank of tones, a sound stream of a stereo and an ADPCM\n"
     "           sound, or a reverb program)\n"
     "sound tunemap OUT [magic|version31|branchtarget|sampleindex|statetarget|eventtable|remapentry|\n"
     "           remaplist|nodetrack|nodeposition|truncated]   (the demo music map, or a damaged one)\n"},
    {"movie", datakit::CmdMovie,
     "movie OUT [--frames N] [--fps F] [--size WxH] [--silent]   (a demo MAD movie with its sound)\n"},
    {"cars", datakit::CmdCars, "cars FOLDER   (Cars.ini and the demo car's vehicle.ini and bounds.ini)\n"},
    {"carart", datakit::CmdCarArt,
     "carart CARSFOLDER NAME|--all [TRACKFOLDER]   (common.fsh, the car's car.viv, skin.viv, gloss.viv\n"
     "    and animbank.o, and the track's staticenvmap.fsh)\n"},
    {"characters", datakit::CmdCharacters,
     "characters ACTORFOLDER [NAME]   (a car driver's animbank.o and Model1\\model.o and Tex1.fsh; without NAME\n"
     "           the demo figures BipedA and Camera, their ActorDef\\*.adf and ArrestSeq1..3.ini)\n"},
    {"guiart", datakit::CmdGuiArt,
     "guiart DATAFOLDER [ARTFOLDER]   (FRONTEND\\gui\\guiart.viv with the demo's GUI shape banks; with ARTFOLDER\n"
     "    also its pc, ngc and xbox folders of the same banks, for the layout editor)\n"},
    {"locators", datakit::CmdLocators,
     "locators DATAFOLDER   (FRONTEND\\GUI\\pc\\QXM_LOCATORS.TGA.fsh, the locator images above players' cars)\n"},
    {"fonts", datakit::CmdFonts,
     "fonts FRONTENDFOLDER   (fonts.ini and the faces it names, arial12.ffn and arial16.ffn, and their 4-bit\n"
     "           patchwork forms in Korean\\)\n"},
    {"careertree", datakit::CmdCareerTree,
     "careertree DATAFOLDER   (FRONTEND\\Zelmora.ini and FRONTEND\\Championship.ini, the demo careers' events)\n"},
    {"controllers", datakit::CmdControllers, "controllers FOLDER   (definitions.ini and defaults.ini)\n"},
    {"handling", datakit::CmdHandling, "handling CARSFOLDER NAME|--all   (the handling files and cameras.ini of a demo car, or of every one)\n"},
    {"caradjust", datakit::CmdCarAdjust, "caradjust CARSFOLDER   (CarAdjust.ini, the global car tuning)\n"},
    {"cameras", datakit::CmdCameras, "cameras CARSFOLDER   (Cameras.ini)\n"},
    {"rumble", datakit::CmdRumble, "rumble TRACKSFOLDER   (RumbleValues.ini)\n"},
    {"road", datakit::CmdRoad, "road FOLDER [--count N | --circuit]   (comp01.viv and comp01.o ... of a straight demo road, each\n"
     "           archive with mesh.sim and lightglow.dat; persist.viv; level00\\level.dat with booms and the sun, drvpath.ini, lighting.ini and startpositions.ini;\n"
     "           with --circuit the demo circuit of 14 compartments, its level in level01)\n"},
    {"effects", datakit::CmdEffects,
     "effects DATAFOLDER   (the demo level's particle.mpb and particle.fsh, Vexl\\LOD.ini, CARS\\skidmarks.fsh, Particle\\ car effects)\n"},
    {"tracks", datakit::CmdTracks, "tracks TRACKSFOLDER   (Tracks.ini of the twelve demo tracks)\n"},
    {"probe", datakit::CmdProbe, "probe ARCHIVE X Z   (the cell, quad, height and surface of the ground under a point)\n"},
    {"rendermethods", datakit::CmdRenderMethods, "rendermethods OUT   (the render-method file the graphics load)\n"},
    {"splash", datakit::CmdSplash, "splash OUT   (the start-up splash picture, a TGA)\n"},
    {"aipaths", datakit::CmdAiPaths,
     "aipaths OUT [--shape oval|fork|chain|demo|circuit] [--fault version2|truncated-header|counts-past-end|\n"
     "           name-without-nul|301-paths|one-segment-path]\n"},
    {"audio", datakit::CmdAudio, "audio FOLDER [TRACKFOLDER]   (the sound folder: car.ini, volumes.ini, cartable.viv, the demo engine,\n"
     "           boomobj.ini and banks; the track's traudio.ini, audiopts.ini, audtrigs.ini and track.bnk)\n"},
    {"music", datakit::CmdMusic, "music FOLDER   (the music folder: music.ini and three tunes track0.asf .. track2.asf)\n"},
    {"speech", datakit::CmdSpeech, "speech FOLDER [--voices] [--silent[=BANK]]   (the speech folder: english\\ with events.evt, spchbnks.ini,\n"
     "           location.ini, speechdr.viv and the bank archives of the commentator, the police radio\n"
     "           and the demo tracks' places; --voices speaks them with espeak-ng, else tones;\n"
     "           --silent keeps each sample's length in silence, =BANK only that bank's)\n"},
    {"recordrun", datakit::CmdRecordRun,
     "recordrun OUT [--car ID] [--ticks N] [--speed M/S] [--difficulty D] [--colour C] [--name NAME]\n"
     "   (a record-run file of a steady run, through the game's own writer)\n"},
    {"ai", datakit::CmdAi, "ai FOLDER   (AI\\racetune.ini, AI\\AIRacers.ini, AI\\AIChaseDefs.ini, and aijobs.txt and the catch-up\n"
     "           tables of both track classes)\n"},
};

// Prints the usage of the whole table to standard error and hands back the exit status, so that
// main can end with it in one statement. Standard output gets nothing, even when the program is
// run without arguments.
int Usage() {
    std::fprintf(stderr, "usage: datakit VERB ...\n");
    for (const Verb& v : kVerbs) std::fprintf(stderr, "  datakit %s", v.usage);
    // The same status a verb gives for wrong arguments, so a calling script sees one code for
    // every kind of misuse. main returns it directly, past the check on a verb's result, so no
    // second usage text follows the list.
    return 2;
}

// The library's error reports go to standard error instead of stopping the program.
void PrintToStderr(const char*, const char* text) { std::fputs(text, stderr); }

}  // namespace

// Finds the verb named by the first argument and passes the rest on. For "datakit pack a b --wide"
// argc is 5, and CmdPack gets 4 arguments: "pack", "a", "b" and "--wide".
int main(int argc, char** argv) {
    // Set before a verb is looked up, so the hook is in place for whatever the handler calls from
    // its first step on.
    SYS_printhook = PrintToStderr;
    // Has to come before the loop: with no arguments argv[1] is a null pointer, which strcmp must
    // not be given.
    if (argc < 2) return Usage();
    for (const Verb& v : kVerbs) {
        // The match is exact and minds upper and lower case, so "Pack" finds no row and falls
        // through to the full list.
        if (std::strcmp(argv[1], v.name) == 0) {
            int rc = v.run(argc - 1, argv + 1);
            // Only this verb's usage is shown, not the whole table, and the status stays 2. A
            // handler that fails for another reason, such as a file it cannot read, should return
            // some other value, or its error message is followed by a usage text that does not
            // help.
            if (rc == 2) std::fprintf(stderr, "usage: datakit %s", v.usage);
            // Leaves at the first match. On POSIX systems only the low eight bits reach the
            // caller, so a handler should keep its result between 0 and 255; 256 would look like
            // success.
            return rc;
        }
    }
    // Reached when no row matches. The unknown word is not repeated in the output: "datakit bigg"
    // prints the same list and ends with the same status as "datakit" alone.
    return Usage();
}
