// The result codes the shell and the graphics device share, defined once so that a file may use
// both.
#pragma once

#include "port/win/win.h"

typedef LONG HRESULT;
enum : HRESULT {
    S_OK = 0,
    E_FAIL = HRESULT(0x80004005u),
    E_INVALIDARG = HRESULT(0x80070057u),
};
