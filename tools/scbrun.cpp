// scbrun: loads a compiled script, binds a class, calls one function with
// integer arguments and prints its result. The machine has no natives.
//   scbrun FILE.scb CLASS FUNCTION [INT ...]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/QLFile.h"
#include "script/QLSimpleVirtualMachine.h"
#include "platform/zarsdlfw.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: scbrun FILE.scb CLASS FUNCTION [INT ...]\n");
        return 2;
    }
    // A file named on the command line is no game data path: let the file
    // layer take it as it is, like a file of the preferences folder.
    std::filesystem::path path = std::filesystem::absolute(argv[1]);
    if (path.extension() == ".scb") path.replace_extension();
    zarsdlfw_pref_path = path.parent_path().string() + "/";
    QLFile::AddAlternatePath("");
    if (!QLSimpleVirtualMachine::Initialize(path.string())) {
        std::fprintf(stderr, "scbrun: %s: not loaded\n", argv[1]);
        return 1;
    }
    int status = 0;
    {
        QLSimpleVirtualMachine machine;
        if (!machine.Bind(argv[2])) {
            std::fprintf(stderr, "scbrun: no class %s\n", argv[2]);
            status = 1;
        } else {
            for (int i = 4; i < argc; ++i) {
                errno = 0;
                char* end = nullptr;
                long long value = std::strtoll(argv[i], &end, 0);
                if (*end != '\0' || errno != 0 || value < INT32_MIN || value > UINT32_MAX) {
                    std::fprintf(stderr, "scbrun: \"%s\" is not a 32-bit integer\n", argv[i]);
                    status = 2;
                    break;
                }
                int32_t word = static_cast<int32_t>(static_cast<uint32_t>(value));
                machine.PushParameter(&word, 4);
            }
            if (status == 0) {
                int32_t result = 0;
                if (machine.Call(argv[3]) == 0) status = 1;
                machine.GetReturnValue(result);
                std::printf("%d\n", result);
            }
        }
    }
    QLSimpleVirtualMachine::Destroy();
    return status;
}
