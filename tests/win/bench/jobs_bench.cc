// Times the interactive backup and the safe restore, run in this process
// through the real Win32 ports with the genuine 7-Zip, against the archiver
// run by hand: the bare add command, and the delete-then-extract restore.
// Only the window is a recording stand-in. Prints the best of N runs.
//
// jobs_bench.exe WORK HOME RUNS
//   WORK holds 7z.exe, 7z.dll and a Settings file with the level; the
//   archives go to WORK\backups. HOME holds AppData\Roaming\Thunderbird.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "state/app_state.h"
#include "jobs/backup.h"
#include "jobs/restore.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"

namespace {

double NowMs() {
  LARGE_INTEGER now, freq;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&freq);
  return 1000.0 * static_cast<double>(now.QuadPart) /
         static_cast<double>(freq.QuadPart);
}

struct Case {
  std::function<void()> prepare;
  std::function<bool()> timed;
  double best = 1e18;
};

// The two cases of a pair take turns, so a change of the machine's load
// falls on both alike; the best run of each counts.
void RunPair(int runs, Case* a, Case* b) {
  for (int i = 0; i < runs; ++i) {
    for (Case* c : {a, b}) {
      c->prepare();
      const double start = NowMs();
      if (!c->timed()) {
        std::fprintf(stderr, "a timed run failed\n");
        std::exit(1);
      }
      c->best = std::min(c->best, NowMs() - start);
    }
  }
}

std::wstring Wide(const std::string& s) {
  return std::wstring(s.begin(), s.end());  // the bench paths are ASCII
}

bool Run7z(const std::string& work, const std::string& parameters) {
  std::wstring command = Wide("\"" + work + "\\7z.exe\" " + parameters);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                      CREATE_NEW_CONSOLE, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: jobs_bench WORK HOME RUNS\n");
    return 2;
  }
  const std::string work = argv[1], home = argv[2];
  const int runs = std::max(1, std::atoi(argv[3]));
  const std::string roaming = home + "\\AppData\\Roaming";
  const std::string profile = roaming + "\\Thunderbird";
  SetCurrentDirectoryW(Wide(work).c_str());
  SetEnvironmentVariableW(L"USERPROFILE", Wide(home).c_str());
  SetEnvironmentVariableW(L"COMPUTERNAME", L"BENCH-PC");
  SetEnvironmentVariableW(L"USERNAME", L"bench");

  qv::Win32Environment env;
  qv::Win32Clock clock;
  qv::Win32Text text;
  qv::Win32FileSystem fs;
  qv::Win32Launcher launcher;
  qv::Win32ProcessList processes;
  qv::Win32WindowList windows;
  qv::FakeDialogs dialogs;  // answers Yes and OK
  qv::Win32System system;
  qv::Win32Secrets secrets;
  qv::Platform platform{env,       clock,   text,    fs,      launcher,
                        processes, windows, dialogs, system, secrets};
  qv::AppState app(platform);
  app.strings.BuildDefaults();
  app.run.settings.bkupdir = work + "\\backups\\";
  app.run.profile_folder = profile;
  qv::FakeGui gui;
  // The backup's wait ends with the archiver, as the window's wait does.
  gui.on_wait = [&gui](uint32_t, qv::Program* program) {
    if (program == nullptr) return;
    program->WaitForExit();
    qv::Event ended;
    ended.kind = qv::EventKind::kProgramEnded;
    gui.events.push_back(ended);
  };
  gui.on_dry = [&gui] { gui.events.push_back(qv::Event{}); };

  SYSTEMTIME t;
  GetLocalTime(&t);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  const std::string archive =
      work + "\\backups\\Quillvault_BENCH-PC_bench_" + date + ".7z";
  const std::string bare = work + "\\backups\\bare.7z";
  auto remove = [&fs](const std::string& path) {
    return [&fs, path] { fs.Remove(path); };
  };

  // One untimed read of the profile, so no case pays for a cold cache.
  remove(bare)();
  Run7z(work, "a -mmt -mx=0 -slp -y " + bare + " " + profile);
  Case job_backup{remove(archive), [&] {
                     qv::RunBackup(app, gui);
                     return fs.Stat(archive) == qv::PathKind::kFile;
                   }};
  Case bare_backup{remove(bare), [&] {
                     return Run7z(work,
                                  "a -mmt -mx=0 -slp -y " + bare + " " + profile);
                   }};
  RunPair(runs, &job_backup, &bare_backup);
  // Restoring the job's archive by hand leaves the same profile in place as
  // the job does, so the two can take turns.
  Case safe_restore{[] {}, [&] {
                      gui.file_answers = {archive};
                      dialogs.boxes.clear();
                      qv::RunRestore(app, gui);
                      return !dialogs.boxes.empty() &&
                             dialogs.boxes.back().title == "Success";
                    }};
  Case plain_restore{[] {}, [&] {
                       return fs.RemoveTree(profile) &&
                              Run7z(work, "x -o" + roaming + " -y " + archive);
                     }};
  RunPair(runs, &safe_restore, &plain_restore);

  std::printf("case                                  best ms   ratio\n");
  std::printf("backup, job (level from Settings)   %9.0f  %6.3f\n",
              job_backup.best, job_backup.best / bare_backup.best);
  std::printf("backup, bare 7z.exe a -mx=0         %9.0f  1.000\n",
              bare_backup.best);
  std::printf("restore, safe job (stage and swap)  %9.0f  %6.3f\n",
              safe_restore.best, safe_restore.best / plain_restore.best);
  std::printf("restore, delete then 7z.exe x       %9.0f  1.000\n",
              plain_restore.best);
  return 0;
}
