/*
 * Defines the constructor and virtual destructor shared by all rendered items.
 */
#include "ui/richtext/QLTextRenderedItem.h"

QLTextRenderedItem::QLTextRenderedItem() = default;

QLTextRenderedItem::~QLTextRenderedItem() = default;
