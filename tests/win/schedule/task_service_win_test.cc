// The task definition against Wine's own Task Scheduler: Wine's schtasks
// registers "/create /xml" through its task service, and the registered task
// is read back through the Task Scheduler's COM interface.
//
// Wine 8.0 keeps the settings of a definition (they are checked below) but
// drops the rest of it: its reader skips the triggers, the Exec action is
// stored without command, arguments or working folder, the principal without
// logon type or run level (their getters answer E_NOTIMPL), and its "/query"
// lists nothing. Those parts are checked against the stand-in tool instead.
#include <windows.h>
// After <windows.h>, which they build on.
#include <gtest/gtest.h>
#include <taskschd.h>

#include <string>

#include "e2e_support.h"
#include "schedule/task.h"
#include "schedule/task_definition.h"
#include "win32_ports.h"

namespace qv {
namespace {

using e2e::U;
using e2e::W;

// A COM pointer that releases what it holds.
template <typename T>
class Com {
 public:
  Com() = default;
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  ~Com() {
    if (p_ != nullptr) p_->Release();
  }
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** put() { return &p_; }
  void Reset() {
    if (p_ != nullptr) p_->Release();
    p_ = nullptr;
  }

 private:
  T* p_ = nullptr;
};

std::wstring TakeBstr(BSTR b) {
  std::wstring text = b != nullptr ? std::wstring(b, SysStringLen(b)) : L"";
  SysFreeString(b);
  return text;
}

std::string SystemFolder() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  return U(system);
}

// The program's launcher, with the task tool taken from the system folder
// rather than the stand-in beside this test.
class SystemToolLauncher : public Launcher {
 public:
  explicit SystemToolLauncher(Launcher& inner) : inner_(inner) {}
  StartResult StartProgram(const std::string& file,
                           const std::string& parameters,
                           const std::string& folder,
                           const StartOptions& options) override {
    const std::string program =
        file == kTaskTool ? SystemFolder() + "\\schtasks.exe" : file;
    return inner_.StartProgram(program, parameters, folder, options);
  }

 private:
  Launcher& inner_;
};

// Wine starts its task service on demand only through the service manager.
bool StartTaskService(std::string* why) {
  SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    *why = "no service manager";
    return false;
  }
  SC_HANDLE service =
      OpenServiceW(manager, L"Schedule", SERVICE_START | SERVICE_QUERY_STATUS);
  bool running = false;
  if (service != nullptr) {
    if (!StartServiceW(service, 0, nullptr) &&
        GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
      *why = "StartService: " + std::to_string(GetLastError());
    }
    for (int i = 0; i < 300 && !running; ++i) {
      SERVICE_STATUS status{};
      running = QueryServiceStatus(service, &status) &&
                status.dwCurrentState == SERVICE_RUNNING;
      if (!running) Sleep(100);
    }
    CloseServiceHandle(service);
  } else {
    *why = "no Schedule service";
  }
  CloseServiceHandle(manager);
  return running;
}

class TaskServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(StartTaskService(&why)) << why;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(
        CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
        reinterpret_cast<void**>(service_.put()))));
    VARIANT none;
    VariantInit(&none);
    ASSERT_EQ(service_->Connect(none, none, none, none), S_OK);
    BSTR root = SysAllocString(L"\\");
    const HRESULT got = service_->GetFolder(root, root_.put());
    SysFreeString(root);
    ASSERT_EQ(got, S_OK);
  }
  void TearDown() override {
    root_.Reset();
    service_.Reset();
    CoUninitialize();
  }

  HRESULT GetTask(const std::string& name, IRegisteredTask** task) {
    BSTR path = SysAllocString(W(name).c_str());
    const HRESULT hr = root_->GetTask(path, task);
    SysFreeString(path);
    return hr;
  }
  void DeleteTask(const std::string& name) {
    BSTR path = SysAllocString(W(name).c_str());
    root_->DeleteTask(path, 0);
    SysFreeString(path);
  }

  e2e::Win32Ports ports_;
  SystemToolLauncher launcher_{ports_.launcher};
  Platform platform_{ports_.env,     ports_.clock,   ports_.text,
                     ports_.fs,      launcher_,      ports_.processes,
                     ports_.windows, ports_.dialogs, ports_.system,
                     ports_.secrets};
  Com<ITaskService> service_;
  Com<ITaskFolder> root_;
};

TEST_F(TaskServiceTest, EveryFormRegistersWithItsSettings) {
  const std::string folder = e2e::MakeTempFolder("task-service");
  struct Case {
    const char* name;
    Schedule schedule;
  } cases[] = {
      {"QuillvaultDaily", {"Daily", "", "", "07", "05"}},
      {"QuillvaultWeekly", {"Weekly", "Mon", "", "23", "30"}},
      {"QuillvaultNthWeekday", {"Monthly", "Sun", "Last", "12", "00"}},
      {"QuillvaultLastDay", {"Monthly", "", "LastDay", "01", "01"}},
      {"QuillvaultFirstDay", {"Monthly", "", "", "10", "00"}},
      {"\xD0\xA0\xD0\xB5\xD0\xB7\xD0\xB5\xD1\x80\xD0\xB2",  // translated
       {"Daily", "", "", "07", "05"}},
  };
  for (const Case& c : cases) {
    DeleteTask(c.name);
    EXPECT_TRUE(RegisterTask(platform_, c.schedule, c.name, folder + "\\"))
        << c.name;
    EXPECT_FALSE(e2e::Exists(TaskDefinitionFile(ports_.env))) << c.name;

    Com<IRegisteredTask> task;
    ASSERT_EQ(GetTask(c.name, task.put()), S_OK) << c.name;
    Com<ITaskDefinition> definition;
    ASSERT_EQ(task->get_Definition(definition.put()), S_OK) << c.name;
    Com<ITaskSettings> settings;
    ASSERT_EQ(definition->get_Settings(settings.put()), S_OK) << c.name;
    VARIANT_BOOL flag = VARIANT_FALSE;
    ASSERT_EQ(settings->get_StartWhenAvailable(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_TRUE) << c.name;
    ASSERT_EQ(settings->get_DisallowStartIfOnBatteries(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE) << c.name;
    ASSERT_EQ(settings->get_StopIfGoingOnBatteries(&flag), S_OK);
    EXPECT_EQ(flag, VARIANT_FALSE) << c.name;
    // Also the schema's default; the definition states it all the same.
    TASK_INSTANCES_POLICY policy = TASK_INSTANCES_PARALLEL;
    ASSERT_EQ(settings->get_MultipleInstances(&policy), S_OK);
    EXPECT_EQ(policy, TASK_INSTANCES_IGNORE_NEW) << c.name;
    BSTR limit = nullptr;
    ASSERT_EQ(settings->get_ExecutionTimeLimit(&limit), S_OK);
    EXPECT_EQ(TakeBstr(limit), L"PT12H") << c.name;
    DeleteTask(c.name);
  }
  e2e::RemoveTree(folder);
}

// The next run comes from the scheduler itself, never from a guess. Wine 8's
// scheduler does not compute it (its getter is a stub), so the answer there
// is "cannot tell"; a scheduler that can must name the trigger's time.
TEST_F(TaskServiceTest, NextRunIsTheSchedulersAnswer) {
  const std::string folder = e2e::MakeTempFolder("task-next");
  const std::string name = "QuillvaultNext";
  DeleteTask(name);
  EXPECT_FALSE(ports_.system.NextTaskRun(name).has_value()) << "no such task";
  ASSERT_TRUE(RegisterTask(platform_, {"Daily", "", "", "07", "05"}, name,
                           folder + "\\"));
  const std::optional<LocalTime> next = ports_.system.NextTaskRun(name);
  if (next) {
    EXPECT_EQ(next->hour, 7);
    EXPECT_EQ(next->minute, 5);
  }
  EXPECT_FALSE(ports_.system.NextTaskRun("").has_value());
  DeleteTask(name);
  e2e::RemoveTree(folder);
}

TEST_F(TaskServiceTest, ARefusedRegistrationLeavesNoTaskAndNoFile) {
  // The tool takes the name's second word for an unknown option.
  DeleteTask("My");
  EXPECT_FALSE(RegisterTask(platform_, {"Daily", "", "", "07", "05"},
                            "My Backup", "C:\\Tools\\"));
  EXPECT_FALSE(e2e::Exists(TaskDefinitionFile(ports_.env)));
  Com<IRegisteredTask> task;
  EXPECT_NE(GetTask("My", task.put()), S_OK);
}

}  // namespace
}  // namespace qv
