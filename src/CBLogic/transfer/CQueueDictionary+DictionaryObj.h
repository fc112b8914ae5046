#pragma once
// The ordered key-value list as request items: the form menu steps turn sheet values into
// the items of a request with it.

#include "CDictionaryObj.h"
#include "CModelBaseObj.h"
#include "CQueueDictionary.h"

// One new item per pair, in list order: the pair's key as the item code and its value as
// the item name (texts as they are, numbers as their decimal text, nil as no text). An empty
// list gives an empty array.
ObjectArray<CDictionaryObj> ToDictionaryObjArray(const CQueueDictionary& list);
