// The one way a job talks to whoever started it: the window, or nobody at
// all for a scheduled run. A job shows its step, waits for the programs it
// starts, learns whether Cancel was asked and asks its questions through
// it, and never reaches the window itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ports.h"

namespace qv {

/// What a job is doing, as its status line says it.
enum class JobStep {
  kResting,  // the job's work is over
  kBackup,   // 7-Zip writes the archive
  kCopying,  // the profile is copied into the snapshot
  kTesting,  // 7-Zip tests the fresh archive
  kRestore,  // 7-Zip extracts an archive
};

class JobHost {
 public:
  virtual ~JobHost() = default;

  /// True when somebody watches the job: its programs' progress is read
  /// and shown, and it says how it went in boxes of its own.
  virtual bool Attended() const = 0;
  /// The status line says the job has reached `step`.
  virtual void ShowStep(JobStep step) = 0;
  /// Returns once `program` has ended; meanwhile an attended host shows the
  /// step's progress from the program's output (which must then be piped)
  /// and takes Cancel, which ends the program.
  virtual void WaitFor(Program& program, JobStep step) = 0;
  /// Cancel was asked during one of the waits.
  virtual bool CancelAsked() const = 0;

  /// A message box; an unattended host's close by themselves.
  virtual BoxAnswer Ask(const std::string& title, const std::string& text,
                        BoxIcon icon, BoxButtons buttons) = 0;
  /// The password dialog; nothing when it was cancelled.
  virtual std::optional<PasswordEntry> AskPassword(
      const PasswordPrompt& prompt) = 0;
  /// A 7-Zip archive the user picks, the dialog opened in `folder`; empty
  /// when none was picked.
  virtual std::string ChooseArchive(const std::string& title,
                                    const std::string& folder) = 0;
  /// The indexes of the rows the user ticked in the tree dialog, in order;
  /// nothing when it was cancelled. A host without a window asks nobody.
  virtual std::optional<std::vector<size_t>> ChooseRows(
      const TreePrompt& prompt) {
    (void)prompt;
    return std::nullopt;
  }
};

}  // namespace qv
