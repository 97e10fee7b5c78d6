#include "jobs/activity_log.h"

#include <memory>
#include <string_view>

#include "base/text.h"

namespace qv {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char kTempSuffix[] = ".tmp";

enum class LogForm { kEmpty, kUtf8, kAnsi };

// A file without the mark was written by an earlier version in the ANSI
// code page. One whose start cannot be read is taken for such a file: it
// then gets its line as earlier versions wrote it.
LogForm FormOf(File& file) {
  std::string start;
  if (!file.ReadStart(kUtf8Mark.size(), &start)) return LogForm::kAnsi;
  if (start.empty()) return LogForm::kEmpty;
  return start == kUtf8Mark ? LogForm::kUtf8 : LogForm::kAnsi;
}

// Writes the old lines, read as ANSI, and `line` as UTF-8 with its mark to a
// temporary file and puts it in the log's place in one step. False when
// anything fails; the log is then as it was.
bool ConvertWithLine(FileSystem& fs, TextServices& text,
                     const std::string& path, std::unique_ptr<File>& log,
                     const std::string& line) {
  std::string old;
  if (!log->ReadAll(&old)) return false;
  log.reset();  // a file held open cannot be replaced
  const std::string temp = path + kTempSuffix;
  std::unique_ptr<File> out = fs.Open(temp, OpenMode::kCreateAlways);
  if (!out) return false;
  const bool written =
      out->Rewrite(std::string(kUtf8Mark) + text.AnsiToUtf8(old) + line) &&
      out->Flush();
  out.reset();
  if (written && fs.Replace(temp, path)) return true;
  fs.Remove(temp);
  return false;
}

}  // namespace

std::string LogFileName(const std::string& name) { return name + ".log"; }

std::string FormatLogTime(const LocalTime& t) {
  return TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" +
         ZeroPadded(t.year, 4) + " " + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

void WriteLog(FileSystem& fs, Clock& clock, TextServices& text,
              const std::string& name, const std::string& message) {
  const std::string path = LogFileName(name);
  const std::string line = message + " " + FormatLogTime(clock.Now()) + "\r\n";
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kAppendShareAll);
  if (!file) return;
  // One write per line: appenders in other processes never split a line.
  if (FormOf(*file) == LogForm::kUtf8) {
    file->Append(line);
    return;
  }
  // Giving a new log its mark and converting an old one happen once, by one
  // process: the file is looked at again in the turn. No handle is kept
  // while waiting, so that the one converting can replace the file.
  file.reset();
  const std::unique_ptr<FileTurn> turn = fs.TakeTurn(path);
  file = fs.Open(path, OpenMode::kAppendShareAll);
  if (!file) return;
  switch (FormOf(*file)) {
    case LogForm::kUtf8:
      file->Append(line);
      return;
    case LogForm::kEmpty:
      file->Append(std::string(kUtf8Mark) + line);
      return;
    case LogForm::kAnsi:
      break;
  }
  // Without the turn another process might be converting it at this moment.
  if (turn && ConvertWithLine(fs, text, path, file, line)) return;
  // Not convertible now (held by another program, a folder that takes no
  // new file, a full medium): the line goes in the file's own encoding, as
  // earlier versions wrote it, rather than being lost.
  if (!file) file = fs.Open(path, OpenMode::kAppendShareAll);
  if (file) file->Append(text.Utf8ToAnsi(line));
}

void WriteLog(Platform& platform, const std::string& name,
              const std::string& message) {
  WriteLog(platform.fs, platform.clock, platform.text, name, message);
}

}  // namespace qv
