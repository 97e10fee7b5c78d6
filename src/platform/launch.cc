/*
 * Builds the command lines and file checks used to start programs, splits buffered program output
 * into lines, and gives Launcher a default StartWork. OutputLines keeps a pending buffer: TakeLine
 * hands out complete lines, and TakeRest also hands out the unterminated tail.
 */
#include "platform/launch.h"

#include "base/text.h"
#include "platform/ports.h"

namespace qv {

namespace {

// CRs are dropped wherever they are; a line crossing the port is valid UTF-8.
std::string CleanLine(std::string_view raw) {
  std::string bytes;
  bytes.reserve(raw.size());
  for (char c : raw) {
    if (c != '\r') bytes.push_back(c);
  }
  return EncodeUtf8(DecodeUtf8(bytes));
}

}  // namespace

std::string CommandLineFor(std::string_view file, std::string_view parameters) {
  std::string line;
  // A file that already starts with a quote is kept as it is; otherwise it is quoted, so C:\a
  // b\x.exe with -y becomes "C:\a b\x.exe" -y.
  if (!file.empty() && file.front() == '"') {
    line = file;
  } else {
    line = "\"" + std::string(file) + "\"";
  }
  if (!parameters.empty()) {
    line += ' ';
    line += parameters;
  }
  return line;
}

std::string UnquotedFile(std::string_view file) {
  if (file.size() >= 2 && file.front() == '"' && file.back() == '"') {
    return std::string(file.substr(1, file.size() - 2));
  }
  return std::string(file);
}

bool IsBatchFile(std::string_view file) {
  std::string name = UnquotedFile(file);
  // Trailing dots and spaces are stripped before the check, so "run.cmd. " is tested as run.cmd
  // and matches .CMD.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    name.pop_back();
  }
  if (name.size() < 4) return false;
  const std::string extension = AsciiUpper(name.substr(name.size() - 4));
  return extension == ".BAT" || extension == ".CMD";
}

std::string FolderPart(std::string_view file) {
  const size_t last = file.find_last_of("\\/");
  // The separator is kept, so C:\x\a.exe gives C:\x\; a bare name gives empty.
  if (last == std::string_view::npos) return "";
  return std::string(file.substr(0, last + 1));
}

bool OutputLines::TakeLine(std::string* line) {
  // Without an LF the partial line stays in pending_ until more output arrives or TakeRest takes
  // it.
  const size_t end = pending_.find('\n');
  if (end == std::string::npos) return false;
  *line = CleanLine(std::string_view(pending_).substr(0, end));
  pending_.erase(0, end + 1);
  return true;
}

bool OutputLines::TakeRest(std::string* line) {
  if (TakeLine(line)) return true;
  if (pending_.empty()) return false;
  *line = CleanLine(pending_);
  pending_.clear();
  return true;
}

namespace {

// Work that ended before it was handed back.
class FinishedWork : public Program {
 public:
  explicit FinishedWork(bool succeeded) : succeeded_(succeeded) {}
  bool StillRunning() override { return false; }
  bool ReadOutputLine(std::string*) override { return false; }
  std::string TakeAvailableOutput() override { return ""; }
  void Terminate() override {}
  void WaitForExit() override {}
  bool ExitCode(int* code) override {
    *code = succeeded_ ? 0 : 1;
    return true;
  }

 private:
  bool succeeded_;
};

}  // namespace

std::unique_ptr<Program> Launcher::StartWork(
    const std::function<bool()>& work) {
  // The work runs to its end on this thread before the finished Program is returned.
  return std::make_unique<FinishedWork>(work());
}

}  // namespace qv
