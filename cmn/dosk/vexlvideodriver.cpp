// Turns a decoded planar picture into a textured screen quad in two steps: Convert writes the
// pixels into a system-memory shape and gives it to the texture, and Draw sends four vertices that
// show only the part of the texture the picture fills. The driver class owns the renderer and the
// texture, while the renderer owns the shape, which is reused for each frame. Size and pixel
// format are fixed when the driver is made, from the first frame and the mode, so later frames
// must have the same dimensions.
#define DOSK_ASSERT_FILE "cmn\\vexlvideodriver"
#include "cmn/dosk/vexlvideodriver.h"

#include <cstring>

#include "cmn/dosk/dosk_mad_codec.h"
#include "cmn/dosk/yuvconvert.h"
#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/sys.h"
#include "port/d3d8/d3d8.h"
#include "vexl/immediate.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"
#include "cmn/tarn/bytes.h"

namespace DOSK {

namespace {

// Bits is the depth asked of SHAPE_create and bytes the step used for the row pitch. They are
// separate because a 15-bit pixel still takes 2 bytes.
struct ModeInfo {
    int bits;
    int bytes;
    int convert;
};
// Indexed by renderer mode 1..4.
const ModeInfo kModes[5] = {{0, 0, 0}, {32, 4, YUV_BGRA32}, {15, 2, YUV_RGB1555}, {16, 2, YUV_RGB565}, {16, 2, YUV_PACKED}};
const uint8_t kPackedYuvShapeType = 104;
const char kBadMode[] = "ACK Convert Mode is not supported";

bool ModeOk(int mode) { return mode >= 1 && mode <= 4; }

// FRAME carries no type information, so this cast holds only for frames that really are
// MAD_FRAMEs.
const uint8_t* Picture(const FRAME* frame) { return static_cast<const MAD_FRAME*>(frame)->m_Shape; }

}  // namespace

int VD_TextureSide(int n) {
    // For 1 the float would be 0 with an exponent field of 0, and the shift count would come out
    // as -126.
    if (n < 2) return 1;
    float f = float(n - 1);
    // Taking n - 1 keeps exact powers unchanged: 512 gives 511, exponent 8, side 512, while 513
    // gives 512, exponent 9, side 1024.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const int exponent = int((bits >> 23) & 0xFF) - 127;
    return 1 << (exponent + 1);
}

Vexl_SINGLEDRAW_YUV_RENDERER::Vexl_SINGLEDRAW_YUV_RENDERER(const FRAME* first, Vexl::RenderContext* context,
                                                           Vexl::DrawTextured* drawer, int mode)
    : m_context(context), m_drawer(drawer), m_mode(mode) {
    DOSK_ASSERT(ModeOk(mode), kBadMode);
    // The assert may let execution go on, so this return guards the table index. It leaves m_shape
    // null, which Convert and Draw both test.
    if (!ModeOk(mode)) return;
    m_bytesPerPixel = kModes[mode].bytes;
    m_convertMode = kModes[mode].convert;
    const uint8_t* header = Picture(first);
    m_width = float(BYTES_get16(header + 4));
    m_height = float(BYTES_get16(header + 6));
    float cw = 0, ch = 0;
    if (context) context->GetSize(&cw, &ch);
    // Centres the unscaled picture; without a context the size is 0 and the origin becomes minus
    // half the picture.
    m_x = (cw - m_width) / 2;
    m_y = (ch - m_height) / 2;
    const int tw = VD_TextureSide(int(m_width)), th = VD_TextureSide(int(m_height));
    m_shape = SHAPE_create(tw, th, kModes[mode].bits, 0, 0, g_dosk_sys.MemClass | MEM_CLASSALIGN, 0, 64);
    // Modes 3 and 4 both ask for 16 bits, so the packed YUV shape has to be told apart by its type
    // afterwards.
    if (m_shape && mode == VD_MODE_PACKEDYUV) m_shape->type = kPackedYuvShapeType;
}

Vexl_SINGLEDRAW_YUV_RENDERER::~Vexl_SINGLEDRAW_YUV_RENDERER() {
    if (m_shape) SHAPE_destroy(m_shape);
}

void Vexl_SINGLEDRAW_YUV_RENDERER::Convert(const FRAME* frame, Vexl::TAR* texture) {
    if (!m_shape || !frame) return;
    const int w = int(m_width), h = int(m_height);
    // The planes follow each other without padding: for 32 x 16, Y starts at byte 16, U at 528 and
    // V at 656.
    const uint8_t* y = Picture(frame) + 16;
    const uint8_t* u = y + w * h;
    const uint8_t* v = u + (h / 2) * (w / 2);
    // The result code is not looked at: a picture it refuses leaves the last one showing.
    YUV_convert(y, u, v, w, w, h, SHAPE_data(m_shape), m_shape->width * m_bytesPerPixel, m_convertMode);
    texture->SwapShape(m_shape);
}

void Vexl_SINGLEDRAW_YUV_RENDERER::Draw(Vexl::TAR* texture) {
    if (!m_drawer || !m_shape) return;
    // Scaling grows the quad right and down from its top-left corner; it doesn't centre it again.
    const float x1 = m_width * m_sx + m_x;
    const float y1 = m_height * m_sy + m_y;
    const float umax = m_width / float(m_shape->width);
    const float vmax = m_height / float(m_shape->height);
    m_drawer->SetTexture(texture);
    m_drawer->Begin(D3DPT_TRIANGLESTRIP);
    // Strip order is top-left, top-right, bottom-left, bottom-right, so that the two triangles
    // share a diagonal and fill the rectangle.
    const float corners[4][5] = {
        {m_x, m_y, 0, 0}, {x1, m_y, umax, 0}, {m_x, y1, 0, vmax}, {x1, y1, umax, vmax}};
    for (const auto& c : corners) {
        const float position[4] = {c[0], c[1], m_z, 1.0f};
        const float uvq[3] = {c[2], c[3], 1.0f};
        m_drawer->AddVertex(position, 0xFFFFFFFF, uvq);
    }
    m_drawer->End();
    m_drawer->Flush();
}

Vexl_VD_ONE_TEXTURE::Vexl_VD_ONE_TEXTURE(DECODER* decoder, const FRAME* first, Vexl::RenderContext* context,
                                         Vexl::DrawTextured* drawer, int mode)
    : VIDEO_DRIVER(decoder) {
    DOSK_ASSERT(ModeOk(mode), kBadMode);
    m_renderer = Make<Vexl_SINGLEDRAW_YUV_RENDERER>("DOSK::Vexl_SINGLEDRAW_YUV_RENDERER", first, context, drawer, mode);
    m_texture = new Vexl::TAR;
    if (m_texture) Vexl::StageModes::SetAll(m_texture, 3);
}

Vexl_VD_ONE_TEXTURE::~Vexl_VD_ONE_TEXTURE() {
    // The texture goes first, since it was given the shape that the renderer's destructor
    // destroys.
    Vexl::TAR::Delete(m_texture, true);
    Destroy(m_renderer);
}

void Vexl_VD_ONE_TEXTURE::SetPosition(float x, float y, float z) {
    if (!m_renderer) return;
    m_renderer->m_x = x;
    m_renderer->m_y = y;
    m_renderer->m_z = z;
}

void Vexl_VD_ONE_TEXTURE::SetScale(float sx, float sy) {
    if (!m_renderer) return;
    m_renderer->m_sx = sx;
    m_renderer->m_sy = sy;
}

void Vexl_VD_ONE_TEXTURE::DrawFrame(FRAME* frame) {
    m_current = (m_current + 1) % m_count;
    if (m_renderer && m_texture) m_renderer->Convert(frame, m_texture);
    // The frame can go back before drawing because Convert has already put its pixels into the
    // shape. It is released even when there is no renderer, so the codec's small pool isn't
    // drained.
    if (m_decoder && frame) m_decoder->ReleaseFrame(frame);
    Redraw();
}

void Vexl_VD_ONE_TEXTURE::Redraw() {
    if (m_renderer && m_texture) m_renderer->Draw(m_texture);
}

}  // namespace DOSK

DOSK::VIDEO_DRIVER* DOSK_CreateVideoDriver(DOSK::DECODER* decoder, DOSK::FRAME* first, Vexl::RenderContext* context,
                                           Vexl::DrawTextured* drawer, int mode, int useManyTextures) {
    if (useManyTextures == 1) SYS_printf("USE_MANY_TEXTURES is not supported any longer using now using USE_ONE_TEXTURE\n");
    // The renderer reads the picture size from the first frame's header, so a driver can't be made
    // without one.
    if (!first) return nullptr;
    return DOSK::Make<DOSK::Vexl_VD_ONE_TEXTURE>("DOSK::Vexl_VD_ONE_TEXTURE", decoder, first, context, drawer, mode);
}
