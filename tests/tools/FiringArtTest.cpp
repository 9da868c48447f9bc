// The demo figures firing: every figure with a firearm has its aimed firing
// row (28) painted with the gun raised and pointing the row's way, its
// muzzle where the row marks the hand, raised by the firing height; not the
// standing picture. Read from the demo folder's animation files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// One ".krf" animation file unpacked: its frames as pixels (true where
// painted), and per profile the first frame of each row and the rows of
// each animation in order.
struct FiringArtFile {
    struct Frame {
        int width = 0, height = 0;
        std::vector<uint16_t> colours;  // 0 where unpainted
        uint16_t Colour(int x, int y) const { return colours[static_cast<size_t>(y) * width + x]; }
        bool At(int x, int y) const { return Colour(x, y) != 0; }
    };
    struct Profile {
        int hotX = 0, hotY = 0;
        std::map<uint16_t, std::vector<int>> firstFrames;  // by animation, a row each in order
        std::map<uint16_t, std::vector<std::pair<int, int>>> points;  // the rows' hand marks, likewise
    };
    std::vector<Frame> frames;
    std::map<std::string, Profile> profiles;
    std::string error;
};

class FiringArtReader {
public:
    explicit FiringArtReader(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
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

FiringArtFile ReadFiringArtFile(const std::string& path) {
    FiringArtFile file;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        file.error = path + ": missing or empty";
        return file;
    }
    FiringArtReader r(bytes);
    r.U16();
    const uint16_t count = r.U16();
    r.Skip(26);
    for (uint16_t i = 0; i < count && r.Ok(); ++i) {
        const uint32_t size = r.U32();
        FiringArtFile::Frame frame;
        frame.width = r.U16();
        frame.height = r.U16();
        r.U16();
        const size_t end = r.At() + size;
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
        FiringArtFile::Profile& profile = file.profiles[name];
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
            int first = -1;
            for (uint16_t u = 0; u < uses && r.Ok(); ++u) {
                const uint16_t index = r.U16();
                if (u == 0) first = index;
                r.Skip(12);
            }
            profile.firstFrames[animation].push_back(first);
            profile.points[animation].push_back({x, y});
        }
    }
    if (!r.Ok()) file.error = path + ": truncated";
    return file;
}

const FiringArtFile& FiringArt(const std::string& name) {
    static std::map<std::string, FiringArtFile> files;
    auto it = files.find(name);
    if (it == files.end()) it = files.emplace(name, ReadFiringArtFile("data/characters/" + name + ".krf")).first;
    return it->second;
}

struct FiringArtFigure {
    const char* file;
    const char* profile;
};
constexpr FiringArtFigure kFiringArtFigures[] = {{"pellam", "pellam"},     {"pellam", "pellam_scarecrow"},
                                                 {"tobin", "tobin"},       {"ysolde", "ysolde"},
                                                 {"brannock", "brannock"}, {"quintaro", "quintaro"},
                                                 {"villain", "villain"}};

constexpr int kFiringArtHeight = 32;  // the height shots leave a standing figure at

// The firing frame of each direction against the pose at rest: pixels
// changed, and painted past the resting figure on the side it faces, line
// by line.
struct FiringArtChange {
    int changed = 0, beyond = 0;
    bool atMuzzle = false;  // a changed pixel within 3 of (mx, my)
};
FiringArtChange FiringArtCompare(const FiringArtFile::Frame& aim, const FiringArtFile::Frame& rest, int side, int hotX,
                                 int mx, int my) {
    FiringArtChange change;
    for (int y = 0; y < aim.height && y < rest.height; ++y) {
        // The resting figure's outermost pixel of this line on the facing side.
        int edge = hotX;
        for (int x = 0; x < rest.width; ++x)
            if (rest.At(x, y)) edge = side > 0 ? std::max(edge, x) : std::min(edge, x);
        for (int x = 0; x < aim.width && x < rest.width; ++x) {
            if (aim.Colour(x, y) == rest.Colour(x, y)) continue;
            ++change.changed;
            if (aim.At(x, y) && side != 0 && (x - edge) * side > 0) ++change.beyond;
            if (aim.At(x, y) && std::abs(x - mx) <= 3 && std::abs(y - my) <= 3) change.atMuzzle = true;
        }
    }
    return change;
}

// Facing across the screen, the raised arm and gun reach out past the
// standing figure on that side (nearer the viewer's line of sight the gun
// is foreshortened over the body, so there only its tip may show past
// it). In every direction the frame differs from the standing one at the
// muzzle, which sits at the row's hand mark raised by the firing height
// (facing straight away it is hidden behind the figure). Lying (8), the
// gun reaches out past the lying figure (6) the same way.
TEST(FiringArtTest, EveryFirearmFigureRaisesItsGunTheWayItFaces) {
    for (const FiringArtFigure& figure : kFiringArtFigures) {
        SCOPED_TRACE(std::string(figure.file) + "/" + figure.profile);
        const FiringArtFile& file = FiringArt(figure.file);
        ASSERT_TRUE(file.error.empty()) << file.error;
        ASSERT_TRUE(file.profiles.count(figure.profile));
        const FiringArtFile::Profile& profile = file.profiles.at(figure.profile);
        for (uint16_t animation : {0, 28, 6, 8}) {
            ASSERT_EQ(profile.firstFrames.count(animation), 1u) << animation;
            ASSERT_EQ(profile.firstFrames.at(animation).size(), 16u) << animation;
        }
        const auto& marks = profile.points.at(28);
        for (int d = 0; d < 16; ++d) {
            SCOPED_TRACE("direction " + std::to_string(d));
            const int side = d % 8 < 2 || d % 8 > 6 ? 0 : (d < 8 ? 1 : -1);  // screen right, left, neither
            for (const auto& [rest, firing] : {std::pair<uint16_t, uint16_t>{0, 28}, {6, 8}}) {
                SCOPED_TRACE("animation " + std::to_string(firing));
                const int restFrame = profile.firstFrames.at(rest)[d], aimFrame = profile.firstFrames.at(firing)[d];
                ASSERT_LT(aimFrame, static_cast<int>(file.frames.size()));
                ASSERT_NE(aimFrame, restFrame);
                const FiringArtChange change =
                    FiringArtCompare(file.frames[aimFrame], file.frames[restFrame], side, profile.hotX,
                                     marks[d].first, marks[d].second - kFiringArtHeight);
                EXPECT_GE(change.changed, 20);
                if (side != 0) EXPECT_GE(change.beyond, 20) << "the arm and gun reach out beyond the figure at rest";
                if (firing == 28 && d != 0) EXPECT_TRUE(change.atMuzzle) << "the muzzle at the hand mark, at the firing height";
            }
        }
    }
}

}  // namespace
