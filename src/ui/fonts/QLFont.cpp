/*
 * Reads, writes and measures a bitmap font. Load takes the header, the glyph records and the two
 * strips in turn from one record reader, and Save writes them in the same order, so a change to
 * the layout must be made on both sides. The width methods go through GetCharacterInfo, which
 * reports a character without a glyph; the record of what was reported is static and shared by all
 * fonts.
 */
#include "ui/fonts/QLFont.h"

#include <algorithm>
#include <cstring>

#include "engine/QLError.h"
#include "engine/QLFile.h"
#include "engine/QLRecordReader.h"
#include "ui/fonts/QLFontAttributs.h"

namespace {

const char* const kSource = "ui/fonts/QLFont";
// 2 bytes of code and 16 of CharacterInfo make 18.
constexpr uint32_t kGlyphRecordSize = 2 + QLFont::CharacterInfo::kDiskSize;

// Serialize takes a mutable buffer, hence the cast; Save turns away a stream open for reading
// before it writes through here.
bool Write(QLFile& file, const void* buffer, int count) {
    return file.Serialize(const_cast<void*>(buffer), count) == QLFile::kNoError;
}

// Little-endian, for the writer.
void PutU32(uint8_t* p, uint32_t value) {
    // Shifting rather than copying memory gives the same bytes on any host: 0x200 becomes 00 02 00
    // 00.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

const char QLFont::mTag[6] = {'Q', 'L', 'F', 'O', 'N', 'T'};
// This is at once the newest version Load accepts, the one Save writes and the first with the
// 64-byte header.
const uint32_t QLFont::mulVersion = 0x200;
std::map<std::string, std::set<wchar_t>> QLFont::mMissingCharsMap;

void QLFont::Header::ToBytes(uint8_t (&bytes)[kDiskSize]) const {
    // Inside Header this is the header's own field, not QLFont's static of the same name, so it
    // must be set before writing, as Save does.
    PutU32(bytes + 0, mulVersion);
    std::memcpy(bytes + 4, mszName, kNameSize);
    PutU32(bytes + 36, mulReserved36);
    PutU32(bytes + 40, mulStyles);
    PutU32(bytes + 44, mulHeight);
    PutU32(bytes + 48, mulReserved48);
    PutU32(bytes + 52, mulBaseline);
    PutU32(bytes + 56, mulNumberOfCharacters);
    PutU32(bytes + 60, static_cast<uint32_t>(mlCharacterSpacing));
}

QLFont::QLFont() = default;

QLFont::QLFont(const QLFont& other) : mHeader(other.mHeader), mmapCharacters(other.mmapCharacters) {
    mPictures[GlyphPicture].Clone(other.mPictures[GlyphPicture]);
    mPictures[AlphaPicture].Clone(other.mPictures[AlphaPicture]);
}

QLFont::~QLFont() = default;

bool QLFont::LoadFromFile(const std::string& name) {
    // Load is virtual, so a derived font's own reading runs here; SaveToFile does the same with
    // Save.
    return QLFile::ReadNamed(name, [&](QLFile& file) { return Load(file); });
}

bool QLFont::SaveToFile(const std::string& name) {
    return QLFile::WriteNamed(name, [&](QLFile& file) { return Save(file); });
}

bool QLFont::LoadHeader(QLFile& file, Header& header) {
    QLRecordReader reader(file);
    return ReadHeader(reader, header);
}

// The version decides the header's length: 60 bytes before 0x200, 64 from
// then on.
bool QLFont::ReadHeader(QLRecordReader& reader, Header& header) {
    // Starting from defaults leaves the character spacing at 0 for an old file, which does not
    // store it.
    header = Header();
    char tag[sizeof mTag];
    if (!reader.ReadBytes(tag, sizeof tag)) return false;
    if (std::memcmp(tag, mTag, sizeof tag) != 0) return reader.Fail("Wrong file type : not a valid QLFont file");
    uint32_t version = 0;
    if (!reader.Read(version)) return false;
    if (version > mulVersion)
        return reader.Fail("Wrong font version : current font version is '%x', version attempted to read is '%x'",
                           mulVersion, version);
    // Both sizes count the version but not the six-byte tag. With the version already read, 60
    // bytes remain in a new header and 56 in an old one.
    const uint32_t size = version >= mulVersion ? Header::kDiskSize : Header::kOldDiskSize;
    // The sub-reader is cut to what the stream still holds, and the next test spots the shortage:
    // an old header with 40 bytes left gives 40 < 56 and fails.
    QLRecordReader rest(reader, "header", std::min<uint64_t>(size - 4, reader.Left()));
    if (rest.Left() < size - 4)
        return rest.Fail("a %u-byte header: %u bytes wanted, %llu left", size, size - 4,
                         static_cast<unsigned long long>(rest.Left()));
    header.mulVersion = version;
    // The name and six 4-byte fields take 32 + 24 = 56 bytes; the spacing brings a new header to
    // 60.
    if (!rest.ReadBytes(header.mszName, Header::kNameSize) || !rest.Read(header.mulReserved36) ||
        !rest.Read(header.mulStyles) || !rest.Read(header.mulHeight) || !rest.Read(header.mulReserved48) ||
        !rest.Read(header.mulBaseline) || !rest.Read(header.mulNumberOfCharacters) ||
        (version >= mulVersion && !rest.Read(header.mlCharacterSpacing)) || !rest.Finish())
        return false;
    // The name is used as a C string everywhere: a file whose 32 bytes hold
    // no zero would be read past its end.
    header.mszName[Header::kNameSize - 1] = '\0';
    return true;
}

bool QLFont::LoadHeaderFromFile(const std::string& name, Header& header) {
    QLFile file;
    if (file.Open(name, QLFile::kRead) != QLFile::kNoError) return false;
    const bool loaded = LoadHeader(file, header);
    file.Close();
    return loaded;
}

bool QLFont::SaveHeader(QLFile& file, const Header& header) {
    uint8_t bytes[Header::kDiskSize];
    header.ToBytes(bytes);
    // The tag goes out on its own, since the 64 header bytes begin with the version.
    return Write(file, mTag, sizeof mTag) && Write(file, bytes, sizeof bytes);
}

// Every count is checked against the bytes the stream still holds before
// it is trusted, so a damaged file is refused rather than read for ever.
bool QLFont::Load(QLFile& file) {
    QLRecordReader reader(file);
    if (!ReadHeader(reader, mHeader)) return false;

    const uint32_t count = mHeader.mulNumberOfCharacters;
    reader.SetRecordName("glyph records");
    // The product is taken in 64 bits: in 32 bits a count of 238609295 would wrap to 14 bytes and
    // pass the test.
    if (uint64_t{count} * kGlyphRecordSize > reader.Left())
        return reader.Fail("%u glyph records need %llu bytes, %llu are left", count,
                           static_cast<unsigned long long>(uint64_t{count} * kGlyphRecordSize),
                           static_cast<unsigned long long>(reader.Left()));
    QLRecordReader records(reader, "glyph records", uint64_t{count} * kGlyphRecordSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t code = 0;
        CharacterInfo info;
        if (!records.Read(code) || !records.Read(info.mulX) || !records.Read(info.mulWidth) ||
            !records.Read(info.mlPreSpacing) || !records.Read(info.mlPostSpacing))
            return false;
        mmapCharacters[static_cast<wchar_t>(code)] = info;  // a repeated code keeps the last record
    }
    if (!records.Finish()) return false;

    // The picture reports its own problem; the strips are dropped together
    // so no renderer ever sees one without the other.
    QLPictureSixteen& glyphs = mPictures[GlyphPicture];
    QLPictureSixteen& alpha = mPictures[AlphaPicture];
    // The alpha strip follows the glyph strip in the stream, so it is not tried when the first one
    // fails.
    bool loaded = glyphs.LoadFromRecord(reader, "glyph strip") && alpha.LoadFromRecord(reader, "alpha strip");
    // Colour-key preparation walks both strips with the glyph strip's size.
    if (loaded && (glyphs.GetWidth() != alpha.GetWidth() || glyphs.GetHeight() != alpha.GetHeight())) {
        reader.SetRecordName("alpha strip");
        loaded = reader.Fail("the glyph strip is %u x %u pixels but the alpha strip %u x %u", glyphs.GetWidth(),
                             glyphs.GetHeight(), alpha.GetWidth(), alpha.GetHeight());
    }
    // Only the strips are dropped; the header and the glyph records already read stay in the font.
    if (!loaded) {
        glyphs.Erase();
        alpha.Erase();
    }
    return loaded;
}

bool QLFont::Save(QLFile& file) {
    if (file.mbRead) {
        QLError(false, kSource, __LINE__, "Cannot save a font into a stream open for reading");
        return false;
    }
    // A font loaded from an older file is saved in the current version, with the longer header.
    mHeader.mulVersion = mulVersion;
    // The header's count used to be written as it stood while one record
    // went out per glyph, so a font whose glyphs changed saved a file that
    // did not load back.
    mHeader.mulNumberOfCharacters = static_cast<uint32_t>(mmapCharacters.size());
    if (!SaveHeader(file, mHeader)) return false;
    // The map is ordered, so the records go out by ascending code.
    for (const auto& [code, info] : mmapCharacters) {
        uint8_t record[kGlyphRecordSize];
        // A code is stored in 16 bits, low byte first: 0x20AC goes out as AC 20.
        record[0] = static_cast<uint8_t>(code);
        record[1] = static_cast<uint8_t>(code >> 8);
        PutU32(record + 2, info.mulX);
        PutU32(record + 6, info.mulWidth);
        PutU32(record + 10, static_cast<uint32_t>(info.mlPreSpacing));
        PutU32(record + 14, static_cast<uint32_t>(info.mlPostSpacing));
        if (!Write(file, record, sizeof record)) return false;
    }
    return mPictures[GlyphPicture].SaveToStream(file) && mPictures[AlphaPicture].SaveToStream(file);
}

// The pointer leads into the font's own map. It stays valid as long as the font lives and its
// glyph is kept, and later spacing changes show through it.
const QLFont::CharacterInfo* QLFont::GetCharacterInfo(wchar_t c) const {
    const auto found = mmapCharacters.find(c);
    if (found == mmapCharacters.end()) {
        ReportMissingChar(c);
        return nullptr;
    }
    return &found->second;
}

uint32_t QLFont::GetCharacterRawWidth(wchar_t c) const {
    const CharacterInfo* info = GetCharacterInfo(c);
    return info == nullptr ? 0 : info->mulWidth;
}

int64_t QLFont::GetCharacterWidth(wchar_t c) const {
    const CharacterInfo* info = GetCharacterInfo(c);
    if (info == nullptr) return 0;
    // The spacings are signed and the width is not, so the sum is made in 64 bits: -12 + 10 + 0
    // gives -2, where 32-bit unsigned arithmetic would give 4294967294.
    return int64_t{info->mlPreSpacing} + info->mulWidth + info->mlPostSpacing;
}

std::wstring QLFont::GetCharacterList() const {
    std::wstring list;
    list.reserve(mmapCharacters.size());
    for (const auto& entry : mmapCharacters) list.push_back(entry.first);
    return list;
}

uint32_t QLFont::GetSize() const {
    return mPictures[GlyphPicture].GetSize() + mPictures[AlphaPicture].GetSize() +
           2 * static_cast<uint32_t>(mmapCharacters.size());
}

QLFontAttributs& QLFont::GetAttributs() const {
    // The next call on any font overwrites this object, so a caller comparing two fonts must take
    // its values from the first before asking the second.
    static QLFontAttributs shared;
    shared.Set(GetName(), mHeader.mulHeight, mHeader.mulStyles);
    return shared;
}

// Every glyph record is acceptable as it stands: the renderer clips.
bool QLFont::Check() const { return true; }

// The length is bounded by the field, so a name that fills all 32 bytes is still read within it.
std::string QLFont::GetName() const { return std::string(mHeader.mszName, strnlen(mHeader.mszName, Header::kNameSize)); }

bool QLFont::SetName(const std::string& name) {
    // One byte is kept for the terminating zero: 31 characters fit, 32 are refused.
    if (name.size() >= Header::kNameSize) return false;
    // The whole field goes to disk, so clearing it keeps the tail of a longer earlier name out of
    // the file.
    std::memset(mHeader.mszName, 0, Header::kNameSize);
    std::memcpy(mHeader.mszName, name.data(), name.size());
    return true;
}

bool QLFont::SetPicture(PictureName which, const QLPicture& picture) {
    // An enum variable can hold a value outside its names, and this one indexes a two-element
    // array.
    if (which != GlyphPicture && which != AlphaPicture) return false;
    QLPictureSixteen& current = mPictures[which];
    // Glyph records address columns of the strips, and the two strips must agree in size, so a
    // replacement has to match the current picture exactly.
    if (picture.GetWidth() != current.GetWidth() || picture.GetHeight() != current.GetHeight()) return false;
    return current.Clone(picture);
}

// Changes a glyph the font already has; an unknown character returns false and adds no entry.
// SetPostSpacing works the same way.
bool QLFont::SetPreSpacing(wchar_t c, int32_t value) {
    const auto found = mmapCharacters.find(c);
    if (found == mmapCharacters.end()) return false;
    found->second.mlPreSpacing = value;
    return true;
}

bool QLFont::SetPostSpacing(wchar_t c, int32_t value) {
    const auto found = mmapCharacters.find(c);
    if (found == mmapCharacters.end()) return false;
    found->second.mlPostSpacing = value;
    return true;
}

void QLFont::ReportMissingChar(wchar_t c) const {
    const std::string name = GetName();
    // The insertion tells whether the character is new for this name, so text drawn again and
    // again reports it once. Two fonts with the same name share the entry.
    if (!mMissingCharsMap[name].insert(c).second) return;
    QLError(false, kSource, __LINE__, "Warning ! Character 0x%02x is missing in the font '%s'",
            static_cast<unsigned>(c), name.c_str());
}
