#include "jobs/backup.h"

#include "app/startup.h"
#include "base/text.h"
#include "i18n/language.h"
#include "jobs/activity_log.h"
#include "jobs/mail_client.h"
#include "jobs/retention.h"
#include "settings/settings.h"

namespace qv {

namespace {

bool HasBlank(const std::string& text) {
  return text.find(' ') != std::string::npos;
}

}  // namespace

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string QuotedIfBlank(const std::string& text) {
  return HasBlank(text) ? Quoted(text) : text;
}

std::string Fill(const std::string& text, const std::string& first,
                 const std::string& second) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() &&
        (text[i + 1] == '1' || text[i + 1] == '2')) {
      out += text[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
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
    return Fill(strings.GetText("LogMessages", "LogArchiverNotStarted"),
                ArchivePath(in), "");
  }
  const std::string code =
      outcome.exit_known ? std::to_string(outcome.exit_code) : "?";
  return Fill(strings.GetText("LogMessages", "LogBackupFailed"),
              ArchivePath(in), code);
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
    WriteLog(p, kLogName,
             Fill(strings.GetText("LogMessages", "LogSetAside"), aside, ""));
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

int RunUnattendedBackup(AppState& app) {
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
             Fill(app.strings.GetText("LogMessages", "LogSettingsUnread"),
                  p.env.CurrentDirectory() + kSettingsFile, ""));
  }
  if (in.folder.empty()) {
    WriteLog(p, kLogName, app.strings.GetText("LogMessages", "LogNoPath"));
    p.dialogs.ShowMessage(app.strings.GetText("Messages", "Error"),
                          app.strings.GetText("Messages", "TBPathMsg"),
                          BoxIcon::kError, BoxButtons::kOk);
    return EndProgram(app, kExitNoBackupFolder);
  }
  in.profile = p.env.GetVar("USERPROFILE") + kProfileSuffix;

  SetAsideCutOffArchive(p, app.strings, in);
  const ArchiveFilesBefore before = NoteArchiveFiles(p.fs, in);
  std::unique_ptr<Program> archiver =
      StartArchiver(p.launcher, BackupParameters(in));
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

  // The client was ended by this job, so it comes back after a failure too.
  if (ReadSettingNumber(app.prefs, kKeyReopenTB, 0) == 1) {
    RestartMailClient(p.launcher, kRestartUnattended);
  }
  if (outcome.succeeded()) return EndProgram(app);
  p.dialogs.ShowMessage(app.strings.GetText("Messages", "Error"), message,
                        BoxIcon::kError, BoxButtons::kOk);
  if (!outcome.started) return EndProgram(app, kExitArchiverNotStarted);
  return EndProgram(app, outcome.exit_known && outcome.exit_code != 0
                             ? outcome.exit_code
                             : 1);
}

}  // namespace qv
