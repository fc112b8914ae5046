#pragma once
// The edit area's inner delegate (declared with the edit's).

#include "CEditRTDelegate.h"
