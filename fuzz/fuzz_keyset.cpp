// Key-set files: loaded as preset 0 from "Data\Configuration\keyset1.cfg",
// then written and read back, which must give the same bindings. Every
// bound code must index the 256-byte key state.
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "FuzzFolder.h"
#include "game/commands/KRKeyConfig.h"
#include "engine/QLFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Enter();
    static const bool folder = std::filesystem::create_directories("data/configuration") || true;
    (void)folder;
    FuzzFolder::Write("data/configuration/keyset1.cfg", data, size);
    KRKeyConfig keys(0);
    for (uint16_t slot = 0; slot < KRKeyConfig::kKeyCount; ++slot)
        if (keys[slot] > 255) std::abort();
    keys.GetKeyIndex(static_cast<uint16_t>(size));

    QLFile out;
    if (out.Open("fuzz.cfg", QLFile::kWriteNew) != QLFile::kNoError || !keys.Serialize(out)) std::abort();
    out.Close();
    KRKeyConfig again;
    QLFile in;
    if (in.Open("fuzz.cfg", QLFile::kRead) != QLFile::kNoError || !again.Serialize(in)) std::abort();
    if (again.mauwKeys != keys.mauwKeys || again.muwPreset != keys.muwPreset) std::abort();
    return 0;
}
