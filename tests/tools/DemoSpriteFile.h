// The demo folder's ".krf" animation files read back for the art tests:
// each frame as pixels, each profile's hot spot, its rows' animations in
// order and, per animation, its rows' frames (the first apart) and hand
// marks. Run from the demo folder.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace demoart {

// One ".krf" animation file unpacked: its frames as pixels (0 where
// unpainted), and per profile the frames of each row and the rows of each
// animation in order.
struct DemoSpriteFile {
    struct Frame {
        int width = 0, height = 0;
        std::vector<uint16_t> colours;  // 0 where unpainted
        uint16_t Colour(int x, int y) const { return colours[static_cast<size_t>(y) * width + x]; }
        bool At(int x, int y) const { return Colour(x, y) != 0; }
    };
    struct Profile {
        int hotX = 0, hotY = 0;
        std::vector<uint16_t> rows;  // each row's animation, in order
        std::map<uint16_t, std::vector<int>> firstFrames;  // by animation, a row each in order
        std::map<uint16_t, std::vector<std::vector<int>>> rowFrames;  // likewise, each row's frames in order
        std::map<uint16_t, std::vector<std::pair<int, int>>> points;  // the rows' hand marks, likewise
    };
    std::vector<Frame> frames;
    std::map<std::string, Profile> profiles;
    std::string error;
};

class DemoSpriteReader {
public:
    explicit DemoSpriteReader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    bool Ok() const { return mOk; }
    uint16_t U16() {
        if (!Need(2)) return 0;
        const uint16_t v = static_cast<uint16_t>(mBytes[mAt] | mBytes[mAt + 1] << 8);
        mAt += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    void Skip(size_t n) {
        if (Need(n)) mAt += n;
    }
    std::string Text(size_t n) {
        if (!Need(n)) return {};
        std::string s(reinterpret_cast<const char*>(mBytes.data() + mAt), n);
        mAt += n;
        return s.substr(0, s.find('\0'));
    }
    size_t At() const { return mAt; }

private:
    bool Need(size_t n) {
        if (mAt + n > mBytes.size()) mOk = false;
        return mOk;
    }
    const std::vector<uint8_t>& mBytes;
    size_t mAt = 0;
    bool mOk = true;
};

// Without `pixels` the frames are skipped, for a look at the rows alone.
inline DemoSpriteFile ReadDemoSpriteFile(const std::string& path, bool pixels = true) {
    DemoSpriteFile file;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        file.error = path + ": missing or empty";
        return file;
    }
    DemoSpriteReader r(bytes);
    r.U16();
    const uint16_t count = r.U16();
    r.Skip(26);
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        const uint32_t size = r.U32();
        DemoSpriteFile::Frame frame;
        frame.width = r.U16();
        frame.height = r.U16();
        r.U16();
        const size_t end = r.At() + size;
        if (!pixels) {
            r.Skip(size);
            continue;
        }
        frame.colours.assign(static_cast<size_t>(frame.width) * frame.height, 0);
        for (int y = 0; y < frame.height && r.Ok(); ++y) {
            const uint16_t first = r.U16(), last = r.U16();
            if (first == 0xFFFF) continue;
            for (int x = first; x <= last && x < frame.width; ++x)
                if (const uint16_t c = r.U16(); c != 0x07C0)
                    frame.colours[static_cast<size_t>(y) * frame.width + x] = c == 0 ? 1 : c;
        }
        if (r.At() != end) {
            file.error = path + ": frame " + std::to_string(i) + " is not its size";
            return file;
        }
        file.frames.push_back(std::move(frame));
    }
    const uint16_t profiles = r.U16();
    for (uint16_t p = 0; p < profiles && r.Ok(); ++p) {
        const std::string name = r.Text(32);
        const uint16_t rows = r.U16();
        r.Skip(32);
        r.U16();
        r.Skip(20);
        DemoSpriteFile::Profile& profile = file.profiles[name];
        profile.hotX = static_cast<int32_t>(r.U32());
        profile.hotY = static_cast<int32_t>(r.U32());
        r.Skip(20);
        for (uint16_t k = 0; k < rows && r.Ok(); ++k) {
            r.U32();
            const uint16_t uses = r.U16();
            r.Skip(4);
            const int x = static_cast<int32_t>(r.U32()), y = static_cast<int32_t>(r.U32());
            r.Skip(2);
            const uint16_t animation = r.U16();
            r.Skip(32);
            std::vector<int> used;
            for (uint16_t u = 0; u < uses && r.Ok(); ++u) {
                used.push_back(r.U16());
                r.Skip(12);
            }
            profile.rows.push_back(animation);
            profile.firstFrames[animation].push_back(used.empty() ? -1 : used.front());
            profile.rowFrames[animation].push_back(std::move(used));
            profile.points[animation].push_back({x, y});
        }
    }
    if (!r.Ok()) file.error = path + ": truncated";
    return file;
}

// Every figure of the demo that can fall and be carried: its animation
// file and its profile.
struct PersonKind {
    const char* file;
    const char* profile;
};
inline constexpr PersonKind kPersonKinds[] = {
    {"villain", "villain"}, {"townsfolk", "townsman"}, {"townsfolk", "townswoman"},
    {"pellam", "pellam"},   {"tobin", "tobin"},        {"ysolde", "ysolde"},
    {"lirae", "lirae"},     {"brannock", "brannock"},  {"quintaro", "quintaro"}};

inline const DemoSpriteFile& DemoSprite(const std::string& name) {
    static std::map<std::string, DemoSpriteFile> files;
    auto it = files.find(name);
    if (it == files.end()) it = files.emplace(name, ReadDemoSpriteFile("data/characters/" + name + ".krf")).first;
    return it->second;
}

// A figure's animation file and its profile in it; no profile when the file
// could not be read (its error says why) or lacks it.
struct PersonArt {
    const DemoSpriteFile& file;
    const DemoSpriteFile::Profile* profile;
};
inline PersonArt PersonArtOf(const PersonKind& kind) {
    const DemoSpriteFile& file = DemoSprite(kind.file);
    const auto it = file.profiles.find(kind.profile);
    return {file, file.error.empty() && it != file.profiles.end() ? &it->second : nullptr};
}

// The rows of a figure's or an object's file, or else an effect's or a
// vehicle's, without its frames.
inline const DemoSpriteFile& DemoSpriteRows(const std::string& name) {
    static std::map<std::string, DemoSpriteFile> files;
    auto it = files.find(name);
    if (it == files.end()) {
        DemoSpriteFile file = ReadDemoSpriteFile("data/characters/" + name + ".krf", false);
        if (!file.error.empty()) file = ReadDemoSpriteFile("data/animations/" + name + ".krf", false);
        it = files.emplace(name, std::move(file)).first;
    }
    return it->second;
}

}  // namespace demoart
