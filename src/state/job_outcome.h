// How a job ended. Jobs report; only the entry point's start-up turns an
// outcome into the process's exit code.
#pragma once

#include <string>
#include <utility>

namespace qv {

enum class JobEnd {
  kDone,
  kCancelled,  // the user said No, closed a dialog or clicked Cancel;
               // nothing was changed
  kFailed,
};

struct JobOutcome {
  JobEnd end = JobEnd::kDone;
  /// The exit code an unattended run ends with: 0 unless the job failed.
  int exit_code = 0;
  /// The failure's reason, as the log line and the box say it.
  std::string reason;
  /// The archive the job wrote or read, when it got that far.
  std::string archive;

  bool done() const { return end == JobEnd::kDone; }
  static JobOutcome Cancelled(std::string why = "") {
    return {JobEnd::kCancelled, 0, std::move(why), ""};
  }
  static JobOutcome Failed(int code, std::string why) {
    return {JobEnd::kFailed, code, std::move(why), ""};
  }
};

}  // namespace qv
