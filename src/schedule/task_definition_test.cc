/*
 * Tests TaskDefinitionXml's complete output, each schedule form, the selections that yield no
 * definition, the escaping and quoting of name and folder, and the dating of the start boundary.
 * It also tests RegisterTaskArguments' quoting and RegisterTask on a fake platform. The fake
 * records each launch, captures the definition file as schtasks would find it, and tracks open
 * handles and leftover files.
 */
#include "schedule/task_definition.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "schedule/task.h"

namespace qv {
namespace {

// At 14:05:09 on 2025-03-07, every test time before 14:05 has already passed, so its boundary
// falls on 2025-03-08.
const LocalTime kNow{2025, 3, 7, 14, 5, 9};

std::string Xml(const Schedule& s, const std::string& name = "Quillvault",
                const std::string& folder = "C:\\Tools\\",
                const LocalTime& now = kNow) {
  // "(none)" turns a missing definition into text that fails EXPECT_EQ with a readable message
  // instead of throwing.
  return TaskDefinitionXml(s, name, folder, now).value_or("(none)");
}

// The lines from the start boundary to the end of the trigger.
std::string Trigger(const std::string& xml) {
  const size_t from = xml.find("      <StartBoundary>");
  const size_t to = xml.find("    </CalendarTrigger>");
  // With either marker absent the whole XML is returned, so a failure shows the full document.
  if (from == std::string::npos || to == std::string::npos) return xml;
  return xml.substr(from, to - from);
}

std::string Between(const std::string& xml, const std::string& open,
                    const std::string& close) {
  const size_t from = xml.find(open);
  // A marker rather than an empty text, so a missing element cannot equal an expected empty value.
  if (from == std::string::npos) return "(missing " + open + ")";
  const size_t start = from + open.size();
  return xml.substr(start, xml.find(close, start) - start);
}

TEST(TaskDefinitionXml, ADailyTaskInFull) {
  // Schedule fields are given in the order the cases use: frequency, weekday, week of the month,
  // hour, minute.
  EXPECT_EQ(Xml({"Daily", "", "", "07", "05"}),
            R"(<?xml version="1.0" encoding="UTF-16"?>
<Task version="1.2" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <RegistrationInfo>
    <URI>\Quillvault</URI>
  </RegistrationInfo>
  <Triggers>
    <CalendarTrigger>
      <StartBoundary>2025-03-08T07:05:00</StartBoundary>
      <ScheduleByDay>
        <DaysInterval>1</DaysInterval>
      </ScheduleByDay>
    </CalendarTrigger>
  </Triggers>
  <Principals>
    <Principal id="Author">
      <LogonType>InteractiveToken</LogonType>
      <RunLevel>LeastPrivilege</RunLevel>
    </Principal>
  </Principals>
  <Settings>
    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>
    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>
    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>
    <StartWhenAvailable>true</StartWhenAvailable>
    <ExecutionTimeLimit>PT12H</ExecutionTimeLimit>
  </Settings>
  <Actions Context="Author">
    <Exec>
      <Command>C:\Tools\Quillvault.exe</Command>
      <Arguments>/b</Arguments>
      <WorkingDirectory>C:\Tools</WorkingDirectory>
    </Exec>
  </Actions>
</Task>
)");
}

// The months are repeated here with the eight-blank indent fixed, so a change to the production
// list or indent fails the test.
std::string AllMonths() {
  std::string xml = "        <Months>\n";
  for (const char* m :
       {"January", "February", "March", "April", "May", "June", "July",
        "August", "September", "October", "November", "December"}) {
    xml += "          <" + std::string(m) + " />\n";
  }
  return xml + "        </Months>\n";
}

TEST(TaskDefinitionXml, TheFiveFormsAsCalendarTriggers) {
  // Every time in these cases lies before kNow's 14:05, so each boundary date is the 8th.
  const std::string start = "      <StartBoundary>2025-03-08T";
  auto by_month = [](const char* day) {
    return "      <ScheduleByMonth>\n        <DaysOfMonth>\n          <Day>" +
           std::string(day) + "</Day>\n        </DaysOfMonth>\n" + AllMonths() +
           "      </ScheduleByMonth>\n";
  };
  auto by_week_of_month = [](const char* week, const char* day) {
    return "      <ScheduleByMonthDayOfWeek>\n        <Weeks>\n          "
           "<Week>" +
           std::string(week) +
           "</Week>\n        </Weeks>\n        <DaysOfWeek>\n          <" +
           day + " />\n        </DaysOfWeek>\n" + AllMonths() +
           "      </ScheduleByMonthDayOfWeek>\n";
  };
  struct Case {
    const char* what;
    Schedule schedule;
    std::string trigger;
  } cases[] = {
      {"daily ignores day and ordinal",
       {"Daily", "Mon", "Last", "07", "05"},
       start + "07:05:00</StartBoundary>\n      <ScheduleByDay>\n        "
               "<DaysInterval>1</DaysInterval>\n      </ScheduleByDay>\n"},
      {"weekly on a weekday",
       {"Weekly", "Mon", "", "13", "30"},
       start + "13:30:00</StartBoundary>\n      <ScheduleByWeek>\n        "
               "<WeeksInterval>1</WeeksInterval>\n        <DaysOfWeek>\n     "
               "     <Monday />\n        </DaysOfWeek>\n      "
               "</ScheduleByWeek>\n"},
      {"the first Sunday",
       {"Monthly", "Sun", "First", "12", "00"},
       start + "12:00:00</StartBoundary>\n" + by_week_of_month("1", "Sunday")},
      {"the fourth Saturday",
       {"Monthly", "Sat", "Fourth", "12", "00"},
       start + "12:00:00</StartBoundary>\n" +
           by_week_of_month("4", "Saturday")},
      {"the last Friday",
       {"Monthly", "Fri", "Last", "12", "00"},
       start + "12:00:00</StartBoundary>\n" +
           by_week_of_month("Last", "Friday")},
      {"the last day ignores the weekday",
       {"Monthly", "Fri", "LastDay", "10", "00"},
       start + "10:00:00</StartBoundary>\n" + by_month("Last")},
      {"no week of the month: the first day, the weekday ignored",
       {"Monthly", "Wed", "", "10", "00"},
       start + "10:00:00</StartBoundary>\n" + by_month("1")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Trigger(Xml(c.schedule)), c.trigger) << c.what;
  }
  // Second and Third are checked only for their week number; the surrounding form matches First
  // and Fourth.
  EXPECT_NE(
      Xml({"Monthly", "Tue", "Second", "10", "00"}).find("<Week>2</Week>"),
      std::string::npos);
  EXPECT_NE(Xml({"Monthly", "Thu", "Third", "10", "00"}).find("<Week>3</Week>"),
            std::string::npos);
}

TEST(TaskDefinitionXml, NothingForASelectionThatNamesNoTask) {
  const std::pair<const char*, Schedule> cases[] = {
      {"no frequency", {"", "Mon", "", "07", "05"}},
      {"weekly without a weekday", {"Weekly", "", "", "10", "00"}},
      {"an n-th week without a weekday", {"Monthly", "", "Second", "10", "00"}},
      {"tokens are case-sensitive", {"daily", "", "", "07", "05"}},
      {"an unknown weekday", {"Weekly", "Mo", "", "07", "05"}},
      {"an unknown week of the month", {"Monthly", "Mon", "Fifth", "07", "05"}},
      {"hour 24", {"Daily", "", "", "24", "00"}},
      {"minute 60", {"Daily", "", "", "10", "60"}},
      {"a three-digit minute", {"Daily", "", "", "10", "123"}},
      {"an empty spin box", {"Daily", "", "", "0", "05"}},
      {"a blank before the digit", {"Daily", "", "", " 7", "05"}},
      {"a letter", {"Daily", "", "", "0x", "05"}},
  };
  for (const auto& [what, schedule] : cases) {
    EXPECT_FALSE(TaskDefinitionXml(schedule, "Quillvault", "C:\\Tools\\", kNow))
        << what;
  }
  // The inclusive bounds 23:59 and 00:00 must still give a definition.
  EXPECT_TRUE(TaskDefinitionXml({"Daily", "", "", "23", "59"}, "Quillvault",
                                "C:\\Tools\\", kNow));
  EXPECT_TRUE(TaskDefinitionXml({"Daily", "", "", "00", "00"}, "Quillvault",
                                "C:\\Tools\\", kNow));
}

TEST(TaskDefinitionXml, ProgramFolderNameAndEscaping) {
  struct Case {
    const char* what;
    std::string name, folder;
    std::string uri, command, working;
  } cases[] = {
      {"a folder with a blank: the program quoted, the folder not",
       "Quillvault", "C:\\Program Files\\Quillvault\\", "\\Quillvault",
       "&quot;C:\\Program Files\\Quillvault\\Quillvault.exe&quot;",
       "C:\\Program Files\\Quillvault"},
      {"a drive's root keeps its backslash", "Quillvault", "D:\\",
       "\\Quillvault", "D:\\Quillvault.exe", "D:\\"},
      {"a translated name", "\xD0\x91\xD1\x8D\xD0\xBA\xD0\xB0\xD0\xBF",
       "C:\\Tools\\", "\\\xD0\x91\xD1\x8D\xD0\xBA\xD0\xB0\xD0\xBF",
       "C:\\Tools\\Quillvault.exe", "C:\\Tools"},
      {"markup characters in name and folder", "R&D <\"Copy\">",
       "C:\\R&D <x>\\", "\\R&amp;D &lt;&quot;Copy&quot;&gt;",
       "&quot;C:\\R&amp;D &lt;x&gt;\\Quillvault.exe&quot;",
       "C:\\R&amp;D &lt;x&gt;"},
  };
  for (const Case& c : cases) {
    const std::string xml =
        Xml({"Daily", "", "", "07", "05"}, c.name, c.folder);
    EXPECT_EQ(Between(xml, "<URI>", "</URI>"), c.uri) << c.what;
    EXPECT_EQ(Between(xml, "<Command>", "</Command>"), c.command) << c.what;
    EXPECT_EQ(Between(xml, "<Arguments>", "</Arguments>"), "/b") << c.what;
    EXPECT_EQ(Between(xml, "<WorkingDirectory>", "</WorkingDirectory>"),
              c.working)
        << c.what;
  }
  // A character XML cannot carry at all makes no definition.
  EXPECT_FALSE(TaskDefinitionXml({"Daily", "", "", "07", "05"}, "Back\x01up",
                                 "C:\\Tools\\", kNow));
}

// The chosen time must be strictly ahead of now. At 14:05:00 a 14:05 task goes to tomorrow, and
// 00:00 at 00:00:30 goes to the 8th. Month, leap-day and year rollovers go through NextDay.
TEST(TaskDefinitionXml, StartBoundaryIsTheNextTimeTheClockReaches) {
  struct Case {
    const char* what;
    LocalTime now;
    const char* hour;
    const char* minute;
    const char* boundary;
  } cases[] = {
      {"later today",
       {2025, 3, 7, 14, 5, 9},
       "14",
       "06",
       "2025-03-07T14:06:00"},
      {"this very minute has begun",
       {2025, 3, 7, 14, 5, 0},
       "14",
       "05",
       "2025-03-08T14:05:00"},
      {"earlier today",
       {2025, 3, 7, 14, 5, 9},
       "07",
       "00",
       "2025-03-08T07:00:00"},
      {"midnight", {2025, 3, 7, 0, 0, 30}, "00", "00", "2025-03-08T00:00:00"},
      {"end of February",
       {2025, 2, 28, 23, 0, 0},
       "22",
       "00",
       "2025-03-01T22:00:00"},
      {"end of February in a leap year",
       {2024, 2, 28, 23, 0, 0},
       "22",
       "00",
       "2024-02-29T22:00:00"},
      {"end of a 30-day month",
       {2025, 4, 30, 12, 0, 0},
       "01",
       "00",
       "2025-05-01T01:00:00"},
      {"end of the year",
       {2025, 12, 31, 23, 59, 0},
       "23",
       "59",
       "2026-01-01T23:59:00"},
  };
  for (const Case& c : cases) {
    const std::string xml = Xml({"Daily", "", "", c.hour, c.minute},
                                "Quillvault", "C:\\T\\", c.now);
    EXPECT_EQ(Between(xml, "<StartBoundary>", "</StartBoundary>"), c.boundary)
        << c.what;
  }
}

TEST(RegisterTaskArguments, FileQuotedNameAsItIs) {
  // The name with a blank is inserted unquoted, as the header documents.
  EXPECT_EQ(RegisterTaskArguments("C:\\Users\\Jo Ann\\Temp\\q.xml", "My Task"),
            "/create /xml \"C:\\Users\\Jo Ann\\Temp\\q.xml\" /tn My Task");
}

class RegisterTaskTest : public ::testing::Test {
 protected:
  RegisterTaskTest() {
    // Without a trailing backslash, so TaskDefinitionFile must add one to reach kFile.
    fake_.env.vars["TEMP"] = "C:\\Temp";
    fake_.fs.AddFolder("C:\\Temp");
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      // The file is captured at launch, before RegisterTask removes it afterwards.
      if (start.file == "schtasks") seen_ = fake_.fs.Content(kFile);
    };
  }
  bool Register(const Schedule& s, const std::string& name = "Quillvault") {
    return RegisterTask(fake_.platform, s, name, "C:\\Tools\\");
  }

  static constexpr char kFile[] = "C:\\Temp\\Quillvault-task.xml";
  const Schedule daily_{"Daily", "", "", "07", "05"};
  FakePlatform fake_;
  std::string seen_ = "(not run)";  // the file as the tool found it
};

// UTF-16LE with a byte-order mark, from ASCII text.
std::string Utf16(const std::string& ascii) {
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

TEST_F(RegisterTaskTest, WritesTheDefinitionRunsTheToolAndRemovesTheFile) {
  EXPECT_TRUE(Register(daily_));
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  const RecordedStart& start = fake_.launcher.starts[0];
  EXPECT_EQ(start.file, "schtasks");
  EXPECT_EQ(start.parameters,
            "/create /xml \"C:\\Temp\\Quillvault-task.xml\" /tn Quillvault");
  EXPECT_EQ(start.folder, "");
  EXPECT_TRUE(start.options.wait);
  // Registration runs with a visible window and waits for the tool.
  EXPECT_FALSE(start.options.hidden);
  EXPECT_EQ(seen_, Utf16(*TaskDefinitionXml(daily_, "Quillvault", "C:\\Tools\\",
                                            fake_.clock.now)));
  EXPECT_FALSE(fake_.fs.HasFile(kFile));
  // Zero handles shows the file was closed, not merely deleted.
  EXPECT_EQ(fake_.fs.OpenHandles(kFile), 0);
}

TEST_F(RegisterTaskTest, CharactersBeyondAsciiBecomeUtf16Units) {
  // U+0411 is one unit; U+1F600 is a surrogate pair.
  EXPECT_TRUE(Register(daily_, "\xD0\x91-\xF0\x9F\x98\x80"));
  // The length is given explicitly because the literal holds NULs. U+0411 gives bytes 11 04. For
  // U+1F600, 0x1F600 - 0x10000 = 0xF600; 0xD800 + (0xF600 >> 10) = 0xD83D and 0xDC00 + (0xF600 &
  // 0x3FF) = 0xDE00, written low byte first.
  EXPECT_NE(seen_.find(std::string("<\0U\0R\0I\0>\0\\\0\x11\x04-\0"
                                   "\x3D\xD8\x00\xDE<\0",
                                   22)),
            std::string::npos);
}

TEST_F(RegisterTaskTest, TheFileIsRemovedWhateverTheToolDoes) {
  fake_.launcher.scripts["schtasks"].exit_code = 1;
  EXPECT_FALSE(Register(daily_));
  // A refused registration still had the file written, with its byte-order mark, before removal.
  EXPECT_EQ(seen_.substr(0, 2), "\xFF\xFE");
  EXPECT_FALSE(fake_.fs.HasFile(kFile));

  // The script is reset so the exit code no longer applies, then the start itself fails.
  fake_.launcher.scripts["schtasks"] = {};
  fake_.launcher.scripts["schtasks"].start_fails = true;
  EXPECT_FALSE(Register(daily_));
  EXPECT_FALSE(fake_.fs.HasFile(kFile));
}

TEST_F(RegisterTaskTest, NothingRunsWithoutADefinitionOrItsFile) {
  // A weekly task without a weekday gives no definition, so no file is even opened.
  EXPECT_FALSE(Register({"Weekly", "", "", "07", "05"}));
  EXPECT_TRUE(fake_.fs.writes_opened.empty());

  // With the folder unwritable the write fails, so schtasks is never started.
  fake_.fs.unwritable_folders.insert("C:\\Temp\\");
  EXPECT_FALSE(Register(daily_));
  EXPECT_TRUE(fake_.launcher.starts.empty());
  EXPECT_FALSE(fake_.fs.HasFile(kFile));
}

TEST_F(RegisterTaskTest, TheFileGoesToTempOrElseTheCurrentDirectory) {
  fake_.env.vars["TEMP"] = "C:\\Temp\\";
  // A TEMP value that already ends in a backslash gets no second one.
  EXPECT_EQ(TaskDefinitionFile(fake_.env), kFile);
  fake_.env.vars.clear();
  // The fake's current directory already ends in a backslash, since the code appends the file name
  // directly.
  EXPECT_EQ(TaskDefinitionFile(fake_.env), "C:\\app\\Quillvault-task.xml");
  EXPECT_TRUE(Register(daily_));
  EXPECT_EQ(fake_.launcher.starts[0].parameters,
            "/create /xml \"C:\\app\\Quillvault-task.xml\" /tn Quillvault");
  // The fallback file is removed after the run just as the TEMP one is.
  EXPECT_FALSE(fake_.fs.HasFile("C:\\app\\Quillvault-task.xml"));
}

}  // namespace
}  // namespace qv
