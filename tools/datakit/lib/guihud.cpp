#include "tools/datakit/lib/guihud.h"

#include <cmath>
#include <string>

namespace datakit {

namespace {

// The display types by name, in the order of their values.
const char* const kTypes[] = {
    "HT_STATIC", "HT_SPEED", "HT_SPEEDRAW", "HT_GEAR", "HT_TRANSMISION", "HT_TACH", "HT_STATS_1", "HT_STATS_2",
    "HT_STATS_3", "HT_STATSLABEL_1", "HT_STATSLABEL_2", "HT_STATSLABEL_3", "H_CHECKPOINT_TIME", "HT_CP_TIME_SHADOW",
    "HT_CHECKPOINT_TIME_TITLE", "HT_RACE_POSITION", "HT_MUSIC", "HT_LEADERBOARD_BOX", "HT_LEADERBOARD_ELEMENT",
    "HT_SPLITS_OVERALL", "HT_SPLITS_SPLIT_1_CURRENT", "HT_SPLITS_SPLIT_2_CURRENT", "HT_SPLITS_SPLIT_3_CURRENT",
    "HT_SPLITS_SPLIT_4_CURRENT", "HT_SPLITS_SPLIT_5_CURRENT", "HT_SPLITS_SPLIT_6_CURRENT",
    "HT_SPLITS_SPLIT_7_CURRENT", "HT_SPLITS_SPLIT_8_CURRENT", "HT_SPLITS_SPLIT_9_CURRENT",
    "HT_SPLITS_SPLIT_10_CURRENT", "HT_SPLITS_SPLIT_1_DIFF", "HT_SPLITS_SPLIT_2_DIFF", "HT_SPLITS_SPLIT_3_DIFF",
    "HT_SPLITS_OVERALL_TITLE", "HT_SPLITS_SPLIT_1_CURRENT_TITLE", "HT_SPLITS_SPLIT_2_CURRENT_TITLE",
    "HT_SPLITS_SPLIT_3_CURRENT_TITLE", "HT_SPLITS_SPLIT_4_CURRENT_TITLE", "HT_SPLITS_SPLIT_5_CURRENT_TITLE",
    "HT_SPLITS_SPLIT_6_CURRENT_TITLE", "HT_SPLITS_SPLIT_7_CURRENT_TITLE", "HT_SPLITS_SPLIT_8_CURRENT_TITLE",
    "HT_SPLITS_SPLIT_9_CURRENT_TITLE", "HT_SPLITS_SPLIT_10_CURRENT_TITLE", "HT_SPLITS_SPLIT_1_DIFF_TITLE",
    "HT_SPLITS_SPLIT_2_DIFF_TITLE", "HT_SPLITS_SPLIT_3_DIFF_TITLE", "HT_SPLITS_TITLE", "HT_TIME_EXTENSION",
    "HT_POSITION", "HT_SHIFT_NOW", "HT_POS_DIVIDER", "HT_NUM_RACERS", "HT_QUICK_SPLIT_VIEW", "HT_IND_ROADBLOCKS",
    "HT_IND_HELI", "HT_IND_BACKUP",
};

struct Place {
    const char* type;
    int x, y, width, height;
    const char* font;
};

// Where the fields a driver reads most sit on the 640 x 480 screen; every other field goes into
// the column at the right, under the place and the gap.
const Place kPlaces[] = {
    {"HT_SPEED", 470, 400, 160, 30, "Nhud Lrg"},     {"HT_GEAR", 580, 360, 50, 30, "Nhud Lrg"},
    {"HT_TACH", 470, 440, 160, 20, "Nhud Med"},      {"HT_TRANSMISION", 540, 360, 30, 30, "Nhud Med"},
    {"HT_STATSLABEL_1", 10, 10, 90, 20, "Nhud Med"}, {"HT_STATS_1", 100, 10, 120, 20, "Nhud Med"},
    {"HT_STATSLABEL_2", 10, 32, 90, 20, "Nhud Med"}, {"HT_STATS_2", 100, 32, 120, 20, "Nhud Med"},
    {"HT_STATSLABEL_3", 10, 54, 90, 20, "Nhud Med"}, {"HT_STATS_3", 100, 54, 120, 20, "Nhud Med"},
    // The place under its title, the gap to the car ahead under its own.
    {"HT_SPLITS_TITLE", 540, 8, 92, 18, "Nhud Med"}, {"HT_POSITION", 540, 26, 50, 30, "Nhud Lrg"},
    {"HT_POS_DIVIDER", 590, 26, 12, 30, "Nhud Lrg"}, {"HT_NUM_RACERS", 602, 26, 30, 30, "Nhud Lrg"},
    {"HT_SPLITS_OVERALL_TITLE", 540, 60, 92, 16, "Nhud Med"}, {"HT_SPLITS_OVERALL", 540, 76, 92, 20, "Nhud Med"},
    {"H_CHECKPOINT_TIME", 290, 10, 60, 30, "Nhud Lrg"},
    {"HT_CP_TIME_SHADOW", 292, 12, 60, 30, "Nhud Lrg"}, {"HT_CHECKPOINT_TIME_TITLE", 290, 40, 60, 20, "Nhud Med"},
    {"HT_SHIFT_NOW", 270, 300, 100, 30, "Nhud Lrg"}, {"HT_MUSIC", 220, 420, 200, 20, "Nhud Med"},
    {"HT_LEADERBOARD_BOX", 0, 0, 200, 20, "Nhud Med"},
};

// A field's place; the column's row follows the type's value.
Place PlaceOf(const std::string& type, int value) {
    for (const Place& p : kPlaces)
        if (type == p.type) return p;
    return Place{nullptr, 540, 110 + (value % 20) * 16, 90, 16, "Nhud Med"};
}

GuiObject Field(const std::string& type, int value) {
    const Place place = PlaceOf(type, value);
    GuiObject field{"<" + type + ">", "HudText", {}, {}, {}, {}, {}};
    field.members = {{"GUI.mBounds", GuiRect(place.x, place.y, place.width, place.height)},
                     {"GUI.mFont", place.font},
                     {"HudText.mDisplayType", type},
                     {"FlashText.mSpeed", "1.0"},
                     {"FlashText.mGrowX", "3.0"},
                     {"FlashText.mGrowY", "1.0"}};
    return field;
}

// The standings' box: its title, the field that runs the standings, and a row of five tagged
// widgets for each car index a race can have (24), numbered from 1; a race shows at most eight,
// in the first eight rows' places.
GuiObject LeaderboardBox() {
    GuiObject box = GuiWidget("LeaderboardBox", "GWidget", 10, 100, 200, 180);
    box.childrenFile = "HudLeaderboardKids.gui";
    box.children.push_back(GuiWidget("<DTimeBox>", "GWidget", 0, 0, 200, 20));
    box.children.push_back(Field("HT_LEADERBOARD_BOX", 17));
    for (int car = 1; car <= 24; ++car) {
        const int y = ((car - 1) % 8 + 1) * 20;
        const std::string n = std::to_string(car);
        box.children.push_back(GuiWidget("<DLDBackBar" + n + ">", "GWidget", 0, y, 200, 18));
        box.children.push_back(GuiWidget("<DLDNumBox" + n + ">", "GWidget", 0, y, 20, 18));
        box.children.push_back(GuiWidget("<DLDNumText" + n + ">", "GWidget", 0, y, 20, 18));
        box.children.push_back(GuiWidget("<DTimeName" + n + ">", "GWidget", 24, y, 110, 18));
        box.children.push_back(GuiWidget("<DTimeTime" + n + ">", "GWidget", 136, y, 64, 18));
    }
    return box;
}

GuiObject Art(const std::string& instance, const std::string& className, int x, int y, int width, int height,
              const std::string& shape) {
    GuiObject art = GuiWidget(instance, className, x, y, width, height);
    art.members.push_back({"GStaticImage.mShape", "[PC:" + shape});
    return art;
}

GuiObject Picture(const std::string& type, int x, int y, int width, int height, const std::string& shape) {
    GuiObject art = Art("<" + type + ">", "HudStaticArt", x, y, width, height, shape);
    art.members.push_back({"HudStaticArt.mDisplayType", type});
    return art;
}

GuiObject Message(const std::string& instance, int x, int y, int width, int height, const std::string& handler) {
    GuiObject text = GuiWidget(instance, "FlashText", x, y, width, height);
    text.members.push_back({"GUI.mFont", "Nhud Lrg"});
    text.handlers = {{"GEVENT_BEGIN", handler}};
    return text;
}

// The mirror at the top, the arrest meter under it (it takes the mirror's place while the mirror
// is hidden), the lamps, badges and the two gauges over the speed readout.
std::vector<GuiObject> Instruments() {
    GuiObject meter = GuiWidget("<CUFFOMETER>", "WCuffometer", 230, 76, 180, 36);
    meter.childrenFile = "HudCuffKids.gui";
    meter.children = {Art("<bar>", "ProgressBar", 0, 0, 180, 8, "HUD]mbar"),
                      Art("<bar2>", "ProgressBar", 0, 0, 180, 8, "HUD]mbar")};
    for (int i = 0; i < 5; ++i)
        meter.children.push_back(Art("<star" + std::to_string(i) + ">", "GStaticImage", i * 28, 12, 24, 24, "ICONS]star"));
    GuiObject reset = Message("Reset", 250, 116, 140, 24, "");
    reset.handlers.clear();

    // The two gauges sit under the player's car, below its tail, each needle on a round face;
    // the rev lamps light round the tachometer's rim.
    const int speedoX = 220, tachX = 340, gaugeY = 386, gauge = 80;
    GuiObject speedoFace = Art("<SPEEDO_FACE>", "GStaticImage", speedoX, gaugeY, gauge, gauge, "HUD]dial");
    GuiObject tachFace = Art("<TACH_FACE>", "GStaticImage", tachX, gaugeY, gauge, gauge, "HUD]dial");
    GuiObject tach = GuiWidget("<TACHOMETER>", "HudTachometer", tachX, gaugeY, gauge, gauge);
    tach.childrenFile = "HudTachKids.gui";
    tach.members.insert(tach.members.end(), {{"HudTachometer.mMinRPM", "0"},
                                             {"HudTachometer.mMaxRPM", "12000"},
                                             {"MNeedle.mImage", "[PC:HUD]ndle"},
                                             {"MNeedle.mStart", "[-0.7, -0.7, 0.0]"},
                                             {"MNeedle.mEnd", "[0.7, -0.7, 0.0]"}});
    for (int k = 10; k <= 23; ++k) {
        // At the needle's place for k x 500 rpm, just inside the rim: 0 left, full scale right.
        const double v = k * 500.0 / 12000.0, a = 3.14159265 * (1.0 - v);
        const int x = int(std::lround(gauge / 2.0 + 32.0 * std::cos(a))) - 4;
        const int y = int(std::lround(gauge / 2.0 - 32.0 * std::sin(a))) - 2;
        tach.children.push_back(Art(std::to_string(k * 500), "GStaticImage", x, y, 8, 4, "ICONS]dot"));
    }
    GuiObject speedo = GuiWidget("<SPEEDOMETER>", "HudSpeedometer", speedoX, gaugeY, gauge, gauge);
    speedo.members.insert(speedo.members.end(), {{"HudSpeedometer.mMinMPH", "0"},
                                                 {"HudSpeedometer.mMaxMPH", "160"},
                                                 {"MNeedle.mImage", "[PC:HUD]ndle"},
                                                 {"MNeedle.mStart", "[-0.7, -0.7, 0.0]"},
                                                 {"MNeedle.mEnd", "[0.7, -0.7, 0.0]"}});
    // The look the layout editor shows; in a race the dashboard (shown with the bumper camera)
    // takes its children from the player's car's own file (guidash.h).
    GuiObject dash = GuiWidget("<DASH>", "HudDashboard", 0, 380, 640, 100);
    dash.childrenFile = "HudDashKids.gui";
    dash.children = {Art("<DIAL>", "GStaticImage", speedoX, gaugeY - 380, gauge, gauge, "HUD]dial")};

    GuiObject wrongWay = Message("<WW1>", 220, 160, 200, 40, "Hud_WrongWay");
    wrongWay.members.push_back({"GUI.mText", "WRONG WAY"});

    GuiObject map = GuiWidget("HudMap", "HudMap", 10, 300, 160, 160);
    map.members.insert(map.members.end(), {{"HudMap.mHMStyle", "HMS_TRACKING"},
                                           {"HudMap.mCarShape", "[PC:ICONS]dot"},
                                           {"HudMap.mOppShape", "[PC:ICONS]dot"},
                                           {"HudMap.mPerpShape", "[PC:ICONS]ring"},
                                           {"HudMap.mCopShape", "[PC:ICONS]ring"},
                                           {"HudMap.mBackground", "[64, 0, 0, 0]"}});

    // The faces first, under their needles.
    return {GuiWidget("<MIRROR>", "HudRearView", 220, 10, 200, 60),
            map,
            meter,
            reset,
            dash,
            speedoFace,
            tachFace,
            tach,
            speedo,
            Picture("HSA_SHIFTNOW", 310, 270, 20, 20, "HUD]shon"),
            Picture("HSA_SHIFT_LITE_ON", 340, 270, 20, 20, "HUD]shon"),
            Picture("HSA_SHIFT_LITE_OFF", 340, 270, 20, 20, "HUD]shof"),
            Picture("HSA_METRIC", 600, 420, 16, 16, "ICONS]ring"),
            Picture("HSA_IMPERIAL", 600, 420, 16, 16, "ICONS]dot"),
            wrongWay};
}

// The race's messages beside the view: the view hides while the camera leaves the car and while
// the car is arrested, just when "BUSTED" is due.
std::vector<GuiObject> Messages() {
    GuiObject busted = Message("<BUSTED>", 170, 120, 300, 40, "Hud_BustedOverlay");
    busted.members.push_back({"GUI.mText", "BUSTED"});
    return {Message("<TITLE_1>", 170, 200, 300, 40, "HudView_Message"),
            Message("<TEXT_1>", 170, 240, 300, 30, "HudView_Message"), busted};
}

// The letter box's bars: the top and bottom eighth of the screen, opaque black.
constexpr int kLetterBoxBar = 60;

GuiObject Bar(const std::string& instance, int y) {
    GuiObject bar = GuiWidget(instance, "GImageBox", 0, y, 640, kLetterBoxBar);
    bar.members.push_back({"GImageBox.mBoxStyle", "IBS_FILL|IBS_GOURAUD"});
    for (const char* corner : {"UL", "UR", "BL", "BR"})
        bar.members.push_back({std::string("GImageBox.mColor") + corner, GuiColor(0xFF000000u)});
    return bar;
}

}  // namespace

std::vector<GuiObject> GuiHudLayouts() {
    GuiObject ticker = GuiWidget("<TICKER>", "MTicker", 0, 456, 640, 24);
    ticker.members.insert(ticker.members.begin(),
                          {{"MTicker.mMaxMessages", "10"}, {"MTicker.mSpacing", "60"}, {"MTicker.mSpeed", "1.00"}});
    std::vector<GuiObject> fields = {
        GuiWidget("TickerBackground", "GWidget", 0, 456, 640, 24), ticker,
        GuiWidget("LapsTimeBox", "GWidget", 0, 0, 230, 80),        GuiWidget("SplitsTimeBox", "GWidget", 400, 60, 240, 200),
    };
    const int count = int(sizeof(kTypes) / sizeof(kTypes[0]));
    // The speed shows once, with its unit: the bare figure stays out.
    for (int value = 0; value < count; ++value)
        if (std::string(kTypes[value]) != "HT_LEADERBOARD_BOX" && std::string(kTypes[value]) != "HT_SPEEDRAW")
            fields.push_back(Field(kTypes[value], value));
    fields.push_back(LeaderboardBox());
    for (GuiObject& instrument : Instruments()) fields.push_back(std::move(instrument));
    GuiObject view{"HudView", "HudView", {{"GUI.mBounds", GuiRect(0, 0, 640, 480)}}, {}, {}, "HudViewKids.gui", {}};
    view.children = std::move(fields);
    GuiObject hud{"<HUD>", "GWidget", {{"GUI.mBounds", GuiRect(0, 0, 640, 480)}}, {}, {}, "HudKids.gui", {}};
    hud.children = {view};
    for (GuiObject& message : Messages()) hud.children.push_back(std::move(message));
    return {hud};
}

void GuiAddHudOverlays(std::vector<GuiObject>* interfaceLayouts) {
    for (GuiObject& screen : *interfaceLayouts) {
        if (screen.instance != "<LETTERBOX>") continue;
        screen.childrenFile = "LetterBoxKids.gui";
        screen.children = {Bar("<TOPBAR>", 0), Bar("<BOTTOMBAR>", 480 - kLetterBoxBar)};
    }
    GuiObject debugHud = GuiWidget("<DEBUG_HUD>", "TZ2DebugHud", 0, 0, 640, 480);
    debugHud.members.push_back({"GUI.mFont", "Nhud Med"});
    interfaceLayouts->push_back(debugHud);
}

std::vector<GuiFontSpec> GuiHudFonts() {
    return {{"Nhud Med", "hud12", 1.0f, 1.0f, ""}, {"Nhud Lrg", "hud16", 1.0f, 1.0f, ""}};
}

}  // namespace datakit
