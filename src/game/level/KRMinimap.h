// The in-level map window at the bottom-right corner of the screen. Closed
// it is a button; opened it unrolls the level's small map picture, outlines
// the part of the level the view shows, draws a dot for each element in
// play by its class, state and dot code, and centres the view on a clicked
// spot. A frame window without widgets; the game object holds the one
// instance, which mpMinimap names. Pictures: resource 185 holds the button
// (0 normal, 1 highlighted) and the overlay drawn over the open map's
// top-left corner (2); resource 186 the twelve dots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/QLArray.h"
#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoPoint2D.h"
#include "ui/widgets/QLFrameWnd.h"

class KRElement;
class KRElementActorAnimal;
class KREngine;
class QLFile;
class QLRecordReader;

// One point of the path display.
struct KRMinimapPointCandidate {
    static constexpr uint16_t kEnd = 0xFFFF;

    QLGeoPoint2D mPosition;  // level coordinates
    // The squared distance to each candidate, and at its own index to the
    // path's origin.
    std::vector<float> marrayDistances;
    bool bChosen = false;
    uint16_t muwNext = kEnd;  // the next candidate on the path
};

class KRMinimap : public QLFrameWnd {
public:
    static constexpr uint32_t kButtonResource = 185;
    static constexpr uint32_t kDotResource = 186;
    static constexpr uint32_t kOverlayPicture = 2;
    static constexpr uint16_t kDotCount = 12;
    static constexpr int kNoDot = -1;
    // The margin of the map picture that no level point maps into.
    static constexpr float kInset = 5.0f;
    // Level pixels the view leaves out at the bottom of the screen.
    static constexpr float kViewBottom = 58.0f;
    // The button's looks.
    static constexpr uint32_t kLookNormal = 0;
    static constexpr uint32_t kLookHighlighted = 1;
    static constexpr uint32_t kLookPressed = 2;
    // The saved record's size.
    static constexpr uint32_t kRecordSize = 14;

    // The live minimap; null when none.
    static KRMinimap* mpMinimap;

    KRMinimap();
    // Releases the button pictures.
    ~KRMinimap() override;

    // Binds the draw manager, the engine and its map picture, then lays the
    // boxes out from the box's top-left corner (the name is not kept). The
    // input flag stays clear: the frame loop sets it.
    using QLFrameWnd::Create;
    virtual bool Create(const std::string& name, const QLGeoBoundingBox2D& box, unsigned value,
                        QLResourceManager* resources);
    // The boxes again from the box's top-left corner.
    void SetCustomBox(const QLGeoBoundingBox2D& box) override;
    // The key and the mouse: open, close, highlight, centre the view.
    QLUIEvent* ProcessInput(const QLUIInput& input) override;
    // The button, the unrolling animation or the open map, once a frame.
    bool Refresh() override;

    // The frame loop's switch of the window's input (set while the user is
    // not locked out).
    void SetInputFlag(bool on) { mbCreated = on; }

    // The pixel under a point relative to the box's top-left corner is not
    // the picture's key colour (the map when open, else the button).
    bool IsRealPoint(const QLGeoPoint2D& point);
    // The view rectangle and the dots; true.
    bool DisplayInfo();
    // A level point on the open map's screen box inset by kInset; false
    // (nothing computed) while the level has no size.
    bool RealToMap(const QLGeoPoint2D& level, QLGeoPoint2D& screen) const;
    // Draws a dot centred on a level point when its top-left corner lies in
    // the window's box; true.
    bool DisplayElement(const QLGeoPoint2D& level, uint16_t dot);
    // Opens or closes, at once or unrolled; ignored while an animation
    // runs or when already so.
    KRMinimap* DisplayMap(bool open, bool atOnce);
    // The path through the owner's listed points, nearest first from the
    // origin; draws nothing without a path owner. The game never calls it.
    bool DisplayPath(const std::vector<QLGeoPoint2D>& points);
    bool DrawPathLine(const QLGeoPoint2D& a, const QLGeoPoint2D& b);
    // Whether a's dot is drawn before b's: by class weight, then depth,
    // then creation number; a depth that is not a number comes after every
    // number.
    static bool PredMinimap(KRElement* a, KRElement* b);
    // The dot an element shows (kNoDot for none) and the level offset it
    // is drawn at.
    static int ChooseDot(KRElement& element, QLGeoPoint2D& offset);

    // The saved record: four flags, the animation, the path start and the
    // path owner's reference. False at the first field that fails,
    // reported with the stream's error.
    bool Serialize(QLFile& file);
    bool Read(QLRecordReader& reader);

    uint32_t mulMapSurface = 0;
    uint16_t muwAccelerator = 0;
    KREngine* mpEngine = nullptr;
    bool mbPathChanged = false;
    uint16_t muwPathStart = 0;
    QLGeoPoint2D mPathOrigin;
    KRElementActorAnimal* mpPathOwner = nullptr;
    std::vector<KRMinimapPointCandidate> marrayCandidates;
    QLGeoBoundingBox2D mMapBox;
    QLGeoBoundingBox2D mButtonBox;
    bool mbOpen = false;
    bool mbOpening = false;
    bool mbShowPath = false;
    float mfAnimation = 0.0f;
    uint32_t mulButtonLook = kLookNormal;
    // The animal skill's target mark, written by its pointer step.
    uint8_t mbTargetMark = 0;
    QLGeoPoint2D mTargetPoint;
    uint8_t mbTargetChanged = 0;

private:
    void LayOut(const QLGeoPoint2D& topLeft);
    // Picture `index` of a resource; 0 when it cannot be had.
    uint32_t Picture(uint32_t resource, uint32_t index) const;
    QLGeoBoundingBox2D InnerMapBox() const;
    QLGeoPoint2D LevelSize() const;
    void StartOpening();
    void StartClosing();
    bool mbButtonFetched = false;
};
