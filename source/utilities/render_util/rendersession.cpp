/*
 * Holds the session's rendering detail value, picked by index from a fixed table; an index outside
 * the table is reported and leaves the previous value in place.
 */
#include "source/utilities/render_util/rendersession.h"

#include "source/utilities/debug/ssassert.h"

namespace {
// Indexed by RenderSettings, so both must keep the same order.
const float kSessionValues[RenderSession::kSessionSettingNum] = {100.0f, 50.0f, 25.0f, 0.0f};
}

RenderSession gRenderSession;

RenderSession::RenderSession() : m_alive(1), m_value(0.0f) {}

RenderSession::~RenderSession() { m_alive = 0; }

void RenderSession::SetSetting(int setting) {
    const bool valid = setting >= 0 && setting < kSessionSettingNum;
    SSASSERT_EXPR(valid, "setting<=kSessionSettingNum", "Passed bad setting, see RenderSession::RenderSettings");
    if (valid) m_value = kSessionValues[setting];
}
