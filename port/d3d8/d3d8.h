// The software Direct3D-8-style device: the Direct3D object, the device and its resources in
// the shape the game calls them. Numbers that data files carry (render states, stage states,
// formats, vertex formats, blend and compare codes, primitive types) and the result codes the
// game compares are the platform's published values. Rendering happens in memory; Present
// copies the back buffer into a 32-bit image (port/d3d8/profile.h reads it) and shows it in a
// window when a display exists.
//
// Reference counts: Release returns the count left. Live resources hold a reference on their
// device; the device's own bindings (textures, streams, indices, render targets) keep objects
// alive without showing in their counts, so a count reaching 0 means the caller has no more
// references. Surfaces of a texture share the texture's count.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "port/win/hresult.h"
#include "port/win/win.h"

typedef uint32_t ULONG;
typedef uint32_t D3DCOLOR;

// ---- result codes ---------------------------------------------------------------------------
enum : HRESULT {
    D3D_OK = 0,
    E_NOTIMPL = (HRESULT)0x80004001u,
    E_NOINTERFACE = (HRESULT)0x80004002u,
    E_OUTOFMEMORY = (HRESULT)0x8007000Eu,
    D3DERR_WRONGTEXTUREFORMAT = (HRESULT)0x88760818u,
    D3DERR_UNSUPPORTEDCOLOROPERATION = (HRESULT)0x88760819u,
    D3DERR_UNSUPPORTEDCOLORARG = (HRESULT)0x8876081Au,
    D3DERR_UNSUPPORTEDALPHAOPERATION = (HRESULT)0x8876081Bu,
    D3DERR_UNSUPPORTEDALPHAARG = (HRESULT)0x8876081Cu,
    D3DERR_TOOMANYOPERATIONS = (HRESULT)0x8876081Du,
    D3DERR_CONFLICTINGRENDERSTATE = (HRESULT)0x88760821u,
    D3DERR_OUTOFVIDEOMEMORY = (HRESULT)0x8876017Cu,
    D3DERR_NOTFOUND = (HRESULT)0x88760866u,
    D3DERR_MOREDATA = (HRESULT)0x88760867u,
    D3DERR_DEVICELOST = (HRESULT)0x88760868u,
    D3DERR_DEVICENOTRESET = (HRESULT)0x88760869u,
    D3DERR_NOTAVAILABLE = (HRESULT)0x8876086Au,
    D3DERR_INVALIDDEVICE = (HRESULT)0x8876086Bu,
    D3DERR_INVALIDCALL = (HRESULT)0x8876086Cu,
};
inline bool FAILED(HRESULT hr) { return hr < 0; }
inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }

enum : UINT { D3D_SDK_VERSION = 220, D3DADAPTER_DEFAULT = 0 };
enum : DWORD { D3DENUM_NO_WHQL_LEVEL = 2 };

// ---- formats --------------------------------------------------------------------------------
constexpr DWORD D3D8_FOURCC(char a, char b, char c, char d) {
    return (DWORD)(uint8_t)a | ((DWORD)(uint8_t)b << 8) | ((DWORD)(uint8_t)c << 16) |
           ((DWORD)(uint8_t)d << 24);
}
enum D3DFORMAT : DWORD {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_R3G3B2 = 27,
    D3DFMT_A8 = 28,
    D3DFMT_A8R3G3B2 = 29,
    D3DFMT_X4R4G4B4 = 30,
    D3DFMT_A2B10G10R10 = 31,
    D3DFMT_G16R16 = 34,
    D3DFMT_A8P8 = 40,
    D3DFMT_P8 = 41,
    D3DFMT_L8 = 50,
    D3DFMT_A8L8 = 51,
    D3DFMT_A4L4 = 52,
    D3DFMT_V8U8 = 60,
    D3DFMT_L6V5U5 = 61,
    D3DFMT_X8L8V8U8 = 62,
    D3DFMT_Q8W8V8U8 = 63,
    D3DFMT_V16U16 = 64,
    D3DFMT_W11V11U10 = 65,
    D3DFMT_A2W10V10U10 = 67,
    D3DFMT_UYVY = D3D8_FOURCC('U', 'Y', 'V', 'Y'),
    D3DFMT_YUY2 = D3D8_FOURCC('Y', 'U', 'Y', '2'),
    D3DFMT_DXT1 = D3D8_FOURCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = D3D8_FOURCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = D3D8_FOURCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = D3D8_FOURCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = D3D8_FOURCC('D', 'X', 'T', '5'),
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_D16 = 80,
    D3DFMT_VERTEXDATA = 100,
    D3DFMT_INDEX16 = 101,
    D3DFMT_INDEX32 = 102,
};

enum D3DDEVTYPE : DWORD { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };
enum D3DRESOURCETYPE : DWORD {
    D3DRTYPE_SURFACE = 1,
    D3DRTYPE_VOLUME = 2,
    D3DRTYPE_TEXTURE = 3,
    D3DRTYPE_VOLUMETEXTURE = 4,
    D3DRTYPE_CUBETEXTURE = 5,
    D3DRTYPE_VERTEXBUFFER = 6,
    D3DRTYPE_INDEXBUFFER = 7,
};
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0 };
enum D3DSWAPEFFECT : DWORD {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_COPY_VSYNC = 4,
};
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
};

enum : DWORD {
    D3DUSAGE_RENDERTARGET = 0x1,
    D3DUSAGE_DEPTHSTENCIL = 0x2,
    D3DUSAGE_WRITEONLY = 0x8,
    D3DUSAGE_SOFTWAREPROCESSING = 0x10,
    D3DUSAGE_DONOTCLIP = 0x20,
    D3DUSAGE_POINTS = 0x40,
    D3DUSAGE_RTPATCHES = 0x80,
    D3DUSAGE_NPATCHES = 0x100,
    D3DUSAGE_DYNAMIC = 0x200,

    D3DLOCK_READONLY = 0x10,
    D3DLOCK_NOSYSLOCK = 0x800,
    D3DLOCK_NOOVERWRITE = 0x1000,
    D3DLOCK_DISCARD = 0x2000,
    D3DLOCK_NO_DIRTY_UPDATE = 0x8000,

    D3DCLEAR_TARGET = 0x1,
    D3DCLEAR_ZBUFFER = 0x2,
    D3DCLEAR_STENCIL = 0x4,

    D3DCREATE_FPU_PRESERVE = 0x2,
    D3DCREATE_MULTITHREADED = 0x4,
    D3DCREATE_PUREDEVICE = 0x10,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,

    D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1,
    D3DPRESENT_RATE_DEFAULT = 0,
    D3DPRESENT_INTERVAL_DEFAULT = 0,
    D3DPRESENT_INTERVAL_ONE = 0x1,
    D3DPRESENT_INTERVAL_TWO = 0x2,
    D3DPRESENT_INTERVAL_THREE = 0x4,
    D3DPRESENT_INTERVAL_FOUR = 0x8,
    D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u,

    D3DSGR_NO_CALIBRATION = 0,
    D3DSGR_CALIBRATE = 1,
};

// ---- vertex formats -------------------------------------------------------------------------
enum : DWORD {
    D3DFVF_RESERVED0 = 0x001,
    D3DFVF_POSITION_MASK = 0x00E,
    D3DFVF_XYZ = 0x002,
    D3DFVF_XYZRHW = 0x004,
    D3DFVF_XYZB1 = 0x006,
    D3DFVF_XYZB2 = 0x008,
    D3DFVF_XYZB3 = 0x00A,
    D3DFVF_XYZB4 = 0x00C,
    D3DFVF_XYZB5 = 0x00E,
    D3DFVF_NORMAL = 0x010,
    D3DFVF_PSIZE = 0x020,
    D3DFVF_DIFFUSE = 0x040,
    D3DFVF_SPECULAR = 0x080,
    D3DFVF_TEXCOUNT_MASK = 0xF00,
    D3DFVF_TEXCOUNT_SHIFT = 8,
    D3DFVF_TEX0 = 0x000,
    D3DFVF_TEX1 = 0x100,
    D3DFVF_TEX2 = 0x200,
    D3DFVF_TEX3 = 0x300,
    D3DFVF_TEX4 = 0x400,
    D3DFVF_TEX5 = 0x500,
    D3DFVF_TEX6 = 0x600,
    D3DFVF_TEX7 = 0x700,
    D3DFVF_TEX8 = 0x800,
    D3DFVF_LASTBETA_UBYTE4 = 0x1000,
    D3DFVF_RESERVED2 = 0xE000,
    // Size of texture coordinate set i: bits 16 + 2i (0 two floats, 1 three, 2 four, 3 one).
    D3DFVF_TEXTUREFORMAT1 = 3,
    D3DFVF_TEXTUREFORMAT2 = 0,
    D3DFVF_TEXTUREFORMAT3 = 1,
    D3DFVF_TEXTUREFORMAT4 = 2,
};
constexpr DWORD D3DFVF_TEXCOORDSIZE1(int i) { return D3DFVF_TEXTUREFORMAT1 << (i * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE3(int i) { return D3DFVF_TEXTUREFORMAT3 << (i * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE4(int i) { return D3DFVF_TEXTUREFORMAT4 << (i * 2 + 16); }

// Vertex-shader declaration and version tokens. A declaration token keeps its kind in bits
// 29-31; a stream-data token loads register bits 0-4 with data type bits 16-19, or skips
// bits 16-19 dwords when bit 28 is set.
enum : DWORD {
    D3DVSD_END_TOKEN = 0xFFFFFFFFu,
    D3DSHADER_END_TOKEN = 0x0000FFFFu,
    D3DVSD_TOKEN_NOP = 0,
    D3DVSD_TOKEN_STREAM = 1,
    D3DVSD_TOKEN_STREAMDATA = 2,
    D3DVSD_TOKEN_TESSELLATOR = 3,
    D3DVSD_TOKEN_CONSTMEM = 4,
    D3DVSD_TOKEN_EXT = 5,
    D3DVSD_TOKEN_END = 7,
    D3DVSDT_FLOAT1 = 0,
    D3DVSDT_FLOAT2 = 1,
    D3DVSDT_FLOAT3 = 2,
    D3DVSDT_FLOAT4 = 3,
    D3DVSDT_D3DCOLOR = 4,
    D3DVSDT_UBYTE4 = 5,
    D3DVSDT_SHORT2 = 6,
    D3DVSDT_SHORT4 = 7,
    // Input registers of the fixed-function pipeline.
    D3DVSDE_POSITION = 0,
    D3DVSDE_BLENDWEIGHT = 1,
    D3DVSDE_BLENDINDICES = 2,
    D3DVSDE_NORMAL = 3,
    D3DVSDE_PSIZE = 4,
    D3DVSDE_DIFFUSE = 5,
    D3DVSDE_SPECULAR = 6,
    D3DVSDE_TEXCOORD0 = 7,
};
constexpr DWORD D3DVSD_STREAM(DWORD stream) { return (D3DVSD_TOKEN_STREAM << 29) | stream; }
constexpr DWORD D3DVSD_REG(DWORD reg, DWORD type) { return (D3DVSD_TOKEN_STREAMDATA << 29) | (type << 16) | reg; }
constexpr DWORD D3DVSD_SKIP(DWORD count) { return (D3DVSD_TOKEN_STREAMDATA << 29) | 0x10000000u | (count << 16); }
constexpr DWORD D3DVSD_END() { return D3DVSD_END_TOKEN; }
constexpr DWORD D3DVS_VERSION(int major, int minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr DWORD D3DPS_VERSION(int major, int minor) { return 0xFFFF0000u | (major << 8) | minor; }

// ---- render states --------------------------------------------------------------------------
enum D3DRENDERSTATETYPE : DWORD {
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_SHADEMODE = 9,
    D3DRS_LINEPATTERN = 10,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_ALPHATESTENABLE = 15,
    D3DRS_LASTPIXEL = 16,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ZFUNC = 23,
    D3DRS_ALPHAREF = 24,
    D3DRS_ALPHAFUNC = 25,
    D3DRS_DITHERENABLE = 26,
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_FOGENABLE = 28,
    D3DRS_SPECULARENABLE = 29,
    D3DRS_ZVISIBLE = 30,
    D3DRS_FOGCOLOR = 34,
    D3DRS_FOGTABLEMODE = 35,
    D3DRS_FOGSTART = 36,
    D3DRS_FOGEND = 37,
    D3DRS_FOGDENSITY = 38,
    D3DRS_EDGEANTIALIAS = 40,
    D3DRS_ZBIAS = 47,
    D3DRS_RANGEFOGENABLE = 48,
    D3DRS_STENCILENABLE = 52,
    D3DRS_STENCILFAIL = 53,
    D3DRS_STENCILZFAIL = 54,
    D3DRS_STENCILPASS = 55,
    D3DRS_STENCILFUNC = 56,
    D3DRS_STENCILREF = 57,
    D3DRS_STENCILMASK = 58,
    D3DRS_STENCILWRITEMASK = 59,
    D3DRS_TEXTUREFACTOR = 60,
    D3DRS_WRAP0 = 128,
    D3DRS_WRAP7 = 135,
    D3DRS_CLIPPING = 136,
    D3DRS_LIGHTING = 137,
    D3DRS_AMBIENT = 139,
    D3DRS_FOGVERTEXMODE = 140,
    D3DRS_COLORVERTEX = 141,
    D3DRS_LOCALVIEWER = 142,
    D3DRS_NORMALIZENORMALS = 143,
    D3DRS_DIFFUSEMATERIALSOURCE = 145,
    D3DRS_SPECULARMATERIALSOURCE = 146,
    D3DRS_AMBIENTMATERIALSOURCE = 147,
    D3DRS_EMISSIVEMATERIALSOURCE = 148,
    D3DRS_VERTEXBLEND = 151,
    D3DRS_CLIPPLANEENABLE = 152,
    D3DRS_SOFTWAREVERTEXPROCESSING = 153,
    D3DRS_POINTSIZE = 154,
    D3DRS_POINTSIZE_MIN = 155,
    D3DRS_POINTSPRITEENABLE = 156,
    D3DRS_POINTSCALEENABLE = 157,
    D3DRS_POINTSCALE_A = 158,
    D3DRS_POINTSCALE_B = 159,
    D3DRS_POINTSCALE_C = 160,
    D3DRS_MULTISAMPLEANTIALIAS = 161,
    D3DRS_MULTISAMPLEMASK = 162,
    D3DRS_PATCHEDGESTYLE = 163,
    D3DRS_PATCHSEGMENTS = 164,
    D3DRS_DEBUGMONITORTOKEN = 165,
    D3DRS_POINTSIZE_MAX = 166,
    D3DRS_INDEXEDVERTEXBLENDENABLE = 167,
    D3DRS_COLORWRITEENABLE = 168,
    D3DRS_TWEENFACTOR = 170,
    D3DRS_BLENDOP = 171,
    D3DRS_POSITIONORDER = 172,
    D3DRS_NORMALORDER = 173,
};
enum : DWORD { D3D8_RENDERSTATE_COUNT = 174 };

enum D3DZBUFFERTYPE : DWORD { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2 };
enum D3DFILLMODE : DWORD { D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3 };
enum D3DSHADEMODE : DWORD { D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2, D3DSHADE_PHONG = 3 };
enum D3DCULL : DWORD { D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3 };
enum D3DCMPFUNC : DWORD {
    D3DCMP_NEVER = 1,
    D3DCMP_LESS = 2,
    D3DCMP_EQUAL = 3,
    D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5,
    D3DCMP_NOTEQUAL = 6,
    D3DCMP_GREATEREQUAL = 7,
    D3DCMP_ALWAYS = 8,
};
enum D3DBLEND : DWORD {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTALPHA = 7,
    D3DBLEND_INVDESTALPHA = 8,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    D3DBLEND_SRCALPHASAT = 11,
    D3DBLEND_BOTHSRCALPHA = 12,
    D3DBLEND_BOTHINVSRCALPHA = 13,
};
enum D3DBLENDOP : DWORD {
    D3DBLENDOP_ADD = 1,
    D3DBLENDOP_SUBTRACT = 2,
    D3DBLENDOP_REVSUBTRACT = 3,
    D3DBLENDOP_MIN = 4,
    D3DBLENDOP_MAX = 5,
};
enum D3DSTENCILOP : DWORD {
    D3DSTENCILOP_KEEP = 1,
    D3DSTENCILOP_ZERO = 2,
    D3DSTENCILOP_REPLACE = 3,
    D3DSTENCILOP_INCRSAT = 4,
    D3DSTENCILOP_DECRSAT = 5,
    D3DSTENCILOP_INVERT = 6,
    D3DSTENCILOP_INCR = 7,
    D3DSTENCILOP_DECR = 8,
};
enum D3DFOGMODE : DWORD { D3DFOG_NONE = 0, D3DFOG_EXP = 1, D3DFOG_EXP2 = 2, D3DFOG_LINEAR = 3 };
enum D3DMATERIALCOLORSOURCE : DWORD { D3DMCS_MATERIAL = 0, D3DMCS_COLOR1 = 1, D3DMCS_COLOR2 = 2 };
enum : DWORD {
    D3DCOLORWRITEENABLE_RED = 1,
    D3DCOLORWRITEENABLE_GREEN = 2,
    D3DCOLORWRITEENABLE_BLUE = 4,
    D3DCOLORWRITEENABLE_ALPHA = 8,
};

// ---- texture stage states -------------------------------------------------------------------
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_BUMPENVMAT00 = 7,
    D3DTSS_BUMPENVMAT01 = 8,
    D3DTSS_BUMPENVMAT10 = 9,
    D3DTSS_BUMPENVMAT11 = 10,
    D3DTSS_TEXCOORDINDEX = 11,
    D3DTSS_ADDRESSU = 13,
    D3DTSS_ADDRESSV = 14,
    D3DTSS_BORDERCOLOR = 15,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
    D3DTSS_MIPFILTER = 18,
    D3DTSS_MIPMAPLODBIAS = 19,
    D3DTSS_MAXMIPLEVEL = 20,
    D3DTSS_MAXANISOTROPY = 21,
    D3DTSS_BUMPENVLSCALE = 22,
    D3DTSS_BUMPENVLOFFSET = 23,
    D3DTSS_TEXTURETRANSFORMFLAGS = 24,
    D3DTSS_ADDRESSW = 25,
    D3DTSS_COLORARG0 = 26,
    D3DTSS_ALPHAARG0 = 27,
    D3DTSS_RESULTARG = 28,
};
enum : DWORD { D3D8_STAGE_COUNT = 8, D3D8_STAGESTATE_COUNT = 29 };

enum D3DTEXTUREOP : DWORD {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_ADDSMOOTH = 11,
    D3DTOP_BLENDDIFFUSEALPHA = 12,
    D3DTOP_BLENDTEXTUREALPHA = 13,
    D3DTOP_BLENDFACTORALPHA = 14,
    D3DTOP_BLENDTEXTUREALPHAPM = 15,
    D3DTOP_BLENDCURRENTALPHA = 16,
    D3DTOP_PREMODULATE = 17,
    D3DTOP_MODULATEALPHA_ADDCOLOR = 18,
    D3DTOP_MODULATECOLOR_ADDALPHA = 19,
    D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20,
    D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21,
    D3DTOP_BUMPENVMAP = 22,
    D3DTOP_BUMPENVMAPLUMINANCE = 23,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
};
enum : DWORD {
    D3DTA_SELECTMASK = 0xF,
    D3DTA_DIFFUSE = 0,
    D3DTA_CURRENT = 1,
    D3DTA_TEXTURE = 2,
    D3DTA_TFACTOR = 3,
    D3DTA_SPECULAR = 4,
    D3DTA_TEMP = 5,
    D3DTA_COMPLEMENT = 0x10,
    D3DTA_ALPHAREPLICATE = 0x20,
};
enum D3DTEXTUREADDRESS : DWORD {
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_MIRROR = 2,
    D3DTADDRESS_CLAMP = 3,
    D3DTADDRESS_BORDER = 4,
    D3DTADDRESS_MIRRORONCE = 5,
};
enum D3DTEXTUREFILTERTYPE : DWORD {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_ANISOTROPIC = 3,
};
enum : DWORD { D3DTTFF_DISABLE = 0, D3DTTFF_COUNT2 = 2 };

// ---- transforms and lights ------------------------------------------------------------------
enum D3DTRANSFORMSTATETYPE : DWORD {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_TEXTURE7 = 23,
    D3DTS_WORLD = 256,
    D3DTS_WORLD1 = 257,
    D3DTS_WORLD2 = 258,
    D3DTS_WORLD3 = 259,
};
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(int i) { return (D3DTRANSFORMSTATETYPE)(256 + i); }

enum D3DLIGHTTYPE : DWORD { D3DLIGHT_POINT = 1, D3DLIGHT_SPOT = 2, D3DLIGHT_DIRECTIONAL = 3 };

// ---- capability bits ------------------------------------------------------------------------
enum : DWORD {
    D3DCAPS_READ_SCANLINE = 0x20000,
    D3DCAPS2_FULLSCREENGAMMA = 0x20000,
    D3DCAPS2_CANRENDERWINDOWED = 0x80000,
    D3DCAPS2_CANCALIBRATEGAMMA = 0x100000,
    D3DCAPS2_DYNAMICTEXTURES = 0x20000000,
    D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD = 0x20,
    D3DCURSORCAPS_COLOR = 0x1,

    D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x10,
    D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40,
    D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100,
    D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400,
    D3DDEVCAPS_CANRENDERAFTERFLIP = 0x800,
    D3DDEVCAPS_DRAWPRIMITIVES2 = 0x2000,
    D3DDEVCAPS_DRAWPRIMITIVES2EX = 0x8000,
    D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000,
    D3DDEVCAPS_HWRASTERIZATION = 0x80000,
    D3DDEVCAPS_PUREDEVICE = 0x100000,

    D3DPMISCCAPS_MASKZ = 0x2,
    D3DPMISCCAPS_CULLNONE = 0x10,
    D3DPMISCCAPS_CULLCW = 0x20,
    D3DPMISCCAPS_CULLCCW = 0x40,
    D3DPMISCCAPS_COLORWRITEENABLE = 0x80,
    D3DPMISCCAPS_BLENDOP = 0x800,

    D3DPRASTERCAPS_DITHER = 0x1,
    D3DPRASTERCAPS_ZTEST = 0x10,
    D3DPRASTERCAPS_FOGVERTEX = 0x80,
    D3DPRASTERCAPS_FOGTABLE = 0x100,
    D3DPRASTERCAPS_MIPMAPLODBIAS = 0x2000,
    D3DPRASTERCAPS_FOGRANGE = 0x10000,
    D3DPRASTERCAPS_ANISOTROPY = 0x20000,
    D3DPRASTERCAPS_WFOG = 0x100000,
    D3DPRASTERCAPS_ZFOG = 0x200000,

    D3DPSHADECAPS_COLORGOURAUDRGB = 0x8,
    D3DPSHADECAPS_SPECULARGOURAUDRGB = 0x200,
    D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000,
    D3DPSHADECAPS_FOGGOURAUD = 0x80000,

    D3DPTEXTURECAPS_PERSPECTIVE = 0x1,
    D3DPTEXTURECAPS_POW2 = 0x2,
    D3DPTEXTURECAPS_ALPHA = 0x4,
    D3DPTEXTURECAPS_SQUAREONLY = 0x20,
    D3DPTEXTURECAPS_ALPHAPALETTE = 0x80,
    D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x100,
    D3DPTEXTURECAPS_PROJECTED = 0x400,
    D3DPTEXTURECAPS_CUBEMAP = 0x800,
    D3DPTEXTURECAPS_MIPMAP = 0x4000,

    D3DPTFILTERCAPS_MINFPOINT = 0x100,
    D3DPTFILTERCAPS_MINFLINEAR = 0x200,
    D3DPTFILTERCAPS_MINFANISOTROPIC = 0x400,
    D3DPTFILTERCAPS_MIPFPOINT = 0x10000,
    D3DPTFILTERCAPS_MIPFLINEAR = 0x20000,
    D3DPTFILTERCAPS_MAGFPOINT = 0x1000000,
    D3DPTFILTERCAPS_MAGFLINEAR = 0x2000000,
    D3DPTFILTERCAPS_MAGFANISOTROPIC = 0x4000000,

    D3DPTADDRESSCAPS_WRAP = 0x1,
    D3DPTADDRESSCAPS_MIRROR = 0x2,
    D3DPTADDRESSCAPS_CLAMP = 0x4,
    D3DPTADDRESSCAPS_BORDER = 0x8,
    D3DPTADDRESSCAPS_INDEPENDENTUV = 0x10,
    D3DPTADDRESSCAPS_MIRRORONCE = 0x20,

    D3DLINECAPS_TEXTURE = 0x1,
    D3DLINECAPS_ZTEST = 0x2,
    D3DLINECAPS_BLEND = 0x4,
    D3DLINECAPS_ALPHACMP = 0x8,
    D3DLINECAPS_FOG = 0x10,

    D3DSTENCILCAPS_KEEP = 0x1,
    D3DSTENCILCAPS_ZERO = 0x2,
    D3DSTENCILCAPS_REPLACE = 0x4,
    D3DSTENCILCAPS_INCRSAT = 0x8,
    D3DSTENCILCAPS_DECRSAT = 0x10,
    D3DSTENCILCAPS_INVERT = 0x20,
    D3DSTENCILCAPS_INCR = 0x40,
    D3DSTENCILCAPS_DECR = 0x80,

    D3DFVFCAPS_TEXCOORDCOUNTMASK = 0xFFFF,
    D3DFVFCAPS_DONOTSTRIPELEMENTS = 0x80000,

    D3DVTXPCAPS_TEXGEN = 0x1,
    D3DVTXPCAPS_MATERIALSOURCE7 = 0x2,
    D3DVTXPCAPS_DIRECTIONALLIGHTS = 0x8,
    D3DVTXPCAPS_POSITIONALLIGHTS = 0x10,
    D3DVTXPCAPS_LOCALVIEWER = 0x20,

    D3DTEXOPCAPS_MODULATE = 0x8,  // bit (op - 1) for every texture op
};
// Compare and blend capability words have bit (value - 1) for every value.
constexpr DWORD D3D8_CAPBIT(DWORD value) { return 1u << (value - 1); }

// ---- records --------------------------------------------------------------------------------
struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
struct D3DRECT {
    LONG x1, y1, x2, y2;
};
struct D3DCOLORVALUE {
    float r, g, b, a;
};
struct D3DVECTOR {
    float x, y, z;
};
struct D3DMATRIX {
    float m[4][4];
};
struct D3DVIEWPORT8 {
    DWORD X, Y, Width, Height;
    float MinZ, MaxZ;
};
struct D3DMATERIAL8 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power;
};
struct D3DLIGHT8 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position, Direction;
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
struct D3DDISPLAYMODE {
    UINT Width, Height, RefreshRate;
    D3DFORMAT Format;
};
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth, BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT FullScreen_PresentationInterval;
};
struct D3DDEVICE_CREATION_PARAMETERS {
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    DWORD BehaviorFlags;
};
struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    UINT Width, Height;
};
struct D3DVERTEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
    DWORD FVF;
};
struct D3DINDEXBUFFER_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    UINT Size;
};
struct D3DLOCKED_RECT {
    int32_t Pitch;
    void* pBits;
};
struct D3DGAMMARAMP {
    WORD red[256], green[256], blue[256];
};
struct D3DRASTER_STATUS {
    BOOL InVBlank;
    UINT ScanLine;
};

// The capability record, field for field in the platform's layout.
struct D3DCAPS8 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps, Caps2, Caps3;
    DWORD PresentationIntervals;
    DWORD CursorCaps;
    DWORD DevCaps;
    DWORD PrimitiveMiscCaps;
    DWORD RasterCaps;
    DWORD ZCmpCaps;
    DWORD SrcBlendCaps, DestBlendCaps;
    DWORD AlphaCmpCaps;
    DWORD ShadeCaps;
    DWORD TextureCaps;
    DWORD TextureFilterCaps, CubeTextureFilterCaps, VolumeTextureFilterCaps;
    DWORD TextureAddressCaps, VolumeTextureAddressCaps;
    DWORD LineCaps;
    DWORD MaxTextureWidth, MaxTextureHeight;
    DWORD MaxVolumeExtent;
    DWORD MaxTextureRepeat;
    DWORD MaxTextureAspectRatio;
    DWORD MaxAnisotropy;
    float MaxVertexW;
    float GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom;
    float ExtentsAdjust;
    DWORD StencilCaps;
    DWORD FVFCaps;
    DWORD TextureOpCaps;
    DWORD MaxTextureBlendStages;
    DWORD MaxSimultaneousTextures;
    DWORD VertexProcessingCaps;
    DWORD MaxActiveLights;
    DWORD MaxUserClipPlanes;
    DWORD MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    DWORD MaxPrimitiveCount;
    DWORD MaxVertexIndex;
    DWORD MaxStreams;
    DWORD MaxStreamStride;
    DWORD VertexShaderVersion;
    DWORD MaxVertexShaderConst;
    DWORD PixelShaderVersion;
    float MaxPixelShaderValue;
};

struct D3D8GUID {
    DWORD Data1;
    WORD Data2, Data3;
    BYTE Data4[8];
};
struct D3DADAPTER_IDENTIFIER8 {
    char Driver[512];
    char Description[512];
    LARGE_INTEGER DriverVersion;
    DWORD VendorId, DeviceId, SubSysId, Revision;
    D3D8GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

static_assert(sizeof(D3DCAPS8) == 212);
static_assert(sizeof(D3DDISPLAYMODE) == 16);
// The 32-bit layouts; the native benchmark build has 64-bit handles and alignment.
static_assert(sizeof(void*) != 4 || sizeof(D3DPRESENT_PARAMETERS) == 52);
static_assert(sizeof(D3DVIEWPORT8) == 24);
static_assert(sizeof(D3DMATERIAL8) == 68);
static_assert(sizeof(D3DLIGHT8) == 104);
static_assert(sizeof(D3DMATRIX) == 64);
static_assert(sizeof(D3DSURFACE_DESC) == 32);
static_assert(sizeof(D3DGAMMARAMP) == 1536);
static_assert(sizeof(PALETTEENTRY) == 4);
static_assert(sizeof(void*) != 4 || sizeof(D3DADAPTER_IDENTIFIER8) == 1068);

// ---- objects --------------------------------------------------------------------------------
class IDirect3D8;
class IDirect3DDevice8;
class IDirect3DTexture8;
struct D3D8Vertex;

// Reference counting shared by every object. m_refs counts the caller's references, m_internal
// the device's own (bindings, ownership); the object goes when both are 0.
class D3D8Object {
public:
    virtual ULONG AddRef();
    virtual ULONG Release();

    D3D8Object(const D3D8Object&) = delete;
    D3D8Object& operator=(const D3D8Object&) = delete;

    // The device's own references; they never show in the counts Release returns.
    virtual void AddInternalRef();
    virtual void ReleaseInternal();
    // References held by callers.
    virtual ULONG PublicRefs() const { return m_refs; }

protected:
    D3D8Object() = default;
    virtual ~D3D8Object() = default;
    void DestroyIfUnused();
    void Destroy();  // once no queued draw may use it
    // Whether a queued draw may write or read the object; the objects that know answer for
    // themselves.
    virtual bool QueuedDrawsUse() const { return true; }
    // The caller's count left 0 or came back from it; the object may be gone after
    // OnUnreferenced returns.
    virtual void OnReferenced() {}
    virtual void OnUnreferenced() {}

    ULONG m_refs = 1;
    ULONG m_internal = 0;
};

class IDirect3DResource8 : public D3D8Object {
public:
    HRESULT GetDevice(IDirect3DDevice8** device);
    DWORD SetPriority(DWORD priority);
    DWORD GetPriority();
    void PreLoad() {}
    D3DRESOURCETYPE GetType() const { return m_type; }

    D3DPOOL Pool() const { return m_pool; }
    DWORD Usage() const { return m_usage; }
    D3DFORMAT Format() const { return m_format; }
    IDirect3DDevice8* Device() const { return m_device; }
    // A default-pool object that a Reset requires released.
    virtual bool BlocksReset() const { return m_pool == D3DPOOL_DEFAULT && PublicRefs() > 0; }

    // Who owns the object: the caller (it holds a reference on the device while the caller
    // holds one on it), the device (back buffers and the automatic depth surface) or a
    // texture (its levels, which the device does not list).
    enum Owner { OWNER_CALLER, OWNER_DEVICE, OWNER_CONTAINER };
    Owner GetOwner() const { return m_owner; }

protected:
    friend class IDirect3DDevice8;
    IDirect3DResource8(IDirect3DDevice8* device, D3DRESOURCETYPE type, DWORD usage, D3DFORMAT format,
                       D3DPOOL pool, Owner owner);
    ~IDirect3DResource8() override;
    void OnReferenced() override;
    void OnUnreferenced() override;

    IDirect3DDevice8* m_device;
    D3DRESOURCETYPE m_type;
    DWORD m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
    DWORD m_priority = 0;
    Owner m_owner;
    bool m_holdsDevice = false;
};

// Draws are queued in numbered scenes and drawn by the rasteriser's threads while the caller goes
// on (port/d3d8/draw/queue.h). D3D8_FinishDraws returns once every queued draw is drawn,
// D3D8_FinishScenes once those of the scenes up to `scene`; D3D8_DrawnScenes is the last scene
// drawn (those before it are too) and D3D8_FillingScene the one that takes the next draw.
void D3D8_FinishDraws();
void D3D8_FinishScenes(uint64_t scene);
// Gives the rasteriser's threads everything queued, without waiting for more draws: the scene
// they have is drawn first, the calling thread helping.
void D3D8_SendQueued();
class IDirect3DSurface8;
// Whether a clear of these 32-bit surfaces (either may be null) goes into the draw queue; then
// D3D8_QueueClear queues one rectangle of each (pixels [x1, x2) x [y1, y2), empty ones left
// out): the colour set to `colour`, the depth pixels to (old & keep) | (depth & ~keep).
bool D3D8_ClearsQueue(const IDirect3DSurface8* rt, const IDirect3DSurface8* ds);
void D3D8_QueueClear(IDirect3DSurface8* rt, const D3DRECT& colourRect, uint32_t colour, IDirect3DSurface8* ds,
                     const D3DRECT& depthRect, uint32_t depth, uint32_t keep);
// Whether a copy of the top-left width x height pixels of a 32-bit surface to `to` (rows width
// pixels apart) goes into the draw queue, after the draws queued before it; then `scene` is the
// scene that holds it. With `left`, the copy is drawn without waiting for more draws, and `left`
// counts down its parts still to copy, woken (std::atomic wait) at 0: another thread may wait
// for it so.
bool D3D8_QueueCopy(IDirect3DSurface8* from, uint32_t* to, UINT width, UINT height, uint64_t* scene,
                    std::atomic<int>* left = nullptr);
extern std::atomic<uint64_t> D3D8_DrawnScenes, D3D8_FillingScene;

// Surface pixels start on a cache line: the rasteriser's threads draw neighbouring 64-pixel tiles
// at once, and rows that began mid-line would have each tile's edge share a line with the next.
template <typename T>
struct D3D8LineAllocator {
    using value_type = T;
    static constexpr size_t kLine = 64;
    D3D8LineAllocator() = default;
    template <typename U>
    D3D8LineAllocator(const D3D8LineAllocator<U>&) {}
    // From the C library and back to it: the game's own global new and delete are not over-aligned.
    T* allocate(size_t n) {
        const size_t bytes = (n * sizeof(T) + kLine - 1) & ~(kLine - 1);
        if (void* p = std::aligned_alloc(kLine, bytes ? bytes : kLine)) return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, size_t) { std::free(p); }
    template <typename U>
    bool operator==(const D3D8LineAllocator<U>&) const { return true; }
};

class IDirect3DSurface8 : public IDirect3DResource8 {
public:
    HRESULT GetDesc(D3DSURFACE_DESC* desc);
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect();
    HRESULT GetContainer(IDirect3DTexture8** texture);

    // A texture's level shares the texture's counts.
    ULONG AddRef() override;
    ULONG Release() override;
    void AddInternalRef() override;
    void ReleaseInternal() override;
    ULONG PublicRefs() const override;
    bool BlocksReset() const override;

    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    UINT Pitch() const { return m_pitch; }
    // The pixels, once the queued draws that write them are drawn.
    uint8_t* Bits() {
        AwaitDraws();
        return m_bits.data();
    }
    const uint8_t* Bits() const {
        AwaitDraws();
        return m_bits.data();
    }
    // The pixels as they are, for the rasteriser's queued draws, which mark the surface they
    // write with DrawQueued and one whose decoded copy they read with ReadQueued.
    uint8_t* DrawBits() { return m_bits.data(); }
    void DrawQueued() { m_writtenIn = D3D8_FillingScene.load(std::memory_order_relaxed); }
    void ReadQueued() { m_readIn = D3D8_FillingScene.load(std::memory_order_relaxed); }
    uint64_t WrittenIn() const { return m_writtenIn; }
    uint64_t ReadIn() const { return m_readIn; }
    bool QueuedDrawsUse() const override {
        const uint64_t drawn = D3D8_DrawnScenes.load(std::memory_order_relaxed);
        return m_writtenIn > drawn || m_readIn > drawn || m_decoded.pending;
    }
    // Waits for the queued draws that read the decoded copy, before it changes.
    void AwaitReaders() const {
        if (m_readIn > D3D8_DrawnScenes.load(std::memory_order_relaxed)) D3D8_FinishScenes(m_readIn);
    }
    size_t ByteSize() const { return m_bits.size(); }
    bool IsLocked() const { return m_locked; }
    bool Lockable() const { return m_lockable; }
    IDirect3DTexture8* Container() const { return m_container; }
    D3DMULTISAMPLE_TYPE MultiSample() const { return m_multisample; }

    // Moves on with every write the device knows of (unlock, draw, clear, copy), so the
    // sampler's decoded copy can tell when it is stale.
    uint32_t Generation() const { return m_generation; }
    void Touch() { ++m_generation; }
    // The texels as A8R8G8B8 for the sampler, kept by port/d3d8's texture code.
    struct Decoded {
        std::vector<uint32_t> argb;
        uint32_t generation = ~0u;
        const PALETTEENTRY* palette = nullptr;
        uint32_t paletteGeneration = 0;
        // Set up for queued draws to read but filled only when their scene goes to the threads:
        // `generation` is then the one it will have.
        bool pending = false;
    };
    Decoded& DecodedCopy() { return m_decoded; }

private:
    friend class IDirect3DDevice8;
    friend class IDirect3DTexture8;
    IDirect3DSurface8(IDirect3DDevice8* device, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                      D3DPOOL pool, D3DMULTISAMPLE_TYPE ms, bool lockable, Owner owner,
                      IDirect3DTexture8* container);

    UINT m_width, m_height, m_pitch;
    std::vector<uint8_t, D3D8LineAllocator<uint8_t>> m_bits;
    D3DMULTISAMPLE_TYPE m_multisample;
    bool m_lockable;
    bool m_locked = false;
    IDirect3DTexture8* m_container;
    uint32_t m_generation = 0;
    Decoded m_decoded;
    // The scenes of the last queued draws that write it and that read its decoded copy.
    uint64_t m_writtenIn = 0, m_readIn = 0;

    void AwaitDraws() const {
        if (m_decoded.pending) D3D8_FinishDraws();  // its copy must be made from the pixels as they are
        if (m_writtenIn > D3D8_DrawnScenes.load(std::memory_order_relaxed)) D3D8_FinishScenes(m_writtenIn);
    }
};

class IDirect3DBaseTexture8 : public IDirect3DResource8 {
public:
    DWORD SetLOD(DWORD lod);
    DWORD GetLOD();
    DWORD GetLevelCount();

protected:
    using IDirect3DResource8::IDirect3DResource8;
    DWORD m_levelCount = 1;
    DWORD m_lod = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8 {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    HRESULT AddDirtyRect(const RECT* rect);

    // Level surfaces without a reference, for the device's own use.
    IDirect3DSurface8* Level(UINT level) const { return level < m_levels.size() ? m_levels[level] : nullptr; }
    bool QueuedDrawsUse() const override {
        for (const IDirect3DSurface8* s : m_levels)
            if (s->QueuedDrawsUse()) return true;
        return false;
    }

private:
    friend class IDirect3DDevice8;
    IDirect3DTexture8(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, DWORD usage,
                      D3DFORMAT format, D3DPOOL pool);
    ~IDirect3DTexture8() override;
    std::vector<IDirect3DSurface8*> m_levels;
};

class IDirect3DVertexBuffer8 : public IDirect3DResource8 {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc);

    const uint8_t* Data() const { return m_data.data(); }
    UINT Length() const { return (UINT)m_data.size(); }
    DWORD FVF() const { return m_fvf; }
    bool IsLocked() const { return m_locks > 0; }

private:
    friend class IDirect3DDevice8;
    IDirect3DVertexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    std::vector<uint8_t> m_data;
    DWORD m_fvf;
    int m_locks = 0;
};

class IDirect3DIndexBuffer8 : public IDirect3DResource8 {
public:
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags);
    HRESULT Unlock();
    HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc);

    const uint8_t* Data() const { return m_data.data(); }
    UINT Length() const { return (UINT)m_data.size(); }
    UINT IndexSize() const { return m_format == D3DFMT_INDEX32 ? 4 : 2; }
    bool IsLocked() const { return m_locks > 0; }

private:
    friend class IDirect3DDevice8;
    IDirect3DIndexBuffer8(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    std::vector<uint8_t> m_data;
    int m_locks = 0;
};

class IDirect3D8 : public D3D8Object {
public:
    UINT GetAdapterCount();
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id);
    UINT GetAdapterModeCount(UINT adapter);
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out);
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out);
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                            D3DFORMAT backBufferFormat, BOOL windowed);
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE rtype, D3DFORMAT format);
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE ms);
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                   D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat);
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps);
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device);

private:
    friend IDirect3D8* Direct3DCreate8(UINT sdk);
    IDirect3D8() = default;
    bool ValidAdapter(UINT adapter) const;
    bool IsDisplayFormat(D3DFORMAT f) const;
};

// Creates the Direct3D object; null for another interface version than D3D_SDK_VERSION.
IDirect3D8* Direct3DCreate8(UINT sdk);

// A checked shader program and a vertex-shader declaration (port/d3d8/shader.h).
struct D3D8ShaderProgram;
struct D3D8VsDecl;

// The device's whole state, read by the drawing code.
struct D3D8Stream {
    IDirect3DVertexBuffer8* buffer = nullptr;
    UINT stride = 0;
};
struct D3D8LightSlot {
    D3DLIGHT8 light{};
    bool enabled = false;
};
struct D3D8State {
    DWORD renderStates[D3D8_RENDERSTATE_COUNT] = {};
    DWORD stageStates[D3D8_STAGE_COUNT][D3D8_STAGESTATE_COUNT] = {};
    IDirect3DBaseTexture8* textures[D3D8_STAGE_COUNT] = {};
    D3DMATRIX view{}, projection{};
    D3DMATRIX texture[D3D8_STAGE_COUNT] = {};
    D3DMATRIX world[256] = {};
    D3DVIEWPORT8 viewport{};
    D3DMATERIAL8 material{};
    std::map<DWORD, D3D8LightSlot> lights;
    D3D8Stream streams[16];
    IDirect3DIndexBuffer8* indices = nullptr;
    UINT baseVertexIndex = 0;
    DWORD vertexShader = 0;  // an FVF code (bit 0 clear) or a shader handle (bit 0 set)
    DWORD pixelShader = 0;  // 0: the fixed-function pipeline
    float vertexConstants[96][4] = {};
    float pixelConstants[8][4] = {};
    UINT currentPalette = 0xFFFF;
    IDirect3DSurface8* renderTarget = nullptr;
    IDirect3DSurface8* depthStencil = nullptr;
};

// What a draw asks for, handed to the drawing code.
struct D3D8Draw {
    D3DPRIMITIVETYPE type;
    UINT primitiveCount;
    UINT vertexCount;        // vertices the primitives use (indices for indexed draws)
    bool indexed;
    const uint8_t* vertices; // vertex 0 of the draw's vertex numbering
    UINT stride;
    const uint8_t* indices;  // first index used, or null
    UINT indexSize;          // 2 or 4
    int baseVertex;          // added to every index
    UINT minIndex, numVertices;
    UINT firstVertex = 0;    // the start vertex of a non-indexed draw from buffers
};

class IDirect3DDevice8 : public D3D8Object {
public:
    // -- device and display --
    HRESULT TestCooperativeLevel();
    UINT GetAvailableTextureMem();
    HRESULT ResourceManagerDiscardBytes(DWORD bytes);
    HRESULT GetDirect3D(IDirect3D8** d3d);
    HRESULT GetDeviceCaps(D3DCAPS8* caps);
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode);
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params);
    HRESULT Reset(D3DPRESENT_PARAMETERS* params);
    HRESULT Present(const RECT* src, const RECT* dst, HWND window, const void* dirty);
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface);
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status);
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp);
    void GetGammaRamp(D3DGAMMARAMP* ramp);

    // -- resources --
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture);
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer8** vb);
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** ib);
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, BOOL lockable,
                               IDirect3DSurface8** surface);
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                      IDirect3DSurface8** surface);
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface);
    HRESULT CopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                      const POINT* points);
    HRESULT GetFrontBuffer(IDirect3DSurface8* dst);

    // -- targets and scene --
    HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth);
    HRESULT GetRenderTarget(IDirect3DSurface8** target);
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depth);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil);
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);
    HRESULT GetViewport(D3DVIEWPORT8* viewport);

    // -- states --
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* m);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* m);
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* m);
    HRESULT SetMaterial(const D3DMATERIAL8* material);
    HRESULT GetMaterial(D3DMATERIAL8* material);
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light);
    HRESULT GetLight(DWORD index, D3DLIGHT8* light);
    HRESULT LightEnable(DWORD index, BOOL enable);
    HRESULT GetLightEnable(DWORD index, BOOL* enable);
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture);
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture);
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value);
    HRESULT ValidateDevice(DWORD* passes);
    HRESULT SetPaletteEntries(UINT number, const PALETTEENTRY* entries);
    HRESULT GetPaletteEntries(UINT number, PALETTEENTRY* entries);
    HRESULT SetCurrentTexturePalette(UINT number);
    HRESULT GetCurrentTexturePalette(UINT* number);

    // -- streams and draws --
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride);
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** vb, UINT* stride);
    HRESULT SetIndices(IDirect3DIndexBuffer8* ib, UINT baseVertexIndex);
    HRESULT GetIndices(IDirect3DIndexBuffer8** ib, UINT* baseVertexIndex);
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                                 UINT primitiveCount);
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* data, UINT stride);

    // -- shaders --
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage);
    HRESULT SetVertexShader(DWORD handle);
    HRESULT GetVertexShader(DWORD* handle);
    HRESULT DeleteVertexShader(DWORD handle);
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count);
    HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count);
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle);
    HRESULT SetPixelShader(DWORD handle);
    HRESULT GetPixelShader(DWORD* handle);
    HRESULT DeletePixelShader(DWORD handle);
    HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count);
    HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count);

    // -- for the drawing code and tests --
    // Draws vertices the draw recorder kept with the current state: lists of points, lines or
    // triangles whose indices number `verts` (see drawrecord.h). The tile threads may set up a big
    // draw's triangles after the call returns: `verts` and `indices` stay as they are until the
    // draws are drawn (D3D8_FinishDraws).
    void DrawProcessed(D3DPRIMITIVETYPE type, bool pretransformed, const D3D8Vertex* verts, UINT vertexCount,
                       const uint32_t* indices, UINT indexCount);
    const D3D8State& State() const { return m_state; }
    const D3DPRESENT_PARAMETERS& PresentParameters() const { return m_params; }
    const D3DGAMMARAMP& GammaRamp() const { return m_gamma; }
    const PALETTEENTRY* Palette(UINT number) const;
    uint32_t PaletteGeneration() const { return m_paletteGeneration; }
    bool InScene() const { return m_inScene; }

    struct Shader {
        std::vector<DWORD> declaration;
        std::vector<DWORD> function;
        DWORD usage = 0;
        // The checked program and, for vertex programs, the declaration read for it.
        std::shared_ptr<const D3D8ShaderProgram> program;
        std::shared_ptr<const D3D8VsDecl> decl;
    };
    const Shader* VertexShader(DWORD handle) const;
    const Shader* PixelShader(DWORD handle) const;

    // Lost-device states of the test switch.
    enum LostState { LOST_NONE, LOST_LOST, LOST_NOTRESET };
    void SetLostState(LostState state, int pollsUntilNotReset = -1);
    LostState GetLostState() const { return m_lost; }

    // The last presented image: 32-bit X8R8G8B8 rows, width x height, no padding.
    const std::vector<uint32_t>& FrontImage() const {
        FinishFront();
        return m_front;
    }
    UINT FrontWidth() const { return m_frontWidth; }
    UINT FrontHeight() const { return m_frontHeight; }
    uint32_t PresentCount() const { return m_presents; }

    // Resource bookkeeping (resources call these).
    void AddResource(IDirect3DResource8* r);
    void RemoveResource(IDirect3DResource8* r);

private:
    friend class IDirect3D8;
    IDirect3DDevice8(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour);
    ~IDirect3DDevice8() override;

    HRESULT CheckPresentParameters(D3DPRESENT_PARAMETERS* params) const;
    HRESULT BuildSwapChain(const D3DPRESENT_PARAMETERS& params);
    void DropSwapChain();
    void SetDefaultState();
    void UnbindAll();
    void Bind(D3D8Object*& slot, D3D8Object* obj);
    template <class T>
    void BindSlot(T*& slot, T* obj) {
        D3D8Object* s = slot;
        Bind(s, obj);
        slot = static_cast<T*>(s);
    }
    void FullViewport();
    HRESULT DrawChecks(D3DPRIMITIVETYPE type, UINT primitiveCount) const;
    void Draw(const D3D8Draw& draw);
    void UnbindAfterUserDraw();

    IDirect3D8* m_d3d;
    D3DDEVICE_CREATION_PARAMETERS m_creation;
    D3DPRESENT_PARAMETERS m_params{};
    std::vector<IDirect3DSurface8*> m_backBuffers;
    IDirect3DSurface8* m_autoDepth = nullptr;
    // The last presented image; until m_frontFinished, still to be made opaque and corrected by
    // m_frontGamma, the ramp it was presented with (FinishFront).
    mutable std::vector<uint32_t> m_front;
    mutable bool m_frontFinished = true;
    uint64_t m_frontScene = 0;  // the scene of the queued copy that fills it (see Present)
    std::atomic<int> m_frontLeft{0};  // that copy's parts still to copy, when a window shows it
    D3DGAMMARAMP m_frontGamma;
    void AwaitFront() const;  // the queued copy into m_front, if any, done
    void FinishFront() const;
    UINT m_frontWidth = 0, m_frontHeight = 0;
    uint32_t m_presents = 0;
    D3DGAMMARAMP m_gamma;
    D3D8State m_state;
    bool m_inScene = false;
    bool m_softwareVP = false;
    LostState m_lost = LOST_NONE;
    int m_lostPolls = -1;
    std::vector<IDirect3DResource8*> m_resources;
    std::map<UINT, std::vector<PALETTEENTRY>> m_palettes;
    std::map<DWORD, Shader> m_vertexShaders;
    std::map<DWORD, Shader> m_pixelShaders;
    DWORD m_nextShader = 1;
    bool m_destroying = false;
    uint32_t m_paletteGeneration = 0;
};

typedef IDirect3D8* LPDIRECT3D8;
typedef IDirect3DDevice8* LPDIRECT3DDEVICE8;
typedef IDirect3DSurface8* LPDIRECT3DSURFACE8;
typedef IDirect3DTexture8* LPDIRECT3DTEXTURE8;
typedef IDirect3DBaseTexture8* LPDIRECT3DBASETEXTURE8;
typedef IDirect3DVertexBuffer8* LPDIRECT3DVERTEXBUFFER8;
typedef IDirect3DIndexBuffer8* LPDIRECT3DINDEXBUFFER8;
