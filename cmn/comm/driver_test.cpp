/*
 * Drives a recording driver by hand or by thread and checks the library's answers through return
 * values, the last error, printed messages and callback events. In mode 0 nothing runs by itself:
 * a test calls COMM_update or the driver's Update, and the recorded update kinds show which passes
 * reached the driver. In mode 1 a thread started by StartThread makes the passes, so a test waits
 * for them and stops the thread before it compares counts. A connection joins a driver in two
 * steps, SetDriver and then AddConnection.
 */
#include "cmn/comm/driver.h"

#include <string>
#include <thread>
#include <vector>

#include "cmn/comm/commtestkit.h"

namespace driver_test {

using namespace TARNCOMM;
using commtest::CommTest;
using commtest::Count;
using commtest::Printed;
using commtest::RecordingCallback;
using commtest::RecordingDriver;
using commtest::WaitFor;

CONNECTION_INFO Plain() {
    CONNECTION_INFO info;
    info.m_usePacketizer = 0;
    return info;
}

// Drivers serviced by COMM_update, no threads.
class DriverTest : public CommTest {
protected:
    RecordingCallback callback;
    void SetUp() override {
        // The first value is the mode, the second the wire order. They are set before the base
        // SetUp, which starts the library with them.
        settings = {0, 0};
        CommTest::SetUp();
    }
};

// Sixty-five connections need a second block but not a third: index 64 is found in the second, and
// the first gives null for that index.
TEST_F(DriverTest, PoolsGrowByBlocksAndReuseFreedSlots) {
    auto* driver = new RecordingDriver();
    driver->Start();
    CONNECTION_INFO info = Plain();
    std::vector<CONNECTION*> connections;
    for (int i = 0; i < 65; ++i) {
        connections.push_back(new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback));
        connections.back()->SetDriver(driver);
        ASSERT_TRUE(driver->AddConnection(connections.back()));
    }
    CONNECTION_POOL* first = driver->GetFirstBlock();
    ASSERT_NE(first->GetNext(), nullptr);
    EXPECT_EQ(first->GetNext()->GetNext(), nullptr);
    EXPECT_EQ(driver->FindBlock(connections[64]), first->GetNext());
    EXPECT_TRUE(driver->AddConnection(connections[3]));  // already there
    // Removal leaves a hole at index 10 of the first block. The next add takes that hole instead
    // of going in after connection 64, so the pools do not grow while an earlier slot is free.
    EXPECT_TRUE(driver->RemoveConnection(connections[10]));
    auto* extra = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    extra->SetDriver(driver);
    EXPECT_TRUE(driver->AddConnection(extra));
    EXPECT_EQ(first->Get(10), extra);
    EXPECT_FALSE(driver->AddConnection(nullptr));
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NULL_ARGUMENT);
    EXPECT_EQ(first->Get(64), nullptr);
    // the shutdown destroys the driver (1003 to the connections) and then every connection
}

// Tells the two halves of a pass apart. DRIVER_UPDATE_READ raises m_reads and leaves states alone,
// DRIVER_UPDATE_STATES handles states without reading, and DRIVER_UPDATE_ALL does both. So m_reads
// goes 1, 2 and stays at 2, while the lost events go 0, 1, 2.
TEST_F(DriverTest, StatePassReportsLostAndDestroysReleased) {
    auto* driver = new RecordingDriver();
    driver->Start();
    CONNECTION_INFO info = Plain();
    auto* lost = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    auto* released = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    for (CONNECTION* c : {lost, released}) {
        c->SetDriver(driver);
        driver->AddConnection(c);
    }
    lost->SetState(CONNECTION_STATE_LOST);
    released->SetState(CONNECTION_STATE_ONLINE);
    // With a driver set, release just marks the connection CONNECTION_STATE_DELETE. The object
    // lives on until a pass that handles states destroys it; after that the test passes the
    // pointer to COMM_isconnection but no longer reads through it.
    EXPECT_TRUE(COMM_releaseconnection(released));
    EXPECT_TRUE(COMM_isconnection(released));
    EXPECT_EQ(released->GetState(), CONNECTION_STATE_DELETE);

    driver->Update(DRIVER_UPDATE_READ);
    EXPECT_EQ(driver->m_reads, 1);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_LOST), 0);
    EXPECT_TRUE(COMM_isconnection(released));

    EXPECT_TRUE(COMM_update());
    EXPECT_EQ(driver->Kinds().back(), DRIVER_UPDATE_ALL);
    EXPECT_FALSE(COMM_isconnection(released));
    ASSERT_EQ(callback.CountOf(COMM_EVENT_LOST), 1);
    auto e = callback.Of(COMM_EVENT_LOST)[0];
    EXPECT_EQ(e.first, COMM_PARAM(lost));
    EXPECT_EQ(e.second, 4u);
    EXPECT_EQ(e.sender, lost);

    driver->Update(DRIVER_UPDATE_STATES);
    EXPECT_EQ(driver->m_reads, 2);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_LOST), 2);  // on every pass until the owner acts
    lost->SetState(CONNECTION_STATE_OFFLINE);
    driver->Update(DRIVER_UPDATE_STATES);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_LOST), 2);

    // 9 lies past the last valid state, 5, so one pass prints one message.
    lost->SetState(9);
    driver->Update(DRIVER_UPDATE_STATES);
    EXPECT_EQ(Count(Printed(), "connection state outside 0 to 5"), 1);
    lost->SetState(CONNECTION_STATE_OFFLINE);

    // without a driver a released connection goes at once
    auto* loose = new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    EXPECT_TRUE(COMM_releaseconnection(loose));
    EXPECT_FALSE(COMM_isconnection(loose));
}

// The connection is on the stack and outlives the driver, so deleting the driver has to clear the
// connection's pointer, or Send and Update would follow a freed one. Without a driver they end in
// COMM_ERROR_NO_DRIVER and no sent event.
TEST_F(DriverTest, ADriverGoingAwayLeavesItsConnectionsWithoutOne) {
    auto* driver = new RecordingDriver();
    driver->Start();
    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    c.SetDriver(driver);
    driver->AddConnection(&c);
    delete driver;
    EXPECT_EQ(COMM_getdriver(4), nullptr);
    EXPECT_EQ(c.GetDriver(), nullptr);
    c.SetState(CONNECTION_STATE_ONLINE);
    c.Send("x", 1);
    c.Update();
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NO_DRIVER);
    EXPECT_EQ(callback.CountOf(COMM_EVENT_SENT), 0);
    c.SetState(CONNECTION_STATE_OFFLINE);
}

// Accepted peers join the list and released connections leave it on the driver's thread while
// the user makes and drops his own: a long list keeps each walk open while the other thread
// changes the links.
TEST_F(DriverTest, TheConnectionListTakesTwoThreads) {
    CONNECTION_INFO info = Plain();
    info.m_usePacketizer = 0;
    info.m_mailboxSize = 0;
    std::vector<CONNECTION*> kept;
    // New connections join at the tail, so these 200 stay ahead of whatever the churn adds and
    // keep their creation order.
    for (int i = 0; i < 200; ++i) kept.push_back(new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback));
    auto churn = [&] {
        for (int i = 0; i < 400; ++i) delete new CONNECTION(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    };
    std::thread other(churn);
    churn();
    other.join();
    size_t listed = 0;
    for (CONNECTION* c = COMM_firstconnection(); c && listed <= kept.size(); c = c->m_pNextConnection) {
        EXPECT_EQ(c, kept[listed]);
        ++listed;
    }
    EXPECT_EQ(listed, kept.size());
    for (CONNECTION* c : kept) delete c;
}

// Entering the update while it runs is a fault of the caller: reported.
TEST_F(DriverTest, TheUpdateIsNotEnteredTwice) {
    struct ReentryDriver : RecordingDriver {
        // Starts out true, so the later EXPECT_FALSE also proves that the override ran.
        bool reentered = true;
        bool Update(int32_t kind) override {
            reentered = COMM_update();
            return RecordingDriver::Update(kind);
        }
    };
    auto* driver = new ReentryDriver();
    driver->Start();
    // The outer call marks the update busy and reaches the driver, whose Update calls COMM_update
    // again. The inner call prints the assertion and returns false without reaching a driver,
    // hence one recorded kind. The outer call still succeeds and leaves the flag cleared.
    EXPECT_TRUE(COMM_update());
    EXPECT_EQ(Count(Printed(), "Assertion Failed: (gCommApiUpdateBusy == false)"), 1);
    EXPECT_FALSE(driver->reentered);
    EXPECT_EQ(driver->Kinds().size(), 1u);
    EXPECT_FALSE(COMM_updatebusy());
}

// In mode 0 StartThread reports success without creating a thread, so a driver can call it
// whatever the mode. Stop succeeds with no thread to end and still moves the state to stopped.
TEST_F(DriverTest, NoThreadInModeZero) {
    auto* driver = new RecordingDriver();
    EXPECT_TRUE(driver->StartThread(nullptr, driver, 8192, 2));
    EXPECT_EQ(driver->GetThread(), nullptr);
    driver->Start();
    EXPECT_TRUE(driver->Stop());
    EXPECT_EQ(driver->GetState(), DRIVER_STATE_STOPPED);
    delete driver;
}

TEST_F(DriverTest, ApiBasics) {
    // The library keeps a cursor between calls, so the array index is the number of the call.
    // Calls 0 and 7 to 10 give null, and call 11 gives the entry of call 1 again, ten calls later.
    // A null is therefore a gap, not the end of the walk.
    const char* expected[] = {nullptr, "INET(TCP/IP, UDP)", "SERIAL", "TAPI", "Loopback", "Local",
                              "DECI2", nullptr, nullptr, nullptr, nullptr, "INET(TCP/IP, UDP)"};
    for (int i = 0; i < 12; ++i) {
        const COMM_DRIVER_DESC* d = COMM_nextdriverdesc();
        if (!expected[i])
            EXPECT_EQ(d, nullptr) << i;
        else
            EXPECT_STREQ(d ? d->m_name : "", expected[i]) << i;
    }
    uint8_t version[3];
    COMM_version(version);
    EXPECT_EQ(version[0], 6);
    EXPECT_EQ(version[1], 1);
    EXPECT_EQ(version[2], 0);

    COMM_SETTINGS other = {1, 1};
    EXPECT_TRUE(COMM_init(&other));  // already initialised: the settings stay
    EXPECT_EQ(COMM_getsettings()->m_mode, 0);

    CONNECTION_INFO info = Plain();
    CONNECTION c(COMM_FAMILY_INET, COMM_PROTOCOL_UDP, &info, &callback);
    // The constructor has already listed c. Adding it again succeeds without a second link: c
    // stays first and its next pointer stays null.
    EXPECT_TRUE(COMM_addconnection(&c));
    EXPECT_EQ(COMM_firstconnection(), &c);
    EXPECT_EQ(c.m_pNextConnection, nullptr);
    EXPECT_FALSE(COMM_removedeferred(nullptr));

    static int runs;
    // Each deferred call runs once: 1 + 10 gives 11, and the second run leaves it there. The
    // counter is static, so it is set back in case the test repeats in one process.
    runs = 0;
    COMM_adddeferred([](void* arg) { *static_cast<int*>(arg) += 1; }, &runs);
    COMM_adddeferred([](void* arg) { *static_cast<int*>(arg) += 10; }, &runs);
    COMM_rundeferred();
    EXPECT_EQ(runs, 11);
    COMM_rundeferred();
    EXPECT_EQ(runs, 11);
}

// Keeps the library down during SetUp, so that a test can see it before COMM_init.
class CommApiTest : public CommTest {
protected:
    void SetUp() override {
        startComm = false;
        CommTest::SetUp();
    }
};

// The last error is cleared first, so the code read afterwards comes from COMM_update. The manual
// settings, mode 0 and wire order 1, both differ from the defaults, 1 and 0, so the final checks
// show that shutdown put them back.
TEST_F(CommApiTest, UpdateBeforeInitAndShutdownRestoresDefaults) {
    COMM_setlasterror(0);
    EXPECT_FALSE(COMM_update());
    EXPECT_EQ(COMM_lasterror(), COMM_ERROR_NOT_INITIALISED);
    EXPECT_EQ(Count(Printed(), "Assertion Failed: gpCommApi"), 1);
    EXPECT_EQ(COMM_defaultdriver(), nullptr);
    EXPECT_EQ(COMM_hostname(), nullptr);

    COMM_SETTINGS manual = {0, 1};
    ASSERT_TRUE(COMM_init(&manual));
    EXPECT_EQ(COMM_getsettings()->m_wireOrder, 1);
    COMM_shutdown();
    EXPECT_FALSE(COMM_isinitialised());
    EXPECT_EQ(COMM_getsettings()->m_mode, 1);
    EXPECT_EQ(COMM_getsettings()->m_wireOrder, 0);
}

// Driver threads (mode 1): the default body runs the update until Stop ends it.
TEST_F(CommTest, TheServiceThreadRunsTheDefaultBody) {
    auto* driver = new RecordingDriver();
    driver->Start();
    ASSERT_TRUE(driver->StartThread(nullptr, driver, 8192, 2));
    ASSERT_NE(driver->GetThread(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return driver->Kinds().size() >= 3; }));
    EXPECT_EQ(driver->Kinds()[0], DRIVER_UPDATE_ALL);
    EXPECT_TRUE(driver->Stop());
    EXPECT_EQ(driver->GetThread(), nullptr);
    // The thread has ended, so this count must be final. The sleep gives a thread that was still
    // running time to add a pass and fail the test.
    size_t passes = driver->Kinds().size();
    THREAD_sleep(50);
    EXPECT_EQ(driver->Kinds().size(), passes);
    delete driver;
}

// StartThread is not called here, so a recorded kind could come from COMM_update alone. In mode 1
// it returns true and leaves the passes to the drivers' threads.
TEST_F(CommTest, UpdateInModeOneTouchesNoDriver) {
    auto* driver = new RecordingDriver();
    driver->Start();
    EXPECT_TRUE(COMM_update());
    EXPECT_TRUE(driver->Kinds().empty());
}

}  // namespace driver_test
