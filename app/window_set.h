#pragma once

namespace lumadesk {

// Creates the panel's four windows in their fixed order (main window, zoom, version, update
// check), each reference assigned before its creation step runs. Failures of creation steps
// are shown in the error box and start-up goes on.
void CreateWindowSet();

// Destroys every window of the set, last created first; the main window takes its tray icon
// and any open server connection with it.
void DestroyWindowSet();

} // namespace lumadesk
