// The Task Scheduler's own answer to when a task runs next, through its COM
// interface; the task tool's listing prints it only in the user's date format.
#include <windows.h>
// After <windows.h>, which they build on.
#include <oleauto.h>
#include <taskschd.h>

#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_util.h"

namespace qv {

namespace {

// A BSTR freed once.
class Bstr {
 public:
  explicit Bstr(const std::wstring& text) : b_(SysAllocString(text.c_str())) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }

 private:
  BSTR b_;
};

}  // namespace

std::optional<LocalTime> Win32System::NextTaskRun(const std::string& task_name) {
  if (task_name.empty()) return std::nullopt;
  const ComApartment com;
  if (!com.usable()) return std::nullopt;
  ComPtr<ITaskService> service;
  if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr,
                              CLSCTX_INPROC_SERVER, IID_ITaskService,
                              service.Out()))) {
    return std::nullopt;
  }
  VARIANT none;
  VariantInit(&none);
  if (FAILED(service->Connect(none, none, none, none))) return std::nullopt;
  const Bstr root_path(L"\\");
  ComPtr<ITaskFolder> root;
  if (FAILED(service->GetFolder(root_path.get(),
                                reinterpret_cast<ITaskFolder**>(root.Out())))) {
    return std::nullopt;
  }
  // The task tool registers a bare name in the root folder.
  const Bstr name(Widen(task_name));
  ComPtr<IRegisteredTask> task;
  if (FAILED(root->GetTask(name.get(),
                           reinterpret_cast<IRegisteredTask**>(task.Out())))) {
    return std::nullopt;
  }
  DATE next = 0;
  // No trigger ahead gives a zero date.
  if (task->get_NextRunTime(&next) != S_OK || next == 0) return std::nullopt;
  SYSTEMTIME t{};
  if (!VariantTimeToSystemTime(next, &t)) return std::nullopt;
  LocalTime local;
  local.year = t.wYear;
  local.month = t.wMonth;
  local.day = t.wDay;
  local.hour = t.wHour;
  local.minute = t.wMinute;
  local.second = t.wSecond;
  return local;
}

}  // namespace qv
