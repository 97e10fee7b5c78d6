#include "ui/event_pump.h"

namespace qv {

void PumpEvents(Gui& gui, Program* program,
                const std::function<bool(const Event&)>& handle) {
  while (handle(gui.WaitEvent(kWaitForever, program))) {
  }
}

}  // namespace qv
