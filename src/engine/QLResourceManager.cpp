#include "engine/QLResourceManager.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/QLDrawManager.h"
#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLPictureSixteen.h"

namespace {

const char* const kSource = "engine/QLResourceManager";

// The smallest picture stream: its 12-byte header. Counts of pictures are
// bounded by the bytes left with it.
constexpr uint32_t kPictureHeaderSize = QLPictureSixteenHeader::kDiskSize;
// Tag, id and flags word.
constexpr uint32_t kSmallestRecord = 12;

uint32_t BytesLeft(const QLFile& file) { return file.mulPosition < file.mulSize ? file.mulSize - file.mulPosition : 0; }

bool ReadBytes(QLFile& file, void* buffer, uint32_t count) {
    return count == 0 || file.Serialize(buffer, static_cast<int>(count)) == QLFile::kNoError;
}

bool ReadU16(QLFile& file, uint16_t& value) {
    uint8_t bytes[2];
    if (!ReadBytes(file, bytes, 2)) return false;
    value = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
    return true;
}

bool ReadU32(QLFile& file, uint32_t& value) {
    uint8_t bytes[4];
    if (!ReadBytes(file, bytes, 4)) return false;
    value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return true;
}

// Skips bytes that the file holds; a seek past the end would succeed.
bool SkipBytes(QLFile& file, uint32_t count) {
    return count <= BytesLeft(file) && (count == 0 || file.Skip(static_cast<int>(count), 1) == QLFile::kNoError);
}

// A tag as text for reports; bytes that are not printable are escaped.
std::string TagText(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<unsigned char>(tag >> (8 * i));
        if (c >= 0x20 && c < 0x7F) {
            text.push_back(static_cast<char>(c));
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text;
}

// Picture-holding kinds: how many states (0: a counted collection), the
// depth argument, and whether a dismissal frees the surfaces.
struct PictureKind {
    uint32_t states;
    bool widget;  // depth 1, or 2 with the flag; else 0
    bool dismissed;
};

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

QLResourceManager* QLResourceManager::mpResourceManager = nullptr;

QLResourceManager::QLResourceManager() : mpDraw(QLDrawManager::mpDrawManager), mulCurrentId(1) {
    mpResourceManager = this;
}

QLResourceManager::~QLResourceManager() {
    for (QLFile* file : mlistFiles) delete file;
    mlistFiles.Destroy();
    mmapReferences.clear();
    mmapSurfaces.clear();
    mmapFileEntries.clear();
    mmapMouse.clear();
    mmapStrings.clear();
    mmapSamples.clear();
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
    mmapFileNames[file] = name;
    uint32_t magic = 0, version = 0;
    bool loaded = false;
    if (!ReadU32(*file, magic) || !ReadU32(*file, version)) {
        QLError(false, kSource, __LINE__, "Resource file \"%s\" is shorter than its 8-byte header", name.c_str());
    } else if (magic != kMagic) {
        QLError(false, kSource, __LINE__, "Tried to add a file which is not a resource to the resource manager");
    } else {
        file->mlVersion = static_cast<int32_t>(version);
        if (version != kVersion)
            QLError(false, kSource, __LINE__, "Unsupported version of the resource file");
        else
            loaded = LoadFileResourceVersion100(*file);
    }
    if (loaded) {
        mlistFiles.InsertFirst(file);
        return true;
    }
    // Records read before the fault point at the file: it stays open, as
    // long as the manager, so they can be read again.
    for (const auto& [id, entry] : mmapFileEntries) {
        if (entry.mpFile == file) {
            QLError(false, kSource, __LINE__,
                    "Resource file \"%s\" refused; the resources read before the fault stay available",
                    name.c_str());
            mlistFiles.InsertFirst(file);
            return false;
        }
    }
    QLError(false, kSource, __LINE__, "Resource file \"%s\" refused", name.c_str());
    mmapFileNames.erase(file);
    delete file;
    return false;
}

bool QLResourceManager::LoadFileResourceVersion100(QLFile& file) {
    mpRecordFile = &file;
    mulRecordTag = 0;
    mulRecordId = 0;
    uint32_t count = 0;
    if (!ReadU32(file, count)) return Damaged(__LINE__, "the record count is cut short");
    if (count > BytesLeft(file) / kSmallestRecord)
        return Damaged(__LINE__, "%u records cannot fit in the %u bytes left", count, BytesLeft(file));
    for (uint32_t i = 0; i < count; ++i) {
        mpRecordFile = &file;
        mulRecordTag = 0;
        mulRecordId = 0;
        uint32_t tag = 0, id = 0;
        if (!ReadU32(file, tag) || !ReadU32(file, id))
            return Damaged(__LINE__, "record %u of %u is cut short", i + 1, count);
        mulCurrentId = id;
        const bool counted = mmapReferences.emplace(id, 0).second;
        if (!LoadRecord(tag, &file, id, false)) {
            // A record that was not read is no resource.
            if (counted) mmapReferences.erase(id);
            return false;
        }
    }
    return true;
}

bool QLResourceManager::LoadRecord(uint32_t tag, QLFile* file, uint32_t id, bool reload) {
    switch (tag) {
        case kTagPicture:
        case kTagCollection:
        case kTagButton:
        case kTagToggle:
        case kTagInputField:
        case kTagSlider:
        case kTagRadio: return LoadPictureKind(tag, file, id, reload);
        case kTagMouse: return LoadMouse(file, id, reload);
        case kTagText: return LoadStringTable(file, id, reload);
        case kTagWave: return LoadWaveTable(file, id, reload);
        default:
            QLError(false, kSource, __LINE__, "Unsupported resource type in resource file (%s)", TagText(tag).c_str());
            return false;
    }
}

bool QLResourceManager::LoadPictureResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagPicture, file, id, id != 0);
}
bool QLResourceManager::LoadPictureCollectionResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagCollection, file, id, id != 0);
}
bool QLResourceManager::LoadButtonResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagButton, file, id, id != 0);
}
bool QLResourceManager::LoadToggleButtonResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagToggle, file, id, id != 0);
}
bool QLResourceManager::LoadInputFieldResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagInputField, file, id, id != 0);
}
bool QLResourceManager::LoadSliderResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagSlider, file, id, id != 0);
}
bool QLResourceManager::LoadRadioResource(QLFile* file, uint32_t id) {
    return LoadPictureKind(kTagRadio, file, id, id != 0);
}
bool QLResourceManager::LoadMouseResource(QLFile* file, uint32_t id) { return LoadMouse(file, id, id != 0); }
bool QLResourceManager::LoadStringTableResource(QLFile* file, uint32_t id) {
    return LoadStringTable(file, id, id != 0);
}
bool QLResourceManager::LoadWaveTableResource(QLFile* file, uint32_t id) { return LoadWaveTable(file, id, id != 0); }

// A first load takes the id in mulCurrentId and records where the body
// lies; a repeated id is read but keeps the first record's entry. A reload
// goes back to the recorded body. The reload flag, not id 0, tells them
// apart, so a resource numbered 0 reloads too.
bool QLResourceManager::BeginRecord(QLFile*& file, uint32_t id, uint32_t tag, bool reload, uint32_t& resource,
                                    bool& duplicate) {
    mulRecordTag = tag;
    duplicate = false;
    if (!reload) {
        resource = mulCurrentId;
        mulRecordId = resource;
        mpRecordFile = file;
        if (file == nullptr) return Damaged(__LINE__, "no file to read from");
        duplicate = !mmapFileEntries.emplace(resource, QLResourceFileEntry{file, file->mulPosition, tag}).second;
        ++mulCurrentId;
        return true;
    }
    resource = id;
    mulRecordId = id;
    const auto found = mmapFileEntries.find(id);
    if (found == mmapFileEntries.end()) {
        mpRecordFile = nullptr;
        QLError(false, kSource, __LINE__, "Asking to recover a resource with unknow id");
        return false;
    }
    file = found->second.mpFile;
    mpRecordFile = file;
    if (file->Skip(static_cast<int>(found->second.mulPosition), 0) != QLFile::kNoError)
        return Damaged(__LINE__, "cannot go back to the record at byte %u", found->second.mulPosition);
    return true;
}

void QLResourceManager::ForgetRecord(uint32_t resource, bool duplicate, bool reload) {
    if (!reload && !duplicate) mmapFileEntries.erase(resource);
}

// Picture, collection and widget records: flags, then a count (collection)
// or a state mask (widgets), then the pictures.
bool QLResourceManager::LoadPictureKind(uint32_t tag, QLFile* file, uint32_t id, bool reload) {
    PictureKind kind{};
    if (!FindPictureKind(tag, kind)) return false;
    if (reload) {
        // A reload starts from nothing.
        const auto held = mmapSurfaces.find(id);
        if (held != mmapSurfaces.end()) {
            DeleteSurfaceOfPictureResource(held);
            mmapSurfaces.erase(held);
        }
    }
    uint32_t resource = 0;
    bool duplicate = false;
    if (!BeginRecord(file, id, tag, reload, resource, duplicate)) return false;

    uint32_t flags = 0;
    QLArray<uint32_t> places;  // the set's place of each picture in the body
    uint32_t size = 0;         // entries of the set
    bool ok = ReadU32(*file, flags);
    if (!ok) {
        Damaged(__LINE__, "the flags word is cut short");
    } else if (tag == kTagPicture) {
        size = 1;
        places.InsertLast(0);
    } else if (tag == kTagCollection) {
        uint32_t count = 0;
        ok = ReadU32(*file, count);
        if (!ok)
            Damaged(__LINE__, "the picture count is cut short");
        else if (count > BytesLeft(*file) / kPictureHeaderSize)
            ok = Damaged(__LINE__, "%u pictures cannot fit in the %u bytes left", count, BytesLeft(*file));
        size = count;
        for (uint32_t i = 0; ok && i < count; ++i) places.InsertLast(i);
    } else {
        uint32_t mask = 0;
        ok = ReadU32(*file, mask);
        if (!ok) Damaged(__LINE__, "the state mask is cut short");
        size = kind.states;
        // Bits past the kind's states name no picture.
        for (uint32_t state = 0; ok && state < kind.states; ++state)
            if (mask & (1u << state)) places.InsertLast(state);
    }
    const bool make = ok && !duplicate && (reload || !(flags & kFlagDeferred));
    const uint32_t depth = kind.widget ? ((flags & kFlagDepth2) ? 2 : 1) : 0;
    QLArray<uint32_t> set;
    if (ok) {
        set.Resize(static_cast<int>(size));
        ok = ReadPictures(*file, places, make, depth, set);
    }
    if (!ok) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
    if (make) mmapSurfaces.emplace(resource, std::move(set));
    return true;
}

bool QLResourceManager::ReadPictures(QLFile& file, const QLArray<uint32_t>& places, bool make, uint32_t depth,
                                     QLArray<uint32_t>& set) {
    for (int i = 0; i < places.Count(); ++i) {
        QLPictureSixteen picture;
        if (!picture.LoadFromStream(file)) {
            DeleteSurfaces(set);
            return Damaged(__LINE__, "picture %d of %d is damaged", i + 1, places.Count());
        }
        if (!make) continue;
        if (mpDraw == nullptr) return Damaged(__LINE__, "there is no draw manager to hold its pictures");
        const uint32_t surface = mpDraw->CreateSurface(picture.GetWidth(), picture.GetHeight(), depth);
        set[static_cast<int>(places[i])] = surface;
        if (!picture.SaveToSurface(mpDraw, surface)) {
            DeleteSurfaces(set);
            return Damaged(__LINE__, "picture %d of %d could not be put on a surface", i + 1, places.Count());
        }
    }
    return true;
}

void QLResourceManager::DeleteSurfaces(const QLArray<uint32_t>& set) {
    if (mpDraw == nullptr) return;
    for (int i = 0; i < set.Count(); ++i)
        if (set[i] != 0) mpDraw->DeleteSurface(set[i]);
}

// Cursor: flags, cursor flags, hot spot, frame length, frame count, then
// the frames; never deferred.
bool QLResourceManager::LoadMouse(QLFile* file, uint32_t id, bool reload) {
    if (reload) {
        const auto held = mmapSurfaces.find(id);
        if (held != mmapSurfaces.end()) {
            DeleteSurfaceOfPictureResource(held);
            mmapSurfaces.erase(held);
        }
    }
    uint32_t resource = 0;
    bool duplicate = false;
    if (!BeginRecord(file, id, kTagMouse, reload, resource, duplicate)) return false;
    uint32_t flags = 0, count = 0;
    uint16_t cursorFlags = 0, x = 0, y = 0, frameLength = 0;
    bool ok = ReadU32(*file, flags) && ReadU16(*file, cursorFlags) && ReadU16(*file, x) && ReadU16(*file, y) &&
              ReadU16(*file, frameLength) && ReadU32(*file, count);
    if (!ok)
        Damaged(__LINE__, "the cursor fields are cut short");
    else if (count > BytesLeft(*file) / kPictureHeaderSize)
        ok = Damaged(__LINE__, "%u frames cannot fit in the %u bytes left", count, BytesLeft(*file));
    QLArray<uint32_t> places, set;
    if (ok) {
        for (uint32_t i = 0; i < count; ++i) places.InsertLast(i);
        set.Resize(static_cast<int>(count));
        ok = ReadPictures(*file, places, !duplicate, 0, set);
    }
    if (!ok) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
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

// Strings: u16 count, then each a u16 length in UTF-16 units and the
// units. Each unit becomes one wide character; a string ends at its first
// zero unit.
bool QLResourceManager::LoadStringTable(QLFile* file, uint32_t id, bool reload) {
    if (reload) mmapStrings.erase(id);
    uint32_t resource = 0;
    bool duplicate = false;
    if (!BeginRecord(file, id, kTagText, reload, resource, duplicate)) return false;
    QLArray<std::wstring> table;
    const bool ok = ReadTableEntries(*file, "string", 2, kMaxStringUnits, "String size is greater than 8kb, truncating",
                                     [&](const uint8_t* bytes, uint32_t units) {
                                         std::wstring text;
                                         text.reserve(units);
                                         for (uint32_t u = 0; u < units; ++u) {
                                             const wchar_t unit =
                                                 static_cast<wchar_t>(bytes[u * 2] | bytes[u * 2 + 1] << 8);
                                             if (unit == 0) break;
                                             text.push_back(unit);
                                         }
                                         table.InsertLast(text);
                                     });
    if (!ok) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
    if (!duplicate) mmapStrings.emplace(resource, std::move(table));
    return true;
}

// Sample names: u16 count, then each a u16 length in bytes and the bytes; a
// name ends at its first zero byte.
bool QLResourceManager::LoadWaveTable(QLFile* file, uint32_t id, bool reload) {
    if (reload) mmapSamples.erase(id);
    uint32_t resource = 0;
    bool duplicate = false;
    if (!BeginRecord(file, id, kTagWave, reload, resource, duplicate)) return false;
    QLArray<std::string> table;
    const bool ok = ReadTableEntries(*file, "name", 1, kMaxNameBytes, "String size is greater than 4kb, truncating",
                                     [&](const uint8_t* bytes, uint32_t units) {
                                         const char* text = reinterpret_cast<const char*>(bytes);
                                         table.InsertLast(std::string(text, std::find(text, text + units, '\0')));
                                     });
    if (!ok) {
        ForgetRecord(resource, duplicate, reload);
        return false;
    }
    if (!duplicate) mmapSamples.emplace(resource, std::move(table));
    return true;
}

bool QLResourceManager::ReadTableEntries(QLFile& file, const char* noun, uint32_t unitSize, uint32_t maxUnits,
                                         const char* tooLong,
                                         const std::function<void(const uint8_t*, uint32_t)>& take) {
    uint32_t flags = 0;
    uint16_t count = 0;
    if (!ReadU32(file, flags) || !ReadU16(file, count)) return Damaged(__LINE__, "the %s count is cut short", noun);
    const char* unitName = unitSize == 1 ? "bytes" : "units";
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t length = 0;
        if (!ReadU16(file, length)) return Damaged(__LINE__, "%s %u of %u is cut short", noun, i + 1, count);
        if (uint32_t{length} * unitSize > BytesLeft(file))
            return Damaged(__LINE__, "%s %u of %u (%u %s) runs past the end of the file", noun, i + 1, count, length,
                           unitName);
        const uint32_t kept = length > maxUnits ? maxUnits : length;
        bytes.resize(kept * unitSize);
        if (!ReadBytes(file, bytes.data(), kept * unitSize))
            return Damaged(__LINE__, "%s %u of %u cannot be read", noun, i + 1, count);
        if (length > maxUnits) {
            QLError(false, kSource, __LINE__, "%s", tooLong);
            SkipBytes(file, (length - maxUnits) * unitSize);
        }
        take(bytes.data(), kept);
    }
    return true;
}

bool QLResourceManager::Damaged(int line, const char* format, ...) {
    char problem[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(problem, sizeof problem, format, arguments);
    va_end(arguments);
    const char* name = FileName(mpRecordFile).c_str();
    if (mulRecordTag == 0)
        QLError(false, kSource, line, "Resource file \"%s\": %s", name, problem);
    else
        QLError(false, kSource, line, "Resource file \"%s\", resource %u (%s): %s", name, mulRecordId,
                TagText(mulRecordTag).c_str(), problem);
    return false;
}

const std::string& QLResourceManager::FileName(const QLFile* file) const {
    static const std::string unknown = "(stream)";
    const auto found = mmapFileNames.find(file);
    return found == mmapFileNames.end() ? unknown : found->second;
}

// ---------------------------------------------------------------- dismissal and recovery

void QLResourceManager::DismissResource(uint32_t id) {
    const auto entry = mmapFileEntries.find(id);
    if (entry == mmapFileEntries.end()) {
        QLError(false, kSource, __LINE__, "Asking to dismiss a resource with unknown id %u", id);
        return;
    }
    PictureKind kind{};
    if (!FindPictureKind(entry->second.mulKind, kind) || !kind.dismissed) return;
    const auto held = mmapSurfaces.find(id);
    if (held == mmapSurfaces.end()) return;
    DeleteSurfaceOfPictureResource(held);
    mmapSurfaces.erase(held);
}

void QLResourceManager::DeleteSurfaceOfPictureResource(std::map<uint32_t, QLArray<uint32_t>>::iterator position) {
    DeleteSurfaces(position->second);
}

bool QLResourceManager::RecoverResource(uint32_t id) {
    const auto found = mmapFileEntries.find(id);
    if (found == mmapFileEntries.end()) {
        // No resource file has been attached that recorded this id.
        if (msetReportedIds.insert(id).second)
            QLError(false, kSource, __LINE__,
                    "Asking to recover a resource with unknown id %u: no resource file attached holds it", id);
        return false;
    }
    const uint32_t kind = found->second.mulKind;
    return LoadRecord(kind, found->second.mpFile, id, true);
}

// ---------------------------------------------------------------- accessors

template <class Table>
typename Table::mapped_type* QLResourceManager::Find(Table& table, uint32_t id) {
    auto found = table.find(id);
    if (found == table.end()) {
        if (!RecoverResource(id)) {
            if (msetReportedIds.insert(id).second)
                QLError(false, kSource, __LINE__, "Unable to recover the resource %u", id);
            return nullptr;
        }
        found = table.find(id);
        if (found == table.end()) return nullptr;
    }
    return &found->second;
}

bool QLResourceManager::GetSurfaceForResource(uint32_t id, QLResourceWidgetID state, uint32_t& surface) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    if (set == nullptr) return false;
    const int32_t index = static_cast<int32_t>(state);
    surface = index >= 0 && index < set->Count() ? (*set)[index] : 0;
    return true;
}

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

uint32_t QLResourceManager::GetNumberOfPictureOfCollection(uint32_t id) {
    QLArray<uint32_t>* set = Find(mmapSurfaces, id);
    return set == nullptr ? 0 : static_cast<uint32_t>(set->Count());
}

int QLResourceManager::GetNumberOfStringOfCollection(uint32_t id) {
    QLArray<std::wstring>* table = Find(mmapStrings, id);
    return table == nullptr ? 0 : table->Count();
}

int QLResourceManager::GetNumberOfSampleOfCollection(uint32_t id) {
    QLArray<std::string>* table = Find(mmapSamples, id);
    return table == nullptr ? 0 : table->Count();
}

bool QLResourceManager::GetStringForResource(uint32_t id, uint32_t index, std::wstring& text) {
    QLArray<std::wstring>* table = Find(mmapStrings, id);
    if (table == nullptr) return false;
    if (index >= static_cast<uint32_t>(table->Count())) {
        QLError(false, kSource, __LINE__, "String table %u holds %d strings: string %u refused", id, table->Count(),
                index);
        return false;
    }
    text = (*table)[static_cast<int>(index)];
    return true;
}

bool QLResourceManager::GetSampleForResource(uint32_t id, uint32_t index, std::string& name) {
    QLArray<std::string>* table = Find(mmapSamples, id);
    if (table == nullptr) return false;
    if (index >= static_cast<uint32_t>(table->Count())) {
        QLError(false, kSource, __LINE__, "Sample table %u holds %d names: name %u refused", id, table->Count(),
                index);
        return false;
    }
    name = (*table)[static_cast<int>(index)];
    return true;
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
    QLResourceMouseEntry* entry = Find(mmapMouse, id);
    return entry == nullptr ? mpointNoHotSpot : entry->mpointHotSpot;
}

// ---------------------------------------------------------------- references

bool QLResourceManager::AddReference(uint32_t id) {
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
    if (found->second == 0) {
        QLError(false, kSource, __LINE__, "Coherence problem with the reference count");
        return false;
    }
    if (--found->second == 0) DismissResource(id);
    return true;
}
