// Settings files: read, looked up with every kind of value, and written
// back.
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "engine/QLSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("fuzz.cfg", data, size);
    QLSettings settings;
    // Open answers 0 for success and takes the name without the ".cfg" it was written under;
    // refused input ends the run here.
    if (settings.Open("fuzz") != 0) return 0;
    // Every key is asked for as all four types, whatever its value looks like, so each conversion
    // also meets text meant for another.
    for (const char* key : {"Width", "Name", "Volume", "Fullscreen", ""}) {
        int number = 0;
        std::string text;
        float real = 0;
        bool flag = false;
        settings.ReadLongValue(key, number);
        settings.ReadStringValue(key, text);
        settings.ReadFloatValue(key, real);
        settings.ReadBoolValue(key, flag);
    }
    settings.WriteLongValue("Width", 640);
    settings.Close();
    return 0;
}
