// Writes the seed inputs of every fuzz target, one folder per target below
// the folder named on the command line, with the format writers and the
// engine's own picture savers.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchiveWriter.h"
#include "CampaignWriter.h"
#include "CatalogWriter.h"
#include "FileBytes.h"
#include "FilmWriter.h"
#include "FontWriter.h"
#include "LevelDescription.h"
#include "LittleEndianWriter.h"
#include "LevelRecords.h"
#include "LevelWriter.h"
#include "PictureSixteenWriter.h"
#include "PngWriter.h"
#include "TwoLayerGridAI.h"
#include "TwoLayerGridLevel.h"
#include "ProfileWriter.h"
#include "engine/QLFile.h"
#include "engine/QLPictureBitmap.h"
#include "engine/QLPictureJpeg.h"
#include "engine/QLPictureTarga.h"
#include "ResourceWriter.h"
#include "ScbAssembler.h"
#include "SavedSections.h"
#include "SpriteInputs.h"
#include "ScbWriter.h"
#include "SlideShowWriter.h"
#include "SoundWriter.h"
#include "SpriteWriter.h"
#include "WavWriter.h"

namespace fs = std::filesystem;

namespace {

// Set by Put, Check and PutDemoLevels and not cleared again. A seed that cannot be made therefore
// does not stop the others: main goes on to its end, removes its scratch files and only then turns
// the flag into exit code 1.
bool gFailed = false;

// Writes one seed at target/name. The path is relative and lands in the output folder because main
// has made that folder the current one. Names must differ within a target, since two seeds of one
// name share one path.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(target);
    std::string error;
    if (!WriteFileBytes(target + "/" + name, bytes, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s/%s: %s\n", target.c_str(), name.c_str(), error.c_str());
        gFailed = true;
    }
}

// Copies the characters as they are: no terminating zero is added, and line ends stay as the
// string spells them.
void PutText(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

// Unlike an assert, this does not stop the program, and its argument is evaluated in each build.
// Callers rely on that: the call that builds or writes a seed is often the argument itself, so a
// Check cannot be dropped as a mere test.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_seeds: cannot make %s\n", what);
        gFailed = true;
    }
}

// A saved-game section as its own Serialize writes it at a save version,
// after the two bytes that pick section and version.
void PutSection(size_t section, size_t version) {
    // Both parameters are indexes, not values: `section` into Sections() and `version` into
    // kVersions. Neither is range-checked here; the loop in main stays within both sizes.
    const SavedSections::Section& s = SavedSections::Sections()[section];
    // The file name carries the save version itself rather than its index, so each section gets
    // one seed per version under its own name.
    const std::string name = std::string(s.name) + "-" + std::to_string(SavedSections::kVersions[version]);
    {
        // The block ends the file object's life before seed.tmp is read back below, so the reading
        // does not meet a file that is still being written.
        QLFile file;
        Check(file.Open("seed.tmp", QLFile::kWriteNew) == QLFile::kNoError, name.c_str());
        // The version has to be in place before the section writes, as Serialize takes it from the
        // file object; the fuzz target sets the same field before it reads.
        file.mlVersion = SavedSections::kVersions[version];
        Check(s.serialize(file), name.c_str());
    }
    // The selector goes in front of the record because the fuzz target takes byte 0 modulo the
    // number of sections and the low three bits of byte 1, then hands everything after them to
    // Serialize.
    const auto selector = SavedSections::Selector(section, version);
    Bytes bytes(selector.begin(), selector.end());
    Bytes record;
    Check(ReadFileBytes("seed.tmp", record), name.c_str());
    bytes.insert(bytes.end(), record.begin(), record.end());
    Put("saved_sections", name, bytes);
}

// A small picture in `format`, saved by the engine's own writer for `T`.
template <class T>
void PutPicture(const std::string& target, const std::string& name, QLPicturePixel format) {
    // The picture's fields are filled by hand, so they must agree with each other: pitch is width
    // times pixel size, and the byte count is height times pitch. For RGB24 that is 5 * 3 = 15 and
    // 3 * 15 = 45 bytes, for RGB16 10 and 30.
    T picture;
    const uint16_t width = 5, height = 3;
    // Every format other than RGB24 is counted as two bytes a pixel, so a format of another size
    // needs its own case here before it is passed in.
    const uint32_t bytesPerPixel = format == QLPicturePixel::RGB24 ? 3 : 2;
    picture.mePixelFormat = format;
    picture.musWidth = width;
    picture.musHeight = height;
    picture.musPitch = static_cast<uint16_t>(width * bytesPerPixel);
    picture.mulSize = uint32_t{height} * picture.musPitch;
    // The buffer is handed to the picture through mpData; nothing in this function deletes it.
    picture.mpData = new uint8_t[picture.mulSize];
    // The cast keeps the low eight bits, so byte 7 becomes 259 - 256 = 3. As 37 is odd, no value
    // comes back within 256 bytes, and each byte of so small a picture is different, which shows
    // up swapped channels or rows.
    for (uint32_t i = 0; i < picture.mulSize; ++i) picture.mpData[i] = static_cast<uint8_t>(i * 37);
    // The picture goes through seed.tmp because the saver writes to a named file; the bytes are
    // then read back and stored as the seed. PutSection uses the same scratch name, so each use
    // has to finish before the next begins.
    Check(picture.SaveToFile("seed.tmp"), name.c_str());
    Bytes bytes;
    Check(ReadFileBytes("seed.tmp", bytes), name.c_str());
    Put(target, name, bytes);
}

// Two functions for fuzz_scb, which passes 7 and 9 to each: Add fetches its parameters at offsets
// 0 and 4 and returns their sum, 16. In Loop the jump leads back to itself and nothing on the way
// changes T0, so once taken it is taken again until the instruction limit ends the call.
const char* const kScript = R"(
.class Seed size 8 file seed.src
.member int counter 0
.function Add params 2 retval 4 temp 8
.param int a
.param int b
    begin 4 8
    getparam T0 0
    getparam T4 4
    add T0 T0 T4
    retval T0
.function Loop temp 4
    begin 0 4
top:
    ifz T0 top
    seti T0 126
    retval T0
)";

// Held as a std::string so that the level tables below can append further hunks to it with a plain
// +.
const std::string kLevelHunks = kTwoLayerGridLevel;

// The text must begin with its "hunk DLGS" line, with no line break in front: PutLevelHunks makes
// the version and cut variants by replacing the first nine characters.
const char kDialogueHunk[] = R"(hunk DLGS
tables 500 501
dialogue
line 1 0 7
line 0 1
dialogue
line 24 2
hints 502 0 1
menu 503 4
debriefing 504 0 1
debriefing2 2
)";

// A wall patch over the fixture's yard; with an element, the level's first.
const char kPatchHunk[] = R"(hunk PAT
patch 1,1 2,1 parameter=0xFFFF reference=100,100
masks unapplied 0/0
obstacles applied 1
walkable applied 64,64 64,128 192,128 192,64
obstacle unapplied 100,100 100,120 150,120 150,100
trigger 64,130 64,190 192,190 192,130
second 64,130 64,190 192,190
)";

std::string PatchWithElement() {
    // Puts the element in front of the first "parameter=", which it replaces by a longer text
    // ending in the same word. The line becomes "patch 1,1 2,1 element=0,1,1,1 parameter=0xFFFF"
    // and so on; the rest of the hunk stays the same.
    std::string text = kPatchHunk;
    return text.replace(text.find("parameter="), 10, "element=0,1,1,1 parameter=");
}

// Paths with vehicle programs and two vehicles, one on rails.
const char* const kVehicleHunks =
    "hunk MOVE\nlayer\narea 0,0 0,512 512,512 512,0\n"
    "hunk WAYS\npath\nwaypoint 20,300\nentry 1\nchoice 60 speed=2 animation=1\nchoice 40 wait=5 restart\n"
    "entry 2\nchoice 100 brake=0@1 direction=4\nwaypoint 250,300\nentry 0\nchoice 100 wait=3 animation2=2\n"
    "waypoint 480,300\npath\nwaypoint 100,100\nwaypoint 200,100\n"
    "hunk CART\nvehicle path=0 start=0 stop=1 rails=20,0 locomotive=10,-5,30\n"
    "  part fx flag 0,-10\n  sector -40,-10 20,-10 20,10 -40,10\n  sight -40,-10 20,10 0,40\n"
    "vehicle path=1 start=1 jolting interactive=-20,0\n  part fx flag 0,0\n  sector -10,-5 10,-5 10,5 -10,5\n";

// Turns each description below into binary hunks and stores them for the level_hunks target. The
// sound variants come first in the thinking: most of the others are one of these texts with a
// single header or key changed, so that one reader at a time meets the odd value.
void PutLevelHunks() {
    // A variant is made by finding a piece of text and replacing exactly its length, for example
    // the 9 characters of "hunk LIFT" by "hunk LIFT version=3". The piece must exist: a failed
    // find gives npos, and replace then throws std::out_of_range. Only the first match changes, so
    // "rails=20,0" touches the first vehicle alone. The variant that replaces from position 1
    // counts on one character standing ahead of its hunk line.
    const struct {
        const char* name;
        std::string text;
    } levels[] = {
        {"fixture", kLevelHunks},
        {"empty", "hunk MOVE\nhunk SGHT\nhunk BUIL\nhunk MAT\nhunk MASK\nhunk BOND\n"},
        {"version", std::string(kLevelHunks).replace(std::string(kLevelHunks).find("hunk LIFT"), 9,
                                                      "hunk LIFT version=3")},
        {"cut", std::string(kLevelHunks).replace(std::string(kLevelHunks).find("hunk BUIL"), 9,
                                                  "hunk BUIL cut=5")},
        {"unknown", "hunk MOVE\nlayer\nhunk ZZZZ\nraw 00112233\n"},
        {"graph_cut", std::string(kLevelHunks).replace(std::string(kLevelHunks).find("hunk MOVE"), 9,
                                                        "hunk MOVE cut=9")},
        {"dialogues", kDialogueHunk},
        {"dialogues version", std::string(kDialogueHunk).replace(0, 9, "hunk DLGS version=3")},
        {"dialogues cut", std::string(kDialogueHunk).replace(0, 9, "hunk DLGS cut=6")},
        {"ai", kLevelHunks + kTwoLayerGridAI},
        {"ai version", kLevelHunks + std::string(kTwoLayerGridAI).replace(1, 9, "hunk WAYS version=2")},
        {"ai cut", kLevelHunks + std::string(kTwoLayerGridAI).replace(std::string(kTwoLayerGridAI).find("hunk JUMP"),
                                                                      9, "hunk JUMP cut=3")},
        {"ai count", kLevelHunks + std::string(kTwoLayerGridAI).replace(std::string(kTwoLayerGridAI).find("hunk AI"),
                                                                        7, "hunk AI cut=1")},
        {"patch", kLevelHunks + kPatchHunk},
        {"patch version", kLevelHunks + std::string(kPatchHunk).replace(0, 8, "hunk PAT version=9")},
        {"patch cut", kLevelHunks + std::string(kPatchHunk).replace(0, 8, "hunk PAT cut=40")},
        {"vehicles", kVehicleHunks},
        {"vehicles damaged", std::string(kVehicleHunks).replace(std::string(kVehicleHunks).find("rails=20,0"), 10,
                                                                 "damage=count")},
        {"vehicles no part", std::string(kVehicleHunks).replace(std::string(kVehicleHunks).find("  part"), 6,
                                                                 "  #part")},
    };
    for (const auto& level : levels) {
        // Fresh for each level, so no bytes of one description can reach the next seed. A
        // description that does not parse is reported by name and marks the run as failed, while
        // the loop goes on.
        Bytes bytes;
        std::string error;
        Check(LevelDescription::Parse(level.text, bytes, &error), level.name);
        Put("level_hunks", level.name, bytes);
    }
}

// One hunk: tag, u32 length, body.
Bytes Hunk(const char (&tag)[5], const Bytes& body) {
    // The tag parameter accepts only arrays of five characters, four letters and the terminator,
    // so a shorter tag must be padded as in "SND ". The length counts the body alone: a body of 10
    // bytes stores 10 and gives a hunk of 18, which is the layout SmallMinimap walks.
    LittleEndianWriter w;
    w.Raw(tag, 4).U32(static_cast<uint32_t>(body.size())).Raw(body);
    return w.bytes();
}

// Whole level files for fuzz_level (its background "fuzz.krm" is the
// target's own), and the grid's hunks with the three sound hunks for
// fuzz_level_hunks.
void PutLevels(const Bytes& effects, const Bytes& music, const Bytes& sources) {
    // The three parameters are bare hunk bodies, without tag or length; Hunk adds both. The result
    // is appended to the grid's hunks here and to the level named "whole" below.
    Bytes sound = Hunk("FXBK", effects);
    // The braced list keeps its two hunks alive for the length of the loop, so taking them by
    // reference is fine. They follow the effects in the order music, then sources.
    for (const Bytes& hunk : {Hunk("MSIC", music), Hunk("SND ", sources)}) sound.insert(sound.end(), hunk.begin(), hunk.end());
    // The grid is parsed first and the sound hunks are added as bytes, since they come from the
    // sound writers and not from a level description.
    Bytes grid;
    Check(LevelDescription::Parse(kLevelHunks, grid), "the grid's hunks");
    grid.insert(grid.end(), sound.begin(), sound.end());
    Put("level_hunks", "sounds", grid);

    // Used by "whole" alone. It ends with an ELEM hunk that holds no elements, so the grid's hunks
    // can follow directly; a level with elements of its own writes out its own beginning instead.
    const std::string head =
        "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\n"
        "hunk MISC\nnight 50\nstorm 100 300\nkey 255 255 255\nhunk ELEM\n";
    // From complete small levels down to single hunks with an odd version, length or order. Each
    // entry is a text for LevelDescription::Make. The entries with characters, animals and objects
    // keep to one kind of cast each, so that a seed leads into the code for that kind quickly.
    const struct {
        const char* name;
        std::string text;
    } levels[] = {
        {"whole", head + kLevelHunks + "hunk CART\n" + kDialogueHunk},
        {"misc", "hunk MISC\nhearing 0\nhunk ABCD\nraw 0102\n"},
        {"elements", "hunk ELEM\nelement 0x1101 00FFFF0200\nelement 0x2001\n"},
        {"order", "hunk CART\nhunk ELEM\n"},
        {"version", "hunk MISC version=7\n"},
        {"length", "hunk MISC length=9999\n"},
        {"effects", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                    "effect fx_water play 100,100\neffect fx_flag play 200,200 height=50 always\n"
                    "string The yard\n"},
        {"characters", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                       "character 1 walker walk 100,100 skip=2 action=7\n"
                       "character 3 walker walk 200,150 direction=8 action=16\n"
                       "character 4 walker walk 300,200 action=33\nhunk CART\n"},
        {"character-cut", "hunk ELEM\nelement 0x0002 0600\n"},
        {"patch", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\neffect walker walk 100,100 height=4\n" +
                      kLevelHunks + PatchWithElement()},
        {"pellam", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                   "character 2 walker walk 100,100 action=0 alternate=walker,walk box=0,0,8,4 altbox=0,0,8,4\n"
                   "character 1 walker walk 200,150 action=7\nhunk CART\n"},
        {"brannock", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                     "character 1 walker walk 100,100 action=0\n"
                     "object 0x1105 walker walk 0,0 inactive\nobject 0x1107 walker walk 140,100\nhunk CART\n"},
        {"ysolde", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                   "character 4 walker walk 100,100 action=0\n"
                   "object 0x1106 walker walk 0,0 inactive quantity=5\nhunk CART\n"},
        {"quintaro", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                     "character 5 walker walk 100,100 action=0\n"
                     "object 0x1103 walker walk 0,0 inactive quantity=2\n"
                     "object 0x110D walker walk 0,0 inactive quantity=6\n"
                     "object 0x1103 walker walk 140,100 quantity=1\nhunk CART\n"},
        {"lirae", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                  "character 6 walker walk 100,100 action=0\nanimal 7 walker walk 90,95 box=0,0,8,4 altbox=0,0,8,4\n"
                  "object 0x110A walker walk 0,0 inactive quantity=3\n"
                  "object 0x110E walker walk 0,0 inactive quantity=5\nhunk CART\n"},
        {"animals", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                    "animal 0x0210 walker walk 100,100 direction=4 box=0,0,8,4 altbox=0,0,8,4\n"
                    "animal 0x0211 walker walk 140,100 box=0,0,8,4 altbox=0,0,8,4\n"
                    "animal 0x0212 walker walk 180,100 box=0,0,8,4 altbox=0,0,8,4\n"
                    "animal 0x0213 walker walk 220,100 box=0,0,8,4 altbox=0,0,8,4\n"
                    "animal 0x0214 walker walk 260,100 box=0,0,8,4 altbox=0,0,8,4\n"
                    "animal 0x0215 walker walk 300,100 box=0,0,8,4 altbox=0,0,8,4\nhunk CART\n"},
        // Two horses, the first with its saddlebag linked, a third element
        // named by a link that is no horse, and one past the elements.
        {"horses", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\nhunk ELEM\n"
                   "animal 0x0201 walker walk 100,100 direction=4\n"
                   "object 0x110B walker walk 100,100 link=0 animation=0\n"
                   "animal 0x0201 walker walk 200,150 direction=12\n"
                   "object 0x110B walker walk 300,150 link=1 animation=0\n"
                   "object 0x110B walker walk 300,200 link=40 animation=0\nhunk CART\n"},
        // A railway yard: Quintaro, a Gatling gun to take up, a cart he can
        // push along its path and a house with one door.
        {"railway yard", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\n"
                         "hunk MOVE\nlayer\narea 0,0 0,512 512,512 512,0\n"
                         "hunk WAYS\npath\nwaypoint 100,300\nentry 1\nchoice 100 speed=2\nwaypoint 400,300\n"
                         "hunk ELEM\ncharacter 5 walker walk 60,260 action=0\n"
                         "object 0x1103 walker walk 0,0 inactive quantity=2\n"
                         "object 0x110D walker walk 0,0 inactive quantity=6\n"
                         "object 0x110C walker walk 200,200 direction=8 animation=0 arc=5,11 quantity=50\n"
                         "hunk CART\nvehicle path=0 start=0 jolting interactive=-20,0\n  part fx flag 0,0\n"
                         "  sector -10,-5 10,-5 10,5 -10,5\n"
                         "hunk BUIL\nbuilding capacity=2\ndoor 2 first=300,120,0,0 middle=300,100,0,0 second=300,80,1,0\n"
                         "polygon 290,100 310,100 310,80 290,80\n"},
        // A small yard: a two-part train on rails along a path with a stop
        // and a program, Pellam standing beside its track.
        {"vehicle", "hunk BGND\npicture fuzz\nsize 512,512\nminimap 8,8\n"
                    "hunk MOVE\nlayer\narea 0,0 0,512 512,512 512,0\n"
                    "hunk WAYS\npath\nwaypoint 20,300\nentry 1\nchoice 100 direction=4 animation=0 speed=1 brake=2@1\n"
                    "waypoint 250,300\nentry 1\nchoice 100 speed=0 wait=5 speed=1\nwaypoint 480,300\nentry 0\n"
                    "choice 100 speed=0 wait=3 restart speed=1\n"
                    "hunk ELEM\ncharacter 2 walker walk 200,240 action=0 alternate=walker,walk "
                    "box=0,0,8,4 altbox=0,0,8,4\n"
                    "hunk CART\nvehicle path=0 start=0 stop=1 rails=20,0 locomotive=10,-5,30\n"
                    "  part walker walk 0,0\n  part walker walk -40,0\n  sector -60,-10 20,-10 20,10 -60,10\n"
                    "  sight -60,-10 20,10 0,40\n"},
    };
    for (const auto& level : levels) {
        // Make fills a set of files, of which only the level itself becomes a seed.
        LevelDescription::Files files;
        std::string error;
        Check(LevelDescription::Make(level.text, "", files, &error), level.name);
        Bytes bytes = files.level;
        // level.name is a plain character pointer, so it is made a std::string to compare the
        // letters and not the addresses. Only this level gets the sound hunks, behind the hunks it
        // already has.
        if (std::string(level.name) == "whole") bytes.insert(bytes.end(), sound.begin(), sound.end());
        // The same bytes go to two targets. In level_hunks the name gets "level " in front,
        // because PutLevelHunks also writes seeds called "version" and "patch" there, and without
        // the prefix they would share a path.
        Put("level", level.name, bytes);
        // fuzz_level_hunks reads the engine's hunks too (background, misc,
        // vehicles, the element hunk's wrapper).
        Put("level_hunks", std::string("level ") + level.name, bytes);
    }
}

// The demo levels as they ship, each with its minimap made small (the
// minimap is most of a level file's bytes, and the fuzzer's mutations
// would mostly land in its pixels): every hunk kind the game writes, with
// villains, townsfolk, animals, horses, vehicles, patrol paths, tactical
// records and patches. Their backgrounds and sprites are fuzz_level's
// copies of the demo data.
Bytes SmallMinimap(const Bytes& level) {
    Bytes out;
    // The start of the current hunk. It moves on by whole hunks only, so at each turn the four tag
    // bytes and four length bytes lie directly at this place.
    size_t at = 0;
    // A hunk header takes 8 bytes; fewer than that at the end of the file are not copied to the
    // result.
    while (at + 8 <= level.size()) {
        // The length is stored lowest byte first: 10 02 00 00 in hex gives 0x210 = 528. Each byte
        // is widened to uint32_t before shifting, as a byte shifted by 24 as a signed int could
        // run into the sign bit.
        const uint32_t length = static_cast<uint32_t>(level[at + 4]) | static_cast<uint32_t>(level[at + 5]) << 8 |
                                static_cast<uint32_t>(level[at + 6]) << 16 | static_cast<uint32_t>(level[at + 7]) << 24;
        const size_t end = at + 8 + length;
        // A hunk that claims more bytes than the file has ends the walk, and the result keeps the
        // hunks copied up to there. The check must come before the copies below, which read up to
        // `end`.
        if (end > level.size()) break;
        const Bytes body(level.begin() + static_cast<std::ptrdiff_t>(at + 8), level.begin() + static_cast<std::ptrdiff_t>(end));
        // The hunk with its header, copied as it stands. It is replaced only if it proves to be a
        // background with a raw minimap, so the other hunks pass through byte for byte.
        Bytes hunk(level.begin() + static_cast<std::ptrdiff_t>(at), level.begin() + static_cast<std::ptrdiff_t>(end));
        // BGND: u32 version, u16 n, the picture's name, the raw minimap
        // (u16 width, u16 height, u32 kind 0, u32 size, the pixels).
        if (std::memcmp(level.data() + at, "BGND", 4) == 0 && body.size() >= 6) {
            // Despite its name this is the offset just behind the picture's name, where the
            // minimap starts: 4 bytes of version, 2 of length n, then n letters. With n = 8 it is
            // 14, and the pixels start 12 bytes later at 26.
            const size_t name = 6 + (body[4] | body[5] << 8);
            const size_t pixels = name + 12;
            // The size fields lie between `name` and `pixels`, so the body must reach that far
            // before they are read.
            if (body.size() >= pixels) {
                const uint16_t width = static_cast<uint16_t>(body[name] | body[name + 1] << 8);
                const uint16_t height = static_cast<uint16_t>(body[name + 2] | body[name + 3] << 8);
                // Only a raw picture, with 0 in the low byte of its kind, can be sampled by
                // position. The size check covers two bytes for each pixel, which is what keeps
                // the sampling below inside the body; if a condition fails the hunk stays as it
                // was.
                if (body[name + 4] == 0 && width > 0 && height > 0 &&
                    body.size() >= pixels + size_t{width} * height * 2) {
                    // The replacement is 16 by 12 whatever the size of the original, so its pixels
                    // take 16 * 12 * 2 = 384 bytes.
                    PictureSixteenWriter small(16, 12);
                    for (uint16_t y = 0; y < 12; ++y)
                        for (uint16_t x = 0; x < 16; ++x) {
                            // Takes the nearest source pixel. The division by 12 comes before the
                            // multiplication by width, so the result is the start of a whole row.
                            // For a 160 by 120 minimap, x = 15 and y = 11 give row 110 and column
                            // 150, pixel 110 * 160 + 150 = 17750, byte 35500 behind `pixels`. Row
                            // and column stay below height and width.
                            const size_t from = pixels + (size_t{y} * height / 12 * width + size_t{x} * width / 16) * 2;
                            small.Set(x, y, static_cast<uint16_t>(body[from] | body[from + 1] << 8));
                        }
                    Bytes minimap;
                    Check(small.Build(PictureSixteenWriter::kRaw, minimap), "a demo level's small minimap");
                    // Version, name length and name are kept as they are; only what follows them
                    // is exchanged.
                    Bytes shrunk(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(name));
                    shrunk.insert(shrunk.end(), minimap.begin(), minimap.end());
                    // Hunk writes the length anew from the shorter body. With the old length kept,
                    // a reader would look for the next hunk far behind its place.
                    hunk = Hunk("BGND", shrunk);
                }
            }
        }
        out.insert(out.end(), hunk.begin(), hunk.end());
        // Moves by the original hunk's length, not by that of the replacement, because `at` counts
        // in the input.
        at = end;
    }
    return out;
}

void PutDemoLevels() {
    // Each level is handled alone: one that cannot be read is named on stderr and marks the run as
    // failed, and the next is still tried.
    for (const char* name : {"level_00", "level_01", "level_02", "level_03"}) {
        Bytes level;
        std::string error;
        // main has already changed the current folder, so a relative VARDELLO_DEMO_DATA would be
        // looked up below the output folder.
        if (!ReadFileBytes(std::string(VARDELLO_DEMO_DATA) + "/data/levels/" + name + ".krd", level, &error)) {
            std::fprintf(stderr, "fuzz_seeds: the demo level %s: %s\n", name, error.c_str());
            gFailed = true;
            continue;
        }
        Put("level", std::string("demo ") + name, SmallMinimap(level));
    }
}

}  // namespace

// Writes the seeds target by target. Some steps depend on earlier ones: the sound writers feed
// PutLevels, the empty archives must exist before the saved sections are written, and the scratch
// files can go only at the end. Exit code 2 means a wrong command line, 1 that at least one seed
// failed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    // The folder is created while the argument still refers to the caller's folder; after the next
    // line a relative argument would mean another place. From there on every relative path, the
    // scratch files included, lies below the output folder.
    fs::create_directories(argv[1]);
    fs::current_path(argv[1]);
    QLFile::AddAlternatePath("");

    PutText("rfile_scanf", "numbers", "12 34 1.5 word~5\n-7 0x1F abc 0777 +3e2\n");
    // 2147483648 and -2147483649 lie one step outside the range of a 32-bit signed integer, at
    // either end; brackets and percent signs are characters that have a meaning in scanf formats.
    PutText("rfile_scanf", "words", "[a-z] %n ~~ 2147483648 -2147483649 0b101\n");

    ArchiveWriter archive;
    archive.Add("Data\\Item.txt", Bytes{'l', 'i', 'n', 'e', '\r', '\n', 'x'});
    // With round brackets this is 40 bytes of value 7; braces would make it the two bytes 40 and
    // 7.
    archive.Add("b", Bytes(40, 7));
    Put("archive", "two", archive.Build());

    PutText("settings", "plain", "Width = 640\nName = Ash\nVolume = 0.5\nFullscreen = true\n");
    // The odd shapes of a settings line: no spaces around the sign, a carriage return, an equals
    // sign with only blanks beside it, a name with no value, and a word where the plain seed has a
    // number.
    PutText("settings", "odd", "Width=-12\r\n = \nName\n\nVolume = x\n");

    Put("language", "valid", Bytes{1, 3, 2});

    // Holds both ends of the 16-bit range. The number of samples is even, so the stereo file can
    // use the same eight as four pairs.
    const std::vector<int16_t> samples{0, 1000, -1000, 32767, -32768, 5, 6, 7};
    Put("wav", "mono16", WavWriter(1, 22050).Build(samples));
    Put("wav", "stereo16", WavWriter(2, 44100).Build(samples));
    // Eight-bit wave samples are unsigned with the middle at 128, so these bytes are the lowest
    // value, silence, the highest and one in between.
    Put("wav", "mono8", WavWriter(1, 11025, 8).BuildRaw(Bytes{0, 128, 255, 7}));

    PictureSixteenWriter sixteen(6, 4);
    sixteen.FillTestPattern();
    // The same pixels in each of the three stored forms, so the seeds differ in their packing
    // alone. The file names carry the number of the kind.
    for (uint32_t kind : {PictureSixteenWriter::kRaw, PictureSixteenWriter::kZlib, PictureSixteenWriter::kBzip2}) {
        Bytes bytes;
        Check(sixteen.Build(kind, bytes), "a 16-bit picture");
        Put("picture_sixteen", "kind" + std::to_string(kind), bytes);
    }

    PutPicture<QLPictureTarga>("picture_targa", "rgb16", QLPicturePixel::RGB16);
    PutPicture<QLPictureTarga>("picture_targa", "rgb24", QLPicturePixel::RGB24);
    PutPicture<QLPictureBitmap>("picture_bitmap", "rgb24", QLPicturePixel::RGB24);
    PutPicture<QLPictureJpeg>("picture_jpeg", "rgb24", QLPicturePixel::RGB24);

    // The writer works on a named file, so the picture takes the way through seed.png, which is
    // removed at the end together with seed.tmp.
    Check(WritePng("seed.png", SolidPng(3, 2, 200, 100, 50)), "a PNG");
    Bytes png;
    Check(ReadFileBytes("seed.png", png), "a PNG");
    Put("png", "rgba", png);

    // A font of four characters, the blank among them, built twice from the same object: once with
    // a raw picture and once with a packed one.
    FontWriter font = FontWriter::MakeBlockFont(u"ab ?", 6, 3, 0xFFFF);
    font.mName = "Seed";
    for (uint32_t kind : {PictureSixteenWriter::kRaw, PictureSixteenWriter::kBzip2}) {
        Bytes bytes;
        Check(font.Build(bytes, kind), "a font");
        Put("font", "kind" + std::to_string(kind), bytes);
    }

    ScbWriter script;
    std::string error;
    // Assembling fills `script`, so it has to come before Build. The second script is the same
    // source behind a ".debug" line, which gives the loader the same code in both forms.
    Check(ScbAssembler::Assemble(kScript, script, &error), "a compiled script");
    Put("scb", "plain", script.Build());
    ScbWriter debugScript;
    Check(ScbAssembler::Assemble(std::string(".debug\n") + kScript, debugScript, &error), "a compiled script");
    Put("scb", "debug", debugScript.Build());

    // Kept tiny so that mutations reach the whole file: two frames of 16 by 16 and 0.05 * 8000 =
    // 400 samples of sound.
    FilmOptions options;
    options.width = 16;
    options.height = 16;
    options.frames = 2;
    options.sampleRate = 8000;
    options.channels = 1;
    options.audioSeconds = 0.05;
    Bytes film;
    Check(FilmWriter::Build(options, film), "a film");
    Put("film", "small", film);

    // Besides nested runs this has a bare ampersand and a bare "<" that open nothing complete, and
    // a tag that is not closed.
    PutText("markup", "runs", "<font face=A size=14>Hi</font> <b>a <i>b</i></b>&<&&\n<br>");
    PutText("markup", "paragraphs", "<p align=centered>a</p>\n<p align=opposite>b</p>");
    // Three tabs, from complete to bare: the first names a column and its position, the second the
    // column alone, the third neither.
    PutText("markup", "tabs", "<tab name=col position=120>a<tab name=col>b<tab>");

    // One tile of 3 by 2 pixels serves every picture, widget and cursor below, which keeps the
    // file small although it holds several kinds of record.
    PictureSixteenWriter tile(3, 2);
    tile.FillTestPattern();
    ResourceWriter resources;
    // The calls are joined with &&, so the first that fails keeps the later ones from running, and
    // a single message stands for them all. The records have the numbers 1 to 6.
    Check(resources.AddPicture(1, tile) && resources.AddCollection(2, {tile, tile}, ResourceWriter::kFlagDeferred) &&
              resources.AddWidget("BTTN", 3, {{0, tile}, {1, tile}}) &&
              resources.AddCursor(4, 0, 1, 1, 100, {tile}) && resources.AddStrings(5, {u"Yes", u"No"}) &&
              resources.AddSamples(6, {"Data\\Sounds\\click.wav"}),
          "resource records");
    Bytes resourceBytes;
    Check(resources.Build(resourceBytes), "a resource file");
    Put("resource", "records", resourceBytes);
    // The same tile once more, now as a raw picture with the depth flag, in a file of its own, so
    // that this path is not mixed with the packed records above.
    ResourceWriter rawResources;
    rawResources.SetPictureKind(PictureSixteenWriter::kRaw);
    Check(rawResources.AddPicture(1, tile, ResourceWriter::kFlagDepth2), "a raw resource picture");
    Check(rawResources.Build(resourceBytes), "a resource file");
    Put("resource", "raw", resourceBytes);

    // Three sections that fill different sets of keys. The values include a negative position and
    // a delay of 70000, more than the 65535 that fit into 16 bits.
    CampaignWriter campaign;
    campaign.Comment("two episodes")
        .Section("Ford")
        .Key("level", "Level_01")
        .Key("map", "map01.qlp")
        .Key("Xposition", "120")
        .Key("Yposition", "-40")
        .Key("text", "bottom")
        .Key("cinematic", "intro.bik")
        .Key("slide", "ford.sld")
        .Key("slidedelay", "70000")
        .Key("victory", "won")
        .Key("defeat", "lost")
        .Section("Pass")
        .Key("level", "Level_02")
        .Key("title", "The Pass")
        .Section("Final")
        .Key("outro", "outro.bik")
        .Key("slidewin", "win.sld")
        .Key("slidedelay", "5")
        .Key("title", "Ashes");
    Put("campaign", "crlf", campaign.Build());
    // The same campaign with bare line feeds, so the two seeds differ only in their line ends.
    Put("campaign", "lf", campaign.Build("\n"));
    CampaignWriter odd;
    // Lines that do not have the shape of the format: a key ahead of any section, section brackets
    // left open, a line without an equals sign, a value without a key, and a path that leads
    // upwards.
    odd.Line("key=before any section").Line("[").Line("[Open").Line("no equals").Line("=x").Line("level = ..\\up");
    // The spaces around the key and in front of the value give the reader something to trim;
    // 99999999999 is too large for 32 bits.
    odd.Section("").Key(" level ", "  Level_03").Key("Xposition", "99999999999");
    Put("campaign", "odd", odd.Build());

    // Three pictures back to back, as a slide show and "Loading.pak" hold them:
    // one of the (small) fuzzing screen's size, a larger one and a sand.
    SlideShowWriter slides;
    PictureSixteenWriter screenSized(64, 48), larger(70, 50), sand(8, 6);
    screenSized.FillTestPattern();
    larger.FillTestPattern();
    sand.FillTestPattern();
    // Each picture is stored in another form, so reading on to the next one has to work after
    // bzip2 data as well as after zlib data, where the end is not known from the picture's size.
    Check(slides.Add(screenSized, PictureSixteenWriter::kBzip2) && slides.Add(larger, PictureSixteenWriter::kZlib) &&
              slides.Add(sand, PictureSixteenWriter::kRaw),
          "a slide show");
    Put("slides", "three", slides.Build());

    // The two profiles have the numbers 0 and 2. The gap makes a profile's number differ from its
    // place in the list: the second stands at place 1 but has number 2. The next number, 3, lies
    // above both.
    ProfileArchive profiles;
    profiles.nextProfileNumber = 3;
    ProfileRecord first;
    first.number = 0;
    first.levelReached = 2;
    first.keys = KeySetRecord::Preset(0);
    first.keysSecond = KeySetRecord::Preset(1);
    first.name = ProfileRecord::Units("Cade Brannock");
    // Follows from the saves in the next line: 0 and 1 are taken, so 2 is the next one free.
    first.nextSaveNumber = 2;
    first.saves = {{0, "Save_000.dat"}, {1, "Save_001.dat"}};
    ProfileRecord second;
    second.number = 2;
    // The first profile keeps its marker and this one goes without, so that one file shows the
    // reader both forms of a key set.
    second.keys.marker = false;
    second.name = ProfileRecord::Units("Ash");
    profiles.profiles = {first, second};
    profiles.active = 1;
    Put("profiles", "two", profiles.Build());

    // The thumbnail compressed, so the whole header fits the fuzzers' input size.
    SaveHeader save;
    save.title = ProfileRecord::Units("At the ford");
    Bytes saveBytes = save.Build();
    PictureSixteenWriter thumbnail(160, 120);
    // i / 160 is the row, so each row has a single colour and the picture packs well. Row 1 is
    // 0x0841; the cast keeps 16 bits, which makes the last row 119 * 0x0841 = 251447, cut to
    // 0xD637.
    for (size_t i = 0; i < thumbnail.Pixels().size(); ++i) thumbnail.Pixels()[i] = static_cast<uint16_t>(i / 160 * 0x0841);
    Bytes packed;
    Check(thumbnail.Build(PictureSixteenWriter::kBzip2, packed), "a thumbnail");
    // Where the thumbnail starts: behind 4 + 4 + 2 bytes, the level's name and one more byte. With
    // a name of 8 letters that is 19. A change to the header's layout in front of the thumbnail
    // must be repeated here.
    const size_t at = 4 + 4 + 2 + save.levelName.size() + 1;
    // A raw picture is a header of 12 bytes and two bytes for each pixel, 12 + 38400 = 38412. This
    // must be just the size that Build wrote, or the cut would leave picture bytes behind or take
    // some of the fields after it.
    const size_t rawSize = 12 + size_t{160} * 120 * 2;
    // The raw picture is taken out first and the packed one put in at the same offset; the other
    // way round, the erase would hit the new bytes.
    saveBytes.erase(saveBytes.begin() + static_cast<ptrdiff_t>(at), saveBytes.begin() + static_cast<ptrdiff_t>(at + rawSize));
    saveBytes.insert(saveBytes.begin() + static_cast<ptrdiff_t>(at), packed.begin(), packed.end());
    Put("save_header", "quick", saveBytes);

    for (int which : {0, 1}) {
        Bytes keys;
        KeySetRecord::Preset(which).Append(keys);
        Put("keyset", "preset" + std::to_string(which), keys);
    }
    KeySetRecord older = KeySetRecord::Preset(0);
    older.marker = false;
    // The resize brings the list to 40 codes whatever the preset holds, and the value 0x1E goes
    // only to entries it adds.
    older.codes.resize(40, 0x1E);
    // 300 does not fit into one byte, so a reader that kept only the low eight bits would get 44.
    older.codes[3] = 300;
    Bytes olderBytes;
    older.Append(olderBytes);
    Put("keyset", "older", olderBytes);

    // The sound's files after the byte that picks the reader (fuzz_sound_data).
    auto putSound = [](uint8_t reader, const std::string& name, const Bytes& file) {
        // The braces make a single byte with the reader's number; round brackets would make that
        // many zero bytes instead.
        Bytes bytes{reader};
        bytes.insert(bytes.end(), file.begin(), file.end());
        Put("sound_data", name, bytes);
    };
    // A single effect and groups of different kinds and sizes; the last group has no members at
    // all, which the reader must step over without taking a name.
    EffectBank effects;
    effects.Single(1, "fx\\one").Group(EffectBankRecord::kRandom, 2, 1, {"fx\\a", "fx\\b"});
    effects.Group(EffectBankRecord::kMaterial, 3, 0, {"m0", "m1", "m2"}).Group(7, 4, 0, {});
    putSound(0, "effects", effects.Build());
    EffectBank menu;
    menu.Group(EffectBankRecord::kMaterial, 2, 0, {"press", "focus", "spare"}).Group(EffectBankRecord::kMaterial, 11, 0, {"a"});
    putSound(1, "menu", menu.Build());
    SoundBank sounds;
    // The numbers jump from 1 to 7 and from 9 to 200, so a record's number is not its place in the
    // list, and one name is 64 letters long.
    sounds.records = {{0, "Sources\\zero.wav"}, {1, "one"}, {7, std::string(64, 'x')}, {9, "nine"}, {200, "last"}};
    putSound(2, "sounds", sounds.Build());
    ExclamationList remarks;
    // The middle entry is empty, so the reader has to keep counting entries when one has nothing
    // in it.
    remarks.exclamations = {{0, 3}, {}, {1}};
    putSound(3, "remarks", remarks.Build());
    SoundListHunk list;
    list.effects = {1, 2, 3};
    list.sounds = {1, 9, 112};
    list.villains = {0, 1};
    list.civilians = {2};
    list.players = {0};
    putSound(4, "list", list.Build());
    MusicHunk music;
    // Pools 0 and 2 are filled and pool 1 is passed over, which puts a gap between two pools with
    // names.
    music.pools[0] = {"quiet_01.wav", "quiet_02.wav"};
    music.pools[2] = {"fight_01.wav"};
    putSound(5, "music", music.Build());
    // Two sources of different shape: one ambient that leaves most fields at their defaults, and
    // one that repeats and has an outline.
    SoundSourceHunk sources;
    SoundSourceRecord ambient;
    ambient.ambient = 1;
    ambient.sample = 9;
    SoundSourceRecord repeating;
    repeating.kind = 2;
    repeating.sample = 1;
    repeating.longestDelay = 30;
    // The last point is the first one again, so the outline is closed.
    repeating.points = {{300, 200}, {340, 260}, {300, 200}};
    // Both radii are equal, which leaves no distance between near and far; a division by their
    // difference would be a division by zero.
    repeating.nearRadius = 100;
    repeating.farRadius = 100;
    repeating.noiseCovering = 400;
    sources.sources = {ambient, repeating};
    putSound(6, "sources", sources.Build());
    // The builds are passed without the byte that putSound adds, because in a level each one is
    // the body of a hunk. This must come after the three objects above are filled.
    PutLevels(list.Build(), music.Build(), sources.Build());
    PutDemoLevels();

    // The sound section's sound object opens its archives and menu bank
    // here: empty ones keep it quiet.
    for (const char* archive : {"data/interface/dialogs/dialogs.pak", "data/sounds/fxs.pak",
                                "data/sounds/expressions.pak", "data/music/music.pak"})
        Check(ArchiveWriter().WriteTo(archive), "an empty archive");
    // A bank without entries, but still a complete file.
    Check(WriteFileBytes("data/sounds/menu/menu.fxg", EffectBank{}.Build()), "an empty menu bank");
    // Writes every pair of section and version. The loop must stay behind the archives made just
    // above, which the sound section opens while it is written.
    for (size_t section = 0; section < SavedSections::Sections().size(); ++section)
        for (size_t version = 0; version < std::size(SavedSections::kVersions); ++version)
            PutSection(section, version);

    // Frames: a u16 count, then frame records (the counted stream's form
    // is the same count followed by shorter headers).
    SpriteWriter sprites;
    // A test figure with holes. The loop starts at row 1 and stops before column 5, so row 0 and
    // the last column stay as the picture was created, and odd rows begin one pixel later than
    // even ones. The colour depends on the place: x = 1, y = 1 gives 0x8410 + 0x0821 + 1 = 0x8C32.
    SpriteWriter::Picture figure(6, 5);
    for (int y = 1; y < 5; ++y)
        for (int x = y % 2; x < 5; ++x) figure.At(x, y) = static_cast<uint16_t>(0x8410 + 0x0821 * x + y);
    // The two special colours go over pixels that the loop has just drawn, so they must be set
    // after it. They stand side by side in the middle of row 3.
    figure.At(2, 3) = SpriteWriter::kShadowKey;
    figure.At(3, 3) = SpriteWriter::kTransparent;
    sprites.AddFrame(figure);
    sprites.AddFrame(SpriteWriter::Picture(3, 2));
    // Rows that store nothing: last 0xFFFF under any first, and a first
    // beyond its last; then one pixel of the shadow colour.
    sprites.AddPacked(4, 3, {2, SpriteWriter::kNoPixel, 3, 1, 1, 1, 0x03FF});
    Bytes krf;
    // The count comes from the writer, so a frame added above is counted without a change here.
    AppendU16(krf, static_cast<uint16_t>(sprites.FrameCount()));
    const Bytes records = sprites.Records();
    krf.insert(krf.end(), records.begin(), records.end());
    Put("frames", "records", krf);
    Put("frames", "stream", sprites.Stream());
    const SpriteWriter::Damage damages[] = {SpriteWriter::Damage::LastAtWidth, SpriteWriter::Damage::SizeNotRows,
                                            SpriteWriter::Damage::AboveTwoMiB, SpriteWriter::Damage::Truncated};
    // Each seed has a sound frame followed by the same figure damaged in one way, so the reader
    // has already accepted one record when it meets the bad one.
    for (SpriteWriter::Damage damage : damages) {
        SpriteWriter damaged;
        damaged.AddFrame(figure);
        damaged.AddFrame(figure, damage);
        Bytes bytes;
        // Written by hand and so tied to the two AddFrame calls above.
        AppendU16(bytes, 2);
        const Bytes more = damaged.Records();
        bytes.insert(bytes.end(), more.begin(), more.end());
        Put("frames", "damaged" + std::to_string(static_cast<int>(damage)), bytes);
    }

    // Sprite files and records: the file, then the record of each kind,
    // sound and damaged.
    for (unsigned kind = 0; kind < 3; ++kind) {
        // The first byte carries both choices, file or record and which kind, and the rest follows
        // it. The kind is also added to the name, so the three rounds of the loop do not write
        // over each other.
        auto put = [&](const char* name, bool file, const Bytes& rest) {
            Bytes bytes{SpriteInputs::FirstByte(file, kind)};
            bytes.insert(bytes.end(), rest.begin(), rest.end());
            Put("sprite", std::string(name) + std::to_string(kind), bytes);
        };
        // The file is the same in each round; only the first byte differs. The record below is
        // made for the kind itself.
        put("file", true, SpriteInputs::Hero().File());
        put("oldfile", true, SpriteInputs::Hero().File(SpriteWriter::FileDamage::Version));
        put("cutfile", true, SpriteInputs::Hero().File(SpriteWriter::FileDamage::Truncated));
        put("record", false, SpriteInputs::Record(kind));
    }

    // Level records: the reader's byte, then the record.
    auto level = [](const char* name, LevelRecords::Reader reader, const Bytes& record) {
        // The number of the reader becomes the first byte. The name is used only during the call,
        // so callers may pass the c_str() of a string that ends with the statement.
        Bytes bytes{static_cast<uint8_t>(reader)};
        bytes.insert(bytes.end(), record.begin(), record.end());
        Put("level_records", name, bytes);
    };
    // A square of side 40, shared by the polygon, the surround record and the zones below.
    const std::vector<LevelWriter::Point16> square = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    level("polygon", LevelRecords::kPolygon, LevelWriter::Polygon(square));
    level("surround", LevelRecords::kSurround,
          LevelWriter::Surround(square, {{0, 0, 1, 0, 1}, {30, 0, 0xFFFF, 1, 0}, {5, 5, 2, 0, 3}}));
    LevelWriter::ScriptZone zone;
    zone.polygon = square;
    zone.level = 1;
    zone.sector = 2;
    level("zone", LevelRecords::kScriptZone, LevelWriter::Zone(zone));
    // The same zone goes on with a script and a class name added, so the record without them has
    // to be written before these lines.
    zone.hasScript = true;
    zone.className = "Gate";
    level("zone-named", LevelRecords::kScriptZone, LevelWriter::Zone(zone));
    LevelWriter::SightObstacle obstacle;
    obstacle.vertices = {{0, 0, 0, 8}, {20, 0, 0, 8}, {20, 10, 1, 12}, {0, 10, 0, 8}};
    // The three maxima are given by hand and must match the vertices: the largest x is 20, the
    // largest y 10, and the largest last value 12, at the third corner.
    obstacle.maxX = 20;
    obstacle.maxY = 10;
    obstacle.maxZ = 12;
    level("obstacle", LevelRecords::kSightObstacle, LevelWriter::Obstacle(obstacle));
    // Only now, after the plain obstacle is written, does the same object get its projection
    // fields.
    obstacle.projection = true;
    obstacle.layer = 1;
    obstacle.motionArea = 3;
    level("obstacle-projection", LevelRecords::kSightObstacle, LevelWriter::Obstacle(obstacle));
    // Three rows of 16 characters, which must agree with the width and height set below. The rows
    // start and end differently: set pixels at the left, at both edges, and only in the middle.
    const std::vector<std::string> picture = {"###########.....", "#..............#", "....######......"};
    LevelWriter::Mask mask;
    mask.flags = 0x13;
    mask.characterOutline = {{0, 10}, {8, 14}, {16, 12}};
    mask.projectileOutline = {{0, 8}, {16, 8}};
    // The last index below kObstacles, so the highest value that still names an obstacle is
    // covered.
    mask.obstacleIndex = LevelRecords::kObstacles - 1;
    mask.width = 16;
    mask.height = 3;
    mask.data = LevelWriter::MaskData(picture);
    level("mask", LevelRecords::kMask, LevelWriter::MaskRecord(mask));
    const LevelWriter::MaskDamage maskDamages[] = {LevelWriter::MaskDamage::RowPastData,
                                                   LevelWriter::MaskDamage::PacketPastRow,
                                                   LevelWriter::MaskDamage::MissingRow};
    for (LevelWriter::MaskDamage damage : maskDamages) {
        // Works on a copy, so the damage touches only the pixel data and does not add up from one
        // seed to the next.
        LevelWriter::Mask damaged = mask;
        damaged.data = LevelWriter::DamagedMaskData(picture, damage);
        level(("mask-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kMask,
              LevelWriter::MaskRecord(damaged));
    }
    // Effects: on the ground, above it, before their sprite point, and
    // damaged.
    auto effect = [](const char* profile, int16_t x, int16_t y, uint16_t height, uint8_t always) {
        // Builds one effect record from the five values in which the seeds differ; the file name
        // is the same in each.
        LevelWriter::Effect record;
        record.file = "fx";
        record.profile = profile;
        record.x = x;
        record.y = y;
        record.height = height;
        record.alwaysDrawn = always;
        return record;
    };
    // Script targets: clickable and shootable, and damaged.
    LevelWriter::Target target;
    // The effect and the target are given the same position, 40,30.
    target.effect = effect("water", 40, 30, 12, 0);
    target.x = 40;
    target.y = 30;
    target.flags = 0x44;
    target.scriptClass = "Bottle";
    level("target", LevelRecords::kTarget, LevelWriter::TargetRecord(target));
    for (LevelWriter::TargetDamage damage : {LevelWriter::TargetDamage::CutInFlags, LevelWriter::TargetDamage::CutInName,
                                             LevelWriter::TargetDamage::LongName, LevelWriter::TargetDamage::CountPastEnd})
        level(("target-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kTarget,
              LevelWriter::DamagedTargetRecord(target, damage));
    level("effect-ground", LevelRecords::kEffect, LevelWriter::EffectRecord(effect("water", 10, 20, 0, 0)));
    level("effect-above", LevelRecords::kEffect, LevelWriter::EffectRecord(effect("water", 10, 20, 6, 1)));
    level("effect-wide", LevelRecords::kEffect, LevelWriter::EffectRecord(effect("wide", 10, 20, 0, 0)));
    for (LevelWriter::EffectDamage damage : {LevelWriter::EffectDamage::CutInName, LevelWriter::EffectDamage::CutInPosition,
                                             LevelWriter::EffectDamage::CutInTail, LevelWriter::EffectDamage::LongName})
        level(("effect-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kEffect,
              LevelWriter::DamagedEffectRecord(effect("water", 10, 20, 0, 0), damage));

    // Objects: placed, carried, a Gatling gun with its arc, and damaged.
    auto object = [](bool placed, bool gatling) {
        // The arc is filled in for ordinary objects as well. It starts at 14 and ends at 2, so the
        // end is the smaller number, and a test that only asks for start <= value <= end would
        // find nothing in it.
        LevelWriter::Object record;
        record.file = "walker";
        record.profile = "walk";
        record.placed = placed;
        record.x = 40;
        record.y = 30;
        record.quantity = 5;
        record.gatling = gatling;
        record.arcStart = 14;
        record.arcEnd = 2;
        return record;
    };
    // The three sound records switch one thing at a time: placed, then not placed, then placed
    // with the gun's arc.
    level("object", LevelRecords::kObject, LevelWriter::ObjectRecord(object(true, false)));
    level("object-carried", LevelRecords::kObject, LevelWriter::ObjectRecord(object(false, false)));
    level("gatling", LevelRecords::kGatling, LevelWriter::ObjectRecord(object(true, true)));
    for (LevelWriter::ObjectDamage damage : {LevelWriter::ObjectDamage::CutInSprite, LevelWriter::ObjectDamage::NoQuantity,
                                             LevelWriter::ObjectDamage::CutInArc, LevelWriter::ObjectDamage::LongName})
        level(("gatling-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kGatling,
              LevelWriter::DamagedObjectRecord(object(true, true), damage));

    // Characters: each start action, and damaged.
    auto character = [](uint16_t action) {
        // The common character for the records below: three skipped bytes and a start action given
        // by the caller. Those who want no skipped bytes clear the list on their own copy.
        LevelWriter::Character record;
        record.file = "walker";
        record.profile = "walk";
        record.x = 120;
        record.y = 90;
        record.skipped = {1, 2, 3};
        record.action = action;
        return record;
    };
    for (uint16_t action : {0, 7, 16, 33})
        level(("character" + std::to_string(action)).c_str(), LevelRecords::kCharacter,
              LevelWriter::CharacterRecord(character(action)));
    for (LevelWriter::CharacterDamage damage :
         {LevelWriter::CharacterDamage::CutInSprite, LevelWriter::CharacterDamage::CutInSkipped,
          LevelWriter::CharacterDamage::NoAction, LevelWriter::CharacterDamage::LongSkip})
        level(("character-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kCharacter,
              LevelWriter::DamagedCharacterRecord(character(7), damage));
    // Pellam: standing with his alternate profile and centred boxes, and
    // damaged.
    LevelWriter::Character pellam = character(0);
    pellam.altFile = "walker";
    pellam.altProfile = "walk";
    pellam.skipped.clear();
    // Moves each value of the box by the same 20, so its size stays the same. The cast brings the
    // sum back to 16 bits.
    for (uint16_t& v : pellam.box) v = static_cast<uint16_t>(v + 20);
    level("pellam", LevelRecords::kPellam, LevelWriter::CharacterRecord(pellam));
    for (LevelWriter::CharacterDamage damage : {LevelWriter::CharacterDamage::CutInSprite,
                                                LevelWriter::CharacterDamage::NoAction})
        level(("pellam-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kPellam,
              LevelWriter::DamagedCharacterRecord(pellam, damage));

    // Tobin: standing, and damaged.
    LevelWriter::Character tobin = character(0);
    // This record without skipped bytes is used again for Ysolde further down, so it should not be
    // changed in between.
    tobin.skipped.clear();
    level("tobin", LevelRecords::kTobin, LevelWriter::CharacterRecord(tobin));
    for (LevelWriter::CharacterDamage damage :
         {LevelWriter::CharacterDamage::CutInSprite, LevelWriter::CharacterDamage::NoAction})
        level(("tobin-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kTobin,
              LevelWriter::DamagedCharacterRecord(tobin, damage));
    // Brannock: lying at the start, and damaged.
    level("brannock", LevelRecords::kBrannock, LevelWriter::CharacterRecord(character(7)));
    level("brannock-damaged", LevelRecords::kBrannock,
          LevelWriter::DamagedCharacterRecord(character(7), LevelWriter::CharacterDamage::CutInSkipped));
    // Lirae: standing, and damaged.
    level("lirae", LevelRecords::kLirae, LevelWriter::CharacterRecord(character(0)));
    level("lirae-damaged", LevelRecords::kLirae,
          LevelWriter::DamagedCharacterRecord(character(0), LevelWriter::CharacterDamage::NoAction));
    // Animals: a species byte, then the record; with skipped bytes, and damaged.
    for (uint8_t species : {0, 2, 6}) {
        // Braces again, for one byte holding the species. The lambda `level` then puts the
        // reader's byte in front, so the species is the second byte of the seed.
        Bytes record{species};
        const Bytes animal = LevelWriter::AnimalRecord(character(0));
        record.insert(record.end(), animal.begin(), animal.end());
        level(("animal-" + std::to_string(species)).c_str(), LevelRecords::kAnimal, record);
    }
    for (LevelWriter::CharacterDamage damage :
         {LevelWriter::CharacterDamage::CutInSkipped, LevelWriter::CharacterDamage::LongSkip}) {
        // Uses species 1, which the undamaged records above leave out.
        Bytes record{1};
        const Bytes animal = LevelWriter::DamagedAnimalRecord(character(7), damage);
        record.insert(record.end(), animal.begin(), animal.end());
        level(("animal-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kAnimal, record);
    }

    // Horses: standing, with skipped bytes, and damaged.
    level("horse", LevelRecords::kHorse, LevelWriter::HorseRecord(character(0)));
    level("horse-skip", LevelRecords::kHorse, LevelWriter::HorseRecord(character(7)));
    for (LevelWriter::CharacterDamage damage : {LevelWriter::CharacterDamage::CutInSprite,
                                                LevelWriter::CharacterDamage::CutInSkipped,
                                                LevelWriter::CharacterDamage::LongSkip})
        level(("horse-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kHorse,
              LevelWriter::DamagedHorseRecord(character(7), damage));

    // Ysolde: standing, and damaged.
    level("ysolde", LevelRecords::kYsolde, LevelWriter::CharacterRecord(tobin));
    for (LevelWriter::CharacterDamage damage :
         {LevelWriter::CharacterDamage::CutInSprite, LevelWriter::CharacterDamage::CutInSkipped})
        level(("ysolde-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kYsolde,
              LevelWriter::DamagedCharacterRecord(tobin, damage));
    // Quintaro: standing, lying, and damaged.
    level("quintaro", LevelRecords::kQuintaro, LevelWriter::CharacterRecord(character(0)));
    level("quintaro-lying", LevelRecords::kQuintaro, LevelWriter::CharacterRecord(character(7)));
    for (LevelWriter::CharacterDamage damage :
         {LevelWriter::CharacterDamage::CutInSprite, LevelWriter::CharacterDamage::LongSkip})
        level(("quintaro-damaged" + std::to_string(static_cast<int>(damage))).c_str(), LevelRecords::kQuintaro,
              LevelWriter::DamagedCharacterRecord(character(0), damage));

    // NPCs: unscripted, named, with a patrol path, and cut.
    for (const char* script : {"", "Guard"}) {
        // The name of the script decides the rest: without one the path is 0xFFFF, and with
        // "Guard" it is path 0, so one pass covers both combinations.
        LevelWriter::NPC npc;
        npc.body = character(4);
        npc.body.skipped.clear();
        npc.script = script;
        npc.path = script[0] == 0 ? 0xFFFF : 0;
        const Bytes record = LevelWriter::NPCRecord(npc);
        // The complete record and the same record without its last 3 bytes, so the cut falls
        // behind everything else that was read well.
        level((std::string("npc-") + script).c_str(), LevelRecords::kNPC, record);
        level((std::string("npc-cut-") + script).c_str(), LevelRecords::kNPC,
              Bytes(record.begin(), record.end() - 3));
    }
    // Civilians: a sociable one of each reaction byte, one with a path, and cut in its attributes.
    for (uint8_t reaction : {0, 1, 2, 3, 0x83}) {
        LevelWriter::NPC npc;
        npc.body = character(4);
        npc.body.skipped.clear();
        // Reaction 1 alone gets action 0, and in the next line reaction 2 alone gets a path; the
        // others keep action 2 and 0xFFFF.
        npc.action = reaction == 1 ? 0 : 2;
        npc.path = reaction == 2 ? 0 : 0xFFFF;
        const Bytes record = LevelWriter::CivilianRecord(npc, 7 + reaction, reaction, 20);
        // The reaction is written as a number, so 0x83 gives "civilian-131", and its third-last
        // argument is 7 + 131 = 138.
        level(("civilian-" + std::to_string(reaction)).c_str(), LevelRecords::kCivilian, record);
        // One cut record is enough, so it is made in the first round only; the name has no number
        // and would otherwise be written five times.
        if (reaction == 0)
            level("civilian-cut", LevelRecords::kCivilian, Bytes(record.begin(), record.end() - 7));
    }

    // Villains: sober and drunk, scripted, and cut in the tail.
    for (uint8_t alcohol : {0, 90}) {
        LevelWriter::Villain villain;
        villain.npc.body = character(4);
        villain.npc.body.skipped.clear();
        // The sober villain has no script and the drunk one has "Guard", so the two seeds differ
        // in the script as well as in the alcohol.
        villain.npc.script = alcohol == 0 ? "" : "Guard";
        villain.profile = LevelRecords::kVillainProfile;
        villain.house = 1;
        villain.awareness = 0x83;
        villain.alcohol = alcohol;
        const Bytes record = LevelWriter::VillainRecord(villain);
        // Gives "villain-0" and "villain-90"; the cut ones lose their last 9 bytes.
        level(("villain-" + std::to_string(alcohol)).c_str(), LevelRecords::kVillain, record);
        level(("villain-cut-" + std::to_string(alcohol)).c_str(), LevelRecords::kVillain,
              Bytes(record.begin(), record.end() - 9));
    }

    PutLevelHunks();

    // The empty string in the middle must still count as a line, and the third holds signs that a
    // text reader might take for a comment or an escape.
    const std::vector<std::string> strings = {"Objective: reach the pass", "", "Line with # and \\ signs"};
    Put("script_strings", "strings", LevelWriter::ScriptStrings(strings));
    const LevelWriter::StringsDamage stringDamages[] = {
        LevelWriter::StringsDamage::UnterminatedLast, LevelWriter::StringsDamage::CarriageReturns,
        LevelWriter::StringsDamage::ZeroByte, LevelWriter::StringsDamage::LongLine, LevelWriter::StringsDamage::Binary};
    for (LevelWriter::StringsDamage damage : stringDamages)
        Put("script_strings", "damaged" + std::to_string(static_cast<int>(damage)),
            LevelWriter::DamagedScriptStrings(strings, damage));

    // The catalogues: the first byte picks the file.
    {
        // The block limits the life of the two catalogues, to which the table below holds
        // references.
        CatalogFile weapons;
        const char* const description =
            "weapons\n"
            "firearm 1 Colt range=520 pointblank=8 magazine=6 bullets=1 maxheat=24 heatup=4 cooling=2 "
            "high=95,80,60,40,25 medium=75,60,45,30,15 low=55,45,30,18,8\n"
            "firearm -2 Rifle range=900 high=200,180,160,140,120 medium=150,130,110,90,70 low=100,80,60,40,20\n"
            "firearm -3 Gun range=0 bullets=3 dispersion=4\n";
        Check(CatalogFile::Parse(description, weapons, nullptr), "the weapon catalogue seed");
        CatalogFile characters;
        Check(CatalogFile::Parse("characters\n"
                                 "character -4 Pellam weapon=1 speech=3 properties=70,65,90,55,25,35,75\n"
                                 "character -2 Brannock weapon=9 hobbies=1,2,3,4,5,6,7,8\n",
                                 characters, nullptr),
              "the compendium seed");
        // `pick` is the byte that goes in front of the file and `file` a reference, so the
        // catalogues are not copied and must live as long as the table.
        const struct {
            uint8_t pick;
            const char* name;
            const CatalogFile& file;
        } catalogs[] = {{0, "weapons", weapons}, {1, "characters", characters}};
        for (const auto& c : catalogs) {
            const Bytes whole = c.file.Build();
            Bytes seed{c.pick};
            seed.insert(seed.end(), whole.begin(), whole.end());
            Put("catalogs", c.name, seed);
            // The damage is done to the bare file, before the pick byte is added, because it is
            // placed by record size and one byte in front would shift each record. Each damaged
            // file then gets the same first byte as the whole one.
            for (const auto& [damage, bytes] : DamagedCatalogs(whole, c.file.RecordSize())) {
                Bytes damaged{c.pick};
                damaged.insert(damaged.end(), bytes.begin(), bytes.end());
                Put("catalogs", std::string(c.name) + "-" + damage, damaged);
            }
        }
    }

    // Comes before the data folder is removed: on Windows a file that is still open cannot be
    // deleted as a rule.
    QLFile::CloseAllArchives();
    fs::remove("seed.tmp");
    // This is the folder of empty archives made above, below the output folder, and not the demo
    // data that was read. Only the seed folders are meant to stay.
    fs::remove_all("data");
    fs::remove("seed.png");
    return gFailed ? 1 : 0;
}
