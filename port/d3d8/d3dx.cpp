/*
 * Turns TGA files into managed textures and builds row-vector transform matrices. A load runs in
 * three steps: the file is read whole into memory, decoded into a top-down array of 32-bit ARGB
 * pixels, and copied row by row into level 0 of a new texture. The matrix functions keep no state
 * and return the pointer they fill, so calls can be nested. The view matrix starts from the
 * identity, which supplies its last column.
 */
#include "port/d3d8/d3dx.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "port/win/file.h"
#include "port/win/handle.h"

namespace {

bool ReadWholeFile(const char* name, std::vector<uint8_t>* data) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD size = GetFileSize(file, nullptr);
    data->resize(size);
    DWORD read = 0;
    bool ok = size != 0xFFFFFFFFu && ReadFile(file, data->data(), size, &read, nullptr) && read == size;
    CloseHandle(file);
    return ok;
}

// TGA: an 18-byte header (id length, colour-map type, image type 2 or 10, colour-map fields,
// origin, width, height, bits, descriptor), the id, then the pixels in BGR(A) order.
struct Tga {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb;  // top row first
};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool DecodeTga(const std::vector<uint8_t>& file, Tga* out) {
    if (file.size() < 18) return false;
    const uint8_t* h = file.data();
    uint8_t type = h[2], bits = h[16], descriptor = h[17];
    if (h[1] != 0 || (type != 2 && type != 10) || (bits != 24 && bits != 32)) return false;
    uint32_t w = Le16(h + 12), hgt = Le16(h + 14), bpp = bits / 8u;
    if (w == 0 || hgt == 0) return false;
    // Skips the header and the optional id. The position is not checked here, because readPixel
    // and the packet read below test it before touching the data.
    size_t pos = 18 + h[0];
    std::vector<uint32_t> pixels(size_t(w) * hgt);
    auto readPixel = [&](uint32_t* px) {
        if (pos + bpp > file.size()) return false;
        const uint8_t* p = file.data() + pos;
        uint32_t a = bpp == 4 ? p[3] : 0xFFu;
        *px = a << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        pos += bpp;
        return true;
    };
    size_t n = 0;
    while (n < pixels.size()) {
        if (type == 2) {
            if (!readPixel(&pixels[n++])) return false;
            continue;
        }
        if (pos >= file.size()) return false;
        uint8_t packet = file[pos++];
        // The low seven bits hold the count less one and the top bit marks a run: 0x83 repeats one
        // stored pixel four times, 0x03 is followed by four separate pixels.
        size_t count = (packet & 0x7Fu) + 1u;
        if (count > pixels.size() - n) return false;
        if (packet & 0x80u) {
            uint32_t px;
            if (!readPixel(&px)) return false;
            for (size_t i = 0; i < count; ++i) pixels[n++] = px;
        } else {
            for (size_t i = 0; i < count; ++i)
                if (!readPixel(&pixels[n++])) return false;
        }
    }
    out->width = w;
    out->height = hgt;
    out->argb.resize(pixels.size());
    bool topFirst = (descriptor & 0x20u) != 0;
    for (uint32_t y = 0; y < hgt; ++y) {
        // Bottom-up files are flipped here: with a height of 4, output row 0 comes from stored row
        // 3.
        uint32_t from = topFirst ? y : hgt - 1 - y;
        std::memcpy(&out->argb[size_t(y) * w], &pixels[size_t(from) * w], size_t(w) * 4);
    }
    return true;
}

}  // namespace

// The caller receives a texture only on D3D_OK; on failure *texture is null, and a texture whose
// lock failed is released here.
HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice8* device, const char* file, IDirect3DTexture8** texture) {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!device || !file) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> data;
    Tga tga;
    if (!ReadWholeFile(file, &data) || !DecodeTga(data, &tga)) return D3DXERR_INVALIDDATA;
    IDirect3DTexture8* made = nullptr;
    HRESULT hr = device->CreateTexture(tga.width, tga.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &made);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked;
    hr = made->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        made->Release();
        return hr;
    }
    for (uint32_t y = 0; y < tga.height; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * locked.Pitch, &tga.argb[size_t(y) * tga.width],
                    size_t(tga.width) * 4);
    made->UnlockRect(0);
    *texture = made;
    return D3D_OK;
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
    std::memset(out, 0, sizeof(*out));
    for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
    return out;
}

namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Normal(const D3DXVECTOR3& v) {
    float length = std::sqrt(Dot(v, v));
    // A zero vector comes back unchanged instead of being divided by zero.
    if (length == 0.0f) return v;
    return {v.x / length, v.y / length, v.z / length};
}

}  // namespace

// Builds the camera's axes with z towards the target, x from up and z, and y from the other two.
// up need not be a unit vector or perpendicular to the view, but must not be parallel to it, or x
// and y become zero.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up) {
    D3DXVECTOR3 z = Normal(Sub(*at, *eye));
    D3DXVECTOR3 x = Normal(Cross(*up, z));
    D3DXVECTOR3 y = Cross(z, x);
    const D3DXVECTOR3 axes[3] = {x, y, z};
    D3DXMatrixIdentity(out);
    for (int column = 0; column < 3; ++column) {
        out->m[0][column] = axes[column].x;
        out->m[1][column] = axes[column].y;
        out->m[2][column] = axes[column].z;
        out->m[3][column] = -Dot(axes[column], *eye);
    }
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovy, float aspect, float zn, float zf) {
    float yScale = 1.0f / std::tan(fovy / 2.0f);
    std::memset(out, 0, sizeof(*out));
    out->m[0][0] = yScale / aspect;
    out->m[1][1] = yScale;
    // Maps view depth zn to 0 and zf to 1 after the divide by w, which m[2][3] sets to the view z.
    // With zn = 1 and zf = 5 the terms are 1.25 and -1.25, so z = 5 gives (6.25 - 1.25) / 5 = 1.
    // zn and zf must differ.
    out->m[2][2] = zf / (zf - zn);
    out->m[2][3] = 1.0f;
    out->m[3][2] = -zn * zf / (zf - zn);
    return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
    D3DXMATRIX r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += m1->m[i][k] * m2->m[k][j];
            r.m[i][j] = sum;
        }
    *out = r;
    return out;
}
