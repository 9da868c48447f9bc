// Test helper: collects the lines QLError (and the rest of the program)
// logs through SDL while it is alive, and keeps them out of the test output.
// Lines of every thread are kept, one at a time.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Read only once the other threads that log are done.
    const std::vector<std::string>& Lines() const { return mLines; }
    size_t Size() const;
    // Lines logged at `priority` or above (SDL_LOG_PRIORITY_ERROR: errors).
    size_t CountAtLeast(SDL_LogPriority priority) const;
    std::vector<std::string> LinesAtLeast(SDL_LogPriority priority) const;
    // Lines logged at `priority` exactly (SDL_LOG_PRIORITY_INFO: the
    // information lines).
    std::vector<std::string> LinesAt(SDL_LogPriority priority) const;
    // Lines holding `part`, and `also` after it when given.
    size_t Count(const std::string& part, const std::string& also = "") const;
    // What the first warning or error logged says, without the reporter's
    // "file(line): " (and "FATAL "); empty when none was logged.
    std::string FirstReport() const;
    // The first line holding `part`, or none.
    std::string First(const std::string& part) const;
    void Clear();

private:
    static void Collect(void* data, int category, SDL_LogPriority priority, const char* message);

    SDL_LogOutputFunction mPrevious = nullptr;
    void* mPreviousData = nullptr;
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
    std::vector<SDL_LogPriority> mPriorities;
};
