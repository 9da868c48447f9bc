/*
 * Passes a signal between threads through one flag guarded by a mutex.
 */
#include "engine/QLEvent.h"

QLEvent::QLEvent(const char*) : mbSignalled(false) {}

QLEvent::~QLEvent() {}

int QLEvent::WaitForEvent() {
    std::unique_lock<std::mutex> lock(mmutexEvent);
    // Testing the flag keeps a spurious wakeup from ending the wait.
    mcondEvent.wait(lock, [this] { return mbSignalled; });
    mbSignalled = false;
    return 1;
}

int QLEvent::TriggerEvent() {
    std::lock_guard<std::mutex> lock(mmutexEvent);
    mbSignalled = true;
    mcondEvent.notify_one();
    return 1;
}
