/*
 * Tests how an effect attaches to its parent and what it hears. Listener writes incoming audio
 * events into a string, so order, sender and first parameter are compared in one go. The cases
 * cover class and style answers, the parent's audio handle across Begin and End, an effect with no
 * parent, two effects under one parent, and records handed straight to EventProc.
 */
#include "libs/plexa/include/gui/gaudio.h"

#include <string>

#include "libs/plexa/source/guitest.h"

namespace gaudio_test {

// Writes each event it hears as "id<sender p1".
class Listener : public GAudioEffect {
public:
    explicit Listener(GUI* parent) : GAudioEffect(parent) {}
    const char* GetClassName() const override { return "Listener"; }
    void OnAudioEvent(GUI* source, int id, int p1, int) override {
        heard += std::to_string(id) + "<" + (source ? source->GetName().GetAnsi() : "?") + " " + std::to_string(p1) + ";";
    }
    // Reaches EventProc without a parent's report, so a test can choose the record itself.
    int Deliver(int id, int p1, int p2) { return EventProc(id, p1, p2); }
    std::string heard;
};

class GAudioTest : public GuiTest {};

TEST_F(GAudioTest, AnEffectIsInvisibleUnfocusableAndAnswersForItsClasses) {
    GUI parent;
    auto* effect = new Listener(&parent);
    EXPECT_TRUE(effect->HasStyle(GS_DISABLE | GS_HIDE, false));
    EXPECT_FALSE(effect->HasStyle(GS_TAB, true));
    EXPECT_TRUE(effect->IsKindOf("GAudioEffect"));
    EXPECT_TRUE(effect->IsKindOf("GAudio"));
    EXPECT_TRUE(effect->IsKindOf("GUI"));
    EXPECT_TRUE(effect->IsKindOfClass(&GAudio::ClassName));
    EXPECT_TRUE(effect->IsKindOfClass(&GAudioEffect::ClassName));
    EXPECT_FALSE(effect->IsKindOf("GWidget"));
}

TEST_F(GAudioTest, TheParentReportsEachEventToTheEffectThatBeganUnderIt) {
    GUI parent;
    parent.SetName("P");
    auto* effect = new Listener(&parent);
    parent.SendEvent(GEVENT_LAYOUT, 1, 0);
    EXPECT_EQ(effect->heard, "") << "not begun: not installed";
    parent.Begin();
    EXPECT_EQ(parent.GetAudioHandle(), effect->GetHandle());
    // Drops whatever was heard while beginning; the next check wants only the two events below.
    effect->heard.clear();
    parent.SendEvent(GEVENT_LAYOUT, 7, 0);
    parent.SendEvent(GEVENT_IDLE, 3, 0);
    // The layout event shows up as id 33 from P with p1 7.
    EXPECT_EQ(effect->heard, "33<P 7;") << "idle passes are not reported";

    // Silent objects never report, though their handle stays set.
    effect->heard.clear();
    parent.ModifyStyle(0, GS_SILENT);
    parent.SendEvent(GEVENT_LAYOUT, 7, 0);
    EXPECT_EQ(effect->heard, "");
    EXPECT_EQ(parent.GetAudioHandle(), effect->GetHandle());
    // The effect ends with its parent and takes its handle out again.
    parent.End();
    EXPECT_EQ(parent.GetAudioHandle(), 0u);
}

TEST_F(GAudioTest, WithoutAParentNothingIsInstalled) {
    Listener orphan(nullptr);
    orphan.Begin();
    orphan.SendEvent(GEVENT_LAYOUT, 1, 0);
    EXPECT_EQ(orphan.GetAudioHandle(), 0u);
    EXPECT_EQ(orphan.heard, "");
    orphan.End();
}

TEST_F(GAudioTest, EndingTheEarlierOfTwoEffectsLeavesTheLaterOneInstalled) {
    GUI parent;
    auto* first = new Listener(&parent);
    auto* second = new Listener(&parent);
    first->Begin();
    second->Begin();
    EXPECT_EQ(parent.GetAudioHandle(), second->GetHandle());
    // The slot holds the second handle by now, so the first effect's OnEnd must leave it alone.
    first->End();
    EXPECT_EQ(parent.GetAudioHandle(), second->GetHandle());
    second->End();
    EXPECT_EQ(parent.GetAudioHandle(), 0u);
}

TEST_F(GAudioTest, AMissingRecordIsAnsweredWithoutAnAudioEvent) {
    GUI parent;
    parent.SetName("P");
    auto* effect = new Listener(&parent);
    EXPECT_EQ(effect->Deliver(WEVENT_AUDIOEFFECT, 0, 0), 1);
    EXPECT_EQ(effect->heard, "");
    GAudioEventRecord record = {&parent, BEVENT_PRESSED, 5, 0};
    EXPECT_EQ(effect->Deliver(WEVENT_AUDIOEFFECT, int(reinterpret_cast<uintptr_t>(&record)), 0), 1);
    // The record's own fields are reported: id 43, sender P and p1 5, not the p1 and p2 of the
    // carrying event.
    EXPECT_EQ(effect->heard, "43<P 5;");
}

}  // namespace gaudio_test
