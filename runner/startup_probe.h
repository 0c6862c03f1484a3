#pragma once
// QUORVEL_STARTUP_PROBE=<launch time in µs on the monotonic clock>: at the window's first paint,
// print "first_frame_ms=… rss_mb=…" and quit (used by bench/startup).

class QWidget;

namespace runner {

void installStartupProbe(QWidget *window);

}  // namespace runner
