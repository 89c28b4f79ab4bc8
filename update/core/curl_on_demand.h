#pragma once

namespace lumadesk {

// The panel and lumadesk-cli link libcurl's entry points from this file instead of from libcurl
// itself, so a process starts without libcurl and the two dozen libraries it pulls in (about
// 25 ms here). Loading them starts at the first call into libcurl, or earlier on a thread of its
// own when the program calls this, as the panel does while the window toolkit sets up; the
// update check's first call into libcurl waits for the load to finish.
void StartLoadingCurl();

} // namespace lumadesk
