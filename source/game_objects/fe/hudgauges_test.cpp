/*
 * Checks the HUD gauges by changing the fixture's car, rules and server and then sending them a
 * refresh event or an idle call. Keys stands in for a layout file, so LoadMembers can be run on
 * chosen values, and Target reads where a refresh sends the needle. The dashboard tests go further
 * and look at which children file was loaded and which children remain after a change of car.
 */
#include "source/game_objects/fe/hudgauges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "tools/datakit/lib/guidash.h"
#include "tools/datakit/lib/io.h"

namespace hudgauges_test {

// A layout section held in memory.
class Keys : public GResourceFile {
public:
    explicit Keys(std::map<std::string, std::string> keys) : mKeys(std::move(keys)) {}
    GUIStr GetValue(const char* key) const override {
        auto it = mKeys.find(key);
        return it == mKeys.end() ? GUIStr() : GUIStr(it->second.c_str());
    }
    // Returns the length with its terminator, so "160" gives 4 and a key that is present but empty
    // still gives 1. Only a missing key gives 0, with the default copied out.
    int GetString(const char* key, const GUIStr& def, GUIStr& out) const override {
        auto it = mKeys.find(key);
        if (it == mKeys.end()) {
            out = def;
            return 0;
        }
        out = GUIStr(it->second.c_str());
        return int(it->second.size()) + 1;
    }

private:
    std::map<std::string, std::string> mKeys;
};

// Converts to the flywheel's unit: 60 rpm is one turn, or about 6.283 radians, per second, and
// 5000 rpm is about 523.6.
float RadiansPerSecond(float rpm) { return rpm * 6.2831855f / 60.0f; }

class HudGaugesTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        // The base set-up runs before the view is made; the gauges in the tests take that view as
        // their parent.
        HudTest::SetUp();
        MakeView();
    }
    // A needle's target after one refresh.
    static float Target(MNeedle* needle) {
        needle->SendEvent(GEVENT_HUDREFRESH, 0, 0);
        // Reads the target, not the drawn position, so no idle time has to pass for the needle to
        // arrive.
        return needle->GetTarget();
    }
    // A gauge whose layout section holds only the keys.
    template <class Gauge>
    Gauge* Load(std::map<std::string, std::string> keys) {
        auto* gauge = new Gauge(view);
        // The section lives only for this call, which is enough because the gauge takes its limits
        // as plain numbers. Keys left out of the map exercise the defaults.
        Keys section(std::move(keys));
        gauge->LoadMembers(&section);
        return gauge;
    }
};

TEST_F(HudGaugesTest, SpeedometerLimitsInKilometresComeFromMilesWhenLeftOut) {
    HudSpeedometer* derived = Load<HudSpeedometer>({{"HudSpeedometer.mMinMPH", "0"}, {"HudSpeedometer.mMaxMPH", "160"}});
    EXPECT_EQ(derived->mMinKPH, 0);
    // 160 times 1.60931 is 257.49, cut to 257.
    EXPECT_EQ(derived->mMaxKPH, 257);
    // Mixes the two cases: the maximum of 300 is given and stays, while the missing minimum comes
    // from 10 miles per hour as 16.09, cut to 16.
    HudSpeedometer* own = Load<HudSpeedometer>(
        {{"HudSpeedometer.mMinMPH", "10"}, {"HudSpeedometer.mMaxMPH", "160"}, {"HudSpeedometer.mMaxKPH", "300"}});
    EXPECT_EQ(own->mMinKPH, 16);
    EXPECT_EQ(own->mMaxKPH, 300);
}

TEST_F(HudGaugesTest, SpeedometerNeedleFollowsTheUnitAndPinsAtItsEnds) {
    auto* gauge = new HudSpeedometer(view);
    gauge->mMaxMPH = 160;
    // Setting the fields directly bypasses LoadMembers, so nothing derives this limit and it has
    // to be given by hand.
    gauge->mMaxKPH = 257;
    // Speeds are in metres per second, and dividing by the gauge's own factor makes the expected
    // share easy to see: 80 of 160 miles per hour, or 128.5 of 257 kilometres per hour, is one
    // half. The last case, 200 m/s, is about 447 miles per hour and must stop at 1.
    const struct {
        const char* name;
        int unit;
        float speed;
        float target;
    } cases[] = {
        {"half in miles", 0, 80.0f / 2.23699f, 0.5f},
        {"reversing reads the same", 0, -80.0f / 2.23699f, 0.5f},
        {"half in kilometres", 1, 128.5f / 3.6f, 0.5f},
        {"another unit is miles", 2, 80.0f / 2.23699f, 0.5f},
        {"beyond the top", 0, 200.0f, 1.0f},
    };
    for (const auto& c : cases) {
        rules->SetData(kOptionsHUDSpeedometer, c.unit);
        car.m_signedSpeed = c.speed;
        EXPECT_NEAR(Target(gauge), c.target, 1e-4f) << c.name;
    }
    // 10 m/s is about 22.4 miles per hour, which lies below 50 and gives a share of about -0.25;
    // the target must stop at 0.
    gauge->mMinMPH = 50;
    rules->SetData(kOptionsHUDSpeedometer, 0);
    car.m_signedSpeed = 10.0f;
    EXPECT_EQ(Target(gauge), 0.0f) << "below the bottom";
}

TEST_F(HudGaugesTest, LimitsWithoutARangeLeaveTheNeedleAlone) {
    auto* speed = new HudSpeedometer(view);
    auto* revs = new HudTachometer(view);
    // Starts both needles at a value that no computed share here would give, so an unwanted move
    // shows up. The car is then given a real speed and engine speed, so there is something to move
    // them.
    speed->SetValue(0.3f, false);
    revs->SetValue(0.3f, false);
    car.m_signedSpeed = 30.0f;
    car.GetParams().engine.flywheelAngVel = RadiansPerSecond(5000.0f);
    // New gauges have all limits at 0, which is the first case of an empty range.
    EXPECT_EQ(Target(speed), 0.3f);
    EXPECT_EQ(Target(revs), 0.3f);
    speed->mMinMPH = 100;
    speed->mMaxMPH = 100;
    // Reversed limits give a range of -7000. Dividing by it would yield about 0.43 for 5000 rpm,
    // so a test for zero alone would not be enough.
    revs->mMinRPM = 8000;
    revs->mMaxRPM = 1000;
    EXPECT_EQ(Target(speed), 0.3f);
    EXPECT_EQ(Target(revs), 0.3f);
}

TEST_F(HudGaugesTest, TachometerNeedleAndTheRedZoneOfTheCarsRedLine) {
    auto* gauge = new HudTachometer(view);
    gauge->mMinRPM = 1000;
    gauge->mMaxRPM = 9000;
    // Indexed by the mark number itself, so entries 0 to 9 stay null and every loop has to start
    // at kFirstMark.
    GUI* marks[HudTachometer::kLastMark + 1] = {};
    for (int k = HudTachometer::kFirstMark; k <= HudTachometer::kLastMark; ++k) {
        char name[16];
        std::snprintf(name, sizeof(name), "%d", k * 500);
        marks[k] = new GWidget(gauge);
        // The gauge finds its marks by name, so these must match the text it builds, from "5000"
        // to "11500".
        marks[k]->SetName(name);
    }
    car.GetParams().engine.rpmLimit = 7000;
    car.GetParams().engine.flywheelAngVel = RadiansPerSecond(5000.0f);
    // 5000 lies 4000 above the minimum in a range of 8000, hence one half. The same refresh also
    // updates the marks read below.
    EXPECT_NEAR(Target(gauge), 0.5f, 1e-4f);
    std::string lit;
    for (int k = HudTachometer::kFirstMark; k <= HudTachometer::kLastMark; ++k) lit += marks[k]->IsVisible() ? '*' : '.';
    // "5000" .. "6500" dark, "7000" .. "11500" lit.
    EXPECT_EQ(lit, "....**********");
    // 12000 rpm gives a share of 1.375, and the target must stop at 1.
    car.GetParams().engine.flywheelAngVel = RadiansPerSecond(12000.0f);
    EXPECT_EQ(Target(gauge), 1.0f);
}

TEST_F(HudGaugesTest, TachometerHidesOnADedicatedServer) {
    auto* gauge = new HudTachometer(view);
    gauge->OnIdle(1);
    EXPECT_TRUE(gauge->IsVisible());
    server()->SetDedicated(true);
    gauge->OnIdle(1);
    EXPECT_FALSE(gauge->IsVisible());
    // The server is no longer dedicated, so an idle outside edit mode would show the gauge again.
    // Staying hidden proves that idle leaves the visibility alone while editing.
    gauge->SetEditMode(true);
    server()->SetDedicated(false);
    gauge->Show(false);
    gauge->OnIdle(1);
    EXPECT_FALSE(gauge->IsVisible()) << "the layout editor decides";
}

// The dashboard's children file, or "".
std::string ChildrenFile(const GUI* object) {
    const GUIStr* file = object->GetChildrenFile();
    return file ? file->GetAnsi() : "";
}

TEST_F(HudGaugesTest, DashboardReloadsOncePerCarAndShowsBehindTheBumperCamera) {
    auto* dash = new HudDashboard(view);
    dash->SetName(GUIStr("<DASH>"));
    // The name has to be set before Begin, because OnBegin already loads the layout for the
    // current car.
    std::snprintf(car.m_modelName, sizeof(car.m_modelName), "%s", "Lynx");
    dash->Begin();
    EXPECT_EQ(ChildrenFile(dash), "pc\\pc.hud.dash.Lynx");
    // A child added after the load stays while the car stays: the children load once a car.
    (new GWidget(dash))->SetName(GUIStr("<MARK>"));
    for (int i = 0; i < 3; ++i) dash->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_NE(dash->FindChild("<MARK>"), nullptr) << "reloaded for the same car";
    std::snprintf(car.m_modelName, sizeof(car.m_modelName), "%s", "Marlin");
    // The first refresh sees the new name and clears the children, including the added one; the
    // other two find the same name and do nothing.
    for (int i = 0; i < 3; ++i) dash->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_EQ(dash->FindChild("<MARK>"), nullptr) << "the last car's children stayed";
    EXPECT_EQ(ChildrenFile(dash), "pc\\pc.hud.dash.Marlin");
    EXPECT_STREQ(dash->GetName().GetAnsi(), "<DASH>") << "the instance keeps its name";

    SSCameraDirector director(0);
    director.PushCamera(kCamLow);
    // The director is a local object, so the global pointer must be reset before the test ends.
    // The reset below also serves as the case without a director.
    gCameraDirectors[0] = &director;
    dash->OnIdle(1);
    EXPECT_FALSE(dash->IsVisible());
    director.PushCamera(kCamBumper);
    dash->OnIdle(1);
    EXPECT_TRUE(dash->IsVisible());
    gCameraDirectors[0] = nullptr;
    dash->OnIdle(1);
    EXPECT_FALSE(dash->IsVisible());
}

// The demo data's dashboard files: a racing model's dashboard gets its dial from its own file,
// and a car without a file (traffic) leaves the dashboard empty instead of keeping the last car's.
TEST_F(HudGaugesTest, TheDemoDashboardOfARacingCarLoadsFromItsFile) {
    std::vector<datakit::BigEntry> files;
    std::string error;
    ASSERT_TRUE(datakit::GuiDashboardFiles(&files, &error)) << error;
    // Puts the dashboard files where the game's data path maps to, which must happen before Begin
    // loads from there.
    for (const datakit::BigEntry& file : files)
        ASSERT_TRUE(datakit::WriteFile(Fs_MapPath((GIO_GetDataPath() + file.name).c_str()), file.data, &error))
            << error;
    auto* dash = new HudDashboard(view);
    dash->SetName(GUIStr("<DASH>"));
    std::snprintf(car.m_modelName, sizeof(car.m_modelName), "%s", "demo");
    dash->Begin();
    ASSERT_EQ(dash->GetChildCount(), 1u);
    GUI* dial = dash->FindChild("<DIAL>");
    // The ASSERT form leaves the test on failure, so the next line never uses a null dial.
    ASSERT_NE(dial, nullptr);
    EXPECT_TRUE(dial->IsKindOf("GStaticImage"));
    EXPECT_EQ(ChildrenFile(dash), "pc\\pc.hud.dash.demo");

    // No dashboard file exists for this name. The refresh must still clear the dial loaded before,
    // which leaves no children at all.
    std::snprintf(car.m_modelName, sizeof(car.m_modelName), "%s", "tbus");
    dash->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_EQ(dash->GetChildCount(), 0u);
}

}  // namespace hudgauges_test
