#pragma once
// Makes the transfer and enterprise screens known by their class names, so that the main
// frame's dispatcher can make them (view ids 180000 send queue, 130000 downloads, 220000
// topic package), and makes the topic package expander reachable from the session services
// (login, teardown, push dispatch). Call once at start-up; calling again changes nothing.

void registerTransferScreens();
