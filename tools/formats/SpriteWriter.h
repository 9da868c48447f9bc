// Authors the frames of sprite animation files (".krf"): small RGB565
// pictures packed row by row, each row the first and last column that is
// not transparent (0x07C0), then the pixels between them; a row with none
// is 0xFFFF 0xFFFF. A frame record is u32 size of the packed frame, u16
// width, u16 height, u16 0, then the packed frame. Damaged variants serve
// the loaders' tests and the fuzzer's seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FileBytes.h"

class SpriteWriter {
public:
    static constexpr uint16_t kTransparent = 0x07C0;
    static constexpr uint16_t kShadowKey = 0x001F;
    static constexpr uint16_t kNoPixel = 0xFFFF;

    // A picture, row-major, transparent unless filled.
    struct Picture {
        Picture(uint16_t w, uint16_t h, uint16_t fill = kTransparent)
            : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
        uint16_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
        uint16_t width;
        uint16_t height;
        std::vector<uint16_t> pixels;
    };

    // Ways to damage one frame.
    enum class Damage {
        None,
        LastAtWidth,  // the first row that stores pixels ends at column `width`
        SizeNotRows,  // two bytes follow the last row, counted in the size
        AboveTwoMiB,  // the size field says 2 MiB + 2; no packed bytes follow
        Truncated,    // the record stops halfway through its packed frame
    };

    static std::vector<uint16_t> Pack(const Picture& picture);

    void AddFrame(const Picture& picture, Damage damage = Damage::None);
    // A frame of the given words, as they are.
    void AddPacked(uint16_t width, uint16_t height, const std::vector<uint16_t>& words, Damage damage = Damage::None);

    size_t FrameCount() const { return mFrames.size(); }
    // The frame records back to back, as a ".krf" file holds them after
    // its header.
    Bytes Records() const;
    // The same frames as a counted stream: u16 count, then per frame u32
    // size, u16 width, u16 height and the packed frame.
    Bytes Stream() const;

    // Whole ".krf" files: a 30-byte header (version 512, frame count, the
    // largest frame's width and height), the frame records, then the
    // profiles, each a 116-byte record followed by its rows; a row is a
    // 54-byte record and one 14-byte record per frame.
    struct FrameUse {
        uint16_t index = 0;  // among the file's frames
        uint16_t duration = 0;
        uint16_t step = 0;
        int16_t offsetX = 0;
        int16_t offsetY = 0;
        uint16_t sound = 0;
    };
    struct Row {
        uint16_t animation = 0;
        uint16_t action = 0;
        int32_t specialX = 0;
        int32_t specialY = 0;
        std::vector<FrameUse> frames;
    };
    struct Profile {
        std::string name;
        // The two row-count factors; 0 and 0 write the row count and 1.
        uint16_t factorA = 0;
        uint16_t factorB = 0;
        int32_t hotX = 0;
        int32_t hotY = 0;
        std::vector<Row> rows;
    };
    enum class FileDamage {
        None,
        Version,    // version 0x0201
        Truncated,  // the last row's last frame record cut in half
    };
    std::vector<Profile> mProfiles;
    Bytes File(FileDamage damage = FileDamage::None) const;

    // A readable description of a whole file, one item a line ('#' starts
    // a comment):
    //   frame W H [COLOUR]       a W x H picture of one RGB565 colour
    //   palette C COLOUR         the character C stands for COLOUR in
    //                            painted frames ('.' is transparent)
    //   frame W H painted        a picture given by the next H lines,
    //   pixels ROW               each a row of W palette characters
    //   profile NAME [hotspot=X,Y] [factors=A,B]
    //   row ANIMATION [action=N] [special=X,Y]
    //   use INDEX DURATION STEP [offset=X,Y] [sound=N]
    // False with a message naming the line on an error.
    static bool FromDescription(const std::string& text, SpriteWriter& out, std::string& error);

    // The element record's sprite part as the level file holds it: the
    // names (u16 length, bytes), the alternate flag for actors and objects
    // and the alternate names when it is set.
    static Bytes FilePart(const std::string& file, const std::string& profile, bool effect,
                          const std::string& altFile = "", const std::string& altProfile = "");
    // Position parts: an actor's 30 bytes, an effect's 6, an object's 3 or 17.
    struct ActorPlace {
        uint8_t index = 0;
        uint16_t box[4] = {0, 0, 8, 4};
        uint8_t altIndex = 0;
        uint16_t altBox[4] = {0, 0, 12, 6};
        int16_t x = 0, y = 0;
        uint16_t level = 0, sector = 0xFFFF, area = 0;
        uint8_t material = 0, direction = 0;
    };
    static Bytes ActorPart(const ActorPlace& place);
    static Bytes EffectPart(int16_t x, int16_t y, uint16_t z);
    static Bytes ObjectPart(bool placed, uint16_t value, int16_t x = 0, int16_t y = 0, uint16_t level = 0,
                            uint16_t sector = 0xFFFF, uint16_t area = 0, uint16_t direction = 0,
                            uint16_t animation = 0);

private:
    struct Frame {
        uint16_t width;
        uint16_t height;
        uint32_t size;  // the size field
        Bytes data;     // the packed bytes written
    };
    std::vector<Frame> mFrames;
};
