// qlksound: the sound's files.
//   qlksound demo DESCRIPTION DATA STAGE   the demo's banks and lists into the data folder DATA
//                                          (below "data/sounds"), its samples into STAGE/wav with
//                                          one qlkarc list per archive (STAGE/fxs.list,
//                                          expressions.list, music.list) and Level_00's hunk
//                                          bodies (STAGE/level_00.fxbk, .msic, .snd)
//   qlksound wav OUT.wav RECIPE NUMBERS... one sample (recipes: tools/formats/SoundSynth.h)
//   qlksound damaged FOLDER                damaged banks, lists and hunks, each named for its fault
//   qlksound dump FILE...                  prints effect and menu banks, sound banks and
//                                          exclamation lists, read as the game reads them
//   qlksound dump-hunk FXBK|MSIC|SND FILE  prints a level hunk's body
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "SoundSynth.h"
#include "SoundWriter.h"
#include "WavWriter.h"
#include "engine/QLRecordReader.h"

namespace fs = std::filesystem;

namespace {

// Returns 2, so callers can return its result as the exit code; work that was started and failed
// ends with 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: qlksound demo DESCRIPTION DATA STAGE\n"
                 "       qlksound wav OUT.wav RECIPE NUMBERS...\n"
                 "       qlksound damaged FOLDER\n"
                 "       qlksound dump FILE...\n"
                 "       qlksound dump-hunk FXBK|MSIC|SND FILE\n");
    return 2;
}

// The result is false every time, so a bool function can write "return Fail(...)"; the int
// functions use "return Fail(error), 1", where the comma throws the false away and keeps the exit
// code.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "qlksound: %s\n", message.c_str());
    return false;
}

// Prints the reason itself when the write fails, so callers only pass the false on and must not
// report it again.
bool Put(const fs::path& path, const Bytes& bytes) {
    std::string error;
    if (!WriteFileBytes(path.string(), bytes, &error)) return Fail(error);
    return true;
}

// A game data path ("Data\Sounds\Menu\x.wav") as the file layer finds it
// on disk below the data folder's parent.
std::string DiskPath(const std::string& name) {
    // "Data\Sounds\Menu\x.wav" becomes "data/sounds/menu/x.wav". Only A to Z are lowered, other
    // bytes stay as they are, and two names that differ only in case end up at one path.
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return path;
}

// The archive a sample goes into, by its folder.
std::string ArchiveOf(const std::string& name) {
    // rfind with start 0 can match only at the very beginning, so this is a prefix test. It is
    // case-sensitive, and a name that matches neither folder falls through to "fxs".
    if (name.rfind("Data\\Musics\\", 0) == 0) return "music";
    if (name.rfind("Data\\Sounds\\Expressions\\", 0) == 0) return "expressions";
    return "fxs";
}

// Effect and menu names may leave out their extension. "fx\one" becomes "fx\one.wav", a name with
// a dot four characters from its end is kept, and a name shorter than five characters is returned
// unchanged.
std::string BankName(const std::string& name) {
    const size_t n = name.size();
    return n >= 5 && name[n - 4] != '.' ? name + ".wav" : name;
}

// Base 0 lets the prefix choose: "16", "0x10" and "020" all give 16. Trailing text such as "12a"
// and values above 32 bits are refused, and value is written only on success.
bool ParseNumber(const std::string& text, uint32_t& value) {
    try {
        size_t used = 0;
        const unsigned long long parsed = std::stoull(text, &used, 0);
        if (used != text.size() || parsed > 0xFFFFFFFFull) return false;
        value = static_cast<uint32_t>(parsed);
        return true;
    } catch (...) {
        // stoull throws when the text has no digits or the number overflows; both count as an
        // ordinary parse failure here.
        return false;
    }
}

// Appends to values, so the caller passes an empty vector. "10,20" gives two numbers and "10,,20"
// fails on the empty part, but a single trailing comma is accepted because getline yields no part
// after it. An empty text fails.
bool ParseList(const std::string& text, std::vector<uint32_t>& values) {
    std::stringstream parts(text);
    for (std::string part; std::getline(parts, part, ',');) {
        uint32_t value = 0;
        if (!ParseNumber(part, value)) return false;
        values.push_back(value);
    }
    return !values.empty();
}

// ParseDescription fills this and MakeDemo writes it out. Samples are keyed by their full game
// path, which is what the checks for missing samples look up and what decides the archive; the
// map's order is also the order of the archive lists.
struct Demo {
    std::map<std::string, std::pair<std::string, std::vector<double>>> samples;  // name: recipe, numbers
    EffectBank effects;
    EffectBank menu;
    SoundBank sounds;
    std::vector<std::pair<std::string, ExclamationList>> exclamations;
    SoundListHunk list;
    MusicHunk music;
    SoundSourceHunk sources;
};

// Reads the words after "level source", each either a bare flag or key=numbers, in any order. On
// false, problem holds the reason and source may be half filled, so the caller must drop it.
bool ParseSource(const std::vector<std::string>& words, SoundSourceRecord& source, std::string& problem) {
    source = SoundSourceRecord{};
    bool sample = false;
    for (size_t i = 2; i < words.size(); ++i) {
        const std::string& word = words[i];
        const size_t eq = word.find('=');
        // Without a "=", eq is npos and substr returns the whole word, so the flags below can be
        // compared through key as well.
        const std::string key = word.substr(0, eq);
        std::vector<uint32_t> values;
        if (eq == std::string::npos) {
            if (key == "ambient")
                source.ambient = 1;
            else if (key == "off")
                source.switchedOn = 0;
            else
                return problem = "unknown source word \"" + word + "\"", false;
            continue;
        }
        // The comma expression stores the message and still returns false; the same form is used
        // for the other errors here.
        if (!ParseList(word.substr(eq + 1), values)) return problem = "bad numbers in \"" + word + "\"", false;
        // For keys that take exactly one number of at most 65535; the field stays untouched when
        // that does not hold. The sample key does not go through it because its number may use all
        // 32 bits.
        auto one = [&](auto& field) {
            if (values.size() != 1 || values[0] > 0xFFFF) return false;
            field = static_cast<std::remove_reference_t<decltype(field)>>(values[0]);
            return true;
        };
        bool ok = true;
        if (key == "sample") {
            ok = values.size() == 1;
            // Reading the first value is fine even when ok is already false, because ParseList
            // never succeeds with an empty list.
            source.sample = values[0];
            sample = true;
        } else if (key == "kind")
            ok = one(source.kind) && source.kind <= 3;
        else if (key == "altitude")
            ok = one(source.altitude) && source.altitude <= 3;
        else if (key == "near")
            ok = one(source.nearRadius);
        else if (key == "far")
            ok = one(source.farRadius);
        else if (key == "cover")
            ok = one(source.noiseCovering);
        else if (key == "delays") {
            // The order is shortest, longest, step: "delays=10,50,5" means 10 to 50 in steps of 5.
            ok = values.size() == 3;
            if (ok) source.shortestDelay = values[0], source.longestDelay = values[1], source.delayStep = values[2];
        } else if (key == "volume") {
            ok = values.size() == 2 && values[0] <= 255 && values[1] <= 255;
            if (ok) source.nearVolume = values[0], source.farVolume = values[1];
        } else if (key == "points") {
            // Numbers pair up as x and y, so "points=10,20,30,40" gives (10, 20) and (30, 40), and
            // an odd count is refused. A second points word adds to the first, while the other
            // keys overwrite.
            ok = values.size() % 2 == 0;
            for (size_t p = 0; ok && p < values.size(); p += 2) {
                ok = values[p] <= 0xFFFF && values[p + 1] <= 0xFFFF;
                source.points.emplace_back(values[p], values[p + 1]);
            }
        } else {
            return problem = "unknown source key \"" + key + "\"", false;
        }
        if (!ok) return problem = "bad value in \"" + word + "\"", false;
    }
    // A flag records that the key was seen, since 0 is a number the user may give and cannot stand
    // for "missing".
    if (!sample) return problem = "a source needs its sample", false;
    if (!source.ambient && source.points.empty()) return problem = "a source needs its points or \"ambient\"", false;
    return true;
}

// Works through the text once, line by line, and stops at the first error with demo partly filled.
// Names are looked up as soon as they are used, so a sample line has to come before the lines that
// refer to it.
bool ParseDescription(const std::string& text, Demo& demo, std::string& error) {
    std::istringstream lines(text);
    std::string line, problem;
    int number = 0;
    // Captures the line number by reference, so the message carries the line being read at the
    // time of the failure, counted from 1.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    // Points into demo.exclamations, whose elements can move when the vector grows. It stays valid
    // because that vector grows only in the "exclamations" branch, which sets the pointer again
    // right after.
    ExclamationList* current = nullptr;
    while (std::getline(lines, line)) {
        ++number;
        std::istringstream stream(line);
        std::vector<std::string> words;
        for (std::string word; stream >> word;) words.push_back(word);
        // Blank and comment lines are skipped only after the line was counted, so error messages
        // still match the file.
        if (words.empty() || words[0][0] == '#') continue;
        const std::string& keyword = words[0];
        std::vector<uint32_t> numbers;
        // Replaces the contents of numbers with the words from first on. When there are none it
        // succeeds with an empty list, which is what a bare "remark" relies on.
        auto numbersFrom = [&](size_t first) {
            numbers.clear();
            for (size_t i = first; i < words.size(); ++i) {
                uint32_t value = 0;
                if (!ParseNumber(words[i], value)) return false;
                numbers.push_back(value);
            }
            return true;
        };
        if (keyword == "sample") {
            if (words.size() < 3) return fail("sample NAME RECIPE NUMBERS...");
            std::vector<double> values;
            // atof gives 0 for text that is not a number, so a mistyped value is not reported
            // here; only the recipe can refuse the result.
            for (size_t i = 3; i < words.size(); ++i) values.push_back(std::atof(words[i].c_str()));
            std::vector<int16_t> check;
            // A trial run whose sound is thrown away. It makes a bad recipe fail with its line
            // number and before any file is written, and it lets MakeDemo repeat the call without
            // checking it.
            if (!SoundSynth::Make(words[2], values, check, &problem)) return fail(problem);
            // emplace does not overwrite; its second member is false when the name was already
            // there, and that is the test for duplicates.
            if (!demo.samples.emplace(words[1], std::make_pair(words[2], values)).second)
                return fail("sample \"" + words[1] + "\" twice");
        } else if (keyword == "effect") {
            uint32_t id = 0;
            if (words.size() < 4 || !ParseNumber(words[1], id) || id > 0xFFFF) return fail("effect ID TYPE ...");
            // Never empty, since at least four words were required. The type decides what the
            // words mean: for "effect 2 random 1 fx\a fx\b" the first is the silent count 1 and
            // the other two are names.
            const std::vector<std::string> rest(words.begin() + 3, words.end());
            if (words[2] == "single" && rest.size() == 1) {
                demo.effects.Single(id, rest[0]);
            } else if (words[2] == "material" && !rest.empty()) {
                demo.effects.Group(EffectBankRecord::kMaterial, id, 0, rest);
            } else if (words[2] == "random" && rest.size() >= 2) {
                uint32_t silent = 0;
                if (!ParseNumber(rest[0], silent) || silent > 0xFFFF) return fail("effect ID random SILENT NAME...");
                demo.effects.Group(EffectBankRecord::kRandom, id, static_cast<uint16_t>(silent),
                                   std::vector<std::string>(rest.begin() + 1, rest.end()));
            } else {
                return fail("effect ID single NAME | random SILENT NAME... | material NAME...");
            }
            // Checks the names of the record just added, whichever type it was. "fx\one" needs a
            // sample called "Data\Sounds\fx\one.wav". The record is already in the bank when a
            // check fails, but the whole description is then given up.
            for (const std::string& name : demo.effects.records.back().names)
                if (!demo.samples.count("Data\\Sounds\\" + BankName(name)))
                    return fail("no sample for \"" + name + "\"");
        } else if (keyword == "menu") {
            uint32_t id = 0;
            if (words.size() != 4 || !ParseNumber(words[1], id)) return fail("menu ID ACTIVATE FOCUS");
            // A menu entry is a material group of exactly two members, and their order carries the
            // meaning: activate first, focus second.
            demo.menu.Group(EffectBankRecord::kMaterial, id, 0, {words[2], words[3]});
            for (size_t i = 2; i < 4; ++i)
                if (!demo.samples.count("Data\\Sounds\\Menu\\" + BankName(words[i])))
                    return fail("no sample for \"" + words[i] + "\"");
        } else if (keyword == "sound") {
            uint32_t id = 0;
            if (words.size() != 3 || !ParseNumber(words[1], id)) return fail("sound ID NAME");
            // The bank is sorted when written, so later sounds may be
            // appended to the description; an id stays unique.
            for (const auto& record : demo.sounds.records)
                if (record.first == static_cast<int32_t>(id)) return fail("sound " + std::to_string(id) + " twice");
            // Unlike effect and menu names, a sound's name is looked up exactly as written, so its
            // extension must be spelled out in the description.
            if (!demo.samples.count("Data\\Sounds\\" + words[2])) return fail("no sample for \"" + words[2] + "\"");
            demo.sounds.records.emplace_back(static_cast<int32_t>(id), words[2]);
        } else if (keyword == "exclamations") {
            uint32_t table = 0;
            if (words.size() != 3 || !ParseNumber(words[2], table)) return fail("exclamations FILE WAVETABLE");
            demo.exclamations.emplace_back(words[1], ExclamationList{});
            current = &demo.exclamations.back().second;
            current->waveTable = table;
        } else if (keyword == "remark") {
            // A remark without an index has no line: it stays silent.
            if (current == nullptr || !numbersFrom(1)) return fail("remark [INDEX...] after exclamations");
            // A remark's id is its position in the list, so the order of the lines matters. After
            // "exclamations", "silence 3" fills ids 0 to 2 and the next remark gets id 3.
            current->exclamations.push_back(numbers);
        } else if (keyword == "silence") {
            // A run of silent remarks, so that a list reaches a later remark's id.
            uint32_t count = 0;
            // The cap of 1000 keeps a mistyped count from blowing up the list.
            if (current == nullptr || words.size() != 2 || !ParseNumber(words[1], count) || count > 1000)
                return fail("silence COUNT after exclamations");
            current->exclamations.insert(current->exclamations.end(), count, std::vector<uint32_t>{});
        } else if (keyword == "level") {
            if (words.size() < 3) return fail("level WHAT ...");
            const std::string& what = words[1];
            if (what == "music") {
                // The numbers index the music hunk's pools, and DumpHunk names the pools in this
                // same order when it reads them back.
                static const std::map<std::string, int> kPools = {{"quiet", 0}, {"alert", 1}, {"fight", 2}};
                auto pool = kPools.find(words[2]);
                if (pool == kPools.end() || words.size() < 4) return fail("level music quiet|alert|fight NAME...");
                for (size_t i = 3; i < words.size(); ++i) {
                    if (!demo.samples.count("Data\\Musics\\" + words[i]))
                        return fail("no sample for \"" + words[i] + "\"");
                    // Repeated lines for one pool add to it, and loops keep the order in which
                    // they were named.
                    demo.music.pools[pool->second].push_back(words[i]);
                }
            } else if (what == "source") {
                // A fresh record for each line; it joins the list only once all of its words were
                // accepted.
                SoundSourceRecord source;
                if (!ParseSource(words, source, problem)) return fail(problem);
                demo.sources.sources.push_back(source);
            } else {
                if (!numbersFrom(2)) return fail("level " + what + " N...");
                // These four lists hold 16-bit numbers and can share one pointer. The list of
                // sounds holds 32-bit ids, so it has its own branch, and null is left for "sounds"
                // and for unknown words.
                std::vector<uint16_t>* list = what == "effects"     ? &demo.list.effects
                                              : what == "villains"  ? &demo.list.villains
                                              : what == "civilians" ? &demo.list.civilians
                                              : what == "players"   ? &demo.list.players
                                                                    : nullptr;
                if (what == "sounds") {
                    demo.list.sounds.insert(demo.list.sounds.end(), numbers.begin(), numbers.end());
                } else if (list != nullptr) {
                    for (uint32_t n : numbers) list->push_back(static_cast<uint16_t>(n));
                } else {
                    return fail("level effects|sounds|villains|civilians|players|music|source");
                }
            }
        } else {
            return fail("unknown keyword \"" + keyword + "\"");
        }
    }
    return true;
}

// Parses the whole description before the first write, so a faulty description leaves the folders
// untouched. Returns the exit code, 0 or 1.
int MakeDemo(const std::string& descriptionPath, const fs::path& data, const fs::path& stage) {
    std::string text, error;
    Bytes raw;
    if (!ReadFileBytes(descriptionPath, raw, &error)) return Fail(error), 1;
    text.assign(raw.begin(), raw.end());
    Demo demo;
    if (!ParseDescription(text, demo, error)) return Fail(descriptionPath + ": " + error), 1;

    // The game reads the bank and a level's list of sounds in one forward
    // scan, so both ascend.
    std::sort(demo.sounds.records.begin(), demo.sounds.records.end());
    std::sort(demo.list.sounds.begin(), demo.list.sounds.end());
    // unique removes only equal neighbours, so it depends on the sort before it: 5, 3, 5 becomes
    // 3, 5, 5 and then 3, 5.
    demo.list.sounds.erase(std::unique(demo.list.sounds.begin(), demo.list.sounds.end()), demo.list.sounds.end());
    const fs::path sounds = data / "data" / "sounds";
    // The chain stops at the first failed write, and the later steps test ok first, so one failure
    // gives one message and nothing more is written. Files written before it stay.
    bool ok = Put(sounds / "vardello.fxg", demo.effects.Build()) &&
              Put(sounds / "menu" / "menu.fxg", demo.menu.Build()) && Put(sounds / "vardello.sbk", demo.sounds.Build());
    for (const auto& [file, list] : demo.exclamations)
        ok = ok && Put(sounds / "expressions" / DiskPath(file), list.Build());

    std::map<std::string, std::string> lists;
    const WavWriter wav(1, SoundSynth::kRate);
    for (const auto& [name, recipe] : demo.samples) {
        std::vector<int16_t> samples;
        // The result goes unchecked because ParseDescription already ran the same recipe with the
        // same numbers.
        SoundSynth::Make(recipe.first, recipe.second, samples);
        // An absolute path keeps the list usable from another working directory.
        const fs::path file = fs::absolute(stage / "wav" / DiskPath(name));
        ok = ok && Put(file, wav.Build(samples));
        // One "name=file" line: the left side keeps the game's spelling with its backslashes and
        // capitals, the right side is the lower-case file on disk.
        lists[ArchiveOf(name)] += name + "=" + file.string() + "\n";
    }
    for (const char* archive : {"fxs", "expressions", "music"}) {
        // operator[] creates a missing entry, so an archive without samples still gets its list,
        // as an empty file.
        const std::string& list = lists[archive];
        ok = ok && Put(stage / (std::string(archive) + ".list"), Bytes(list.begin(), list.end()));
    }
    ok = ok && Put(stage / "level_00.fxbk", demo.list.Build()) && Put(stage / "level_00.msic", demo.music.Build()) &&
         Put(stage / "level_00.snd", demo.sources.Build());
    return ok ? 0 : 1;
}

// main has checked that the recipe argument exists; the numbers after it may be absent. A refused
// recipe ends before the output file is touched.
int MakeWav(int argc, char** argv) {
    std::vector<double> numbers;
    for (int i = 4; i < argc; ++i) numbers.push_back(std::atof(argv[i]));
    std::vector<int16_t> samples;
    std::string error;
    if (!SoundSynth::Make(argv[3], numbers, samples, &error)) return Fail(error), 1;
    return Put(argv[2], WavWriter(1, SoundSynth::kRate).Build(samples)) ? 0 : 1;
}

// Starts from small sound structures and spoils one thing in each copy, so that a reader's
// complaint can be traced to a single cause.
int MakeDamaged(const fs::path& folder) {
    EffectBank bank;
    bank.Single(1, "fx\\one").Group(EffectBankRecord::kRandom, 2, 1, {"fx\\a", "fx\\b"});
    const Bytes good = bank.Build();
    EffectBank wrongMagic = bank;
    wrongMagic.magic = "FXBC";
    EffectBank hugeCount = bank;
    // Claims over two thousand million records while the bank holds just the two effects from
    // above.
    hugeCount.recordCount = 0x7FFFFFFF;
    EffectBank longGroup = bank;
    // Counting as DumpEffectBank does, the single takes one record and the group three, its head
    // and two members, which makes 4 against the claimed 2.
    longGroup.recordCount = 2;  // a group of 2 members cannot fit in 2 records
    SoundBank sounds;
    // The bank's structure is sound here and only the names are odd: one of 64 characters and one
    // that climbs out of its folder.
    sounds.records = {{3, "Sources\\a.wav"}, {4, std::string(64, 'x')}, {5, "..\\..\\outside.wav"}};
    SoundBank wrongVersion = sounds;
    wrongVersion.version = 2;
    ExclamationList list;
    list.exclamations = {{0, 1}, {2}};
    Bytes hugeList = list.Build();
    // Offset 12 is the remark count: the magic, the version and the wave table before it take 4
    // bytes each. It is patched after Build, over the finished bytes.
    PutU32(hugeList, 12, 0xFFFFFFFF);
    SoundSourceHunk sources;
    sources.sources.push_back(SoundSourceRecord{});
    sources.sources.back().points = {{10, 20}};
    SoundSourceHunk oldVersion = sources;
    oldVersion.version = 6;
    SoundSourceHunk manySources = sources;
    // Claims 65535 sources in front of a single one.
    manySources.count = 0xFFFF;
    Bytes cut = good;
    // Cuts into the last member's name, so its stored length promises more bytes than are left.
    cut.resize(cut.size() - 3);

    bool ok = Put(folder / "fxg_cut_short.fxg", cut) && Put(folder / "fxg_wrong_magic.fxg", wrongMagic.Build()) &&
              Put(folder / "fxg_huge_count.fxg", hugeCount.Build()) &&
              Put(folder / "fxg_group_past_count.fxg", longGroup.Build()) &&
              Put(folder / "sbk_long_and_outside_names.sbk", sounds.Build()) &&
              Put(folder / "sbk_wrong_version.sbk", wrongVersion.Build()) &&
              Put(folder / "xet_huge_count.dat", hugeList) && Put(folder / "snd_version_6.snd", oldVersion.Build()) &&
              Put(folder / "snd_huge_count.snd", manySources.Build());
    return ok ? 0 : 1;
}

// ---------------------------------------------------------------- dumps

std::string Name(QLRecordReader& reader) {
    // A name is a 16-bit length followed by that many bytes, without a terminator. An empty result
    // can be a real empty name or a failed read; only reader.Failed() tells them apart.
    uint16_t length = 0;
    std::string text;
    if (!reader.Read(length) || !reader.CheckCount(length, 1, "name")) return text;
    // The length is checked before the string is resized to it, and a read that fails clears the
    // string so that no half-filled name is shown.
    text.resize(length);
    if (!reader.ReadBytes(text.data(), length)) text.clear();
    return text;
}

// Starts behind the magic, which Dump has already consumed to choose this function.
void DumpEffectBank(QLRecordReader& reader) {
    uint32_t ignored = 0, count = 0;
    reader.Read(ignored);
    reader.Read(ignored);
    if (!reader.Read(count)) return;
    std::printf("effect bank (FXBK), %u records\n", count);
    for (uint64_t counter = 0; counter < count && !reader.Failed();) {
        uint32_t type = 0, id = 0;
        uint16_t field = 0;
        if (!(reader.Read(type) && reader.Read(id) && reader.Read(field))) return;
        if (type == 0 || type == 1) {
            uint16_t silent = 0;
            uint32_t members = 0;
            // 12 bytes is the least a member can take: type 4, id 4, field 2 and the name's length
            // 2, with an empty name.
            if (!(reader.Read(silent) && reader.Read(members) && reader.CheckCount(members, 12, "members"))) return;
            if (type == 0)
                std::printf("  %u material group:", id);
            else
                std::printf("  %u random group, %u silent:", id, silent);
            for (uint32_t m = 0; m < members && !reader.Failed(); ++m) {
                uint32_t memberType = 0, memberId = 0;
                // The member's own type, id and field are read only to get past them to the name.
                reader.Read(memberType);
                reader.Read(memberId);
                reader.Read(field);
                std::printf(" \"%s\"", Name(reader).c_str());
            }
            std::printf("\n");
            // The bank's count includes members, so a group of 2 uses up 3 records. Counting it as
            // one would make the loop read on beyond the last record.
            counter += 1 + members;
        } else if (type == 2) {
            std::printf("  %u single \"%s\"\n", id, Name(reader).c_str());
            ++counter;
        } else {
            // Nothing after the head is read for another type, so the next record is taken to
            // start right here.
            std::printf("  %u of type %u\n", id, type);
            ++counter;
        }
    }
}

void DumpSoundBank(QLRecordReader& reader) {
    uint32_t version = 0, ignored = 0;
    reader.Read(version);
    reader.Read(ignored);
    std::printf("sound bank (VSBK) version %u\n", version);
    // This bank stores no count; its records simply run to the end of the data.
    while (!reader.Failed() && reader.Left() > 0) {
        int32_t id = 0;
        if (!reader.Read(id)) return;
        const std::string name = Name(reader);
        if (!reader.Failed()) std::printf("  %d \"%s\"\n", id, name.c_str());
    }
}

void DumpExclamations(QLRecordReader& reader) {
    uint32_t version = 0, table = 0, count = 0;
    // Each remark takes at least 4 bytes, its own variant count, which gives the smallest size for
    // the check.
    if (!(reader.Read(version) && reader.Read(table) && reader.Read(count) && reader.CheckCount(count, 4, "remarks")))
        return;
    std::printf("exclamation list (FUEN) version %u, wave table %u, %u remarks\n", version, table, count);
    for (uint32_t k = 0; k < count && !reader.Failed(); ++k) {
        uint32_t variants = 0;
        if (!reader.Read(variants) || !reader.CheckCount(variants, 4, "variants")) return;
        // The printed number is the remark's position, which is its id. A silent remark has no
        // variants and shows nothing after the colon.
        std::printf("  remark %u:", k);
        for (uint32_t j = 0; j < variants; ++j) {
            uint32_t sample = 0;
            if (!reader.Read(sample)) return;
            std::printf(" %u", sample);
        }
        std::printf("\n");
    }
}

// A file that fails does not stop the others; the exit code is 1 if reading failed for at least
// one of them.
int Dump(int argc, char** argv) {
    int result = 0;
    for (int i = 2; i < argc; ++i) {
        Bytes bytes;
        std::string error;
        if (!ReadFileBytes(argv[i], bytes, &error)) {
            Fail(error);
            result = 1;
            continue;
        }
        std::printf("%s: ", argv[i]);
        QLRecordReader reader(bytes.data(), bytes.size(), argv[i]);
        // Four bytes are read into five zeroed ones, so the text is terminated and can be made
        // into a string.
        char magic[5] = {};
        if (!reader.ReadBytes(magic, 4)) {
            result = 1;
            continue;
        }
        const std::string kind = magic;
        if (kind == "FXBK")
            DumpEffectBank(reader);
        else if (kind == "VSBK")
            DumpSoundBank(reader);
        else if (kind == "FUEN")
            DumpExclamations(reader);
        else
            std::printf("not a sound bank or exclamation list\n");
        // Only failed reads count. A file with another magic is named as such on the output and
        // leaves the result as it was.
        if (reader.Failed()) result = 1;
    }
    return result;
}

// T is the width of both the count and the elements: with uint16_t a list of 3 takes 2 + 6 bytes,
// with uint32_t 4 + 12.
template <class T>
void PrintList(QLRecordReader& reader, const char* what) {
    T count = 0;
    if (!reader.Read(count) || !reader.CheckCount(count, sizeof(T), what)) return;
    std::printf("  %s:", what);
    for (T i = 0; i < count; ++i) {
        T value = 0;
        if (!reader.Read(value)) return;
        std::printf(" %u", static_cast<unsigned>(value));
    }
    std::printf("\n");
}

// A hunk's body begins with its version and carries no magic, so the caller has to say by tag how
// to read it.
int DumpHunk(const std::string& tag, const char* path) {
    Bytes bytes;
    std::string error;
    if (!ReadFileBytes(path, bytes, &error)) return Fail(error), 1;
    QLRecordReader reader(bytes.data(), bytes.size(), path, tag);
    uint32_t version = 0;
    if (!reader.Read(version)) return 1;
    std::printf("%s: %s version %u\n", path, tag.c_str(), version);
    if (tag == "FXBK") {
        // The calls follow the order of the lists in the body; each starts where the one before
        // stopped, so they cannot be swapped.
        PrintList<uint16_t>(reader, "effects");
        PrintList<uint32_t>(reader, "sounds");
        PrintList<uint16_t>(reader, "villains");
        PrintList<uint16_t>(reader, "civilians");
        PrintList<uint16_t>(reader, "players");
    } else if (tag == "MSIC") {
        for (const char* pool : {"quiet", "alert", "fight"}) {
            uint16_t count = 0;
            // A loop takes at least 2 bytes, the length field of its name.
            if (!reader.Read(count) || !reader.CheckCount(count, 2, "loops")) break;
            std::printf("  %s:", pool);
            for (uint16_t i = 0; i < count && !reader.Failed(); ++i) std::printf(" \"%s\"", Name(reader).c_str());
            std::printf("\n");
        }
    } else if (tag == "SND" || tag == "SND ") {
        uint16_t count = 0;
        // The smallest source is 8 bytes: sample 4, then one byte each for on, kind, ambient and
        // altitude. Delays and points come on top only for some sources.
        if (reader.Read(count) && reader.CheckCount(count, 8, "sources")) std::printf("  %u sources\n", count);
        for (uint16_t i = 0; i < count && !reader.Failed(); ++i) {
            uint32_t sample = 0;
            uint8_t on = 0, kind = 0, ambient = 0, altitude = 0;
            uint16_t shortest = 0, longest = 0, step = 0;
            if (!(reader.Read(sample) && reader.Read(on) && reader.Read(kind))) break;
            // The three delays are in the body only for kind 2. Reading them for another kind
            // would shift everything after them by 6 bytes.
            if (kind == 2 && !(reader.Read(shortest) && reader.Read(longest) && reader.Read(step))) break;
            if (!reader.Read(ambient)) break;
            std::printf("  sample %u, kind %u%s", sample, kind, on ? "" : ", off");
            if (kind == 2) std::printf(", delays %u..%u step %u", shortest, longest, step);
            // An ambient source has no radii, points, volumes or cover in the body; its altitude
            // follows at once.
            if (ambient) {
                std::printf(", ambient");
            } else {
                uint16_t nearRadius = 0, farRadius = 0, points = 0, nearVolume = 0, farVolume = 0, cover = 0;
                // The point count sits in front of the points, while the volumes and the cover
                // come behind them, so they can be read only after the points loop.
                if (!(reader.Read(nearRadius) && reader.Read(farRadius) && reader.Read(points) &&
                      reader.CheckCount(points, 4, "points")))
                    break;
                std::printf(", points");
                for (uint16_t p = 0; p < points; ++p) {
                    uint16_t x = 0, y = 0;
                    if (!(reader.Read(x) && reader.Read(y))) break;
                    std::printf(" (%u, %u)", x, y);
                }
                if (!(reader.Read(nearVolume) && reader.Read(farVolume) && reader.Read(cover))) break;
                std::printf(", radii %u..%u, volumes %u..%u, covers %u", nearRadius, farRadius, nearVolume, farVolume,
                            cover);
            }
            // The altitude closes both forms of source, which is why it is read after the branches
            // meet again.
            if (!reader.Read(altitude)) break;
            std::printf(", altitude %u\n", altitude);
        }
    } else {
        // An unknown tag is noticed only here, after the file was read and its version printed.
        return Usage();
    }
    return reader.Failed() ? 1 : 0;
}

}  // namespace

// Each command is matched together with its argument count, so the functions can use their argv
// entries unchecked. A known command with the wrong count ends in the usage text like an unknown
// one.
int main(int argc, char** argv) {
    const std::string command = argc >= 2 ? argv[1] : "";
    if (command == "demo" && argc == 5) return MakeDemo(argv[2], argv[3], argv[4]);
    if (command == "wav" && argc >= 4) return MakeWav(argc, argv);
    if (command == "damaged" && argc == 3) return MakeDamaged(argv[2]);
    if (command == "dump" && argc >= 3) return Dump(argc, argv);
    if (command == "dump-hunk" && argc == 4) return DumpHunk(argv[2], argv[3]);
    return Usage();
}
