/*
 * Settles the mirror's whole setup in the constructor: defaults scaled to the screen, then
 * overrides from the ini file, then the render target and the four corners of the quad. After that
 * nothing here changes the setup, so a later change of screen size does not move the quad. Whether
 * the mirror shows is decided afresh in each GetTexture call, from the state of the simulation and
 * the camera.
 */
#include "source/game_objects/car/rearview.h"

#include <cstdio>

#include "cmn/tarn/file.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/rendercontext.h"

namespace {

// The part of the texture's height that is shown: 0.25 to 0.75 keeps the middle half, 64 rows of
// 128.
const float kTopCrop = 0.25f, kBotCrop = 0.75f;
// Fractions of the screen's width and height, not pixels.
const float kMirrorWidth = 0.4f, kMirrorHeight = 0.125f, kMirrorTop = 0.01f;
const float kAspectRatio = 1.3333334f;
const int kRenderTargetType = 1;

// The crops are texture coordinates; x, y, w and h are screen pixels and stay zero until the
// constructor scales them.
struct MirrorSettings {
    int width = 128, height = 128, bpp = 16;
    float topCrop = kTopCrop, botCrop = kBotCrop;
    float x = 0, y = 0, w = 0, h = 0;
};

// Without a display the 640 by 480 fallback stands, so the layout still has a size to scale from.
void ScreenSize(float* width, float* height) {
    *width = 640.0f;
    *height = 480.0f;
    if (gVexlDisp) gVexlDisp->GetSize(width, height);
}

float FloatOr(const IniLoadFile& ini, const char* section, const char* key, float fallback) {
    float value = fallback;
    ini.GetFloat(section, key, &value);
    return value;
}

// A missing key counts as off, and any nonzero number as on.
bool Flag(const IniLoadFile& ini, const char* key) {
    int32_t value = 0;
    ini.GetInt("rendering", key, &value);
    return value != 0;
}

}  // namespace

// Doubles up from 2, so 300 gives 512, while zero and negative values give 2. The cap at 1 << 30
// keeps the shift from overflowing; larger values get the cap itself.
int RearView::PowerOfTwo(int value) {
    int power = 2;
    while (power < value && power < (1 << 30)) power <<= 1;
    return power;
}

RearView::RearView() {
    float fwidth = 0, fheight = 0;
    ScreenSize(&fwidth, &fheight);
    MirrorSettings s;
    // At 640 by 480 this gives a quad of 256 by 60 pixels at x 192, y 4.8.
    s.w = kMirrorWidth * fwidth;
    s.h = kMirrorHeight * fheight;
    s.x = (fwidth - s.w) * 0.5f;
    s.y = kMirrorTop * fheight;
    m_fov = Camera_GetDefaultFOV();
    m_aspectRatio = kAspectRatio;
    m_renderFlags = kRenderAll;

    char path[PathSystem::kPathSize];
    const int written = std::snprintf(path, sizeof(path), "%sRearView.ini", GamePath(8));
    // snprintf returns the length it needed, so a path that was cut short fails the size test and
    // the defaults stay.
    if (written >= 0 && size_t(written) < sizeof(path) && FILE_exists(path)) {
        IniLoadFile ini(path);
        // Once the file exists, each layer must be switched on by its own key; only without a file
        // is everything drawn.
        m_renderFlags = 0;
        ini.GetInt("texture", "width", &s.width);
        ini.GetInt("texture", "height", &s.height);
        ini.GetInt("texture", "bpp", &s.bpp);
        ini.GetFloat("texture", "topCrop", &s.topCrop);
        ini.GetFloat("texture", "botCrop", &s.botCrop);
        // Rounded before the range checks below, so a width of 513 becomes 1024 and fails the
        // limit of 512.
        s.width = PowerOfTwo(s.width);
        s.height = PowerOfTwo(s.height);
        const float screenX = FloatOr(ini, "mirror", "ScreenX", (1.0f - kMirrorWidth) * 0.5f);
        s.y = FloatOr(ini, "mirror", "ScreenY", kMirrorTop) * fheight;
        s.w = FloatOr(ini, "mirror", "width", kMirrorWidth) * fwidth;
        s.h = FloatOr(ini, "mirror", "height", kMirrorHeight) * fheight;
        // A negative ScreenX asks for centring, which needs the final width: 0.5 of 640 is 320
        // pixels, so x becomes 160.
        s.x = screenX < 0.0f ? (fwidth - s.w) * 0.5f : screenX * fwidth;
        static const struct {
            const char* key;
            uint32_t flag;
        } kFlags[] = {{"sky", kRenderSky},           {"persist", kRenderPersist}, {"gobs", kRenderGobs},
                      {"particles", kRenderParticles}, {"cars", kRenderCars},     {"effects", kRenderEffects}};
        for (const auto& f : kFlags)
            if (Flag(ini, f.key)) m_renderFlags |= f.flag;
        const float fov = FloatOr(ini, "rendering", "fov", -1.0f);
        const float aspect = FloatOr(ini, "rendering", "AspectRatio", -1.0f);
        // The fallback of -1 marks a missing key, so the default survives; a zero in the file does
        // replace it.
        if (fov >= 0.0f) m_fov = fov;
        if (aspect >= 0.0f) m_aspectRatio = aspect;

        const int textBPP = s.bpp, textWidth = s.width, textHeight = s.height;
        const float textTopV = s.topCrop, textBotV = s.botCrop;
        const float mirrorX = s.x, mirrorY = s.y, mirrorWidth = s.w, mirrorHeight = s.h;
        SSASSERT(textBPP == 16 || textBPP == 24 || textBPP == 32, "Rear view mirror texture bpp invalid\n");
        SSASSERT(textTopV >= 0.f && textTopV < 1.f, "Rear view mirror top crop invalid\n");
        SSASSERT(textBotV >= 0.f && textBotV < 1.f, "Rear view mirror bottom crop invalid\n");
        SSASSERT(textWidth > 0 && textWidth <= 512, "Rear view mirror texture width invalid\n");
        SSASSERT(textHeight > 0 && textHeight <= 512, "Rear view mirror texture height invalid\n");
        SSASSERT(m_fov > 0.f && m_fov <= 180.f, "Rear view mirror fov invalid\n");
        SSASSERT(m_aspectRatio > 0.f && m_aspectRatio <= 1.f, "Rear view mirror aspect ratio invalid\n");
        SSASSERT(mirrorX >= 0.f && mirrorX <= (fwidth - 1.f), "Rear view mirror screen x invalid\n");
        SSASSERT(mirrorY >= 0.f && mirrorY <= (fheight - 1.f), "Rear view mirror screen y invalid\n");
        SSASSERT(mirrorX + mirrorWidth >= 0.f && mirrorX + mirrorWidth <= (fwidth - 1.f),
                 "Rear view mirror screen x+w invalid\n");
        SSASSERT(mirrorY + mirrorHeight >= 0.f && mirrorY + mirrorHeight <= (fheight - 1.f),
                 "Rear view mirror screen y+h invalid\n");
    }
    m_textureWidth = s.width;
    m_textureHeight = s.height;
    m_textureBpp = s.bpp;
    m_renderTarget.Init(kRenderTargetType, s.width, s.height, s.bpp, s.width, s.height);
    // The u coordinates run backwards: the texture shows mirrored.
    const ScreenVertex corners[4] = {{s.x, s.y, 0, 0xFFFFFFFFu, 1.0f, s.topCrop},
                                     {s.x + s.w, s.y, 0, 0xFFFFFFFFu, 0.0f, s.topCrop},
                                     {s.x + s.w, s.y + s.h, 0, 0xFFFFFFFFu, 0.0f, s.botCrop},
                                     {s.x, s.y + s.h, 0, 0xFFFFFFFFu, 1.0f, s.botCrop}};
    // Clockwise from the top left, the order in which GetVertices hands them out.
    for (int i = 0; i < 4; ++i) m_vertices[i] = corners[i];
}

// Null also when there is no camera director; a missing character system does not hide the mirror.
Vexl::TAR* RearView::GetTexture() const {
    CharacterSystem* characters = characterSystem();
    if (characters && characters->IsSequencePlaying()) return nullptr;
    if (SimClock::Get().IsPaused() || SimClock::Get().IsReplay()) return nullptr;
    const SSCameraDirector* director = gCameraDirectors[0];
    if (!director || !director->ShowRearView()) return nullptr;
    return m_renderTarget.GetTexture();
}

// Needs room for four vertices, and fills them even while the mirror is hidden.
void RearView::GetVertices(ScreenVertex* out) const {
    for (int i = 0; i < 4; ++i) out[i] = m_vertices[i];
}
