/*
 * Swaps SDL's log output function for one that stores each line, and puts the former one back on
 * destruction. Collect appends a message and its priority to two parallel vectors under the mutex,
 * and the methods here that count, search or copy lines take the same mutex, so they can run while
 * other threads log. Nested captures must end in reverse order of their start, since each restores
 * the function it found.
 */
#include "LogCapture.h"

LogCapture::LogCapture() {
    SDL_LogGetOutputFunction(&mPrevious, &mPreviousData);
    SDL_LogSetOutputFunction(Collect, this);
}

LogCapture::~LogCapture() { SDL_LogSetOutputFunction(mPrevious, mPreviousData); }

size_t LogCapture::Size() const {
    std::lock_guard lock(mMutex);
    return mLines.size();
}

void LogCapture::Clear() {
    std::lock_guard lock(mMutex);
    mLines.clear();
    mPriorities.clear();
}

size_t LogCapture::Count(const std::string& part, const std::string& also) const {
    std::lock_guard lock(mMutex);
    size_t count = 0;
    for (const std::string& line : mLines) {
        const size_t at = line.find(part);
        // The search for `also` starts past the end of `part`, so the two cannot overlap: "ab"
        // then "b" matches "abb" but not "ab". An empty `also` is found at once and filters
        // nothing.
        if (at != std::string::npos && line.find(also, at + part.size()) != std::string::npos) ++count;
    }
    return count;
}

std::string LogCapture::FirstReport() const {
    std::lock_guard lock(mMutex);
    for (size_t i = 0; i < mLines.size(); ++i) {
        if (mPriorities[i] < SDL_LOG_PRIORITY_WARN) continue;
        const size_t at = mLines[i].find("): ");
        // Skips the three characters of the mark: "a.cpp(12): bad" gives "bad". A line without the
        // mark is returned whole.
        return at == std::string::npos ? mLines[i] : mLines[i].substr(at + 3);
    }
    return {};
}

std::string LogCapture::First(const std::string& part) const {
    std::lock_guard lock(mMutex);
    for (const std::string& line : mLines)
        if (line.find(part) != std::string::npos) return line;
    return {};
}

size_t LogCapture::CountAtLeast(SDL_LogPriority priority) const {
    std::lock_guard lock(mMutex);
    size_t count = 0;
    for (SDL_LogPriority p : mPriorities)
        if (p >= priority) ++count;
    return count;
}

std::vector<std::string> LogCapture::LinesAtLeast(SDL_LogPriority priority) const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> lines;
    for (size_t i = 0; i < mLines.size(); ++i)
        if (mPriorities[i] >= priority) lines.push_back(mLines[i]);
    return lines;
}

std::vector<std::string> LogCapture::LinesAt(SDL_LogPriority priority) const {
    std::lock_guard lock(mMutex);
    std::vector<std::string> lines;
    for (size_t i = 0; i < mLines.size(); ++i)
        if (mPriorities[i] == priority) lines.push_back(mLines[i]);
    return lines;
}

void LogCapture::Collect(void* data, int, SDL_LogPriority priority, const char* message) {
    auto* capture = static_cast<LogCapture*>(data);
    std::lock_guard lock(capture->mMutex);
    // Both vectors grow under one lock, so index i means the same line in each.
    capture->mLines.push_back(message);
    capture->mPriorities.push_back(priority);
}
