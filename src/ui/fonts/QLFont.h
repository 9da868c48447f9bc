// A bitmap font: a 64-byte header, glyph records keyed by character code,
// and two 16-bit strips of the same size: the glyphs side by side in their
// colours, and the opacity of every pixel of them (0 transparent). The font
// only holds and measures glyphs; QLFontRenderer draws them.
//
// ".fnt" file: "QLFONT", the header (60 bytes before version 0x200), one
// 18-byte record per glyph (u16 code, then CharacterInfo), then the glyph
// strip and the alpha strip as 16-bit picture streams. Little-endian.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "engine/QLPictureSixteen.h"

class QLFile;
class QLFontAttributs;
class QLRecordReader;

class QLFont {
public:
    struct Header {
        static constexpr uint32_t kDiskSize = 64;
        static constexpr uint32_t kOldDiskSize = 60;  // before version 0x200
        static constexpr uint32_t kNameSize = 32;

        uint32_t mulVersion = 0;
        char mszName[kNameSize] = {};
        uint32_t mulReserved36 = 0;  // not interpreted; written back as read
        uint32_t mulStyles = 0;      // QLFontAttributs::kBold, kItalic
        uint32_t mulHeight = 0;      // nominal; drawing uses the strip height
        uint32_t mulReserved48 = 0;  // not interpreted; written back as read
        uint32_t mulBaseline = 0;    // rows from the strip's top to the baseline
        uint32_t mulNumberOfCharacters = 0;
        int32_t mlCharacterSpacing = 0;  // added after every character

        // The 64 bytes as they lie on disk.
        void ToBytes(uint8_t (&bytes)[kDiskSize]) const;
    };

    struct CharacterInfo {
        static constexpr uint32_t kDiskSize = 16;
        uint32_t mulX = 0;      // left column in both strips
        uint32_t mulWidth = 0;  // columns x to x + width - 1, every row
        int32_t mlPreSpacing = 0;
        int32_t mlPostSpacing = 0;
    };

    enum PictureName { GlyphPicture = 0, AlphaPicture = 1 };

    static const char mTag[6];        // "QLFONT", no terminator
    static const uint32_t mulVersion;  // 0x200
    // Characters already reported missing, per font name, for the process.
    static std::map<std::string, std::set<wchar_t>> mMissingCharsMap;

    QLFont();
    QLFont(const QLFont& other);  // deep copies of both strips
    QLFont& operator=(const QLFont&) = delete;
    virtual bool Load(QLFile& file);
    virtual bool Save(QLFile& file);
    virtual ~QLFont();

    bool LoadFromFile(const std::string& name);
    bool LoadFromStream(QLFile& file) { return Load(file); }
    bool SaveToFile(const std::string& name);
    bool SaveToStream(QLFile& file) { return Save(file); }

    static bool LoadHeader(QLFile& file, Header& header);
    static bool LoadHeaderFromFile(const std::string& name, Header& header);
    static bool LoadHeaderFromStream(QLFile& file, Header& header) { return LoadHeader(file, header); }
    static bool SaveHeader(QLFile& file, const Header& header);

    // Null, and a report once per font name, for a character without glyph.
    const CharacterInfo* GetCharacterInfo(wchar_t c) const;
    uint32_t GetCharacterRawWidth(wchar_t c) const;
    // Pre-spacing + width + post-spacing, without the character spacing.
    int64_t GetCharacterWidth(wchar_t c) const;
    std::wstring GetCharacterList() const;
    uint32_t GetSize() const;
    // One object shared by all fonts, refilled by every call.
    QLFontAttributs& GetAttributs() const;
    bool Check() const;

    bool SetName(const std::string& name);
    bool SetPicture(PictureName which, const QLPicture& picture);
    bool SetPreSpacing(wchar_t c, int32_t value);
    bool SetPostSpacing(wchar_t c, int32_t value);
    void ReportMissingChar(wchar_t c) const;

    const Header& GetHeader() const { return mHeader; }
    std::string GetName() const;
    int32_t GetCharacterSpacing() const { return mHeader.mlCharacterSpacing; }
    const std::map<wchar_t, CharacterInfo>& GetCharacterMap() const { return mmapCharacters; }
    const QLPictureSixteen& GetPicture(PictureName which) const { return mPictures[which]; }
    // The line height of all text in this font.
    uint16_t GetHeight() const { return mPictures[GlyphPicture].GetHeight(); }

private:
    // The magic and the header through a record reader; a damaged header is
    // reported in the reader's form.
    static bool ReadHeader(QLRecordReader& reader, Header& header);

    Header mHeader;
    std::map<wchar_t, CharacterInfo> mmapCharacters;
    QLPictureSixteen mPictures[2];
};
