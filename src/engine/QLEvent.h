// Auto-reset event: a trigger wakes one waiter and is consumed by it; a
// trigger with nobody waiting is kept for the next wait.
#pragma once

#include <condition_variable>
#include <mutex>

class QLEvent {
public:
    explicit QLEvent(const char* name);
    virtual ~QLEvent();
    QLEvent(const QLEvent&) = delete;
    QLEvent& operator=(const QLEvent&) = delete;

    int WaitForEvent();
    int TriggerEvent();

private:
    std::condition_variable mcondEvent;
    std::mutex mmutexEvent;
    bool mbSignalled;
};
