/*
 * Renders a car widget through whole frames and zoom steps, checking the order of its 3-D calls
 * and the state behind each car it draws. The fixture writes a car table, installs a camera
 * director and builds a small widget tree, then sets a trace hook whose calls land in the same
 * list as the recording context's commands. Frame renders the tree once and returns the filtered
 * list, while passes keeps one snapshot per Vehicle::Render. A test names the car before Begin,
 * because the model is made there.
 */
#include "source/game_objects/fe/carwidget.h"

#include <string>
#include <vector>

#include "libs/plexa/source/gdcrecord.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/utilities/debug/calltrace.h"
#include "tools/datakit/lib/cartable.h"

namespace carwidget_test {

// The systems running with the demo car table, the first player's director on the front-end
// camera, and a car widget of 200 x 100 at (100, 50) drawn through a recording context; every
// 3-D step the widget takes joins the context's record.
class CarWidgetTest : public leveltest::LevelTest {
protected:
    // The order matters: the table is on disk and the ini cache flushed before the id table
    // initialises from it, and the director has its front-end camera before it goes into the
    // global slot. The trace hook comes last, when the widget that Note reads already exists.
    void SetUp() override {
        LevelTest::SetUp();
        std::string error;
        ASSERT_TRUE(datakit::WriteCarTable(Host("CARS"), datakit::DemoCars(), &error)) << error;
        IniCache_Flush();
        vehicleManager()->GetVehicleIdTable()->Init();
        vehicleManager()->LevelInit();
        director.CreateFrontEndCamera();
        director.PushCamera(kCamFrontEnd);
        // The slot is global and outlives the fixture, so its old director is kept for TearDown to
        // put back.
        saved = gCameraDirectors[0];
        gCameraDirectors[0] = &director;
        dc.MakeCurrent();
        root = new GUI;
        root->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        root->SetBounds(GRect(0, 0, 640, 480));
        widget = new CarWidget(root);
        widget->SetBounds(GRect(100, 50, 200, 100));
        widget->mPosition = GVector(0.0f, 0.5f, 0.0f);
        widget->mFElights[1].mDirection = GVector(0.0f, -0.8f, 0.2f);
        CallTrace_SetHook([this](const char* name, int argument) { Note(name, argument); });
    }
    // The hook goes first, since it captures this fixture and reads the widget, and ending or
    // deleting the tree may still make traced calls. The global director slot is restored before
    // the fixture's own director is destroyed.
    void TearDown() override {
        CallTrace_SetHook({});
        root->End();
        delete root;
        gCameraDirectors[0] = saved;
        vehicleManager()->LevelDeInit();
        *vehicleManager()->GetVehicleIdTable() = VehicleId();
        LevelTest::TearDown();
    }
    // Runs inside the traced call, so for Vehicle::Render it sees the model and lights exactly as
    // that pass set them. Three names carry their argument into the record, which is how
    // "Vehicle::Render 1" (the mirror) is told from "Vehicle::Render 0" (the car).
    void Note(const char* name, int argument) {
        std::string line = name;
        const std::string n = name;
        if (n == "CarWidget::SetupLights" || n == "Vehicle::Render" || n == "ViewPort::ClearViewPort")
            line += " " + std::to_string(argument);
        dc.calls.push_back(line);
        // The values are copied now because both passes share one model and one light manager, and
        // the second pass overwrites what the first one set.
        if (n == "Vehicle::Render") {
            Pass pass;
            Vehicle* model = widget->GetModel();
            pass.position = model->GetRenderPosition();
            for (int i = 0; i < 9; ++i) pass.orientation[i] = model->GetRenderOrientation()[i];
            worldLightManager()->GetSunPosition(pass.sun);
            worldLightManager()->GetAmbientSky(pass.sky);
            pass.direction0Y = worldLightManager()->GetLight(0).direction[1];
            pass.mirrored = model->IsMirrored();
            passes.push_back(pass);
        }
    }
    // The record of one frame, without the 2-D drawing.
    std::string Frame() {
        // Both lists are emptied first, so a second Frame in a test describes that frame alone.
        dc.calls.clear();
        passes.clear();
        root->Render(&dc, GUI_RENDER_LAYOUT);
        std::string s;
        // Traced calls are recognised by their "::", and the context's commands by starting with
        // "Command"; everything else the recorder logged is dropped.
        for (const std::string& c : dc.calls)
            if (c.find("::") != std::string::npos || c.rfind("Command", 0) == 0) s += (s.empty() ? "" : " | ") + c;
        return s;
    }
    // The state of one Vehicle::Render. The orientation is a 3 x 3 matrix in nine floats, so index
    // 4 is its middle element.
    struct Pass {
        Vec3 position;
        float orientation[9];
        float sun[3];
        float sky[3];
        float direction0Y;
        bool mirrored;
    };

    SSCameraDirector director;
    SSCameraDirector* saved = nullptr;
    GDCRecorder dc;
    GUI* root = nullptr;
    CarWidget* widget = nullptr;
    std::vector<Pass> passes;
};

TEST_F(CarWidgetTest, TheCarIsDrawnOverItsReflectionInsideTheBracket) {
    widget->mMirrorImage = true;
    widget->mAmbientSky = GVector(0.5f, 0.5f, 0.5f);
    widget->mAmbientGround = GVector(0.1f, 0.1f, 0.1f);
    widget->SetCarName(GUIStr("demo"));
    widget->Begin();
    ASSERT_NE(widget->GetModel(), nullptr);
    ASSERT_EQ(vehicleManager()->GetShowroomReflection(), 1);

    // The mirror is drawn before the car, each with its own light set-up, and the glows follow
    // once, for the car alone. The shape and the outer commands enclose the whole 3-D part.
    EXPECT_EQ(Frame(),
              "Command 6 0 0 | ViewPort::SetShape | SSCameraDirector::ApplyToViewPort | VexlWidget::ApplyPitch | "
              "ViewPort::BeginView | ViewPort::ClearViewPort 2 | CarWidget::SetupLights 1 | Vehicle::Render 1 | "
              "CarWidget::SetupLights 0 | Vehicle::Render 0 | Vehicle::RenderGlows | ViewPort::EndView | "
              "ViewPort::SetViewMatrix | ViewPort::RestoreShape | Command 5 0 0");
    ASSERT_EQ(passes.size(), 2u);
    Vec3 half;
    widget->GetModel()->GetHalfExtents(&half);
    const Pass& mirror = passes[0];
    // The mirror plane lies half a height below the car's position, so the copy drops by a full
    // height: with a half height of 0.6, a car at 0.5 has its mirror at 0.5 - 1.2 = -0.7.
    EXPECT_FLOAT_EQ(mirror.position.y, 0.5f - 2.0f * half.y);
    EXPECT_EQ(mirror.orientation[4], -1.0f) << "second column negated";
    EXPECT_EQ(mirror.orientation[0], 1.0f);
    // The lighting is turned over with the model: the sun goes from 100 to -100 and light 0 points
    // up instead of down. The second pass has to undo all of it, which the checks on the car below
    // confirm.
    EXPECT_EQ(mirror.sun[1], -100.0f);
    EXPECT_FLOAT_EQ(mirror.sky[0], 0.1f) << "sky and ground swapped";
    EXPECT_EQ(mirror.direction0Y, 1.0f);
    EXPECT_TRUE(mirror.mirrored);
    const Pass& car = passes[1];
    EXPECT_FLOAT_EQ(car.position.y, 0.5f);
    EXPECT_EQ(car.orientation[4], 1.0f);
    EXPECT_EQ(car.sun[1], 100.0f);
    EXPECT_FLOAT_EQ(car.sky[0], 0.5f);
    EXPECT_EQ(car.direction0Y, -1.0f);
    EXPECT_FALSE(car.mirrored);

    // With the reflection off in the car detail, only the car is drawn.
    vehicleManager()->SetSimpleModelMode(false);
    // The new detail reaches the vehicle manager through ApplyDetailSettings, so the reflection
    // flag is checked after that call. The layout's mMirrorImage is still true here, which shows
    // that the layout alone does not bring the mirror.
    gameRules()->GetDetailSettings()->mCarDetail = 2;
    vehicleManager()->ApplyDetailSettings();
    ASSERT_EQ(vehicleManager()->GetShowroomReflection(), 0);
    const std::string frame = Frame();
    EXPECT_EQ(frame.find("Vehicle::Render 1"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Vehicle::Render 0"), std::string::npos) << frame;
    vehicleManager()->SetSimpleModelMode(true);
    gameRules()->GetDetailSettings()->mCarDetail = 1;

    // Ending the widget drops the name as well as the model, so a later Begin needs SetCarName
    // again.
    widget->End();
    EXPECT_EQ(widget->GetModel(), nullptr);
    EXPECT_TRUE(widget->GetCarName().IsEmpty());
}

TEST_F(CarWidgetTest, AnUnknownCarMakesNoModelAndDrawsOnlyTheBracket) {
    widget->SetCarName(GUIStr("no such car"));
    widget->Begin();
    EXPECT_EQ(widget->GetModel(), nullptr);
    EXPECT_EQ(vehicleManager()->GetVehicleCount(), 0);
    // Without a model no camera is applied and no view begun, yet the port's shape is still set
    // and restored, and both outer commands are still issued.
    EXPECT_EQ(Frame(), "Command 6 0 0 | ViewPort::SetShape | ViewPort::RestoreShape | Command 5 0 0");
}

TEST_F(CarWidgetTest, TheZoomMovesAFifteenthAFrameWithinItsLimits) {
    widget->SetCarName(GUIStr("demo"));
    widget->Begin();
    camera* cam = director.GetActiveCamera();
    ASSERT_NE(cam, nullptr);
    widget->mZoomStep = 2.0f;  // the layout's step is not used
    widget->SetZoomIn(true);
    struct Case {
        // The step is a fixed 1/15 unit, not a share of the distance: from 5 toward 10 gives
        // 5.0667, where a fifteenth of the way would give 5.3333. The last three cases meet the
        // limits, and a camera already outside at 30 is pulled straight to 23.
        float from, target, want;
    } cases[] = {{5.0f, 10.0f, 5.0f + 1.0f / 15.0f}, {5.0f, 0.0f, 5.0f - 1.0f / 15.0f},
                 {1.0f, 0.0f, 1.0f}, {23.0f, 40.0f, 23.0f}, {30.0f, 40.0f, 23.0f}};
    for (const Case& c : cases) {
        cam->SetPosition(Vec3(0.0f, 1.0f, c.from));
        widget->GetZoomTarget()[2] = c.target;
        widget->UpdateZoom();
        EXPECT_FLOAT_EQ(cam->GetPosition().z, c.want) << c.from << " toward " << c.target;
        // UpdateZoom puts 15 over the 2 set above, so a step from the layout has no effect on the
        // zoom.
        EXPECT_EQ(widget->mZoomStep, 15.0f);
    }
    // Not zooming in: the camera stays.
    widget->SetZoomIn(false);
    cam->SetPosition(Vec3(0.0f, 1.0f, 5.0f));
    widget->UpdateZoom();
    EXPECT_EQ(cam->GetPosition().z, 5.0f);

    // The camera goes home with the pitch.
    widget->SetHomeCameraPosition(GVector(0.0f, 1.0f, 8.0f));
    // The pitches are moved off zero first, so the zero read after ResetCamera is its doing.
    widget->SetPitches(4.0f, 9.0f);
    EXPECT_TRUE(widget->ResetCamera());
    EXPECT_EQ(cam->GetPosition().z, 8.0f);
    EXPECT_EQ(widget->GetCurrentPitch(), 0.0f);
}

}  // namespace carwidget_test
