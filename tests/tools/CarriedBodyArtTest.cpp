// The demo figures carried over a shoulder: every figure that can be carried
// has the rows a carried body plays (108 over Brannock's shoulder, 109 and
// 110 over Quintaro's two), painted as a body folded over the carrier's
// shoulder rather than standing, and shown in front of the carrier it is
// drawn after. Read from the demo folder's animation files, frame by frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// One ".krf" animation file unpacked: its frames as pixels (true where
// painted), and per profile the first frame of each row and the rows of
// each animation in order.
struct CarriedArtFile {
    struct Frame {
        int width = 0, height = 0;
        std::vector<bool> painted;
        bool At(int x, int y) const { return painted[static_cast<size_t>(y) * width + x]; }
    };
    struct Profile {
        int hotX = 0, hotY = 0;
        std::map<uint16_t, std::vector<int>> firstFrames;  // by animation, a row each in order
    };
    std::vector<Frame> frames;
    std::map<std::string, Profile> profiles;
    std::string error;
};

class CarriedArtReader {
public:
    explicit CarriedArtReader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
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

CarriedArtFile ReadCarriedArtFile(const std::string& path) {
    CarriedArtFile file;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        file.error = path + ": missing or empty";
        return file;
    }
    CarriedArtReader r(bytes);
    r.U16();
    const uint16_t count = r.U16();
    r.Skip(26);
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        const uint32_t size = r.U32();
        CarriedArtFile::Frame frame;
        frame.width = r.U16();
        frame.height = r.U16();
        r.U16();
        const size_t end = r.At() + size;
        frame.painted.assign(static_cast<size_t>(frame.width) * frame.height, false);
        for (int y = 0; y < frame.height && r.Ok(); ++y) {
            const uint16_t first = r.U16(), last = r.U16();
            if (first == 0xFFFF) continue;
            for (int x = first; x <= last && x < frame.width; ++x)
                frame.painted[static_cast<size_t>(y) * frame.width + x] = r.U16() != 0x07C0;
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
        CarriedArtFile::Profile& profile = file.profiles[name];
        profile.hotX = static_cast<int32_t>(r.U32());
        profile.hotY = static_cast<int32_t>(r.U32());
        r.Skip(20);
        for (uint16_t k = 0; k < rows && r.Ok(); ++k) {
            r.U32();
            const uint16_t uses = r.U16();
            r.Skip(14);
            const uint16_t animation = r.U16();
            r.Skip(32);
            int first = -1;
            for (uint16_t u = 0; u < uses && r.Ok(); ++u) {
                const uint16_t index = r.U16();
                if (u == 0) first = index;
                r.Skip(12);
            }
            profile.firstFrames[animation].push_back(first);
        }
    }
    if (!r.Ok()) file.error = path + ": truncated";
    return file;
}

// Pixels painted, and the mean row and column of them.
struct CarriedArtSpread {
    int count = 0;
    double meanX = 0, meanY = 0;
    int lowest = -1;
};
CarriedArtSpread CarriedArtSpreadOf(const CarriedArtFile::Frame& f) {
    CarriedArtSpread s;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            if (f.At(x, y)) {
                ++s.count;
                s.meanX += x;
                s.meanY += y;
                s.lowest = y;
            }
    if (s.count > 0) s.meanX /= s.count, s.meanY /= s.count;
    return s;
}

// Painted pixels of `body` where `under` (the carrier's frame) shows none.
int CarriedArtShowingBeside(const CarriedArtFile::Frame& body, const CarriedArtFile::Frame& under) {
    int n = 0;
    for (int y = 0; y < body.height && y < under.height; ++y)
        for (int x = 0; x < body.width && x < under.width; ++x) n += body.At(x, y) && !under.At(x, y);
    return n;
}

struct CarriedArtKind {
    const char* file;
    const char* profile;
};
constexpr CarriedArtKind kCarriedArtKinds[] = {
    {"villain", "villain"}, {"townsfolk", "townsman"}, {"townsfolk", "townswoman"},
    {"pellam", "pellam"},   {"tobin", "tobin"},        {"ysolde", "ysolde"},
    {"lirae", "lirae"},     {"brannock", "brannock"},  {"quintaro", "quintaro"}};

const CarriedArtFile& CarriedArt(const std::string& name) {
    static std::map<std::string, CarriedArtFile> files;
    auto it = files.find(name);
    if (it == files.end()) it = files.emplace(name, ReadCarriedArtFile("data/characters/" + name + ".krf")).first;
    return it->second;
}

// Each carried row a direction: not the standing picture, the body up at
// the shoulder (its pixels in the frame's upper half on the whole, none
// near the feet), and for Quintaro's two the first over his right
// shoulder, the second over his left.
TEST(CarriedBodyArtTest, EveryCarriedKindHangsOverTheShoulderInEveryDirection) {
    for (const CarriedArtKind& kind : kCarriedArtKinds) {
        SCOPED_TRACE(std::string(kind.file) + "/" + kind.profile);
        const CarriedArtFile& file = CarriedArt(kind.file);
        ASSERT_TRUE(file.error.empty()) << file.error;
        ASSERT_TRUE(file.profiles.count(kind.profile));
        const CarriedArtFile::Profile& profile = file.profiles.at(kind.profile);
        ASSERT_EQ(profile.firstFrames.count(0), 1u);
        const std::vector<int>& standing = profile.firstFrames.at(0);
        ASSERT_EQ(standing.size(), 16u);
        for (uint16_t animation : {108, 109, 110}) {
            ASSERT_EQ(profile.firstFrames.count(animation), 1u) << animation;
            const std::vector<int>& carried = profile.firstFrames.at(animation);
            ASSERT_EQ(carried.size(), 16u) << animation;
            for (int d = 0; d < 16; ++d) {
                ASSERT_LT(carried[d], static_cast<int>(file.frames.size()));
                EXPECT_NE(carried[d], standing[d]) << "animation " << animation << ", direction " << d;
                const CarriedArtFile::Frame& frame = file.frames[carried[d]];
                const CarriedArtSpread s = CarriedArtSpreadOf(frame);
                EXPECT_GT(s.count, 80) << "animation " << animation << ", direction " << d;
                EXPECT_LT(s.meanY, frame.height / 2.0) << "animation " << animation << ", direction " << d;
                EXPECT_LT(s.lowest, profile.hotY - 6) << "animation " << animation << ", direction " << d;
            }
        }
        // Facing the viewer his right is the screen's left; facing away, its right.
        const auto& first = profile.firstFrames.at(109);
        const auto& second = profile.firstFrames.at(110);
        auto middle = [&](int frame) { return CarriedArtSpreadOf(file.frames[frame]).meanX; };
        EXPECT_LT(middle(first[8]) + 4, middle(second[8]));
        EXPECT_GT(middle(first[0]), middle(second[0]) + 4);
    }
}

// Drawn after their carriers at the carrier's feet, the bodies show beside
// and over him in every direction: one over Brannock's shoulder, and over
// Quintaro's both shoulders at once, the second beside the first. The
// carriers' own carrying rows hold no painted body of their own.
TEST(CarriedBodyArtTest, TheBodiesShowOnTheirCarriersShoulders) {
    const CarriedArtFile& villain = CarriedArt("villain");
    const CarriedArtFile& brannock = CarriedArt("brannock");
    const CarriedArtFile& quintaro = CarriedArt("quintaro");
    for (const CarriedArtFile* file : {&villain, &brannock, &quintaro}) ASSERT_TRUE(file->error.empty()) << file->error;
    const CarriedArtFile::Profile& guard = villain.profiles.at("villain");
    const auto& brannockCarry = brannock.profiles.at("brannock").firstFrames.at(42);
    const auto& brannockStanding = brannock.profiles.at("brannock").firstFrames.at(0);
    const auto& quintaroCarry = quintaro.profiles.at("quintaro").firstFrames.at(42);
    const auto& quintaroStanding = quintaro.profiles.at("quintaro").firstFrames.at(0);
    for (int d = 0; d < 16; ++d) {
        SCOPED_TRACE("direction " + std::to_string(d));
        const CarriedArtFile::Frame& withBrannock = villain.frames[guard.firstFrames.at(108)[d]];
        const CarriedArtFile::Frame& onQuintaro = villain.frames[guard.firstFrames.at(109)[d]];
        const CarriedArtFile::Frame& second = villain.frames[guard.firstFrames.at(110)[d]];
        EXPECT_GT(CarriedArtShowingBeside(withBrannock, brannock.frames[brannockCarry[d]]), 40);
        EXPECT_GT(CarriedArtShowingBeside(onQuintaro, quintaro.frames[quintaroCarry[d]]), 40);
        EXPECT_GT(CarriedArtShowingBeside(second, quintaro.frames[quintaroCarry[d]]), 40);
        EXPECT_GT(CarriedArtShowingBeside(second, onQuintaro), 40) << "the second body lies apart from the first";
        // Carrying he is hardly wider than standing: his arms, no body.
        const int brannockWider =
            CarriedArtShowingBeside(brannock.frames[brannockCarry[d]], brannock.frames[brannockStanding[d]]);
        const int quintaroWider =
            CarriedArtShowingBeside(quintaro.frames[quintaroCarry[d]], quintaro.frames[quintaroStanding[d]]);
        EXPECT_LT(brannockWider, CarriedArtSpreadOf(withBrannock).count);
        EXPECT_LT(quintaroWider, CarriedArtSpreadOf(onQuintaro).count);
    }
}

}  // namespace
