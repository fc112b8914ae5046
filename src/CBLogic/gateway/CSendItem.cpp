/*
 * Defines the out-of-line virtual destructor of the send-progress interface.
 */
#include "CSendItem.h"

CSendItem::~CSendItem() = default;
