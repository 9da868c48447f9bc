// The space point is a plain record; every operation on it lives with the
// plane, the segment and the box.
#include "geometry/QLGeoPoint3D.h"
