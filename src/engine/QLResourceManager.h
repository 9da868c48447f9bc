// The resource manager: hands out, by 32-bit resource id, the draw surfaces
// of the interface's pictures and the data of its mouse cursors, its string
// tables and its sample-name tables. Resource files (".res") and their
// loaders fill these tables. Every attached file stays open so that a
// resource can be dismissed (its surfaces freed) and read again on its next
// use; deferred resources are first turned into surfaces on first use.
//
// A resource file: "SRES", u32 version 256, u32 record count, then records
// of u32 tag, u32 id and a body that starts with a u32 flags word. Bodies
// hold complete 16-bit picture streams. Every count, size and length is
// checked against the bytes left, so a damaged file is refused, not read
// past its end.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/QLArray.h"
#include "engine/QLList.h"
#include "engine/QLResourceWidgetID.h"

class QLDrawManager;
class QLFile;
class QLRecordReader;

// The hot spot of a cursor: the pixel of its pictures that sits on the
// pointer. Plain floats, since the geometry library lives above the engine.
struct QLResourceHotSpot {
    float x = 0.0f;
    float y = 0.0f;
};

struct QLResourceMouseEntry {
    QLResourceHotSpot mpointHotSpot;
    uint16_t muwFlags = 0;        // low four bits: the cursor's effect kind
    uint16_t muwFrameLength = 0;  // in units of 25 milliseconds
};

// Where a resource lies, for reloading it.
struct QLResourceFileEntry {
    QLFile* mpFile = nullptr;  // an attached file
    uint32_t mulPosition = 0;  // the record's body, just after its id
    uint32_t mulKind = 0;      // the record's tag
};

// A four-character tag as the little-endian u32 its file bytes make.
constexpr uint32_t QLResourceTag(const char (&text)[5]) {
    return uint32_t{static_cast<uint8_t>(text[0])} | uint32_t{static_cast<uint8_t>(text[1])} << 8 |
           uint32_t{static_cast<uint8_t>(text[2])} << 16 | uint32_t{static_cast<uint8_t>(text[3])} << 24;
}

class QLResourceManager {
public:
    static constexpr uint32_t kMagic = QLResourceTag("SRES");
    static constexpr uint32_t kVersion = 256;
    static constexpr uint32_t kTagPicture = QLResourceTag("PIC ");
    static constexpr uint32_t kTagCollection = QLResourceTag("PICC");
    static constexpr uint32_t kTagButton = QLResourceTag("BTTN");
    static constexpr uint32_t kTagToggle = QLResourceTag("TOGL");
    static constexpr uint32_t kTagInputField = QLResourceTag("NPTF");
    static constexpr uint32_t kTagSlider = QLResourceTag("SLID");
    static constexpr uint32_t kTagRadio = QLResourceTag("RDO ");
    static constexpr uint32_t kTagMouse = QLResourceTag("CUR ");
    static constexpr uint32_t kTagText = QLResourceTag("TEXT");
    static constexpr uint32_t kTagWave = QLResourceTag("WAVE");
    // Flags word: pictures wait for their first use; widgets pass depth 2.
    static constexpr uint32_t kFlagDeferred = 0x1;
    static constexpr uint32_t kFlagDepth2 = 0x2;
    // Longer strings and names are cut to this many units or bytes.
    static constexpr uint32_t kMaxStringUnits = 4096;
    static constexpr uint32_t kMaxNameBytes = 4096;

    static QLResourceManager* mpResourceManager;

    // Takes the current draw manager and becomes the manager others reach.
    QLResourceManager();
    QLResourceManager(const QLResourceManager&) = delete;
    QLResourceManager& operator=(const QLResourceManager&) = delete;
    // Closes the attached files; surfaces are left to the draw manager.
    virtual ~QLResourceManager();

    // Opens a resource file (search paths, then archives), reads its records
    // and keeps it open. A damaged file is refused with a report naming it;
    // the records read before the fault stay available.
    bool AttachResourceFile(const std::string& name);
    // The record count and the records of a file positioned after its
    // header.
    bool LoadFileResourceVersion100(QLFile& file);
    // Behind a translation (QLFile::IsTranslated), reads the untranslated
    // copy of a file of string tables (QLFile::OpenUntranslated): an entry
    // the attached tables leave empty or lack, or a table they lack, is
    // taken from it, so a string is never missing where the game's own
    // language has one. A record that is not a string table refuses the
    // file (reported); without a translation nothing is read.
    bool AttachFallbackStrings(const std::string& name);

    // Record loaders. Id 0 reads the record at the file's position (its id
    // already in mulCurrentId); any other id reads that resource again from
    // its recorded place, and the file argument is not used. False, with a
    // report, for a damaged record.
    bool LoadPictureResource(QLFile* file, uint32_t id);
    bool LoadPictureCollectionResource(QLFile* file, uint32_t id);
    bool LoadButtonResource(QLFile* file, uint32_t id);
    bool LoadToggleButtonResource(QLFile* file, uint32_t id);
    bool LoadInputFieldResource(QLFile* file, uint32_t id);
    bool LoadSliderResource(QLFile* file, uint32_t id);
    bool LoadRadioResource(QLFile* file, uint32_t id);
    bool LoadMouseResource(QLFile* file, uint32_t id);
    bool LoadStringTableResource(QLFile* file, uint32_t id);
    bool LoadWaveTableResource(QLFile* file, uint32_t id);

    // Frees the surfaces of a picture, collection, button, toggle or input
    // field resource; they are made again on the next access. Sliders,
    // radios and cursors keep theirs.
    void DismissResource(uint32_t id);
    void DeleteSurfaceOfPictureResource(std::map<uint32_t, QLArray<uint32_t>>::iterator position);

    // Reloads a resource from its file; false, with a report, for an id
    // that no file provided.
    bool RecoverResource(uint32_t id);

    // The surface of a widget state: 0 for a state below 0 or past the set
    // (QLResourceWidgetIDNone among them).
    bool GetSurfaceForResource(uint32_t id, QLResourceWidgetID state, uint32_t& surface);
    // The index-th surface of a resource's set. An index past the set is
    // refused: false, with a report, and surface 0.
    bool GetSurfaceForResource(uint32_t id, uint32_t index, uint32_t& surface);
    // Width and height of the set's first surface; false when it has none.
    bool GetDimension(uint32_t id, float& width, float& height);
    // The same into any vector with float `x` and `y` (the geometry's).
    template <class Vector>
        requires requires(Vector& size) {
            size.x = 0.0f;
            size.y = 0.0f;
        }
    bool GetDimension(uint32_t id, Vector& size) {
        float width = 0.0f, height = 0.0f;
        if (!GetDimension(id, width, height)) return false;
        size.x = width;
        size.y = height;
        return true;
    }
    // Size of the surface set, empty entries counted.
    uint32_t GetNumberOfPictureOfCollection(uint32_t id);
    int GetNumberOfStringOfCollection(uint32_t id);
    int GetNumberOfSampleOfCollection(uint32_t id);
    // Copy the index-th entry of a table; an index past it is refused
    // (false, with a report) and the argument is left as it was.
    bool GetStringForResource(uint32_t id, uint32_t index, std::wstring& text);
    bool GetSampleForResource(uint32_t id, uint32_t index, std::string& name);
    uint16_t GetFlagsForMouse(uint32_t id);
    uint16_t GetFrameLengthForMouse(uint32_t id);
    // (0, 0) when the resource holds no cursor.
    const QLResourceHotSpot& GetHotSpotForMouse(uint32_t id);

    // Counts users of a resource. The release that brings a count to 0
    // dismisses it; releasing a count of 0 is reported and changes nothing.
    bool AddReference(uint32_t id);
    bool ReleaseReference(uint32_t id);

    QLDrawManager* mpDraw;
    uint32_t mulCurrentId;
    QLList<QLFile*> mlistFiles;  // owned and open; the newest first
    std::map<uint32_t, uint32_t> mmapReferences;
    std::map<uint32_t, QLArray<uint32_t>> mmapSurfaces;
    std::map<uint32_t, QLResourceFileEntry> mmapFileEntries;
    std::map<uint32_t, QLResourceMouseEntry> mmapMouse;
    std::map<uint32_t, QLArray<std::wstring>> mmapStrings;
    std::map<uint32_t, QLArray<std::wstring>> mmapFallbackStrings;  // the untranslated tables
    std::map<uint32_t, QLArray<std::string>> mmapSamples;

private:
    // The public loaders: id 0 reads at the file's position, any other id
    // reloads that resource.
    bool LoadKind(uint32_t tag, QLFile* file, uint32_t id);
    // Moves the resource's file to its recorded body and reads it again
    // with the loader of `tag`. False, with a report, when the id has no
    // entry or the record is damaged.
    bool Reload(uint32_t tag, uint32_t id);
    // A first load registers the record under mulCurrentId (a repeated id
    // keeps its first entry) and names the reader after it; a reload reads
    // the resource `id`.
    void BeginRecord(QLFile& file, QLRecordReader& reader, uint32_t id, uint32_t tag, bool reload,
                     uint32_t& resource, bool& duplicate);
    // Drops what a first load registered for a record that turned out
    // damaged.
    void ForgetRecord(uint32_t resource, bool duplicate, bool reload);
    // Record loaders, reading through `reader` over `file` at the body.
    bool LoadRecord(uint32_t tag, QLFile& file, QLRecordReader& reader, uint32_t id, bool reload);
    bool LoadPictureKind(uint32_t tag, QLFile& file, QLRecordReader& reader, uint32_t id, bool reload);
    bool LoadMouse(QLFile& file, QLRecordReader& reader, uint32_t id, bool reload);
    // Text and name tables: u32 flags, u16 count, then each entry a u16
    // length in units of `unitSize` bytes and its units, read as a record of
    // its own. An entry longer than `maxUnits` is cut there (`tooLong`
    // reported) and the rest skipped; `make` turns the kept bytes into the
    // table's entry.
    template <class Entry>
    struct TableFormat {
        uint32_t tag;
        const char* noun;
        uint32_t unitSize;
        uint32_t maxUnits;
        const char* tooLong;
        Entry (*make)(const uint8_t* bytes, uint32_t units);
    };
    static const TableFormat<std::wstring> kStrings;
    static const TableFormat<std::string> kSampleNames;
    template <class Entry>
    bool LoadTable(const TableFormat<Entry>& format, std::map<uint32_t, QLArray<Entry>>& tables, QLFile& file,
                   QLRecordReader& reader, uint32_t id, bool reload);
    // The entries; false (reported) when the table is damaged.
    template <class Entry>
    bool ReadTable(const TableFormat<Entry>& format, QLRecordReader& reader, QLArray<Entry>& table);
    // Reads the pictures into surfaces at the set's places; `make` false
    // reads them past (deferred, or a repeated id).
    bool ReadPictures(QLRecordReader& reader, const QLArray<uint32_t>& places, bool make, uint32_t depth,
                      QLArray<uint32_t>& set);
    void DeleteSurfaces(const QLArray<uint32_t>& set);
    // Deletes the surfaces of the id's set, if it has one, and the set.
    void DropSurfaces(uint32_t id);
    // The name a file was attached under, for reports.
    const std::string& FileName(const QLFile* file) const;

    // Copies entry `index` of a table; an index past it is reported as
    // "<kind> N holds M <entries>: <one> I refused".
    template <class Entry>
    bool CopyEntry(std::map<uint32_t, QLArray<Entry>>& tables, uint32_t id, uint32_t index, Entry& entry,
                   const char* kind, const char* entries, const char* one);
    // The entry of a table, recovering the resource once when it is absent.
    template <class Table>
    typename Table::mapped_type* Find(Table& table, uint32_t id);

    QLResourceHotSpot mpointNoHotSpot;
    std::map<const QLFile*, std::string> mmapFileNames;  // for reports
    // Ids asked for in vain and reported: screens ask again every frame.
    std::set<uint32_t> msetReportedIds;
};
