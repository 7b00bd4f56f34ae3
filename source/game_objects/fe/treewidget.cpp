/*
 * Paints the nodes of the career tree figure and moves the selected one toward the viewer and
 * back. The paint comes from a shape bank the widget owns: a race type or medal becomes a shape
 * name, which is looked up and bound to the node's texture in the model. A zoom is a modal loop
 * that sets two flags and pumps GUI frames; each evaluated frame reaches UpdateNodeZoom, which
 * shifts the node's bone and sets the finished flag the loop waits for. Any path that can't move
 * the bone must set that flag too.
 */
#include "source/game_objects/fe/treewidget.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "cmn/tarn/shape.h"
#include "cmn/vexl/anim/skeleton.h"
#include "libs/plexa/include/gui/gmembers.h"
#include "pc/tarn/filesys.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/actors/charactertable.h"
#include "source/game_objects/actors/ssskeleton.h"
#include "source/game_objects/fe/feshapefile.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/matrix.h"
#include "vexl/model.h"
#include "vexl/transform.h"

namespace {

// The node bank sits in the track's memory, kept apart from the level's own banks.
constexpr uint32_t kBankFlag = 0x400;
constexpr int kFrontEndGuiFolder = 10;

}  // namespace

TreeWidget::TreeWidget(GUI* parent) : ActorWidget(parent) { mActorName = GUIStr("EventTree2"); }

TreeWidget::~TreeWidget() { SetBank(nullptr); }

// Takes ownership of the bank and frees the one before, so the new one must be a different block
// that FILESYS_freemem can release. The last shape points into the old bank and is dropped with
// it.
void TreeWidget::SetBank(void* bank) {
    if (mBank) FILESYS_freemem(mBank);
    mBank = bank;
    mLastShape = nullptr;
}

int TreeWidget::LoadMembers(GResourceFile* file) {
    GUI_ReadString(file, "TreeWidget.m_NewTexFile", m_NewTexFile, GUIStr());
    GUI_ReadFloat(file, "TreeWidget.mZoomStopPoint", mZoomStopPoint, 0.0f);
    return ActorWidget::LoadMembers(file);
}

int TreeWidget::SaveMembers(GResourceFile* file) {
    GUI_WriteString(file, "TreeWidget.m_NewTexFile", m_NewTexFile.GetAnsi() ? m_NewTexFile.GetAnsi() : "", "");
    GUI_WriteFloat(file, "TreeWidget.mZoomStopPoint", mZoomStopPoint, 2, 0.0f);
    return ActorWidget::SaveMembers(file);
}

// The base goes first because mActor is read below. Without a figure or its geometry mModel stays
// as it was, and while it is null every texture swap returns false.
void TreeWidget::OnBegin() {
    ActorWidget::OnBegin();
    if (systemManager() && !m_NewTexFile.IsEmpty() && m_NewTexFile.GetAnsi()) {
        const std::string path =
            std::string(systemManager()->GetPathSystem()->GetPath(kFrontEndGuiFolder)) + m_NewTexFile.GetAnsi();
        uint32_t size = 0;
        SetBank(FEShapeFile_Load(path.c_str(), uint32_t(CLASS_TRACK) | kBankFlag, &size));
    }
    if (mActor && mActor->GetGeometry()) mModel = mActor->GetGeometry()->GetModel();
}

// Types without a case of their own, such as 4, 7 or a negative number, show as "ptp", so the
// result is never null.
const char* TreeWidget::RaceTypePrefix(int raceType) {
    switch (raceType) {
    case 0:
    case 5: return "fre";
    case 1: return "knk";
    case 2: return "chm";
    case 3: return "tim";
    case 6:
    case 10: return "cop";
    case 9: return "cap";
    case 12:
    case 13: return "fox";
    default: return "ptp";
    }
}

const char* TreeWidget::MedalShape(int medal) {
    switch (medal) {
    case kMedalBronze: return "brnz";
    case kMedalSilver: return "silv";
    case kMedalGold: return "gold";
    default: return nullptr;
    }
}

// The model's first eight textures are not in node order, so they go through the table; from node
// 8 on the number is node + 2. Node 4 gives "0008", node 8 gives "0010" and node 32 gives "0034".
void TreeWidget::NodeTextureName(int node, char out[8]) {
    static const int kTexture[] = {2, 3, 4, 5, 8, 6, 9, 7};
    const int k = node >= 0 && node < 8 ? kTexture[node] : node + 2;
    std::snprintf(out, 8, k < 10 ? "000%d" : "00%d", k);
}

bool TreeWidget::SwapNodeTexture(int node, const char* shapeName) {
    // The shape is remembered before the model is checked, so GetLastShape tells what was looked
    // up even if nothing could be bound.
    mLastShape = mBank ? SHAPE_locate(mBank, shapeName) : nullptr;
    if (!mLastShape || !mModel) return false;
    char texture[8];
    NodeTextureName(node, texture);
    mModel->BindShape(texture, mLastShape);
    return true;
}

bool TreeWidget::SetNodeRaceType(int node, int raceType, int flag) {
    // Type 5 with flag 1 gives "freL"; any other flag gives the "U" shape.
    const std::string name = std::string(RaceTypePrefix(raceType)) + (flag == 1 ? "L" : "U");
    return SwapNodeTexture(node, name.c_str());
}

bool TreeWidget::SetNodeMedal(int node, int medal) {
    const char* shape = MedalShape(medal);
    return shape && SwapNodeTexture(node, shape);
}

// A time past the end is first cut to a whole frame: with length 5.6 and time 6.7 it becomes 5.
// The rate changes sign whatever it was, so a second call would play forwards again.
void TreeWidget::ReverseAnimation() {
    if (mActor && mAnimTime > ChannelLength()) {
        mAnimTime = std::trunc(ChannelLength());
        mActor->SetChannelTime(0, mAnimTime);
    }
    mAnimRate = -mAnimRate;
}

void TreeWidget::BeginExit() {
    // A second call keeps it closing.
    if (mAnimRate > 0.0f)
        ReverseAnimation();
    else if (mAnimRate == 0.0f)
        mAnimRate = -1.0f;
}

// ---- the modal zoom ----------------------------------------------------------------------------

void TreeWidget::ZoomInStart(GUI* object) {
    TreeWidget* tree = static_cast<TreeWidget*>(GUI_DynamicCast(&TreeWidget::ClassName, object));
    if (!tree) {
        object->Exit(kZoomNotATree);
        return;
    }
    // The direction is set before the wait starts, since both the loop and the frame's update read
    // it.
    tree->SetZoomIn(true);
    // Without the figure there is no node to move and no frame would end the wait.
    tree->SetZoomFinished(!tree->GetActor());
    // The finished flag is set from inside GUI_Update, when the figure is evaluated. A nonzero
    // answer from GUI_Update ends the wait early, and the run still exits with kZoomDone.
    while (tree->IsZoomingIn() && !tree->IsZoomFinished())
        if (GUI_Update(object) != 0) break;
    object->Exit(kZoomDone);
}

void TreeWidget::ZoomOutStart(GUI* object) {
    TreeWidget* tree = static_cast<TreeWidget*>(GUI_DynamicCast(&TreeWidget::ClassName, object));
    if (!tree) {
        object->Exit(kZoomNotATree);
        return;
    }
    tree->SetZoomIn(false);
    tree->SetZoomFinished(!tree->GetActor());
    while (!tree->IsZoomingIn() && !tree->IsZoomFinished())
        if (GUI_Update(object) != 0) break;
    object->Exit(kZoomDone);
}

// The focus is noted before the modal run and given back after it, so the widget that held it must
// outlive the run.
uint32_t TreeWidget::RunZoom(void (*start)(GUI*)) {
    GUI* focus = GUI_FromHandle(GUI_GetFocus());
    const uint32_t code = RunModal(start);
    if (focus) focus->SetFocus();
    return code;
}

uint32_t TreeWidget::ZoomIn() { return RunZoom(&ZoomInStart); }
uint32_t TreeWidget::ZoomOut() { return RunZoom(&ZoomOutStart); }

// ---- drawing -----------------------------------------------------------------------------------

void TreeWidget::OnDraw(GDC* dc) { DrawActor(dc, true); }

// The node moves only once the opening animation has reached its end; until then a zoom keeps
// waiting. Joints count from 1, so node 0 is "Root.joint1". A bone missing or outside the pose
// buffer is passed on as null, which ends the zoom.
void TreeWidget::AfterEvaluate() {
    if (!mActor || ChannelTime() < ChannelLength()) return;
    VexlAnim::SQT* bone = nullptr;
    char name[32];
    std::snprintf(name, sizeof name, "Root.joint%d", mSelectedNode + 1);
    if (SSSkeleton* skeleton = mActor->GetSkeleton()) {
        const int32_t index = skeleton->FindBone(name);
        if (index >= 0 && index < kPoseScratchMatrices && SQTOutput1) bone = SQTOutput1 + index;
    }
    UpdateNodeZoom(bone);
}

void TreeWidget::UpdateNodeZoom(VexlAnim::SQT* bone) {
    if (!bone) {
        // Without the node's bone there is nothing to move: the zoom is over, or the modal
        // wait for it would never end.
        SetZoomFinished(true);
        return;
    }
    // t points into the bone itself, which must hold the node's rest pose at every call: the
    // offset and turn applied below are totals, not steps.
    const float* t = bone->mTrans;
    mTurn += 4.0f;
    // A layout without a step would divide by zero.
    const float s = mZoomStep != 0.0f ? mZoomStep : 1.0f;
    // The offset is kept between frames and built up here, one step per call.
    float* o = GetZoomTarget();
    // The distance to cover: at depth 10 with the stop point at 2 it is 8, and with 30 steps the
    // node gains 8 / 30 a frame.
    const float d = mPosition.z - mZoomStopPoint;
    if (IsZoomingIn()) {
        SetZoomFinished(false);
        mTurn += 540.0f / s;
        if (int32_t(mTurn) % 540 == 0) mTurn = 180.0f;
        const float wantX = t[0] + 0.15f;
        o[0] += wantX / s;
        // Clamped on the side the node lies on, so a step can't overshoot whether t.x is positive
        // or negative. For t.x = 0.5 the offset stops at 0.65.
        o[0] = t[0] > 0.0f ? std::fmin(o[0], wantX) : std::fmax(o[0], wantX);
        o[1] += t[1] / s;
        o[1] = t[1] > 0.0f ? std::fmin(o[1], t[1]) : std::fmax(o[1], t[1]);
        o[2] = std::fmin(o[2] + d / s, d);
        // Ends within 0.1 of the full distance, so rounding in the steps can't delay it, and
        // leaves the node at a fixed turn of 180.
        if (o[2] >= d - 0.1f) {
            mTurn = 180.0f;
            SetZoomFinished(true);
        }
    } else {
        SetZoomFinished(false);
        if (o[2] > 0.0f) mTurn += 540.0f / s;
        // The way back leaves out the extra 0.15, so x needs longer than on the way out: from 0.65
        // in steps of 0.5 / 30 it takes about 39 frames.
        o[0] -= t[0] / s;
        o[0] = t[0] > 0.0f ? std::fmax(o[0], 0.0f) : std::fmin(o[0], 0.0f);
        o[1] -= t[1] / s;
        o[1] = t[1] > 0.0f ? std::fmax(o[1], 0.0f) : std::fmin(o[1], 0.0f);
        o[2] = std::fmax(o[2] - d / s, 0.0f);
        // Steps of d / s need not land on t.z; once the offset is back at 0 it cannot move
        // any further, so the zoom ends there too rather than keep the modal wait for ever.
        const bool home = std::fabs(o[2] - t[2]) <= 0.01f || o[2] <= 0.0f;
        if (home && o[0] <= 0.0f && o[1] <= 0.0f) {
            o[2] = t[2];
            SetZoomFinished(true);
        }
    }
    // The offset is taken from x and y but added to z. A node at (0.5, 0.2, 0.8) with the offset
    // (0.65, 0.2, 8) ends at (-0.15, 0, 8.8).
    const float moved[3] = {t[0] - o[0], t[1] - o[1], t[2] + o[2]};
    D3DXMATRIX sqt;
    Vexl::Matrix::FromSQT(&sqt, bone->mScale, bone->mRot, moved);
    Vexl::Transform m;
    m.BuildMatrix(reinterpret_cast<const float*>(&sqt));
    Vexl::Transform turn;
    turn.BuildRotate(mTurn, 0.0f, 1.0f, 0.0f);
    m.PreMult(turn);
    float translation[4];
    m.ExtractQuatTrans(bone->mRot, translation);
    bone->mTrans[0] = translation[0];
    bone->mTrans[1] = translation[1];
    bone->mTrans[2] = translation[2];
}
