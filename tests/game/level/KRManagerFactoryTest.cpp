// The engine's creators of higher managers: an owned manager is made
// through its type's registration and deleted by the destroyer it was
// made with, even once the registration changed.
#include "game/level/KRManagerFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs one Owned handle through registering, replacing and removing creators. First and Second log
// their destruction in the shared gLog, so its text shows which object died and when. SetUp
// empties the log; TearDown drops the registrations, which outlive a test.
std::string gLog;

struct Manager {
    virtual ~Manager() = default;
};
struct First : Manager {
    ~First() override { gLog += "first gone;"; }
};
struct Second : Manager {
    ~Second() override { gLog += "second gone;"; }
};

class KRManagerFactoryTest : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    void TearDown() override { KRManagerFactory::UnregisterAll(); }
};

TEST_F(KRManagerFactoryTest, AnOwnedManagerKeepsTheDestroyerItWasMadeWith) {
    {
        KRManagerFactory::Owned<Manager> none{KRManagerFactory::kMake};
        EXPECT_EQ(none.get(), nullptr) << "nothing registered";
    }
    KRManagerFactory::Register<Manager, First>();
    KRManagerFactory::Owned<Manager> owned{KRManagerFactory::kMake};
    ASSERT_NE(dynamic_cast<First*>(owned.get()), nullptr);

    KRManagerFactory::Register<Manager>(nullptr, [](Manager* m) { delete m; });
    EXPECT_FALSE(KRManagerFactory::IsRegistered<Manager>()) << "a creator without a destroyer is none";
    KRManagerFactory::Register<Manager, Second>();
    // Make on a full handle first deletes the old object, here First, with the destroyer stored
    // beside it, then creates from the current registration, now Second.
    owned.Make();
    EXPECT_EQ(gLog, "first gone;");
    ASSERT_NE(dynamic_cast<Second*>(owned.get()), nullptr);

    KRManagerFactory::UnregisterAll();
    EXPECT_FALSE(KRManagerFactory::IsRegistered<Manager>());
    // Reset needs no registration, because the handle kept its own destroyer. Make does need one
    // and leaves the handle null.
    owned.Reset();
    EXPECT_EQ(gLog, "first gone;second gone;") << "deleted after the registration went";
    EXPECT_EQ(owned.get(), nullptr);
    owned.Make();
    EXPECT_EQ(owned.get(), nullptr);
}

}  // namespace
