/*
 * Draws live race values for the local human car, gathered anew on each draw from the car, the AI,
 * the track streamer and the renderer. FormatReadout joins them in a fixed buffer, with the car
 * list from FormatCarList at its end. The helpers return a neutral value when a system or an
 * object is absent, so the readout also works with no track loaded. The optional font test is
 * independent of the car.
 */
#include "source/game_objects/fe/tz2debughud.h"

#include <cstdio>
#include <cstring>

#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/compartment.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/ui/texfont.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

const GColor kShadow(0xFF111111u);
const GColor kText(0xFFCCCCCCu);

// Appends as much of the formatted text as fits; the buffer always stays terminated.
template <class... Args>
void AppendBounded(char* buffer, size_t size, const char* format, Args... args) {
    // The buffer must already hold a terminated string, which is why FormatCarList starts from a
    // zeroed one.
    const size_t used = std::strlen(buffer);
    if (used + 1 >= size) return;
    // The size passed counts the terminator: with 250 of 256 used, 5 more characters fit.
    std::snprintf(buffer + used, size - used, format, args...);
}

float RaceDistance(const Car_tObj* car) {
    // A car without a racer entry reads as distance 0.
    const AI::RacerBase* racer = AI::System::findCarBase(aiSystem(), car->GetCarIndex());
    return racer ? racer->getRaceDistance() : 0.0f;
}

int StreamedCompartment() {
    Streamer* streamer = track();
    return streamer ? streamer->GetPlayerCompartment(0) : 0;
}

// The compartment whose ground holds the point, among player 0's loaded ones; -1 for none. It
// differs from the streamed one while the streamer lags behind the car.
int CompartmentUnder(const float* point) {
    Streamer* streamer = track();
    // Without a streamer the loop never starts and the result is -1. The first compartment that
    // holds the point wins.
    for (int c = 0; streamer && c < streamer->GetNumCompartments(); ++c) {
        Compartment* slot = streamer->GetSlot(c, 0);
        // Ground data is asked for only once the slot is loaded; other slots are passed over.
        const QQuadData* ground = slot && slot->IsLoaded() ? streamer->GetCompartmentSimData(c, 0) : nullptr;
        if (ground && BWorldSim_IsPointInCompartment(ground, point)) return c;
    }
    return -1;
}

// The local human car, or null on a dedicated server and in attract mode.
Car_tObj* LocalHumanCar() {
    AI::System* system = aiSystem();
    // The entity only shows that a local human exists; the car itself comes from getHumanCarObj.
    AI::Entity* entity = system ? system->getLocalHumanCar(0) : nullptr;
    return entity ? getHumanCarObj(0) : nullptr;
}

}  // namespace

// The "patchwork" option adds the patchwork font's test to the readout.
TZ2DebugHud::TZ2DebugHud(GUI* parent) : GWidget(parent), mFontTest(ArgManager::IsSet(ARG_PATCHWORK) != 0) {
    if (mFontTest) KoreanTestFont_Init();
}

TZ2DebugHud::~TZ2DebugHud() {
    // The choice was stored at construction, so the font is freed exactly when it was loaded, even
    // if the option has changed since.
    if (mFontTest) KoreanTestFont_Free();
}

std::string TZ2DebugHud::FormatCarList() {
    char list[kTextSize] = {};
    CarManager* cars = carManager();
    // Empty slots are skipped but keep their number: a car in slot 3 with factor 1.05 adds "3)
    // 1.05 ". Very large factors print dozens of digits, so seven cars can overrun the buffer and
    // the appending is bounded.
    for (int i = 0; cars && i <= 6; ++i)
        if (const Car_tObj* car = cars->GetCar(i)) AppendBounded(list, sizeof(list), "%d) %2.2f ", i, double(car->m_catchUpFactor));
    return list;
}

// The car must not be null; OnDraw checks that first.
std::string TZ2DebugHud::FormatReadout(const Car_tObj* car) {
    float position[3] = {};
    car->GetPosition(position);
    const int compartment = StreamedCompartment();
    char text[kTextSize] = {};
    // The car list comes last, so it is the first thing lost when the text is too long. In the
    // bracketed pair, the streamed compartment stands before the one under the car.
    std::snprintf(text, sizeof(text),
                  "Slice: %d(%d)\nMeters: %.2f\nComp: %d\n[%d/%d]\nx: %.1f\t y:%.1f\t  z: %.1f\nFPS: %.2f\n"
                  "CatchUp Global %.2f\n%s",
                  car->GetPathSlice(), car->m_pathSlice, double(RaceDistance(car)), compartment, compartment,
                  CompartmentUnder(position), double(position[0]), double(position[1]), double(position[2]),
                  double(VexlRender_GetFrameRate()), double(gCatchUp), FormatCarList().c_str());
    return text;
}

void TZ2DebugHud::OnDraw(GDC* dc) {
    // Drawn even when there is no local car and so no readout.
    if (mFontTest) KoreanTestFont_Draw();
    if (const Car_tObj* car = LocalHumanCar()) {
        const GUIStr text(FormatReadout(car).c_str());
        dc->SelectPalette(GetPalette());
        dc->SelectFont(GetFont());
        // The shadow goes first, 2 pixels right and down, so that the text drawn next lies over
        // it.
        dc->DrawText(text, 52, 102, kShadow, 0);
        dc->DrawText(text, 50, 100, kText, 0);
    }
    GWidget::OnDraw(dc);
}
