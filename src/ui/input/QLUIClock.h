// The millisecond tick count that the input queue, the cursor and the UI
// keyboard read: the low 32 bits of the shell's steady clock, or a source
// set in its place (tests drive time through it).
#pragma once

#include <cstdint>

class QLUIClock {
public:
    using Source = uint32_t (*)();

    static uint32_t GetTickCount();
    // nullptr goes back to the steady clock.
    static void SetSource(Source source);

private:
    static Source mpfnSource;
};
