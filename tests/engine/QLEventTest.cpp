#include "engine/QLEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/QLThread.h"

namespace {

using namespace std::chrono_literals;

// Waits on the event from a second thread and counts the wake-ups.
class Waiter {
public:
    Waiter(QLEvent& event, int waits) {
        mThread = std::thread([&event, waits, this] {
            for (int i = 0; i < waits; ++i) {
                event.WaitForEvent();
                ++mWoken;
            }
        });
    }
    ~Waiter() { mThread.join(); }
    int Woken() const { return mWoken; }

    // Gives the waiter time to run; a wake-up that should not happen would
    // show within it.
    void Settle() const { std::this_thread::sleep_for(50ms); }

private:
    std::atomic<int> mWoken{0};
    std::thread mThread;
};

TEST(QLEvent, ATriggerBeforeTheWaitIsKept) {
    QLEvent event("test");
    EXPECT_EQ(event.TriggerEvent(), 1);
    EXPECT_EQ(event.WaitForEvent(), 1);  // returns at once
}

TEST(QLEvent, TriggersDoNotCount) {
    QLEvent event("test");
    event.TriggerEvent();
    event.TriggerEvent();
    Waiter waiter(event, 2);
    // Under load the waiter may start late: a third trigger sent before it
    // took the first would merge with it and leave the second wait hanging.
    while (waiter.Woken() < 1) std::this_thread::sleep_for(1ms);
    waiter.Settle();
    EXPECT_EQ(waiter.Woken(), 1);  // the second wait blocks
    event.TriggerEvent();
    while (waiter.Woken() < 2) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(waiter.Woken(), 2);
}

TEST(QLEvent, WakesOneWaitingThread) {
    QLEvent event("wake");
    Waiter waiter(event, 1);
    waiter.Settle();
    EXPECT_EQ(waiter.Woken(), 0);
    event.TriggerEvent();
    while (waiter.Woken() < 1) std::this_thread::sleep_for(1ms);
}

TEST(QLThread, JoinsOnlyAStartedThread) {
    { QLThread never; }
    QLThread thread;
    EXPECT_EQ(thread.Run(), 1);
    EXPECT_EQ(thread.Run(), 1);  // a second run replaces the finished thread
}

}  // namespace
