#pragma once
// Makes the map screens known by their class names, so that the main frame's dispatcher,
// the tab view's factory and the form's position and photo controls can make them. Call
// once at start-up; calling again changes nothing.

void registerMapScreens();
