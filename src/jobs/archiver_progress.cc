#include "jobs/archiver_progress.h"

namespace qv {

namespace {

bool IsBreak(char c) { return c == '\r' || c == '\n' || c == '\b'; }

}  // namespace

void ArchiverProgress::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (IsBreak(c)) {
      Parse(pending_);
      pending_.clear();
    } else {
      pending_.push_back(c);
    }
  }
  // The line in front of the next wipe may stay unfinished for a while; its
  // number is complete once its sign has come.
  Parse(pending_);
}

// Blanks, digits, then '%': a percentage. Digits and another sign ('M'
// without a total) say nothing about the share done, and the percentage
// read before stays. Anything else (a message, a file name) is not progress.
void ArchiverProgress::Parse(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return;
  int value = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (digits < 4) value = value * 10 + (text[i] - '0');
  }
  if (digits == 0 || digits > 3 || i >= text.size() || text[i] != '%') return;
  if (value <= 100) percent_ = value;
}

}  // namespace qv
