#include "widgets/printer_notes.hpp"

#include <string>

#include "widgets/message_box.hpp"

namespace reelbox {

void ShowStoppedQueue(Console& con, const JobTaken& job) {
  const std::string name = DeviceMessageText(job.stopped_queue);
  if (name.empty()) return;
  ShowWrapped(con, "The printer " + name + " is stopped; the job waits in its queue", {}, 14, 3);
}

}  // namespace reelbox
