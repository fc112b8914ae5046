#pragma once
// Makes the information centre's screens known by their class names, so that the tab view's
// factory (view 100000) and the main frame's dispatcher (the notice detail, view 140000) can
// make them. Call once at start-up; calling again changes nothing.

void registerInformationScreens();
