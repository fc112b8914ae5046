#pragma once
// The account screens of the shell, registered with the class registry so that the login
// screen and the main frame find them by name.

void registerAccountScreens();
