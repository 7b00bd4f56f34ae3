// Test support for drawing tests: a Direct3D object, one windowed device with an automatic depth
// surface, software vertex processing and a scene begun; one drawing thread, the default card.
#pragma once

#include <gtest/gtest.h>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"

class DeviceTest : public testing::Test {
protected:
    void SetUp() override {
        D3D8Test::ResetProfile();
        D3D8Test::SetRasterThreads(1);
        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
    }
    void TearDown() override {
        if (dev) {
            EXPECT_EQ(dev->Release(), 0u);
        }
        EXPECT_EQ(d3d->Release(), 0u);
        D3D8Test::SetRasterThreads(1);
        D3D8Test::ResetProfile();
    }
    // depth D3DFMT_UNKNOWN: no depth surface.
    void CreateDevice(UINT w, UINT h, D3DFORMAT colour, D3DFORMAT depth) {
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = w;
        pp.BackBufferHeight = h;
        pp.BackBufferFormat = colour;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
        pp.AutoDepthStencilFormat = depth;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &dev),
                  D3D_OK);
        ASSERT_EQ(dev->BeginScene(), D3D_OK);
    }

    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* dev = nullptr;
};
