// The formatted reader and the number parser: the input is a file read
// with the conversions the compiled scripts use, and a text parsed in
// every base.
#include <cstdint>
#include <string>

#include "FuzzFolder.h"
#include "platform/RFILE.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    FuzzFolder::Write("scan.txt", data, size);

    static const char* const kFormats[] = {"%d %u %f %s", "%x%c%i", "%3s%*d%[^~]", "%[a-z0-9] %o %n%%", "%255s~%d"};
    for (const char* format : kFormats) {
        RFILE_handle_t* file = RFILE_open_from_file("scan.txt", "rb");
        if (file == nullptr) return 0;
        for (int round = 0; round < 64 && !RFILE_eof(file); ++round) {
            int32_t a = 0;
            uint32_t b = 0;
            float c = 0;
            char text[8] = {};
            std::string word;
            if (RFILE_scanf(file, format, &a, &b, &c, text, &word) <= 0) break;
        }
        RFILE_close(file);
    }

    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int base : {0, 2, 8, 10, 16, 36}) {
        int32_t value = 0;
        RFILE_atob(&value, text.c_str(), base);
    }
    return 0;
}
