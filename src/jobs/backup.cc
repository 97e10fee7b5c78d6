#include "jobs/backup.h"

#include "base/text.h"
#include "i18n/language.h"
#include "jobs/activity_log.h"
#include "jobs/mail_client.h"
#include "jobs/retention.h"
#include "settings/settings.h"

namespace qv {

std::string RoamingFolder(Environment& env) {
  return env.GetVar("USERPROFILE") + kRoamingSuffix;
}

std::string ProfileFolder(Environment& env) {
  return RoamingFolder(env) + kProfileFolderName;
}

std::string ArchiveDate(const LocalTime& t) {
  return ZeroPadded(t.year, 4) + TwoDigits(t.month) + TwoDigits(t.day);
}

std::string ArchiveName(const BackupInputs& in) {
  return kArchivePrefix + in.computer + "_" + in.user + "_" + in.date + ".7z";
}

std::string ArchivePath(const BackupInputs& in) {
  return in.folder + ArchiveName(in);
}

std::string BackupParameters(const BackupInputs& in) {
  // 7-Zip splits its command line at blanks outside quotes. A blank in the
  // archive name (a user name such as "John Smith") needs the whole path in
  // quotes; a blank in the Backup folder alone keeps the folder-only form.
  const std::string name = ArchiveName(in);
  const std::string archive = HasBlank(name) ? Quoted(in.folder + name)
                                             : QuotedIfBlank(in.folder) + name;
  return "a -mmt -mx=" + std::to_string(in.level) + " -slp -y " + archive +
         " " + QuotedIfBlank(in.profile);
}

std::unique_ptr<Program> StartArchiver(Launcher& launcher,
                                       const std::string& parameters) {
  StartOptions options;
  options.hidden = true;
  options.keep_handle = true;
  StartResult result =
      launcher.StartProgram(kArchiver, parameters, "", options);
  if (!result.started) return nullptr;
  return std::move(result.program);
}

ArchiverOutcome ArchiverResult(Program* archiver) {
  ArchiverOutcome outcome;
  if (archiver == nullptr) return outcome;
  outcome.started = true;
  outcome.exit_known = archiver->ExitCode(&outcome.exit_code);
  return outcome;
}

std::string OutcomeLogMessage(StringTable& strings, const BackupInputs& in,
                              const ArchiverOutcome& outcome) {
  if (outcome.succeeded()) {
    return strings.GetText("LogMessages", "LogSuccess") + Quoted(in.folder);
  }
  if (!outcome.started) {
    return strings.Format("LogMessages", "LogArchiverNotStarted",
                          ArchivePath(in));
  }
  const std::string code =
      outcome.exit_known ? std::to_string(outcome.exit_code) : "?";
  return strings.Format("LogMessages", "LogBackupFailed", ArchivePath(in),
                        code);
}

namespace {

constexpr char kUpdateTempSuffix[] = ".tmp";
constexpr int kNameTries = 1000;

// The start header: signature (6 bytes), version (2), its CRC (4), then the
// end header's offset after these 32 bytes (8) and its size (8), little
// endian.
constexpr size_t kStartHeaderSize = 32;
constexpr std::string_view kSignature = "7z\xBC\xAF\x27\x1C";

uint64_t LittleEndian64(std::string_view bytes) {
  uint64_t value = 0;
  for (size_t i = 8; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

ArchiveFilesBefore NoteArchiveFiles(FileSystem& fs, const BackupInputs& in) {
  const std::string archive = ArchivePath(in);
  ArchiveFilesBefore before;
  before.archive = fs.Stat(archive) != PathKind::kNone;
  before.update_temp = fs.Stat(archive + kUpdateTempSuffix) != PathKind::kNone;
  return before;
}

bool IsCompleteArchive(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadShareReadWrite);
  std::string head;
  uint64_t size = 0;
  if (!file || !file->ReadStart(kStartHeaderSize, &head) ||
      !file->Size(&size) || head.size() < kStartHeaderSize ||
      head.compare(0, kSignature.size(), kSignature) != 0) {
    return false;
  }
  const uint64_t offset = LittleEndian64(std::string_view(head).substr(12, 8));
  const uint64_t length = LittleEndian64(std::string_view(head).substr(20, 8));
  const uint64_t room = size - kStartHeaderSize;
  return length != 0 && offset <= room && length <= room - offset;
}

std::string FreePath(FileSystem& fs, const std::string& base) {
  for (int n = 1; n <= kNameTries; ++n) {
    std::string path = base + std::to_string(n);
    if (fs.Stat(path) == PathKind::kNone) return path;
  }
  return "";
}

void SetAsideCutOffArchive(Platform& p, StringTable& strings,
                           const BackupInputs& in) {
  const std::string archive = ArchivePath(in);
  if (p.fs.Stat(archive) != PathKind::kFile ||
      IsCompleteArchive(p.fs, archive)) {
    return;
  }
  const std::string aside = FreePath(p.fs, archive + ".incomplete-");
  if (!aside.empty() && p.fs.Rename(archive, aside)) {
    WriteLog(p, kLogName, strings.Format("LogMessages", "LogSetAside", aside));
  }
}

void RemoveUnfinishedArchive(FileSystem& fs, const BackupInputs& in,
                             const ArchiveFilesBefore& before) {
  const std::string archive = ArchivePath(in);
  if (!before.archive && fs.Stat(archive) == PathKind::kFile &&
      !IsCompleteArchive(fs, archive)) {
    fs.Remove(archive);
  }
  const std::string temp = archive + kUpdateTempSuffix;
  if (!before.update_temp && fs.Stat(temp) == PathKind::kFile) {
    fs.Remove(temp);
  }
}

int ArchiverExitCode(const ArchiverOutcome& outcome) {
  if (!outcome.started) return kExitArchiverNotStarted;
  return outcome.exit_known && outcome.exit_code != 0 ? outcome.exit_code : 1;
}

JobOutcome RunBackupCore(AppState& app, const BackupInputs& in,
                         BackupFront& front) {
  Platform& p = app.platform;
  SetAsideCutOffArchive(p, app.strings, in);
  const ArchiveFilesBefore before = NoteArchiveFiles(p.fs, in);
  std::unique_ptr<Program> archiver =
      StartArchiver(p.launcher, BackupParameters(in));
  front.WaitForArchiver(archiver.get());
  if (archiver) archiver->WaitForExit();
  const ArchiverOutcome outcome = ArchiverResult(archiver.get());
  archiver.reset();
  const std::string message = OutcomeLogMessage(app.strings, in, outcome);
  WriteLog(p, kLogName, message);
  if (outcome.succeeded()) {
    KeepNewestArchives(app, in);
  } else {
    RemoveUnfinishedArchive(p.fs, in, before);
  }
  front.Logged(outcome, message);
  // The client was ended by this job, so it comes back after a failure too.
  if (ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1) {
    front.BeforeRestart(outcome);
    RestartMailClient(p.launcher, front.RestartName());
  }
  if (outcome.succeeded()) return {};
  return JobOutcome::Failed(ArchiverExitCode(outcome), message);
}

namespace {

constexpr uint32_t kClientEndPauseMs = 500;
constexpr uint32_t kClientGonePollMs = 100;
constexpr uint32_t kClientGoneLimitMs = 10000;
constexpr int kMaxDots = 10;

BoxAnswer Box(AppState& app, const char* title_key, const std::string& text,
              BoxIcon icon, BoxButtons buttons = BoxButtons::kOk) {
  return app.platform.dialogs.ShowMessage(
      app.strings.GetText("Messages", title_key), text, icon, buttons);
}

// taskkill returns before the client has gone, and 7-Zip cannot read files
// the client still holds; so wait, within a limit, until it has left.
void WaitForClientToLeave(Platform& p) {
  for (uint32_t waited = 0;
       waited < kClientGoneLimitMs &&
       IsProcessRunning(p.processes, p.text, kMailClientExe);
       waited += kClientGonePollMs) {
    p.clock.SleepMs(kClientGonePollMs);
  }
}

// Asks before ending a running client. False when the user keeps it.
bool AskToCloseClient(AppState& app) {
  Platform& p = app.platform;
  if (!IsProcessRunning(p.processes, p.text, kMailClientExe)) return true;
  if (Box(app, "Error", app.strings.GetText("Messages", "CloseError"),
          BoxIcon::kError, BoxButtons::kYesNo) != BoxAnswer::kYes) {
    WriteLog(p, kLogName, app.strings.GetText("LogMessages", "LogFailure"));
    return false;
  }
  EndMailClient(p.launcher, /*wait=*/false);
  p.clock.SleepMs(kClientEndPauseMs);
  WaitForClientToLeave(p);
  return true;
}

// The window's backup: progress dots while the archiver runs, a box for a
// failure, and one before the restart of the client.
class WindowFront : public BackupFront {
 public:
  WindowFront(AppState& app, Gui& gui) : app_(app), gui_(gui) {}

  // The nested wait: progress ticks move the dots, every other event is
  // dropped. The window still repaints meanwhile.
  void WaitForArchiver(Program* archiver) override {
    while (archiver != nullptr) {
      const Event event = gui_.WaitEvent(kWaitForever, archiver);
      if (event.kind == EventKind::kProgramEnded) break;
      if (event.kind != EventKind::kTimer) continue;
      if (!archiver->StillRunning()) {
        Status("MainWindow", "StatusBarText");
        break;
      }
      gui_.SetStatusText(
          app_.strings.GetText("Messages", "StatusBackup") +
          std::string(static_cast<size_t>(app_.run.dot_count), '.'));
      int& dots = app_.run.dot_count;
      dots = dots >= kMaxDots ? 0 : dots + 1;
    }
    Status("MainWindow", "StatusBarText");
  }
  void Logged(const ArchiverOutcome& outcome,
              const std::string& message) override {
    if (!outcome.succeeded()) Box(app_, "Error", message, BoxIcon::kError);
  }
  void BeforeRestart(const ArchiverOutcome& outcome) override {
    if (outcome.succeeded()) {
      Box(app_, "SuccessMsg", app_.strings.GetText("Messages", "MsgSuccess"),
          BoxIcon::kInformation);
    }
  }
  const char* RestartName() const override { return kRestartInteractive; }

  void Status(const char* group, const char* key) {
    gui_.SetStatusText(app_.strings.GetText(group, key));
  }

 private:
  AppState& app_;
  Gui& gui_;
};

// The unattended backup has nobody to show anything to while it runs; its
// one box comes after the client is back.
class UnattendedFront : public BackupFront {
 public:
  void WaitForArchiver(Program*) override {}
  void Logged(const ArchiverOutcome&, const std::string&) override {}
  void BeforeRestart(const ArchiverOutcome&) override {}
  const char* RestartName() const override { return kRestartUnattended; }
};

}  // namespace

JobOutcome RunBackup(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  const int64_t level = ReadSettingNumber(app.prefs, kKeyCompression, 0);
  BackupInputs in;
  in.computer = p.env.GetVar("COMPUTERNAME");
  if (!AskToCloseClient(app)) return JobOutcome::Cancelled();
  in.level = level;
  in.date = ArchiveDate(p.clock.Now());
  in.user = p.env.GetVar("USERNAME");
  in.folder = app.run.settings.bkupdir;
  in.profile = app.run.profile_folder;
  WindowFront front(app, gui);
  front.Status("Messages", "StatusBackup");
  return RunBackupCore(app, in, front);
}

JobOutcome RunUnattendedBackup(AppState& app) {
  Platform& p = app.platform;
  DetectLanguage(p, app.prefs, app.strings);
  BackupInputs in;
  in.computer = p.env.GetVar("COMPUTERNAME");
  in.user = p.env.GetVar("USERNAME");
  if (IsWindowTitlePresent(p.windows, p.text, kMailClientTitle) != 0) {
    EndMailClient(p.launcher, /*wait=*/true);
  }
  in.date = ArchiveDate(p.clock.Now());
  // Both keys come from one open of the Settings file.
  const bool read = app.prefs.Open(kSettingsFile);
  in.folder = app.prefs.ReadText(kKeyBkUpDir, "");
  in.level = app.prefs.ReadNumber(kKeyCompression, 0);
  app.prefs.Close();
  if (!read && p.fs.Stat(kSettingsFile) != PathKind::kNone) {
    // Otherwise the log would only say that no Backup folder is set.
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogSettingsUnread",
                                p.env.CurrentDirectory() + kSettingsFile));
  }
  if (in.folder.empty()) {
    const std::string reason = app.strings.GetText("LogMessages", "LogNoPath");
    WriteLog(p, kLogName, reason);
    Box(app, "Error", app.strings.GetText("Messages", "TBPathMsg"),
        BoxIcon::kError);
    return JobOutcome::Failed(kExitNoBackupFolder, reason);
  }
  in.profile = ProfileFolder(p.env);

  UnattendedFront front;
  JobOutcome outcome = RunBackupCore(app, in, front);
  if (!outcome.done()) Box(app, "Error", outcome.reason, BoxIcon::kError);
  return outcome;
}

}  // namespace qv
