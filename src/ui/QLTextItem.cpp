/*
 * Gives QLTextItem its default constructor and destructor outside the header.
 */
#include "QLTextItem.h"

QLTextItem::QLTextItem() = default;

QLTextItem::~QLTextItem() = default;
