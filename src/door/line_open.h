// Choosing and opening the device under the caller's line at start-up.
#pragma once

// Opens the caller's line for a remote caller (ComOpen on the chosen
// device). For a local caller nothing is opened. When a remote caller's
// line cannot be opened the sysop is told on the local screen and the
// program ends with exit code 0.
void OpenCallerLine();
