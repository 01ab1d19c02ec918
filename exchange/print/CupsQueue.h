// What the machine's CUPS server did with a document the program handed to one of its queues. Qt
// hands the document over when the painter ends and reports no refusal, so the queue is asked:
// the newest job of this user before the document, and after it whether a new job is there and
// still alive. The CUPS library is loaded at the first question; one that cannot be loaded raises.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

namespace orbenta {

// The newest job id of Queue that this user submitted, any state; 0 when none (or no server).
int32_t NewestOwnCupsJob(const std::string& Queue);

// Empty when the user's first job of Queue after job After is pending, held, printing or done;
// else why the queue does not hold the document (refused, stopped, cancelled).
std::string CupsJobRefusal(const std::string& Queue, int32_t After);

}  // namespace orbenta
