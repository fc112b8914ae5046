#pragma once
// Declared with the combo box's inner delegate.

#include "CComboBoxRTDelegate.h"
