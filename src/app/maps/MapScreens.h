#pragma once
// Makes the map screens known by their class names, so that the main frame's dispatcher,
// the tab view's factory and the form's position and photo controls can make them. Call
// once at start-up; calling again changes nothing.

#include <cstdint>

#include "CViewBaseViewController.h"

void registerMapScreens();

// Opens the screen of a view id from a map screen: the parameter's previous view id is the
// screen's own view tag, or its parent's when the parent is not the main frame; the main
// frame (the nearest container of that class) is asked to switch, or the parent when the
// screen is hosted outside one.
void mapScreenSwitchViewNext(CViewBaseViewController& screen, int32_t vclId,
                             const CViewBaseViewController::ParamPtr& param);
