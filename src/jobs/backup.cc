#include "jobs/backup.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "base/text.h"
#include "i18n/language.h"
#include "jobs/activity_log.h"
#include "jobs/archiver_watch.h"
#include "jobs/encryption.h"
#include "jobs/mail_client.h"
#include "jobs/outside_profiles.h"
#include "jobs/retention.h"
#include "jobs/snapshot.h"
#include "settings/settings.h"

namespace qv {

std::string RoamingFolder(Environment& env) {
  return env.GetVar("USERPROFILE") + kRoamingSuffix;
}

std::string ProfileFolder(Environment& env) {
  return RoamingFolder(env) + kProfileFolderName;
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') {
    return folder;
  }
  return folder + "\\";
}

bool IsSameOrInside(TextServices& text, const std::string& path,
                    const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  auto canonical = [&](const std::string& p) {
    std::string out = text.ToUpper(p);
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
    return WithTrailingSeparator(out);
  };
  const std::string inner = canonical(path);
  const std::string outer = canonical(folder);
  return inner.compare(0, outer.size(), outer) == 0;
}

std::string ArchiveDate(const LocalTime& t) {
  return ZeroPadded(t.year, 4) + TwoDigits(t.month) + TwoDigits(t.day);
}

bool IsCalendarDate(std::string_view digits) {
  if (digits.size() != 8) return false;
  int value[8];
  for (size_t i = 0; i < 8; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return false;
    value[i] = digits[i] - '0';
  }
  const int year = value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3];
  const int month = value[4] * 10 + value[5];
  const int day = value[6] * 10 + value[7];
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

std::string ArchiveNamePart(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '+') {
      out += "+2B";
    } else if (c == '_') {
      out += "+5F";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string ArchivePrefix(const std::string& computer,
                          const std::string& user) {
  return kArchivePrefix + ArchiveNamePart(computer) + "_" +
         ArchiveNamePart(user) + "_";
}

std::string ArchiveName(const BackupInputs& in) {
  return ArchivePrefix(in.computer, in.user) + in.date + ".7z";
}

std::string ArchivePath(const BackupInputs& in) {
  return in.folder + ArchiveName(in);
}

std::string ArchiveArgument(const std::string& folder,
                            const std::string& name) {
  // 7-Zip splits its command line at blanks outside quotes. A blank in the
  // archive name (a user name such as "John Smith") needs the whole path in
  // quotes; a blank in the Backup folder alone keeps the folder-only form.
  return HasBlank(name) ? Quoted(folder + name) : QuotedIfBlank(folder) + name;
}

std::string BackupParameters(const BackupInputs& in, const std::string& name) {
  const std::string encryption =
      in.password ? std::string(kPasswordSwitches) + " " : "";
  return "a -mmt -mx=" + std::to_string(in.level) + " -slp -y -bso0 -bsp1 " +
         encryption +
         ArchiveArgument(in.folder, name) + " " + QuotedIfBlank(in.profile);
}

std::string TestParameters(const BackupInputs& in, const std::string& name) {
  // An encrypted archive asks for its password when opened; a bare -p
  // would mean the empty password instead.
  const std::string encryption =
      in.password ? std::string(kPasswordInputSwitch) + " " : "";
  return "t -bso0 -bsp1 " + encryption + ArchiveArgument(in.folder, name);
}

namespace {

constexpr char kFreshMark[] = ".new-";
constexpr char kArchiveExtension[] = ".7z";

std::string ArchiveStem(const BackupInputs& in) {
  const std::string name = ArchiveName(in);
  return name.substr(0, name.size() - std::string_view(kArchiveExtension).size());
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

}  // namespace

std::string FreshArchiveName(FileSystem& fs, const BackupInputs& in) {
  const std::string path =
      FreePath(fs, in.folder + ArchiveStem(in) + kFreshMark, kArchiveExtension);
  return path.empty() ? "" : path.substr(in.folder.size());
}

std::unique_ptr<Program> StartArchiver(
    Launcher& launcher, const std::string& parameters,
    const std::optional<std::string>& input, bool read_output) {
  StartOptions options;
  options.hidden = true;
  options.keep_handle = true;
  options.read_output = read_output;
  // A question of the archiver (a password it wants) ends at once instead
  // of waiting for ever for an answer nobody can give.
  options.empty_input = true;
  options.input = input;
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

std::string FreePath(FileSystem& fs, const std::string& base,
                     const std::string& suffix) {
  for (int n = 1; n <= kNameTries; ++n) {
    std::string path = base + std::to_string(n);
    path += suffix;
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

void RemoveStaleFreshArchives(FileSystem& fs, TextServices& text,
                              const BackupInputs& in) {
  const std::string prefix =
      text.ToUpper(ArchivePrefix(in.computer, in.user));
  const std::string mark = text.ToUpper(kFreshMark);
  const std::string extension = text.ToUpper(kArchiveExtension);
  for (const std::string& name : fs.ListFiles(in.folder, "*")) {
    // prefix, eight digits, ".new-", a number, ".7z"
    const std::string upper = text.ToUpper(name);
    const size_t tail = prefix.size() + 8;
    if (upper.size() <= tail + mark.size() + extension.size() ||
        upper.compare(0, prefix.size(), prefix) != 0 ||
        !AllDigits(std::string_view(upper).substr(prefix.size(), 8)) ||
        upper.compare(tail, mark.size(), mark) != 0 ||
        !upper.ends_with(extension)) {
      continue;
    }
    const size_t number = tail + mark.size();
    if (AllDigits(std::string_view(upper).substr(
            number, upper.size() - number - extension.size()))) {
      fs.Remove(in.folder + name);
    }
  }
}

std::string BackupRefusal(AppState& app, const BackupInputs& in) {
  Platform& p = app.platform;
  if (IsSameOrInside(p.text, in.folder, in.profile)) {
    return app.strings.Format("LogMessages", "LogFolderInProfile", in.folder,
                              in.profile);
  }
  if (p.fs.Stat(in.profile + "\\profiles.ini") != PathKind::kFile) {
    return app.strings.Format("LogMessages", "LogProfileEmpty", in.profile);
  }
  return "";
}

int ArchiverExitCode(const ArchiverOutcome& outcome) {
  if (!outcome.started) return kExitArchiverNotStarted;
  return outcome.exit_known && outcome.exit_code != 0 ? outcome.exit_code : 1;
}

namespace {

// Runs the archiver with `parameters` to its end; it reads the password, if
// any, from its input.
ArchiverOutcome RunArchiver(Launcher& launcher, const std::string& parameters,
                            const BackupInputs& in, BackupFront& front,
                            ArchiverStep step, int password_lines = 1) {
  std::optional<std::string> input;
  if (in.password) {
    input = "";
    for (int i = 0; i < password_lines; ++i) *input += PasswordInput(*in.password);
  }
  std::unique_ptr<Program> archiver =
      StartArchiver(launcher, parameters, input, front.ReadsProgress());
  if (archiver) {
    front.WaitForArchiver(*archiver, step);
    archiver->WaitForExit();
  }
  return ArchiverResult(archiver.get());
}

// Writes and tests a fresh archive of the folder `source` (the profile or
// its snapshot) and the profiles `elsewhere` (read from their `folder`, the
// place itself or its copy), then puts it in the place of the day's archive.
// `written` is called once nothing is read from them any more, before the
// test. On failure nothing of the attempt stays.
JobOutcome MakeArchive(AppState& app, const BackupInputs& in,
                       const std::string& source,
                       const std::vector<ProfilePlace>& elsewhere,
                       BackupFront& front,
                       const std::function<void()>& written) {
  Platform& p = app.platform;
  // Stopped during the snapshot's copy: 7-Zip does not start.
  if (front.Cancelled()) {
    return JobOutcome::Cancelled(
        app.strings.Format("LogMessages", "LogBackupCancelled", in.folder));
  }
  SetAsideCutOffArchive(p, app.strings, in);
  RemoveStaleFreshArchives(p.fs, p.text, in);
  const std::string fresh = FreshArchiveName(p.fs, in);
  if (fresh.empty()) {
    return JobOutcome::Failed(
        1, app.strings.Format("LogMessages", "LogReplaceFailed",
                              ArchivePath(in)));
  }
  const std::string fresh_path = in.folder + fresh;
  BackupInputs reading = in;
  reading.profile = source;
  ArchiverOutcome made =
      RunArchiver(p.launcher, BackupParameters(reading, fresh), in, front,
                  ArchiverStep::kWrite);
  if (made.succeeded() && !front.Cancelled()) {
    made = AddOutsideProfiles(app, in, fresh, elsewhere,
                              [&](const std::string& parameters) {
                                return RunArchiver(p.launcher, parameters, in,
                                                   front, ArchiverStep::kWrite,
                                                   kPasswordLinesToUpdate);
                              });
  }
  JobOutcome outcome;
  if (front.Cancelled()) {
    outcome = JobOutcome::Cancelled(
        app.strings.Format("LogMessages", "LogBackupCancelled", in.folder));
  } else if (!made.succeeded()) {
    outcome = JobOutcome::Failed(ArchiverExitCode(made),
                                 OutcomeLogMessage(app.strings, in, made));
  } else {
    written();
    const ArchiverOutcome tested = RunArchiver(
        p.launcher, TestParameters(in, fresh), in, front, ArchiverStep::kTest);
    if (front.Cancelled()) {
      outcome = JobOutcome::Cancelled(
          app.strings.Format("LogMessages", "LogBackupCancelled", in.folder));
    } else if (!tested.succeeded()) {
      outcome = JobOutcome::Failed(
          ArchiverExitCode(tested),
          app.strings.Format(
              "LogMessages", "LogTestFailed", ArchivePath(in),
              tested.exit_known ? std::to_string(tested.exit_code) : "?"));
    } else if (!p.fs.Replace(fresh_path, ArchivePath(in))) {
      outcome = JobOutcome::Failed(
          1, app.strings.Format("LogMessages", "LogReplaceFailed",
                                ArchivePath(in)));
    }
  }
  if (!outcome.done()) p.fs.Remove(fresh_path);
  return outcome;
}

}  // namespace

JobOutcome RunBackupCore(AppState& app, const BackupInputs& in,
                         BackupFront& front) {
  Platform& p = app.platform;
  const std::string refusal = BackupRefusal(app, in);
  JobOutcome outcome = JobOutcome::Failed(1, refusal);
  bool restarted = false;
  if (refusal.empty()) {
    std::vector<ProfilePlace> elsewhere = ProfilesToAdd(app, in);
    std::unique_ptr<Snapshot> snapshot =
        SnapshotForBackup(app, in, elsewhere, front, &restarted);
    std::string source = in.profile;
    if (snapshot) {
      // The restarted client may use every profile again: 7-Zip reads only
      // the copies. The index keeps each profile's recorded place.
      source = snapshot->PathOf(kProfileFolderName);
      for (size_t i = 0; i < elsewhere.size(); ++i) {
        elsewhere[i].folder = snapshot->PathOf(ElsewhereSnapshotName(i));
      }
    }
    // The snapshot goes while 7-Zip tests the archive, which reads only the
    // archive: its removal (thousands of files) then costs no time of its own.
    std::unique_ptr<Program> removal;
    outcome = MakeArchive(app, in, source, elsewhere, front, [&] {
      if (!snapshot) return;
      removal = p.launcher.StartWork([&snapshot] {
        snapshot->Remove();
        return true;
      });
    });
    if (removal) removal->WaitForExit();
  }
  front.Done();
  outcome.archive = ArchiveName(in);
  if (outcome.done()) {
    WriteLog(p, kLogName,
             app.strings.GetText("LogMessages", "LogSuccess") +
                 Quoted(in.folder));
    KeepNewestArchives(app, in);
  } else {
    WriteLog(p, kLogName, outcome.reason);
  }
  front.Logged(outcome);
  // The client was ended by this job, so it comes back after a failure too;
  // after a snapshot it is back already, and only the front's word is left.
  if (ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1) {
    front.BeforeRestart(outcome, restarted);
    if (!restarted) RestartMailClient(p.launcher, front.RestartName());
  }
  return outcome;
}

namespace {

constexpr uint32_t kClientEndPauseMs = 500;
constexpr uint32_t kClientGonePollMs = 100;
constexpr uint32_t kClientGoneLimitMs = 10000;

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

// Asks before ending a running client. False when the user keeps it;
// `ended` tells whether it was ended.
bool AskToCloseClient(AppState& app, bool* ended) {
  Platform& p = app.platform;
  *ended = false;
  if (!IsProcessRunning(p.processes, p.text, kMailClientExe)) return true;
  if (Box(app, "Error", app.strings.GetText("Messages", "CloseError"),
          BoxIcon::kError, BoxButtons::kYesNo) != BoxAnswer::kYes) {
    WriteLog(p, kLogName, app.strings.GetText("LogMessages", "LogFailure"));
    return false;
  }
  EndMailClient(p.launcher, /*wait=*/false);
  *ended = true;
  p.clock.SleepMs(kClientEndPauseMs);
  WaitForClientToLeave(p);
  return true;
}

// The window's backup: its progress while the archiver runs, a box for a
// failure, and one before the restart of the client.
class WindowFront : public BackupFront {
 public:
  WindowFront(AppState& app, Gui& gui) : app_(app), gui_(gui), watch_(app, gui) {}

  bool ReadsProgress() const override { return true; }
  void WaitForArchiver(Program& archiver, ArchiverStep step) override {
    watch_.SetLabel(app_.strings.GetText(
        "Messages",
        step == ArchiverStep::kWrite ? "StatusBackup" : "StatusTesting"));
    watch_.Wait(archiver);
  }
  void WaitForCopy(Program& copy) override {
    watch_.SetLabel(app_.strings.GetText("Messages", "StatusCopying"));
    watch_.Wait(copy);
  }
  bool Cancelled() const override { return watch_.cancelled(); }
  void Done() override { Status("MainWindow", "StatusBarText"); }
  void Logged(const JobOutcome& outcome) override {
    if (outcome.end == JobEnd::kFailed) {
      Box(app_, "Error", outcome.reason, BoxIcon::kError);
    }
  }
  void BeforeRestart(const JobOutcome& outcome, bool client_back) override {
    if (outcome.done()) {
      // After a snapshot the client is open again: no restart to announce.
      Box(app_, "SuccessMsg",
          app_.strings.GetText("Messages",
                               client_back ? "MsgSuccessBack" : "MsgSuccess"),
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
  ArchiverWatch watch_;
};

// The unattended backup has nobody to show anything to while it runs; its
// one box comes after the client is back.
class UnattendedFront : public BackupFront {
 public:
  bool ReadsProgress() const override { return false; }
  void WaitForArchiver(Program&, ArchiverStep) override {}
  bool Cancelled() const override { return false; }
  void Done() override {}
  void Logged(const JobOutcome&) override {}
  void BeforeRestart(const JobOutcome&, bool) override {}
  const char* RestartName() const override { return kRestartUnattended; }
};

// The job's inputs that both forms take alike.
BackupInputs CommonInputs(Platform& p, const std::string& folder) {
  BackupInputs in;
  in.computer = p.env.GetVar("COMPUTERNAME");
  in.user = p.env.GetVar("USERNAME");
  in.date = ArchiveDate(p.clock.Now());
  in.folder = WithTrailingSeparator(folder);
  return in;
}

}  // namespace

JobOutcome RunBackup(AppState& app, Gui& gui) {
  Platform& p = app.platform;
  const int64_t level = ReadSettingNumber(app.prefs, kKeyCompression, 0);
  BackupInputs in = CommonInputs(p, app.run.settings.bkupdir);
  in.level = level;
  in.profile = app.run.profile_folder;
  // Refused before the client is asked to close: nothing would come of it.
  const std::string refusal = BackupRefusal(app, in);
  if (!refusal.empty()) {
    WriteLog(p, kLogName, refusal);
    Box(app, "Error", refusal, BoxIcon::kError);
    return JobOutcome::Failed(1, refusal);
  }
  if (!WindowBackupPassword(app, gui, &in.password)) {
    return JobOutcome::Cancelled();
  }
  if (!AskToCloseClient(app, &in.client_ended)) return JobOutcome::Cancelled();
  WindowFront front(app, gui);
  front.Status("Messages", "StatusBackup");
  return RunBackupCore(app, in, front);
}

JobOutcome RunUnattendedBackup(AppState& app) {
  Platform& p = app.platform;
  DetectLanguage(p, app.prefs, app.strings);
  const bool ended =
      IsWindowTitlePresent(p.windows, p.text, kMailClientTitle) != 0;
  if (ended) {
    EndMailClient(p.launcher, /*wait=*/true);
    WaitForClientToLeave(p);
  }
  // Both keys come from one open of the Settings file.
  const bool read = app.prefs.Open(kSettingsFile);
  const std::string folder = app.prefs.ReadText(kKeyBkUpDir, "");
  const int64_t level = app.prefs.ReadNumber(kKeyCompression, 0);
  app.prefs.Close();
  if (!read && p.fs.Stat(kSettingsFile) != PathKind::kNone) {
    // Otherwise the log would only say that no Backup folder is set.
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogSettingsUnread",
                                p.env.CurrentDirectory() + kSettingsFile));
  }
  if (folder.empty()) {
    const std::string reason = app.strings.GetText("LogMessages", "LogNoPath");
    WriteLog(p, kLogName, reason);
    Box(app, "Error", app.strings.GetText("Messages", "NoBackupFolder"),
        BoxIcon::kError);
    return JobOutcome::Failed(kExitNoBackupFolder, reason);
  }
  BackupInputs in = CommonInputs(p, folder);
  in.level = level;
  in.profile = ProfileFolder(p.env);
  in.client_ended = ended;
  std::string no_password;
  if (!BackupPassword(app, &in.password, &no_password)) {
    WriteLog(p, kLogName, no_password);
    Box(app, "Error", no_password, BoxIcon::kError);
    return JobOutcome::Failed(kExitPasswordUnusable, no_password);
  }

  UnattendedFront front;
  JobOutcome outcome = RunBackupCore(app, in, front);
  if (!outcome.done()) Box(app, "Error", outcome.reason, BoxIcon::kError);
  return outcome;
}

}  // namespace qv
