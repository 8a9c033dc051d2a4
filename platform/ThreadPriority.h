// How a thread of background work gives way to the thread the user watches.
#pragma once

namespace orolith {

// Lowers the calling thread's scheduling priority (its nice value, which
// Linux keeps per thread): when the window's thread and this one both want a
// core, the window's gets it first; otherwise this one runs as fast as ever.
// Only a hint: where the system refuses, nothing changes.
void GiveWayToTheWindow();

}  // namespace orolith
