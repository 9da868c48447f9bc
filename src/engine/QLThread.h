// Base of objects that own a thread. No subclass in this system gives its
// thread work: input arrives on the main thread.
#pragma once

#include <thread>

class QLThread {
public:
    QLThread();
    virtual ~QLThread();
    QLThread(const QLThread&) = delete;
    QLThread& operator=(const QLThread&) = delete;

    int Run();
    void Main(void* argument);

protected:
    std::thread mthread;
    bool mbRunning;
};
