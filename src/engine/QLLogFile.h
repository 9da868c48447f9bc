// Trace log file; traces are not kept in this system.
#pragma once

#include <cstdint>

class QLLogFile {
public:
    QLLogFile();
    ~QLLogFile();
    void Flush();
    void LogLine(const char* text);

private:
    int32_t mlHandle;
    int32_t mlLines;
};
