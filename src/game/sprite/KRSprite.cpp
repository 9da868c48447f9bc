/*
 * Loads a sprite's animation rows, plays them tick by tick, moves the body along with them and
 * draws the current frame with its masks and outline. Loading goes from the element record to a
 * .krf file: its frames enter the shared frame store, its profile rows become script rows holding
 * frame IDs, and the position part follows because it uses those rows. On a tick, PerformAction,
 * PerformMotion or PerformFlight picks a row from animation and direction, advances muwFrame and
 * muwWait and returns a result code. Drawing reads the same row and frame; CreateTargetSprite
 * leaves behind the sizes and the edge map that the blit boxes and the outline use.
 */
#include "game/sprite/KRSprite.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/QLDisBox2D.h"
#include "engine/QLDrawManager.h"
#include "engine/QLDrawViewport.h"
#include "engine/QLError.h"
#include "engine/QLListUnique.h"
#include "engine/QLFile.h"
#include "engine/QLFileField.h"
#include "engine/QLRecordReader.h"
#include "game/KRglobalOptions.h"
#include "platform/zarsdlfw.h"
#include "game/spatial/KRElementInterface.h"
#include "game/spatial/KRSectorRailroad.h"
#include "game/spatial/KRMobileInterface.h"
#include "game/spatial/KREngineInterface.h"
#include "game/spatial/KRFastFindGrid.h"
#include "game/spatial/KRLineDisplayOrder.h"
#include "game/spatial/KRMask.h"
#include "game/spatial/KRSectorMotionArea.h"
#include "game/spatial/KRposition.h"
#include "game/spatial/KRSector.h"
#include "game/spatial/KRSightObstacle.h"
#include "game/sprite/KRFrameHolder.h"
#include "game/sprite/KROrderInterface.h"
#include "game/sprite/KRTitbits.h"
#include "game/sprite/KRspriteRenderingInfo.h"
#include "game/sprite/KRspriteScript.h"

namespace {

const char* const kSource = "game/sprite/KRSprite";
constexpr uint32_t kProjectionAreaBit = 4;  // a sight obstacle that can be stood on
// The animation FallbackAnimation tries first when a record's own animation has no row.
constexpr uint32_t kFallbackAnimation = 7;

// A u16 length, then the bytes. A name longer than the level records
// allow is consumed, then refused.
bool ReadName(QLRecordReader& reader, std::string& text, size_t limit, const char* what) {
    // The length is checked before the string is sized by it, and the limit is tested only after
    // the bytes are read, so the message can quote the name (its first 80 characters at most).
    uint16_t length = 0;
    if (!reader.Read(length) || !reader.CheckCount(length, 1, what)) return false;
    text.assign(length, '\0');
    if (!reader.ReadBytes(text.data(), length)) return false;
    if (length > limit)
        return reader.Fail("%s \"%.80s\" is %u bytes, more than the %zu allowed", what, text.c_str(), length, limit);
    return true;
}

// One call for both directions: the file's mode decides whether the value is read or written. A
// failure is passed to ReportFailure and its answer becomes the result, so calls can be chained
// with && and stop at the first that fails.
template <class T>
bool Transfer(QLFile& file, T& value) {
    return QLSerializeField(file, value) >= 0 || file.ReportFailure(kSource, __LINE__);
}

// A bool goes through one byte, so the record does not depend on the size of bool. When read, a
// byte other than 0 counts as true.
bool Transfer(QLFile& file, bool& value) {
    uint8_t byte = value ? 1 : 0;
    if (!Transfer(file, byte)) return false;
    value = byte != 0;
    return true;
}

}  // namespace

// The parts of a profile record that are read.
struct KRSprite::Profile {
    // The name last read. SeekProfile compares it with the wanted one, and ReadRows puts it into
    // the record name used for messages.
    std::string name;
    uint16_t rows = 0;  // the two factors' product, modulo 65,536
    int32_t hotX = 0;
    int32_t hotY = 0;
};

namespace {

// A profile record has a fixed size: 32 + 2 + 32 + 2 + 20 + 4 + 4 + 20 = 116 bytes. FindProfile
// steps back over one such record by kProfileSize, so a change to these reads must keep the two
// equal.
bool ReadProfile(QLRecordReader& reader, std::string& name, uint16_t& rows, int32_t& hotX, int32_t& hotY) {
    uint16_t a = 0, b = 0;
    if (!reader.ReadFixedText(name, 32) || !reader.Read(a) || !reader.Skip(32) || !reader.Read(b) ||
        !reader.Skip(20) || !reader.Read(hotX) || !reader.Read(hotY) || !reader.Skip(20))
        return false;
    // The cast makes the product unsigned; two large 16-bit values multiplied as int could
    // overflow. Example: 300 times 300 is 90,000, which is kept as 24,464.
    rows = static_cast<uint16_t>(static_cast<uint32_t>(a) * b);  // modulo 65,536
    return true;
}

// Skips a profile's rows: each row record and its frame records.
bool SkipRows(QLRecordReader& reader, uint16_t rows) {
    // The frame count stands 4 bytes into a row record, so 4 + 2 + (kRowSize - 6) covers the whole
    // record. ReadRows takes the same records field by field, 54 bytes a row and 14 a frame, and
    // the two constants have to match that.
    for (uint16_t i = 0; i < rows; ++i) {
        uint16_t frames = 0;
        // The frame count is widened to 64 bits before it is multiplied, and checked before the
        // skip, so a damaged count ends the read here.
        if (!reader.Skip(4) || !reader.Read(frames) || !reader.Skip(KRSprite::kRowSize - 6) ||
            !reader.CheckCount(frames, KRSprite::kFrameSize, "frames") ||
            !reader.Skip(static_cast<uint64_t>(frames) * KRSprite::kFrameSize))
            return false;
    }
    return true;
}

// Reads profile records until the named one; the reader then stands after
// it. False when none has the name (a count of 0 still reads one record).
bool SeekProfile(QLRecordReader& reader, const std::string& wanted, std::string& name, uint16_t& rows, int32_t& hotX,
                 int32_t& hotY) {
    // On success the reader stands at the first row of the named profile, which is where ReadRows
    // has to begin. Of two profiles with the same name the earlier one is taken.
    uint16_t count = 0;
    if (!reader.Read(count) || !ReadProfile(reader, name, rows, hotX, hotY)) return false;
    // The rows of a profile that does not match lie between it and the next record, so they must
    // be skipped before the next name can be read.
    for (int i = 1; i < count && name != wanted; ++i)
        if (!SkipRows(reader, rows) || !ReadProfile(reader, name, rows, hotX, hotY)) return false;
    return name == wanted;
}

}  // namespace

// The frame store and the grid are picked up from their global pointers at construction. A sprite
// built before either exists keeps a null pointer for it, which is why later methods test both
// before use.
KRSprite::KRSprite()
    : mboxScreen(0.0f, 0.0f, 1.0f, 1.0f),
      mpFrameHolder(KRFrameHolder::mpFrameHolder),
      mpFastFindGrid(KRFastFindGrid::mpFastFindGrid) {
    // Each animation starts out without a row. ReadRows fills an entry only while it still holds
    // kNoRow, so the tables must be set up before a file is loaded.
    marrayRowOfAnimation.Resize(kNumberOfAnimations);
    marrayRowOfAnimationOther.Resize(kNumberOfAnimations);
    for (uint32_t i = 0; i < kNumberOfAnimations; ++i) {
        marrayRowOfAnimation[i] = kNoRow;
        marrayRowOfAnimationOther[i] = kNoRow;
    }
}

// The sprite owns the script rows of both profiles and the edge map. The frames themselves belong
// to the frame store; the rows hold no more than their IDs.
KRSprite::~KRSprite() {
    DeleteRows(marrayRows);
    DeleteRows(marrayAltRows);
    delete[] mpuwEdgeMap;
}

// A slot that holds null does no harm here, since delete ignores a null pointer.
void KRSprite::DeleteRows(QLArray<KRspriteScript*>& rows) {
    for (KRspriteScript* row : rows) delete row;
    rows.Destroy();
}

// --- the element record's sprite part ------------------------------------------

int KRSprite::LoadSpriteFromFile(QLFile& file, KRframeKind kind) {
    // The overloads that take a file wrap it in a reader of their own, named for the messages; the
    // work is done by the overloads that take a reader.
    QLRecordReader reader(file, "sprite part");
    return LoadSpriteFromFile(reader, kind);
}

int KRSprite::LoadFrameInfoFromFile(QLFile& file, KRframeKind kind) {
    QLRecordReader reader(file, "sprite file part");
    return LoadFrameInfoFromFile(reader, kind);
}

int KRSprite::LoadPositionInfoFromFile(QLFile& file, KRframeKind kind) {
    QLRecordReader reader(file, "sprite position part");
    return LoadPositionInfoFromFile(reader, kind);
}

// Returns the bytes of the element record taken by both parts, or -1. The frame part must come
// first: the position part checks its start row against the loaded rows, looks up animations in
// the row table and, for an effect, adds the profile's hot spot.
int KRSprite::LoadSpriteFromFile(QLRecordReader& reader, KRframeKind kind) {
    const int files = LoadFrameInfoFromFile(reader, kind);
    if (files < 0) return -1;
    const int position = LoadPositionInfoFromFile(reader, kind);
    if (position < 0) return -1;
    return files + position;
}

// Reads the file and profile names from the element record, then loads the animation files they
// name. The returned count covers the element record alone, as each animation file is read through
// its own reader.
int KRSprite::LoadFrameInfoFromFile(QLRecordReader& reader, KRframeKind kind) {
    const uint64_t start = reader.Consumed();
    std::string profile, altProfile;
    if (!ReadName(reader, mstrFileName, kMaxFileName, "file name") ||
        !ReadName(reader, profile, kMaxProfileName, "profile name"))
        return -1;
    // Stays empty for a kind that is neither actor, object nor effect; LoadAnimationFile then
    // opens the bare file name.
    std::string folder;
    bool alternate = false;
    if (kind == KRframeKindActor || kind == KRframeKindObject) {
        folder = gGlobalOptions.mstrCharactersFolder;
        uint8_t flag = 0;
        if (!reader.Read(flag)) return -1;
        // Actors and objects carry a flag byte that says whether a second file and profile follow.
        // Without the flag the two alternate names are absent from the record, so reading them
        // anyway would shift what comes after.
        alternate = flag != 0;
        if (alternate && (!ReadName(reader, mstrAltFileName, kMaxFileName, "alternate file name") ||
                          !ReadName(reader, altProfile, kMaxProfileName, "alternate profile name")))
            return -1;
    } else if (kind == KRframeKindEffect) {
        folder = gGlobalOptions.mstrAnimationsFolder;
    }
    const int consumed = static_cast<int>(reader.Consumed() - start);
    // A missing or damaged animation file fails the element's record here,
    // named, rather than as a length mismatch further on.
    if (!LoadAnimationFile(folder, mstrFileName, profile, mstrFileName, false, kind)) return -1;
    if (alternate && !LoadAnimationFile(folder, mstrAltFileName, altProfile, mstrAltFileName, true, kind)) return -1;
    return consumed;
}

// Works through the file front to back: header, frames, profiles, then the rows of the wanted
// profile. The order of the steps is the order of the data, as each reads on from where the one
// before stopped.
bool KRSprite::LoadAnimationFile(const std::string& folder, const std::string& name, const std::string& profileName,
                                 const std::string& shareName, bool alternate, KRframeKind kind) {
    const std::string fileName = name + ".krf";
    const std::string path = folder.empty() ? fileName : folder + "\\" + fileName;
    QLFile file;
    if (file.Open(path, QLFile::kRead) != QLFile::kNoError) {
        QLError(true, kSource, __LINE__, "Unable to read KRF file %s in directory %s, file error", fileName.c_str(),
                folder.c_str());
        return false;
    }
    uint16_t version = 0, frameCount = 0, width = 0, height = 0;
    {
        // The header takes 30 bytes: the version, the frame count, 2 skipped, width, height and 20
        // skipped. The version is tested before the other fields are trusted to be where this
        // layout puts them.
        QLRecordReader header(file, "header", path);
        if (!header.Read(version)) return false;
        if (version != kVersion) {
            QLError(true, kSource, __LINE__, "Incompatible krf version please check, error on %s", fileName.c_str());
            return false;
        }
        if (!header.Read(frameCount) || !header.Skip(2) || !header.Read(width) || !header.Read(height) ||
            !header.Skip(20))
            return false;
    }
    // Tested before the store is asked to take the frames, since the frame data can only be read
    // past by handing the file to it.
    if (mpFrameHolder == nullptr) {
        QLError(true, kSource, __LINE__, "%s: no frame store to load its frames into", path.c_str());
        return false;
    }
    std::string share = shareName;
    // The store numbers the file's frames on from firstID. Getting kNoFrame back counts as a
    // failure only if the file claims to have frames; in a file of 0 frames, ReadRows refuses the
    // first row that names one.
    const uint16_t firstID =
        mpFrameHolder->AddRowFromKRFStream(file, frameCount, share, false, kind == KRframeKindEffect);
    if (firstID == KRFrameHolder::kNoFrame && frameCount > 0) return false;

    QLRecordReader reader(file, "profiles", path);
    Profile profile;
    // SeekProfile is false both for a failed read and for a name that is not there. The message is
    // for the second case, so the reader is asked which it was.
    if (!SeekProfile(reader, profileName, profile.name, profile.rows, profile.hotX, profile.hotY)) {
        if (!reader.Failed())
            QLError(true, kSource, __LINE__, "Unable to read profile named %s from the krf file %s",
                    profileName.c_str(), path.c_str());
        return false;
    }
    // The main profile is loaded first and sets the size and the hot spot. The alternate one can
    // only enlarge the size, so that it covers both, and leaves the hot spot alone. Example: 60 x
    // 80 and then 50 x 90 gives 60 x 90.
    if (alternate) {
        muwMaxWidth = std::max(muwMaxWidth, width);
        muwMaxHeight = std::max(muwMaxHeight, height);
    } else {
        muwMaxWidth = width;
        muwMaxHeight = height;
        mHotSpot = QLGeoVector2D(static_cast<float>(profile.hotX), static_cast<float>(profile.hotY));
    }
    // Each profile has its own rows and its own table from animation to first row.
    // SwitchAlternateProfile later swaps the tables.
    QLArray<KRspriteScript*>& rows = alternate ? marrayAltRows : marrayRows;
    QLArray<uint16_t>& table = alternate ? marrayRowOfAnimationOther : marrayRowOfAnimation;
    if (!ReadRows(reader, profile, frameCount, firstID, rows, table)) return false;
    if (QLDrawManager* console = QLDrawManager::mpDrawManager) {
        int frames = 0;
        for (int i = 0; i < rows.Count(); ++i) frames += rows[i]->GetFrameCount();
        console->PrintConsole(alternate ? "Loading file %s altprofile %s nb row %d nb frame %d"
                                        : "Loading file %s profile %s nb row %d nb frame %d",
                              path.c_str(), profileName.c_str(), static_cast<int>(rows.Count()), frames);
    }
    return true;
}

// Turns the rows of the profile the reader stands at into script rows and notes where each
// animation begins. Rows of an earlier load are deleted first.
bool KRSprite::ReadRows(QLRecordReader& reader, const Profile& profile, uint16_t frameCount, uint32_t firstID,
                        QLArray<KRspriteScript*>& rows, QLArray<uint16_t>& table) {
    DeleteRows(rows);
    // The count is checked before it sizes the array, so that a damaged file is refused before
    // memory is taken for its rows.
    if (!reader.CheckCount(profile.rows, kRowSize, "rows")) return false;
    rows.Resize(profile.rows);
    for (uint16_t i = 0; i < profile.rows; ++i) {
        // Names the row in the messages of the reads that follow.
        reader.SetRecordName("profile " + profile.name + ", row " + std::to_string(i));
        uint16_t frames = 0, action = 0, animation = 0;
        int32_t x = 0, y = 0;
        if (!reader.Skip(4) || !reader.Read(frames) || !reader.Read(action) || !reader.Skip(2) || !reader.Read(x) ||
            !reader.Read(y) || !reader.Skip(2) || !reader.Read(animation) || !reader.Skip(32))
            return false;
        if (animation >= kNumberOfAnimations)
            return reader.Fail("animation %u is not below %u", animation, kNumberOfAnimations);
        if (!reader.CheckCount(frames, kFrameSize, "frames")) return false;
        // The first row with an animation number becomes that animation's entry; later rows with
        // the same number are reached by adding the direction. Example: rows 0 to 15 carry
        // animation 0 and rows 16 to 31 animation 1, so the entries are 0 and 16, and animation 1
        // in direction 5 is row 21.
        if (table[animation] == kNoRow) table[animation] = i;
        // The row is put into the array before its frames are read, so a read that fails halfway
        // still leaves it owned and deleted with the others.
        auto* row = new KRspriteScript;
        rows[i] = row;
        row->muwActionFrame = action;
        row->mpointSpecial = QLGeoPoint2D(static_cast<float>(x), static_cast<float>(y));
        row->Resize(frames);
        for (uint16_t j = 0; j < frames; ++j) {
            uint16_t index = 0, duration = 0, step = 0, sound = 0;
            int16_t ox = 0, oy = 0;
            if (!reader.Read(index) || !reader.Read(duration) || !reader.Read(step) || !reader.Read(ox) ||
                !reader.Read(oy) || !reader.Read(sound) || !reader.Skip(2))
                return false;
            // The index counts within this file, so it must stay below the file's frame count;
            // past it, the ID would name a frame of some other file.
            if (index >= frameCount)
                return reader.Fail("frame %u names frame %u of a file of %u frames", j, index, frameCount);
            // From the number within the file to the ID in the shared store: with firstID 200,
            // index 3 becomes 203.
            row->marrayFrameIDs[j] = firstID + index;
            row->marrayDurations[j] = duration;
            row->marraySteps[j] = step;
            row->marrayOffsets[j] = QLGeoVector2D(static_cast<float>(ox), static_cast<float>(oy));
            row->marraySoundIDs[j] = sound;
        }
        // Comes after the loop because the speed is worked out from the frames just filled in.
        row->ComputeAverageSpeed();
    }
    return true;
}

// Leaves the file at the start of the named profile's record, not behind it. SeekProfile has read
// that record by then, so one record is taken off again. Example: if the first profile matches, 2
// + 116 bytes are consumed and the file goes back to start + 2, right behind the count.
bool KRSprite::FindProfile(QLFile& file, const char* name) {
    const int start = file.Tell();
    QLRecordReader reader(file, "profiles");
    Profile profile;
    if (!SeekProfile(reader, name, profile.name, profile.rows, profile.hotX, profile.hotY)) return false;
    return file.Skip(start + static_cast<int>(reader.Consumed()) - kProfileSize, 0) == QLFile::kNoError;
}

// --- the position part --------------------------------------------------------

bool KRSprite::ReadGround(QLRecordReader& reader, bool actor) {
    // Reads level, sector and projection area. The sprite and map points must be set before this
    // call: the messages quote the map point, and the last test uses the sprite point with the hot
    // spot.
    uint16_t sector = 0, area = 0;
    if (!reader.Read(muwLevel) || !reader.Read(sector) || !reader.Read(area)) return false;
    const QLGeoPoint2D at = mPositionMap;
    mpSector = nullptr;
    // The value 0xFFFF stands for no sector and leaves mpSector null. Another number must name a
    // sector that exists, or the record fails; a later use could not make sense of it.
    if (sector != 0xFFFF) {
        if (mpFastFindGrid == nullptr || sector >= mpFastFindGrid->mArraySectors.Count() ||
            mpFastFindGrid->mArraySectors[sector] == nullptr)
            return reader.Fail("sector %u is not a sector of the level", sector);
        mpSector = mpFastFindGrid->mArraySectors[sector];
        // Both low type bits must be set for a motion area. An actor elsewhere is reported but
        // stays where the record puts it.
        if (actor && (mpSector->mulType & 3) != 3)
            QLError(false, kSource, __LINE__, "VERBOTEN : Character not lying on motion area (%f,%f) !", at.x, at.y);
    }
    // Area 0 means plain ground. For an actor the obstacle is cleared; for an object it is left as
    // it was.
    if (area == 0) {
        if (actor) SetObstacle(nullptr);
        return true;
    }
    // An area the level does not have leaves the element on the ground.
    KRSightObstacle* obstacle = nullptr;
    if (mpFastFindGrid != nullptr && area < mpFastFindGrid->mArrayProjectionAreas.Count())
        obstacle = mpFastFindGrid->mArrayProjectionAreas[area];
    if (obstacle == nullptr) {
        QLError(false, kSource, __LINE__, "VERBOTEN : %s on projection area %u, which the level lacks (%f,%f) !",
                actor ? "Character" : "Object", area, at.x, at.y);
        SetObstacle(nullptr);
        return true;
    }
    // The two tests around SetObstacle only report. The area is kept even if its type or its
    // screen box does not fit.
    if (!(obstacle->mulType & kProjectionAreaBit))
        QLError(false, kSource, __LINE__, "VERBOTEN : %s not lying on view area (%f,%f) !",
                actor ? "Character" : "Object", at.x, at.y);
    SetObstacle(obstacle);
    if (!obstacle->mScreenBox.IsInside_p(mPositionSprite + mHotSpot))
        QLError(false, kSource, __LINE__, "VERBOTEN : %s lying on wrong view area (%f,%f) !",
                actor ? "Character" : "Object", at.x, at.y);
    return true;
}

namespace {

// A path-finder index and its box, centred on the box's own centre. An
// index the path graph lacks is reported and not kept: the body takes the
// graph's first size, so that no table is read past its end.
bool ReadPathFinderBox(QLRecordReader& reader, uint16_t indices, uint16_t& index, QLGeoBoundingBox2D& box,
                       QLGeoVector2D& centre, const char* which) {
    // Takes 9 bytes, an index and two corners. With corners (10,20) and (30,28) the centre is
    // (20,24) and the box runs from (-10,-4) to (10,4), so it can later be placed around a point.
    uint8_t i = 0;
    uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!reader.Read(i) || !reader.Read(x1) || !reader.Read(y1) || !reader.Read(x2) || !reader.Read(y2))
        return false;
    index = i;
    // Without an engine the caller passes 0 for the number of indices, so each index is then
    // reported and replaced by 0.
    if (i >= indices) {
        QLError(false, kSource, __LINE__,
                "VERBOTEN : Pathfinder graph does not contain the %sindex %d corresponding to box ((%d,%d),(%d,%d)) !",
                which, i, x1, y1, x2, y2);
        index = 0;
    }
    centre = QLGeoVector2D((x1 + x2) * 0.5f, (y1 + y2) * 0.5f);
    box = QLGeoBoundingBox2D(x1 - centre.x, y1 - centre.y, x2 - centre.x, y2 - centre.y);
    return true;
}

}  // namespace

// Returns the bytes the position part took, or -1 on failure. The three layouts differ, so the
// kind must be the one the frame part was read with.
int KRSprite::LoadPositionInfoFromFile(QLRecordReader& reader, KRframeKind kind) {
    const uint64_t start = reader.Consumed();
    switch (kind) {
    case KRframeKindActor:
        if (!LoadActorPosition(reader)) return -1;
        break;
    case KRframeKindEffect:
        if (!LoadEffectPosition(reader)) return -1;
        break;
    case KRframeKindObject:
        if (!LoadObjectPosition(reader)) return -1;
        break;
    // Other kinds have no position part: nothing is read and 0 bytes are counted.
    default:
        return 0;
    }
    return static_cast<int>(reader.Consumed() - start);
}

bool KRSprite::ReadSpritePoint(QLRecordReader& reader) {
    int16_t x = 0, y = 0;
    if (!reader.Read(x) || !reader.Read(y)) return false;
    mPositionSprite = QLGeoPoint2D(std::floor(static_cast<float>(x)), std::floor(static_cast<float>(y)));
    // Marks the sprite point as the one valid form, so that the map point is derived from it and
    // not from what the other forms held before.
    mulPositionValidity = kValidSprite;
    ComputePositionMap();
    return true;
}

// Reads two path-finder boxes, the sprite point, the ground, the material and the direction, in
// the order of the record.
bool KRSprite::LoadActorPosition(QLRecordReader& reader) {
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    const uint16_t indices = engine != nullptr ? engine->GetNumberOfPathFinderIndices() : 0;
    QLGeoVector2D centre;
    if (!ReadPathFinderBox(reader, indices, muwPathFinderIndex, mMoveBox, centre, "") ||
        !ReadPathFinderBox(reader, indices, muwAlternatePathFinderIndex, mAlternateMoveBox, centre, "(alternate) "))
        return false;
    // Both box reads write the same centre, so this is the centre of the second, the alternate
    // box, and it replaces the hot spot of the profile. It has to be set before ReadGround, whose
    // view-area test adds it to the sprite point.
    mHotSpot = centre;
    if (!ReadSpritePoint(reader) || !ReadGround(reader, true)) return false;
    uint8_t material = 0, direction = 0;
    if (!reader.Read(material) || !reader.Read(direction)) return false;
    mulMaterial = material;
    // The display order and the previous positions below are copied from the 3D and map forms, so
    // all forms must be up to date first.
    ComputePositionAll();
    mfDisplayOrder = mPosition3D.y;
    // The previous positions start equal to the current ones, so a difference taken against them
    // begins at zero.
    mPreviousPosition3D = mPosition3D;
    mPreviousPositionMap = mPositionMap;
    muwDirection = muwDesiredDirection = direction & 15;
    muwFrame = 0;
    // The record's byte serves twice: its low four bits give the facing, and the whole byte is the
    // start row. Example: 18 faces direction 2 and starts row 18, if there is one.
    muwRow = direction;
    if (muwRow >= GetRows().Count()) {
        QLError(false, kSource, __LINE__, "%s: the record starts row %u of %d rows; row 0 instead",
                mstrFileName.c_str(), direction, GetRows().Count());
        muwRow = 0;
    }
    return true;
}

bool KRSprite::LoadEffectPosition(QLRecordReader& reader) {
    int16_t x = 0, y = 0;
    uint16_t z = 0;
    if (!reader.Read(x) || !reader.Read(y) || !reader.Read(z)) return false;
    // In the 3D form y includes the height, as it does for a landing point in ReadyForTakeOff.
    // Example: record (100, 200) with height 30 and hot spot (5, 10) gives (105, 240, 30); taking
    // the height off y again leads back to 210.
    mPosition3D = QLGeoVector3D(x + mHotSpot.x, y + mHotSpot.y + z, z);
    mulPositionValidity = kValid3D;
    ComputePositionAll();
    mfDisplayOrder = mPosition3D.y;
    return true;
}

bool KRSprite::LoadObjectPosition(QLRecordReader& reader) {
    uint8_t unplaced = 0;
    if (!reader.Read(unplaced) || !reader.Read(muwObjectValue)) return false;
    // The byte tells that the object is not placed, and only the exact value 1 does so: 1 ^ 1 is
    // 0, whereas 0 or 2 gives a value other than 0 and the object counts as placed.
    mbPlaced = (unplaced ^ 1) != 0;
    // An object out of the level has no point in its record. It gets a valid one at the origin, so
    // that ComputePositionAll below has a form to start from.
    mPositionSprite = QLGeoPoint2D(0.0f, 0.0f);
    mulPositionValidity = kValidSprite;
    if (mbPlaced) {
        uint16_t direction = 0, animation = 0;
        if (!ReadSpritePoint(reader) || !ReadGround(reader, false) || !reader.Read(direction) ||
            !reader.Read(animation))
            return false;
        // The direction has to be set before TakeRecordAnimation, which adds it to the animation's
        // first row.
        muwDirection = muwDesiredDirection = direction & 15;
        TakeRecordAnimation(animation);
    } else {
        // The record of an object out of the level gives no animation. Put
        // in play with the one it has (a scarecrow let go by a man lying
        // down), it plays the fallback, as a placed one whose is missing.
        TakeRecordAnimation(static_cast<uint16_t>(kNoAnimation));
    }
    // Objects have no box in the record; each gets one of 4 by 4 around its point.
    mMoveBox = QLGeoBoundingBox2D(-2.0f, -2.0f, 2.0f, 2.0f);
    ComputePositionAll();
    mfDisplayOrder = mPosition3D.y;
    return true;
}

void KRSprite::TakeRecordAnimation(uint16_t animation) {
    if (animation < kNumberOfAnimations && marrayRowOfAnimation[animation] != kNoRow) {
        // The row that faces the record's direction, as the first tick would
        // pick it, so that frames drawn before that tick (an opening
        // dialogue, a pause) show the object turned as the level sets it. A
        // direction the animation has no row for keeps its first row.
        const uint16_t first = marrayRowOfAnimation[animation];
        // The rows of this animation end where the next higher first row begins, or at the end of
        // the array. Example: first row 16 and next first row 24: direction 5 gives row 21, while
        // direction 10 would give 26, which belongs to the next animation, so row 16 is kept.
        uint32_t end = static_cast<uint32_t>(GetRows().Count());
        for (uint32_t a = 0; a < kNumberOfAnimations; ++a)
            if (marrayRowOfAnimation[a] != kNoRow && marrayRowOfAnimation[a] > first)
                end = std::min<uint32_t>(end, marrayRowOfAnimation[a]);
        muwRow = first + muwDirection < end ? static_cast<uint16_t>(first + muwDirection) : first;
        mulAnimation = animation;
        muwFrame = 0;
        muwWait = 0;
    } else {
        // The animation is missing or out of range. The fallback's number is noted, and the sprite
        // stands on row 0, frame 0 until a row is picked for it.
        mulAnimation = FallbackAnimation();
        muwRow = 0;
        muwFrame = 0;
    }
}

// Tries kFallbackAnimation, then the lowest animation number that has a row. kNoAnimation comes
// back if the table is empty.
uint32_t KRSprite::FallbackAnimation() const {
    if (marrayRowOfAnimation[kFallbackAnimation] != kNoRow) return kFallbackAnimation;
    for (uint32_t a = 0; a < kNumberOfAnimations; ++a)
        if (marrayRowOfAnimation[a] != kNoRow) return a;
    return kNoAnimation;
}

// --- saved section ------------------------------------------------------------

bool KRSprite::Serialize(QLFile& file) {
    // Remembered before the flag is read over, because the read part has to tell whether the
    // tables must be swapped.
    const bool wasAlt = mbAltProfile;
    // The same chain reads and writes, so the order of the fields is the layout of the record. A
    // field moved or added here changes the saved form in both directions.
    if (!(Transfer(file, muwRow) && Transfer(file, muwFrame) && Transfer(file, muwWait) &&
          Transfer(file, muwMaxHeight) && Transfer(file, muwMaxWidth) && Transfer(file, mulAnimation) &&
          Transfer(file, mbTargetRendered) && Transfer(file, mbAltProfile) && Transfer(file, mbTargetMasked) &&
          Transfer(file, mfDisplayOrder) && Transfer(file, mlDisplayOrderBias) && Transfer(file, muwActionFrame) &&
          Transfer(file, muwActionWait) && Transfer(file, mwFlightTicks) && Transfer(file, muwLastSoundID) &&
          Transfer(file, mulLastOrderID) && mboxScreen.Serialize(file)))
        return false;
    if (file.mbRead) {
        // The file holds neither the progression nor whether the row has
        // wrapped: the row read is taken as one on its first pass, as a row
        // that starts is, so a fall read on its last frame holds it.
        meProgression = KRframeProgressionLoop;
        mbRowLoops = false;
        QLRecordReader reader(file, "sprite replacements");
        uint32_t count = 0;
        // Each replacement is a pair of 32-bit numbers, 8 bytes, and the count is checked against
        // that before the lists are rebuilt.
        if (!reader.Read(count) || !reader.CheckCount(count, 8, "replacements")) return false;
        mlistReplacedAnimations.Destroy();
        mlistReplacingAnimations.Destroy();
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t replaced = 0, replacing = 0;
            if (!reader.Read(replaced) || !reader.Read(replacing)) return false;
            mlistReplacedAnimations.InsertLast(replaced);
            mlistReplacingAnimations.InsertLast(replacing);
        }
        // The tables in memory belong to the profile in use before the load. They are swapped only
        // if the flag read differs; for an equal flag a swap would leave the wrong table in use.
        // Example: the main profile in use and a record saved with the alternate one: one swap,
        // and flag and table agree.
        if (mbAltProfile != wasAlt) {
            mbAltProfile = !wasAlt;
            SwapTables();
        }
    } else {
        // Written as 32 bits, then the pairs, replaced before replacing, which is how the read
        // part above takes them.
        uint32_t count = static_cast<uint32_t>(mlistReplacedAnimations.Count());
        if (!Transfer(file, count)) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!Transfer(file, mlistReplacedAnimations[i]) || !Transfer(file, mlistReplacingAnimations[i]))
                return false;
    }
    // The record ends in a fixed word, which a shifted read misses.
    constexpr uint16_t kMarker = 0x7777;
    // When writing, the constant goes out unchanged and the test below passes; when reading, the
    // variable is overwritten and compared.
    uint16_t marker = kMarker;
    if (!Transfer(file, marker)) return false;
    if (marker != kMarker) return file.ReportProblem(kSource, __LINE__, "Read error: File has shifted.");
    return KRPositionInterface::Serialize(file);
}

// --- profiles and rows --------------------------------------------------------

void KRSprite::SwapTables() {
    // Lookups go to marrayRowOfAnimation, so the table of the profile in use is swapped into it.
    // The flag mbAltProfile must change together with this, as in SwitchAlternateProfile.
    for (uint32_t i = 0; i < kNumberOfAnimations; ++i) std::swap(marrayRowOfAnimation[i], marrayRowOfAnimationOther[i]);
}

// Changes flag and tables and leaves row, frame and wait as they are. The current row number then
// counts in the other profile, which may have fewer rows; CurrentRow answers null for one past the
// end.
void KRSprite::SwitchAlternateProfile() {
    mbAltProfile = !mbAltProfile;
    SwapTables();
}

// Takes over the rows of the other sprite's main profile, its table, names, sizes and hot spot.
// The alternate rows of this sprite are not touched.
int KRSprite::CloneSpriteScriptFrom(const KRSprite& other) {
    // Copying from itself would delete the very rows it is about to read.
    if (&other == this) return 1;
    DeleteRows(marrayRows);
    marrayRows.Resize(other.marrayRows.Count());
    marrayRowOfAnimation = other.marrayRowOfAnimation;
    for (int i = 0; i < other.marrayRows.Count(); ++i) {
        // A copy of its own for each row, since each sprite deletes its rows. The frame IDs inside
        // still name the same stored frames.
        auto* row = new KRspriteScript(*other.marrayRows[i]);
        // The copy's speed comes from its own frames.
        row->ComputeAverageSpeed();
        marrayRows[i] = row;
    }
    mstrFileName = other.mstrFileName;
    muwMaxWidth = other.muwMaxWidth;
    muwMaxHeight = other.muwMaxHeight;
    mHotSpot = other.mHotSpot;
    // The box is the one the other sprite moves with in its present posture, which need not be its
    // standing box.
    mMoveBox = *other.GetMoveBox(other.mulPosture);
    return 1;
}

// Replaces the main rows with a single row of consecutive frames. The sizes go back to 0 first, so
// that they end as the maximum over the new frames and not over old ones.
int KRSprite::InitializeScriptFromLoadedFrame(uint32_t firstID, uint16_t count, uint16_t duration, uint16_t step,
                                              QLArray<QLGeoVector2D>& offsets) {
    DeleteRows(marrayRows);
    marrayRows.Resize(1);
    muwMaxWidth = 0;
    muwMaxHeight = 0;
    return InitializeScriptRowFromLoadedFrame(0, firstID, count, duration, step, offsets);
}

// Fills one row with count frames numbered on from firstID, each with the same duration and step.
// The array grows to hold the row if needed, and the sizes only grow, so rows can be added one
// after another.
int KRSprite::InitializeScriptRowFromLoadedFrame(uint16_t row, uint32_t firstID, uint16_t count, uint16_t duration,
                                                 uint16_t step, QLArray<QLGeoVector2D>& offsets) {
    if (row >= marrayRows.Count()) marrayRows.Resize(row + 1);
    auto* script = new KRspriteScript;
    script->Resize(count);
    for (uint16_t i = 0; i < count; ++i) {
        script->marrayFrameIDs[i] = firstID + i;
        script->marrayDurations[i] = duration;
        script->marraySteps[i] = step;
        // The list of offsets may be shorter than the row; the frames past its end get a default
        // offset.
        script->marrayOffsets[i] = i < offsets.Count() ? offsets[i] : QLGeoVector2D();
        script->marraySoundIDs[i] = 0;
        if (mpFrameHolder != nullptr) {
            muwMaxWidth = std::max(muwMaxWidth, mpFrameHolder->GetSpriteWidth(firstID + i));
            muwMaxHeight = std::max(muwMaxHeight, mpFrameHolder->GetSpriteHeight(firstID + i));
        }
    }
    // The new row is complete before the old one in this slot is deleted and replaced.
    delete marrayRows[row];
    marrayRows[row] = script;
    return 1;
}

// The accessors that take a row and a frame index straight into the arrays. The caller must pass a
// row that is loaded and a frame below its frame count.
uint16_t KRSprite::GetNumberOfFrameForSprite(uint16_t row) const { return GetRows()[row]->GetFrameCount(); }
uint16_t KRSprite::GetActionDone(uint16_t row) const { return GetRows()[row]->muwActionFrame; }
uint32_t KRSprite::GetBankIDFor(uint16_t row, uint16_t frame) const { return GetRows()[row]->marrayFrameIDs[frame]; }
QLGeoVector2D& KRSprite::GetOffset(uint16_t row, uint16_t frame) const { return GetRows()[row]->marrayOffsets[frame]; }
uint16_t KRSprite::GetSoundID(uint16_t row, uint16_t frame) const { return GetRows()[row]->marraySoundIDs[frame]; }
uint16_t KRSprite::GetSpriteWidth(uint16_t row, uint16_t frame) const {
    return mpFrameHolder != nullptr ? mpFrameHolder->GetSpriteWidth(GetBankIDFor(row, frame)) : 0;
}
uint16_t KRSprite::GetSpriteHeight(uint16_t row, uint16_t frame) const {
    return mpFrameHolder != nullptr ? mpFrameHolder->GetSpriteHeight(GetBankIDFor(row, frame)) : 0;
}
QLGeoPoint2D& KRSprite::GetPoint(uint16_t row) const { return GetRows()[row]->mpointSpecial; }
// The direction is added to the animation's first row without a test, so the animation must have a
// row and the direction must be one it has rows for.
QLGeoPoint2D& KRSprite::GetPoint(uint32_t animation, int16_t direction) const {
    return GetPoint(static_cast<uint16_t>(marrayRowOfAnimation[animation] + direction));
}
// The current row's special point is relative to the sprite corner, so the corner is added. The
// sprite form of the position must be up to date.
QLGeoPoint2D KRSprite::GetCurrentPointMap() const { return mPositionSprite + QLGeoVector2D(GetPoint(muwRow)); }

float KRSprite::GetCurrentAverageSpeed() const {
    const QLArray<KRspriteScript*>& rows = GetRows();
    return muwRow < rows.Count() && rows[muwRow] != nullptr ? rows[muwRow]->mfAverageSpeed : 0.0f;
}

// --- playback -----------------------------------------------------------------

const KRspriteScript* KRSprite::CurrentRow() const {
    // Null for a row number past the array. Playback and drawing take null as a row without frames
    // and do nothing with it.
    const QLArray<KRspriteScript*>& rows = GetRows();
    return muwRow < rows.Count() ? rows[muwRow] : nullptr;
}

// Tells CreateTargetSprite what comes after the last frame when it draws one frame ahead: true
// means the last frame stays, false means the first follows.
bool KRSprite::HoldsLastFrame() const {
    switch (meProgression) {
    case KRframeProgressionHoldLast:
    case KRframeProgressionLast:
        return true;
    // Rows played by these never end: they only go round.
    case KRframeProgressionLoopSilent:
    case KRframeProgressionRandomStart:
    case KRframeProgressionRandomStart2:
        return false;
    default:
        // A row on its first pass may be one played once, as a fall is:
        // it holds its last frame until it is seen to wrap.
        return !mbRowLoops;
    }
}

// One tick of a looping row. A frame of duration d lasts d + 1 ticks, with muwWait going from 0 to
// d. Two frames of duration 1, started with muwWait at 0xFFFF, give (0,0), (0,1), (1,0), (1,1);
// the fourth call returns true, and the fifth wraps to frame 0 and sets mbRowLoops.
bool KRSprite::StepLoop(const KRspriteScript& row, float factor) {
    const int n = row.GetFrameCount();
    // The row may have changed to a shorter one since the last tick, so a frame number past its
    // end starts over before it is used as an index.
    if (muwFrame >= n) muwFrame = 0;
    auto duration = [&](int f) {
        // A factor of exactly 1 stays in whole numbers. Otherwise the product is cut to a whole
        // tick: duration 10 with factor 0.25 gives 2.5 and so 2. A negative product, or one that
        // is not a number, becomes 0.
        if (factor == 1.0f) return row.marrayDurations[f];
        // Kept within 16 bits, whatever the factor.
        const float scaled = static_cast<float>(row.marrayDurations[f]) * factor;
        return scaled >= 0.0f ? static_cast<uint16_t>(std::min(scaled, 65535.0f)) : uint16_t{0};
    };
    ++muwWait;
    if (muwWait > duration(muwFrame)) {
        muwWait = 0;
        if (++muwFrame >= n) {
            muwFrame = 0;
            mbRowLoops = true;
        }
    }
    // Read again because the frame may just have changed. The end is reported on the last tick of
    // the last frame, before the wrap, so a caller can act while that frame is still shown.
    const uint16_t d = duration(muwFrame);
    return muwFrame == n - 1 && (muwWait == d || d == 0);
}

// Advances the current row by one tick in the way the progression asks and returns true on the
// tick that ends it. The row must be chosen beforehand. A missing or empty row returns false and
// changes nothing.
bool KRSprite::IncrementFrame(KRframeProgression progression) {
    const KRspriteScript* row = CurrentRow();
    if (row == nullptr || row->GetFrameCount() == 0) return false;
    const int n = row->GetFrameCount();
    // A frame past the end starts over, except for one frame per call: there the increment itself
    // finds it past the end, wraps it and reports the end.
    if (muwFrame >= n && progression != KRframeProgressionOnePerCall) muwFrame = 0;
    meProgression = progression;
    auto d = [&](int f) { return row->marrayDurations[f]; };
    switch (progression) {
    case KRframeProgressionLoop:
    case KRframeProgressionLoop2:
        return StepLoop(*row, 1.0f);
    // Runs like the plain loop but hides the end, so callers keep getting a row that goes on.
    case KRframeProgressionLoopSilent:
        StepLoop(*row, 1.0f);
        return false;
    case KRframeProgressionOnePerCall:
        // The end is reported as the frame passes the last one, which wraps
        // at once: no call leaves the row without a frame.
        muwWait = 0;
        if (++muwFrame >= n) {
            muwFrame = 0;
            mbRowLoops = true;
            return true;
        }
        return false;
    // Shows every second frame. With 6 frames it goes 0, 2, 4, and the end is reported on the last
    // tick of frame 4, which is n - 2.
    case KRframeProgressionTwoPerStep:
        ++muwWait;
        if (muwWait > d(muwFrame)) {
            muwWait = 0;
            muwFrame = static_cast<uint16_t>(muwFrame + 2);
            if (muwFrame >= n) {
                muwFrame = 0;  // an odd count wraps too
                mbRowLoops = true;
            }
        }
        return muwFrame == n - 2 && muwWait == d(muwFrame);
    case KRframeProgressionRandomStart:
    case KRframeProgressionRandomStart2:
        // At rest on frame 0 with wait 0, a random draw decides each tick whether the row starts;
        // the second variant has the higher limit and starts more readily. Returning without a
        // step keeps the wait at 0, so the next tick draws again. After a full round StepLoop
        // comes back to this same state and the row rests again.
        if (muwFrame == 0 && muwWait == 0 &&
            vardrand() > (progression == KRframeProgressionRandomStart ? 130 : 326))
            return false;
        StepLoop(*row, 1.0f);
        return false;
    case KRframeProgressionTurning:
        // The row plays normally up to its action frame and stays there while the body spins.
        if (muwFrame == row->muwActionFrame) {
            ++muwWait;
            if (muwWait > 8) {
                muwWait = 0;
                // An action frame that is the last wraps like any other.
                if (++muwFrame >= n) {
                    muwFrame = 0;
                    mbRowLoops = true;
                }
            } else {
                // Each tick turns both directions back by 2 of 16 steps. Entered with wait 0, the
                // frame is held for waits 1 to 8, and 8 times 2 is 16, one full circle, so the
                // body leaves the frame facing as it did before. Setting the desired direction too
                // keeps the turn from being undone.
                muwDirection = muwDesiredDirection = static_cast<uint16_t>((muwDirection - 2) & 15);
            }
        } else {
            StepLoop(*row, 1.0f);
        }
        // The action frame counts its own 8 ticks instead of its duration, so it is left out of
        // the test for the end.
        return muwFrame == n - 1 && muwWait == d(muwFrame) && muwFrame != row->muwActionFrame;
    case KRframeProgressionHoldLast:
    case KRframeProgressionHoldBeforeLast: {
        // The frame to stop on. Once it is reached neither frame nor wait changes any more. With
        // one frame, holding before the last gives -1 and frame 0 simply stays. The end is not
        // reported, so an action played this way gets no kEnded from here.
        const int hold = progression == KRframeProgressionHoldLast ? n - 1 : n - 2;
        if (muwFrame < hold) {
            ++muwWait;
            if (muwWait > d(muwFrame)) {
                muwWait = 0;
                ++muwFrame;
            }
        }
        return false;
    }
    case KRframeProgressionStill:
        return false;
    // First and last pin the frame on each call and leave the wait as it is.
    case KRframeProgressionFirst:
        muwFrame = 0;
        return false;
    case KRframeProgressionLast:
        muwFrame = static_cast<uint16_t>(n - 1);
        return false;
    // Counts the ticks as the loop does but goes down, from frame 0 to the last again.
    // MaybeInitializeFrame starts such a row on its last frame. The end is the last tick of frame
    // 0.
    case KRframeProgressionBackwards:
        ++muwWait;
        if (muwWait > d(muwFrame)) {
            muwWait = 0;
            muwFrame = muwFrame == 0 ? static_cast<uint16_t>(n - 1) : static_cast<uint16_t>(muwFrame - 1);
        }
        return muwFrame == 0 && (muwWait == d(0) || d(0) == 0);
    default:
        return false;
    }
}

// Plays the current row with its durations multiplied by the factor. Only the two looping
// progressions can be modulated; others return false with nothing changed.
bool KRSprite::IncrementFrameModulated(float factor, KRframeProgression progression) {
    if (progression != KRframeProgressionLoop && progression != KRframeProgressionLoop2) return false;
    const KRspriteScript* row = CurrentRow();
    if (row == nullptr || row->GetFrameCount() == 0) return false;
    meProgression = progression;
    return StepLoop(*row, factor);
}

// Advances the row as it stands, with no order and no choice of row. The end is tested before the
// action point, so a tick that is both returns kEnded.
int KRSprite::PerformVirginIncrement(KRframeProgression progression) {
    if (IncrementFrame(progression)) return kEnded;
    const KRspriteScript* row = CurrentRow();
    return row != nullptr && muwWait == 0 && muwFrame == row->muwActionFrame ? kActionPoint : kGoingOn;
}

// Like PerformVirginIncrement with a factor on the durations, but the row's frames are also
// dropped from the store when it ends.
int KRSprite::PerformIncrementModulated(float factor, KRframeProgression progression) {
    if (IncrementFrameModulated(factor, progression)) {
        DropFrameForCurrentRow();
        return kEnded;
    }
    const KRspriteScript* row = CurrentRow();
    return row != nullptr && muwWait == 0 && muwFrame == row->muwActionFrame ? kActionPoint : kGoingOn;
}

// Starts an animation unless it is already the one playing, and tells whether it did. It does not
// choose the row: muwRow must be set first, since the cases below measure the current row.
bool KRSprite::MaybeInitializeFrame(uint32_t animation, KRframeProgression progression) {
    if (animation == mulAnimation) return false;
    mulAnimation = animation;
    meProgression = progression;
    mbRowLoops = false;
    switch (progression) {
    // Frame and wait are carried over from the animation before, so the new row goes on at the
    // same place.
    case KRframeProgressionLoopSilent:
        break;
    // Starts at the action frame given by the animation's first row. The row that faces the
    // current direction may be shorter, hence the second test against CurrentRow.
    case KRframeProgressionLoop2: {
        const QLArray<KRspriteScript*>& rows = GetRows();
        const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
        // An action frame past the row's frames starts the row at 0.
        muwFrame = first < rows.Count() ? rows[first]->muwActionFrame : 0;
        const KRspriteScript* row = CurrentRow();
        if (row == nullptr || muwFrame >= row->GetFrameCount()) muwFrame = 0;
        // The next increment wraps 0xFFFF to 0, so the start frame gets its full d + 1 ticks.
        // Started at 0 it would be one tick short.
        muwWait = 0xFFFF;
        break;
    }
    case KRframeProgressionStill:
        // A still row is not advanced, so its wait starts at 0 right away.
        muwFrame = 0;
        muwWait = 0;
        break;
    case KRframeProgressionLast:
    case KRframeProgressionBackwards: {
        const KRspriteScript* row = CurrentRow();
        // These two begin at the end of the row; an empty or missing row gives frame 0.
        muwFrame = row != nullptr && row->GetFrameCount() > 0 ? static_cast<uint16_t>(row->GetFrameCount() - 1) : 0;
        muwWait = 0xFFFF;
        break;
    }
    default:
        muwFrame = 0;
        muwWait = 0xFFFF;
        break;
    }
    // The forecast belongs to the motion before and must not carry over into the new animation.
    mForecastedMovement = QLGeoVector3D(0.0f, 0.0f, 0.0f);
    return true;
}

// Works out the frame and wait at which PerformAction and PerformMotion report the action point.
// The animation's first row decides, whatever the direction.
void KRSprite::InitializeActionDone(uint32_t animation) {
    const QLArray<KRspriteScript*>& rows = GetRows();
    const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
    if (first >= rows.Count() || rows[first]->GetFrameCount() == 0) {
        muwActionFrame = muwActionWait = 0xFFFF;  // no frames, no action point
        return;
    }
    const KRspriteScript& row = *rows[first];
    const int a = row.muwActionFrame, m = row.GetFrameCount();
    muwActionFrame = static_cast<uint16_t>(a);
    muwActionWait = 0;
    // A single frame this short is over before a point within it could be told from its end, so
    // the pair is set out of reach.
    if (m == 1 && row.marrayDurations[0] <= 1) {
        muwActionFrame = 761;  // never reached
        muwActionWait = 1984;
    } else if (a != 0 && a >= m - 1) {
        // A single long frame has no frame before its last to act on.
        if (a >= 2 && m >= 2) {
            // An action on the last frame is moved to the last tick of the frame before, ahead of
            // the end of the row. Example: 6 frames with action frame 5 gives frame 4 and a wait
            // equal to the duration of frame 4.
            muwActionFrame = static_cast<uint16_t>(m - 2);
            muwActionWait = row.marrayDurations[m - 2];
        } else {
            muwActionFrame = 0xFFFF;
        }
    } else if (a == 0) {
        // An action on frame 0 is reported at wait 1. A frame of duration 0 has no wait 1, so the
        // start of frame 1 is taken instead.
        if (row.marrayDurations[0] != 0)
            muwActionWait = 1;
        else
            muwActionFrame = 1;
    }
}

// Puts the current row back to its first frame, or its last, as if just begun: the loop mark is
// cleared and the wait of 0xFFFF becomes 0 with the next increment.
int KRSprite::ResetSpriteFrame(bool toLast) {
    const KRspriteScript* row = CurrentRow();
    mbRowLoops = false;
    muwFrame = toLast && row != nullptr && row->GetFrameCount() > 0 ? static_cast<uint16_t>(row->GetFrameCount() - 1) : 0;
    muwWait = 0xFFFF;
    return 1;
}

// Hands the frames of the current row to the store to be dropped. muwRow must still name the row
// that ended, so this comes before a new row is picked.
int KRSprite::DropFrameForCurrentRow() {
    const KRspriteScript* row = CurrentRow();
    if (row == nullptr || mpFrameHolder == nullptr) return 1;
    for (int i = 0; i < row->GetFrameCount(); ++i) mpFrameHolder->DropPagedFrame(row->marrayFrameIDs[i]);
    return 1;
}

// Shows the same frame number as the other sprite, which must not be null. If the other row is
// longer, this one stays on its last frame: with 5 frames, frame 7 of the other gives frame 4
// here. True only on the first tick of one of the other's frames from frame 2 on, and only while
// both rows have that frame.
bool KRSprite::SynchronizeHorseFalling(KRSprite* other) {
    const KRspriteScript* row = CurrentRow();
    const int n = row != nullptr ? row->GetFrameCount() : 0;
    if (other->muwFrame < n) {
        muwFrame = other->muwFrame;
        return other->muwWait == 0 && other->muwFrame > 1;
    }
    muwFrame = n > 0 ? static_cast<uint16_t>(n - 1) : 0;
    return false;
}

// There is room for one saved state, so a second push before the pop overwrites the first. The
// action point, the last order and the position are not part of it.
void KRSprite::PushState() {
    muwSavedRow = muwRow;
    muwSavedFrame = muwFrame;
    muwSavedWait = muwWait;
    mulSavedAnimation = mulAnimation;
    meSavedProgression = meProgression;
    mbSavedRowLoops = mbRowLoops;
}

void KRSprite::PopState() {
    muwRow = muwSavedRow;
    muwFrame = muwSavedFrame;
    muwWait = muwSavedWait;
    mulAnimation = mulSavedAnimation;
    meProgression = meSavedProgression;
    mbRowLoops = mbSavedRowLoops;
}

// The two lists run in parallel, one entry per replaced animation. An animation that is already
// replaced just gets a new target.
void KRSprite::ReplaceAnim(uint32_t replaced, uint32_t by) {
    for (int i = 0; i < mlistReplacedAnimations.Count(); ++i)
        if (mlistReplacedAnimations[i] == replaced) {
            mlistReplacingAnimations[i] = by;
            return;
        }
    for (int i = 0; i < mlistReplacingAnimations.Count(); ++i)
        if (mlistReplacingAnimations[i] == replaced) {
            mlistReplacingAnimations[i] = by;
            return;
        }
    mlistReplacedAnimations.InsertLast(replaced);
    mlistReplacingAnimations.InsertLast(by);
}

void KRSprite::RestoreAnim(uint32_t replaced) {
    for (int i = 0; i < mlistReplacedAnimations.Count(); ++i)
        if (mlistReplacedAnimations[i] == replaced) {
            mlistReplacedAnimations.Delete(i);
            mlistReplacingAnimations.Delete(i);
            return;
        }
}

// One lookup, not followed further: the result is not looked up again. An animation without an
// entry comes back unchanged.
uint32_t KRSprite::GetReplacement(uint32_t animation) const {
    for (int i = 0; i < mlistReplacedAnimations.Count(); ++i)
        if (mlistReplacedAnimations[i] == animation) return mlistReplacingAnimations[i];
    return animation;
}

// Adds the facing to the animation's first row; with first row 16 and direction 5 the answer is
// 21. A missing animation gives kNoRow, which callers must test before they use the row.
uint16_t KRSprite::RowOfAnimation(uint32_t animation) {
    const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
    if (first == kNoRow) {
        QLError(true, kSource, __LINE__, "Trying to play non-existing animation %u of sprite %s",
                static_cast<unsigned>(animation & 0xFFFF), (mbAltProfile ? mstrAltFileName : mstrFileName).c_str());
        return kNoRow;
    }
    const uint16_t row = static_cast<uint16_t>(first + muwDirection);
    if (row < GetRows().Count()) return row;
    // A file with fewer directions than the element faces.
    QLError(false, kSource, __LINE__, "%s: animation %u has no row for direction %u; its first row instead",
            (mbAltProfile ? mstrAltFileName : mstrFileName).c_str(), animation, muwDirection);
    return first;
}

// Changes the row alone; frame, wait and animation number stay. If the animation has no row the
// old one is kept.
void KRSprite::SetRowOfAnimation(uint32_t animation) {
    const uint16_t row = RowOfAnimation(GetReplacement(animation));
    if (row != kNoRow) muwRow = row;
}

// Plays one tick of an action on the spot. The row is looked up again each time, so a body that
// turns meanwhile changes rows but keeps its place in the animation.
int KRSprite::PerformAction(KROrderInterface* order, uint32_t animation, KRframeProgression progression,
                            bool restart) {
    animation = GetReplacement(animation);
    const uint16_t row = RowOfAnimation(animation);
    if (row == kNoRow) return kNoRowForIt;
    // Set before MaybeInitializeFrame and IncrementFrame, both of which work on the current row.
    muwRow = row;
    bool ended = false;
    // The value -1 means that nothing is decided yet, so the result codes set below must not be
    // negative.
    int result = -1;
    // An order is new if its ID differs from the last one seen. With restart the animation begins
    // again even if the same one was playing; without it the playing animation runs on into the
    // new order.
    if (order != nullptr && order->GetOrderID() != mulLastOrderID) {
        mulLastOrderID = order->GetOrderID();
        if (restart) {
            muwFrame = 0;
            muwWait = 0xFFFF;
            mbRowLoops = false;
            InitializeActionDone(animation);
            result = kStarted;
        }
    }
    if (result < 0) {
        // The tick that starts an animation does not advance it; the first increment comes with
        // the next call.
        if (MaybeInitializeFrame(animation, progression)) {
            InitializeActionDone(animation);
            result = kStarted;
        } else {
            ended = IncrementFrame(progression);
            result = kGoingOn;
        }
    }
    // The action point overrides both started and going on, but the end below overrides the action
    // point.
    if (muwFrame == muwActionFrame && muwWait == muwActionWait) result = kActionPoint;
    if (ended) {
        DropFrameForCurrentRow();
        return kEnded;
    }
    return result;
}

// Plays one tick of a walk and moves the body by that tick's step. A new order first sets the goal
// and the increment, then the frame advances, then the step is taken, and FinishMotion decides
// whether the way is over.
int KRSprite::PerformMotion(KROrderInterface* order, KROrderInterface* nextOrder, uint32_t animation,
                            KRmotionMethod method, KRframeProgression progression, bool restart) {
    animation = GetReplacement(animation);
    const uint16_t row = RowOfAnimation(animation);
    if (row == kNoRow) return kNoRowForIt;
    int result = kGoingOn;
    if (order != nullptr && order->GetOrderID() != mulLastOrderID) {
        result = StartMoveOrder(order, nextOrder, animation, row, progression, restart);
        if (result == kEnded) return kEnded;
    }
    // Set only after StartMoveOrder, and again each tick, since the facing may have changed and
    // with it the row.
    muwRow = row;
    MaybeInitializeFrame(animation, progression);
    // A walk's row goes round for as long as the way lasts.
    if (method != KRmotionMethodAnimation) mbRowLoops = true;
    // The frame advances before the step is read, because a frame's step is paid on the tick on
    // which it begins.
    const bool ended = IncrementFrame(progression);
    const float step = StepOfThisTick(method, progression);
    // False means that the move was given up as blocked, and the caller gets the same code as for
    // an animation without a row.
    if (step != 0.0f && !MoveByStep(order, method, animation, progression, step)) return kNoRowForIt;
    // A tick that started the order still reports kStarted, even if it also falls on the action
    // point.
    if (muwFrame == muwActionFrame && muwWait == muwActionWait && result != kStarted) result = kActionPoint;
    return FinishMotion(method, ended, step, result);
}

// Takes over goal, tolerance, followed element and next leg from a new move order. Returns kEnded
// if there is no way to go and kStarted otherwise.
int KRSprite::StartMoveOrder(KROrderInterface* order, KROrderInterface* nextOrder, uint32_t animation, uint16_t row,
                             KRframeProgression progression, bool restart) {
    InitializeActionDone(animation);
    if (restart) {
        muwFrame = 0;
        muwWait = 0xFFFF;
        mbRowLoops = false;
    }
    // The order ID is not noted on this path, so the same order given again is treated as new and
    // ends again at once.
    if (order->GetTargetPoint() == mPositionMap) {
        // Already there: nothing to walk.
        muwRow = row;
        MaybeInitializeFrame(animation, progression);
        DropFrameForCurrentRow();
        return kEnded;
    }
    mulLastOrderID = order->GetOrderID();
    mGoalMap = order->GetTargetPoint();
    // The goal has changed, so the old increment must not pass as valid when ComputeIncrementAll
    // works out the new one.
    mulIncrementValidity = 0;
    mbBackwards = order->IsBackwards() ? 1 : 0;
    mfGoalTolerance = order->GetParameter();
    ComputeIncrementAll(order->TurnsTowardGoal());
    mpFollowedElement = order->GetTargetElement();
    // The count of steps without progress belongs to the way before; kept, it could end the new
    // one too early.
    ResetBoxBlocked();
    // A horse's parking order after its move is no leg of the way.
    if (nextOrder == nullptr || nextOrder->GetKind() == KROrderInterface::kParkingKind) {
        mbHasNextGoal = 0;
    } else {
        mNextGoalMap = nextOrder->GetTargetPoint();
        mbHasNextGoal = 1;
    }
    return kStarted;
}

// The distance to move on this tick, 0 for most ticks of a long frame. The step of a frame is paid
// once, at wait 0; a fixed step is 5 on each tick instead.
float KRSprite::StepOfThisTick(KRmotionMethod method, KRframeProgression progression) {
    const KRspriteScript* current = CurrentRow();
    const bool onFrame = current != nullptr && muwFrame < current->GetFrameCount();
    float step = muwWait == 0 && onFrame ? static_cast<float>(current->marraySteps[muwFrame]) : 0.0f;
    if (method == KRmotionMethodFixedStep) step = 5.0f;
    if (step != 0.0f && muwDirection != muwDesiredDirection) {
        // While turning fast, the row advances a second time and the step doubles, so legs and
        // distance stay together. Example: step 8 becomes 16.
        if (method == KRmotionMethodTurnFast) {
            IncrementFrame(progression);
            step *= 2.0f;
        } else {
            // While turning otherwise the body slows down: step 8 becomes 4.8. Step 1 would become
            // 0.6 and is raised to 0.7, so it still gets on.
            step *= 0.6f;
        }
        if (step < 0.7f) step = 0.7f;
    }
    return step;
}

// Moves the body and brings what depends on its place up to date. False only if the way was given
// up as blocked.
bool KRSprite::MoveByStep(KROrderInterface* order, KRmotionMethod method, uint32_t animation,
                          KRframeProgression progression, float step) {
    KRElementInterface* subject = order != nullptr ? KRElementInterfaceOf(order->GetSubject()) : nullptr;
    // Walking around others needs the flag, a method that is not straight and a subject in play.
    // Otherwise the body goes along its 3D increment, whatever is in the way.
    if (mbAntiCollision && method != KRmotionMethodStraight && method != KRmotionMethodStraight2 &&
        subject != nullptr && subject->IsInPlay()) {
        if (!StepWithAntiCollision(animation, progression, step)) return false;
    } else {
        mPosition3D = mPosition3D + QLGeoVector3D(mIncrement3D.x * step, mIncrement3D.y * step, mIncrement3D.z * step);
        // Only the 3D form was changed, so the other forms must be derived from it again.
        mulPositionValidity = kValid3D;
    }
    ComputePositionAll();
    mfDisplayOrder = mPosition3D.y;
    const KRspriteScript* shown = CurrentRow();
    // The forecast is given the ticks for which the current frame is shown, duration + 1, or 1 if
    // there is no such frame.
    const uint16_t duration =
        shown != nullptr && muwFrame < shown->GetFrameCount() ? shown->marrayDurations[muwFrame] : 0;
    UpdateForecastedMovement(step, static_cast<uint16_t>(duration + 1));
    LeaveGroundPrint(step);
    return true;
}

// The blocked flag concerns this step, with a vehicle in the way, and does not end the move.
// IsBlocked looks at the steps without progress, and more than 50 of them do.
bool KRSprite::StepWithAntiCollision(uint32_t animation, KRframeProgression progression, float step) {
    bool blocked = false;
    UpdatePositionAntiCollision(step, blocked);
    if (blocked) {
        PushOffTrack();
        ShowBump(animation, progression);
    }
    if (IsBlocked()) {
        // Brings the position up to date before the message quotes it and the move is given up.
        ComputePositionAll();
        QLError(false, kSource, __LINE__, "Caramba ! Anticollision error : Blocked (%f,%f) !",
                static_cast<double>(mPositionMap.x), static_cast<double>(mPositionMap.y));
        return false;
    }
    return true;
}

// Beside a train the body is pushed off its track, away from the line
// through its rear.
void KRSprite::PushOffTrack() {
    // Each link may be missing: no vehicle named, an element that is not one, or a vehicle without
    // a track. In these cases there is no push.
    KRElementInterface* blocking = mpBlockingMobile != nullptr ? KRElementInterfaceOf(mpBlockingMobile) : nullptr;
    KRMobileInterface* mobile = blocking != nullptr ? blocking->AsMobile() : nullptr;
    const KRSectorRailroad* track = mobile != nullptr ? mobile->GetRailroadSector() : nullptr;
    if (track != nullptr) {
        const QLGeoVector2D push = track->mTrackNormal * 2.0f;
        // The sign tells on which side of the line through the rear point the body stands. A
        // positive value pushes it along the track's normal; zero or a negative one pushes it the
        // other way.
        const bool left = track->mTrackDirection.Det(mPositionMap - mobile->GetRearPoint()) > 0.0f;
        SetPositionMap(left ? mPositionMap + push : mPositionMap - push);
    }
}

// A bump for this tick, then the walk again from its start.
void KRSprite::ShowBump(uint32_t animation, KRframeProgression progression) {
    // The posture picks the bump animation, and 0 serves the postures not named here.
    uint32_t bump = 0;
    if (mulPosture == KRpostureCarrying)
        bump = 42;
    else if (mulPosture == KRpostureLying)
        bump = 9;
    else if (mulPosture == KRpostureRiding)
        bump = 16;
    // PerformAction sets muwRow to the bump's row, and the last call puts animation and frame back
    // to the start of the walk without touching the row. The bump's row is therefore shown for
    // this tick, and the next PerformMotion picks the walk's row again. With no order passed, the
    // last order ID stays, so the move order is not started anew.
    MaybeInitializeFrame(bump, progression);
    PerformAction(nullptr, bump, KRframeProgressionStill, false);
    MaybeInitializeFrame(animation, progression);
}

// Long strides in mud leave a print every third tick.
void KRSprite::LeaveGroundPrint(float step) {
    // The counter goes 0, 1, 2; on the third such step it returns to 0 and the print is added.
    // Shorter steps and other ground neither count nor reset it.
    if (step > 2.0f && mulMaterial == kMudMaterial) {
        if (mubFootprintCount < 2) {
            ++mubFootprintCount;
        } else {
            mubFootprintCount = 0;
            if (KRTitbits::mpTitbitsManager != nullptr)
                KRTitbits::mpTitbitsManager->AddTitbit(QLGeoPoint3D(mPosition3D.x, mPosition3D.y, mPosition3D.z),
                                                       muwLevel, KRtitbitMovePuff, nullptr, 0, nullptr, false,
                                                       mlDisplayOrderBias);
        }
    }
}

int KRSprite::FinishMotion(KRmotionMethod method, bool ended, float step, int result) {
    // With this method the row decides: the motion ends with the animation, not at the goal.
    if (method == KRmotionMethodAnimation) {
        if (ended) {
            ComputePositionAll();
            mfDisplayOrder = mPosition3D.y;
            DropFrameForCurrentRow();
            return kEnded;
        }
        // The goal may be reached before the row ends. The increment becomes zero and only its map
        // form is marked valid, so the body stays in place while the animation plays out.
        if (IsGoalReached()) {
            mIncrementMap = QLGeoVector2D(0.0f, 0.0f);
            mulIncrementValidity = kIncrementMap;
        }
        ComputePositionAll();
        return result;
    }
    // The goal is tested only on ticks with a step, as the body cannot have come nearer on others.
    if (step != 0.0f && IsGoalReached()) {
        // With a tolerance, or during a detour, the body stops where it is; being set on the goal
        // could then be a visible jump.
        if (!mbAvoiding && mfGoalTolerance == 0.0f) {
            // Land exactly on the goal.
            SetPositionMap(mGoalMap);
            ComputePositionAll();
            mfDisplayOrder = mPosition3D.y;
        }
        DropFrameForCurrentRow();
        return kEnded;
    }
    ComputePositionAll();
    return result;
}

// Prepares a flight: chooses the landing point, its height and the number of ticks, and divides
// the way into equal increments for PerformFlight. Position, level and sector stay as they are
// until that method moves and lands the body.
void KRSprite::ReadyForTakeOff(uint32_t animation, const KRposition& target, const QLGeoVector2D* push,
                               const QLGeoBoundingBox2D& box, KRflightstyle style) {
    const QLGeoVector3D start = mPosition3D;
    const QLGeoPoint2D aim(target.mfX, target.mfY);
    QLGeoPoint2D landingMap = aim;
    if (push != nullptr && mpFastFindGrid != nullptr) {
        // Gives the target moved by a share of the push, or the target itself if the straight way
        // there is not allowed for the box.
        auto allowed = [&](float share) {
            const QLGeoPoint2D candidate = aim + *push * share;
            return mpFastFindGrid->IsStraightMovementAutorized(aim, candidate, target.muwLevel, box) ? candidate
                                                                                                     : aim;
        };
        landingMap = allowed(1.0f);
        // Tries the full push, then half of it, then three quarters if half was allowed, or else a
        // quarter. For a push of 40 that is 40, 20 and then 30 or 10, and the longest allowed of
        // those tried is used.
        if (landingMap == aim) {
            landingMap = allowed(0.5f);
            if (!(landingMap == aim)) {
                const QLGeoPoint2D further = allowed(0.75f);
                if (!(further == aim)) landingMap = further;
            } else {
                landingMap = allowed(0.25f);
            }
        }
        // The pushed point must stay in the target's sector; a target
        // without one lands where it is.
        if (target.mpSector == nullptr || !target.mpSector->IsInside_p(landingMap)) landingMap = aim;
    }
    KRSightObstacle* area = nullptr;
    if (const auto* motion = dynamic_cast<const KRSectorMotionArea*>(target.mpSector))
        area = motion->GetProjectionArea(landingMap);
    QLGeoVector3D landing(landingMap.x, landingMap.y, 0.0f);
    if (area != nullptr) {
        const QLGeoPlane3D& plane = area->mTopPlane;
        // On the plane z = za*x + zb*y + zc, where y already includes the height, so y = map y + h
        // and h has to be solved for. Example: za 0, zb 0.5, zc 10, map y 100: h = 60 / 0.5 = 120,
        // and indeed 0.5 * 220 + 10 = 120. zb must not be 1.
        const float h = (plane.za * landingMap.x + plane.zb * landingMap.y + plane.zc) / (1.0f - plane.zb);
        landing = QLGeoVector3D(landingMap.x, landingMap.y + h, h);
    }
    SetObstacle(area);
    int ticks = 0;
    if (style == KRflightstyleFall) {
        // A fall goes down 4 units a tick: from 200 above the landing it takes 50 ticks. The clamp
        // keeps the result within the 16-bit counter.
        mwFlightTicks = static_cast<int16_t>(std::clamp((start.z - landing.z) * 0.25f, -32768.0f, 32767.0f));
        ticks = mwFlightTicks;
    } else {
        // Otherwise the flight lasts until the last frame begins. The 1 is the tick that starts
        // the animation, and each frame before the last adds its duration + 1. Durations 2, 3 and
        // 9 give 1 + 3 + 4 = 8 ticks.
        ticks = 1;
        const QLArray<KRspriteScript*>& rows = GetRows();
        const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
        if (first < rows.Count())
            for (int i = 0; i + 1 < rows[first]->GetFrameCount(); ++i) ticks += rows[first]->marrayDurations[i] + 1;
    }
    // A flight of no ticks gets the whole way as one increment, which also avoids dividing by
    // zero.
    const float f = ticks != 0 ? 1.0f / static_cast<float>(ticks) : 1.0f;
    mIncrement3D = QLGeoVector3D((landing.x - start.x) * f, (landing.y - start.y) * f, (landing.z - start.z) * f);
    mFlightLanding3D = landing;
    mulIncrementValidity = 0;
    // Kept aside until the landing, so that the body still belongs to its old level and sector
    // while it is in the air.
    muwFlightLevel = target.muwLevel;
    mpFlightSector = target.mpSector;
}

// One tick of the flight that ReadyForTakeOff prepared, which must have been called first. The
// animation is played by PerformAction, and the body moves by mIncrement3D in the same call.
int KRSprite::PerformFlight(KROrderInterface* order, uint32_t animation, KRframeProgression progression,
                            KRflightstyle style, bool restart) {
    int result = PerformAction(order, animation, progression, restart);
    const KRspriteScript* row = CurrentRow();
    // With the first tick of the last frame the way is covered, so the increment is cleared and
    // the rest of the animation plays on the spot.
    if (row != nullptr && muwWait == 0 && muwFrame + 1 == row->GetFrameCount()) {
        mIncrement3D = QLGeoVector3D(0.0f, 0.0f, 0.0f);
        mulIncrementValidity = kIncrement3D;
    }
    mulIncrementValidity |= kIncrement3D;
    mPosition3D = mPosition3D + mIncrement3D;
    mulPositionValidity = kValid3D;
    ComputePositionAll();
    mfDisplayOrder = mPosition3D.y;
    if (style == KRflightstyleFall) {
        // A fall ends by its own count of ticks, whatever its animation reports.
        --mwFlightTicks;
        if (mwFlightTicks <= 0) result = kEnded;
    }
    if (result == kEnded) {
        DropFrameForCurrentRow();
        // Landing: the walk around others is allowed again and the level and sector kept aside
        // take effect. The body is set exactly on the landing point, which also removes the
        // rounding gathered over the increments.
        mbAntiCollision = 1;
        muwLevel = muwFlightLevel;
        mpSector = mpFlightSector;
        mPosition3D = mFlightLanding3D;
        mulPositionValidity = kValid3D;
        mIncrement3D = QLGeoVector3D(0.0f, 0.0f, 0.0f);
        mulIncrementValidity = kIncrement3D;
        ComputePositionAll();
        // Needs the map point of the landing, so it follows ComputePositionAll.
        InitializeDisplayOrder(true);
        mfDisplayOrder = mPosition3D.y;
    } else if (result == kStarted) {
        // In the air there is no next goal and no detour, and the anti-collision steering is off
        // until the landing turns it on again.
        mbHasNextGoal = 0;
        mbAntiCollision = 0;
        mbAvoiding = 0;
    }
    return result;
}

// Places the sprite just before or behind another by 0.001, or by its own ground y if there is no
// other. The y of the 3D form includes the height, so a raised body sorts by that value and not by
// where it appears on screen.
void KRSprite::ComputeDisplayOrder(const KRSprite* other, bool behind) {
    if (other != nullptr)
        mfDisplayOrder = other->mfDisplayOrder + (behind ? -0.001f : 0.001f);
    else
        mfDisplayOrder = mPosition3D.y;
}

void KRSprite::InitializeDisplayOrder(bool lineOnly) {
    // The highest bias of the display-order lines above the sprite, at
    // least the lowest of all.
    int32_t bias = -static_cast<int32_t>(KRLineDisplayOrder::mulNumberOfZones);
    const KRFastFindGrid* grid = KRFastFindGrid::mpFastFindGrid;
    if (grid != nullptr && grid->IsReady()) {
        QLListUnique<KRLine*> lines;
        // The segment runs from map y 0 straight down to the sprite, so it finds the lines above
        // it. A missing grid, or one not ready, leaves the lowest bias.
        grid->GetLinesCrossed(lines, 0, QLGeoSegment2D(QLGeoPoint2D(mPositionMap.x, 0.0f), mPositionMap),
                              kLineDisplayOrder);
        for (KRLine* line : lines)
            if (const auto* order = dynamic_cast<const KRLineDisplayOrder*>(line))
                bias = std::max(bias, order->GetDisplayOrderBias(mPositionMap, lineOnly));
    }
    mlDisplayOrderBias = bias;
}

// Meant to be asked once a tick: a sound is given out on the first tick of its frame, and a second
// call on that tick gets 0. Ticks with a wait clear the memory, so the next frame may repeat the
// sound; in frames of duration 0 that follow each other the same sound is given once.
uint16_t KRSprite::GetCurrentSoundID() {
    if (muwWait != 0) {
        muwLastSoundID = 0;
        return 0;
    }
    const KRspriteScript* row = CurrentRow();
    if (row == nullptr || muwFrame >= row->GetFrameCount()) return 0;
    const uint16_t sound = row->marraySoundIDs[muwFrame];
    if (sound == muwLastSoundID) return 0;
    muwLastSoundID = sound;
    return sound;
}

uint16_t KRSprite::GetWaitTime(uint16_t row, uint16_t frame) const { return GetRows()[row]->marrayDurations[frame]; }
uint16_t KRSprite::GetDistance(uint16_t row, uint16_t frame) const { return GetRows()[row]->marraySteps[frame]; }

uint16_t KRSprite::GetDistance() const {
    const KRspriteScript* row = CurrentRow();
    return muwWait == 0 && row != nullptr && muwFrame < row->GetFrameCount() ? row->marraySteps[muwFrame] : 0;
}

// Adds up the steps of the animation's first row, in 16 bits, so a sum past 65,535 wraps. An
// animation without a row covers no distance.
float KRSprite::GetDistanceForAnimation(uint32_t animation) const {
    const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
    if (first >= GetRows().Count()) return 0.0f;
    const KRspriteScript& row = *GetRows()[first];
    uint16_t sum = 0;
    for (int i = 0; i < row.GetFrameCount(); ++i) sum = static_cast<uint16_t>(sum + row.marraySteps[i]);
    return static_cast<float>(sum);
}

// Each frame counts its duration + 1 ticks: durations 2, 3 and 9 give 3 + 4 + 10 = 17. The sum
// wraps at 16 bits.
uint16_t KRSprite::GetTotalTimeForRow(uint16_t row) const {
    const KRspriteScript& r = *GetRows()[row];
    uint16_t sum = 0;
    for (int i = 0; i < r.GetFrameCount(); ++i) sum = static_cast<uint16_t>(sum + r.marrayDurations[i] + 1);
    return sum;
}

uint16_t KRSprite::GetTimeForAnim(uint32_t animation) const {
    const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
    return first < GetRows().Count() ? GetTotalTimeForRow(first) : 0;
}

// How far the special point of the row facing the current direction lies from the body's map
// point. The test for a missing animation uses first, as the sum with the direction may have
// wrapped.
float KRSprite::GetActionDistance(uint32_t animation) const {
    const uint16_t first = animation < kNumberOfAnimations ? marrayRowOfAnimation[animation] : kNoRow;
    const uint16_t row = static_cast<uint16_t>(first + muwDirection);
    if (first == kNoRow || row >= GetRows().Count()) return 0.0f;
    const QLGeoPoint2D point = mPositionSprite + QLGeoVector2D(GetRows()[row]->mpointSpecial);
    return (point - mPositionMap).Norm();
}

// --- drawing and hit tests ------------------------------------------------------

namespace {

constexpr uint16_t kKey16 = 0x07C0;
constexpr uint16_t kKey15 = 0x03E0;

// The transparent key of a surface by its depth; 0 for other depths.
uint16_t TransparentKey(const QLDrawViewport& viewport) {
    if (viewport.musDepth == 16) return kKey16;
    if (viewport.musDepth == 15) return kKey15;
    return 0;
}

uint16_t LevelShadowColour() {
    // Without an engine the frame store's default colour is used, so masks can still be drawn.
    const KREngineInterface* engine = KREngineInterface::mpEngineInterface;
    return engine != nullptr ? engine->GetShadowColour() : KRFrameHolder::kDefaultShadowColour;
}

}  // namespace

// On false the two outputs keep what the caller put into them; FrameCorner relies on this when
// there is no frame.
bool KRSprite::FrameOfCurrentRow(uint16_t frame, uint32_t& id, QLGeoVector2D& offset) const {
    const KRspriteScript* row = CurrentRow();
    if (row == nullptr || frame >= row->GetFrameCount()) return false;
    id = row->marrayFrameIDs[frame];
    offset = row->marrayOffsets[frame];
    return true;
}

QLGeoPoint2D KRSprite::FrameCorner() const {
    uint32_t id = 0;
    QLGeoVector2D offset;
    FrameOfCurrentRow(muwFrame, id, offset);
    return mPositionSprite + offset;
}

void KRSprite::UpdateBoundingBox() {
    uint32_t id = 0;
    QLGeoVector2D offset;
    // Without a frame the box shrinks to the sprite corner, so an old box does not remain in use.
    if (!FrameOfCurrentRow(muwFrame, id, offset) || mpFrameHolder == nullptr) {
        mboxScreen = QLGeoBoundingBox2D(mPositionSprite, mPositionSprite);
        return;
    }
    const QLGeoPoint2D tl = mPositionSprite + offset;
    mboxScreen = QLGeoBoundingBox2D(
        tl, tl + QLGeoVector2D(mpFrameHolder->GetSpriteWidth(id), mpFrameHolder->GetSpriteHeight(id)));
}

// Also refreshes mboxScreen, which the mask queries of CreateTargetSprite use. The sprite point is
// brought up to date first, as the box is built on it.
bool KRSprite::IsOnScreen(const QLGeoBoundingBox2D& view, float) {
    if ((mulPositionValidity & kValidSprite) == 0) ComputePositionSprite();
    UpdateBoundingBox();
    return view.IsIntersecting(mboxScreen);
}

// Relative to the sprite corner, unlike mboxScreen, which is placed in the level.
QLGeoBoundingBox2D KRSprite::GetBoundingBox(uint16_t row, uint16_t frame) const {
    const QLGeoVector2D& offset = GetOffset(row, frame);
    return QLGeoBoundingBox2D(QLGeoPoint2D(offset.x, offset.y),
                              QLGeoPoint2D(offset.x + GetSpriteWidth(row, frame), offset.y + GetSpriteHeight(row, frame)));
}

// Covers each frame of each row of the profile in use, relative to the sprite corner. Loaded sizes
// are asked from the store frame by frame, so the cost grows with the number of frames.
QLGeoBoundingBox2D KRSprite::GetGlobalBoundingBox() const {
    QLGeoBoundingBox2D box;
    const QLArray<KRspriteScript*>& rows = GetRows();
    for (int r = 0; r < rows.Count(); ++r) {
        if (rows[r] == nullptr) continue;
        for (uint16_t f = 0; f < rows[r]->GetFrameCount(); ++f) {
            const QLGeoBoundingBox2D frame = GetBoundingBox(static_cast<uint16_t>(r), f);
            box.Expand(frame.GetMin());
            box.Expand(frame.GetMax());
        }
    }
    return box;
}

// A frame of 1 by 1 pixel stands for an empty one. A sprite with no current frame is not counted
// as such and gives false.
bool KRSprite::IsEmptyFrame() const {
    uint32_t id = 0;
    QLGeoVector2D offset;
    if (!FrameOfCurrentRow(muwFrame, id, offset) || mpFrameHolder == nullptr) return false;
    return mpFrameHolder->GetSpriteWidth(id) == 1 && mpFrameHolder->GetSpriteHeight(id) == 1;
}

// Tests the point against the pixels of the surface into which the current frame was drawn. The
// cheaper box test comes first, so the surface is locked only if the point can hit.
bool KRSprite::IsPixelOfSprite(const QLGeoPoint2D& point, unsigned surface) {
    uint32_t id = 0;
    QLGeoVector2D offset;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr || mpFrameHolder == nullptr || !FrameOfCurrentRow(muwFrame, id, offset)) return false;
    const QLGeoPoint2D tl = mPositionSprite + offset;
    const uint16_t width = mpFrameHolder->GetSpriteWidth(id);
    const uint16_t height = mpFrameHolder->GetSpriteHeight(id);
    if (width == 0 || height == 0) return false;
    // The last column is width - 1 and the last row height - 1: a frame 10 wide has columns 0 to
    // 9.
    const QLGeoBoundingBox2D box(tl, tl + QLGeoVector2D(width - 1.0f, height - 1.0f));
    if (!box.IsInside_p(point)) return false;
    QLDrawViewport viewport;
    if (!draw->GetSurfaceViewport(surface, viewport, QLDrawManager::kLockRead)) return false;
    bool hit = false;
    if (viewport.mpPixels != nullptr) {
        // Masks changed the surface: the plain frame answers.
        if (mbTargetMasked) mpFrameHolder->UnCompressFrame(viewport, id);
        const int x = static_cast<int>(std::trunc(point.x - tl.x));
        const int y = static_cast<int>(std::trunc(point.y - tl.y));
        if (x >= 0 && y >= 0 && x < viewport.musWidth && y < viewport.musHeight) {
            const uint16_t pixel = viewport.GetPixel(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
            // Shadow pixels do not count as the body, and neither do transparent ones.
            hit = pixel != KRFrameHolder::kShadowKey && pixel != TransparentKey(viewport);
        }
    }
    draw->ReleaseSurfaceViewport(viewport);
    return hit;
}

namespace {

// The boxes of a frame box c0 .. c1 against the view (see GenerateBlitBox).
bool BlitBoxes(const QLGeoPoint2D& c0, const QLGeoPoint2D& c1, const QLGeoBoundingBox2D& view, float zoom,
               QLGeoBoundingBox2D& source, QLGeoBoundingBox2D& destination) {
    // Clips the frame to the view. The source is what remains, counted from the frame's corner,
    // and the destination is the same part counted from the view's corner and scaled. Example:
    // frame (90,50)-(130,90) and a view starting at (100,0): source (10,0)-(40,40), destination
    // (0,50)-(30,90), or (0,100)-(60,180) at zoom 2.
    const QLGeoBoundingBox2D frame(c0, c1);
    destination = view.Clip(frame);
    if (!destination.IsSomewhere()) return false;
    const QLGeoPoint2D dMin = destination.GetMin();
    const QLGeoPoint2D dMax = destination.GetMax();
    const QLGeoPoint2D vMin = view.GetMin();
    const QLGeoVector2D o = dMin - c0;
    if (zoom != 0.5f) {
        source = QLGeoBoundingBox2D(QLGeoPoint2D(o.x, o.y), QLGeoPoint2D(o.x, o.y) + (dMax - dMin));
        if (zoom == 2.0f)
            destination = QLGeoBoundingBox2D((dMin.x - vMin.x) * 2.0f, (dMin.y - vMin.y) * 2.0f,
                                             (dMax.x - vMin.x) * 2.0f, (dMax.y - vMin.y) * 2.0f);
        else
            destination = QLGeoBoundingBox2D(dMin.x - vMin.x, dMin.y - vMin.y, dMax.x - vMin.x, dMax.y - vMin.y);
    } else {
        // Whole-pixel halving: a box starting at an odd column starts at
        // the next even one, and its source one column further.
        const int ex = static_cast<int>(dMin.x - vMin.x), ey = static_cast<int>(dMin.y - vMin.y);
        // Example for columns 5 to 20: bx is 1, the start becomes 6 / 2 = 3 and the end (20 - 1)
        // >> 1 = 9. The source then starts one column further and is 2 * 6 = 12 wide, exactly
        // twice the destination.
        const int fx = static_cast<int>(dMax.x - vMin.x), fy = static_cast<int>(dMax.y - vMin.y);
        const int bx = ex & 1, by = ey & 1;
        const float minX = static_cast<float>((ex + bx) >> 1), minY = static_cast<float>((ey + by) >> 1);
        const float maxX = static_cast<float>((fx + (fx & 1) - 1) >> 1);
        const float maxY = static_cast<float>((fy + (fy & 1) - 1) >> 1);
        destination = QLGeoBoundingBox2D(minX, minY, maxX, maxY);
        const float sx = std::floor(o.x) + bx, sy = std::floor(o.y) + by;
        source = QLGeoBoundingBox2D(sx, sy, sx + 2.0f * (maxX - minX), sy + 2.0f * (maxY - minY));
    }
    return source.IsOK() && destination.IsOK();
}

}  // namespace

bool KRSprite::GenerateBlitBox(const QLGeoBoundingBox2D& view, float zoom, QLGeoBoundingBox2D& source,
                               QLGeoBoundingBox2D& destination) {
    // Uses muwMaxWidth and muwMaxHeight, which CreateTargetSprite sets to the size of the frame it
    // drew, so it should be called after that.
    const QLGeoPoint2D c0 = FrameCorner();
    return BlitBoxes(c0, c0 + QLGeoVector2D(muwMaxWidth, muwMaxHeight), view, zoom, source, destination);
}

bool KRSprite::GenerateBlitBox(const QLGeoBoundingBox2D& view, float zoom, QLGeoBoundingBox2D& source,
                               QLGeoBoundingBox2D& destination, QLGeoVector2D& margin) {
    // The margin shifts the corner to the left and up, to make room for an outline. Example:
    // margin (2,0) and a 40 by 60 frame at (100,100) give a box from (98,100) to (141,160), one
    // column past the frame on the right.
    const QLGeoPoint2D c0 = FrameCorner() - margin;
    const QLGeoPoint2D c1 = c0 + QLGeoVector2D(muwMaxWidth + margin.x + 1.0f, muwMaxHeight + margin.y);
    return BlitBoxes(c0, c1, view, zoom, source, destination);
}

// Unpacks a frame into the target surface, renews the edge map if asked and then cuts the masks
// into the pixels. Each way out after the lock must release the viewport.
bool KRSprite::CreateTargetSprite(const KRspriteRenderingInfo& info) {
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    const KRspriteScript* row = CurrentRow();
    if (draw == nullptr || mpFrameHolder == nullptr || row == nullptr || row->GetFrameCount() == 0) return false;
    QLDrawViewport viewport;
    if (!draw->GetSurfaceViewport(info.mulSurface, viewport, QLDrawManager::kLockWrite)) return false;
    if (viewport.mpPixels == nullptr) {
        draw->ReleaseSurfaceViewport(viewport);
        return false;
    }
    // Drawn ahead, a looping row wraps from its last frame to its first; a
    // row that ends or rests on its last holds it, so a fallen body never
    // stands again.
    const uint16_t count = row->GetFrameCount();
    // The modulo brings a frame number past the end of a row back into it.
    uint16_t frame = static_cast<uint16_t>(muwFrame % count);
    if (info.mulFlags & KRspriteRenderingInfo::kNextFrame) {
        if (frame + 1 < count)
            ++frame;
        else if (!HoldsLastFrame())
            frame = 0;
    }
    const uint32_t id = row->marrayFrameIDs[frame];
    // From here on the two sizes are those of this frame, not the maxima over the file; DrawMask
    // and the blit boxes rely on that.
    muwMaxWidth = mpFrameHolder->GetSpriteWidth(id);
    muwMaxHeight = mpFrameHolder->GetSpriteHeight(id);
    if (info.mulFlags & KRspriteRenderingInfo::kWipeShadow)
        mpFrameHolder->UnCompressFrameWipeShadow(viewport, id);
    else if (info.mulFlags & KRspriteRenderingInfo::kSilhouette)
        mpFrameHolder->UnCompressFrameIntoTheShadow(viewport, id, info.muwSilhouetteColour);
    else
        mpFrameHolder->UnCompressFrame(viewport, id);
    mbTargetRendered = true;
    mbTargetMasked = false;
    // The map is built before the masks change the pixels, so the outline follows the whole frame.
    // It is kept as long as the same frame ID is drawn.
    if ((info.mulFlags & KRspriteRenderingInfo::kEdgeMap) && id != mulEdgeMapFrame) {
        GenerateEdgeMap(viewport, QLGeoVector2D(muwMaxWidth, muwMaxHeight));
        mulEdgeMapFrame = id;
    }
    KRFastFindGrid* grid = mpFastFindGrid != nullptr ? mpFastFindGrid : KRFastFindGrid::mpFastFindGrid;
    // The masks that apply come from the grid, asked either as for a character on its level or as
    // for a 3D point. Any other query value leaves the list empty.
    if (info.mbApplyMasks && grid != nullptr) {
        QLListUnique<KRMask*> masks;
        if (info.mulMaskQuery == KRspriteRenderingInfo::kMasksOfCharacter)
            grid->GetMasksAppliedToCharacter(masks, muwLevel, mboxScreen, mPositionMap);
        else if (info.mulMaskQuery == KRspriteRenderingInfo::kMasksOfPoint)
            grid->GetMasksAppliedToProjectile(masks, grid->muwNumberOfLayers, mboxScreen,
                                              QLGeoPoint3D(mPosition3D.x, mPosition3D.y, mPosition3D.z));
        if (!masks.IsEmpty()) mbTargetMasked = true;
        const QLGeoPoint2D tl = FrameCorner();
        for (KRMask* mask : masks) {
            if (info.mbHiddenMasks)
                DrawMaskOverSpriteHidden(*mask, viewport, tl);
            else
                DrawMaskOverSprite(*mask, viewport, tl, info.muwMaskColour);
        }
    }
    draw->ReleaseSurfaceViewport(viewport);
    return true;
}

// Writes the runs of opaque pixels of each row. Word 0 is the number of rows, word 1 the number of
// words used; then each row has a count and its columns, a run's start and end in turn. A run that
// reaches the last column has no end entry.
void KRSprite::GenerateEdgeMap(QLDrawViewport& viewport, const QLGeoVector2D& size) {
    // Only what the viewport holds is read.
    const uint32_t viewWidth = viewport.mpPixels != nullptr ? viewport.musWidth : 0;
    const uint32_t viewHeight = viewport.mpPixels != nullptr ? viewport.musHeight : 0;
    const uint32_t w = std::min<uint32_t>(size.x > 0.0f ? static_cast<uint32_t>(size.x) : 0, viewWidth);
    const uint32_t h = std::min<uint32_t>(size.y > 0.0f ? static_cast<uint32_t>(size.y) : 0, viewHeight);
    // Sized for the worst case of the target surface: a row of W pixels
    // has at most W entries (its columns, each named once) and its count.
    const uint32_t needed = 2 + viewHeight * (viewWidth + 1);
    // The buffer only grows, and a large enough one is used again. The words used are therefore
    // taken from word 1, not from the size.
    if (mpuwEdgeMap == nullptr || mulEdgeMapWords < needed) {
        delete[] mpuwEdgeMap;
        mulEdgeMapWords = std::max<uint32_t>(needed, 2);
        mpuwEdgeMap = new uint16_t[mulEdgeMapWords]();
    }
    uint16_t* map = mpuwEdgeMap;
    const uint16_t key = viewport.musColorKey;
    // Start values for a search: the minimum begins at the width and the maximum at 0, so a frame
    // without opaque pixels leaves them there.
    muwEdgeMinX = static_cast<uint16_t>(w);
    muwEdgeMaxX = 0;
    map[0] = static_cast<uint16_t>(h);
    uint32_t next = 2;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t countAt = next++;
        const uint32_t first = next;
        // The pitch is in bytes and a pixel has 2, hence the halving.
        const uint16_t* pixels = viewport.mpPixels + static_cast<size_t>(y) * (viewport.mulPitch / 2);
        bool outside = true;
        for (uint32_t x = 0; x < w; ++x) {
            const uint16_t p = pixels[x];
            const bool transparent = p == key || p == KRFrameHolder::kShadowKey;
            if (outside && !transparent) {
                // Example: opaque columns 2 to 4 and 6 to 7. The end 4 is written at column 5, but
                // at column 6 it equals x - 2 and is taken back; at column 8 the end 7 follows,
                // and the row holds 2 and 7. The test x >= 2 keeps the unsigned difference from
                // wrapping.
                if (next > first && x >= 2 && map[next - 1] == x - 2) {
                    --next;  // one transparent pixel: the previous run goes on
                } else {
                    map[next++] = static_cast<uint16_t>(x);
                    muwEdgeMinX = std::min<uint16_t>(muwEdgeMinX, static_cast<uint16_t>(x));
                }
                outside = false;
            } else if (!outside && transparent) {
                if (next > first && map[next - 1] == x - 1) {
                    --next;  // a run of one pixel leaves nothing
                } else {
                    map[next++] = static_cast<uint16_t>(x - 1);
                    muwEdgeMaxX = std::max<uint16_t>(muwEdgeMaxX, static_cast<uint16_t>(x - 1));
                }
                outside = true;
            }
        }
        // Written last, since entries may be taken back while the row is scanned; its word was set
        // aside at the start of the row.
        map[countAt] = static_cast<uint16_t>(next - first);
    }
    map[1] = static_cast<uint16_t>(std::min<uint32_t>(next, 0xFFFF));
    mbEdgeMapFresh = true;
}

// Draws the outline from the edge map onto a surface, for those run ends the predicate keeps. The
// predicate gets the column and row in the frame, before the shift. The map must have been built
// by GenerateEdgeMap.
template <class Keep>
void KRSprite::DrawOutline(unsigned surface, uint16_t colour, unsigned width, QLGeoVector2D& margin, unsigned flags,
                           Keep keep) {
    mbEdgeMapFresh = false;
    QLDrawManager* draw = QLDrawManager::mpDrawManager;
    if (draw == nullptr || mpuwEdgeMap == nullptr) return;
    QLDrawViewport viewport;
    if (!draw->GetSurfaceViewport(surface, viewport, QLDrawManager::kLockRead | QLDrawManager::kLockWrite)) return;
    // Bit 0 of the flags must be set for anything to be drawn; the lock is released either way.
    if ((flags & 1) == 0 || viewport.mpPixels == nullptr) {
        draw->ReleaseSurfaceViewport(viewport);
        return;
    }
    int shift = 0;
    // If a run starts too near the left edge, the outline moves right by its width and the margin
    // tells the caller so, for the blit box. Otherwise the margin is left as the caller passed it.
    if (muwEdgeMinX < width) {
        shift = static_cast<int>(width);
        margin = QLGeoVector2D(static_cast<float>(width), 0.0f);
    }
    // Clipped to the outline surface: the outline reaches past the runs.
    auto put = [&](int x, int y) {
        if (x >= 0 && y >= 0 && x < viewport.musWidth && y < viewport.musHeight)
            viewport.mpPixels[static_cast<size_t>(y) * (viewport.mulPitch / 2) + x] = colour;
    };
    // Two pixels are set outside each run end. For a run from 10 to 20 without a shift these are 8
    // and 9 on the left, 21 and 22 on the right. Even entries are starts and odd ones ends. Other
    // widths draw nothing.
    if (width == 2) {
        const uint32_t used = std::min<uint32_t>(mpuwEdgeMap[1], mulEdgeMapWords);
        uint32_t at = 2;
        for (int y = 0; y < mpuwEdgeMap[0] && at < used; ++y) {
            const uint32_t count = mpuwEdgeMap[at++];
            for (uint32_t i = 0; i < count && at + i < used; ++i) {
                const int column = mpuwEdgeMap[at + i];
                if (!keep(column, y)) continue;
                if (i % 2 == 0) {
                    put(column - 2 + shift, y);
                    put(column - 1 + shift, y);
                } else {
                    put(column + 1 + shift, y);
                    put(column + 2 + shift, y);
                }
            }
            // Moves on by the whole count, also past entries the predicate refused, so that the
            // next row's count is read from the right word.
            at += count;
        }
    }
    draw->ReleaseSurfaceViewport(viewport);
}

void KRSprite::ApplyEdgeMapToCreateOutline(unsigned surface, uint16_t colour, unsigned width, QLGeoVector2D& margin,
                                           unsigned flags) {
    DrawOutline(surface, colour, width, margin, flags, [](int, int) { return true; });
}

void KRSprite::ApplyEdgeMapToCreatePartialOutline(unsigned surface, uint16_t colour, unsigned width,
                                                  QLGeoVector2D& margin, unsigned flags, uint16_t bands,
                                                  const bool* bandFlags) {
    const int height = mpuwEdgeMap != nullptr ? mpuwEdgeMap[0] : 0;
    // A frame of fewer rows than bands still has bands one row high, and
    // the rows past the last whole band belong to the last band.
    const int bandHeight = bands > 0 ? std::max(1, height / bands) : 1;
    DrawOutline(surface, colour, width, margin, flags, [&](int, int y) {
        if (bands == 0 || bandFlags == nullptr) return false;
        // Example: 50 rows in 8 bands makes bands of 6 rows; row 49 would fall into band 8 and is
        // counted to band 7, the last.
        return bandFlags[std::min(y / bandHeight, bands - 1)];
    });
}

void KRSprite::ApplyEdgeMapToCreatePartialOutlineDirectional(unsigned surface, uint16_t colour, unsigned width,
                                                             QLGeoVector2D& margin, unsigned flags, uint16_t,
                                                             const QLDisBox2D& box, const QLDisBox2D& secondBox,
                                                             bool useSecondBox) {
    // The upper limits are exclusive: a box from 0 to 10 holds columns 0 to 9. Columns and rows
    // are those of the frame.
    auto inside = [](const QLDisBox2D& b, int x, int y) {
        return b.mlMinX <= x && x < b.mlMaxX && b.mlMinY <= y && y < b.mlMaxY;
    };
    DrawOutline(surface, colour, width, margin, flags, [&](int x, int y) {
        return inside(box, x, y) || (useSecondBox && inside(secondBox, x, y));
    });
}

void KRSprite::DrawMaskOverSprite(KRMask& mask, QLDrawViewport& viewport, const QLGeoPoint2D& tl, uint16_t colour) {
    DrawMask(mask, viewport, tl, false, colour);
}

void KRSprite::DrawMaskOverSpriteHidden(KRMask& mask, QLDrawViewport& viewport, const QLGeoPoint2D& tl) {
    DrawMask(mask, viewport, tl, true, 0);
}

// Takes a mask out of the drawn frame. Hidden makes the covered pixels transparent; otherwise they
// also go, except where the body's left and right edges are redrawn in the given colour. The
// frame's size comes from the last CreateTargetSprite.
void KRSprite::DrawMask(KRMask& mask, QLDrawViewport& viewport, const QLGeoPoint2D& tl, bool hidden,
                        uint16_t colour) {
    if (viewport.mpPixels == nullptr || !mask.mBoundingBox.IsSomewhere()) return;
    const uint16_t key = TransparentKey(viewport);
    // Hiding writes the transparent key, so a depth without one cannot be served. Outline drawing
    // can fall back on the viewport's own key below.
    if (key == 0 && hidden) return;
    const QLGeoPoint2D m0 = mask.mBoundingBox.GetMin();
    const QLGeoPoint2D m1 = mask.mBoundingBox.GetMax();
    // The overlap of the mask and the frame, in mask and surface columns.
    auto overlap = [](float start, float corner, float extent, int frameSize, int& maskFirst, int& surfaceFirst) {
        // Example: mask from 100, 50 wide, over a frame at 120, 40 wide: d is -20, so the mask
        // starts at its column 20, the surface at 0, and 30 columns overlap. A mask starting at
        // 130 gives d = 10: mask column 0, surface column 10 and 30 columns.
        const int d = static_cast<int>(std::trunc(start - corner));
        const int size = static_cast<int>(std::trunc(extent));
        if (d <= 0) {
            maskFirst = -d;
            surfaceFirst = 0;
            return size <= -d ? 0 : std::min(frameSize, size + d);
        }
        maskFirst = 0;
        surfaceFirst = d;
        return frameSize <= d ? 0 : std::min(frameSize - d, size);
    };
    int maskColumn = 0, surfaceColumn = 0, maskRow = 0, surfaceRow = 0;
    const int maskWidth = static_cast<int>(std::trunc(m1.x - m0.x));
    int columns = overlap(m0.x, tl.x, m1.x - m0.x, muwMaxWidth, maskColumn, surfaceColumn);
    int rows = overlap(m0.y, tl.y, m1.y - m0.y, muwMaxHeight, maskRow, surfaceRow);
    // Nothing is written outside the locked surface.
    columns = std::min(columns, static_cast<int>(viewport.musWidth) - surfaceColumn);
    rows = std::min(rows, static_cast<int>(viewport.musHeight) - surfaceRow);
    if (columns <= 0 || rows <= 0) return;
    const uint16_t shadow = LevelShadowColour();
    const uint16_t lineKey = key != 0 ? key : viewport.musColorKey;
    // Shadow counts as transparent here, so that the outline follows the body and not its shadow.
    auto asKey = [&](uint16_t p) { return p == shadow ? lineKey : p; };
    std::vector<uint8_t> bits;
    for (int r = 0; r < rows; ++r) {
        mask.DecodeRow(static_cast<uint32_t>(maskRow + r), bits);
        uint16_t* line = viewport.mpPixels + static_cast<size_t>(surfaceRow + r) * (viewport.mulPitch / 2) + surfaceColumn;
        for (int c = 0; c < columns; ++c) {
            const int column = maskColumn + c;
            const size_t byte = static_cast<size_t>(column) >> 3;
            // Bits run from the highest down: column 10 is bit 5 of byte 1. Columns past the
            // mask's width or its decoded bytes count as not covered.
            if (column >= maskWidth || byte >= bits.size() || ((bits[byte] >> (7 - (column & 7))) & 1) == 0) continue;
            if (hidden) {
                line[c] = key;
                continue;
            }
            const bool last = c == columns - 1;
            const uint16_t a = asKey(line[c]);
            const uint16_t b = last ? lineKey : asKey(line[c + 1]);
            // A pixel keeps the colour only where it and its right neighbour differ in being
            // transparent. Covered pixels key, A, B, key become colour, key, colour, key. The row
            // must be worked from left to right, as the neighbour is read before it is changed
            // itself; the last column has none and becomes transparent.
            line[c] = last || a == b || (a != lineKey && b != lineKey) ? lineKey : colour;
        }
    }
}
