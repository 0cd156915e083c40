// The toolkit's own log in GUI tests (GTK builds only).
#pragma once

namespace guitest {

// From now on a CRITICAL message of GTK, GDK or GLib fails the running test
// (it is still printed). Call once, before the toolkit starts.
void FailOnToolkitCriticals();

}  // namespace guitest
