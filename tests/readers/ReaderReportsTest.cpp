// One damaged file for each reader of the game's data: each gives a single
// report that says which file, where in it, and what is wrong; binary files
// by record and offset, the text campaign file by section and line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ArchiveWriter.h"
#include "CampaignWriter.h"
#include "DataFolderTest.h"
#include "FontWriter.h"
#include "LogCapture.h"
#include "PictureSixteenWriter.h"
#include "ResourceWriter.h"
#include "engine/QLFile.h"
#include "engine/QLPictureBitmap.h"
#include "engine/QLPictureSixteen.h"
#include "engine/QLPictureTarga.h"
#include "engine/QLResourceManager.h"
#include "game/session/KRCampaign.h"
#include "ui/fonts/QLFont.h"

namespace {

class ReaderReportsTest : public DataFolderTest {};

// An archive of one entry, its first `size` bytes.
Bytes ArchiveCutAt(size_t size) {
    ArchiveWriter writer;
    writer.Add("entry", Bytes(4, 'x'));
    Bytes bytes = writer.Build();
    bytes.resize(size);
    return bytes;
}

PictureSixteenWriter Pattern(uint16_t width, uint16_t height) {
    PictureSixteenWriter picture(width, height);
    picture.FillTestPattern();
    return picture;
}

TEST_F(ReaderReportsTest, ADamagedFileGivesOneReportNamingFileAndPlace) {
    struct Case {
        const char* what;
        std::string file;
        std::function<Bytes()> bytes;
        // Reads the file; true when it was taken.
        std::function<bool(const std::string&)> read;
        std::string report;
    };
    const Case cases[] = {
        {"resource file: a picture of unknown body kind",
         "ui.res",
         [] {
             ResourceWriter writer;
             writer.AddPicture(100, Pattern(4, 4), ResourceWriter::kFlagDeferred);
             Bytes bytes;
             writer.Build(bytes);
             // Header 12, tag and id 8, flags 4: the picture's body kind.
             PutU32(bytes, 24 + 4, 3);
             return bytes;
         },
         [](const std::string& name) { return QLResourceManager().AttachResourceFile(name); },
         "ui.res, resource 100 (PIC ) picture 1 of 1 header, offset 36: unknown body kind 3"},
        {"resource file: cut inside its header",
         "cut.res",
         [] { return Bytes{'S', 'R', 'E', 'S', 0, 1}; },
         [](const std::string& name) { return QLResourceManager().AttachResourceFile(name); },
         "cut.res, header, offset 0: 8 bytes wanted, 6 left"},
        {"resource file: cut inside a string",
         "cut.res",
         [] {
             ResourceWriter writer;
             writer.AddStrings(7, {u"Play", u"Quit"});
             Bytes bytes;
             writer.Build(bytes);
             // Header 12, tag, id and flags 12, count 2, then each string
             // its length and 4 units: the second's units start at 38.
             bytes.resize(43);
             return bytes;
         },
         [](const std::string& name) { return QLResourceManager().AttachResourceFile(name); },
         "cut.res, resource 7 (TEXT), offset 38: string 2 of 2, 4 units: 8 bytes wanted, 5 left"},
        {"16-bit picture: a damaged zlib body",
         "picture.16",
         [] {
             Bytes bytes;
             Pattern(4, 4).Build(PictureSixteenWriter::kZlib, bytes);
             bytes[14] ^= 0x55;
             return bytes;
         },
         [](const std::string& name) { return QLPictureSixteen().LoadFromFile(name); },
         "picture.16, body, offset 12: the zlib body is damaged (zlib error -3)"},
        {"font: more glyph records than the file holds",
         "broken.fnt",
         [] {
             FontWriter font = FontWriter::MakeBlockFont(u"ab", 4, 2, 0xFFFF);
             font.mHasCountOverride = true;
             font.mCountOverride = 1000;
             Bytes bytes;
             font.Build(bytes);
             return bytes;
         },
         [](const std::string& name) { return QLFont().LoadFromFile(name); },
         "broken.fnt, glyph records, offset 70: 1000 glyph records need 18000 bytes, "},
        {"archive: cut inside its header",
         "cut.pak",
         [] { return ArchiveCutAt(10); },
         [](const std::string& name) { return QLFile::OpenArchive(name) == QLFile::kNoError; },
         "cut.pak, header, offset 0: 12 bytes wanted, 10 left"},
        {"archive: cut inside its directory",
         "short.pak",
         [] { return ArchiveCutAt(60); },
         [](const std::string& name) { return QLFile::OpenArchive(name) == QLFile::kNoError; },
         "short.pak, directory, offset 16: entries: 1 items of 88 bytes exceed the 44 bytes left"},
        {"TGA picture: cut inside its header",
         "cut.tga",
         [] { return Bytes(10, 0); },
         [](const std::string& name) { return QLPictureTarga().LoadFromFile(name); },
         "cut.tga, header, offset 0: the 18-byte TGA header runs past the end of the data (10 bytes left)"},
        {"BMP picture: cut inside its headers",
         "cut.bmp",
         [] { return Bytes{'B', 'M', 0, 0}; },
         [](const std::string& name) { return QLPictureBitmap().LoadFromFile(name); },
         "cut.bmp, headers, offset 0: the 54 bytes of the BMP headers run past the end of the data "
         "(4 bytes left)"},
        {"TGA picture: cut inside its ID field",
         "cut.tga",
         [] {
             Bytes bytes(25, 0);
             bytes[0] = 20;  // the ID field's length
             bytes[2] = 2;   // true colour
             bytes[12] = bytes[14] = 1;
             bytes[16] = 24;
             return bytes;
         },
         [](const std::string& name) { return QLPictureTarga().LoadFromFile(name); },
         "cut.tga, ID field and colour map, offset 18: 20 bytes wanted, 7 left"},
        {"BMP picture: cut inside its palette",
         "cut.bmp",
         [] {
             // An 8 x 1 picture of 1 bit a pixel: its headers, then 3
             // bytes of its 8-byte palette.
             Bytes bytes{'B', 'M'};
             for (const uint32_t word : {66u, 0u, 62u, 40u, 8u, 1u, 0x10001u}) AppendU32(bytes, word);
             bytes.resize(54 + 3);
             return bytes;
         },
         [](const std::string& name) { return QLPictureBitmap().LoadFromFile(name); },
         "cut.bmp, palette, offset 54: 8 bytes wanted, 3 left"},
        {"campaign file: a key line without \"=\"",
         "bad.cpg",
         [] {
             return CampaignWriter().Section("Episode 1").Key("level", "Level_00").Line("title Dawn").Build();
         },
         [](const std::string& name) { return KRCampaign().AttachCampaignFile(name); },
         "bad.cpg, section [Episode 1], line 3: a key line needs \"=\" between its key and its value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.bytes();
        WriteFile(c.file, std::string(bytes.begin(), bytes.end()));
        LogCapture log;
        c.read(c.file);
        ASSERT_EQ(log.Size(), 1u);
        EXPECT_EQ(log.Count(c.report), 1u) << log.Lines()[0];
    }
}

}  // namespace
