// Desktop shortcuts through the shell's link object (COM).
#pragma once

#include <memory>

#include "platform/gui.h"

namespace qv {

class Win32ShellLinks : public ShellLinks {
 public:
  /// Null when COM or the shell link object cannot be had.
  std::unique_ptr<ShellLink> Create() override;
};

}  // namespace qv
