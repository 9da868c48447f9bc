// Printer of the second (monochrome) debug display, which this system does
// not have: every call does nothing.
#pragma once

class HDU {
public:
    HDU() = default;
    void HercPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Clearscreen();
    void LogPosition(const char* file, int line);
};

extern HDU Hdu;
