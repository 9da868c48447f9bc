// A level line: a segment with a type mask that says what it is for
// (motion border, repulsive border, elevation step, script trigger,
// material, patch or railroad border, cover, jump or display order). The
// grid files lines into its blocks; its queries skip inactive ones.
#pragma once

#include <cstdint>

#include "geometry/QLGeoBoundingBox2D.h"
#include "geometry/QLGeoSegment2D.h"

class QLDrawManager;
class QLFile;
class QLRecordReader;
class KRSector;

// The type mask of a line; a query for a type selects the lines whose mask
// holds all of its bits.
enum KRlineType : uint32_t {
    kLineNormalSide = 0x1,  // set: the normal is (-d.y, d.x), else (d.y, -d.x)
    kLineMotion = 0x2,      // bodies may not cross it
    kLineElevation = 0x4,
    kLineCrossing = 0x8,  // an actor that crosses it is told
    kLineScript = 0x10,
    kLineMaterial = 0x20,
    kLinePatch = 0x40,
    kLineRepulsive = 0x80,  // pushes moving bodies away
    kLineTwoSided = 0x100,  // repels on both sides
    kLineCover = 0x200,
    kLineJump = 0x400,
    kLineRailroad = 0x800,
    kLineDisplayOrder = 0x1000,
};

class KRLine : public QLGeoSegment2D {
public:
    // Bytes of the segment record.
    static constexpr int kRecordSize = 8;

    KRLine() = default;
    KRLine(const KRLine&) = delete;
    KRLine& operator=(const KRLine&) = delete;
    virtual ~KRLine() = default;

    float GetXMin() const { return p1.x < p2.x ? p1.x : p2.x; }
    float GetXMax() const { return p1.x < p2.x ? p2.x : p1.x; }
    float GetYMin() const { return p1.y < p2.y ? p1.y : p2.y; }
    float GetYMax() const { return p1.y < p2.y ? p2.y : p1.y; }

    // The segment crosses the line: they meet, the segment does not start
    // on the line's carrier, and the line's first point is not on the
    // segment's carrier.
    bool IsCrossed(const QLGeoSegment2D& segment) const;

    // The segment record, x1 y1 x2 y2 as signed 16-bit values, through a
    // sub-reader of the parent's next 8 bytes: its size, or -1 after the
    // reader reported the problem.
    int LoadFromFile(QLRecordReader& parent);
    int LoadFromFile(QLFile& file);
    // Lines are not part of a saved game.
    int SaveToFile(QLFile& file) { return 0; }

    // Debug drawing on the screen: the part inside the view box, relative
    // to its corner and scaled by the zoom.
    virtual void Display(QLDrawManager* manager, QLGeoBoundingBox2D viewBox, float zoom, unsigned short colour);

    uint32_t mulType = 0;  // KRlineType bits
    uint8_t mbActive = 1;
    KRSector* mpOwnerSector = nullptr;

protected:
    // Reads the segment's four fields from a record's reader.
    bool ReadSegment(QLRecordReader& record);
    // Draws a segment clipped to the view box, as Display does.
    static void DrawClipped(QLDrawManager* manager, const QLGeoSegment2D& segment,
                            const QLGeoBoundingBox2D& viewBox, float zoom, unsigned short colour);
};
