/*
 * Anchors the abstract base with its out-of-line virtual destructor.
 */
#include "ui/fonts/QLLayoutObject.h"

QLLayoutObject::~QLLayoutObject() = default;
