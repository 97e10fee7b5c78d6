// Test helper: a stand-in for the Windows task tool, built as schtasks.exe.
// Wine's own tool lists nothing for "/query" and keeps no tasks, so the tests
// put this one where the launcher looks first, beside the starting program.
//
// It keeps its tasks in "schtasks.tasks" beside itself, one line per task
// with tab-separated fields (name, schedule, time, day, modifier, program,
// arguments, the command line), and appends every parameter text it receives
// to "schtasks.calls". The program and arguments are split from /tr the way
// the Task Scheduler splits a task's command: a quoted program up to its
// closing quote, otherwise up to the first blank.
//
//   /create /xml FILE /tn NAME [/f]
//   /create /sc daily|weekly|monthly /st HH:MM [/d DAY] [/mo MOD] [/m *]
//           /tn NAME /tr CMD [/it] [/v1] [/f]      (as earlier versions made)
//   /delete /tn NAME /f
//   /query
// What Windows refuses is refused with exit code 1 and no task.
//
// A definition file must be UTF-16LE with a byte-order mark and well-formed
// XML (read by MSXML, which stops at the first well-formedness error); its
// root is the Task element of the Task Scheduler's namespace with one
// calendar trigger and one Exec action. Its record gets the schedule element
// without "ScheduleBy" as schedule, HH:MM of the start boundary as time, the
// weekday element as day, the week or the day of the month as modifier, and
// Command (unquoted) and Arguments as program and arguments. The text of the
// last accepted definition is kept, in UTF-8, in "schtasks.definition".
#include <windows.h>
// After <windows.h>, which they build on.
#include <msxml2.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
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
  static const wchar_t* const kValued[] = {L"/SC", L"/ST", L"/D",  L"/MO",
                                           L"/M",  L"/TN", L"/TR", L"/XML"};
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

// Program and arguments of a command line, split as the Task Scheduler
// splits a task's command.
void SplitCommand(const std::wstring& run, Task* t) {
  size_t end = 0;
  if (!run.empty() && run[0] == L'"') {
    end = run.find(L'"', 1);
    t->program = run.substr(1, end == std::wstring::npos ? end : end - 1);
    end = end == std::wstring::npos ? run.size() : end + 1;
  } else {
    end = std::min(run.find(L' '), run.size());
    t->program = run.substr(0, end);
  }
  while (end < run.size() && run[end] == L' ') ++end;
  t->arguments = run.substr(end);
}

Task MakeTask(std::map<std::wstring, std::wstring>& o) {
  Task t{o[L"/TN"], Upper(o[L"/SC"]), o[L"/ST"], o[L"/D"], o[L"/MO"], L"",
         L"",       o[L"/TR"]};
  SplitCommand(t.run, &t);
  return t;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return Upper(a) == Upper(b);
}

int Store(const Task& task, bool replace, const std::wstring& file) {
  std::vector<Task> tasks = LoadTasks(file);
  auto same = [&](const Task& t) { return SameName(t.name, task.name); };
  const bool exists = std::any_of(tasks.begin(), tasks.end(), same);
  if (exists && !replace) {
    return Fail(L"Cannot create a file when that file already exists.");
  }
  std::erase_if(tasks, same);
  tasks.push_back(task);
  SaveTasks(file, tasks);
  Print(L"SUCCESS: The scheduled task \"" + task.name +
        L"\" has successfully been created.\r\n");
  return 0;
}

int Create(std::map<std::wstring, std::wstring>& o, const std::wstring& file) {
  const std::wstring error = ScheduleError(o);
  if (!error.empty()) return Fail(error);
  return Store(MakeTask(o), o.count(L"/F") != 0, file);
}

// A COM pointer that releases what it holds.
template <typename T>
class Com {
 public:
  Com() = default;
  explicit Com(T* p) : p_(p) {}
  Com(Com&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** put() { return &p_; }

 private:
  T* p_ = nullptr;
};

std::wstring TakeBstr(BSTR b) {
  std::wstring text = b != nullptr ? std::wstring(b, SysStringLen(b)) : L"";
  SysFreeString(b);
  return text;
}

std::wstring LocalName(IXMLDOMNode* node) {
  BSTR name = nullptr;
  node->get_baseName(&name);
  return TakeBstr(name);
}

std::wstring TextOf(IXMLDOMNode* node) {
  BSTR text = nullptr;
  if (node != nullptr) node->get_text(&text);
  return TakeBstr(text);
}

// The child elements, in document order.
std::vector<IXMLDOMNode*> Elements(IXMLDOMNode* parent,
                                   std::vector<Com<IXMLDOMNode>>* keep) {
  std::vector<IXMLDOMNode*> elements;
  if (parent == nullptr) return elements;
  IXMLDOMNode* child = nullptr;
  parent->get_firstChild(&child);
  while (child != nullptr) {
    keep->emplace_back(child);
    DOMNodeType type = NODE_INVALID;
    child->get_nodeType(&type);
    if (type == NODE_ELEMENT) elements.push_back(child);
    IXMLDOMNode* next = nullptr;
    child->get_nextSibling(&next);
    child = next;
  }
  return elements;
}

IXMLDOMNode* Child(IXMLDOMNode* parent, const wchar_t* name,
                   std::vector<Com<IXMLDOMNode>>* keep) {
  for (IXMLDOMNode* e : Elements(parent, keep)) {
    if (LocalName(e) == name) return e;
  }
  return nullptr;
}

// Empty when every child element of `parent` is one of `allowed`, in that
// order where `ordered`; otherwise the first offending name.
std::wstring Misplaced(IXMLDOMNode* parent,
                       const std::vector<std::wstring>& allowed, bool ordered,
                       std::vector<Com<IXMLDOMNode>>* keep) {
  size_t last = 0;
  for (IXMLDOMNode* e : Elements(parent, keep)) {
    const std::wstring name = LocalName(e);
    const auto it = std::find(allowed.begin(), allowed.end(), name);
    if (it == allowed.end()) return name;
    const size_t at = static_cast<size_t>(it - allowed.begin());
    if (ordered && at < last) return name;
    last = at;
  }
  return L"";
}

bool ValidDateTime(const std::wstring& t) {
  // YYYY-MM-DDTHH:MM:SS
  if (t.size() != 19 || t[4] != L'-' || t[7] != L'-' || t[10] != L'T' ||
      t[13] != L':' || t[16] != L':') {
    return false;
  }
  for (size_t i :
       {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 11u, 12u, 14u, 15u, 17u, 18u}) {
    if (!std::iswdigit(t[i])) return false;
  }
  auto two = [&](size_t i) { return (t[i] - L'0') * 10 + (t[i + 1] - L'0'); };
  return two(5) >= 1 && two(5) <= 12 && two(8) >= 1 && two(8) <= 31 &&
         two(11) <= 23 && two(14) <= 59 && two(17) <= 59;
}

// Fills the schedule fields of `t` from the trigger's ScheduleBy... element;
// empty when the Task Scheduler would take it.
std::wstring ReadSchedule(IXMLDOMNode* by, Task* t,
                          std::vector<Com<IXMLDOMNode>>* keep) {
  const std::wstring kind = LocalName(by);
  const std::vector<IXMLDOMNode*> days =
      Elements(Child(by, L"DaysOfWeek", keep), keep);
  if (!days.empty()) t->day = LocalName(days[0]);
  if (kind == L"ScheduleByDay") {
    t->kind = L"DAILY";
  } else if (kind == L"ScheduleByWeek") {
    t->kind = L"WEEKLY";
    if (days.empty()) return L"A weekly trigger needs a day of the week.";
  } else if (kind == L"ScheduleByMonth") {
    t->kind = L"MONTHLY";
    t->modifier = TextOf(Child(Child(by, L"DaysOfMonth", keep), L"Day", keep));
    if (t->modifier.empty()) return L"A monthly trigger needs a day.";
  } else if (kind == L"ScheduleByMonthDayOfWeek") {
    t->kind = L"MONTHLY";
    t->modifier = TextOf(Child(Child(by, L"Weeks", keep), L"Week", keep));
    static const wchar_t* const kWeeks[] = {L"1", L"2", L"3", L"4", L"Last"};
    if (std::find(std::begin(kWeeks), std::end(kWeeks), t->modifier) ==
            std::end(kWeeks) ||
        days.empty()) {
      return L"A monthly day-of-week trigger needs a week and a day.";
    }
  } else {
    return L"The calendar trigger has no schedule.";
  }
  return L"";
}

// Checks a definition as the Task Scheduler would and fills the record;
// empty when it is acceptable.
std::wstring ReadDefinition(const std::wstring& xml, Task* t) {
  Com<IXMLDOMDocument> doc;
  CLSID reader{};
  if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument.3.0", &reader)) ||
      FAILED(CoCreateInstance(reader, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IXMLDOMDocument,
                              reinterpret_cast<void**>(doc.put())))) {
    return L"No XML reader.";
  }
  doc->put_async(VARIANT_FALSE);
  doc->put_validateOnParse(VARIANT_FALSE);
  doc->put_resolveExternals(VARIANT_FALSE);
  BSTR text = SysAllocStringLen(xml.data(), static_cast<UINT>(xml.size()));
  VARIANT_BOOL loaded = VARIANT_FALSE;
  doc->loadXML(text, &loaded);
  SysFreeString(text);
  if (loaded != VARIANT_TRUE) {
    Com<IXMLDOMParseError> error;
    BSTR reason = nullptr;
    if (SUCCEEDED(doc->get_parseError(error.put())) && error.get()) {
      error->get_reason(&reason);
    }
    return L"The task XML is malformed. " + TakeBstr(reason);
  }
  std::vector<Com<IXMLDOMNode>> keep;
  Com<IXMLDOMElement> root;
  doc->get_documentElement(root.put());
  BSTR ns = nullptr;
  if (root.get() != nullptr) root->get_namespaceURI(&ns);
  if (root.get() == nullptr || LocalName(root.get()) != L"Task" ||
      TakeBstr(ns) !=
          L"http://schemas.microsoft.com/windows/2004/02/mit/task") {
    return L"The task XML has no Task element of the task namespace.";
  }
  const std::vector<IXMLDOMNode*> triggers =
      Elements(Child(root.get(), L"Triggers", &keep), &keep);
  if (triggers.size() != 1 || LocalName(triggers[0]) != L"CalendarTrigger") {
    return L"The task XML needs one calendar trigger.";
  }
  // The trigger's children form a sequence: the order counts.
  const std::wstring misplaced = Misplaced(
      triggers[0],
      {L"Enabled", L"StartBoundary", L"EndBoundary", L"Repetition",
       L"ExecutionTimeLimit", L"RandomDelay", L"ScheduleByDay",
       L"ScheduleByWeek", L"ScheduleByMonth", L"ScheduleByMonthDayOfWeek"},
      true, &keep);
  if (!misplaced.empty()) return L"Unexpected trigger element " + misplaced;
  const std::wstring start =
      TextOf(Child(triggers[0], L"StartBoundary", &keep));
  if (!ValidDateTime(start)) return L"Invalid start boundary.";
  t->time = start.substr(11, 5);
  const std::vector<IXMLDOMNode*> parts = Elements(triggers[0], &keep);
  const std::wstring error = ReadSchedule(parts.back(), t, &keep);
  if (!error.empty()) return error;

  IXMLDOMNode* settings = Child(root.get(), L"Settings", &keep);
  const std::wstring unknown = Misplaced(
      settings,
      {L"AllowStartOnDemand", L"RestartOnFailure", L"MultipleInstancesPolicy",
       L"DisallowStartIfOnBatteries", L"StopIfGoingOnBatteries",
       L"AllowHardTerminate", L"StartWhenAvailable", L"NetworkProfileName",
       L"RunOnlyIfNetworkAvailable", L"WakeToRun", L"Enabled", L"Hidden",
       L"DeleteExpiredTaskAfter", L"IdleSettings", L"NetworkSettings",
       L"ExecutionTimeLimit", L"Priority", L"RunOnlyIfIdle"},
      false, &keep);
  if (!unknown.empty()) return L"Unexpected settings element " + unknown;

  IXMLDOMNode* exec =
      Child(Child(root.get(), L"Actions", &keep), L"Exec", &keep);
  const std::wstring command = TextOf(Child(exec, L"Command", &keep));
  if (command.empty()) return L"The task XML needs an Exec action.";
  const std::wstring arguments = TextOf(Child(exec, L"Arguments", &keep));
  t->run = arguments.empty() ? command : command + L" " + arguments;
  SplitCommand(command, t);
  t->arguments = arguments;
  return L"";
}

int CreateFromXml(std::map<std::wstring, std::wstring>& o,
                  const std::wstring& folder) {
  if (o[L"/TN"].empty() || o[L"/XML"].empty()) {
    return Fail(L"Invalid syntax. Mandatory option is missing.");
  }
  const std::string bytes = ReadFileBytes(o[L"/XML"]);
  if (bytes.empty()) return Fail(L"The system cannot find the file specified.");
  if (bytes.size() % 2 != 0 || bytes.compare(0, 2, "\xFF\xFE") != 0) {
    return Fail(L"The task XML is not UTF-16 with a byte-order mark.");
  }
  std::wstring xml((bytes.size() - 2) / 2, L'\0');
  std::memcpy(xml.data(), bytes.data() + 2, bytes.size() - 2);
  Task task;
  const std::wstring error = ReadDefinition(xml, &task);
  if (!error.empty()) return Fail(error);
  task.name = o[L"/TN"];
  WriteFileBytes(folder + L"schtasks.definition", Narrow(xml), false);
  return Store(task, o.count(L"/F") != 0, folder + L"schtasks.tasks");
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
  if (options.count(L"/CREATE") && options.count(L"/XML")) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = CreateFromXml(options, folder);
    CoUninitialize();
    return code;
  }
  if (options.count(L"/CREATE")) return Create(options, tasks);
  if (options.count(L"/DELETE")) return Delete(options, tasks);
  if (options.count(L"/QUERY") || args.empty()) return Query(tasks);
  return Fail(L"Invalid argument/option.");
}
