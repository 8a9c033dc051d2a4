#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace orolith {

void GiveWayToTheWindow() {
  // Ten steps down: a tenth of the share of a thread at the default when both
  // run, not so little that a busy machine starves the work.
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
}

}  // namespace orolith
