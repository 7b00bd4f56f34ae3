/*
 * Checks the vehicle names, the list's class filter, the mapping from wheel to paint and the
 * dialog's exits, all without a modal run. The fixture loads predictable texts and a table of 24
 * vehicles, then Open builds a dialog from hand-made children. Events go straight into OnNotify
 * and OnIdle. Outcomes are read from the exit code, the client's slot, its recorded messages and
 * the overlay's lines.
 */
#include "source/sim/network/clientcarselect.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "port/fs/path.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/colorwheel.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/network/client.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netgamefe.h"
#include "source/sim/network/netplayerlist.h"
#include "source/sim/network/netrecord_test.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/texttable.h"

namespace clientcarselect_test {

using namespace TextIds;

// Both ids index the text vector in SetUp, so they must stay below TEXT_STRING_COUNT.
enum { kUnnamedPaintText = 900, kNamedPaintText = 901 };

TEST(ClientVehicleNames, EveryIdHasItsNameAndOthersAreUnknown) {
    // The cases sit on the edges of the table: 23 is the last name, 24 and -1 are the first ids
    // outside. Ids 13 and 16 pin the accented letter to the single byte 0xE9.
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {0, "Porsche 911 Turbo"},       {7, "Crown Victoria"},  {13, "HSV Coup\xE9 GTS"},
        {16, "Lamborghini Murci\xE9lago"}, {23, "BMW Z8"},        {24, "Unknown Vehicle"},
        {99, "Unknown Vehicle"},        {-1, "Unknown Vehicle"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Client::GetVehicleName(c.id), c.name) << c.id;
    // Every vehicle of the list's order has a name of its own.
    std::vector<std::string> names;
    for (int32_t id : ClientCarSelect::kCarOrder) names.push_back(Client::GetVehicleName(id));
    // std::unique drops adjacent duplicates only, hence the sort. It returns the end when there
    // were none, so names is still whole for the search below. 24 different known names also prove
    // that kCarOrder leaves out no id from 0 to 23.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Unknown Vehicle"), names.end());
}

// Every text is "#<id>" except the unnamed paint's, which is empty.
class ClientCarSelectTest : public aitest::SystemsTest {
protected:
    ClientCarSelectTest() : SystemsTest("clientcarselect") {}
    void SetUp() override {
        // The base comes first: the net game, client and vehicle manager used below are reached
        // through the systems it sets up.
        SystemsTest::SetUp();
        std::vector<std::string> texts(datakit::TEXT_STRING_COUNT);
        // A text that spells its own id lets a test work out the expected message from the TextIds
        // constant alone.
        for (size_t id = 0; id < texts.size(); ++id) texts[id] = "#" + std::to_string(id);
        texts[kUnnamedPaintText] = "";
        texts[kNamedPaintText] = "Midnight";
        WriteTexts(texts);
        FillVehicles();
        // In any other mode the first OnIdle would close the dialog with kExitSetupLeft.
        netgame()->SetMode(NETGAME_STATE_SETUP);
        netgame()->SetNetgameFE(&overlay);
        client()->ClearCar();
        // Comes last so that SentKinds reports what the test itself caused.
        nettest::ClearSent(client());
    }
    void TearDown() override {
        // The dialog goes while the systems its children and handlers use still exist.
        if (dialog) {
            dialog->End();
            GUI_Destroy(dialog);
        }
        // The overlay is a member of the fixture, so the net game must let go of it before the
        // fixture is destroyed.
        netgame()->SetNetgameFE(nullptr);
        *vehicleManager()->GetVehicleIdTable() = VehicleId();
        TextSys_Unload();
        SystemsTest::TearDown();
    }
    // Vehicles 0..23 of the classes 38 + id % 5; vehicle 17 has three paints: one without a
    // name, one without an id and a named one.
    static void FillVehicles() {
        VehicleId* table = vehicleManager()->GetVehicleIdTable();
        *table = VehicleId();
        table->m_numVehicles = 24;
        for (int id = 0; id < 24; ++id) {
            VehicleIdRecord& record = table->m_records[id];
            // Index and id agree, so m_records[17] below is vehicle 17. Its class is 38 + 17 % 5 =
            // 40.
            record.mId = id;
            record.mClass = 38 + id % 5;
            record.mSkinCount = 1;
            record.mSkins[0].mColorId = 0;
            record.mSkins[0].mPaintName = kNamedPaintText;
        }
        VehicleIdRecord& painted = table->m_records[17];
        painted.mSkinCount = 3;
        painted.mSkins[0].mColorId = 4;
        painted.mSkins[0].mPaintName = kUnnamedPaintText;
        // The paint to be left out lies between the two others, so that wheel position and paint
        // number differ after it. With the gap at the end, a missing mapping would go unnoticed.
        painted.mSkins[1].mColorId = -1;
        painted.mSkins[2].mColorId = 9;
        painted.mSkins[2].mPaintName = kNamedPaintText;
        painted.mSkins[2].mPaintColor = GColor(0xFF102030u);
    }
    // The dialog with every child but the ones named in `missing`.
    void Open(const std::string& missing = "") {
        // Lets one test open several dialogs in turn, each starting with exit code 0 and freshly
        // filled children.
        if (dialog) {
            dialog->End();
            GUI_Destroy(dialog);
        }
        dialog = new ClientCarSelect;
        // A substring search, so one string can name several tags.
        const auto wanted = [&](const char* tag) { return missing.find(tag) == std::string::npos; };
        for (const char* tag : {"<SELECT>", "<CANCEL>", "<OBSERVE>"})
            if (wanted(tag)) (new GButton(dialog))->SetName(tag);
        if (wanted("<TRANNY>")) (new ToggleButton(dialog))->SetName("<TRANNY>");
        if (wanted("<COLOUR>")) (new ColorWheel(dialog))->SetName("<COLOUR>");
        if (wanted("<CARLIST>")) (new GListBox(dialog))->SetName("<CARLIST>");
        // Begin has to follow the children, because OnBegin looks them up by tag and fills them.
        dialog->Begin();
    }
    // The casts are unchecked and rely on Open having made each tag with exactly this class.
    GListBox* Cars() const { return static_cast<GListBox*>(dialog->FindChild("<CARLIST>")); }
    ColorWheel* Wheel() const { return static_cast<ColorWheel*>(dialog->FindChild("<COLOUR>")); }
    ToggleButton* Tranny() const { return static_cast<ToggleButton*>(dialog->FindChild("<TRANNY>")); }
    std::vector<int> Listed() const {
        std::vector<int> ids;
        for (int row = 0; row < Cars()->GetCount(); ++row) ids.push_back(int(Cars()->GetItemData(row, 0)));
        return ids;
    }
    void Press(const char* tag) { dialog->OnNotify(dialog->FindChild(tag), BEVENT_PRESSED, 0, 0); }
    void PickCar(int id) {
        // An id that is not listed leaves the selection as it was, yet the event below is still
        // sent.
        for (int row = 0; row < Cars()->GetCount(); ++row)
            if (int(Cars()->GetItemData(row, 0)) == id) Cars()->SetSel(row, true);
        dialog->OnNotify(Cars(), LEVENT_SELCHANGED, 0, 0);
    }
    // The lines the overlay holds so far.
    std::vector<std::string> Lines() {
        // Hands the queued messages to the overlay first; without this the newest lines would be
        // missing from the result.
        netgame()->DeliverMessages();
        std::vector<std::string> out;
        for (const NetgameFE::Line& line : overlay.GetMessages()) {
            std::string text;
            // Narrowing each character is enough for the plain ASCII texts set up here.
            for (char16_t c : line.text) text.push_back(char(c));
            out.push_back(text + " from " + std::to_string(line.sender));
        }
        return out;
    }
    std::vector<uint8_t> SentKinds() const {
        std::vector<uint8_t> kinds;
        // The first byte of a message is its kind; an empty message counts as 0.
        for (const auto& message : nettest::Sent(client())) kinds.push_back(message.empty() ? 0 : message[0]);
        return kinds;
    }

    ClientCarSelect* dialog = nullptr;
    NetgameFE overlay;
};

TEST_F(ClientCarSelectTest, TheListOffersTheCarsOfTheServersClassInItsOrder) {
    std::vector<int> everyCar;
    for (int32_t id : ClientCarSelect::kCarOrder)
        if (id != 7) everyCar.push_back(id);
    // Class 41 needs id % 5 == 3, which gives 3, 8, 13, 18 and 23. In the order of kCarOrder they
    // read 18, 3, 23, 13, 8, so a list sorted by id would fail.
    struct Case {
        int restriction;
        std::vector<int> cars;
    } cases[] = {
        {6, everyCar},
        {40, {17, 22, 2, 12}},  // ids 2, 7, 12, 17, 22 are of class 40; 7 is never offered
        {41, {18, 3, 23, 13, 8}},
    };
    for (const Case& c : cases) {
        // The restriction is read while the list is filled in OnBegin, so it must be set before
        // Open.
        gameRules()->SetData(kOppCarClass, c.restriction);
        Open();
        EXPECT_EQ(Listed(), c.cars) << c.restriction;
        EXPECT_EQ(Cars()->GetCurSel(), 0);
        EXPECT_EQ(Cars()->GetItemText(0, 0).ToNarrow(), Client::GetVehicleName(c.cars[0]));
        EXPECT_FALSE(Cars()->GetItemText(0, 0).IsWide()) << "names are 8-bit text";
    }
    EXPECT_EQ(everyCar.size(), 23u);
}

TEST_F(ClientCarSelectTest, PaintsWithoutANameAreNotDescribedAndPaintsWithoutAnIdAreLeftOut) {
    gameRules()->SetData(kOppCarClass, 6);
    Open();
    PickCar(17);
    // Three skins less the one without an id.
    ASSERT_EQ(Wheel()->GetCount(), 2);
    EXPECT_EQ(Wheel()->GetNameAt(0).ToNarrow(), "Not Described");
    EXPECT_EQ(Wheel()->GetNameAt(1).ToNarrow(), "Midnight");
    EXPECT_EQ(Wheel()->GetColorAt(1).mValue, 0xFF102030u);
    // The second colour on the wheel is the car's third paint.
    Wheel()->SetSelected(1);
    // m_paints is {0, 2} for this car, so wheel position 1 means paint 2; the bare position would
    // have given 1.
    EXPECT_EQ(dialog->BuildRequest().mSkin, 2);
    // Changing to a car with a single paint shows that the previous car's colours are cleared:
    // leftovers would make the count 3.
    PickCar(9);
    EXPECT_EQ(Wheel()->GetCount(), 1);
}

TEST_F(ClientCarSelectTest, SelectingRequestsTheCarOnceAndSaysSo) {
    gameRules()->SetData(kOppCarClass, 6);
    Open();
    PickCar(22);
    Tranny()->SetSelection(1);
    // Row 1 carries the data 0, so a request built from the row number would ask for the wrong
    // gearbox.
    ASSERT_EQ(Tranny()->GetSelectedData(), ClientCarSelect::kTransmissionManual);
    Press("<SELECT>");
    EXPECT_EQ(dialog->GetExitCode(), uint32_t(ClientCarSelect::kExitSelect));
    ASSERT_TRUE(client()->IsCarChosen());
    const CarSlot slot = client()->GetCarSlot();
    EXPECT_EQ(slot.mHuman, 1);
    EXPECT_EQ(slot.mVehicleId, 22);
    EXPECT_EQ(slot.mSkin, 0);
    EXPECT_EQ(slot.mTransmission, 0) << "manual";
    EXPECT_EQ(slot.mCop, 0);
    // Comparing the whole vector also proves that the request went out once.
    EXPECT_EQ(SentKinds(), std::vector<uint8_t>{MSG_CLIENT_REQUESTCAR});
    EXPECT_EQ(Lines(), std::vector<std::string>{"#" + std::to_string(kTxtReqCarServ) + " from -1"});

    // A second request while the first is pending is refused.
    Open();
    // The new list starts on row 0, vehicle 9. The slot still naming 22 therefore shows that the
    // refused request did not overwrite the pending one.
    dialog->OnNotify(Cars(), WEVENT_ACCEPT, 0, 0);
    EXPECT_EQ(dialog->GetExitCode(), uint32_t(ClientCarSelect::kExitSelect));
    EXPECT_EQ(client()->GetCarSlot().mVehicleId, 22);
    EXPECT_EQ(Lines().back(), "#" + std::to_string(kTxtReqRejected) + " from -1");
}

TEST_F(ClientCarSelectTest, ObserveCancelAndTheEndOfTheSetUpRequestNoCar) {
    client()->SetState(CLIENT_STATE_RACER);
    client()->SetCarIndex(0);
    Open();
    Press("<OBSERVE>");
    EXPECT_EQ(dialog->GetExitCode(), uint32_t(ClientCarSelect::kExitObserve));
    // Exactly one message, and it is not a car request: leaving through Observe passes OnExit
    // without building one.
    EXPECT_EQ(SentKinds(), std::vector<uint8_t>{MSG_CLIENT_OBSERVE});

    Open();
    Press("<CANCEL>");
    EXPECT_EQ(dialog->GetExitCode(), uint32_t(ClientCarSelect::kExitCancel));

    Open();
    dialog->OnIdle(0);
    EXPECT_EQ(dialog->GetExitCode(), 0u) << "still setting up";
    // The mode change alone closes nothing; the dialog notices it on its next idle call.
    netgame()->SetMode(NETGAME_STATE_LOADINGCARS);
    dialog->OnIdle(0);
    EXPECT_EQ(dialog->GetExitCode(), uint32_t(ClientCarSelect::kExitSetupLeft));
    EXPECT_FALSE(client()->IsCarChosen());
    // OnExit adds a line for kExitSelect only, so none of these three ways out leaves a message.
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ClientCarSelectTest, WithoutItsChildrenTheRequestIsVehicleZeroPaintZeroAutomatic) {
    Open("<CARLIST> <COLOUR> <TRANNY>");
    const CarSlot request = dialog->BuildRequest();
    EXPECT_EQ(request.mHuman, 1);
    EXPECT_EQ(request.mVehicleId, 0);
    EXPECT_EQ(request.mSkin, 0);
    EXPECT_EQ(request.mTransmission, 1);
    Open("<COLOUR>");
    // The list exists here but has no selected row, which gives -1 where a missing list gave 0.
    Cars()->DeselectAll();
    EXPECT_EQ(dialog->BuildRequest().mVehicleId, -1) << "a list without a selection";
    EXPECT_EQ(dialog->BuildRequest().mTransmission, 1) << "automatic comes first";
}

}  // namespace clientcarselect_test
