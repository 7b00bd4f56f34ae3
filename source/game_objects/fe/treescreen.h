// The career modes' menu: the career's 33 events as nodes of a 3-D tree, moved between with the
// direction keys or by focusing a node's button ("bt_00".."bt_32"), the selected event's title
// in "<TREE_DATA>", and the event dialog that sets up the event's race.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gdialog.h"
#include "source/game_objects/fe/feclass.h"
#include "source/game_objects/fe/treenodeinfo.h"

class GText;
class PlayerSetup;
class TreeWidget;

class TreeScreen : public GInterface {
public:
    FE_DECLARE_CLASS(TreeScreen, GInterface)
    enum { kMaxRaceTypeNames = 14 };
    // How a node shows: locked, open, or its medal (TreeNodeInfo::kBronze .. kGold).
    enum { kLookLocked = 0, kLookOpen = 1 };

    explicit TreeScreen(GUI* parent = nullptr);
    ~TreeScreen() override;

    void OnBegin() override;
    void OnInitialUpdate() override;
    bool OnExit(uint32_t code, GUI* requester) override;
    bool OnKeyDown(int key, uint32_t modifiers) override;
    void OnNotify(GUI* child, int id, int p1, int p2) override;

    // Reads the career's tree file ("Zelmora" or "Championship"), merges the player's progress,
    // opens what the medals won open and gives every node its look.
    void ReadTree(const char* career);
    // The events of a tree file into the 33 nodes, up to the first section that is no event.
    static void ReadTreeFile(const char* fileName, TreeNodeInfo* nodes);
    void SelectionChanged();
    // Direction 0 up, 1 right, 2 down, 3 left; whether the selection moved.
    bool Navigate(int direction);
    void OpenEvent();
    void ShowNodeButton(bool show);
    GUI* GetNodeButton(int node);

    TreeNodeInfo* GetNode(int node) { return node >= 0 && node < TreeNodeInfo::kNumNodes ? &m_nodes[node] : nullptr; }
    int GetSelected() const { return m_selected; }
    int GetNodeLook(int node) const { return node >= 0 && node < TreeNodeInfo::kNumNodes ? m_looks[node] : -1; }
    // The display name of a race type from "lists.ini"; 0 for types without one.
    int GetRaceTypeName(int type) const { return type >= 0 && type < kMaxRaceTypeNames ? m_raceTypeNames[type] : 0; }

private:
    void ReadRaceTypeNames();
    PlayerSetup* Profile();
    void MergeProgress();
    void UnlockAndShow();
    void ShowTitle();
    void FocusNodeButton();
    int LastChoiceEntry() const;
    // The closing animation of the tree, run modally to its end.
    static void CloseTreeStart(GUI* object);

    int32_t m_raceTypeNames[kMaxRaceTypeNames] = {};
    int32_t m_raceType = 0;
    TreeWidget* m_tree = nullptr;
    GText* m_treeData = nullptr;
    PlayerSetup* m_Profile = nullptr;
    int32_t m_selected = 0;
    TreeNodeInfo* m_nodes = nullptr;
    int32_t m_looks[TreeNodeInfo::kNumNodes] = {};
};

// The event dialog: the event's race type, status, objective and rewards; accepting an open
// event sets up its race and queues the next screen.
class TreeEventDlg : public GDialog {
public:
    FE_DECLARE_CLASS(TreeEventDlg, GDialog)
    explicit TreeEventDlg(GUI* parent = nullptr) : GDialog(parent) {}

    // Shows the event and runs the dialog; true when it was accepted.
    bool Run(TreeNodeInfo* event, int index);
    // The dialog's texts for the event, as Run shows them.
    void SetEvent(TreeNodeInfo* event, int index) {
        m_event = event;
        m_index = index;
    }
    void FillTexts();
    // The event's race into the game set-up.
    void SetupRace();
    bool OnExit(uint32_t code, GUI* requester) override;

private:
    TreeNodeInfo* m_event = nullptr;
    int32_t m_index = 0;
};
