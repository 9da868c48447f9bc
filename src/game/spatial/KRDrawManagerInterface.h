// What the spatial model draws through the game's drawing layer, which lies
// above it (level/KRDrawManager) and implements this.
#pragma once

class QLGeoPolygon2DList;

class KRDrawManagerInterface {
public:
    // The drawing layer of the running game, set while one exists.
    static KRDrawManagerInterface* mpDrawManagerInterface;

    KRDrawManagerInterface() { mpDrawManagerInterface = this; }
    KRDrawManagerInterface(const KRDrawManagerInterface&) = delete;
    KRDrawManagerInterface& operator=(const KRDrawManagerInterface&) = delete;
    virtual ~KRDrawManagerInterface() {
        if (mpDrawManagerInterface == this) mpDrawManagerInterface = nullptr;
    }

    // Fills a polygon of map points translucently over the view: colour
    // 0xRRGGBB, alpha 0 to 255; the flag is not used.
    virtual void DrawAlphaConstantPolygon(const QLGeoPolygon2DList& polygon, unsigned colour, unsigned alpha,
                                          bool flag) = 0;
};
