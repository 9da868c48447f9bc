/*
 * Reads resource files record by record into maps keyed by resource id, and hands out surfaces,
 * cursor data, strings and sample names from them. Attaching a file runs through
 * LoadFileResourceVersion100 and LoadRecord to the loader of each record's kind, which notes the
 * body's position with BeginRecord before reading it. When an accessor misses in its map, Find has
 * RecoverResource seek back to that position and run the same loader with the reload flag set;
 * deferred and dismissed pictures both come back this way. The first record of an id wins: a later
 * one is read past but not kept.
 */
#include "engine/QLResourceManager.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLRecordReader.h"

namespace {

const char* const kSource = "engine/QLResourceManager";

// The smallest picture stream: its 12-byte header. Counts of pictures are
// bounded by the bytes left with it.
constexpr uint32_t kPictureHeaderSize = QLPictureSixteenHeader::kDiskSize;
// Tag, id and flags word.
constexpr uint32_t kSmallestRecord = 12;

// A record in reports: "resource 101 (PICC)".
std::string RecordName(uint32_t id, uint32_t tag) {
    return "resource " + std::to_string(id) + " (" + QLRecordReader::TagText(tag) + ")";
}

// Strings: each a u16 length in UTF-16 units and the units. Each unit
// becomes one wide character; a string ends at its first zero unit.
std::wstring MakeString(const uint8_t* bytes, uint32_t units) {
    std::wstring text;
    text.reserve(units);
    for (uint32_t u = 0; u < units; ++u) {
        // The low byte comes first: 0x41 0x00 gives 'A'. Surrogates are not joined, so the bytes
        // 3D D8 00 DE become two wide characters, 0xD83D and 0xDE00.
        const wchar_t unit = static_cast<wchar_t>(bytes[u * 2] | bytes[u * 2 + 1] << 8);
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

// Sample names: each a u16 length in bytes and the bytes; a name ends at
// its first zero byte.
std::string MakeSampleName(const uint8_t* bytes, uint32_t units) {
    const char* text = reinterpret_cast<const char*>(bytes);
    // Without a zero byte std::find returns the end, and the whole length is the name. The four
    // bytes 'a', 'b', 0, 'c' give "ab".
    return std::string(text, std::find(text, text + units, '\0'));
}

// Picture-holding kinds: how many states (0: a counted collection), the
// depth argument, and whether a dismissal frees the surfaces.
struct PictureKind {
    // Also the size of a widget's surface set, whatever its mask says. It must stay at 32 or
    // below, since LoadPictureKind tests one bit of a 32-bit mask for each state.
    uint32_t states;
    bool widget;  // depth 1, or 2 with the flag; else 0
    bool dismissed;
};

// False for kinds that hold no picture set of this sort (cursors, strings, sample names), with
// `kind` left as it was. DismissResource relies on that to leave those kinds alone.
bool FindPictureKind(uint32_t tag, PictureKind& kind) {
    switch (tag) {
        case QLResourceManager::kTagPicture: kind = {1, false, true}; return true;
        case QLResourceManager::kTagCollection: kind = {0, false, true}; return true;
        case QLResourceManager::kTagButton: kind = {4, true, true}; return true;
        case QLResourceManager::kTagToggle: kind = {5, false, true}; return true;
        case QLResourceManager::kTagInputField: kind = {6, true, true}; return true;
        case QLResourceManager::kTagSlider: kind = {6, true, false}; return true;
        case QLResourceManager::kTagRadio: kind = {7, true, false}; return true;
        default: return false;
    }
}

}  // namespace

// Set by the constructor, so the manager built last is the one reached through it.
QLResourceManager* QLResourceManager::mpResourceManager = nullptr;

// The values follow the field order of TableFormat. The limit counts units, not bytes: 4096 units
// of 2 bytes are the 8kb of the message.
const QLResourceManager::TableFormat<std::wstring> QLResourceManager::kStrings = {
    kTagText, "string", 2, kMaxStringUnits, "String size is greater than 8kb, truncating", MakeString};
const QLResourceManager::TableFormat<std::string> QLResourceManager::kSampleNames = {
    kTagWave, "name", 1, kMaxNameBytes, "String size is greater than 4kb, truncating", MakeSampleName};

// The draw manager is taken once, here. If none exists yet mpDraw stays null, and ReadPictures
// then refuses each record whose pictures must be put on surfaces. The starting id matters only to
// direct loader calls, as LoadFileResourceVersion100 sets mulCurrentId for each record.
QLResourceManager::QLResourceManager() : mpDraw(QLDrawManager::mpDrawManager), mulCurrentId(1) {
    mpResourceManager = this;
}

QLResourceManager::~QLResourceManager() {
    // The file entries hold bare pointers to these files, so nothing can be reloaded once this
    // loop has run.
    for (QLFile* file : mlistFiles) delete file;
    mlistFiles.Destroy();
    mmapReferences.clear();
    mmapSurfaces.clear();
    mmapFileEntries.clear();
    mmapMouse.clear();
    mmapStrings.clear();
    mmapSamples.clear();
    // A manager built after this one has already taken the pointer and must keep it.
    if (mpResourceManager == this) mpResourceManager = nullptr;
}

// ---------------------------------------------------------------- files

bool QLResourceManager::AttachResourceFile(const std::string& name) {
    auto* file = new QLFile;
    if (file->Open(name, QLFile::kRead) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to open the resource file \"%s\"", name.c_str());
        delete file;
        return false;
    }
    // Entered before any record is read, because LoadFileResourceVersion100 looks the name up
    // through FileName for its reports.
    mmapFileNames[file] = name;
    bool loaded = false;
    {
        // The inner block ends this reader's life before the file it refers to can be deleted
        // below.
        QLRecordReader header(*file, "header", name);
        uint32_t magic = 0, version = 0;
        if (header.Left() < 8) {
            header.Fail("8 bytes wanted, %llu left", static_cast<unsigned long long>(header.Left()));
        } else if (header.Read(magic) && header.Read(version)) {
            if (magic != kMagic) {
                header.Fail("Tried to add a file which is not a resource to the resource manager");
            } else {
                file->mlVersion = static_cast<int32_t>(version);
                if (version != kVersion)
                    header.Fail("Unsupported version of the resource file");
                else
                    loaded = LoadFileResourceVersion100(*file);
            }
        }
    }
    // Records read before a fault point at the file: it stays open, as long
    // as the manager, so they can be read again.
    const bool used = std::any_of(mmapFileEntries.begin(), mmapFileEntries.end(),
                                  [file](const auto& entry) { return entry.second.mpFile == file; });
    // A file can fail and still be kept. If its third record is damaged, the entries of the first
    // two point at it, so it joins the list while the caller is told false.
    if (loaded || used) {
        mlistFiles.InsertFirst(file);
        return loaded;
    }
    // The key is the file's address, which a later QLFile might be given again, so the name must
    // not outlive the file.
    mmapFileNames.erase(file);
    delete file;
    return false;
}

// Stops at the first bad record and leaves the earlier ones in place. There is no way to go on
// past it: a record does not state its own length, so the next one can be found only by reading
// this one to its end.
bool QLResourceManager::LoadFileResourceVersion100(QLFile& file) {
    QLRecordReader reader(file, "header", FileName(&file));
    uint32_t count = 0;
    if (!reader.Read(count)) return false;
    // Dividing the bytes left avoids the overflow that multiplying the count could bring. With 100
    // bytes left at most 8 records are accepted, since 100 / 12 is 8.
    if (count > reader.Left() / kSmallestRecord)
        return reader.Fail("%u records cannot fit in the %llu bytes left", count,
                           static_cast<unsigned long long>(reader.Left()));
    for (uint32_t i = 0; i < count; ++i) {
        reader.SetRecordName("record " + std::to_string(i + 1) + " of " + std::to_string(count));
        uint32_t tag = 0, id = 0;
        if (!reader.Read(tag) || !reader.Read(id)) return false;
        // On a first load BeginRecord takes the id from here; the id passed to LoadRecord is used
        // only by reloads.
        mulCurrentId = id;
        reader.SetRecordName(RecordName(id, tag));
        // Each id starts with no users. A repeated id keeps the count it has, and `counted`
        // remembers whether this record added the entry, so that a failure does not erase the
        // count of an earlier good record.
        const bool counted = mmapReferences.emplace(id, 0).second;
        if (!LoadRecord(tag, file, reader, id, false)) {
            // A record that was not read is no resource.
            if (counted) mmapReferences.erase(id);
            return false;
        }
    }
    return true;
}

// Nothing is registered in mmapFileEntries or mmapReferences, so these tables cannot be recovered
// or counted; they stay in memory whole. That is why ReadTable is called directly here and not
// through LoadTable.
bool QLResourceManager::AttachFallbackStrings(const std::string& name) {
    if (!QLFile::IsTranslated()) return true;
    QLFile file;
    if (file.OpenUntranslated(name) != QLFile::kNoError) {
        QLError(false, kSource, __LINE__, "Unable to open the untranslated resource file \"%s\"", name.c_str());
        return false;
    }
    QLRecordReader reader(file, "header", name);
    uint32_t magic = 0, version = 0, count = 0;
    if (reader.Left() < 12)
        return reader.Fail("12 bytes wanted, %llu left", static_cast<unsigned long long>(reader.Left()));
    if (!reader.Read(magic) || !reader.Read(version) || !reader.Read(count)) return false;
    if (magic != kMagic) return reader.Fail("Tried to add a file which is not a resource to the resource manager");
    if (version != kVersion) return reader.Fail("Unsupported version of the resource file");
    if (count > reader.Left() / kSmallestRecord)
        return reader.Fail("%u records cannot fit in the %llu bytes left", count,
                           static_cast<unsigned long long>(reader.Left()));
    // Filled aside and moved into the member only when the whole file has been read. A damaged
    // file therefore leaves the earlier fallback tables as they were, while a good one replaces
    // them all.
    std::map<uint32_t, QLArray<std::wstring>> tables;
    for (uint32_t i = 0; i < count; ++i) {
        reader.SetRecordName("record " + std::to_string(i + 1) + " of " + std::to_string(count));
        uint32_t tag = 0, id = 0;
        if (!reader.Read(tag) || !reader.Read(id)) return false;
        reader.SetRecordName(RecordName(id, tag));
        if (tag != kTagText) return reader.Fail("only string tables may stand behind a translation");
        QLArray<std::wstring> table;
        if (!ReadTable(kStrings, reader, table)) return false;
        // As in attached files, the first table of a repeated id is the one kept.
        tables.emplace(id, std::move(table));
    }
    mmapFallbackStrings = std::move(tables);
    return true;
}

// Expects the file to stand just after the record's id, both on a first load and on a reload,
// because the loaders start with the flags word.
bool QLResourceManager::LoadRecord(uint32_t tag, QLFile& file, QLRecordReader& reader, uint32_t id, bool reload) {
    switch (tag) {
        case kTagPicture:
        case kTagCollection:
        case kTagButton:
        case kTagToggle:
        case kTagInputField:
        case kTagSlider:
        case kTagRadio: return LoadPictureKind(tag, file, reader, id, reload);
        case kTagMouse: return LoadMouse(file, reader, id, reload);
        case kTagText: return LoadTable(kStrings, mmapStrings, file, reader, id, reload);
        case kTagWave: return LoadTable(kSampleNames, mmapSamples, file, reader, id, reload);
        default:
            return reader.Fail("Unsupported resource type in resource file (%s)", QLRecordReader::TagText(tag).c_str());
    }
}

// Id 0 reads the record at the file's position, any other id reloads it
// from its recorded place with this kind's loader. The reload flag, not id
// 0, tells them apart inside, so a resource numbered 0 reloads too.
bool QLResourceManager::LoadKind(uint32_t tag, QLFile* file, uint32_t id) {
    // With id 0 the caller must have set mulCurrentId to the record's id. BeginRecord moves it on
    // by one, so repeated calls number the records in sequence: starting from 5, three calls load
    // 5, 6 and 7.
    if (id != 0) return Reload(tag, id);
    if (file == nullptr) {
        QLError(false, kSource, __LINE__, "Resource %u (%s): no file to read from", mulCurrentId,
                QLRecordReader::TagText(tag).c_str());
        return false;
    }
    QLRecordReader reader(*file, RecordName(mulCurrentId, tag), FileName(file));
    return LoadRecord(tag, *file, reader, 0, false);
}

// The kind comes from the caller and is not compared with the recorded one. RecoverResource passes
// the recorded tag; a public loader passes its own, so it must be the loader that fits the
// resource.
bool QLResourceManager::Reload(uint32_t tag, uint32_t id) {
    const auto found = mmapFileEntries.find(id);
    if (found == mmapFileEntries.end()) {
        // No resource file has been attached that recorded this id.
        QLError(false, kSource, __LINE__, "Asking to recover a resource with unknow id");
        return false;
    }
    QLFile& file = *found->second.mpFile;
    const uint32_t position = found->second.mulPosition;
    // Files are shared by their resources and stand wherever the last read ended, so each reload
    // has to seek first.
    const bool placed = file.Skip(static_cast<int>(position), 0) == QLFile::kNoError;
    QLRecordReader reader(file, RecordName(id, tag), FileName(&file));
    if (!placed) return reader.Fail("cannot go back to the record at byte %u", position);
    return LoadRecord(tag, file, reader, id, true);
}

bool QLResourceManager::LoadPictureResource(QLFile* file, uint32_t id) { return LoadKind(kTagPicture, file, id); }
bool QLResourceManager::LoadPictureCollectionResource(QLFile* file, uint32_t id) {
    return LoadKind(kTagCollection, file, id);
}
bool QLResourceManager::LoadButtonResource(QLFile* file, uint32_t id) { return LoadKind(kTagButton, file, id); }
bool QLResourceManager::LoadToggleButtonResource(QLFile* file, uint32_t id) { return LoadKind(kTagToggle, file, id); }
bool QLResourceManager::LoadInputFieldResource(QLFile* file, uint32_t id) {
    return LoadKind(kTagInputField, file, id);
}
bool QLResourceManager::LoadSliderResource(QLFile* file, uint32_t id) { return LoadKind(kTagSlider, file, id); }
bool QLResourceManager::LoadRadioResource(QLFile* file, uint32_t id) { return LoadKind(kTagRadio, file, id); }
bool QLResourceManager::LoadMouseResource(QLFile* file, uint32_t id) { return LoadKind(kTagMouse, file, id); }
bool QLResourceManager::LoadStringTableResource(QLFile* file, uint32_t id) { return LoadKind(kTagText, file, id); }
bool QLResourceManager::LoadWaveTableResource(QLFile* file, uint32_t id) { return LoadKind(kTagWave, file, id); }

// A first load takes the id in mulCurrentId and records where the body
// lies; a repeated id is read but keeps the first record's entry. A reload
// reads the resource of the id given.
void QLResourceManager::BeginRecord(QLFile& file, QLRecordReader& reader, uint32_t id, uint32_t tag, bool reload,
                                    uint32_t& resource, bool& duplicate) {
    // Must run before a loader reads anything: the file's position at this moment is stored as the
    // start of the body, and a reload begins reading there. Moved after the flags word, it would
    // make each reload take the next field for the flags.
    duplicate = false;
    if (reload) {
        resource = id;
        return;
    }
    resource = mulCurrentId;
    reader.SetRecordName(RecordName(resource, tag));
    // emplace leaves an existing entry alone and says so in `second`, which is how a repeated id
    // is noticed.
    duplicate = !mmapFileEntries.emplace(resource, QLResourceFileEntry{&file, file.mulPosition, tag}).second;
    ++mulCurrentId;
}

// After a failed reload the entry stays, so a later access can try again. For a repeated id the
// entry belongs to the earlier record and must stay too.
void QLResourceManager::ForgetRecord(uint32_t resource, bool duplicate, bool reload) {
    if (!reload && !duplicate) mmapFileEntries.erase(resource);
}

// Picture, collection and widget records: flags, then a count (collection)
// or a state mask (widgets), then the pictures.
bool QLResourceManager::LoadPictureKind(uint32_t tag, QLFile& file, QLRecordReader& reader, uint32_t id,
                                        bool reload) {
    PictureKind kind{};
    if (!FindPictureKind(tag, kind)) return false;
    // If the reload then fails, the resource has no surfaces, but its file entry remains for the
    // next attempt.
    if (reload) DropSurfaces(id);  // a reload starts from nothing
    uint32_t resource = 0;
    bool duplicate = false;
    BeginRecord(file, reader, id, tag, reload, resource, duplicate);

    uint32_t flags = 0;
    // For a button with mask 5 (binary 101) this becomes 0 and 2 while the set has 4 entries. The
    // two pictures of the body then go to states 0 and 2, and states 1 and 3 get none.
    QLArray<uint32_t> places;  // the set's place of each picture in the body
    uint32_t size = 0;         // entries of the set
    bool ok = reader.Read(flags);
    if (ok && tag == kTagPicture) {
        size = 1;
        places.InsertLast(0);
    } else if (ok && tag == kTagCollection) {
        uint32_t count = 0;
        ok = reader.Read(count);
        // Checked before the set is sized, so a damaged count cannot ask for a huge array. With
        // 100 bytes left, 9 pictures are refused, since 100 / 12 is 8.
        if (ok && count > reader.Left() / kPictureHeaderSize)
            ok = reader.Fail("%u pictures cannot fit in the %llu bytes left", count,
                             static_cast<unsigned long long>(reader.Left()));
        size = count;
        for (uint32_t i = 0; ok && i < count; ++i) places.InsertLast(i);
    } else if (ok) {
        uint32_t mask = 0;
        ok = reader.Read(mask);
        size = kind.states;
        // Bits past the kind's states name no picture.
        for (uint32_t state = 0; ok && state < kind.states; ++state)
            if (mask & (1u << state)) places.InsertLast(state);
    }
    // The deferred flag holds only for a first load. With flags 1 that load reads the pictures
    // past and stores no set; the first access misses in mmapSurfaces, and the reload it causes
    // makes the surfaces.
    const bool make = ok && !duplicate && (reload || !(flags & kFlagDeferred));
    // With flags 3 a slider is deferred and later gets depth 2; with flags 1 it gets depth 1. For
    // pictures, collections and toggles the depth 2 flag has no effect.
    const uint32_t depth = kind.widget ? ((flags & kFlagDepth2) ? 2 : 1) : 0;
    QLArray<uint32_t> set;
    if (ok) {
        set.Resize(static_cast<int>(size));
        ok = ReadPictures(reader, places, make, depth, set);
    }
    if (!ok) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
    // emplace would keep a set already stored under the id, so a reload depends on the
    // DropSurfaces call above. A deferred or repeated record stores nothing, not even an empty
    // set, as the presence of a set is what stops Find from recovering.
    if (make) mmapSurfaces.emplace(resource, std::move(set));
    return true;
}

// The n-th picture of the body goes to entry places[n] of the set, which the caller has already
// sized. On failure the surfaces made so far are freed, but their ids stay in `set`, so the caller
// has to discard it.
bool QLResourceManager::ReadPictures(QLRecordReader& reader, const QLArray<uint32_t>& places, bool make,
                                     uint32_t depth, QLArray<uint32_t>& set) {
    const std::string record = reader.RecordName();
    for (int i = 0; i < places.Count(); ++i) {
        QLPictureSixteen picture;
        const std::string name =
            record + " picture " + std::to_string(i + 1) + " of " + std::to_string(places.Count());
        if (!picture.LoadFromRecord(reader, name)) {
            DeleteSurfaces(set);
            return false;
        }
        // The picture has been read in full by now, so damage in a deferred record shows when the
        // file is attached, and the reader stands at the next picture.
        if (!make) continue;
        if (mpDraw == nullptr) return reader.Fail("there is no draw manager to hold its pictures");
        const uint32_t surface = mpDraw->CreateSurface(picture.GetWidth(), picture.GetHeight(), depth);
        // Stored before the pixels are copied, so that DeleteSurfaces also frees this surface if
        // the copy fails.
        set[static_cast<int>(places[i])] = surface;
        if (!picture.SaveToSurface(mpDraw, surface)) {
            DeleteSurfaces(set);
            return reader.Fail("picture %d of %d could not be put on a surface", i + 1, places.Count());
        }
    }
    return true;
}

// An entry of 0 is a state without a picture. The ids are not reset, so the set must be dropped or
// erased afterwards.
void QLResourceManager::DeleteSurfaces(const QLArray<uint32_t>& set) {
    if (mpDraw == nullptr) return;
    for (int i = 0; i < set.Count(); ++i)
        if (set[i] != 0) mpDraw->DeleteSurface(set[i]);
}

// Cursor: flags, cursor flags, hot spot, frame length, frame count, then
// the frames; never deferred.
bool QLResourceManager::LoadMouse(QLFile& file, QLRecordReader& reader, uint32_t id, bool reload) {
    // Only the surfaces go. The entry in mmapMouse stays, so a hot spot reference held by a caller
    // survives the reload, even one that fails.
    if (reload) DropSurfaces(id);
    uint32_t resource = 0;
    bool duplicate = false;
    BeginRecord(file, reader, id, kTagMouse, reload, resource, duplicate);
    uint32_t flags = 0, count = 0;
    uint16_t cursorFlags = 0, x = 0, y = 0, frameLength = 0;
    bool ok = reader.Read(flags) && reader.Read(cursorFlags) && reader.Read(x) && reader.Read(y) &&
              reader.Read(frameLength) && reader.Read(count);
    // The same bound as for collections: each frame needs at least a picture header.
    if (ok && count > reader.Left() / kPictureHeaderSize)
        ok = reader.Fail("%u frames cannot fit in the %llu bytes left", count,
                         static_cast<unsigned long long>(reader.Left()));
    QLArray<uint32_t> places, set;
    if (ok) {
        for (uint32_t i = 0; i < count; ++i) places.InsertLast(i);
        set.Resize(static_cast<int>(count));
        // Only a repeated id keeps the frames from becoming surfaces; the deferred flag in `flags`
        // is not consulted. The set has one entry for each frame, in file order.
        ok = ReadPictures(reader, places, !duplicate, 0, set);
    }
    if (!ok) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
    // The record had to be read to reach the one after it, but the first cursor of this id keeps
    // its surfaces and data.
    if (duplicate) return true;
    mmapSurfaces.emplace(resource, std::move(set));
    QLResourceMouseEntry entry;
    entry.mpointHotSpot = {static_cast<float>(x), static_cast<float>(y)};
    entry.muwFlags = cursorFlags;
    entry.muwFrameLength = frameLength;
    // Assigned in place: a hot spot handed out earlier stays valid.
    mmapMouse.insert_or_assign(resource, entry);
    return true;
}

// Follows the steps of LoadPictureKind for tables, which are stored at once and never deferred. A
// failed reload leaves no table under the id but keeps its file entry, so the next access tries
// again. A reload also ends the life of pointers that Find gave out for the old table.
template <class Entry>
bool QLResourceManager::LoadTable(const TableFormat<Entry>& format, std::map<uint32_t, QLArray<Entry>>& tables,
                                  QLFile& file, QLRecordReader& reader, uint32_t id, bool reload) {
    if (reload) tables.erase(id);
    uint32_t resource = 0;
    bool duplicate = false;
    BeginRecord(file, reader, id, format.tag, reload, resource, duplicate);
    QLArray<Entry> table;
    if (!ReadTable(format, reader, table)) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
    if (!duplicate) tables.emplace(resource, std::move(table));
    return true;
}

// Appends the entries one by one, so after a failure `table` may hold part of them; both callers
// then throw it away.
template <class Entry>
bool QLResourceManager::ReadTable(const TableFormat<Entry>& format, QLRecordReader& reader, QLArray<Entry>& table) {
    uint32_t flags = 0;
    uint16_t count = 0;
    // Every entry holds at least its 16-bit length.
    if (!reader.Read(flags) || !reader.Read(count) || !reader.CheckCount(count, 2, format.noun)) return false;
    const uint32_t unit = format.unitSize;
    const std::string record = reader.RecordName();
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!reader.Read(length)) return false;
        // The product cannot overflow: the length is 16 bits, so it is at most 65535 * 2 = 131070.
        if (uint32_t{length} * unit > reader.Left())
            return reader.Fail("%s %u of %u, %u %s: %u bytes wanted, %llu left", format.noun, i + 1, count, length,
                               unit == 1 ? "bytes" : "units", uint32_t{length} * unit,
                               static_cast<unsigned long long>(reader.Left()));
        // The entry's reader covers just the declared bytes, and the kept part plus the skipped
        // part add up to them. For a string of 5000 units, 4096 are kept (8192 bytes) and 904
        // skipped (1808 bytes), 10000 bytes in all.
        QLRecordReader entry(reader, record + " " + format.noun + " " + std::to_string(i + 1), uint32_t{length} * unit);
        const uint32_t kept = std::min<uint32_t>(length, format.maxUnits);
        bytes.resize(kept * unit);
        if (!entry.ReadBytes(bytes.data(), kept * unit)) return false;
        if (length > kept) {
            entry.Warn("%s", format.tooLong);
            if (!entry.Skip((length - kept) * unit)) return false;
        }
        if (!entry.Finish()) return false;
        table.InsertLast(format.make(bytes.data(), kept));
    }
    return true;
}

// Returns a reference, so the fallback text is static. It serves files given straight to a public
// loader, which were never attached under a name.
const std::string& QLResourceManager::FileName(const QLFile* file) const {
    static const std::string unknown = "(stream)";
    const auto found = mmapFileNames.find(file);
    return found == mmapFileNames.end() ? unknown : found->second;
}

// ---------------------------------------------------------------- dismissal and recovery

void QLResourceManager::DismissResource(uint32_t id) {
    // The file entry outlives the dismissal, and the next access rebuilds the surfaces from it.
    // Reference counts are not looked at here: a direct call frees the surfaces even while users
    // are counted.
    const auto entry = mmapFileEntries.find(id);
    if (entry == mmapFileEntries.end()) {
        QLError(false, kSource, __LINE__, "Asking to dismiss a resource with unknown id %u", id);
        return;
    }
    PictureKind kind{};
    if (FindPictureKind(entry->second.mulKind, kind) && kind.dismissed) DropSurfaces(id);
}

// Does nothing for an id without a set, such as a deferred resource not yet used or one already
// dismissed, so calling it twice does no harm.
void QLResourceManager::DropSurfaces(uint32_t id) {
    const auto held = mmapSurfaces.find(id);
    if (held == mmapSurfaces.end()) return;
    DeleteSurfaceOfPictureResource(held);
    mmapSurfaces.erase(held);
}

// Frees the surfaces but leaves the set in the map with its old ids; DropSurfaces erases it right
// after.
void QLResourceManager::DeleteSurfaceOfPictureResource(std::map<uint32_t, QLArray<uint32_t>>::iterator position) {
    DeleteSurfaces(position->second);
}

// Reads the record again even when its data is still held, replacing the old surfaces or table.
// Unlike the public loaders it takes the kind from the file entry, so the caller need not know it.
bool QLResourceManager::RecoverResource(uint32_t id) {
    const auto found = mmapFileEntries.find(id);
    if (found == mmapFileEntries.end()) {
        // No resource file has been attached that recorded this id.
        if (msetReportedIds.insert(id).second)
            QLError(false, kSource, __LINE__,
                    "Asking to recover a resource with unknown id %u: no resource file attached holds it", id);
        return false;
    }
    return Reload(found->second.mulKind, id);
}

// ---------------------------------------------------------------- accessors

template <class Table>
typename Table::mapped_type* QLResourceManager::Find(Table& table, uint32_t id) {
    // An unknown id is reported once: RecoverResource puts it in msetReportedIds, and the insert
    // below then fails. The report below is therefore for a known id whose reload failed. The
    // pointer returned stays good until the entry is erased by a dismissal or a reload.
    auto found = table.find(id);
    if (found == table.end()) {
        if (!RecoverResource(id)) {
            if (msetReportedIds.insert(id).second)
                QLError(false, kSource, __LINE__, "Unable to recover the resource %u", id);
            return nullptr;
        }
        // Looked up again because the reload stored a new entry. It can still be absent when the
        // id belongs to another kind, for example a string table asked for its surfaces.
        found = table.find(id);
        if (found == table.end()) return nullptr;
    }
    return &found->second;
}

// True means only that the resource has a set; the surface can still be 0, for a state out of
// range or one without a picture. Callers must test both.
bool QLResourceManager::GetSurfaceForResource(uint32_t id, QLResourceWidgetID state, uint32_t& surface) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    if (set == nullptr) return false;
    const int32_t index = static_cast<int32_t>(state);
    surface = index >= 0 && index < set->Count() ? (*set)[index] : 0;
    return true;
}

// Unlike the overload by state, an index out of range counts as an error here. An index inside a
// widget's set can still give 0 for a state without a picture.
bool QLResourceManager::GetSurfaceForResource(uint32_t id, uint32_t index, uint32_t& surface) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    if (set == nullptr) return false;
    if (index >= static_cast<uint32_t>(set->Count())) {
        QLError(false, kSource, __LINE__, "Resource %u holds %d pictures: picture %u refused", id, set->Count(),
                index);
        surface = 0;
        return false;
    }
    surface = (*set)[static_cast<int>(index)];
    return true;
}

// Looks past states without a picture: for a button with mask 4 the size is that of state 2. On
// failure width and height keep their old values.
bool QLResourceManager::GetDimension(uint32_t id, float& width, float& height) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    if (set == nullptr || mpDraw == nullptr) return false;
    for (int i = 0; i < set->Count(); ++i) {
        if ((*set)[i] == 0) continue;
        width = static_cast<float>(mpDraw->GetWidth((*set)[i]));
        height = static_cast<float>(mpDraw->GetHeight((*set)[i]));
        return true;
    }
    return false;
}

// Goes through Find, so asking for the count is enough to turn a deferred resource into surfaces.
// A toggle gives 5 whatever its mask.
uint32_t QLResourceManager::GetNumberOfPictureOfCollection(uint32_t id) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    return set == nullptr ? 0 : static_cast<uint32_t>(set->Count());
}

// Covers the indexes that either table can answer: with 3 translated strings and 5 untranslated
// ones the result is 5.
int QLResourceManager::GetNumberOfStringOfCollection(uint32_t id) {
    const auto fallback = mmapFallbackStrings.find(id);
    const int behind = fallback == mmapFallbackStrings.end() ? 0 : fallback->second.Count();
    // Without this return, Find would try to recover a table that only the fallback file has and
    // report its id as unknown.
    if (behind > 0 && mmapStrings.count(id) == 0) return behind;
    QLArray<std::wstring>* table = Find(mmapStrings, id);
    return std::max(table == nullptr ? 0 : table->Count(), behind);
}

int QLResourceManager::GetNumberOfSampleOfCollection(uint32_t id) {
    QLArray<std::string>* table = Find(mmapSamples, id);
    return table == nullptr ? 0 : table->Count();
}

// Shared by strings and sample names; the last three arguments only word the report. The entry is
// copied, so the caller's value does not depend on a later reload.
template <class Entry>
bool QLResourceManager::CopyEntry(std::map<uint32_t, QLArray<Entry>>& tables, uint32_t id, uint32_t index,
                                  Entry& entry, const char* kind, const char* entries, const char* one) {
    QLArray<Entry>* table = Find(tables, id);
    if (table == nullptr) return false;
    if (index >= static_cast<uint32_t>(table->Count())) {
        QLError(false, kSource, __LINE__, "%s %u holds %d %s: %s %u refused", kind, id, table->Count(), entries, one,
                index);
        return false;
    }
    entry = (*table)[static_cast<int>(index)];
    return true;
}

bool QLResourceManager::GetStringForResource(uint32_t id, uint32_t index, std::wstring& text) {
    // An entry the translation leaves empty or lacks is the untranslated one.
    const auto fallback = mmapFallbackStrings.find(id);
    // The fallback is considered only where it has text. Otherwise CopyEntry decides alone,
    // including the recovery of the table and the report for an index past its end.
    if (fallback != mmapFallbackStrings.end() && index < static_cast<uint32_t>(fallback->second.Count()) &&
        !fallback->second[static_cast<int>(index)].empty()) {
        const auto own = mmapStrings.find(id);
        const bool lacking = own == mmapStrings.end() || index >= static_cast<uint32_t>(own->second.Count()) ||
                             own->second[static_cast<int>(index)].empty();
        // With own strings "Oui" and "" over "Yes" and "No", index 0 gives "Oui" and index 1 gives
        // "No".
        text = lacking ? fallback->second[static_cast<int>(index)] : own->second[static_cast<int>(index)];
        return true;
    }
    return CopyEntry(mmapStrings, id, index, text, "String table", "strings", "string");
}

bool QLResourceManager::GetSampleForResource(uint32_t id, uint32_t index, std::string& name) {
    return CopyEntry(mmapSamples, id, index, name, "Sample table", "names", "name");
}

uint16_t QLResourceManager::GetFlagsForMouse(uint32_t id) {
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? 0 : entry->muwFlags;
}

uint16_t QLResourceManager::GetFrameLengthForMouse(uint32_t id) {
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? 0 : entry->muwFrameLength;
}

const QLResourceHotSpot& QLResourceManager::GetHotSpotForMouse(uint32_t id) {
    // Returns a reference either into mmapMouse or to the member mpointNoHotSpot, so it must not
    // be used after the manager is gone.
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? mpointNoHotSpot : entry->mpointHotSpot;
}

// ---------------------------------------------------------------- references

bool QLResourceManager::AddReference(uint32_t id) {
    // LoadFileResourceVersion100 enters each id with a count of 0, so an id missing here was not
    // read from an attached file. Adding a reference does not load anything; surfaces still wait
    // for the first access.
    const auto found = mmapReferences.find(id);
    if (found == mmapReferences.end()) {
        QLError(false, kSource, __LINE__, "Unable to add a reference to a non existing resource");
        return false;
    }
    ++found->second;
    return true;
}

bool QLResourceManager::ReleaseReference(uint32_t id) {
    const auto found = mmapReferences.find(id);
    if (found == mmapReferences.end()) {
        QLError(false, kSource, __LINE__, "Unable to remove a reference to a non existing resource");
        return false;
    }
    // Checked before the decrement, as the count is unsigned and 0 - 1 would wrap to 4294967295.
    if (found->second == 0) {
        QLError(false, kSource, __LINE__, "Coherence problem with the reference count");
        return false;
    }
    // From 2 to 1 nothing else happens; from 1 to 0 the resource is dismissed. Its entry stays
    // with count 0, so references can be added again.
    if (--found->second == 0) DismissResource(id);
    return true;
}
