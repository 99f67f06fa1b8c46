#pragma once

namespace vek {

// The command-line front end: parses the arguments and runs the main
// window's own actions headless. Returns the exit status: 0 when every step
// ran and every file was written, 1 when a step failed, 2 for a usage error.
int RunCli(int argc, char** argv);

// True when the arguments ask for a run that draws plots: it needs the fonts
// of a GUI application (on the offscreen platform, no window opens).
bool CliDrawsPlots(int argc, char** argv);

} // namespace vek
