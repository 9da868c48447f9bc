/*
 * While a LogCapture lives, SDL log messages are collected in its line list; its destructor puts
 * back the output function and userdata that the constructor saved.
 */
#include "GeometryTestUtil.h"

#include <SDL.h>

namespace {

SDL_LogOutputFunction gPreviousOutput = nullptr;
void* gPreviousUserdata = nullptr;

void Collect(void* userdata, int, SDL_LogPriority, const char* message) {
    static_cast<std::vector<std::string>*>(userdata)->push_back(message);
}

}  // namespace

LogCapture::LogCapture() {
    SDL_LogGetOutputFunction(&gPreviousOutput, &gPreviousUserdata);
    SDL_LogSetOutputFunction(Collect, &mLines);
}

LogCapture::~LogCapture() { SDL_LogSetOutputFunction(gPreviousOutput, gPreviousUserdata); }
