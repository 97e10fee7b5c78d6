// Reading 7-Zip's progress from its output. With -bsp1 it writes its
// progress line again and again on one console line: the old text is wiped
// with a carriage return, blanks and another carriage return (backspaces on
// other systems), and the new one written, e.g. " 42% 12 + Thunderbird\a".
// A line starts with the percentage, or, while the total is not known, with
// the megabytes done ("  12M").
#pragma once

#include <string>
#include <string_view>

namespace qv {

class ArchiverProgress {
 public:
  /// Takes the next bytes of output as they come, cut anywhere.
  void Feed(std::string_view bytes);
  /// The last percentage read, 0..100; -1 while none is known.
  int percent() const { return percent_; }

 private:
  void Parse(std::string_view text);

  std::string pending_;  // the text since the last line break or wipe
  int percent_ = -1;
};

}  // namespace qv
