// Times the interactive backup and the safe restore, run in this process
// through the real Win32 ports with the genuine 7-Zip, against the archiver
// run by hand: the bare add command, and the delete-then-extract restore.
// The backup ends a mail client that is only a name and starts it again;
// the time between the two is the client's downtime, set against a plain
// copy of the profile. The backup that copies the profile to a snapshot
// first takes turns with the direct one, which the volume is made to look
// full for. Only the window and the client are stand-ins. Prints the best
// of N runs.
//
// jobs_bench.exe WORK HOME RUNS [LEVEL...]
//   WORK holds 7z.exe and 7z.dll; the Settings file is written there for
//   each level, and the archives go to WORK\backups. HOME holds
//   AppData\Roaming\Thunderbird. The restore runs on the archive of the
//   first level.
//   With QV_BENCH_DIFF_LEVEL set, then a full backup against a
//   differential one at that level after 2 % of the files changed, each
//   against the bare 7z.exe command, and the restore of each; with
//   QV_BENCH_DIFF_INBOX=1 new mail goes into the two large inboxes too.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "jobs/backup.h"
#include "jobs/restore.h"
#include "platform/fake/fake_gui.h"
#include "platform/fake/fake_platform.h"
#include "platform/win32/win32_desktop.h"
#include "platform/win32/win32_launcher.h"
#include "platform/win32/win32_platform.h"
#include "settings/settings.h"
#include "state/app_state.h"
#include "ui/job_window.h"

namespace {

double NowMs();

// The mail client as the backup sees it: running until the job's taskkill,
// running again once the job starts it; the two moments are noted.
class StandInClient : public qv::Launcher, public qv::ProcessList {
 public:
  explicit StandInClient(qv::Launcher& real) : real_(real) {}
  qv::StartResult StartProgram(const std::string& file,
                               const std::string& parameters,
                               const std::string& folder,
                               const qv::StartOptions& options) override {
    const bool kill = file == "taskkill";
    if (!kill && file != "Thunderbird.exe") {
      return real_.StartProgram(file, parameters, folder, options);
    }
    (kill ? closed : started) = NowMs();
    running = !kill;
    qv::StartResult result;
    result.started = true;
    result.exit_code = 0;
    return result;
  }
  std::unique_ptr<qv::Program> StartWork(
      const std::function<bool()>& work) override {
    return real_.StartWork(work);
  }
  bool Snapshot(std::vector<std::string>* executables) override {
    executables->clear();
    if (running) executables->push_back("Thunderbird.exe");
    return true;
  }
  double Downtime() const { return started - closed; }

  bool running = true;
  double closed = 0, started = 0;

 private:
  qv::Launcher& real_;
};

// The volume of the profile looks full when asked to, so that the backup
// goes the direct way.
class BenchFileSystem : public qv::Win32FileSystem {
 public:
  bool FreeSpace(const std::string& folder, uint64_t* bytes) override {
    if (!full) return Win32FileSystem::FreeSpace(folder, bytes);
    *bytes = 0;
    return true;
  }
  bool full = false;
};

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
  /// Read after each timed run: a part of it that counts on its own.
  std::function<double()> part = nullptr;
  double best_part = 1e18;
};

// The cases take turns, so a change of the machine's load falls on all
// alike; the best run of each counts.
void RunInTurns(int runs, std::initializer_list<Case*> cases) {
  for (int i = 0; i < runs; ++i) {
    for (Case* c : cases) {
      c->prepare();
      const double start = NowMs();
      if (!c->timed()) {
        std::fprintf(stderr, "a timed run failed\n");
        std::exit(1);
      }
      c->best = std::min(c->best, NowMs() - start);
      if (c->part) c->best_part = std::min(c->best_part, c->part());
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

// A copy of every file with CopyFileW and of every folder with
// CreateDirectoryW, and nothing more: what copying the profile costs at least.
bool PlainCopy(const std::wstring& from, const std::wstring& to) {
  if (!CreateDirectoryW(to.c_str(), nullptr)) return false;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((from + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring a = from + L"\\" + name, b = to + L"\\" + name;
    ok = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
             ? PlainCopy(a, b)
             : CopyFileW(a.c_str(), b.c_str(), TRUE) != 0;
  } while (ok && FindNextFileW(find, &data));
  FindClose(find);
  return ok;
}

std::string DateOf(SYSTEMTIME t, int days_back) {
  FILETIME file;
  SystemTimeToFileTime(&t, &file);
  ULARGE_INTEGER ticks;
  ticks.LowPart = file.dwLowDateTime;
  ticks.HighPart = file.dwHighDateTime;
  ticks.QuadPart -= static_cast<uint64_t>(days_back) * 24 * 3600 * 10000000;
  file.dwLowDateTime = ticks.LowPart;
  file.dwHighDateTime = ticks.HighPart;
  FileTimeToSystemTime(&file, &t);
  char date[16];
  std::snprintf(date, sizeof date, "%04u%02u%02u", t.wYear, t.wMonth, t.wDay);
  return date;
}

// Every file below `folder`, in the order of the listing.
void ListFiles(const std::string& folder, std::vector<std::string>* files) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(Wide(folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring wide = data.cFileName;
    if (wide == L"." || wide == L"..") continue;
    const std::string path =
        folder + "\\" + std::string(wide.begin(), wide.end());
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(path, files);
    } else {
      files->push_back(path);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

bool Append(const std::string& path, const std::string& bytes) {
  HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, 0, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                nullptr) != 0 &&
      written == bytes.size();
  CloseHandle(file);
  return ok;
}

// A day's change to the profile: a new message of about 4 KiB appended to
// every fiftieth file (2 % of them) and 20 new files of 8 KiB; with
// `inboxes`, 2 MiB of new mail in each of the two large inboxes. Returns
// the bytes written.
uint64_t ChangeADay(const std::string& profile, bool inboxes, int day) {
  std::vector<std::string> files;
  ListFiles(profile, &files);
  std::string message = "From - Mon Mar 10 08:00:00 2025\r\nSubject: day " +
                        std::to_string(day) + "\r\n\r\n";
  while (message.size() < 4096) {
    message += "New mail of the day, line " + std::to_string(message.size()) +
               ", with words that differ from one line to the next.\r\n";
  }
  uint64_t written = 0;
  for (size_t i = 0; i < files.size(); i += 50) {
    if (Append(files[i], message)) written += message.size();
  }
  for (int i = 0; i < 20; ++i) {
    const std::string name = profile + "\\new-" + std::to_string(day) + "-" +
                             std::to_string(i) + ".eml";
    std::string body = message + message;
    if (Append(name, body)) written += body.size();
  }
  if (inboxes) {
    std::string mail;
    while (mail.size() < (2u << 20)) mail += message;
    for (const char* box :
         {"\\Profiles\\k3v9a2qd.default-release\\Mail\\Local Folders\\Inbox",
          "\\Profiles\\k3v9a2qd.default-release\\ImapMail\\imap.example."
          "org\\INBOX"}) {
      if (Append(profile + box, mail)) written += mail.size();
    }
  }
  return written;
}

uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return 0;
  }
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

// A full backup against a differential one, each made by the job the direct
// way and by the bare 7z.exe, and the restore from each. Each run makes a
// full archive, names it yesterday's, changes the profile as a day would,
// and makes the differential archive on it.
int Differential(qv::AppState& app, BenchFileSystem& fs, qv::FakeGui& gui,
                 StandInClient& client,
                 const std::function<std::function<bool()>(bool)>& backup,
                 const std::string& work, const std::string& profile, int runs,
                 int restore_runs) {
  const char* level_env = std::getenv("QV_BENCH_DIFF_LEVEL");
  if (level_env == nullptr || *level_env == '\0') return 0;
  const std::string level = level_env;
  const char* inbox_env = std::getenv("QV_BENCH_DIFF_INBOX");
  const bool inboxes = inbox_env != nullptr && std::string(inbox_env) == "1";
  std::unique_ptr<qv::File> prefs =
      fs.Open(work + "\\quillvault.prefs", qv::OpenMode::kCreateAlways);
  if (!prefs || !prefs->Rewrite("\xEF\xBB\xBF\r\nCompression = " + level +
                                "\r\nReopenTB = 1\r\nFullEvery = 7\r\n")) {
    std::fprintf(stderr, "the Settings file could not be written\n");
    return 1;
  }
  prefs.reset();
  const std::string folder = app.run.settings.bkupdir;
  app.run.settings = qv::LoadSettings(app.prefs);
  app.run.settings.bkupdir = folder;
  SYSTEMTIME now;
  GetLocalTime(&now);
  const std::string today = DateOf(now, 0), yesterday = DateOf(now, 1);
  const std::string backups = work + "\\backups\\";
  const std::string full =
      backups + "Quillvault_BENCH-PC_bench_" + today + ".7z";
  const std::string base =
      backups + "Quillvault_BENCH-PC_bench_" + yesterday + ".7z";
  const std::string diff = backups + "Quillvault_BENCH-PC_bench_" + today +
                           "_diff_" + yesterday + ".7z";
  const std::string bare_full = backups + "bare.7z";
  const std::string bare_diff = backups + "bare-diff.7z";
  uint64_t changed = 0;
  int day = 0;
  Case full_backup{[&] {
                     for (const std::string& p : {full, base, diff}) {
                       fs.Remove(p);
                     }
                   },
                   backup(true)};
  Case diff_backup{[&] {
                     fs.Rename(full, base);
                     changed = ChangeADay(profile, inboxes, ++day);
                   },
                   backup(true)};
  Case bare_full_backup{[&] { fs.Remove(bare_full); },
                        [&] {
                          return Run7z(work, "a -mmt -mx=" + level +
                                                 " -slp -y " + bare_full + " " +
                                                 profile);
                        }};
  Case bare_diff_backup{
      [&] { fs.Remove(bare_diff); },
      [&] {
        return Run7z(work, "u -mmt -mx=" + level + " -slp -y " + base + " " +
                               profile + " -u- -up0q3r2x2y2z0w2!" + bare_diff);
      }};
  RunInTurns(
      runs, {&full_backup, &diff_backup, &bare_full_backup, &bare_diff_backup});
  const uint64_t full_size = FileSize(base), diff_size = FileSize(diff);
  std::printf("\nfull and differential, level %s, %llu bytes changed a day%s\n",
              level.c_str(), static_cast<unsigned long long>(changed),
              inboxes ? " (two large inboxes among them)" : "");
  std::printf("backup, full, whole job (direct)      %9.0f  1.000\n",
              full_backup.best);
  std::printf("backup, differential, whole job       %9.0f  %6.3f x full\n",
              diff_backup.best, diff_backup.best / full_backup.best);
  std::printf("backup, bare 7z.exe a                 %9.0f  %6.3f x full job\n",
              bare_full_backup.best, bare_full_backup.best / full_backup.best);
  std::printf(
      "backup, bare 7z.exe u -u- -up...!     %9.0f  %6.3f x differential job\n",
      bare_diff_backup.best, bare_diff_backup.best / diff_backup.best);
  std::printf("archive, full                  %16llu bytes\n",
              static_cast<unsigned long long>(full_size));
  std::printf("archive, differential          %16llu bytes  %6.3f x full\n",
              static_cast<unsigned long long>(diff_size),
              static_cast<double>(diff_size) / static_cast<double>(full_size));
  std::fflush(stdout);
  auto restore = [&](const std::string& archive) {
    return [&, archive] {
      gui.file_answers = {archive};
      auto& dialogs = static_cast<qv::FakeDialogs&>(app.platform.dialogs);
      dialogs.boxes.clear();
      qv::WindowJobHost host(app, gui);
      qv::RunRestore(app, qv::RestoreRequestFor(app.run.settings), host);
      return !dialogs.boxes.empty() && dialogs.boxes.back().title == "Success";
    };
  };
  // The restore refuses while the client runs, which the backups started.
  Case restore_full{[&] { client.running = false; }, restore(base)};
  Case restore_diff{[&] { client.running = false; }, restore(diff)};
  RunInTurns(restore_runs, {&restore_full, &restore_diff});
  std::printf("restore, from the full archive        %9.0f  1.000\n",
              restore_full.best);
  std::printf("restore, from the differential one    %9.0f  %6.3f x full\n",
              restore_diff.best, restore_diff.best / restore_full.best);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: jobs_bench WORK HOME RUNS [LEVEL...]\n");
    return 2;
  }
  const std::string work = argv[1], home = argv[2];
  const int runs = std::max(1, std::atoi(argv[3]));
  const char* restore_env = std::getenv("QV_BENCH_RESTORE_RUNS");
  const int restore_runs =
      restore_env != nullptr ? std::max(1, std::atoi(restore_env)) : runs;
  const std::string roaming = home + "\\AppData\\Roaming";
  const std::string profile = roaming + "\\Thunderbird";
  SetCurrentDirectoryW(Wide(work).c_str());
  SetEnvironmentVariableW(L"USERPROFILE", Wide(home).c_str());
  SetEnvironmentVariableW(L"COMPUTERNAME", L"BENCH-PC");
  SetEnvironmentVariableW(L"USERNAME", L"bench");

  qv::Win32Environment env;
  qv::Win32Clock clock;
  qv::Win32Text text;
  BenchFileSystem fs;
  qv::Win32Launcher real_launcher;
  StandInClient client(real_launcher);
  qv::Win32WindowList windows;
  qv::FakeDialogs dialogs;  // answers Yes and OK
  qv::Win32System system;
  qv::Win32Secrets secrets;
  qv::Platform platform{env,    clock,   text,    fs,     client,
                        client, windows, dialogs, system, secrets};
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
  const std::string copy = roaming + "\\Thunderbird.plain";
  auto remove = [&fs](const std::string& path) {
    return [&fs, path] { fs.Remove(path); };
  };
  auto backup = [&](bool full) {
    return [&, full] {
      fs.full = full;
      client.running = true;
      client.closed = client.started = 0;
      qv::WindowJobHost host(app, gui);
      const qv::JobOutcome outcome =
          qv::RunBackup(app, qv::WindowBackupRequest(app), host);
      fs.full = false;
      return outcome.done() && client.started > client.closed;
    };
  };
  auto downtime = [&client] { return client.Downtime(); };

  // One untimed read of the profile, so no case pays for a cold cache.
  remove(bare)();
  Run7z(work, "a -mmt -mx=0 -slp -y " + bare + " " + profile);
  if (argc == 4) {
    return Differential(app, fs, gui, client, backup, work, profile, runs,
                        restore_runs);
  }
  Case plain_copy{[&] { fs.RemoveTree(copy); },
                  [&] { return PlainCopy(Wide(profile), Wide(copy)); }};
  RunInTurns(runs, {&plain_copy});
  // What the snapshot adds besides its copy: the size of the profile, read
  // before, and the removal of the copy, after.
  double start = NowMs();
  uint64_t size = 0;
  fs.TreeSize(profile, &size);
  const double sizing = NowMs() - start;
  start = NowMs();
  fs.RemoveTree(copy);
  const double removal = NowMs() - start;
  const double plain = plain_copy.best;
  std::printf("plain copy of the profile (CopyFileW)  %9.0f ms\n", plain);
  std::printf("size of the profile (TreeSize)         %9.0f ms\n", sizing);
  std::printf("removal of the copy (RemoveTree)       %9.0f ms\n", removal);
  // The safe restore's way to remove the old profile: every file opened for
  // deletion without sharing (its check), then the held ones deleted through
  // their handles and the rest with the tree.
  PlainCopy(Wide(profile), Wide(copy));
  start = NowMs();
  std::unique_ptr<qv::FileHold> hold = fs.HoldFiles(copy);
  const bool all_held = hold->FirstRefused().empty();
  const double holding = NowMs() - start;
  start = NowMs();
  hold->DeleteAll();
  hold.reset();
  if (fs.Stat(copy) != qv::PathKind::kNone) fs.RemoveTree(copy);
  const bool all_gone = fs.Stat(copy) == qv::PathKind::kNone;
  const double deleting = NowMs() - start;
  std::printf("its check: every file held (HoldFiles) %8.0f ms%s\n", holding,
              all_held ? "" : " (a file was refused)");
  std::printf("then deleted (handles, then the tree) %9.0f ms%s\n", deleting,
              all_gone ? "" : " (something was left)");

  for (int arg = 4; arg < argc; ++arg) {
    const std::string level = argv[arg];
    const std::string settings =
        "\xEF\xBB\xBF\r\nCompression = " + level + "\r\nReopenTB = 1\r\n";
    std::unique_ptr<qv::File> prefs =
        fs.Open(work + "\\quillvault.prefs", qv::OpenMode::kCreateAlways);
    if (!prefs || !prefs->Rewrite(settings)) {
      std::fprintf(stderr, "the Settings file could not be written\n");
      return 1;
    }
    prefs.reset();
    // The window holds the file's choices, as after its start.
    const std::string folder = app.run.settings.bkupdir;
    app.run.settings = qv::LoadSettings(app.prefs);
    app.run.settings.bkupdir = folder;
    Case snapshot{remove(archive), backup(false), 1e18, downtime};
    Case direct{remove(archive), backup(true), 1e18, downtime};
    Case bare_backup{remove(bare), [&] {
                       return Run7z(work, "a -mmt -mx=" + level + " -slp -y " +
                                              bare + " " + profile);
                     }};
    RunInTurns(runs, {&snapshot, &direct, &bare_backup});
    std::printf("\nlevel %s                                 best ms   ratio\n",
                level.c_str());
    std::printf(
        "downtime, snapshot (copy, then 7-Zip) %9.0f  %6.3f x plain copy\n",
        snapshot.best_part, snapshot.best_part / plain);
    std::printf(
        "downtime, direct (7-Zip on the profile)%9.0f  %6.3f x plain copy\n",
        direct.best_part, direct.best_part / plain);
    std::printf(
        "backup, snapshot way, whole job       %9.0f  %6.3f x direct way\n",
        snapshot.best, snapshot.best / direct.best);
    std::printf("backup, direct way, whole job         %9.0f  1.000\n",
                direct.best);
    std::printf(
        "backup, bare 7z.exe a -mx=%s           %9.0f  %6.3f (direct way : "
        "bare)\n",
        level.c_str(), bare_backup.best, direct.best / bare_backup.best);
    std::fflush(stdout);
    if (arg != 4) continue;
    // Restoring the job's archive by hand leaves the same profile in place
    // as the job does, so the two can take turns. By hand 7-Zip writes
    // nothing, as the job's writes no more than its progress into a pipe:
    // under Wine a console of its own made it take up to twice as long.
    const std::string kQuietX = " -y -bso0 -bsp0 ";
    Case safe_restore{[&] { client.running = false; },
                      [&] {
                        gui.file_answers = {archive};
                        dialogs.boxes.clear();
                        qv::WindowJobHost host(app, gui);
                        qv::RunRestore(
                            app, qv::RestoreRequestFor(app.run.settings), host);
                        return !dialogs.boxes.empty() &&
                               dialogs.boxes.back().title == "Success";
                      }};
    Case plain_restore{[] {},
                       [&] {
                         return fs.RemoveTree(profile) &&
                                Run7z(work,
                                      "x -o" + roaming + kQuietX + archive);
                       }};
    // The job's order without its open check of the profile's files:
    // extract beside, two renames, then the old profile goes.
    const std::string staging = roaming + "\\Thunderbird.staging";
    const std::string aside = roaming + "\\Thunderbird.aside";
    Case swap_restore{[] {},
                      [&] {
                        return fs.MakeFolder(staging) &&
                               Run7z(work,
                                     "x -o" + staging + kQuietX + archive) &&
                               fs.Rename(profile, aside) &&
                               fs.Rename(staging + "\\Thunderbird", profile) &&
                               fs.RemoveTree(aside) && fs.RemoveTree(staging);
                      }};
    RunInTurns(restore_runs, {&safe_restore, &plain_restore, &swap_restore});
    std::printf("restore, safe job (stage and swap)    %9.0f  %6.3f\n",
                safe_restore.best, safe_restore.best / plain_restore.best);
    std::printf("restore, delete then 7z.exe x         %9.0f  1.000\n",
                plain_restore.best);
    std::printf("restore, 7z.exe x beside, swap, delete %8.0f  %6.3f\n",
                swap_restore.best, swap_restore.best / plain_restore.best);
    std::fflush(stdout);
  }
  return Differential(app, fs, gui, client, backup, work, profile, runs,
                      restore_runs);
}
