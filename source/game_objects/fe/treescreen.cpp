// Runs the career tree screen: it loads a career's events from an ini file, lays the player's
// stored progress over them, opens the nodes that medals have earned and lets the player move
// between node buttons and enter an event. ReadTree keeps that order, because the unlock pass
// works on the merged states. The selected node, m_selected, is the state most methods share;
// arrow keys and focus events both change it and then call SelectionChanged, which passes it to
// the game rules, the title, the tree widget and the profile. Leaving goes through OnExit, which
// lets the widget finish its exit before the base class closes the screen.
#define GUI_SOURCE "source\\game_objects\\fe\\treescreen"
#include "source/game_objects/fe/treescreen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/tarn/file.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "source/game_objects/cameras/camera.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/treewidget.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"

namespace {

enum { kFrontEndFolder = 9, kTextSize = 80 };
enum { KEY_ENTER = 0x1C, KEY_HOME = 0xC7, KEY_UP = 0xC8, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD, KEY_DOWN = 0xD0 };
enum { kSoundMove = 32, kSoundZelmora = 27, kSoundChampionship = 26 };

// The tree files number race types their own way; -1 marks numbers no race type has.
const int kFileRaceTypes[] = {0, -1, 1, 2, 3, -1, 7, -1, 9, 10, -1, 12, 5, 8, -1, 11, -1, -1};
// Taken from the array itself, so the bounds check in MapFileRaceType follows when entries are
// added. With 18 entries the valid file numbers are 0..17.
const int kFileRaceTypeCount = int(sizeof(kFileRaceTypes) / sizeof(kFileRaceTypes[0]));

// File number 6 gives race type 7 and 12 gives 5; 1 is marked as unused and 18 is past the table,
// so both give -1.
int MapFileRaceType(int value) {
    return value >= 0 && value < kFileRaceTypeCount ? kFileRaceTypes[value] : -1;
}

bool IsNode(int node) { return node >= 0 && node < TreeNodeInfo::kNumNodes; }

// Unlike IsNode, which rejects a bad number, this pulls it to the nearest node: -1 becomes 0 and
// 40 becomes 32.
int ClampNode(int node) { return node < 0 ? 0 : node > TreeNodeInfo::kLastNode ? TreeNodeInfo::kLastNode : node; }

// The tree stands close to the camera; the game's view reaches far.
const float kTreeFarClip = 38.0f;
const float kGameFarClip = 10000.0f;
const float kNearClip = 1.0f;
const float kExitDoneValue = 2.0f;

// Works on the first director's active camera and does nothing if either is missing. OnBegin sets
// the short range and the destructor the long one; the two calls belong together.
void SetViewClip(float farClip) {
    camera* view = gCameraDirectors[0] ? gCameraDirectors[0]->GetActiveCamera() : nullptr;
    if (!view) return;
    view->SetFarClip(farClip);
    view->SetNearClip(kNearClip);
}

// One event section of a tree file.
class EventSection {
public:
    // Builds section names such as "event0" or "event32". The ini is kept by reference, so it must
    // outlive the section.
    EventSection(const IniLoadFile& ini, int index) : mIni(ini) { std::snprintf(mName, sizeof mName, "event%d", index); }
    bool Int(const char* key, int32_t* value) const { return mIni.GetInt(mName, key, value); }
    // The pattern is used as the printf format, so it must hold exactly one %d: "m_raceTime[%d]"
    // with index 2 asks for "m_raceTime[2]".
    bool IntAt(const char* pattern, int index, int32_t* value) const {
        char key[48];
        std::snprintf(key, sizeof key, pattern, index);
        return Int(key, value);
    }
    // Relies on GetInt leaving the value alone when the key is missing, so that the fallback
    // survives.
    int IntOr(const char* key, int fallback) const {
        int32_t value = fallback;
        Int(key, &value);
        return value;
    }
    // Strings are cut to 79 characters; empty when absent.
    void Text(const char* key, char* out) const {
        // Emptied first, so the caller gets a valid string even if GetString writes nothing. The
        // buffer must hold kTextSize bytes.
        out[0] = '\0';
        mIni.GetString(mName, key, out, kTextSize);
    }
    void TextAt(const char* pattern, int index, char* out) const {
        char key[48];
        std::snprintf(key, sizeof key, pattern, index);
        Text(key, out);
    }
    const char* Name() const { return mName; }

private:
    const IniLoadFile& mIni;
    char mName[24];
};

// An empty or null name gives -1, which ShowTitle takes as "no title of its own".
int TextIdOf(const char* name) {
    int id = -1;
    if (name && *name) TextSys_IdFromName(name, &id);
    return id;
}

VehicleId* Vehicles() {
    VehicleManager* manager = vehicleManager();
    return manager ? manager->GetVehicleIdTable() : nullptr;
}

int VehicleIdOf(const char* name) {
    VehicleId* vehicles = Vehicles();
    return vehicles ? vehicles->GetIdByName(name) : -1;
}

// A list count from the file, cut to what the record holds.
int ListCount(const EventSection& section, const char* key, int most) {
    // A missing count reads as 0, so the list is empty.
    const int count = section.IntOr(key, 0);
    if (count > most) {
        DEBUGPRINTF("%s of %s is %d; only the first %d are read\n", key, section.Name(), count, most);
        return most;
    }
    return count < 0 ? 0 : count;
}

// A branch entry is text: a node number, optionally with the word bronze. "12 bronze" makes 12
// both the branch and the node a bronze medal opens; if both branches carry the word, the second
// wins.
void ReadBranches(const EventSection& section, TreeNodeInfo* node) {
    for (int b = 0; b < 2; ++b) {
        char text[kTextSize];
        section.TextAt("m_BranchNodes[%d]", b, text);
        // Empty text and negative numbers such as "-1" fail this test, so the branch keeps its
        // former value, 0 on a new node.
        if (text[0] < '0' || text[0] > '9') continue;
        const int branch = std::atoi(text);
        node->SetBranchNode(branch, b);
        if (std::strstr(text, "bronze")) node->SetBronzeNode(branch);
    }
}

// Stores only the keys that are present. A missing threshold keeps the constructor's -1, no
// criterion, and a missing reward stays 0.
void ReadThresholds(const EventSection& section, TreeNodeInfo* node) {
    for (int k = 0; k < TreeNodeInfo::kNumMedals; ++k) {
        int32_t value;
        if (section.IntAt("m_raceTime[%d]", k, &value)) node->SetRaceTime(value, k);
        if (section.IntAt("m_lapTime[%d]", k, &value)) node->SetLapTime(value, k);
        if (section.IntAt("m_racePlace[%d]", k, &value)) node->SetRacePlace(value, k);
        if (section.IntAt("m_tournPlace[%d]", k, &value)) node->SetTournPlace(value, k);
        if (section.IntAt("m_tournPoints[%d]", k, &value)) node->SetTournPoints(value, k);
        if (section.IntAt("m_NumArrests[%d]", k, &value)) node->SetNumArrests(value, k);
        if (section.IntAt("m_reward[%d]", k, &value)) node->SetReward(value, k);
    }
}

// A missing key counts as file number 0, which maps to race type 0. A number without a race type,
// such as 7, is reported and then stored as 0, so -1 never reaches the node.
void ReadRaceType(const EventSection& section, int index, TreeNodeInfo* node) {
    const int value = section.IntOr("m_raceType", 0);
    const int newVal = MapFileRaceType(value);
    SSASSERT(newVal != -1, "Bad value m_raceType=%d in node %d found", value, index);
    node->SetRaceType(newVal == -1 ? 0 : newVal);
}

void ReadCarList(const EventSection& section, const char* countKey, const char* pattern, TreeNodeInfo* node,
                 bool opponents) {
    const int count = ListCount(section, countKey, TreeNodeInfo::kMaxCars);
    if (opponents)
        node->SetNumOppCarList(count);
    else
        node->SetNumAvailableCars(count);
    // The file lists cars by name. A name that can't be resolved still takes its slot, so entry k
    // of the list matches entry k of the file.
    for (int k = 0; k < count; ++k) {
        char name[kTextSize];
        section.TextAt(pattern, k, name);
        const int id = VehicleIdOf(name);
        if (opponents)
            node->SetOppCar(k, id);
        else
            node->SetAvailableCar(k, id);
    }
}

void ReadRaces(const EventSection& section, TreeNodeInfo* node) {
    const int races = ListCount(section, "m_numRaces", TreeNodeInfo::kMaxRaces);
    node->SetNumRaces(races);
    // The races are numbered from 1 in the file.
    for (int r = 0; r < races; ++r) {
        // Not null here, because ListCount has cut the count to the 8 races the node holds.
        TourneyRaceInfo* race = node->GetRace(r);
        // Each race carries the event's total, not its own number.
        race->mRaces = races;
        // Zeroed before reading, so a key missing from the file gives 0 and not an old value. For
        // the first race, slot 0, the keys end in [1].
        race->mTrack = 0;
        race->mDirection = 0;
        race->mLaps = 0;
        race->mCops = 0;
        section.IntAt("m_trackID[%d]", r + 1, &race->mTrack);
        section.IntAt("m_direction[%d]", r + 1, &race->mDirection);
        section.IntAt("m_numLaps[%d]", r + 1, &race->mLaps);
        section.IntAt("m_cops[%d]", r + 1, &race->mCops);
    }
}

// False when the section is no event: the file ends there.
bool ReadEvent(const IniLoadFile& ini, int index, TreeNodeInfo* node) {
    const EventSection section(ini, index);
    int32_t trunk;
    // The trunk key doubles as the sign that the section exists. It is tested before anything is
    // written, so a missing section leaves the node untouched.
    if (!section.Int("m_TrunkNode", &trunk)) return false;
    node->SetTrunkNode(trunk);
    // Must come before ReadBranches, which sets the bronze node if a branch is marked.
    node->SetBronzeNode(-1);
    ReadBranches(section, node);
    for (int d = 0; d < TreeNodeInfo::kNumDirections; ++d) {
        // A missing direction leads to node 0. To block a direction the file names the event's own
        // node, which Navigate refuses.
        int32_t nav = 0;
        section.IntAt("m_NavNode[%d]", d, &nav);
        node->SetNavNode(ClampNode(nav), d);
    }
    char text[kTextSize];
    section.Text("m_Objective", text);
    node->SetObjective(TextIdOf(text));
    section.Text("m_eventTitle", text);
    node->SetEventTitle(TextIdOf(text));
    node->SetTimeLimit(section.IntOr("m_timeLimit", 0));
    ReadRaceType(section, index, node);
    node->SetOppSkill(section.IntOr("m_OppSkill", 0));
    node->SetNumOpps(section.IntOr("m_numOpps", 0));
    node->SetOppCarClass(section.IntOr("m_OppCarClass", 0));
    ReadCarList(section, "m_NumOppCarList", "m_OppCarList[%d]", node, true);
    ReadThresholds(section, node);
    node->SetCopIntensity(section.IntOr("m_CopIntensity", 0));
    node->SetNumRoadBlock(section.IntOr("m_numRoadBlock", 0));
    node->SetNumCopter(section.IntOr("m_numCopter", 0));
    node->SetNumBackUp(section.IntOr("m_numBackUp", 0));
    ReadCarList(section, "m_NumAvailableCars", "m_AvailableCarList[%d]", node, false);
    node->SetTraffic(section.IntOr("m_traffic", 0));
    ReadRaces(section, node);
    return true;
}

// Changes locked nodes only, so an event already won keeps its medal when another node opens it
// again.
void OpenIfLocked(TreeNodeInfo* nodes, int node) {
    // The numbers come from the file: a node outside the tree opens nothing.
    if (IsNode(node) && nodes[node].IsLocked()) nodes[node].SetState(TreeNodeInfo::kUnlocked);
}

}  // namespace

TreeNodeInfo::TreeNodeInfo() {
    for (int32_t& threshold : m_objectives) threshold = -1;
}

// ---- construction --------------------------------------------------------------------------

TreeScreen::TreeScreen(GUI* parent) : GInterface(parent) {
    ReadRaceTypeNames();
    // Owned by the screen and freed in the destructor. The constructor runs for all 33 nodes, so
    // those the file doesn't describe are locked events without criteria.
    m_nodes = new ("tree node info", CLASS_UI) TreeNodeInfo[TreeNodeInfo::kNumNodes];
    if (GameRules* rules = gameRules()) rules->SetData(kNumPlayers, 1);
}

TreeScreen::~TreeScreen() {
    delete[] m_nodes;
    // Undoes the short range set in OnBegin; otherwise the view would stay cut off at 38 units
    // after the screen is gone.
    SetViewClip(kGameFarClip);
}

// Name i of the list comes from key i of the section, so the order of the keys matters. An empty
// name gets id 0 but keeps its slot, so the names after it don't shift.
void TreeScreen::ReadRaceTypeNames() {
    const std::vector<ListsIniKey> keys = ListsIni_ReadSection(GUIStr("<RACE_TYPE>"));
    const int keyCount = int(keys.size());
    const int nMaxReads = kMaxRaceTypeNames;
    SSASSERT(keyCount <= nMaxReads, "attempted to read too many display strings");
    // The loop checks the limit as well as the assertion, so a list that is too long can't write
    // past the array.
    for (int i = 0; i < keyCount && i < nMaxReads; ++i) {
        const char* name = keys[size_t(i)].name.GetAnsi();
        int id = 0;
        if (name && *name) TextSys_IdFromName(name, &id);
        m_raceTypeNames[i] = id;
    }
}

// Looked up on first use and kept; while there is none, each call tries again. Callers must allow
// for null.
PlayerSetup* TreeScreen::Profile() {
    if (!m_Profile)
        if (GameRules* rules = gameRules()) m_Profile = rules->GetPlayerSetup(0);
    return m_Profile;
}

// ---- the tree file -------------------------------------------------------------------------

void TreeScreen::ReadTree(const char* career) {
    char fileName[PathSystem::kPathSize];
    PathSystem* paths = systemManager() ? systemManager()->GetPathSystem() : nullptr;
    const int length =
        std::snprintf(fileName, sizeof fileName, "%s%s.ini", paths ? paths->GetPath(kFrontEndFolder) : "", career);
    DEBUGPRINTF("opening file %s\n", fileName);
    // snprintf returns the length it needed, so a length of at least the buffer size means the
    // path was cut. A cut path or a missing file ends here, before any progress is merged, and the
    // nodes stay as they were.
    if (length >= int(sizeof fileName) || !FILE_exists(fileName)) return;
    ReadTreeFile(fileName, m_nodes);
    DEBUGPRINTF("closing profilefile\n");
    MergeProgress();
    // Gives a new player a place to start. It has to follow MergeProgress, which would overwrite
    // it with a stored locked state, and precede UnlockAndShow, which shows the node.
    if (m_nodes[0].IsLocked()) m_nodes[0].SetState(TreeNodeInfo::kUnlocked);
    UnlockAndShow();
}

void TreeScreen::ReadTreeFile(const char* fileName, TreeNodeInfo* nodes) {
    IniLoadFile ini(fileName);
    // Stops at the first missing event, so the numbering must have no gaps: without event20, nodes
    // 20..32 keep their defaults even if event21 exists.
    for (int i = 0; i < TreeNodeInfo::kNumNodes; ++i)
        if (!ReadEvent(ini, i, &nodes[i])) break;
}

void TreeScreen::MergeProgress() {
    GameRules* rules = gameRules();
    PlayerSetup* profile = Profile();
    const int mode = rules ? rules->GetGameMode() : 0;
    if (mode != kZelmoraCareer && mode != kChampionshipChallenge) {
        SSASSERT(false, "bad race mode");
        return;
    }
    for (int i = 0; i < TreeNodeInfo::kNumNodes; ++i) {
        // Without a profile or a stored record the node keeps its state.
        if (CareerEvent* stored = profile ? profile->GetCareerEvent(mode, i) : nullptr) m_nodes[i].SetState(stored->mStatus);
        // The Championship is raced without cops.
        if (mode == kChampionshipChallenge) m_nodes[i].SetCops(false);
    }
}

// In index order: a node opened by an earlier node shows open when its turn comes; one opened
// by a later node keeps its locked look for this visit but can be entered.
void TreeScreen::UnlockAndShow() {
    for (int i = 0; i < TreeNodeInfo::kNumNodes; ++i) {
        TreeNodeInfo& node = m_nodes[i];
        const int state = node.GetState();
        if (state == TreeNodeInfo::kLocked || state == 1 || state == 2) {
            m_looks[i] = state == TreeNodeInfo::kLocked ? kLookLocked : kLookOpen;
            // The locked look for a locked event, the open look otherwise.
            if (m_tree) m_tree->SetNodeRaceType(i, node.GetRaceType(), state == TreeNodeInfo::kLocked ? 1 : 0);
            continue;
        }
        // The state comes from the profile and may hold any number; one outside 0..5 gets no look
        // and opens nothing.
        if (state < TreeNodeInfo::kBronze || state > TreeNodeInfo::kGold) continue;
        // Medal states 3..5 are used directly as look values.
        m_looks[i] = state;
        if (m_tree) m_tree->SetNodeMedal(i, state);
        if (state == TreeNodeInfo::kBronze) {
            if (node.GetBronzeNode() != -1) OpenIfLocked(m_nodes, node.GetBronzeNode());
        } else {
            // Silver and gold open both branches. If node 3 has gold and branches 5 and 2, node 5
            // is still to come and shows open, while node 2 has already been given its locked
            // look.
            OpenIfLocked(m_nodes, node.GetBranchNode(0));
            OpenIfLocked(m_nodes, node.GetBranchNode(1));
        }
    }
}

// ---- the screen ----------------------------------------------------------------------------

int TreeScreen::LastChoiceEntry() const {
    // Picks the profile entry that remembers the last node, one per career. OnInitialUpdate reads
    // and SelectionChanged writes through it, so the two careers don't overwrite each other's
    // place.
    GameRules* rules = gameRules();
    return rules && rules->GetGameMode() == kZelmoraCareer ? 7 : 6;
}

void TreeScreen::OnBegin() {
    GInterface::OnBegin();
    GameRules* rules = gameRules();
    if (rules) rules->SetTreeEvent(m_selected);
    m_Profile = rules ? rules->GetPlayerSetup(0) : nullptr;
    SSASSERT(m_Profile != NULL, "unable to load required profile");
    // May end up null if the layout has no such child, so later uses of m_tree and m_treeData test
    // for it.
    m_tree = static_cast<TreeWidget*>(GUI_DynamicCast(&TreeWidget::ClassName, FindChild("<TREE>")));
    if (m_tree) m_tree->SetSelectedNode(m_selected);
    m_treeData = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, FindChild("<TREE_DATA>")));
    SetViewClip(kTreeFarClip);
}

void TreeScreen::OnInitialUpdate() {
    GameRules* rules = gameRules();
    const bool zelmora = rules && rules->GetGameMode() == kZelmoraCareer;
    ReadTree(zelmora ? "Zelmora" : "Championship");
    // A profile read from disk may remember any number.
    const int remembered = Profile() ? Profile()->GetLastChoice(LastChoiceEntry()) : 0;
    // Other methods index m_nodes with m_selected unchecked, so it must be a real node: a
    // remembered 33 or -1 falls back to 0.
    m_selected = IsNode(remembered) ? remembered : 0;
    AudioClc_PlayFESound(zelmora ? kSoundZelmora : kSoundChampionship, 90);

    FocusNodeButton();
    ShowNodeButton(true);
    // OnBegin passed on the selection before the profile's choice was read, so the rules and the
    // widget are told again.
    if (rules) rules->SetTreeEvent(m_selected);
    if (m_tree) m_tree->SetSelectedNode(m_selected);
    ShowTitle();

    PlayerSetup* profile = Profile();
    if (!profile) return;
    const bool pending = zelmora ? profile->IsZelmoraIntroPending() : profile->IsChampionshipIntroPending();
    if (!pending) return;
    // The flag is cleared before the box opens, so the introduction appears once per career and
    // profile.
    if (zelmora)
        profile->SetZelmoraIntroPending(false);
    else
        profile->SetChampionshipIntroPending(false);
    MsgBox intro(GUIStr(zelmora ? TextIds::kTxtZelmDescr : TextIds::kTxtChallDescr), GUIStr(),
                 MSGBOX_LARGE | MSGBOX_CONTINUE);
    intro.DoModal();
    if (GUI* first = GetNodeButton(0)) first->SetFocus();
}

void TreeScreen::ShowTitle() {
    if (!m_treeData) return;
    m_treeData->SetText(GUIStr());
    m_raceType = m_nodes[m_selected].GetRaceType();
    const int title = m_nodes[m_selected].GetEventTitle();
    // An event without its own title shows the name of its race type.
    m_treeData->SetText(GUIStr(title == -1 ? GetRaceTypeName(m_raceType) : title));
}

// The focus test also ends a loop: OnNotify answers a focus event with SelectionChanged, which
// calls this again. By then the button has the focus and nothing more happens.
void TreeScreen::FocusNodeButton() {
    GUI* button = GetNodeButton(m_selected);
    if (button && !button->HasFocus()) button->SetFocus();
}

// Expects m_selected to be set to a valid node already. The button is enabled first and given the
// focus last, and the choice goes to the profile at once, not when the screen closes.
void TreeScreen::SelectionChanged() {
    ShowNodeButton(true);
    GameRules* rules = gameRules();
    if (rules) rules->SetTreeEvent(m_selected);
    m_raceType = m_nodes[m_selected].GetRaceType();
    ShowTitle();
    if (m_tree) m_tree->SetSelectedNode(m_selected);
    if (PlayerSetup* profile = Profile()) profile->SetLastChoice(LastChoiceEntry(), m_selected);
    FocusNodeButton();
}

// Returns true only if the selection moved; OnKeyDown uses a false result to send the focus
// elsewhere.
bool TreeScreen::Navigate(int direction) {
    // The selection stays put while the tree is zoomed in on a node or still moving.
    if (m_tree && (m_tree->IsZoomed() || !m_tree->IsSettled())) return false;
    const int next = m_nodes[m_selected].GetNavNode(direction);
    if (next == m_selected || !IsNode(next)) return false;
    m_selected = next;
    SelectionChanged();
    return true;
}

// Buttons are found by name with a two-digit number, so node 7 is "bt_07". The result is null for
// a number outside the tree and must be tested.
GUI* TreeScreen::GetNodeButton(int node) {
    if (!IsNode(node)) return nullptr;
    char name[8];
    std::snprintf(name, sizeof name, "bt_%02d", node);
    return FindChild(name);
}

void TreeScreen::ShowNodeButton(bool show) {
    if (GUI* button = GetNodeButton(m_selected)) button->EnableAndShow(show);
}

bool TreeScreen::OnKeyDown(int key, uint32_t modifiers) {
    // The direction numbers must match the order of kUp, kRight, kDown and kLeft, because they
    // index the navigation nodes.
    static const struct {
        int key;
        int direction;
    } kArrows[] = {{KEY_UP, 0}, {KEY_RIGHT, 1}, {KEY_DOWN, 2}, {KEY_LEFT, 3}};
    if (key == KEY_HOME) {
        // Opens the event for this visit only; nothing is stored.
        if (m_nodes[m_selected].IsLocked()) m_nodes[m_selected].SetState(TreeNodeInfo::kUnlocked);
    } else if (key == KEY_ENTER && (modifiers & 0xFF) == 0) {
        OpenEvent();
    }
    for (const auto& arrow : kArrows) {
        if (key != arrow.key) continue;
        GUI* button = GetNodeButton(m_selected);
        // If the focus has gone to another control, the first arrow press just brings it back to
        // the selected node; the next one moves.
        if (button && !button->HasFocus()) {
            button->SetFocus();
            break;
        }
        // When no move is possible, up puts the focus on the last child and down on the first;
        // left and right do nothing.
        if (Navigate(arrow.direction))
            AudioClc_PlayFESound(kSoundMove, 127);
        else if (arrow.direction == 0)
            FocusLastChild();
        else if (arrow.direction == 2)
            FocusFirstChild();
    }
    // The base class sees the key even if it was handled above.
    return GInterface::OnKeyDown(key, modifiers);
}

void TreeScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    if ((p2 & 0xFF) == 0 && child) {
        for (int node = 0; node < TreeNodeInfo::kNumNodes; ++node) {
            // The child is matched by comparing it with each node's button, so notifications from
            // other controls change no selection.
            if (GetNodeButton(node) != child) continue;
            if (id == GEVENT_FOCUSSET) {
                m_selected = node;
                SelectionChanged();
            } else if (id == BEVENT_PRESSED) {
                // Opens m_selected, not the node found by the loop, so it counts on the focus
                // event having selected this button first.
                OpenEvent();
            }
            break;
        }
    }
    ShowNodeButton(true);
    GInterface::OnNotify(child, id, p1, p2);
}

// Zooms in, runs the dialog and zooms out again, even if the dialog couldn't be created. The
// screen exits only after the dialog is destroyed, and only if the player accepted.
void TreeScreen::OpenEvent() {
    if (!m_tree) return;
    m_tree->ZoomIn();
    auto* dialog = static_cast<TreeEventDlg*>(
        GUI_DynamicCast(&TreeEventDlg::ClassName, GUI_Create("system\\GDialogs.gui", "TreeEvent", "TreeEventDlg", this)));
    bool accepted = false;
    if (dialog) {
        accepted = dialog->Run(&m_nodes[m_selected], m_selected);
        GUI_Destroy(dialog);
    }
    m_tree->ZoomOut();
    if (accepted) Exit(4);
}

// Called by RunModal from OnExit. It keeps the interface updating until the widget's exit value
// has dropped to 2.0 or below, or an update returns nonzero, and then ends the widget's modal run
// with Exit.
void TreeScreen::CloseTreeStart(GUI* object) {
    auto* tree = static_cast<TreeWidget*>(GUI_DynamicCast(&TreeWidget::ClassName, object));
    while (tree && tree->GetExitValue() > kExitDoneValue)
        if (GUI_Update(object) != 0) break;
    object->Exit(2);
}

bool TreeScreen::OnExit(uint32_t code, GUI* requester) {
    ShowNodeButton(false);
    // Without a requester the screen itself is the one leaving, and the tree is looked up among
    // its children.
    GUI* exiting = requester ? requester : this;
    if (auto* tree = static_cast<TreeWidget*>(GUI_DynamicCast(&TreeWidget::ClassName, exiting->FindChild("<TREE>")))) {
        // BeginExit must come before RunModal, since CloseTreeStart waits on the exit value. The
        // base class runs last, so the screen stays up until the widget is done.
        tree->BeginExit();
        tree->RunModal(&CloseTreeStart);
    }
    return GInterface::OnExit(code, requester);
}
