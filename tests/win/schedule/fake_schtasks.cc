// Test helper: a stand-in for the Windows task tool, built as schtasks.exe.
// Wine's own tool lists nothing for "/query" and keeps no tasks, so the tests
// put this one where the launcher looks first, beside the starting program.
//
// It keeps its tasks in "schtasks.tasks" beside itself, one line per task
// with tab-separated fields (name, schedule, time, day, modifier, program,
// arguments, the /tr text), and appends every parameter text it receives to
// "schtasks.calls". The program and arguments are split from /tr the way the
// Task Scheduler splits a task's command: a quoted program up to its closing
// quote, otherwise up to the first blank.
//
//   /create /sc daily|weekly|monthly /st HH:MM [/d DAY] [/mo MOD] [/m *]
//           /tn NAME /tr CMD [/it] [/v1] [/f]
//   /delete /tn NAME /f
//   /query
// What Windows refuses is refused with exit code 1 and no task.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <shellapi.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32_util.h"

namespace {

using qv::Narrow;
using qv::Widen;

struct Task {
  std::wstring name, kind, time, day, modifier, program, arguments, run;
};

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

std::wstring OwnFolder() {
  wchar_t path[MAX_PATH * 4] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  std::wstring folder(path);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

std::string ReadFileBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  return bytes;
}

void WriteFileBytes(const std::wstring& path, const std::string& bytes,
                    bool append) {
  HANDLE file = CreateFileW(
      path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ,
      nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD done = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done,
            nullptr);
  CloseHandle(file);
}

std::vector<std::wstring> Split(const std::wstring& line, wchar_t sep) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    const size_t end = line.find(sep, start);
    fields.push_back(line.substr(start, end - start));
    if (end == std::wstring::npos) return fields;
    start = end + 1;
  }
}

std::vector<Task> LoadTasks(const std::wstring& path) {
  std::vector<Task> tasks;
  for (const std::wstring& line : Split(Widen(ReadFileBytes(path)), L'\n')) {
    const std::vector<std::wstring> f = Split(line, L'\t');
    if (f.size() != 8) continue;
    tasks.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
  }
  return tasks;
}

void SaveTasks(const std::wstring& path, const std::vector<Task>& tasks) {
  std::wstring text;
  for (const Task& t : tasks) {
    text += t.name + L'\t' + t.kind + L'\t' + t.time + L'\t' + t.day + L'\t' +
            t.modifier + L'\t' + t.program + L'\t' + t.arguments + L'\t' +
            t.run + L'\n';
  }
  WriteFileBytes(path, Narrow(text), false);
}

void Print(const std::wstring& text) {
  const std::string bytes = Narrow(text);
  DWORD done = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(),
            static_cast<DWORD>(bytes.size()), &done, nullptr);
}

int Fail(const std::wstring& message) {
  Print(L"ERROR: " + message + L"\r\n");
  return 1;
}

// The parameter text: what follows the program's own name.
std::wstring Parameters() {
  std::wstring line = GetCommandLineW();
  size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    i = line.find(L'"', 1);
    i = i == std::wstring::npos ? line.size() : i + 1;
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  }
  while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
  return line.substr(i);
}

// Options by upper-case name; a value-taking option followed by another
// option, or by nothing, gets an empty value.
bool ParseOptions(const std::vector<std::wstring>& args,
                  std::map<std::wstring, std::wstring>* options) {
  static const wchar_t* const kValued[] = {L"/SC", L"/ST", L"/D", L"/MO",
                                           L"/M",  L"/TN", L"/TR"};
  static const wchar_t* const kFlags[] = {L"/CREATE", L"/DELETE", L"/QUERY",
                                          L"/IT",     L"/V1",     L"/F"};
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring name = Upper(args[i]);
    if (std::find(std::begin(kFlags), std::end(kFlags), name) !=
        std::end(kFlags)) {
      (*options)[name] = L"";
    } else if (std::find(std::begin(kValued), std::end(kValued), name) !=
               std::end(kValued)) {
      const bool has_value =
          i + 1 < args.size() && args[i + 1].rfind(L"/", 0) != 0;
      (*options)[name] = has_value ? args[++i] : L"";
    } else {
      return false;
    }
  }
  return true;
}

bool ValidTime(const std::wstring& t) {
  if (t.size() != 5 || t[2] != L':') return false;
  for (size_t i : {0u, 1u, 3u, 4u}) {
    if (!std::iswdigit(t[i])) return false;
  }
  const int hour = (t[0] - L'0') * 10 + (t[1] - L'0');
  const int minute = (t[3] - L'0') * 10 + (t[4] - L'0');
  return hour <= 23 && minute <= 59;
}

bool IsWeekday(const std::wstring& day) {
  static const wchar_t* const kDays[] = {L"MON", L"TUE", L"WED", L"THU",
                                         L"FRI", L"SAT", L"SUN"};
  const std::wstring upper = Upper(day);
  return std::find(std::begin(kDays), std::end(kDays), upper) !=
         std::end(kDays);
}

// Checks the schedule as Windows does; empty when it is acceptable.
std::wstring ScheduleError(std::map<std::wstring, std::wstring>& o) {
  const std::wstring kind = Upper(o[L"/SC"]);
  if (kind != L"DAILY" && kind != L"WEEKLY" && kind != L"MONTHLY") {
    return L"Invalid value for /SC option.";
  }
  if (!ValidTime(o[L"/ST"])) return L"Invalid Start Time value.";
  const std::wstring modifier = Upper(o[L"/MO"]);
  if (kind == L"WEEKLY" && !IsWeekday(o[L"/D"])) {
    return L"Invalid value for /D option.";
  }
  if (kind == L"MONTHLY" && modifier == L"LASTDAY") {
    if (o[L"/M"].empty()) return L"/M option is required with LASTDAY.";
  } else if (kind == L"MONTHLY" && !modifier.empty()) {
    static const wchar_t* const kWeeks[] = {L"FIRST", L"SECOND", L"THIRD",
                                            L"FOURTH", L"LAST"};
    if (std::find(std::begin(kWeeks), std::end(kWeeks), modifier) ==
        std::end(kWeeks)) {
      return L"Invalid value for /MO option.";
    }
    if (!IsWeekday(o[L"/D"])) return L"Invalid value for /D option.";
  }
  if (o[L"/TN"].empty() || o[L"/TR"].empty()) {
    return L"Invalid syntax. Mandatory option is missing.";
  }
  return L"";
}

Task MakeTask(std::map<std::wstring, std::wstring>& o) {
  Task t{o[L"/TN"], Upper(o[L"/SC"]), o[L"/ST"], o[L"/D"], o[L"/MO"], L"",
         L"",       o[L"/TR"]};
  const std::wstring& run = t.run;
  size_t end = 0;
  if (!run.empty() && run[0] == L'"') {
    end = run.find(L'"', 1);
    t.program = run.substr(1, end == std::wstring::npos ? end : end - 1);
    end = end == std::wstring::npos ? run.size() : end + 1;
  } else {
    end = std::min(run.find(L' '), run.size());
    t.program = run.substr(0, end);
  }
  while (end < run.size() && run[end] == L' ') ++end;
  t.arguments = run.substr(end);
  return t;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return Upper(a) == Upper(b);
}

int Create(std::map<std::wstring, std::wstring>& o, const std::wstring& file) {
  const std::wstring error = ScheduleError(o);
  if (!error.empty()) return Fail(error);
  std::vector<Task> tasks = LoadTasks(file);
  auto same = [&](const Task& t) { return SameName(t.name, o[L"/TN"]); };
  const bool exists = std::any_of(tasks.begin(), tasks.end(), same);
  if (exists && o.count(L"/F") == 0) {
    return Fail(L"Cannot create a file when that file already exists.");
  }
  std::erase_if(tasks, same);
  tasks.push_back(MakeTask(o));
  SaveTasks(file, tasks);
  Print(L"SUCCESS: The scheduled task \"" + o[L"/TN"] +
        L"\" has successfully been created.\r\n");
  return 0;
}

int Delete(std::map<std::wstring, std::wstring>& o, const std::wstring& file) {
  std::vector<Task> tasks = LoadTasks(file);
  const size_t removed = std::erase_if(
      tasks, [&](const Task& t) { return SameName(t.name, o[L"/TN"]); });
  if (removed == 0) {
    return Fail(L"The system cannot find the file specified.");
  }
  SaveTasks(file, tasks);
  Print(L"SUCCESS: The scheduled task \"" + o[L"/TN"] +
        L"\" was successfully deleted.\r\n");
  return 0;
}

std::wstring Column(const std::wstring& text, size_t width) {
  return text.size() >= width ? text
                              : text + std::wstring(width - text.size(), L' ');
}

int Query(const std::wstring& file) {
  const std::vector<Task> tasks = LoadTasks(file);
  if (tasks.empty()) {
    Print(
        L"INFO: There are no scheduled tasks presently available at your "
        L"access level.\r\n");
    return 0;
  }
  std::wstring text = L"\r\nFolder: \\\r\n";
  text += Column(L"TaskName", 40) + L" " + Column(L"Next Run Time", 22) + L" " +
          Column(L"Status", 15) + L"\r\n";
  text += std::wstring(40, L'=') + L" " + std::wstring(22, L'=') + L" " +
          std::wstring(15, L'=') + L"\r\n";
  for (const Task& t : tasks) {
    text += Column(t.name, 40) + L" " + Column(L"N/A", 22) + L" " +
            Column(L"Ready", 15) + L"\r\n";
  }
  Print(text);
  return 0;
}

}  // namespace

int wmain() {
  const std::wstring folder = OwnFolder();
  const std::wstring parameters = Parameters();
  WriteFileBytes(folder + L"schtasks.calls", Narrow(parameters) + "\n", true);

  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  std::map<std::wstring, std::wstring> options;
  if (!ParseOptions(args, &options)) return Fail(L"Invalid argument/option.");
  const std::wstring tasks = folder + L"schtasks.tasks";
  if (options.count(L"/CREATE")) return Create(options, tasks);
  if (options.count(L"/DELETE")) return Delete(options, tasks);
  if (options.count(L"/QUERY") || args.empty()) return Query(tasks);
  return Fail(L"Invalid argument/option.");
}
