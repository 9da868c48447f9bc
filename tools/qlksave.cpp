// Saved games: prints a save file's header and writes damaged copies of one.
//   qlksave dump FILE                 version, level, time stamp, title, thumbnail size
//   qlksave dump FILE DATA_FOLDER     also loads the save's level from the data folder
//                                     without a window and reads the save into it,
//                                     printing each row's and section's offset and length;
//                                     an element made in play whose template the level
//                                     lacks is listed as not placed, read by a stand-in;
//                                     and, before the rows, where each vehicle on rails
//                                     stands, each element its track holds, and each
//                                     element made in play, and where
//   qlksave damaged FILE OUT_PREFIX   OUT_PREFIX-cut0, -cut64, ..., -magic, -marker, -title
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "ProfileWriter.h"
#include "SavedGameDamage.h"
#include "engine/QLFile.h"
#include "engine/QLResourceManager.h"
#include "game/KRglobalOptions.h"
#include "game/VardelloWinMain.h"
#include "game/level/KRElement.h"
#include "game/level/KREngine.h"
#include "game/level/KRrawInput.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/session/KRGame.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRSectorRailroad.h"
#include "geometry/QLGeoPoint2D.h"
#include "platform/RMIX.h"
#include "platform/zarsdlfw.h"
#include "script/QLSimpleVirtualMachine.h"

namespace {
int Usage() {
    std::fprintf(stderr, "usage: qlksave dump FILE [DATA_FOLDER] | damaged FILE OUT_PREFIX\n");
    return 2;
}

// The level a save names: a u16 count and that many bytes ending in a zero,
// after the magic and the version.
std::string LevelOf(const Bytes& bytes) {
    if (bytes.size() < 10) return {};
    const size_t n = bytes[8] | (bytes[9] << 8);
    if (bytes.size() < 10 + n) return {};
    const std::string level(bytes.begin() + 10, bytes.begin() + 10 + static_cast<std::ptrdiff_t>(n));
    return level.substr(0, level.find('\0'));
}

int ReadRows(const std::string& file, const std::string& path, const std::string& folder, const std::string& level);

// Reads the save into its level, loaded from `folder` without a draw
// manager and started as the game starts it, and prints where each row and section began and its length as
// the engine read them. Saves of the restart point hold no input record:
// when a read with one fails, the file is read again without.
int DumpRows(const std::string& path, const std::string& folder, const std::string& level) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec).lexically_normal();
    // The file layer reads absolute names only in the preferences folder,
    // where the game keeps its saves: the save's folder stands for it.
    zarsdlfw_pref_path = file.parent_path().string() + "/";
    fs::current_path(folder, ec);
    if (ec) {
        std::fprintf(stderr, "qlksave: %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QLFile::AddAlternatePath("");
    gGlobalOptions.SetDefaults();
    gGlobalOptions.mstrLevelName = level;
    VardelloRegisterEngineCreators();
    // The sounds the level names are made on the mixer, here on SDL's dummy
    // driver; the script as the game binds it.
    if (RMIX_init(nullptr, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "qlksave: the mixer did not start\n");
        return 1;
    }
    QLSimpleVirtualMachine::Initialize(gGlobalOptions.mstrLevelsFolder + "\\" + level);
    int result = 1;
    {
        // The characters' exclamations are named by the game's sound
        // resources; the interface's pictures need a draw manager.
        QLResourceManager resources;
        resources.AttachResourceFile("Data\\Sounds\\Expressions\\Expressions.res");
        result = ReadRows(file.string(), path, folder, level);
    }
    QLSimpleVirtualMachine::Destroy();
    RMIX_exit();
    return result;
}

int ReadRows(const std::string& file, const std::string& path, const std::string& folder, const std::string& level) {
    KRGame game;
    KRSound sound(0);
    std::string error;
    sound.Initialize(error);
    KREngine engine(nullptr, &sound);
    if (!engine.LoadStateFromFile(level)) {
        std::fprintf(stderr, "qlksave: %s: the level \"%s\" did not load\n", folder.c_str(), level.c_str());
        return 1;
    }
    // Set up as the game sets a level up before a save is written or read:
    // the AI's start adds the hide points whose states every save holds.
    engine.InitializeElementSoundSources();
    KRGame::StartLevelPlay(engine);
    std::vector<KREngine::SavedRow> rows, without;
    engine.mpSavedRows = &rows;
    KRrawInput input{};
    bool read = engine.ReadSavedGame(file, &input, KRReadReason::kInGameList);
    if (!read) {
        engine.mpSavedRows = &without;
        read = engine.ReadSavedGame(file, nullptr, KRReadReason::kFallback);
        if (read) std::printf("no input record\n");
        // What got further tells more.
        if (read || without.size() > rows.size()) rows = std::move(without);
    }
    engine.mpSavedRows = nullptr;
    // What lies in a train's way, as the save gave it back; where each
    // vehicle on rails stands (its middle on the track), and each element
    // made in play (a thrown object, in flight or lying).
    if (read) {
        for (const KRElementMobile* mobile : engine.marrayMobiles)
            if (const KRSectorRailroad* track = mobile->GetRailroadSector()) {
                const QLGeoPoint2D at = mobile->GetMapPoint();
                std::printf("vehicle on rails: element %u at %.0f,%.0f\n", static_cast<unsigned>(mobile->mulCreationID),
                            static_cast<double>(at.x), static_cast<double>(at.y));
                for (const KRElement* element : track->mlistOccupants)
                    std::printf("on the track: element %u (kind %u)\n", static_cast<unsigned>(element->mulCreationID),
                                static_cast<unsigned>(element->muwKind));
            }
        for (const KRElement* element : engine.marrayElements) {
            const auto* object = dynamic_cast<const KRElementObject*>(element);
            if (object == nullptr || object->mpTemplate == nullptr) continue;
            const QLGeoPoint2D at = object->GetMapPoint();
            std::printf("made in play: element %u (kind %u) at %.0f,%.0f\n", static_cast<unsigned>(object->mulCreationID),
                        static_cast<unsigned>(object->muwKind), static_cast<double>(at.x), static_cast<double>(at.y));
        }
    }
    std::printf("%10s %10s  %s\n", "offset", "length", "row");
    for (const KREngine::SavedRow& row : rows)
        std::printf("%10llu %10llu  %s\n", static_cast<unsigned long long>(row.mullOffset),
                    static_cast<unsigned long long>(row.mullLength), row.mstrName.c_str());
    if (!read) std::fprintf(stderr, "qlksave: %s: the level could not read the save (the last row above failed)\n", path.c_str());
    return read ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    const std::string path = argv[2];
    Bytes bytes;
    std::string error;
    if ((command == "dump" && (argc == 3 || argc == 4)) || (command == "damaged" && argc == 4)) {
        if (!ReadFileBytes(path, bytes, &error)) {
            std::fprintf(stderr, "qlksave: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    } else {
        return Usage();
    }
    if (command == "dump") {
        std::string text;
        const bool ok = DumpSaveHeader(bytes, text);
        std::fputs(text.c_str(), stdout);
        if (!ok) std::fprintf(stderr, "qlksave: %s: not a saved game, or its header is damaged\n", path.c_str());
        if (!ok || argc == 3) return ok ? 0 : 1;
        return DumpRows(path, argv[3], LevelOf(bytes));
    }
    const auto variants = DamagedSavedGames(bytes);
    if (variants.empty()) {
        std::fprintf(stderr, "qlksave: %s: not a saved game, or its header is damaged\n", path.c_str());
        return 1;
    }
    for (const auto& [name, variant] : variants) {
        const std::string out = std::string(argv[3]) + "-" + name;
        if (!WriteFileBytes(out, variant, &error)) {
            std::fprintf(stderr, "qlksave: %s: %s\n", out.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
