// The stop of the service manager (SIGTERM) and of a terminal (SIGINT): each only asks the
// service loop to end, as a stop of the service object does; the loop sees the request within
// one of its slices, and the program then ends cleanly with status 0.
#pragma once

// False when a handler could not be installed (that signal then ends the process at once).
bool installStopSignals();
