// The saved game: the whole running level in one file, written and read by
// one walk over its rows. The engine's own rows are read through bounded
// record readers; each part above the engine reads its own section.
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFieldTransfer.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "game/KRPlaceLog.h"
#include "game/KRglobalOptions.h"
#include "game/actors/KRElementActorHorse.h"
#include "game/actors/KROrder.h"
#include "game/actors/KRSequence.h"
#include "game/actors/KRSequenceElement.h"
#include "game/actors/KRSequenceManager.h"
#include "game/actors/KRpointTrajectory.h"
#include "game/characters/KRElementActorPC.h"
#include "game/level/KRElement.h"
#include "game/level/KRElementActorNPCInterface.h"
#include "game/level/KREngine.h"
#include "game/level/KRMinimap.h"
#include "game/level/KRpointer.h"
#include "game/npc/KRArtificialIntelligence.h"
#include "game/objects/KRElementMobile.h"
#include "game/objects/KRElementObject.h"
#include "game/objects/KRElementProjectile.h"
#include "game/objects/KRPowderMark.h"
#include "game/scripting/KRScript.h"
#include "game/session/KRGame.h"
#include "game/session/KRGameMenuInterface.h"
#include "game/session/KRPlayerProfile.h"
#include "game/session/KRPlayerProfileManager.h"
#include "game/session/KRQuickSaveGame.h"
#include "game/session/KRSavedGameWatch.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRPathFinder.h"
#include "game/spatial/KRSectorBuilding.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/spatial/KRpathRequest.h"
#include "game/sound/KRSound.h"
#include "platform/zarsdlfw.h"
#include "script/VMHandleRegistry.h"
#include "ui/input/QLThreadedInput.h"

namespace {
constexpr const char* kSource = "game/session/KREngineSavedGame";
constexpr uint16_t kMarker = 0x7777;
constexpr uint16_t kThumbnailWidth = 160;
constexpr uint16_t kThumbnailHeight = 120;
constexpr uint16_t kMessageFrames = 75;
// One created element's entry: kind, creation number, template.
constexpr uint64_t kCreatedEntrySize = 2 + 4 + 4;
// A failed path request's fixed part, before its sequence element.
constexpr uint64_t kFailedRequestSize = 4 + 1 + 1 + 4 + 1 + 2 + 2 + 2 + 2 + 4 + 8 + 8 + 4 + 4;
// A point of a jump path: a 3D vector and its kind.
constexpr uint64_t kJumpPointSize = 12 + 2;
// Elements made in play that a read leaves room for, more than any level's
// play makes.
constexpr uint32_t kRoomForPlay = 1u << 24;

// Each element takes its creation number for its script handle.
bool TakesAHandle(uint64_t number) { return number <= VMHandleRegistry::kMaxNumber; }

// A creation counter from which play can make its elements, each under a
// number a handle takes.
bool LeavesRoomForPlay(uint32_t counter) { return TakesAHandle(uint64_t{counter} + kRoomForPlay - 1); }

bool IsProjectileKind(uint16_t kind) {
    return kind == 0x1101 || kind == 0x1106 || kind == 0x1109 || kind == 0x110A || kind == 0x110D || kind == 0x110E;
}

// The first of the level file's `held` elements that is an object of
// `kind`, else its first object.
KRElementObject* StandInTemplate(const QLArray<KRElement*>& elements, uint16_t kind, uint32_t held) {
    KRElementObject* any = nullptr;
    for (uint32_t i = 0; i < held && i < static_cast<uint32_t>(elements.Count()); ++i) {
        auto* object = dynamic_cast<KRElementObject*>(elements[static_cast<int>(i)]);
        if (object == nullptr) continue;
        if (object->muwKind == kind) return object;
        if (any == nullptr) any = object;
    }
    return any;
}

// The sound row's read deletes every sound source. The vehicles and the
// powder trail hold theirs by pointer and get them back only in their own
// rows, further on, which a failed read may never reach.
void ForgetSoundSources(const QLArray<KRElementMobile*>& mobiles, KRPowderMarkInterface* trail) {
    for (KRElementMobile* mobile : mobiles)
        if (mobile != nullptr) mobile->ForgetSoundSources();
    if (auto* powder = dynamic_cast<KRPowderMark*>(trail)) powder->mlistFuseSounds.Destroy();
}

// Elements made during play stand behind those of the level file.
bool WasCreatedBefore(KRElement* a, KRElement* b) {
    if (a == nullptr || b == nullptr) return a != nullptr && b == nullptr;
    return a->mulCreationID < b->mulCreationID;
}

bool Marker(QLFieldTransfer& t) {
    uint16_t marker = kMarker;
    if (!t.Field(marker)) return false;
    if (marker == kMarker) return true;
    return t.Fail("Read error: File has shifted.");
}

// An element reference among the engine's rows, by the stream's mode.
template <class T>
bool Reference(QLFieldTransfer& t, T*& element) {
    if (t.Reading()) return KREngine::ReadElementPointer(t.Reader(), element);
    return KREngine::SerializeElementPointer(t.Pause(), element);
}

bool Point(QLFieldTransfer& t, QLGeoPoint2D& point) { return t.Field(point.x) && t.Field(point.y); }
bool Vector(QLFieldTransfer& t, QLGeoVector2D& vector) { return t.Field(vector.x) && t.Field(vector.y); }

// A part of the saved game that another class reads; a false result ends
// the file, since what follows cannot be found.
bool Part(QLFieldTransfer& t, const char* what, bool done) {
    if (!done) QLError(false, kSource, __LINE__, "%s: the %s part failed", t.Pause().mstrName.c_str(), what);
    return done;
}

// A black thumbnail when no snapshot was taken.
bool WriteBlankThumbnail(QLFile& file) {
    QLFieldTransfer t(file, "thumbnail");
    uint16_t width = kThumbnailWidth, height = kThumbnailHeight;
    uint32_t compression = QLPictureSixteen::kRaw, stored = uint32_t{kThumbnailWidth} * kThumbnailHeight * 2;
    if (!t.Field(width) || !t.Field(height) || !t.Field(compression) || !t.Field(stored)) return false;
    static const std::vector<uint8_t> black(stored, 0);
    std::vector<uint8_t> body = black;
    return t.Bytes(body.data(), stored);
}

}  // namespace

void (*KRSavedGameWatch::mpfnReadEnded)(KREngine&, const std::string&, bool) = nullptr;

// The game's saves (the quick save, the restart point, the cut-scene save,
// the player's skip data, the menus' named saves) are written to and read
// from the save folder only: a file of the same name in the data folder,
// which may be read-only and is shared by every profile, is neither
// overwritten nor read in their place. A name in the data folder ("Data\",
// the skip data a level ships) and a path already in the preferences
// folder are taken as they are.
std::string SavedGamePath(const std::string& name) {
    if (name.rfind("Data\\", 0) == 0) return name;
    const std::string folder = KRGame::SaveFolder();
    for (const std::string& prefix : {folder, KRPlayerProfileManager::GetProfilesDirectory(), zarsdlfw_get_pref_path()})
        if (!prefix.empty() && name.rfind(prefix, 0) == 0) return name;
    return folder + name;
}

std::string SavedGameLogName(const std::string& name) { return zarsdlfw_log_text(SavedGamePath(name)); }

namespace {

// No record carries the shown flag, and the level underneath may have been
// loaded afresh, its start hiding those its buildings held then: every
// actor is shown but the animals, whose drawing sets their own, and each
// building hides its occupants again.
void ShowActorsAsPlaced(const QLArray<KRElementActor*>& actors, KRFastFindGrid* grid) {
    for (KRElementActor* actor : actors)
        if (actor != nullptr && (actor->mulType & 7) != KRelementTypeAnimal) actor->mbShown = 1;
    if (grid == nullptr) return;
    for (KRSectorBuilding* building : grid->mArrayBuildings)
        if (building != nullptr) building->ShowOccupantsAsEntered();
}

}  // namespace

bool KREngine::SerializeString(QLFile& file, std::string& text) const {
    QLFieldTransfer t(file, "string");
    if (!t.Reading()) {
        const size_t length = std::min<size_t>(text.size(), 0xFFFE);
        uint16_t n = static_cast<uint16_t>(length + 1);
        std::string bytes = text.substr(0, length);
        bytes.push_back('\0');
        return t.Field(n) && t.Bytes(bytes.data(), n);
    }
    uint16_t n = 0;
    if (!t.Field(n)) return false;
    std::string bytes(n, '\0');
    if (!t.Bytes(bytes.data(), n)) return false;
    text = bytes.substr(0, bytes.find('\0'));
    return true;
}

bool KREngine::SerializeWideString(QLFile& file, std::wstring& text) const {
    QLFieldTransfer t(file, "wide string");
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
    if (!t.Count(n, 2)) return false;
    std::wstring read;
    bool ended = false;
    for (uint16_t i = 0; i < n; ++i) {
        uint16_t unit = t.Reading() ? 0 : static_cast<uint16_t>(text[i]);
        if (!t.Field(unit)) return false;
        if (unit == 0) ended = true;
        if (!ended) read.push_back(static_cast<wchar_t>(unit));
    }
    if (t.Reading()) text = read;
    return true;
}

bool KREngine::SaveStateBeforeBriefing() {
    const bool saved = WriteSavedGame(GetBriefingDirectory() + "Current", nullptr);
    // The level keeps it for itself: the player did not save.
    mbSavedMessage = 0;
    return saved;
}

bool KREngine::RestoreBriefing() {
    return ReadSavedGame(GetBriefingDirectory() + "Current", nullptr, KRReadReason::kRestartBriefing);
}

namespace {
// The path finder's worker must not search the graph a read replaces; a
// write holds it as well.
bool WithFinderSuspended(KRPathFinder* finder, const std::function<bool()>& transfer) {
    const bool suspended = finder != nullptr && finder->GetStatus() != KRPathFinder::kOff;
    if (suspended) finder->Suspend();
    const bool done = transfer();
    if (suspended && finder->GetStatus() == KRPathFinder::kSuspended) finder->Resume();
    return done;
}
}  // namespace

bool KREngine::WriteSavedGame(const std::string& givenName, KRrawInput* input) {
    mbSavedMessage = mbLoadedMessage = 0;
    marrayRainTiles.Resize(0);
    const std::string name = SavedGamePath(givenName);
    return WithFinderSuspended(mpPathFinder, [&] {
        if (mpSequenceManager) mpSequenceManager->FridayEveningCleanUp();
        const bool done =
            QLFile::WriteNamed(name, [this, input](QLFile& file) { return TransferSavedGame(file, input); });
        if (!done) QLError(false, kSource, __LINE__, "Unable to write the saved game '%s'", name.c_str());
        return done;
    });
}

bool KREngine::ReadSavedGame(const std::string& givenName, KRrawInput* input, KRReadReason why) {
    mbSavedMessage = mbLoadedMessage = 0;
    marrayRainTiles.Resize(0);
    const std::string name = SavedGamePath(givenName);
    return WithFinderSuspended(mpPathFinder, [&] {
        muwHint = 0;
        mbLevelHalfRead = false;
        // A read starts clean: nothing an earlier one deferred is resolved
        // by this one.
        ForgetDeferredReferences();
        const IdCounters before = TakeIdCounters();
        mSavedHeader = {};
        const std::string logName = SavedGameLogName(name);
        KRPlaceLog::Reading(logName, why);
        // Read whole with one read; the sections' records are then read
        // from memory.
        bool done = false;
        QLFile file;
        const int error = file.OpenWhole(name);
        if (error != QLFile::kNoError) {
            QLError(false, kSource, __LINE__, "Unable to open the saved game \"%s\", error is %d", logName.c_str(), error);
        } else {
            done = TransferSavedGame(file, input);
            file.Close();
        }
        if (done) KRPlaceLog::ReadWhole(logName);
        else if (mbLevelHalfRead) KRPlaceLog::ReadInPart(logName);
        else KRPlaceLog::ReadRefused(logName);
        if (!done) ForgetFailedRead(before);
        // The saved game holds no verdict: one given before the load (a
        // defeat whose screen restarts the level) must not end it again.
        if (done) mbWonNow = mbLostNow = 0;
        // The NPCs stand where the file put them (or half of it did).
        mNPCsByMapPoint.Clear();
        mNPCsByBodyPoint.Clear();
        if (KRSavedGameWatch::mpfnReadEnded != nullptr) KRSavedGameWatch::mpfnReadEnded(*this, name, done);
        return done;
    });
}

// Names the row or section that begins in the stream's reports, and marks
// where it begins when the read is mapped; the previous one ends there.
void KREngine::MarkSavedRow(QLFieldTransfer& t, const char* what) {
    t.NameStreamRecord(what);
    if (!t.Reading() || mpSavedRows == nullptr) return;
    const uint64_t at = static_cast<uint64_t>(std::max(t.Pause().Tell(), 0));
    if (!mpSavedRows->empty()) mpSavedRows->back().mullLength = at - mpSavedRows->back().mullOffset;
    mpSavedRows->push_back({what, at, 0});
}

bool KREngine::TransferSavedGame(QLFile& file, KRrawInput* input) {
    const bool reading = file.mbRead;
    QLFieldTransfer t(file, "header");
    MarkSavedRow(t, "header");
    if (!TransferSavedHeader(t, file)) return false;
    // From here on a failed read has changed the level.
    if (reading) {
        mbLevelHalfRead = true;
        // Until the created elements' row, a reference to an element made
        // in play names one that the read deletes there.
        std::sort(marrayElements.begin(), marrayElements.end(), WasCreatedBefore);
        const int firstMade = static_cast<int>(mulLevelElementCount);
        mulFirstMadeNumber = firstMade < marrayElements.Count() && marrayElements[firstMade] != nullptr
                                 ? marrayElements[firstMade]->mulCreationID
                                 : 0xFFFFFFFF;
        mbReadingBeforeMade = true;
        // The read replaces the sequences: a dialogue lets go of the
        // command that started it, which would otherwise be told through
        // freed memory when it ends. A file refused before this point
        // leaves the scene speaking.
        mDialogue.SkipDialogue();
        // The input's targets are not saved: none outlives the level it
        // was taken in.
        mpDragTarget = mpRememberedTarget = mpBeaconTarget = nullptr;
    }
    // A zoom transition is cut short: the surfaces it made go (the view
    // surface it borrows stays).
    if (mbZoomOutPending || mbZoomInPending) CutZoomTransitionShort();
    if (!TransferSavedView(t, input) || !TransferSavedVersionedRows(t) ||
        !TransferSavedHintAndCutScene(t) || !TransferSavedInputRecord(t, input) ||
        !TransferSavedEngineParts(t, input))
        return false;
    MarkSavedRow(t, "created elements");
    if (!TransferElements(t)) return false;
    if (reading) ResolveLaterReferences();
    if (!TransferSavedSelection(t)) return false;
    // Rows 51 to 69 name sequence elements.
    KRSequenceManager* sequences = mpSequenceManager.get();
    if (sequences == nullptr) return t.Fail("the level has no sequence manager");
    if (!TransferSavedParts(t, sequences) || !TransferSavedScriptGlobals(t) ||
        !TransferSavedTimedElements(t, sequences) || !TransferSavedWeather(t) ||
        !TransferSavedAIAndPathFinder(t, sequences))
        return false;
    MarkSavedRow(t, "end");
    if (reading && mpSavedRows != nullptr) mpSavedRows->pop_back();

    FinishSavedGame(input, reading);
    if (reading) mbLevelHalfRead = false;
    return true;
}

KREngine::IdCounters KREngine::TakeIdCounters() {
    return {gulCreationCounter, KROrder::mulNextID, KRSequence::mulNextID, KRSequenceElement::mulNextID};
}

void KREngine::ForgetDeferredReferences() {
    if (mpSequenceManager) mpSequenceManager->ForgetPreSerializedPointers();
    mvecLaterReferences.clear();
    mbReadingBeforeMade = false;
}

bool KREngine::IsMadeInPlayBeforeItsRow(const KRElement* element) const {
    return mbReadingBeforeMade && element != nullptr && element->mulCreationID >= mulFirstMadeNumber;
}

bool KREngine::ReadElementReferenceLater(QLRecordReader& reader, std::function<void(KRElement*)> resolve) {
    if (!mbReadingBeforeMade) return KREngineInterface::ReadElementReferenceLater(reader, std::move(resolve));
    uint32_t number = 0;
    if (!reader.Read(number)) return false;
    mvecLaterReferences.emplace_back(number, std::move(resolve));
    return true;
}

void KREngine::ResolveLaterReferences() {
    std::vector<std::pair<uint32_t, std::function<void(KRElement*)>>> later;
    later.swap(mvecLaterReferences);
    for (auto& [number, resolve] : later)
        resolve(number == 0xFFFFFFFF ? nullptr : ConvertToPointer(number, marrayElements, marrayTemplates));
}

void KREngine::ForgetFailedRead(const IdCounters& before) {
    ForgetDeferredReferences();
    // The counters as they were, raised only above an identifier that
    // what the read left still carries: nothing made next may take one in
    // use.
    const auto above = [](uint32_t& counter, uint32_t id) {
        if (id != 0xFFFFFFFF && counter <= id) counter = id + 1;
    };
    gulCreationCounter = before.mulCreation;
    for (const QLArray<KRElement*>* elements : {&marrayElements, &marrayTemplates})
        for (const KRElement* element : *elements)
            if (element != nullptr) above(gulCreationCounter, element->mulCreationID);
    KROrder::mulNextID = before.mulOrder;
    KRSequence::mulNextID = before.mulSequence;
    KRSequenceElement::mulNextID = before.mulElement;
    if (!mpSequenceManager) return;
    for (const KRSequence* sequence : mpSequenceManager->mlstSequences) {
        above(KRSequence::mulNextID, sequence->mulID);
        for (const QLList<KRSequenceElement*>* elements : {&sequence->mlstElements, &sequence->mlstCopies})
            for (const KRSequenceElement* element : *elements) {
                above(KRSequenceElement::mulNextID, element->mulID);
                for (const KROrder* order : element->mlstOrders) above(KROrder::mulNextID, order->mulID);
            }
    }
}

void KREngine::CutZoomTransitionShort() {
    mbZoomRunning = 0;
    if (mpDrawManager != nullptr) {
        if (mbZoomOutPending && mulZoomFinalSurface != 0)
            mpDrawManager->Blit(mulZoomFinalSurface, nullptr, 0, nullptr, 0);
        for (uint32_t surface : {mulZoomSourceSurface, mulZoomFinalSurface})
            if (surface != 0 && surface != mulViewSurface) mpDrawManager->DeleteSurface(surface);
    }
    mulZoomSourceSurface = mulZoomFinalSurface = 0;
    mbZoomInPending = mbZoomOutPending = 0;
    mbViewValid = 0;
    mpointViewPrevious = mpointView;
    mfZoomPrevious = mfZoom;
}

bool KREngine::TransferSavedHeader(QLFieldTransfer& t, QLFile& file) {
    const bool reading = t.Reading();
    if (reading) {
        KRSavedGameHeader& header = mSavedHeader;
        if (!header.Read(t.Reader())) {
            if (header.meResult != KRSavedGameHeader::Result::kNotASavedGame) return false;
            QLError(false, kSource, __LINE__, "The file is corrupt");
            return t.Fail("not a saved game: the file does not begin with \"GSRK\"");
        }
        // Another level's file: nothing of it is read, nor its version kept.
        if (header.IsOfAnotherLevel(mstrLevelName)) return false;
        file.mlVersion = static_cast<int32_t>(header.mulVersion);
        mlSavedVersion = file.mlVersion;
        if (header.IsOlder())
            QLError(false, kSource, __LINE__,
                    "Warning: Loading savegame with older version number %u. Some new stuff may not work correctly.",
                    static_cast<unsigned>(header.mulVersion));
    } else {
        uint32_t magic = KRSavedGameHeader::kMagic;
        int32_t version = mlSaveVersion;
        if (!t.Field(magic) || !t.Field(version)) return false;
        file.mlVersion = version;
        mlSavedVersion = version;
        std::string level = mstrLevelName;
        if (!SerializeString(t.Pause(), level)) return false;
    }
    if (reading) {
        mulFirstTickTime = 0;
        t.Name("thumbnail");
        QLRecordReader& thumbnail = t.Reader();
        if (!mpictureThumbnail.LoadFromRecord(thumbnail, "thumbnail")) return false;
    } else if (mpictureThumbnail.IsValid()) {
        if (!mpictureThumbnail.SaveToStream(t.Pause())) return false;
    } else if (!WriteBlankThumbnail(t.Pause())) {
        return false;
    }
    t.Name("header");
    SYSTEMTIME_SUBST stamp{};
    if (!reading) GetLocalTimeSUBST(&stamp);
    for (uint16_t* field : {&stamp.wYear, &stamp.wMonth, &stamp.wDayOfWeek, &stamp.wDay, &stamp.wHour,
                            &stamp.wMinute, &stamp.wSecond, &stamp.wMilliseconds})
        if (!t.Field(*field)) return false;
    if (reading) {
        // The stored title is not kept.
        uint16_t units = 0;
        if (!t.Field(units) || !t.Reader().Skip(uint64_t{units} * 2)) return false;
    } else {
        std::wstring title = KRQuickSaveGame::kStoredTitle;
        KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
        if (menu != nullptr) menu->TakeSaveTitle(title);
        if (!SerializeWideString(t.Pause(), title)) return false;
    }
    return Marker(t);
}

bool KREngine::TransferSavedView(QLFieldTransfer& t, KRrawInput* input) {
    const bool reading = t.Reading();
    // Rows 1 to 20: the view, the scroll and zoom block, the clock.
    MarkSavedRow(t, "view");
    t.Name("view");
    if (!Point(t, mpointView) || !t.Field(mfZoom) || !Point(t, mpointCameraTarget) || !t.Field(muwCameraSpeed) ||
        !t.Field(mfCameraTravelSpeed) || !t.Field(mfZoomRequested) || !t.Field(mfZoomPrevious))
        return false;
    MarkSavedRow(t, "scroll and zoom block");
    t.Name("scroll and zoom block");
    uint16_t pad = 0;
    if (!t.Field(mbScrollingLeft) || !t.Field(mbScrollingUp) || !t.Field(muwScrollSpeedX) ||
        !t.Field(muwScrollSpeedY) || !t.Field(pad) || !t.Field(mulZoomSourceSurface) ||
        !t.Field(mulZoomFinalSurface) || !t.Field(mbZoomInPending) || !t.Field(mbZoomOutPending) ||
        !t.Field(mbZoomInDeferred) || !t.Field(mbZoomOutDeferred) || !t.Field(muwZoomFrame) ||
        !t.Field(muwZoomFrameCount))
        return false;
    for (float* ramp : {marrayScrollSpeedX, marrayScrollSpeedY})
        for (int i = 0; i < kScrollSpeeds; ++i)
            if (!t.Field(ramp[i])) return false;
    pad = 0;
    if (!t.Field(muwZoomIndex) || !t.Field(pad)) return false;
    for (float& zoom : marrayZoomLevels)
        if (!t.Field(zoom)) return false;
    if (!Vector(t, mvZoomShift) || !Vector(t, mvZoomClampShift) || !Vector(t, mvScrollStep)) return false;
    // The surfaces the block named are gone.
    // A transition cannot go on without them.
    if (reading) {
        mulZoomSourceSurface = mulZoomFinalSurface = 0;
        mbZoomInPending = mbZoomOutPending = 0;
    }
    if (reading && muwZoomIndex >= 3) return t.Fail("the zoom index is not 0, 1 or 2");
    MarkSavedRow(t, "level state");
    t.Name("level state");
    uint16_t action = input != nullptr && input->mubSuspendAction && !reading ? 0 : muwCurrentAction;
    uint16_t doorPointer = muwDoorPointer, pointer = muwMousePointer;
    uint32_t counter = gulCreationCounter;
    if (!t.Field(mulTick) || !t.Field(mulTicksSinceThunder) || !t.Field(mulElapsedSeconds) || !t.Field(counter) ||
        !t.Field(mbSkip) || !t.Field(mbUserLocked) || !t.Field(mbCutScene) || !t.Field(mbCancelActionRequest) ||
        !t.Field(action) || !t.Field(doorPointer) || !t.Field(pointer) || !t.Field(mbHintShown))
        return false;
    if (reading) {
        muwCurrentAction = action;
        muwDoorPointer = doorPointer;
        muwMousePointer = pointer;
        // Only a damaged counter leaves play no room. Kept, it would give
        // the elements made next numbers past every handle, and every later
        // save of the level would be refused; the elements set it instead.
        mulReadCreationCounter = counter;
        if (!LeavesRoomForPlay(counter)) {
            QLError(false, kSource, __LINE__,
                    "%s, %s: the creation counter %u leaves no room for the elements play makes; it is set past "
                    "the file's elements.",
                    t.Reader().FileName().c_str(), t.Reader().RecordName().c_str(), counter);
            mulReadCreationCounter = 0;
        }
    }
    return true;
}

bool KREngine::TransferSavedVersionedRows(QLFieldTransfer& t) {
    const bool reading = t.Reading();
    // Rows 21 to 33, by version: all below 256, none at 256.
    const uint32_t v = static_cast<uint32_t>(mlSavedVersion);
    auto has = [v](uint32_t from) { return v < 256 || (v != 256 && v >= from); };
    MarkSavedRow(t, "versioned rows");
    t.Name("versioned rows");
    if (has(294) && !t.Field(muwHint)) return false;
    if (has(281) && !t.Field(mulWatchActionMode)) return false;
    if (has(280) && !Point(t, mpointCameraTargetCentre)) return false;
    if (has(277)) MarkSavedRow(t, "patrol paths");
    if (has(277) && !Part(t, "patrol paths", SerializePatrolPaths(t.Pause()))) return false;
    if (has(272)) {
        MarkSavedRow(t, "trajectory projectile");
        if (!mpPreviewProjectile) return t.Fail("the level has no trajectory projectile");
        if (!Part(t, "trajectory projectile", static_cast<KRElement*>(mpPreviewProjectile.get())->Serialize(t.Pause())))
            return false;
        MarkSavedRow(t, "jump");
        t.Name("jump");
        if (!Reference(t, mpJumpPreviewCharacter) || !Reference(t, mpJumpPreviewHorse) ||
            !SerializeJumpPath(t.Pause()))
            return false;
    }
    if (has(268)) MarkSavedRow(t, "failed path requests");
    if (has(268) && !SerializeFailedPathRequests(t.Pause())) return false;
    if (has(264)) {
        MarkSavedRow(t, "minimap");
        if (KRMinimap::mpMinimap == nullptr) return t.Fail("the level has no minimap");
        if (!Part(t, "minimap", KRMinimap::mpMinimap->Serialize(t.Pause()))) return false;
    }
    MarkSavedRow(t, "versioned rows");
    t.Name("versioned rows");
    if (has(260) && !t.Field(mbWatchAim)) return false;
    if (has(257)) {
        if (!t.Field(mbFollow)) return false;
        // The fifth byte is Tobin's remembered Gatling use.
        if (!reading) maubCharacterMemory[4] = mbTobinGattling ? 1 : 0;
        for (uint8_t& memory : maubCharacterMemory)
            if (!t.Field(memory)) return false;
        if (reading) mbTobinGattling = maubCharacterMemory[4] != 0;
    }
    return true;
}

bool KREngine::TransferSavedHintAndCutScene(QLFieldTransfer& t) {
    const bool reading = t.Reading();
    // Rows 34 to 37.
    MarkSavedRow(t, "hint and cut-scene");
    if (mbHintShown && !SerializeWideString(t.Pause(), mstrHint)) return false;
    t.Name("cut-scene");
    if (!t.Field(mbCutScene) || !t.Field(mbCutSceneEnded)) return false;
    if (!SerializeString(t.Pause(), mstrSavedText)) return false;

    if (reading) {
        const bool locking = muwMousePointer >= KRpointerWatchStep0 && muwMousePointer <= KRpointerWatchStep6;
        if (locking) QLThreadedInput::mbMouseLocked = true;
        QLThreadedInput::SetCursor(muwMousePointer, !locking);
    }
    return true;
}

bool KREngine::TransferSavedInputRecord(QLFieldTransfer& t, KRrawInput* input) {
    const bool reading = t.Reading();
    // Rows 38 and 39: the input record.
    if (input != nullptr) {
        MarkSavedRow(t, "input record");
        t.Name("input record");
        uint16_t inputAction = input->mubSuspendAction && !reading ? 0 : input->muwAction;
        if (!t.Field(inputAction)) return false;
        if (reading) input->muwAction = inputAction;
        if (!SerializeInputFlags(t, *input)) return false;
    }
    return true;
}

bool KREngine::TransferSavedEngineParts(QLFieldTransfer& t, KRrawInput* input) {
    // Rows 40 to 42.
    MarkSavedRow(t, "grid");
    if (mpFastFindGrid == nullptr) return t.Fail("the level has no grid");
    if (!Part(t, "grid", mpFastFindGrid->Serialize(t.Pause()))) return false;
    KRGame* game = KRGame::mpInstance;
    MarkSavedRow(t, "game");
    if (game == nullptr) return t.Fail("no game object holds the display");
    if (!Part(t, "game", game->Serialize(t.Pause(), input))) return false;
    MarkSavedRow(t, "sound");
    if (mpSound == nullptr) return t.Fail("the level has no sound");
    if (t.Reading()) ForgetSoundSources(marrayMobiles, mpPowderMark.get());
    if (!Part(t, "sound", mpSound->Serialize(t.Pause()))) return false;
    return true;
}

bool KREngine::TransferSavedSelection(QLFieldTransfer& t) {
    const bool reading = t.Reading();
    // Rows 47 to 50.
    MarkSavedRow(t, "selection");
    t.Name("selection");
    uint32_t selected = static_cast<uint32_t>(mlistSelection.Count());
    if (!t.Count(selected, 4)) return false;
    QLList<KRElementActorPC*> selection;
    for (uint32_t i = 0; i < selected; ++i) {
        KRElementActorPC* character = reading ? nullptr : mlistSelection[static_cast<int>(i)];
        if (!Reference(t, character)) return false;
        // A character named twice, or none, is selected once or not at all.
        if (reading && character != nullptr && selection.Find(character) < 0) selection.InsertLast(character);
    }
    if (reading) mlistSelection = std::move(selection);
    MarkSavedRow(t, "watch and follow");
    t.Name("watch and follow");
    if (!Reference(t, mpWatchCandidate) || !Reference(t, mpPreviousViewConeElement) || !Reference(t, mpFollowed))
        return false;
    return true;
}

bool KREngine::TransferSavedParts(QLFieldTransfer& t, KRSequenceManager* sequences) {
    // Rows 51 to 58: the parts.
    MarkSavedRow(t, "sequence");
    if (!Part(t, "sequence", sequences->Serialize(t.Pause()))) return false;
    MarkSavedRow(t, "beacon");
    if (!Part(t, "beacon", mBeacon.Serialize(t.Pause()))) return false;
    MarkSavedRow(t, "ground mark");
    if (!Part(t, "ground mark", mGroundMark.Serialize(t.Pause()))) return false;
    MarkSavedRow(t, "powder trail");
    if (!mpPowderMark) return t.Fail("the level has no powder trail");
    if (!Part(t, "powder trail", mpPowderMark->Serialize(t.Pause()))) return false;
    MarkSavedRow(t, "marker icon");
    if (!Part(t, "marker icon", mTitbits.Serialize(t.Pause()))) return false;
    MarkSavedRow(t, "dialogue");
    if (!Part(t, "dialogue", mDialogue.Serialize(t.Pause()))) return false;
    MarkSavedRow(t, "objectives");
    if (!SerializeObjectives(t.Pause())) return false;
    if (gGlobalOptions.mbScriptOption && mpStaticArea != nullptr) MarkSavedRow(t, "script variables");
    if (gGlobalOptions.mbScriptOption && mpStaticArea != nullptr &&
        !Part(t, "script variable", SerializeMemberVariable(t.Pause()) != 0))
        return false;
    return true;
}

bool KREngine::TransferSavedScriptGlobals(QLFieldTransfer& t) {
    const bool reading = t.Reading();
    // Rows 59 to 67.
    MarkSavedRow(t, "script globals");
    t.Name("script globals");
    uint32_t globals = static_cast<uint32_t>(marrayScriptGlobals.Count());
    if (!t.Count(globals, 4)) return false;
    if (reading) marrayScriptGlobals.Resize(static_cast<int>(globals));
    for (int& value : marrayScriptGlobals) {
        int32_t global = value;
        if (!t.Field(global)) return false;
        value = global;
    }
    return true;
}

bool KREngine::TransferSavedTimedElements(QLFieldTransfer& t, KRSequenceManager* sequences) {
    const bool reading = t.Reading();
    MarkSavedRow(t, "timed elements");
    t.Name("timed elements");
    uint32_t timed = static_cast<uint32_t>(mlstTimedElements.Count());
    if (!t.Count(timed, 4)) return false;
    QLList<KRSequenceElement*> waiting;
    for (uint32_t i = 0; i < timed; ++i) {
        KRSequenceElement* element = reading ? nullptr : mlstTimedElements[static_cast<int>(i)];
        if (reading ? !sequences->ReadSequenceElementPointer(t.Reader(), &element)
                    : !sequences->SerializeSequenceElementPointer(t.Pause(), &element))
            return false;
        if (reading && element != nullptr) waiting.InsertLast(element);
    }
    if (reading) mlstTimedElements = std::move(waiting);
    MarkSavedRow(t, "camera waiter");
    t.Name("camera waiter");
    uint8_t waiter = mpCameraWaiter != nullptr && sequences->Exists(mpCameraWaiter) ? 1 : 0;
    if (!reading && waiter == 0) mpCameraWaiter = nullptr;
    if (!t.Field(waiter)) return false;
    if (waiter != 0) {
        if (reading ? !sequences->ReadSequenceElementPointer(t.Reader(), &mpCameraWaiter)
                    : !sequences->SerializeSequenceElementPointer(t.Pause(), &mpCameraWaiter))
            return false;
    } else {
        mpCameraWaiter = nullptr;
    }
    return true;
}

bool KREngine::TransferSavedWeather(QLFieldTransfer& t) {
    const bool reading = t.Reading();
    MarkSavedRow(t, "weather");
    t.Name("weather");
    uint32_t tiles = 0;
    if (!t.Field(mbFlashNow) || !t.Field(mulFlashTick1) || !t.Field(mulFlashTick2) || !t.Field(muwRainOffset) ||
        !t.Count(tiles, 2))
        return false;
    // The next drawn frame builds the rain again.
    if (reading && !t.Reader().Skip(uint64_t{tiles} * 2)) return false;
    if (!t.Field(mubLockedSelection)) return false;
    return true;
}

bool KREngine::TransferSavedAIAndPathFinder(QLFieldTransfer& t, KRSequenceManager* sequences) {
    const bool reading = t.Reading();
    // Rows 68 and 69.
    MarkSavedRow(t, "AI");
    if (!Part(t, "AI", KRArtificialIntelligence::SerializeAllAI(t.Pause()))) return false;
    if (reading && !sequences->SetAllPreSerializedPointers()) return false;
    MarkSavedRow(t, "path finder");
    if (mpPathFinder == nullptr) return t.Fail("the level has no path finder");
    if (!Part(t, "path finder", mpPathFinder->Serialize(t.Pause()) == 1)) return false;
    if (reading && t.Reader().Left() != 0) return t.Fail("bytes follow the path finder's part");
    return true;
}

bool KREngine::SerializePatrolPaths(QLFile& file) { return mHikingGuide.Serialize(file); }

bool KREngine::SerializeJumpPath(QLFile& file) {
    QLFieldTransfer t(file, "jump path");
    const bool reading = t.Reading();
    uint16_t points = static_cast<uint16_t>(std::min(mlistJumpTrajectory.Count(), 0xFFFF));
    if (!t.Count(points, kJumpPointSize)) return false;
    if (reading) DeleteJumpTrajectory();
    for (uint16_t i = 0; i < points; ++i) {
        KRpointTrajectory* point = reading ? new KRpointTrajectory : mlistJumpTrajectory[i];
        // Appended at once: the list owns it.
        if (reading) mlistJumpTrajectory.InsertLast(point);
        if (!t.Field(point->mPoint.x) || !t.Field(point->mPoint.y) || !t.Field(point->mPoint.z) ||
            !t.Field(point->muwTicks))
            return false;
    }
    return true;
}

bool KREngine::SerializeFailedPathRequests(QLFile& file) {
    QLFieldTransfer t(file, "failed path requests");
    const bool reading = t.Reading();
    KRSequenceManager* sequences = mpSequenceManager.get();
    if (sequences == nullptr) return t.Fail("the level has no sequence manager");
    uint16_t count = static_cast<uint16_t>(std::min(mlstFailedPathRequests.Count(), 0xFFFF));
    if (!t.Count(count, kFailedRequestSize)) return false;
    if (reading) {
        while (!mlstFailedPathRequests.IsEmpty()) DeleteFailedPathRequest(mlstFailedPathRequests.Count() - 1);
    }
    for (uint16_t i = 0; i < count; ++i) {
        KRpathRequest* request = reading ? new KRpathRequest : mlstFailedPathRequests[i];
        // Appended at once: the list owns it, and the sequence element's
        // slot is filled in near the end of the file.
        if (reading) mlstFailedPathRequests.InsertLast(request);
        if (!t.Field(request->mulCommand) || !t.Field(request->mubOrderFlag) || !t.Field(request->mbExtracted) ||
            !t.Field(request->mulOrderParameter) || !t.Field(request->mubPriority) || !t.Field(request->muwSector) ||
            !t.Field(request->muwSizeIndex) || !t.Field(request->muwLayer) || !t.Field(request->muwSpare) ||
            !t.Field(request->mulFailureTick) || !Point(t, request->mGoal) || !Point(t, request->mStart) ||
            !Reference(t, request->mpActor))
            return false;
        // The target may be an element made in play, which the file makes
        // again further on: its number is resolved then.
        if (reading) {
            if (!ReadElementReferenceLater(t.Reader(), [request](KRElement* target) { request->mpTarget = target; }))
                return false;
        } else if (!Reference(t, request->mpTarget)) {
            return false;
        }
        if (reading ? !sequences->PreSerializePointer(t.Reader(), &request->mpSequenceElement, false)
                    : !sequences->PreSerializePointer(t.Pause(), &request->mpSequenceElement, false))
            return false;
    }
    return true;
}

bool KREngine::SerializeInputFlags(QLFieldTransfer& t, KRrawInput& input) {
    // The characters' out-of-play entries (Brannock, Tobin, Pellam, Ysolde,
    // Quintaro, Lirae) in the file's order, with the spare bytes the record
    // has no use for.
    uint8_t spare = 0;
    uint8_t* flags[19] = {&input.maubOutOfPlay[0], &input.maubOutOfPlay[2], &input.maubOutOfPlay[3],
                          &input.maubOutOfPlay[5], &input.maubOutOfPlay[4], &spare,
                          &input.maubOutOfPlay[1], &input.mubPointerFlag,   &spare,
                          &input.mubWatchMode,     &spare,                  &input.mubKey20Toggle,
                          &input.mubReserved7,     &spare,                  &input.mubReserved30,
                          &input.mubKey17Released, &input.mubKey12Released, &input.mubDebugToggle,
                          &input.mubViewModeLatch};
    for (uint8_t* flag : flags) {
        spare = 0;
        if (!t.Field(*flag)) return false;
    }
    return true;
}

bool KREngine::SerializeObjectives(QLFile& file) {
    KRGameMenuInterface* menu = KRGameMenuInterface::mpGameMenu;
    if (menu != nullptr) {
        QLFieldTransfer t(file, "objectives");
        return Part(t, "objective", menu->SerializeObjectives(t.Pause()));
    }
    // No menu to hold them: an empty list, and a read one is passed over.
    QLFieldTransfer t(file, "objectives");
    uint16_t count = 0;
    constexpr uint64_t kObjectiveSize = 8;
    if (!t.Count(count, kObjectiveSize)) return false;
    return !t.Reading() || t.Reader().Skip(count * kObjectiveSize);
}

bool KREngine::TransferElements(QLFieldTransfer& t) {
    const bool reading = t.Reading();
    std::sort(marrayElements.begin(), marrayElements.end(), WasCreatedBefore);
    // The level file's own elements come first in creation order; the ones
    // made in play stand behind them. Their place tells them apart: no
    // record of the file can change it.
    const uint32_t held = std::min(mulLevelElementCount, static_cast<uint32_t>(marrayElements.Count()));
    t.Name("created elements");
    // A made element is copied from an object of the level file, never
    // from another made one: a save naming one could not be read back.
    const auto levelsOwnObject = [this, held](const KRElement* model) {
        if (model == nullptr) return false;
        for (int i = 0; i < static_cast<int>(held); ++i)
            if (marrayElements[i] == model) return true;
        for (const KRElement* element : marrayTemplates)
            if (element == model) return true;
        return false;
    };
    if (!reading) {
        uint32_t count = static_cast<uint32_t>(marrayElements.Count());
        if (!t.Field(count)) return false;
        for (int i = static_cast<int>(held); i < marrayElements.Count(); ++i) {
            KRElement* element = marrayElements[i];
            auto* object = dynamic_cast<KRElementObject*>(element);
            KRElement* model = object != nullptr ? const_cast<KRElementObject*>(object->mpTemplate) : nullptr;
            if (!t.Field(element->muwKind) || !t.Field(element->mulCreationID) || !Reference(t, model)) return false;
        }
    } else {
        // The elements made during play go; those of the file are made again.
        std::vector<KRElement*> made(marrayElements.begin() + held, marrayElements.end());
        marrayElements.Resize(static_cast<int>(held));
        ForgetElementsMadeInPlay({made.begin(), made.end()});
        for (KRElement* element : made) delete element;
        uint32_t count = 0;
        if (!t.Field(count)) return false;
        // The level cannot match a file that holds fewer elements.
        if (count < held) {
            QLError(true, kSource, __LINE__, "Not enough element in savegame, aborting");
            return t.Fail("fewer elements than the level holds");
        }
        if (!t.Reader().CheckCount(count - held, kCreatedEntrySize, "created elements")) return false;
        // The file's counter stays, unless it is at or below a number the
        // level now holds (or left play no room, read as 0): nothing made
        // next may take a number in use.
        const uint32_t counter = mulReadCreationCounter;
        // The elements made stand behind the level's in creation order,
        // where the next read finds them to delete: their numbers rise past
        // every number held.
        uint32_t highest = 0;
        for (const QLArray<KRElement*>* elements : {&marrayElements, &marrayTemplates})
            for (const KRElement* element : *elements)
                if (element != nullptr) highest = std::max(highest, element->mulCreationID);
        for (uint32_t i = held; i < count; ++i) {
            uint16_t kind = 0;
            uint32_t number = 0;
            KRElement* model = nullptr;
            if (!t.Field(kind) || !t.Field(number) || !Reference(t, model)) return false;
            if (number <= highest) return t.Fail("a created element numbered at or below an element before it");
            // The counter goes on from the last number: one too near the
            // top would leave the elements play makes next no handle.
            if (!LeavesRoomForPlay(number)) return t.Fail("a created element numbered too near the last handle");
            auto* from = levelsOwnObject(model) ? dynamic_cast<KRElementObject*>(model) : nullptr;
            KRElementObject* made = nullptr;
            // A new element takes the next creation number for its handle:
            // one that nothing holds, until it takes the file's.
            gulCreationCounter = highest + 1;
            if (IsProjectileKind(kind))
                made = new KRElementProjectile;
            else if (kind == 0x1103)
                made = new KRElementObject;
            highest = number;
            if (made != nullptr && from == nullptr && mpSavedRows != nullptr) {
                // The rows listing goes on past an element this level has
                // no template for: another object of the level reads the
                // same record, and the listing says so.
                from = StandInTemplate(marrayElements, kind, held);
                if (from != nullptr)
                    MarkSavedRow(t, ("created element " + std::to_string(number) + " (kind " + std::to_string(kind) +
                         ") not placed: no template in this level, read by a stand-in")
                            .c_str());
            }
            if (made == nullptr || from == nullptr) {
                delete made;
                if (mpSavedRows != nullptr)
                    MarkSavedRow(t, ("created element " + std::to_string(number) + " (kind " + std::to_string(kind) +
                         ") not placed: " + (made == nullptr ? "unknown kind" : "no object to read it"))
                            .c_str());
                return t.Fail("a created element of an unknown kind or without its template");
            }
            made->Create(true, *from);
            made->Renumber(number);
            marrayElements.InsertLast(made);
        }
        gulCreationCounter = std::max(counter, highest + 1);
        // The rows before this one named elements made in play by number.
        mbReadingBeforeMade = false;
    }
    if (!Marker(t)) return false;
    std::string name;
    for (int i = 0; i < marrayElements.Count(); ++i) {
        KRElement* element = marrayElements[i];
        if (element == nullptr) return t.Fail("an empty entry in the element list");
        name = "element " + std::to_string(element->mulCreationID) + " (kind " + std::to_string(element->muwKind) + ")";
        MarkSavedRow(t, name.c_str());
        if (!element->Serialize(t.Pause())) return false;
        // An element made in play is made from its template again and
        // again: its record must keep naming one.
        if (reading && static_cast<uint32_t>(i) >= held) {
            const auto* object = dynamic_cast<const KRElementObject*>(element);
            if (object == nullptr || !levelsOwnObject(object->mpTemplate))
                return t.Fail(("created element " + std::to_string(element->mulCreationID) +
                               ": its record names no template of the level")
                                  .c_str());
        }
        // The listing tells an object read back on its flight path.
        const auto* projectile = dynamic_cast<const KRElementProjectile*>(element);
        if (reading && mpSavedRows != nullptr && !mpSavedRows->empty() && projectile != nullptr &&
            !projectile->mlistTrajectory.IsEmpty())
            mpSavedRows->back().mstrName.insert(mpSavedRows->back().mstrName.size() - 1, ", in flight");
    }
    return true;
}

// The rows read after this one replace most of these; a read that fails
// before them must leave nothing naming what it deleted.
void KREngine::ForgetElementsMadeInPlay(const std::unordered_set<const KRElement*>& gone) {
    if (gone.empty()) return;
    for (KRpathRequest* request : mlstFailedPathRequests)
        if (gone.count(request->mpTarget) != 0) request->mpTarget = nullptr;
    if (mpPathFinder != nullptr) mpPathFinder->ForgetTargets(gone);
    // A read that fails before the sequences' row keeps the sequences of
    // play, whose walks and pick-ups may aim at a made object.
    if (KRSequenceManager* manager = mpSequenceManager.get())
        for (KRSequence* sequence : manager->mlstSequences) sequence->ForgetElements(gone);
    for (KRElement** held :
         {&mpDragTarget, &mpRememberedTarget, &mpBeaconTarget, &mpWatchCandidate, &mpPreviousViewConeElement})
        if (gone.count(*held) != 0) *held = nullptr;
    mTitbits.ForgetElements(gone);
    mBeacon.ForgetElements(gone);
    for (KRElement* element : marrayElements)
        if (element != nullptr && gone.count(element) == 0) element->ForgetElements(gone);
    KRElementActorNPCInterface::ForgetElementsForAllNPC(gone);
}

void KREngine::FinishSavedGame(KRrawInput* input, bool reading) {
    SortForEngine();
    mbViewValid = 0;
    mlistShotTraces.Destroy();
    mlistNextShotTraces.Destroy();
    // The developers' marks of bad paths (which name path arrays a load
    // replaces) and their strikes start afresh as well.
    mlistBadPolyLines.Destroy();
    mlistThunder.Destroy();
    if (reading) {
        // The input evaluation starts afresh and adopts the record's action.
        mbClickPending = mbDragFired = mbSwallowClick = mbNoDrag = 0;
        mulDragStart = 0;
        mpDragTarget = nullptr;
        mbPreviewShown = 0;
        mbMultiSelectShown = 0;
        mbTakeActionRequest = 1;
        if (input != nullptr) input->mubWatchMode = 0;
        mbWatchAim = 0;
        const QLGeoVector2D resolution = GetResolution();
        mpointView = KRScript::CheckLocationIsValidForCamera(
            QLGeoPoint2D(mpointView.x + resolution.x * 0.5f / mfZoom, mpointView.y + resolution.y * 0.5f / mfZoom));
        if (mpointCameraTarget.x != -1.0f)
            mpointCameraTarget = KRScript::CheckLocationIsValidForCamera(mpointCameraTargetCentre);
        for (KRElementActorPC* character : mlistSelection)
            if (StateIsClimbingOrInBuilding(character)) character->DisableAllActions();
        // A damaged save may name followers in a circle, which no line of
        // horses may be.
        for (KRElementActorHorse* horse : marrayHorses)
            if (horse != nullptr) horse->RefuseFollowerCircle(marrayHorses.Count());
        ShowActorsAsPlaced(marrayActors, mpFastFindGrid);
    }
    if (reading)
        mbLoadedMessage = 1;
    else
        mbSavedMessage = 1;
    muwMessageCountdown = kMessageFrames;
    if (reading) {
        KRSightObstacle::ResetLastViewedGround();
        if (mpFastFindGrid != nullptr)
            for (KRSightObstacle* obstacle : mpFastFindGrid->marrayLoadedSightObstacles)
                if (obstacle != nullptr) obstacle->ResetLastViewed();
        if (muwHint != 0) {
            const uint8_t shown = mbHintShown;
            SetHint(muwHint);
            mbHintShown = shown;
        }
    }
}

