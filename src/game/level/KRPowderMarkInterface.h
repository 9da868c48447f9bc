// What the level engine calls of its gunpowder trail, which lies above it
// (objects/) and implements this.
#pragma once

class QLFile;
class QLResourceManager;

class KRPowderMarkInterface {
public:
    virtual ~KRPowderMarkInterface() = default;

    // The trail's pictures, with the level's other static marks. 0.
    virtual int LoadFromResource(QLResourceManager* resources) = 0;
    // The trail's part of a saved game.
    virtual bool Serialize(QLFile& file) = 0;
};
