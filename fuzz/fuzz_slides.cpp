// The multi-picture files: 16-bit pictures back to back, on a started shell
// (surfaces are textures, so it runs under a display, e.g. xvfb-run).
// A slide show is read as the campaign's player reads it, picture after
// picture into a surface of its own size until the file ends or a picture
// cannot be read (the player's waiting between pictures is left out); the
// same bytes then serve as "Data\Interface\Loading.pak" for the loading
// screen, whose pictures are cut to or placed on a small screen.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "game/level/KRLoadingScreen.h"
#include "engine/QLDrawManager.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "platform/zarsdlfw.h"

namespace {

QLDrawManager* gDraw = nullptr;
// Small, so the loading screen's cutting of larger pictures is reached.
constexpr uint16_t kScreenWidth = 64;
constexpr uint16_t kScreenHeight = 48;

void ReadSlideShow(QLFile& file) {
    while (file.mulPosition < file.mulSize) {
        const uint32_t before = file.mulPosition;
        QLPictureSixteen picture;
        if (!picture.LoadFromStream(file) || !picture.IsValid()) break;
        // A picture read must have moved on, or the show would never end.
        if (file.mulPosition <= before) std::abort();
        const uint32_t surface = gDraw->CreateSurface(picture.GetWidth(), picture.GetHeight(), 16);
        picture.SaveToSurface(gDraw, surface);
        gDraw->Blit(surface, nullptr, 0, nullptr, 0);
        gDraw->DeleteSurface(surface);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzFolder::TakeArguments(argc, argv);
    gDraw = FuzzFolder::StartScreen(kScreenWidth, kScreenHeight);
    std::filesystem::create_directories("data/interface");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzFolder::Write("data/interface/loading.pak", data, size);
    {
        QLFile file;
        if (file.Open("Data\\Interface\\Loading.pak", QLFile::kRead) != QLFile::kNoError) std::abort();
        ReadSlideShow(file);
    }
    {
        // The loading screen's reading, without its fonts, blacking and
        // presenting.
        KRLoadingScreen& screen = gLoadingScreen;
        screen.mpManager = gDraw;
        screen.mulWidth = kScreenWidth;
        screen.mulHeight = kScreenHeight;
        QLFile file;
        if (file.Open("Data\\Interface\\Loading.pak", QLFile::kRead) != QLFile::kNoError) std::abort();
        screen.mulSurfaceFirst = screen.CreateSurfaceForPicture(file);
        screen.mulSurfaceSecond = screen.CreateSurfaceForPicture(file);
        screen.GenerateSand(file);
        for (uint32_t level : {0u, 100u, 256u}) screen.RenderSand(level);
        screen.Close();
    }
    std::vector<uint32_t> numbers;
    for (const auto& entry : gDraw->mmapSurfaces) numbers.push_back(entry.first);
    for (uint32_t number : numbers)
        if (number > 1) gDraw->DeleteSurface(number);
    return 0;
}
