#pragma once

namespace lumadesk {

// The panel links libcurl's entry points from this file instead of from libcurl itself, so
// the process starts without libcurl and the two dozen libraries it pulls in. Loading them
// starts here, on a thread of its own, while the window toolkit sets up; the update check's
// first call into libcurl waits for the load to finish.
void StartLoadingCurl();

} // namespace lumadesk
