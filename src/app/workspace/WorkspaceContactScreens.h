#pragma once
// Makes the address book, the contact card and the organisation tree known by their class
// names, so that the main frame's dispatcher (view ids 370000, 420000, 430000) and the tab
// view's factory (370000) can make them. Call once at start-up, before the main frame
// switches to any of them; calling again changes nothing.

void registerContactScreens();
