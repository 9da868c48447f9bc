/*
 * Holds the block's constructor and its virtual destructor, through which QLTextOutput deletes
 * paragraphs.
 */
#include "ui/richtext/QLTextItem.h"

QLTextItem::QLTextItem() = default;

QLTextItem::~QLTextItem() = default;
