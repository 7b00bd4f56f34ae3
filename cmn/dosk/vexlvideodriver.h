// Shows the movie player's frames through the graphics library: each decoded YUV picture is
// converted into the pixels of one power-of-two texture, drawn as a single screen-space quad.
#pragma once
#include <cstdint>

#include "cmn/dosk/doskbase.h"

struct SHAPE;
namespace Vexl {
class DrawTextured;
class RenderContext;
class TAR;
}  // namespace Vexl

namespace DOSK {

// What a video driver does with the frames of its decoder.
class VIDEO_DRIVER {
public:
    explicit VIDEO_DRIVER(DECODER* decoder) : m_decoder(decoder) {}
    virtual ~VIDEO_DRIVER() = default;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetScale(float sx, float sy) = 0;
    // Shows the frame and hands it back to the decoder.
    virtual void DrawFrame(FRAME* frame) = 0;
    // Draws the last picture again.
    virtual void Redraw() = 0;
    // Called before each new frame is fetched; nothing to do here.
    virtual void PrepareFrame() {}

    DECODER* GetDecoder() const { return m_decoder; }

protected:
    DECODER* m_decoder;
};

// Renderer modes: texture pixel format and the conversion that fills it.
enum { VD_MODE_BGRA32 = 1, VD_MODE_RGB1555 = 2, VD_MODE_RGB565 = 3, VD_MODE_PACKEDYUV = 4 };

class Vexl_SINGLEDRAW_YUV_RENDERER {
public:
    // The picture size is read from the frame's shape header; the texture is the smallest
    // power of two not below it each way.
    Vexl_SINGLEDRAW_YUV_RENDERER(const FRAME* first, Vexl::RenderContext* context, Vexl::DrawTextured* drawer,
                                 int mode);
    virtual ~Vexl_SINGLEDRAW_YUV_RENDERER();

    // Converts the frame's picture into the shape and gives the shape to the texture.
    void Convert(const FRAME* frame, Vexl::TAR* texture);
    void Draw(Vexl::TAR* texture);

    SHAPE* m_shape = nullptr;
    float m_x = 0, m_y = 0, m_z = 0;
    float m_sx = 1.0f, m_sy = 1.0f;
    float m_width = 0, m_height = 0;
    Vexl::RenderContext* m_context;
    Vexl::DrawTextured* m_drawer;
    int m_mode;
    int m_bytesPerPixel = 0;
    int m_convertMode = 0;
};

class Vexl_VD_ONE_TEXTURE : public VIDEO_DRIVER {
public:
    Vexl_VD_ONE_TEXTURE(DECODER* decoder, const FRAME* first, Vexl::RenderContext* context,
                        Vexl::DrawTextured* drawer, int mode);
    ~Vexl_VD_ONE_TEXTURE() override;
    void SetPosition(float x, float y, float z) override;
    void SetScale(float sx, float sy) override;
    void DrawFrame(FRAME* frame) override;
    void Redraw() override;

    Vexl_SINGLEDRAW_YUV_RENDERER* GetRenderer() const { return m_renderer; }
    Vexl::TAR* GetTexture() const { return m_texture; }

private:
    int m_current = 0;
    int m_count = 1;
    Vexl_SINGLEDRAW_YUV_RENDERER* m_renderer = nullptr;
    Vexl::TAR* m_texture = nullptr;
};

// The smallest power of two not below n (n >= 2), from the exponent of n - 1 as a float.
int VD_TextureSide(int n);

}  // namespace DOSK

// A driver showing the decoder's frames in the render context through the drawer; null when
// its memory cannot be had. The use-many-textures flag is no longer supported: one texture is
// used whatever it says.
DOSK::VIDEO_DRIVER* DOSK_CreateVideoDriver(DOSK::DECODER* decoder, DOSK::FRAME* first, Vexl::RenderContext* context,
                                           Vexl::DrawTextured* drawer, int mode, int useManyTextures);
