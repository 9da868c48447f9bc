/*
 * Mixes positions with points, vectors and boxes by working on x and y alone.
 */
#include "game/spatial/KRposition.h"

QLGeoVector2D operator-(KRposition const& a, KRposition b) { return QLGeoVector2D(a.mfX - b.mfX, a.mfY - b.mfY); }

QLGeoVector2D operator-(QLGeoPoint2D const& point, KRposition position) {
    return QLGeoVector2D(point.x - position.mfX, point.y - position.mfY);
}

QLGeoVector2D operator-(KRposition const& position, QLGeoPoint2D point) {
    return QLGeoVector2D(position.mfX - point.x, position.mfY - point.y);
}

KRposition operator+(KRposition const& position, QLGeoPoint2D point) {
    // Starting from a copy carries sector and level over unchanged: (3, 4) on level 2 plus (1, 1)
    // gives (4, 5), still on level 2. A caller that crosses a sector border must set the new
    // sector itself.
    KRposition moved = position;
    moved.mfX += point.x;
    moved.mfY += point.y;
    return moved;
}

KRposition operator+(QLGeoPoint2D point, KRposition const& position) { return position + point; }

KRposition operator-(KRposition const& position, QLGeoVector2D vector) {
    KRposition moved = position;
    moved.mfX -= vector.x;
    moved.mfY -= vector.y;
    return moved;
}

QLGeoBoundingBox2D operator+(QLGeoBoundingBox2D const& box, KRposition const& position) {
    return box + QLGeoVector2D(position.mfX, position.mfY);
}

bool operator==(KRposition const& a, KRposition b) {
    // Sectors compare by address, not by content.
    return a.mfX == b.mfX && a.mfY == b.mfY && a.mpSector == b.mpSector && a.muwLevel == b.muwLevel;
}
