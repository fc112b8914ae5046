#pragma once
// Debug builds: a wait of this library (a synchronous run on a queue, a semaphore, a group, a
// lock or condition, an operation wait) that holds the main thread longer than the limit, in
// seconds of real time that the process ran, names the wait on stderr and stops the process, so
// that a main thread waiting for work that waits for it fails instead of hanging. A stop of the
// whole process (a debugger's breakpoint, Ctrl-Z, SIGSTOP) does not count. 60 s unless changed;
// tests that provoke such a hang lower it. OBRIN_MAIN_THREAD_WATCHDOG=0 in the environment,
// read once, turns the watchdog off. Release builds never stop.

void setMainThreadWaitLimit(double realSeconds);
double mainThreadWaitLimit();
