// Error reports and the debug entry points. Every one of them returns to
// its caller, which goes on after the call whatever the report says.
#pragma once

#include <string>

// Reports an error. Logs "file(line): message" so a user can see why
// something failed, then returns; the fatal flag stops nothing. A fatal
// report is logged as an error, any other as a warning.
void QLError(bool fatal, const char* sourceFile, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Logs "file(line): message" as information: something worth knowing that
// went as it should (a first start without saved profiles).
void QLNote(const char* sourceFile, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Logs a plain sentence as information, with no source: what the game does
// as the player sees it (game/KRPlaceLog.h).
void QLInform(const char* format, ...) __attribute__((format(printf, 1, 2)));

void LogLine(const char* text);
void here(const char* file, int line);
void DefinedAssertExpression(const char* file, int line, int value);
void DefinedAssertLimit(const char* file, int line, int value, int low, int high);
void SetTerminationCallback(void (*callback)(const char*, int, const char*));
int ReadDebugConfiguration(const char* path);
std::string GetAppPath();
