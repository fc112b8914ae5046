#pragma once
// Makes the transfer and enterprise screens known by their class names, so that the main
// frame's dispatcher can make them (view ids 180000 send queue, 130000 downloads, 220000
// topic package), and makes the topic package expander reachable from the session services
// (login, teardown, push dispatch). Call once at start-up; calling again changes nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"

class CSegmentedControl;
class UIView;

void registerTransferScreens();

// The title of the two-list screens (the send queue, the downloads): a 160x32 segmented control
// of the titles, white on the bar's blue, the first segment selected. `changed` hears the index
// a person selects; `target` is the screen the registration belongs to.
std::shared_ptr<CSegmentedControl> makeTransferListSegments(std::vector<std::string> titles,
                                                            const void* target,
                                                            std::function<void(int)> changed);

// Where such a screen's lists stand: the bounds below the navigation bar (all of them without).
CGRect transferListFrame(CGRect bounds, const UIView* navBar);
