// The icons of the squad's skills and of what the pointer stands over,
// painted from shapes at any size: the skill buttons and panels of the
// heads-up display (widget_art) and the aiming pointers (marker_art) share
// them, so a skill looks the same wherever the player meets it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class SkillIcon {
    Colt,           // a revolver
    Fist,           // a punch
    Knife,          // a stab
    ThrowingKnife,  // a knife in flight
    Watch,          // a pocket watch
    Rifle,          // the sniper rifle with its scope
    Flask,          // a hip flask
    Heal,           // a red cross
    ScareCrow,      // a scarecrow on its pole
    Balloon,        // a balloon on its string
    Dynamite,       // a lit stick
    Rope,           // a coil of rope
    Snake,          // a rattlesnake
    Keg,            // a powder keg with its fuse
    Card,           // a playing card
    Heart,          // charm
    Mirror,         // a hand mirror
    Boot,           // a spurred boot
    Tequila,        // a bottle
    Siesta,         // a sombrero and "Z"
    TurnHit,        // a stick swung round
    Stone,          // a stone
    Gatling,        // the mounted gun
    Whistle,        // a whistle with its sound
    Lumina,         // a glowing ball
    Peanuts,        // two peanuts
    Animal,         // Lirae's little animal
    Eye,            // looking
    Flame,          // a flame (the powder trail)
    HandCart,       // the hand cart on its rails
    Barrel,         // a barrel to hide in
    Roll,           // a roll aside (a curved arrow)
    Record,         // recording (a red dot)
    Squad,          // three heads
    Lock,           // the follow lock (corner brackets)
    TakeBack,       // a knife with an arrow up
    Hand,           // an open gloved hand: take it, use it
};

struct IconPixel {
    float r = 0, g = 0, b = 0, a = 0;  // colour 0-255, coverage 0-1
};

class IconImage {
public:
    explicit IconImage(int size) : mSize(size), mPixels(static_cast<size_t>(size) * size) {}
    int Size() const { return mSize; }
    const IconPixel& At(int x, int y) const { return mPixels[static_cast<size_t>(y) * mSize + x]; }
    IconPixel& At(int x, int y) { return mPixels[static_cast<size_t>(y) * mSize + x]; }

private:
    int mSize;
    std::vector<IconPixel> mPixels;
};

// The icon, `size` pixels square, with a dark outline that reads on any
// ground; `dim` paints it faded and grey (out of reach, disabled).
IconImage PaintSkillIcon(SkillIcon icon, int size, bool dim = false);
