#include "engine/QLThread.h"

QLThread::QLThread() : mbRunning(false) {}

QLThread::~QLThread() {
    if (mthread.joinable()) mthread.join();
}

int QLThread::Run() {
    // Replacing a joinable thread would end the process; the earlier thread
    // has nothing to do, so join it first.
    if (mthread.joinable()) mthread.join();
    mthread = std::thread([] {});
    mbRunning = true;
    return 1;
}

void QLThread::Main(void*) {}
