// The level engine's part that reads a level file: the container with its
// two passes behind the loading screen, the engine's own hunks and the
// element factory. One class over topic files, as the command operations
// are.
#include <string>
#include <utility>
#include <unordered_set>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLRecordReader.h"
#include "engine/QLResourceManager.h"
#include "game/KRcommand.h"
#include "game/KRglobalOptions.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorPCInterface.h"
#include "game/level/KRElementFactory.h"
#include "game/level/KREngine.h"
#include "game/level/KRGraphicConfig.h"
#include "game/level/KRLoadingScreen.h"
#include "game/scripting/KRScript.h"
#include "game/sound/KRPlayerProfileManagerInterface.h"
#include "game/sound/KRSound.h"
#include "game/spatial/KRActorInterface.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRGridHunks.h"
#include "game/spatial/KRPatch.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSequenceManagerInterface.h"
#include "game/sprite/KRSprite.h"

namespace {

// Turns a level file into a running level. The file is a row of hunks, each a tag, a length and a
// body; one pass adds up the loading weights and checks the lengths, and a second hands each known
// body to its reader. Those readers fill the engine's members, the grid, the sound and the
// dialogue, and report how many bytes they used, which must match the length. FinishLevel then
// settles positions, display order and the script's first events. A failure ends the load but does
// not undo what earlier hunks have set.
const char* const kSource = "game/level/KREngineLevelFile";

// The parameter takes exactly four letters and the closing zero, so a short tag has to be filled
// up with spaces, as "AI  " is. A tag of another length does not compile.
constexpr uint32_t Tag(const char (&text)[5]) { return KRGridHunks::Tag(text); }

// A hunk the engine reads: its caption (entry of string table 202) and the
// console line printed before its reader runs.
struct HunkInfo {
    uint32_t tag;
    uint32_t caption;
    // Null means that no console line is printed for this hunk.
    const char* console;
};

// The hunks whose readers exist.
constexpr HunkInfo kHunks[] = {
    {Tag("BGND"), 169, "Loading background"},
    {Tag("ELEM"), 171, "Loading elements"},
    {Tag("MASK"), 172, "Loading mask and sector info from file"},
    {Tag("MOVE"), 173, "Loading motion info from file"},
    {Tag("SGHT"), 174, "Loading sight info from file"},
    {Tag("MISC"), 175, "Loading misc info from file"},
    {Tag("BOND"), 176, "Loading bond info from file"},
    {Tag("SND "), 177, "Loading sound sources data from file"},
    {Tag("MAT "), 178, "Loading material from file"},
    {Tag("LIFT"), 179, "Loading lifts from file"},
    {Tag("BUIL"), 180, "Loading buildings from file"},
    {Tag("PAT "), 170, "Loading background patch"},
    {Tag("SCRP"), 182, "Loading script stuff from file"},
    {Tag("AI  "), 183, "Loading tactical from file"},
    {Tag("JUMP"), 184, "Loading jump-on-horse stuff."},
    {Tag("CART"), 185, "Loading mobile elements from file"},
    {Tag("DLGS"), 186, "Loading dialogues from file"},
    {Tag("MSIC"), 187, nullptr},
    {Tag("FXBK"), 188, nullptr},
    {Tag("WAYS"), 189, "Loading pathes from file"},
};

// Null means an unknown tag, whose body ReadHunks skips. A tag added to the table also needs a
// branch in ReadHunks: without one the hunk counts as refused and the load fails.
const HunkInfo* FindHunk(uint32_t tag) {
    for (const HunkInfo& hunk : kHunks)
        if (hunk.tag == tag) return &hunk;
    return nullptr;
}

// Reads the u32 version at the start of a body; a version other than the
// expected one refuses the hunk, since its body would be misread.
bool CheckVersion(QLRecordReader& hunk, uint32_t expected, const char* name) {
    // The four bytes read here belong to the body, so they count towards the length a reader has
    // to report.
    uint32_t version = 0;
    if (!hunk.Read(version)) return false;
    if (version != expected)
        return hunk.Fail("Version Check Failed on %s (file version %u, expected version %u).", name, version,
                         expected);
    return true;
}

KRGraphicConfig ActiveGraphicConfig() {
    const KRPlayerProfileManagerInterface* profiles = KRPlayerProfileManagerInterface::mpProfileManager;
    // Without a profile manager or an active configuration the default one is used, so the caller
    // need not test for null.
    if (profiles != nullptr)
        if (const KRGraphicConfig* config = profiles->GetActiveGraphicConfig()) return *config;
    return KRGraphicConfig();
}

// A squad of one starts selected, so that the player's first click
// commands him. Before the script's first events: a script may choose
// otherwise, and an opening scene that locks the player out gives the
// selection back when it ends.
void SelectTheOnlyCharacter(KREngine& engine) {
    uint16_t only = 0;
    int present = 0;
    // With one available character, only holds his bit. With none or several the selection is left
    // alone.
    for (const uint16_t bit : KREngine::kCharacterBits)
        if (engine.StateIsAvailable(bit)) {
            only = bit;
            ++present;
        }
    if (present == 1) engine.StateSelectActor(only);
}

}  // namespace

// Sets each hunk's share of the loading bar. A file with BGND, MOVE, ELEM and FXBK makes a total
// of 1 + 1 + 10 + 5 = 17. The 10 must agree with the progress that LoadElemFromFile adds over its
// elements.
int KREngine::GetHunkWeight(uint32_t tag) {
    if (tag == Tag("FXBK")) return 5;
    if (tag == Tag("ELEM")) return 10;
    return 1;
}

uint16_t KREngine::ConvertKeyColour(uint32_t c) {
    // Packs three 8-bit parts into 5, 6 and 5 bits, dropping their low bits and swapping the
    // order: the lowest byte ends up in the top bits. 0x0000FF becomes 0xF800, and 0xFF8040
    // becomes 0x441F.
    return static_cast<uint16_t>(((c << 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 19) & 0x001F));
}

// Returns true only when the level has been read and finished. The loading screen is opened after
// the first pass, so the failures before that close just the file, and later ones close the screen
// as well.
bool KREngine::LoadStateFromFile(const std::string& levelName) {
    marrayScriptGlobals.Destroy();
    // The elements of the level take their firearms and profiles from
    // these; a missing file leaves them empty, which is reported.
    if (mpArmsTrader) mpArmsTrader->LoadWeaponCatalogFromFile();
    if (mpPsychoanalyst) mpPsychoanalyst->LoadCompendiumOfPsychologyFromFile();
    mstrLevelName = levelName;
    const std::string folder = gGlobalOptions.mstrLevelsFolder.empty() ? "Data\\Levels" : gGlobalOptions.mstrLevelsFolder;
    const std::string path = folder + "\\" + levelName + ".krd";
    // The comparison is exact and covers these two spellings; another mix of capitals leaves the
    // flag off.
    mbAlternateBodyPoints = levelName == "Level_25" || levelName == "level_25";

    // A grid that was already set is kept. Otherwise the engine makes and owns one, and
    // mpFastFindGrid merely points to it. The hunk readers use that pointer without testing it, so
    // this must come before the file is read.
    if (mpFastFindGrid == nullptr) {
        mpOwnFastFindGrid = std::make_unique<KRFastFindGrid>();
        mpFastFindGrid = mpOwnFastFindGrid.get();
        // The path finder, made with the engine, searches this grid.
        KRPathFinder::mlpFastFindGrid = mpFastFindGrid;
    }

    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        // Reported as a failure: an empty level is no level.
        QLError(false, kSource, __LINE__, "Unable to locate state file %s", path.c_str());
        return false;
    }

    // First pass: only the weights, every header checked, no body read.
    float total = 0.0f;
    {
        QLRecordReader level(file, "level", path);
        // A length is compared with the bytes left after its header, so a damaged length is caught
        // here, before a body is read or the loading screen opened.
        while (level.Left() != 0) {
            uint32_t tag = 0, length = 0;
            if (!level.Read(tag) || !level.Read(length) || length > level.Left()) {
                // A failed read has already been recorded by the reader; only a length that is too
                // large needs its own message.
                if (!level.Failed())
                    level.Fail("Inconsistent level file: hunk %s of %u bytes, %llu left",
                               QLRecordReader::TagText(tag).c_str(), length,
                               static_cast<unsigned long long>(level.Left()));
                file.Close();
                return false;
            }
            // Unknown hunks count as well, although ReadHunks adds no progress for them. The bar
            // is set to the full total after reading, which makes up the difference.
            total += static_cast<float>(GetHunkWeight(tag));
            if (!level.Skip(length)) {
                file.Close();
                return false;
            }
        }
    }
    gLoadingScreen.Initialize(total);
    // Goes back to the start of the file for the second pass, which reads the same headers again
    // with a new reader.
    if (file.Skip(0, 0) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Inconsistent level file %s: it cannot be read again", path.c_str());
        gLoadingScreen.Close();
        file.Close();
        return false;
    }
    mFrameHolder.InitializeSpriteBank(mstrLevelName, file);

    QLRecordReader level(file, "level", path);
    const bool read = ReadHunks(level);
    // The file is closed before the result is looked at, so both outcomes leave it closed.
    file.Close();
    if (!read) {
        gLoadingScreen.Close();
        return false;
    }
    gLoadingScreen.mfProgress = total;
    gLoadingScreen.Refresh();
    return FinishLevel();
}

// Reads the hunks in the order of the file and stops at the first that fails. Most may come in any
// order; the flags below guard the orders that matter.
bool KREngine::ReadHunks(QLRecordReader& level) {
    // The element hunk must come once, before the hunks that name or add
    // elements: it sizes both element arrays afresh.
    bool elementsRead = false;
    bool elementsNamed = false;
    while (level.Left() != 0) {
        uint32_t tag = 0, length = 0;
        if (!level.Read(tag) || !level.Read(length)) {
            QLError(false, kSource, __LINE__, "Inconsistent level file %s", level.FileName().c_str());
            return false;
        }
        const std::string tagText = QLRecordReader::TagText(tag);
        // The hunk gets a reader of its own, limited to its length, so that a body reader works
        // within its hunk.
        QLRecordReader hunk(level, "hunk " + tagText, length);
        if (hunk.Failed()) {
            QLError(false, kSource, __LINE__, "Inconsistent level file %s", level.FileName().c_str());
            return false;
        }
        const HunkInfo* info = FindHunk(tag);
        if (info == nullptr) {
            // The debug output that would name it does nothing.
            if (!hunk.Skip(length)) return false;
            continue;
        }
        gLoadingScreen.mulCaption = info->caption;
        // The element hunk adds its share itself, a little for each element, so it gets no whole
        // step here. The same goes for FXBK, whose weight is not 1 either.
        if (tag != Tag("ELEM") && tag != Tag("FXBK")) gLoadingScreen.mfProgress += 1.0f;
        gLoadingScreen.Refresh();
        if (info->console != nullptr && mpDrawManager != nullptr) mpDrawManager->Print(std::string(info->console));

        // Stays negative unless a reader reports success, so a hunk that no branch takes is
        // refused.
        int consumed = -1;
        if (tag == Tag("ELEM")) {
            if (elementsRead || elementsNamed) {
                hunk.Fail("Inconsistent level file: the element hunk must come once, before \"CART\" and \"BUIL\"");
                return false;
            }
            elementsRead = true;
            consumed = LoadElemFromFile(hunk);
        } else if (tag == Tag("BGND")) {
            consumed = LoadBackgroundFromFile(hunk);
        } else if (tag == Tag("MOVE")) {
            consumed = LoadMotionFromFile(hunk);
        } else if (tag == Tag("MISC")) {
            consumed = LoadMiscFromFile(hunk);
        } else if (tag == Tag("CART")) {
            elementsNamed = true;
            consumed = LoadMobileElementsFromFile(hunk);
        } else if (tag == Tag("WAYS")) {
            // The element records bind paths by catalogue index, and a new
            // catalogue deletes the paths they hold.
            if (elementsRead) {
                hunk.Fail("Inconsistent level file: \"WAYS\" must come before the element hunk");
                return false;
            }
            consumed = mHikingGuide.LoadAllPathesFromFile(hunk);
        } else if (tag == Tag("AI  ")) {
            consumed = LoadTacticalInfosFromFile(hunk);
        } else if (tag == Tag("DLGS")) {
            consumed = static_cast<int>(mDialogue.LoadDialogue(hunk));
        } else if (tag == Tag("SND ") || tag == Tag("MSIC") || tag == Tag("FXBK")) {
            // Without sound the body is skipped and its full length reported, so the length check
            // below still passes.
            if (mpSound == nullptr) {
                // No sound in this run: the body is not for us.
                consumed = hunk.Skip(length) ? static_cast<int>(length) : -1;
            } else if (tag == Tag("SND ")) {
                consumed = mpSound->LoadSoundSourcesFromFile(hunk);
            } else if (tag == Tag("MSIC")) {
                consumed = mpSound->LoadMusicFromFile(hunk);
            } else {
                consumed = mpSound->LoadSoundFromFile(hunk);
            }
        } else {
            // The grid's hunks.
            if (tag == Tag("BUIL")) elementsNamed = true;
            if (tag == Tag("MASK")) consumed = mpFastFindGrid->LoadMaskFromFile(hunk);
            else if (tag == Tag("SGHT")) consumed = mpFastFindGrid->LoadSightObstaclesFromFile(hunk);
            else if (tag == Tag("BOND")) consumed = mpFastFindGrid->LoadElevationLinesFromFile(hunk);
            else if (tag == Tag("MAT ")) consumed = mpFastFindGrid->LoadMaterialSectorsFromFile(hunk);
            else if (tag == Tag("LIFT")) consumed = mpFastFindGrid->LoadLiftsFromFile(hunk);
            else if (tag == Tag("BUIL")) consumed = mpFastFindGrid->LoadBuildingsFromFile(hunk, marrayElements);
            else if (tag == Tag("JUMP")) consumed = mpFastFindGrid->LoadJumpStuffFromFile(hunk);
            else if (tag == Tag("SCRP")) consumed = mpFastFindGrid->LoadScriptObjectsFromFile(hunk);
            else if (tag == Tag("PAT ")) consumed = LoadPatchFromFile(hunk);
        }
        // A reader can fail by its return value or through the record reader. The general message
        // is added only when no closer reason has been recorded.
        if (consumed < 0 || hunk.Failed()) {
            if (!hunk.Failed()) hunk.Fail("the hunk was refused");
            return false;
        }
        // The count the reader returns and the count kept by the record must both equal the length
        // in the header. With a header of 120 bytes, a reader that stops at 118 is refused,
        // although all its reads succeeded.
        if (static_cast<uint64_t>(consumed) != length || hunk.Consumed() != length) {
            hunk.Fail("Processed and expected length are not matching in hunk %s.(%u != %d)", tagText.c_str(), length,
                      consumed);
            return false;
        }
    }
    return !level.Failed();
}

// Gives the standing and lying move boxes of the first character. The results are written only
// when both boxes are there; on false the caller's boxes are unchanged.
bool KREngine::GetFirstCharacterMoveBoxes(QLGeoBoundingBox2D& upright, QLGeoBoundingBox2D& lying) const {
    const KRElement* brannock = mpBrannock != nullptr ? KRElementOf(mpBrannock) : nullptr;
    if (brannock == nullptr || brannock->mpSprite == nullptr) return false;
    const QLGeoBoundingBox2D* standing = brannock->mpSprite->GetMoveBox(KRpostureStanding);
    const QLGeoBoundingBox2D* down = brannock->mpSprite->GetMoveBox(KRpostureLying);
    if (standing == nullptr || down == nullptr) return false;
    upright = *standing;
    lying = *down;
    return true;
}

// Runs once after the hunks have been read. The order matters: the grid is finalized before
// positions are checked against it, sprites are placed before they are sorted, and the script
// starts when the elements are ready.
bool KREngine::FinishLevel() {
    // A level without a motion hunk has no grid to finalize; the grid
    // reports what it cannot hold.
    const bool grid = mpFastFindGrid->IsLoading();
    if (grid && !mpFastFindGrid->Finalize()) {
        gLoadingScreen.Close();
        return false;
    }
    for (KRElementActor* actor : marrayActors) {
        if (actor == nullptr) continue;
        const KRActorInterface* body = KRActorInterfaceOf(actor);
        if (body == nullptr) continue;
        const QLGeoPoint2D point = body->GetPositionMap();
        // A character in an obstacle is reported but does not stop the level from loading.
        if (!mpFastFindGrid->IsPositionAutorized(body->GetMoveBoxMap(), KRElementInterfaceOf(actor)->GetLevel()))
            QLError(false, kSource, __LINE__, "VERBOTEN : Character lying in an obstacle (%f,%f) !",
                    static_cast<double>(point.x), static_cast<double>(point.y));
    }
    const KRGraphicConfig config = ActiveGraphicConfig();
    // The elements in this set have their display order computed but not initialized by the loop
    // below.
    const std::unordered_set<const KRElement*> railroad = GetRailroadDisplayOrderElements();
    for (KRElement* element : marrayElements) {
        if (element == nullptr || element->mpSprite == nullptr) continue;
        // Positions come first, since the display order depends on where a sprite stands.
        element->mpSprite->ComputePositionAll();
        element->mpSprite->ComputeDisplayOrder(nullptr, true);
        if (mbNight) element->InitializeShadowZone();
        if (railroad.count(element) == 0) element->mpSprite->InitializeDisplayOrder(false);
    }
    // The view cones take the level's size and night, the profile's look.
    if (mpShadowPolygon)
        mpShadowPolygon->Initialize(config.mbViewConeOption, static_cast<uint16_t>(config.mvectorResolution.x),
                                    static_cast<uint16_t>(config.mvectorResolution.y));
    for (KRElement* element : marrayElements)
        if (element != nullptr) element->SetGraphicConfig(config);
    mFrameHolder.InitializeCache();
    // The view is centred only if the first character is in the level; otherwise the view point
    // stays where it was.
    if (mpBrannock != nullptr) StateCenterOn(static_cast<uint16_t>(1));
    mpLastFollowed = nullptr;
    // Counted before the script runs, so elements its first events may add are not included.
    mulLevelElementCount = static_cast<uint32_t>(marrayElements.Count());
    // The script's strings come before its first events, which may print them.
    KRScript::LoadStringForScript();
    // The loading screen goes before the briefing starts, so the script's opening is not hidden
    // behind it.
    gLoadingScreen.Close();
    SelectTheOnlyCharacter(*this);
    if (gGlobalOptions.mbScriptOption) {
        IEngineScript::Initialize(0);
        IEngineScript::Briefing();
    }
    // Comes after the script's first events, so the occupants are taken from where those events
    // left the elements.
    if (grid) mpFastFindGrid->InitializeScriptSectorOccupants();
    return true;
}

// Reads the name of the background, loads that picture from its own file, sizes map and grid by
// it, and then reads the minimap, which is stored in the hunk itself.
int KREngine::LoadBackgroundFromFile(QLRecordReader& hunk) {
    if (!CheckVersion(hunk, 4, "Hunk Bgnd")) return -1;
    uint16_t length = 0;
    std::string name;
    // The length is checked against the hunk before the string is resized, so a damaged value does
    // not reserve memory for nothing.
    if (!hunk.Read(length) || !hunk.CheckCount(length, 1, "picture name")) return -1;
    name.resize(length);
    if (!hunk.ReadBytes(name.data(), length)) return -1;
    // A zero byte would end the path early wherever it is used as a C string, and a different file
    // would be opened.
    if (name.find('\0') != std::string::npos) return hunk.Fail("a picture name with a zero byte"), -1;
    const std::string folder =
        gGlobalOptions.mstrLevelsFolder.empty() ? "Data\\Levels" : gGlobalOptions.mstrLevelsFolder;
    const std::string path = folder + "\\" + name + ".krm";
    // A second background would overwrite the surface numbers and lose the first surfaces. The map
    // size is tested too, because without a draw manager no surface exists to show that a
    // background was read.
    if (mulLevelPictureSurface != 0 || mulMinimapSurface != 0 || mvMapSize.x > 0.0f)
        return hunk.Fail("a second background"), -1;

    // Decoded straight into what becomes the surface's own pixels, which go
    // up to the texture once.
    QLPictureSixteen background;
    QLSurfacePixels pixels;
    if (!background.LoadPixelsFromFile(path, pixels))
        return hunk.Fail("the background picture %s cannot be loaded", path.c_str()), -1;
    const uint16_t width = background.GetWidth();
    const uint16_t height = background.GetHeight();
    // One pixel of the picture is one map unit; the drawing code relies on this when it cuts its
    // source boxes.
    mvMapSize = QLGeoVector2D(width, height);
    // The grid counts in cells of 64 units and a remainder is dropped: a width of 2500 gives 39
    // cells.
    if (!mpFastFindGrid->SizeMap(static_cast<uint16_t>(width / 64), static_cast<uint16_t>(height / 64)))
        return hunk.Fail("the grid cannot take a map of %u x %u", width, height), -1;
    if (mpDrawManager != nullptr)
        mulLevelPictureSurface = mpDrawManager->CreateSurfaceFromPixels(width, height, std::move(pixels));

    QLPictureSixteen minimap;
    // The minimap is read even without a draw manager, as its bytes have to be used up for the
    // hunk's length to match.
    if (!minimap.LoadFromRecord(hunk, "minimap") || !minimap.IsValid()) {
        if (!hunk.Failed()) hunk.Fail("the minimap picture holds no pixels");
        return -1;
    }
    if (mpDrawManager != nullptr) {
        mulMinimapSurface = mpDrawManager->CreateSurface(minimap.GetWidth(), minimap.GetHeight(), 0);
        if (mulMinimapSurface != 0) minimap.SaveToSurface(mpDrawManager, mulMinimapSurface);
    }
    return static_cast<int>(hunk.Consumed());
}

int KREngine::LoadPatchFromFile(QLRecordReader& hunk) {
    const uint64_t begin = hunk.Consumed();
    // Another version's records would be misread: the hunk is refused.
    if (!CheckVersion(hunk, KRPatch::kVersion, "Hunk Patch")) return -1;
    uint16_t count = 0;
    if (!hunk.Read(count)) return -1;
    for (unsigned i = 0; i < count; ++i) {
        auto* patch = new KRPatch;
        // Until it is handed to the grid the patch belongs to this function, so a record that
        // fails is deleted here.
        if (patch->LoadFromFile(hunk, mpFastFindGrid) < 0) {
            delete patch;
            return -1;
        }
        if (!mpFastFindGrid->AddPatch(patch, patch->muwLayer, true)) {
            if (!hunk.Failed()) hunk.Fail("patch %u cannot be filed", i);
            return -1;
        }
    }
    return static_cast<int>(hunk.Consumed() - begin);
}

// The results are filled in either way; false only says that the view has no size yet. The height
// is the full one, including the 40 rows that the background leaves out.
bool KREngine::GetView(float& x, float& y, float& width, float& height, float& zoom) const {
    x = mpointView.x;
    y = mpointView.y;
    width = mvViewSize.x;
    height = mvViewSize.y;
    zoom = mfZoom;
    return mvViewSize.x > 0.0f && mvViewSize.y > 0.0f;
}

int KREngine::LoadMotionFromFile(QLRecordReader& hunk) {
    // Refused at the start, since both parts of the hunk go to the path finder.
    if (mpPathFinder == nullptr) return hunk.Fail("no path finder takes the path graph"), -1;
    const int obstacles = mpFastFindGrid->LoadMotionObstaclesFromFile(hunk, mpPathFinder);
    if (obstacles < 0) return -1;
    // The graph follows the obstacles in the same hunk, so it can be read only after them. The two
    // lengths are added: 300 and 200 bytes must make up a hunk of 500.
    const int graph = KRPathFinder::LoadGraphFromFile(hunk);
    if (graph < 0) return -1;
    mpPathFinder->SetDrawManager(mpDrawManager);
    return obstacles + graph;
}

// Reads the level's general settings: night, storm, perception, key colour and balloon drift. A
// hunk without a storm is 35 bytes long, version included, and one with a storm is 39.
int KREngine::LoadMiscFromFile(QLRecordReader& hunk) {
    const uint64_t begin = hunk.Consumed();
    if (!CheckVersion(hunk, 6, "Hunk Misc")) return -1;
    uint8_t blend = 0, unused = 0, night = 0, brightness = 0, storm = 0;
    int16_t driftX = 0, driftY = 0;
    uint32_t colours[3] = {};
    uint16_t radius = 0;
    float hearing = 0.0f;
    uint32_t key = 0;
    // The reads follow the order of the file, and the chain stops at the first that fails. The
    // unused byte is read just to keep the following fields in place.
    if (!hunk.Read(blend) || !hunk.Read(driftX) || !hunk.Read(driftY) || !hunk.Read(colours[0]) ||
        !hunk.Read(colours[1]) || !hunk.Read(colours[2]) || !hunk.Read(unused) || !hunk.Read(radius) ||
        !hunk.Read(hearing) || !hunk.Read(night) || !hunk.Read(brightness) || !hunk.Read(key) || !hunk.Read(storm))
        return -1;
    uint16_t stormMin = 0, stormMax = 0;
    // The two storm limits are in the file only when the storm byte is set; reading them otherwise
    // would run past the hunk.
    if (storm != 0 && (!hunk.Read(stormMin) || !hunk.Read(stormMax))) return -1;

    // Members are set from here on, after the last read, so a hunk that is cut short changes
    // nothing.
    mFrameHolder.muwQuickActionStrength = blend;
    // The drift is stored in tenths: 15 becomes 1.5.
    mvBalloonDrift = QLGeoVector2D(driftX / 10.0f, driftY / 10.0f);
    PublishBalloonDrift();
    // A hearing factor of 0 is reported and replaced, and the replacement is what gets published.
    if (hearing == 0.0f) {
        QLError(false, kSource, __LINE__, "Hearing coeff imported as 0, forced to 0.75");
        hearing = 0.75f;
    }
    PublishPerception(colours, radius, hearing);
    mbNight = night;
    mubNightBrightness = brightness;
    muwKeyColour = ConvertKeyColour(key);
    mbThunderStorm = storm;
    if (storm != 0) {
        muwStormMinTicks = stormMin;
        muwStormMaxTicks = stormMax;
    }
    return static_cast<int>(hunk.Consumed() - begin);
}

// Creates the elements from their records and spreads them over the element and template arrays.
// On failure it returns -1, and the elements placed so far stay in the arrays.
int KREngine::LoadElemFromFile(QLRecordReader& hunk) {
    if (!CheckVersion(hunk, 28, "Hunk Elem")) return -1;
    uint16_t count = 0;
    // Each record holds at least its kind.
    if (!hunk.Read(count) || !hunk.CheckCount(count, 2, "elements")) return -1;
    if (!marrayElements.IsEmpty() || !marrayTemplates.IsEmpty())
        return hunk.Fail("the element arrays are not empty"), -1;
    // Both arrays start with room for the full count, since it is not known beforehand how the
    // elements divide. They are cut to what was filled after the loop.
    marrayElements.Resize(count);
    marrayTemplates.Resize(count);
    int elementFill = 0, templateFill = 0;
    // The version takes four bytes and the count two.
    int consumed = 6;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        uint16_t kind = 0;
        if (!hunk.Read(kind)) {
            ok = false;
            break;
        }
        // A kind the factory does not know ends the hunk, as the start of the next record could
        // not be found.
        KRElement* element = KRElementFactory::Create(*this, kind);
        if (element == nullptr) {
            // Its record's length is known only to its class.
            hunk.Fail("Unknow object in hunk elem index=%d", i);
            ok = false;
            break;
        }
        // A record does not state its length, so its reader spans the rest of the hunk. The length
        // the element reports is then compared with what was really read.
        QLRecordReader record(hunk, "element " + std::to_string(i), hunk.Left());
        const int length = element->LoadStateFromFile(record);
        if (length < 0 || record.Failed() || static_cast<uint64_t>(length) != record.Consumed()) {
            if (!record.Failed()) record.Fail("the element's record was refused");
            // The element is not yet known to the script or the arrays, so it can simply be
            // deleted.
            delete element;
            ok = false;
            break;
        }
        // The steps add up to the weight of 10: with 200 elements each adds 0.05. An empty hunk
        // does not enter the loop, so there is no division by zero.
        gLoadingScreen.mfProgress += 10.0f / static_cast<float>(count);
        gLoadingScreen.Refresh();
        KRScript::AddElement(element);
        element->muwKind = kind;
        PlaceElement(element, kind, elementFill, templateFill);
        // The two bytes of the kind lie outside the element's own record and are added here.
        consumed += 2 + length;
    }
    // Done on failure as well, so that no unfilled places remain at the end of the arrays.
    marrayElements.Resize(elementFill);
    marrayTemplates.Resize(templateFill);
    if (!ok) return -1;
    // Both this and the option below work on the finished arrays, so they have to wait until the
    // sizes are final.
    GetActorsPC();
    if (gGlobalOptions.mbNukeOption) NukeNPCs();
    mpLevelResources = QLResourceManager::mpResourceManager;
    return consumed;
}

// Launches a bullet operation at each NPC of the level. The element array is not changed by this
// function; the effect is left to the sequence manager, and without one only the console line
// appears.
void KREngine::NukeNPCs() {
    KRSequenceManagerInterface* manager = KRSequenceManagerInterface::mpSequenceManagerInterface;
    if (mpDrawManager != nullptr) mpDrawManager->Print(std::string("Nuking ..."));
    if (manager == nullptr) return;
    for (int i = 0; i < marrayElements.Count(); ++i) {
        KRElement* element = marrayElements[i];
        if (element == nullptr) continue;
        const uint32_t type = element->GetTypeBits();
        // The low four bits tell NPCs from the other types. The fifth bit then separates villains
        // from civilians for the printed line.
        if ((type & 0xF) != KRelementTypeNPC) continue;
        const QLGeoPoint2D at = element->GetMapPoint();
        if (mpDrawManager != nullptr)
            mpDrawManager->Print((type & 0x1F) == KRelementTypeVillain ? "Nuking pistolero at %f,%f"
                                                                        : "Nuking civilisto at %f,%f",
                                 static_cast<double>(at.x), static_cast<double>(at.y));
        // A bullet with damage enough for anyone.
        manager->LaunchSequenceElement(manager->CreatePhysicsOperation(1, KRcommandBullet, element,
                                                                       QLGeoPoint2D(0.0f, 0.0f), nullptr, 1000,
                                                                       1000, 0, 0));
    }
}
