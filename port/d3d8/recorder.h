// The call recorder of the software device: every call that returns a result code is noted
// with its name, its argument words and its result, and any call can be made to fail.
// Recording is off until a test (or TZ2_D3D_RECORD=1) switches it on; injected failures work
// either way. Device and Direct3D-object calls carry their plain names ("SetRenderState");
// resource calls carry the resource kind ("Surface.LockRect", "Texture.LockRect",
// "VertexBuffer.Lock", "IndexBuffer.Lock").
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "port/d3d8/d3d8.h"

struct D3D8CallRecord {
    std::string name;
    std::vector<uint32_t> args;  // pointers as addresses, floats as bit patterns
    HRESULT result;
    bool injected;  // the result was an injected failure
    std::string Text() const;  // "Name(0x7, 0x1) = 0x0"
};

namespace D3D8Rec {

void Enable(bool on);
bool Enabled();
// Forgets the recorded calls, the injected failures and the scripted validations.
void Reset();
const std::vector<D3D8CallRecord>& Calls();
size_t Count(const char* name);
// The most recent call of that name, or null.
const D3D8CallRecord* Last(const char* name);
// Names of the recorded calls in order, for sequence checks.
std::vector<std::string> Names();

// The next call of that name after `skip` others fails with `result`, `times` times in a row
// (-1: every call from then on). The failing call changes nothing and leaves out-parameters
// cleared.
void Fail(const char* name, HRESULT result, int skip = 0, int times = 1);
void ClearFailures();

// Scripts the answer of the next ValidateDevice call: its result and the passes it reports.
void ScriptValidate(HRESULT result, DWORD passes);
bool TakeScriptedValidate(HRESULT* result, DWORD* passes);

}  // namespace D3D8Rec

// One call in progress: construct it at the head of the call, ask whether it was made to
// fail, and end it through Done with the result.
class D3D8Call {
public:
    D3D8Call(const char* name, std::initializer_list<uint32_t> args);
    bool Injected() const { return m_injected; }
    HRESULT Done(HRESULT result);
    HRESULT Failure() { return Done(m_result); }

private:
    const char* m_name;
    std::vector<uint32_t> m_args;
    HRESULT m_result = D3D_OK;
    bool m_injected = false;
};

// Argument words for the recorder.
inline uint32_t D3D8Arg(const void* p) { return (uint32_t)(uintptr_t)p; }
uint32_t D3D8Arg(float f);
