/*
 * Shows one car model inside a GUI widget, with its own lights, a zoom and, when enabled, a
 * reflection in the floor. Beginning the widget sets the lights and makes the model; ending it
 * destroys the model. LoadCar also records the camera position and the view matrix, which the zoom
 * and the drawing rely on later. Each draw advances the zoom by one step, renders the reflection
 * and then the car, and finally puts the recorded view matrix back.
 */
#include "source/game_objects/fe/carwidget.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/special_effects/worldlightmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/transform.h"
#include "vexl/viewport.h"

namespace {

// The zoom always moves in fifteenths, whatever the layout says.
constexpr float kZoomStep = 15.0f;
// The showroom's own light 0 and sun; the layout's are not used for these.
const float kKeyLightDirection[3] = {-0.5f, -1.0f, -0.5f};
const float kShowroomSun[3] = {40.0f, 100.0f, 20.0f};

void ToFloats(const GVector& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

// The car name has to be set before this runs; with an empty one neither lights nor model are set
// up.
void CarWidget::OnBegin() {
    VexlWidget::OnBegin();
    if (mCarName.IsEmpty()) return;
    if (systemManager()) {
        WorldLightManager* lights = worldLightManager();
        float sky[3], ground[3], colour[3], direction[3];
        ToFloats(mAmbientSky, sky);
        ToFloats(mAmbientGround, ground);
        lights->SetAmbientSky(sky);
        lights->SetAmbientGround(ground);
        // Lights 0 and 1 start at intensity 0. SetupLights gives all three lights their layout
        // intensity when the car is drawn.
        for (int i = 0; i < 2; ++i) {
            ToFloats(mFElights[i].mColor, colour);
            ToFloats(mFElights[i].mDirection, direction);
            lights->SetLight(i, colour, 0.0f, direction);
        }
    }
    CallTrace_Note("CarWidget::BeginLights");
    LoadCar(0);
}

void CarWidget::OnEnd() {
    VexlWidget::OnEnd();
    FreeCar();
}

// The camera and view are recorded even when no model follows. The zoom target starts at the
// camera's present position, so nothing moves until another target is set. An earlier model is not
// released here: call FreeCar first, then set the name again, since FreeCar clears it.
void CarWidget::LoadCar(int skinType) {
    mDrawPosition = mPosition;
    if (camera* cam = gCameraDirectors[0] ? gCameraDirectors[0]->GetActiveCamera() : nullptr) {
        const Vec3& at = cam->GetPosition();
        GetZoomTarget()[0] = at.x;
        GetZoomTarget()[1] = at.y;
        GetZoomTarget()[2] = at.z;
        SetHomeCameraPosition(GVector(at.x, at.y, at.z));
    }
    if (gVexlView) std::copy_n(gVexlView->GetViewMatrix()->Data(), 16, GetSavedView());
    if (mCarName.IsEmpty() || !systemManager()) return;
    VehicleManager* vehicles = vehicleManager();
    const int id = vehicles->GetVehicleIdTable()->GetIdByName(mCarName.ToNarrow().c_str());
    // A name the table does not know has no model to make.
    if (id < 0) return;
    // Paired with LevelDeInit in FreeCar, which runs only if a model was made.
    skeletonSystem()->LevelInit();
    mModel = vehicles->CreateVehicle(id, skinType);
    CallTrace_Note("VehicleManager::CreateVehicle", id);
}

void CarWidget::FreeCar() {
    if (mModel && systemManager()) {
        vehicleManager()->DestroyVehicle(mModel);
        skeletonSystem()->LevelDeInit();
        CallTrace_Note("VehicleManager::DestroyVehicle");
    }
    mModel = nullptr;
    mCarName = GUIStr();
}

void CarWidget::UpdateZoom() {
    if (!IsZoomingIn()) return;
    camera* cam = gCameraDirectors[0] ? gCameraDirectors[0]->GetActiveCamera() : nullptr;
    if (!cam) return;
    mZoomStep = kZoomStep;
    const Vec3& at = cam->GetPosition();
    GVector position(at.x, at.y, at.z);
    const float target = GetZoomTarget()[2];
    if (target > position.z)
        position.z += 1.0f / mZoomStep;
    else if (target < position.z)
        position.z -= 1.0f / mZoomStep;
    position.z = std::clamp(position.z, kNearestZoom, kFarthestZoom);
    // Within a step of the target the view has arrived.
    if (std::fabs(target - position.z) < 1.0f / mZoomStep)
        SetZoomFinished(true);
    // The widget, the camera and the viewport all get the new position, so the rest of this frame
    // is drawn from it.
    SetCameraPosition(position);
    cam->SetPosition(Vec3(position.x, position.y, position.z));
    if (gVexlView) {
        Vexl::Transform view(position.x, position.y, position.z);
        gVexlView->SetViewMatrix(view.Data());
    }
}

// Must run before each render, because the light manager keeps the values of the previous pass.
// All values are copied afresh from the members and constants, so the flips of a mirrored pass do
// not add up.
void CarWidget::SetupLights(bool mirrored) {
    float sky[3], ground[3], sun[3], directions[3][3];
    ToFloats(mAmbientSky, sky);
    ToFloats(mAmbientGround, ground);
    std::copy_n(kShowroomSun, 3, sun);
    // Light 0 takes its direction from the constant, but its colour and intensity still come from
    // the layout.
    std::copy_n(kKeyLightDirection, 3, directions[0]);
    ToFloats(mFElights[1].mDirection, directions[1]);
    ToFloats(mFElights[2].mDirection, directions[2]);
    if (mirrored) {
        // Seen in the floor: the sun below, the sky and ground colours changing places.
        sun[1] = -sun[1];
        std::swap_ranges(sky, sky + 3, ground);
        // The key light (-0.5, -1, -0.5) becomes (-0.5, 1, -0.5) and so shines upwards, as the
        // floor would show it.
        for (float* d : directions) d[1] = -d[1];
    }
    if (mModel) mModel->SetMirrored(mirrored);
    if (systemManager()) {
        WorldLightManager* lights = worldLightManager();
        lights->SetSunPosition(sun);
        lights->SetAmbientSky(sky);
        lights->SetAmbientGround(ground);
        for (int i = 0; i < 3; ++i) {
            float colour[3];
            ToFloats(mFElights[i].mColor, colour);
            lights->SetLight(i, colour, mFElights[i].mIntensity, directions[i]);
        }
    }
    if (mModel) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        mModel->SetTint(white);
        mModel->SetLightGlowMode(0);
    }
    CallTrace_Note("CarWidget::SetupLights", mirrored ? 1 : 0);
}

void CarWidget::OnDraw(GDC* dc) {
    VexlWidget::OnDraw(dc);
    BeginBracket(dc);
    SSCameraDirector* director = gCameraDirectors[0];
    // The model is drawn for the first player's view; without one there is nothing to draw for.
    if (mModel && director && systemManager()) {
        // The first car slot is empty until a race set-up fills it; the model then draws alone.
        if (Car_tObj* car = carManager()->GetCar(0)) mModel->SetCarObj(car);
        // The zoom step comes before the director is applied, so the viewport gets the camera
        // position of this frame.
        UpdateZoom();
        if (gVexlView) director->ApplyToViewPort(gVexlView, 1.0f, 0.0f);
        ApplyPitch();
        BeginScene();
        const float* orientation = GetOrientation();
        VehicleManager* vehicles = vehicleManager();
        if (mMirrorImage && vehicles->GetShowroomReflection() == 1) {
            float mirror[9];
            std::copy_n(orientation, 9, mirror);
            // Negating the y entry of each row turns the orientation upside down; the original
            // stays untouched for the upright car.
            mirror[1] = -mirror[1];
            mirror[4] = -mirror[4];
            mirror[7] = -mirror[7];
            Vec3 half;
            mModel->GetHalfExtents(&half);
            // Lowering by the full height makes the two meet at the floor. With a half height of
            // 0.7 and the car centred at 0, the car spans -0.7 to 0.7 and the reflection, centred
            // at -1.4, spans -2.1 to -0.7.
            const Vec3 below(mDrawPosition.x, mDrawPosition.y - 2.0f * half.y, mDrawPosition.z);
            SetupLights(true);
            vehicles->SetDrawScalability(vehicles->GetScalabilityValue());
            mModel->Render(director, below, mirror);
            CallTrace_Note("Vehicle::Render", 1);
        }
        // Undoes the mirrored lights and the model's mirrored state before the upright car is
        // drawn.
        SetupLights(false);
        mModel->Render(director, Vec3(mDrawPosition.x, mDrawPosition.y, mDrawPosition.z), orientation);
        CallTrace_Note("Vehicle::Render", 0);
        // Glows are added after the upright pass alone, so the reflection has none.
        mModel->RenderGlows(director);
        CallTrace_Note("Vehicle::RenderGlows");
        EndScene();
        // The zoom and the director have changed the viewport's matrix; the one saved by LoadCar
        // is restored for whatever is drawn next.
        if (gVexlView) gVexlView->SetViewMatrix(GetSavedView());
        CallTrace_Note("ViewPort::SetViewMatrix");
    }
    EndBracket(dc);
}
