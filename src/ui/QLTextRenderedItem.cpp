/*
 * Gives QLTextRenderedItem its defaulted constructor and destructor outside the header.
 */
#include "QLTextRenderedItem.h"

QLTextRenderedItem::QLTextRenderedItem() = default;

QLTextRenderedItem::~QLTextRenderedItem() = default;
