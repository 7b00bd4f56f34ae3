/*
 * Drives an actor widget and a tree widget without a running game: their clocks by calling the
 * timer handler, drawing through a recording device context, and the node zoom by handing bones to
 * UpdateNodeZoom. The node bank comes from the demo art builder and is copied into game memory,
 * because the widget frees it. Tests of the zoom steps set the zoom flags themselves, while the
 * modal tests run on widgets without a figure or on another kind of object, where the run ends
 * without a frame having to finish it.
 */
#include "source/game_objects/fe/treewidget.h"

#include <cmath>
#include <string>

#include "cmn/tarn/shape.h"
#include "cmn/vexl/anim/skeleton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/actors/characteractor.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/utilities/memory/memclass.h"
#include "tools/datakit/lib/guiart.h"
#include "vexl/matrix.h"
#include "vexl/model.h"
#include "vexl/transform.h"

namespace treewidget_test {

// An actor widget and a tree widget on a root of their own, each given a figure whose first
// channel is 5 frames long.
class ActorWidgetTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    ActorWidget* actor = nullptr;
    TreeWidget* tree = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        root = new GUI;
        root->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        root->SetBounds(GRect(0, 0, 640, 480));
        actor = new ActorWidget(root);
        tree = new TreeWidget(root);
        // Both widgets get the same kind of figure, so a difference between them in a test comes
        // from the widget's class.
        for (ActorWidget* w : {actor, static_cast<ActorWidget*>(tree)}) {
            w->SetBounds(GRect(0, 0, 100, 100));
            CharacterActor* figure = new ("test actor", CLASS_CHARACTER) CharacterActor;
            figure->AllocateChannels("test channels", 3, CLASS_CHARACTER);
            figure->GetChannel(0)->length = 5.0f;
            w->SetActor(figure);
        }
    }
    // The widgets end and are deleted before the base takes down the environment they were made
    // in.
    void TearDown() override {
        root->End();
        delete root;
        FEWidgetTest::TearDown();
    }
    // Calls the handler with the widget's own timer id. At rate 1 each call moves the animation by
    // one frame, so no real time passes.
    static void Ticks(ActorWidget* w, int n) {
        for (int i = 0; i < n; ++i) w->OnTimer(w->GetTimerId());
    }
};

// Seven ticks forward would give 7, but the clock stops at the length of 5; seven back from there
// stop at 0.
TEST_F(ActorWidgetTest, TheClockStopsAtTheChannelsEndAndRunsBackToZero) {
    EXPECT_EQ(actor->mAnimation, 10101);
    actor->SetAnimRate(1.0f);
    Ticks(actor, 3);
    EXPECT_EQ(actor->GetAnimTime(), 3.0f);
    // A tick with a foreign id must leave the time alone, as a widget may be sent other timers'
    // ticks.
    actor->OnTimer(actor->GetTimerId() + 1);
    EXPECT_EQ(actor->GetAnimTime(), 3.0f) << "another timer";
    Ticks(actor, 4);
    EXPECT_EQ(actor->GetAnimTime(), 5.0f);
    actor->SetAnimRate(-1.0f);
    Ticks(actor, 7);
    EXPECT_EQ(actor->GetAnimTime(), 0.0f);
}

// Time 7.5 on a length of 5 wraps to 2.5. The tree drops the fraction and shows 2.
TEST_F(ActorWidgetTest, ALoopingFigureWrapsByTheLengthAndTheTreeKeepsWholeFrames) {
    for (ActorWidget* w : {actor, static_cast<ActorWidget*>(tree)}) {
        w->mbLoopAnim = true;
        w->GetActor()->SetChannelTime(0, 7.5f);
    }
    // The wrap happens while drawing, so the figure must be rendered before its time is read.
    root->Render(dc, GUI_RENDER_LAYOUT);
    EXPECT_EQ(actor->GetAnimTime(), 2.5f);
    // Only channel 0 was given a time, so this shows that drawing passes the wrapped time on to
    // the other channels.
    EXPECT_EQ(actor->GetActor()->GetChannelTime(2), 2.5f);
    EXPECT_EQ(tree->GetAnimTime(), 2.0f);

    // Backwards from past the end: the last whole frame, the rate turned round.
    tree->SetAnimTime(6.7f);
    tree->SetAnimRate(1.0f);
    // A length with a fraction tells cutting to the last whole frame, 5, from merely stopping at
    // the end, 5.6.
    tree->GetActor()->GetChannel(0)->length = 5.6f;
    tree->ReverseAnimation();
    EXPECT_EQ(tree->GetAnimTime(), 5.0f);
    EXPECT_EQ(tree->GetActor()->GetChannelTime(0), 5.0f);
    EXPECT_EQ(tree->GetAnimRate(), -1.0f);
}

// Each of the two widgets still sends its opening and closing command, 6 and then 5, in matching
// pairs with nothing between them.
TEST_F(ActorWidgetTest, WithoutAFigureOnlyTheBracketRuns) {
    actor->FreeActor();
    tree->FreeActor();
    EXPECT_EQ(tree->GetActorName().GetAnsi(), std::string("EventTree2"));
    root->Render(dc, GUI_RENDER_LAYOUT);
    std::string commands;
    for (const std::string& call : dc->calls)
        if (call.rfind("Command", 0) == 0) commands += call + " | ";
    EXPECT_EQ(commands, "Command 6 0 0 | Command 5 0 0 | Command 6 0 0 | Command 5 0 0 | ");
}

// Covers the three name tables first and then the lookup in a real bank, with and without the
// parts a swap needs.
TEST_F(ActorWidgetTest, NodesShowTheirRaceTypeOrMedalFromTheBank) {
    struct Case {
        int node;
        const char* texture;
    } textures[] = {{0, "0002"}, {1, "0003"}, {2, "0004"}, {3, "0005"}, {4, "0008"},
                    {5, "0006"}, {6, "0009"}, {7, "0007"}, {8, "0010"}, {12, "0014"}};
    for (const Case& c : textures) {
        char name[8];
        TreeWidget::NodeTextureName(c.node, name);
        EXPECT_STREQ(name, c.texture) << c.node;
    }
    // Includes 14 and -1, which no case names, to hold the default prefix.
    struct Prefix {
        int raceType;
        const char* prefix;
    } prefixes[] = {{0, "fre"}, {5, "fre"}, {1, "knk"}, {2, "chm"}, {3, "tim"}, {7, "ptp"}, {10, "cop"},
                    {9, "cap"}, {13, "fox"}, {14, "ptp"}, {-1, "ptp"}};
    for (const Prefix& p : prefixes) EXPECT_STREQ(TreeWidget::RaceTypePrefix(p.raceType), p.prefix) << p.raceType;
    EXPECT_STREQ(TreeWidget::MedalShape(3), "brnz");
    EXPECT_STREQ(TreeWidget::MedalShape(4), "silv");
    EXPECT_STREQ(TreeWidget::MedalShape(5), "gold");
    EXPECT_EQ(TreeWidget::MedalShape(2), nullptr);

    // The demo bank has every shape; without the tree's model nothing is swapped.
    datakit::GuiArtBank bank;
    std::string error;
    ASSERT_TRUE(datakit::TreeNodeBank(&bank, &error)) << error;
    // SetBank takes ownership and frees the block, so it must come from the game's allocator and
    // not be the vector's own memory.
    void* copy = MEM_alloc("node bank", uint32_t(bank.bank.size()), CLASS_UI);
    std::copy(bank.bank.begin(), bank.bank.end(), static_cast<uint8_t*>(copy));
    tree->SetBank(copy);
    // The swap fails for lack of a model, but the looked-up shape is still recorded, which lets
    // the names be checked without one.
    EXPECT_FALSE(tree->SetNodeRaceType(0, 5, 0)) << "no model";
    EXPECT_EQ(tree->GetLastShape(), SHAPE_locate(copy, "freU"));
    EXPECT_NE(tree->GetLastShape(), nullptr);
    // With the flag left out the open shape is meant, so the name ends in "L".
    tree->SetNodeRaceType(0, 14);
    EXPECT_EQ(tree->GetLastShape(), SHAPE_locate(copy, "ptpL"));
    EXPECT_FALSE(tree->SetNodeMedal(1, 5));
    EXPECT_EQ(tree->GetLastShape(), SHAPE_locate(copy, "gold"));
    EXPECT_FALSE(tree->SetNodeMedal(1, 6));
    // Frees the copy, so neither it nor a shape found in it may be used from here on.
    tree->SetBank(nullptr);
    EXPECT_FALSE(tree->SetNodeRaceType(0, 5)) << "no bank";
}

// The tree's model takes the bank's shapes into its node textures, which needs every shape of
// the demo bank to carry the room for a texture's own block; a refused swap changes nothing.
TEST_F(ActorWidgetTest, TheNodeBanksShapesCanBecomeTheModelsTextures) {
    datakit::GuiArtBank bank;
    std::string error;
    ASSERT_TRUE(datakit::TreeNodeBank(&bank, &error)) << error;
    void* copy = MEM_alloc("node bank", uint32_t(bank.bank.size()), CLASS_UI);
    std::copy(bank.bank.begin(), bank.bank.end(), static_cast<uint8_t*>(copy));
    for (const char* name : {"freL", "freU", "ptpL", "foxU", "brnz", "silv", "gold"}) {
        SHAPE* shape = SHAPE_locate(copy, name);
        ASSERT_NE(shape, nullptr) << name;
        // Only a shape with this block can take a texture's own data, so it is checked before any
        // swap is tried.
        EXPECT_NE(SHAPE_stampack(shape), nullptr) << name << " has no room for its texture block";
    }
    tree->SetBank(copy);
    // The bindings and the model are locals that the tree only points to, so they must stay alive
    // while it holds them.
    uint32_t bindings[] = {0};
    Vexl::Model model;
    model.mpName = "EventTree2";
    model.mpTextureBindings = bindings;
    tree->SetModel(&model);
    EXPECT_TRUE(tree->SetNodeRaceType(0, 14, 0));
    EXPECT_EQ(tree->GetLastShape(), SHAPE_locate(copy, "ptpU"));
    EXPECT_TRUE(tree->SetNodeMedal(4, 4));
    EXPECT_FALSE(tree->SetNodeMedal(4, 6));
    // The model dies with this test but the tree lives until TearDown, so the pointer is taken
    // back first.
    tree->SetModel(nullptr);
}

// A pitched widget shows the figure in its whole orientation: the spin no longer turns it.
TEST_F(ActorWidgetTest, APitchedWidgetDoesNotSpinItsFigure) {
    const float ahead[3] = {1.0f, 0.0f, 0.0f};
    for (float pitch : {0.0f, 12.0f}) {
        MapFile file;
        file.values["VexlWidget.mAngularVelocity"] = "[0, 3600, 0]";
        file.values["VexlWidget.mRotates"] = "1";
        // Calls the VexlWidget version by name, so the spin settings are read without running the
        // actor widget's own loading.
        actor->VexlWidget::LoadMembers(&file);
        actor->mPitch = pitch;
        actor->GetActor()->SetDirection(ahead);
        Ticks(actor, 10);
        // Makes sure the spin did build up. Otherwise the pitched case would pass merely because
        // there was no angle to apply.
        ASSERT_NE(actor->GetSpinAngle(), 0.0f);
        actor->OnDraw(dc);
        float facing[3];
        actor->GetActor()->GetDirection(facing);
        if (pitch == 0.0f)
            EXPECT_LT(facing[0], 0.9999f) << "the spin turns an upright figure";
        else
            EXPECT_FLOAT_EQ(facing[0], 1.0f) << "pitch " << pitch;
    }
}

// The modal zoom run on anything but a tree widget ends at once with 7.
TEST_F(ActorWidgetTest, TheZoomOfAnotherObjectAnswersSeven) {
    GWidget* other = new GWidget(root);
    other->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    root->Begin();
    // RunModal hands back the code given to Exit, so the 7 shows that the start function refused
    // the object and did not wait.
    EXPECT_EQ(other->RunModal(&TreeWidget::ZoomInStart), uint32_t(TreeWidget::kZoomNotATree));
    EXPECT_EQ(other->RunModal(&TreeWidget::ZoomOutStart), uint32_t(TreeWidget::kZoomNotATree));
}

// The node's bone: scale 1, no turn, translation t; the pose is rebuilt every frame.
VexlAnim::SQT Bone(float tx, float ty, float tz) {
    VexlAnim::SQT bone{};
    bone.mScale[0] = bone.mScale[1] = bone.mScale[2] = 1.0f;
    bone.mComp = 1.0f;
    // The fourth component is the quaternion's w, so this is the identity rotation.
    bone.mRot[3] = 1.0f;
    bone.mTrans[0] = tx;
    bone.mTrans[1] = ty;
    bone.mTrans[2] = tz;
    bone.mOne = 1.0f;
    return bone;
}

// Follows a whole zoom out of the rest pose and back, with d = 10 - 2 = 8 spread over 30 steps.
TEST_F(ActorWidgetTest, AZoomBringsTheNodeForwardInStepsAndTakesItBack) {
    tree->mPosition = GVector(0.0f, 0.0f, 10.0f);
    tree->mZoomStopPoint = 2.0f;  // d = 8
    tree->mZoomStep = 30.0f;
    // Choosing the node also sets the turn to 0, which the exact turn expected below depends on.
    tree->SetSelectedNode(3);
    tree->SetZoomIn(true);
    const VexlAnim::SQT rest = Bone(0.5f, 0.2f, 0.8f);

    VexlAnim::SQT bone = rest;
    tree->UpdateNodeZoom(&bone);
    EXPECT_FLOAT_EQ(tree->GetZoomTarget()[2], 8.0f / 30.0f);
    // Every frame turns by 4, and a zooming one by 540 / 30 = 18 more, which makes 22.
    EXPECT_FLOAT_EQ(tree->GetTurn(), 4.0f + 18.0f);
    // What goes back into the pose: the moved bone turned about the vertical by the turn.
    const float moved[3] = {0.5f - (0.65f / 30.0f), 0.2f - (0.2f / 30.0f), 0.8f + 8.0f / 30.0f};
    D3DXMATRIX sqt;
    Vexl::Matrix::FromSQT(&sqt, rest.mScale, rest.mRot, moved);
    Vexl::Transform want;
    want.BuildMatrix(reinterpret_cast<const float*>(&sqt));
    Vexl::Transform turn;
    turn.BuildRotate(22.0f, 0.0f, 1.0f, 0.0f);
    want.PreMult(turn);
    float quat[4], trans[4];
    want.ExtractQuatTrans(quat, trans);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(bone.mRot[i], quat[i]) << i;
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(bone.mTrans[i], trans[i]) << i;

    int frames = 1;
    // The limit of 100 makes a zoom that never finishes fail the test rather than hang it.
    while (!tree->IsZoomFinished() && frames < 100) {
        // The update writes the moved pose back into the bone, so each frame must begin from the
        // rest pose, as it does in the game.
        bone = rest;
        tree->UpdateNodeZoom(&bone);
        ++frames;
    }
    // After 29 steps the offset is about 7.73, short of the 7.9 that ends the zoom; the 30th
    // brings it to 8.
    EXPECT_EQ(frames, 30);
    EXPECT_NEAR(tree->GetZoomTarget()[2], 8.0f, 0.1f);
    EXPECT_EQ(tree->GetTurn(), 180.0f);
    EXPECT_FLOAT_EQ(tree->GetZoomTarget()[0], 0.65f);

    tree->SetZoomIn(false);
    // ZoomOutStart is not used here, so the finished flag from the way in must be cleared by hand
    // or the loop would not start.
    tree->SetZoomFinished(false);
    frames = 0;
    while (!tree->IsZoomFinished() && frames < 100) {
        bone = rest;
        tree->UpdateNodeZoom(&bone);
        ++frames;
    }
    // No exact count is given for the way back. It runs longer than 30 frames, because x returns
    // in smaller steps than it went out.
    EXPECT_LT(frames, 100);
    EXPECT_EQ(tree->GetZoomTarget()[2], 0.8f) << "back to t.z";
    EXPECT_LE(tree->GetZoomTarget()[0], 0.0f);

    // A layout without a step zooms in whole units rather than divide by zero, and a node
    // without a bone finishes at once.
    tree->mZoomStep = 0.0f;
    tree->SetZoomIn(true);
    bone = rest;
    tree->UpdateNodeZoom(&bone);
    EXPECT_TRUE(std::isfinite(tree->GetTurn()));
    EXPECT_FLOAT_EQ(tree->GetZoomTarget()[2], 8.0f) << "one step of d";
    // Cleared first, so the flag seen afterwards can only come from the call with the null bone.
    tree->SetZoomFinished(false);
    tree->UpdateNodeZoom(nullptr);
    EXPECT_TRUE(tree->IsZoomFinished());
}

// Five ticks bring the time to the end, 5. Closing starts from there, and three ticks later 2
// frames are left.
TEST_F(ActorWidgetTest, TheTreeClosesByPlayingItsOpeningBackwards) {
    tree->SetAnimRate(1.0f);
    Ticks(tree, 5);
    tree->BeginExit();
    EXPECT_EQ(tree->GetAnimRate(), -1.0f);
    EXPECT_EQ(tree->GetExitValue(), 5.0f);
    Ticks(tree, 3);
    EXPECT_EQ(tree->GetExitValue(), 2.0f);
    tree->BeginExit();
    EXPECT_EQ(tree->GetAnimRate(), -1.0f) << "a second call keeps it closing";
    // At rate 0 there is no sign to turn round, so the closing has to choose -1 itself.
    tree->SetAnimRate(0.0f);
    tree->BeginExit();
    EXPECT_EQ(tree->GetAnimRate(), -1.0f) << "a tree standing still closes too";
    tree->FreeActor();
    EXPECT_EQ(tree->GetExitValue(), 0.0f) << "nothing to close";
}

// The focus sits on a third widget, so finding it there after the run shows that it was given
// back, not left with the tree.
TEST_F(ActorWidgetTest, TheModalZoomAnswersTwoAndGivesTheFocusBack) {
    actor->FreeActor();
    tree->FreeActor();  // no figure: the zoom ends at once
    GWidget* other = new GWidget(root);
    other->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    other->SetFocus();
    ASSERT_TRUE(other->HasFocus());
    tree->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
    root->Begin();
    EXPECT_EQ(tree->ZoomIn(), uint32_t(TreeWidget::kZoomDone));
    // The direction outlasts the modal run: the tree counts as zoomed in until a zoom out is
    // started.
    EXPECT_TRUE(tree->IsZoomingIn());
    EXPECT_TRUE(other->HasFocus());
    EXPECT_EQ(tree->ZoomOut(), uint32_t(TreeWidget::kZoomDone));
    EXPECT_FALSE(tree->IsZoomingIn());
}

}  // namespace treewidget_test
