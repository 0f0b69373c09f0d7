// Defaults for the compress-and-send hooks, until the outside-programs side
// links its own: the packet's files simply stay in the work folder.
#include "qwk/download.h"

__attribute__((weak)) void FinishPacket() {}
__attribute__((weak)) void ResendPacket() {}
