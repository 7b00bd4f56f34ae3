// The 3-D widget that shows a car model on the menus (car selection, showroom): the named car in
// a chosen skin, lit by the widget's lights, over a mirrored copy of itself when the layout and
// the car detail ask for one, turned by the player's drag and spin, seen through the front-end
// camera with its pitch and zoom.
#pragma once

#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/vexlwidget.h"

class Vehicle;

class CarWidget : public VexlWidget {
public:
    GUI_DECLARE_CLASS(CarWidget, VexlWidget)
    static const char* BaseClassName() { return VexlWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("CarWidget") CarWidget(parent); }

    // The camera's z stays within these while zooming.
    static constexpr float kNearestZoom = 1.0f;
    static constexpr float kFarthestZoom = 23.0f;

    explicit CarWidget(GUI* parent = nullptr) : VexlWidget(parent) {}
    // The model goes at OnEnd.
    ~CarWidget() override = default;

    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnEnd() override;

    // The screens set the name, then free the old model and load the new one.
    void SetCarName(const GUIStr& name) { mCarName = name; }
    const GUIStr& GetCarName() const { return mCarName; }
    // Skin types 0..17. A name the vehicle table does not know makes no model.
    void LoadCar(int skinType);
    void FreeCar();
    Vehicle* GetModel() const { return mModel; }

    // Each frame while zooming in with an active camera: the camera's z 1/15 closer to the
    // target.
    void UpdateZoom();
    void SetupLights(bool mirrored);

private:
    Vehicle* mModel = nullptr;
    GUIStr mCarName;
};
