/*
 * Reads a head's folded flag; missing or nil counts as folded.
 */
#include "CItemData.h"

bool CItemData::isFolded() const {
    const Value* folded = _dicAttr.find(kFoldedKey);
    return !folded || folded->isNil() || folded->boolValue();
}
