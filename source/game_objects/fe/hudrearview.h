// The HUD's rear-view mirror: a black frame with a grey edge in which the picture the
// reflection system renders behind the player's car is drawn mirrored left to right. The
// mirror decides each frame whether it may show, and publishes its handle so that the arrest
// meter can take its place while it is hidden. Only one mirror exists at a time.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gimage.h"
#include "source/game_objects/fe/feclass.h"
#include "source/utilities/render_util/renderobject.h"

class HudRearView : public GImage {
public:
    // Layouts know the mirror as a plain widget.
    GUI_DECLARE_CLASS(HudRearView, GImage)
    static const char* BaseClassName() { return GWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("HudRearView") HudRearView(parent); }
    explicit HudRearView(GUI* parent = nullptr);
    ~HudRearView() override;
    HudRearView(const HudRearView&) = delete;
    HudRearView& operator=(const HudRearView&) = delete;

    void OnIdle(uint32_t ticks) override;
    void OnDraw(GDC* dc) override;

    // Whether the mirror may show now; it always looks at local player 0.
    static bool IsMirrorAllowed();
    // The current mirror's GUI handle, or 0.
    static uint32_t GetMirrorHandle();
    // The quad the picture is drawn on, corners a, b, c, d over the clip's whole viewport.
    static const RenderObjectVertex kMirrorQuad[4];

private:
    void DrawMirror(GDC* dc, Vexl::TAR* texture);
};
