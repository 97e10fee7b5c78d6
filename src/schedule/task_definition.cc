#include "schedule/task_definition.h"

#include <memory>

#include "base/text.h"
#include "schedule/task.h"

// Element names and their order follow Microsoft's Task Scheduler schema
// reference (version 1.2): taskType, triggerBaseType and calendarTriggerType
// (the only sequences here: StartBoundary before the ScheduleBy... choice),
// dailyScheduleType, weeklyScheduleType, monthlyScheduleType with the
// dayOfMonthType value "Last", monthlyDayOfWeekScheduleType with weeksType
// (1 to 4 or "Last"), principalType, settingsType and execType.

namespace qv {

namespace {

struct TokenName {
  const char* token;
  const char* name;
};

constexpr TokenName kWeekdays[] = {{"Sun", "Sunday"},   {"Mon", "Monday"},
                                   {"Tue", "Tuesday"},  {"Wed", "Wednesday"},
                                   {"Thu", "Thursday"}, {"Fri", "Friday"},
                                   {"Sat", "Saturday"}};
constexpr TokenName kWeeks[] = {{"First", "1"},
                                {"Second", "2"},
                                {"Third", "3"},
                                {"Fourth", "4"},
                                {"Last", "Last"}};
constexpr const char* kMonths[] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// A backup that runs longer than this has hung; the limit only keeps such a
// run from blocking the next ones forever (they are ignored while it runs).
constexpr char kExecutionTimeLimit[] = "PT12H";
constexpr char kDefinitionFileName[] = "Quillvault-task.xml";

const char* NameOf(const TokenName* begin, const TokenName* end,
                   const std::string& token) {
  for (const TokenName* t = begin; t != end; ++t) {
    if (token == t->token) return t->name;
  }
  return nullptr;
}

// Two ASCII digits within 0..max.
bool TwoDigitValue(const std::string& text, int max, int* value) {
  if (text.size() != 2) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  *value = (text[0] - '0') * 10 + (text[1] - '0');
  return *value <= max;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 31;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

LocalTime NextDay(LocalTime day) {
  if (++day.day > DaysInMonth(day.year, day.month)) {
    day.day = 1;
    if (++day.month > 12) {
      day.month = 1;
      ++day.year;
    }
  }
  return day;
}

std::string StartBoundary(const LocalTime& now, int hour, int minute) {
  const bool still_ahead =
      hour > now.hour || (hour == now.hour && minute > now.minute);
  const LocalTime day = still_ahead ? now : NextDay(now);
  return ZeroPadded(day.year, 4) + "-" + TwoDigits(day.month) + "-" +
         TwoDigits(day.day) + "T" + TwoDigits(hour) + ":" + TwoDigits(minute) +
         ":00";
}

// Text for an element's content or a quoted attribute value. Characters
// that XML 1.0 cannot carry at all make the text unusable.
bool EscapeXml(const std::string& text, std::string* out) {
  out->clear();
  for (char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      case '"':
        *out += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return false;
        *out += c;
    }
  }
  return true;
}

std::string AllMonths(const std::string& indent) {
  std::string xml = indent + "<Months>\n";
  for (const char* month : kMonths) {
    xml += indent + "  <" + std::string(month) + " />\n";
  }
  return xml + indent + "</Months>\n";
}

// The ScheduleBy... element of the calendar trigger; empty when the
// schedule names no task.
std::string ScheduleElement(const Schedule& s) {
  const std::string in = "        ";
  const char* weekday =
      NameOf(std::begin(kWeekdays), std::end(kWeekdays), s.day);
  if (s.kind == "Daily") {
    return "      <ScheduleByDay>\n" + in +
           "<DaysInterval>1</DaysInterval>\n      </ScheduleByDay>\n";
  }
  if (s.kind == "Weekly") {
    if (weekday == nullptr) return "";
    return "      <ScheduleByWeek>\n" + in +
           "<WeeksInterval>1</WeeksInterval>\n" + in + "<DaysOfWeek>\n" + in +
           "  <" + weekday + " />\n" + in +
           "</DaysOfWeek>\n      </ScheduleByWeek>\n";
  }
  if (s.kind != "Monthly") return "";
  // Without a week of the month the task runs on the first day; a weekday
  // chosen alongside is ignored, as it is for the last day.
  if (s.ordinal.empty() || s.ordinal == "LastDay") {
    const char* day = s.ordinal.empty() ? "1" : "Last";
    return "      <ScheduleByMonth>\n" + in + "<DaysOfMonth>\n" + in +
           "  <Day>" + day + "</Day>\n" + in + "</DaysOfMonth>\n" +
           AllMonths(in) + "      </ScheduleByMonth>\n";
  }
  const char* week = NameOf(std::begin(kWeeks), std::end(kWeeks), s.ordinal);
  if (week == nullptr || weekday == nullptr) return "";
  return "      <ScheduleByMonthDayOfWeek>\n" + in + "<Weeks>\n" + in +
         "  <Week>" + week + "</Week>\n" + in + "</Weeks>\n" + in +
         "<DaysOfWeek>\n" + in + "  <" + weekday + " />\n" + in +
         "</DaysOfWeek>\n" + AllMonths(in) +
         "      </ScheduleByMonthDayOfWeek>\n";
}

// The working folder without its final backslash, which the Task Scheduler
// does not want there, except for a drive's root, which needs it.
std::string WorkingFolder(const std::string& folder) {
  if (folder.size() > 3 && folder.back() == '\\') {
    return folder.substr(0, folder.size() - 1);
  }
  return folder;
}

void AppendUtf16Le(char32_t cp, std::string* out) {
  auto unit = [out](char32_t u) {
    out->push_back(static_cast<char>(u & 0xFF));
    out->push_back(static_cast<char>((u >> 8) & 0xFF));
  };
  if (cp < 0x10000) {
    unit(cp);
    return;
  }
  cp -= 0x10000;
  unit(0xD800 + (cp >> 10));
  unit(0xDC00 + (cp & 0x3FF));
}

std::string Utf16LeWithBom(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char32_t cp : DecodeUtf8(utf8)) AppendUtf16Le(cp, &bytes);
  return bytes;
}

}  // namespace

std::optional<std::string> TaskDefinitionXml(const Schedule& schedule,
                                             const std::string& task_name,
                                             const std::string& program_folder,
                                             const LocalTime& now) {
  int hour = 0;
  int minute = 0;
  if (!TwoDigitValue(schedule.hour, 23, &hour) ||
      !TwoDigitValue(schedule.minute, 59, &minute)) {
    return std::nullopt;
  }
  const std::string trigger = ScheduleElement(schedule);
  if (trigger.empty()) return std::nullopt;
  std::string name, program, folder;
  const std::string file = program_folder + kTaskProgram + ".exe";
  // A program path with a blank is quoted, as the Task Scheduler's own
  // console writes it; the working folder never is.
  const std::string command =
      file.find(' ') == std::string::npos ? file : "\"" + file + "\"";
  if (!EscapeXml(task_name, &name) || !EscapeXml(command, &program) ||
      !EscapeXml(WorkingFolder(program_folder), &folder)) {
    return std::nullopt;
  }
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
      "<Task version=\"1.2\" "
      "xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
      "  <RegistrationInfo>\n"
      "    <URI>\\" +
      name +
      "</URI>\n"
      "  </RegistrationInfo>\n"
      "  <Triggers>\n"
      "    <CalendarTrigger>\n"
      "      <StartBoundary>" +
      StartBoundary(now, hour, minute) + "</StartBoundary>\n" + trigger +
      "    </CalendarTrigger>\n"
      "  </Triggers>\n"
      // Only while the user is logged on, with the user's own rights.
      "  <Principals>\n"
      "    <Principal id=\"Author\">\n"
      "      <LogonType>InteractiveToken</LogonType>\n"
      "      <RunLevel>LeastPrivilege</RunLevel>\n"
      "    </Principal>\n"
      "  </Principals>\n"
      // A start missed while the computer was off or asleep runs as soon as
      // it can; battery power neither prevents nor ends a run; a start while
      // a run is still going is dropped.
      "  <Settings>\n"
      "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
      "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
      "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
      "    <StartWhenAvailable>true</StartWhenAvailable>\n"
      "    <ExecutionTimeLimit>" +
      std::string(kExecutionTimeLimit) +
      "</ExecutionTimeLimit>\n"
      "  </Settings>\n"
      "  <Actions Context=\"Author\">\n"
      "    <Exec>\n"
      "      <Command>" +
      program +
      "</Command>\n"
      "      <Arguments>" +
      kUnattendedSwitch + "</Arguments>\n";
  if (!folder.empty()) {
    xml += "      <WorkingDirectory>" + folder + "</WorkingDirectory>\n";
  }
  xml +=
      "    </Exec>\n"
      "  </Actions>\n"
      "</Task>\n";
  return xml;
}

std::string TaskDefinitionFile(Environment& env) {
  std::string folder = env.GetVar("TEMP");
  if (folder.empty()) return env.CurrentDirectory() + kDefinitionFileName;
  if (folder.back() != '\\') folder += '\\';
  return folder + kDefinitionFileName;
}

std::string RegisterTaskArguments(const std::string& definition_file,
                                  const std::string& task_name) {
  return "/create /xml \"" + definition_file + "\" /tn " + task_name;
}

bool RegisterTask(Platform& p, const Schedule& schedule,
                  const std::string& task_name,
                  const std::string& program_folder) {
  const std::optional<std::string> xml =
      TaskDefinitionXml(schedule, task_name, program_folder, p.clock.Now());
  if (!xml) return false;
  const std::string file = TaskDefinitionFile(p.env);
  bool written = false;
  {
    // Closed again before the tool opens it.
    std::unique_ptr<File> out = p.fs.Open(file, OpenMode::kCreateAlways);
    written = out != nullptr && out->Rewrite(Utf16LeWithBom(*xml));
  }
  bool accepted = false;
  if (written) {
    StartOptions options;
    options.wait = true;
    const StartResult run = p.launcher.StartProgram(
        kTaskTool, RegisterTaskArguments(file, task_name), "", options);
    accepted = run.started && run.exit_code == 0;
  }
  p.fs.Remove(file);
  return accepted;
}

}  // namespace qv
