// The career screen's event tree: an animated tree figure whose nodes are the career's events.
// Each node is painted with a texture that shows the event's race type and whether it is still
// open, or the medal won; one node at a time can be brought toward the viewer, spinning, and
// taken back, as a modal wait the career screen runs.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/guistr.h"
#include "source/game_objects/fe/actorwidget.h"

namespace Vexl {
class Model;
}
namespace VexlAnim {
struct SQT;
}
struct SHAPE;

class TreeWidget : public ActorWidget {
public:
    GUI_DECLARE_CLASS(TreeWidget, ActorWidget)
    static const char* BaseClassName() { return ActorWidget::ClassName(); }
    static GUI* Create(GUI* parent) { return new ("TreeWidget") TreeWidget(parent); }

    enum { kMedalBronze = 3, kMedalSilver = 4, kMedalGold = 5 };
    // The modal zoom's answers: done, or run on something that is not a tree.
    enum { kZoomDone = 2, kZoomNotATree = 7 };

    explicit TreeWidget(GUI* parent = nullptr);
    // The node bank goes with the widget.
    ~TreeWidget() override;

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnDraw(GDC* dc) override;
    void OnBegin() override;
    void OnInitialUpdate() override {}

    // The node shows its event's race type: open (flag 1) or done. False, with the texture
    // left as it was, when the bank lacks the shape or the tree has no model.
    bool SetNodeRaceType(int node, int raceType, int flag = 1);
    // The node shows the medal (3 bronze, 4 silver, 5 gold); other codes return false.
    bool SetNodeMedal(int node, int medal);
    // The career screen picks the node to zoom; the node's turn starts again.
    void SetSelectedNode(int node) {
        mSelectedNode = node;
        mTurn = 0.0f;
    }
    int GetSelectedNode() const { return mSelectedNode; }
    // Plays the opening backwards from its last whole frame.
    void ReverseAnimation();
    // The closing animation: the opening played backwards. Its value is the animation's time,
    // which runs down to 0; without the figure there is nothing to close and it is 0.
    void BeginExit();
    float GetExitValue() const { return mActor ? mAnimTime : 0.0f; }
    // Modal runs of GUI frames until the selected node has come forward or gone back; the focus
    // is given back afterwards.
    uint32_t ZoomIn();
    uint32_t ZoomOut();
    // The modal runs' start: the zoom on a tree widget, else the run ends at once with 7.
    static void ZoomInStart(GUI* object);
    static void ZoomOutStart(GUI* object);
    // One frame of the node zoom on the node's bone record in the pose; without the bone the
    // zoom finishes at once.
    void UpdateNodeZoom(VexlAnim::SQT* bone);

    // Shape names: "fre" + "L"/"U" and so on; the medals' names, null for other codes; the
    // model's texture name of a node ("0002" ...).
    static const char* RaceTypePrefix(int raceType);
    static const char* MedalShape(int medal);
    static void NodeTextureName(int node, char out[8]);

    float GetTurn() const { return mTurn; }
    void SetModel(Vexl::Model* model) { mModel = model; }
    void SetBank(void* bank);
    SHAPE* GetLastShape() const { return mLastShape; }

    GUIStr m_NewTexFile;
    float mZoomStopPoint = 0.0f;

private:
    void AfterEvaluate() override;
    bool SwapNodeTexture(int node, const char* shapeName);
    uint32_t RunZoom(void (*start)(GUI*));

    Vexl::Model* mModel = nullptr;
    void* mBank = nullptr;
    SHAPE* mLastShape = nullptr;
    float mTurn = 0.0f;
    int32_t mSelectedNode = 0;
};
