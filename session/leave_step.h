// What the fatal path throws when it strikes while the door is leaving: the
// step of LeaveDoor that failed is abandoned and the next one runs.
#pragma once

struct LeaveStepAborted {};
