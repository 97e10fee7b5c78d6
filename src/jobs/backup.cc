#include "jobs/backup.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "jobs/differential.h"
#include "jobs/encryption.h"
#include "jobs/mail_client.h"
#include "jobs/outside_profiles.h"
#include "jobs/paths.h"
#include "jobs/restore_journal.h"
#include "jobs/retention.h"
#include "jobs/run_history.h"
#include "jobs/snapshot.h"

namespace qv {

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

std::optional<JobOutcome> UnreachableBackupFolder(AppState& app,
                                                  const std::string& folder) {
  if (folder.empty() || app.platform.fs.RootExists(folder)) {
    return std::nullopt;
  }
  return JobOutcome::Failed(
      kExitBackupFolderUnreachable,
      app.strings.Format("LogMessages", "LogFolderUnreachable", folder));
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

namespace {

BoxAnswer Box(AppState& app, JobHost& host, const char* title_key,
              const std::string& text, BoxIcon icon,
              BoxButtons buttons = BoxButtons::kOk) {
  return host.Ask(app.strings.GetText("Messages", title_key), text, icon,
                  buttons);
}

// Runs the archiver with `parameters` to its end; it reads the password, if
// any, from its input.
ArchiverOutcome RunArchiver(Launcher& launcher, const std::string& parameters,
                            const BackupInputs& in, JobHost& host, JobStep step,
                            int password_lines = 1) {
  std::optional<std::string> input;
  if (in.password) {
    input = "";
    for (int i = 0; i < password_lines; ++i)
      *input += PasswordInput(*in.password);
  }
  std::unique_ptr<Program> archiver =
      StartArchiver(launcher, parameters, input, host.Attended());
  if (archiver) {
    host.WaitFor(*archiver, step);
    archiver->WaitForExit();
  }
  return ArchiverResult(archiver.get());
}

// The links below each folder a backup reads: the Profile folder first,
// then each place elsewhere.
struct LinksLeftOut {
  std::vector<std::string> profile;
  std::vector<std::vector<std::string>> elsewhere;
};

// A link is never followed: 7-Zip would store what it points to, and a link
// to a folder above it packs the profile into itself until the disk is
// full. Each is named in the log.
std::vector<std::string> LinksBelow(AppState& app, const std::string& folder) {
  Platform& p = app.platform;
  std::vector<std::string> links = p.fs.ListLinks(folder);
  for (const std::string& link : links) {
    std::string path = folder;
    path += '\\';
    path += link;
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogLinkLeftOut", path));
  }
  return links;
}

LinksLeftOut FindLinks(AppState& app, const BackupInputs& in,
                       const std::vector<ProfilePlace>& elsewhere) {
  LinksLeftOut links{LinksBelow(app, in.profile), {}};
  for (const ProfilePlace& place : elsewhere) {
    links.elsewhere.push_back(LinksBelow(app, place.folder));
  }
  return links;
}

// Why 7-Zip failed, when the reason is the Backup folder: one that exists
// but takes no new file (a write-protected card, a folder without the right
// to write). The probe is the fresh archive's own name, free again after a
// failure.
std::optional<JobOutcome> UnwritableBackupFolder(AppState& app,
                                                 const BackupInputs& in,
                                                 const std::string& probe) {
  FileSystem& fs = app.platform.fs;
  if (fs.Stat(in.folder) != PathKind::kFolder ||
      fs.Stat(probe) != PathKind::kNone) {
    return std::nullopt;
  }
  if (fs.Open(probe, OpenMode::kCreateAlways)) {
    fs.Remove(probe);
    return std::nullopt;
  }
  return JobOutcome::Failed(
      kExitBackupFolderUnwritable,
      app.strings.Format("LogMessages", "LogFolderUnwritable", in.folder));
}

JobOutcome Cancelled(AppState& app, const BackupInputs& in) {
  return JobOutcome::Cancelled(
      app.strings.Format("LogMessages", "LogBackupCancelled", in.folder));
}

// The record of `in`'s archive, read by extracting it alone into the
// folder `scratch`, which goes again; nothing when the archive cannot be
// opened with `in`'s password or holds none.
std::optional<ArchiveRecord> ReadArchiveRecord(AppState& app,
                                               const BackupInputs& in,
                                               const std::string& archive,
                                               const std::string& scratch,
                                               JobHost& host) {
  FileSystem& fs = app.platform.fs;
  fs.RemoveTree(scratch);
  std::optional<ArchiveRecord> record;
  if (fs.MakeFolder(scratch)) {
    const ArchiverOutcome read =
        RunArchiver(app.platform.launcher,
                    RestoreParameters(scratch, archive, in.password.has_value(),
                                      kRecordName),
                    in, host, JobStep::kBackup);
    if (read.succeeded()) {
      record = ReadRecordFile(fs, scratch + "\\" + kRecordName);
    }
  }
  fs.RemoveTree(scratch);
  return record;
}

// Adds the record of `in`'s archive to the archive `fresh`, from the folder
// `scratch`, which goes again.
ArchiverOutcome AddRecord(AppState& app, const BackupInputs& in,
                          const std::string& fresh, const std::string& scratch,
                          const BaseChoice& base, JobHost& host) {
  FileSystem& fs = app.platform.fs;
  ArchiveRecord record;
  record.differential = !in.base_date.empty();
  record.level = in.level;
  record.encrypted = in.password.has_value();
  if (record.differential) {
    record.base = base.name;
    record.base_size = base.size;
  }
  fs.RemoveTree(scratch);
  ArchiverOutcome outcome;
  outcome.started = true;  // a failure here is ours, with no exit code
  BackupInputs add = in;
  add.profile = scratch + "\\" + kRecordName;
  if (fs.MakeFolder(scratch)) {
    std::unique_ptr<File> file = fs.Open(add.profile, OpenMode::kCreateAlways);
    const bool written =
        file && file->Rewrite(RecordText(record)) && file->Flush();
    file.reset();
    if (written) {
      outcome = RunArchiver(app.platform.launcher, BackupParameters(add, fresh),
                            in, host, JobStep::kBackup, kPasswordLinesToUpdate);
    }
  }
  fs.RemoveTree(scratch);
  return outcome;
}

// Chooses the full archive a differential one builds on, into `in` and
// `base`; a young one that cannot serve is named in the log.
void ChooseKind(AppState& app, BackupInputs& in, int64_t full_every,
                const std::string& scratch, JobHost& host, BaseChoice* base) {
  *base = ChooseBase(app.platform.fs, app.platform.text, in, full_every,
                     [&](const std::string& path) {
                       return ReadArchiveRecord(app, in, path, scratch, host);
                     });
  if (base->unusable) {
    WriteLog(app.platform, kLogName,
             app.strings.Format("LogMessages", "LogFullInstead",
                                in.folder + base->name));
  }
  in.base_date = base->date;
}

// Writes and tests a fresh archive of the folder `source` (the profile or
// its snapshot) and the profiles `elsewhere` (read from their `folder`, the
// place itself or its copy), then puts it in the place of the day's archive.
// With full backups every `full_every` days it is a differential archive
// when a full one can serve (`in` then names it), and it holds its record.
// `written` is called once nothing is read from them any more, before the
// test. On failure nothing of the attempt stays.
JobOutcome MakeArchive(AppState& app, BackupInputs& in, int64_t full_every,
                       const std::string& source,
                       const std::vector<ProfilePlace>& elsewhere,
                       const LinksLeftOut& links, JobHost& host,
                       const std::function<void()>& written) {
  Platform& p = app.platform;
  // Stopped during the snapshot's copy: 7-Zip does not start.
  if (host.CancelAsked()) return Cancelled(app, in);
  SetAsideCutOffArchive(p, app.strings, in);
  RemoveStaleFreshArchives(p.fs, p.text, in);
  const std::string fresh = FreshArchiveName(p.fs, in);
  if (fresh.empty()) {
    return JobOutcome::Failed(
        1,
        app.strings.Format("LogMessages", "LogReplaceFailed", ArchivePath(in)));
  }
  const std::string fresh_path = in.folder + fresh;
  // The scratch folder of the record goes with a stale fresh archive.
  const std::string scratch = fresh_path + kIndexFolderSuffix;
  BaseChoice base;
  if (full_every > 0) ChooseKind(app, in, full_every, scratch, host, &base);
  BackupInputs reading = in;
  reading.profile = source;
  ArchiverOutcome made;
  if (!in.base_date.empty()) {
    made = RunArchiver(
        p.launcher,
        DifferentialParameters(reading, base.name, fresh, links.profile), in,
        host, JobStep::kBackup, kPasswordLinesToUpdate);
    if (!made.succeeded() && !host.CancelAsked()) {
      // A base 7-Zip cannot read does not cost the day its backup.
      p.fs.Remove(fresh_path);
      WriteLog(p, kLogName,
               app.strings.Format("LogMessages", "LogFullInstead",
                                  in.folder + base.name));
      in.base_date.clear();
    }
  }
  if (in.base_date.empty() && !host.CancelAsked()) {
    made =
        RunArchiver(p.launcher, BackupParameters(reading, fresh, links.profile),
                    in, host, JobStep::kBackup);
  }
  if (made.succeeded() && !host.CancelAsked()) {
    made = AddOutsideProfiles(app, in, fresh, elsewhere, links.elsewhere,
                              [&](const std::string& parameters) {
                                return RunArchiver(p.launcher, parameters, in,
                                                   host, JobStep::kBackup,
                                                   kPasswordLinesToUpdate);
                              });
  }
  if (full_every > 0 && made.succeeded() && !host.CancelAsked()) {
    made = AddRecord(app, in, fresh, scratch, base, host);
  }
  JobOutcome outcome;
  if (host.CancelAsked()) {
    outcome = Cancelled(app, in);
  } else if (!made.succeeded()) {
    p.fs.Remove(fresh_path);  // what 7-Zip began, so the name can probe
    outcome = UnwritableBackupFolder(app, in, fresh_path)
                  .value_or(JobOutcome::Failed(
                      ArchiverExitCode(made),
                      OutcomeLogMessage(app.strings, in, made)));
  } else {
    written();
    const ArchiverOutcome tested = RunArchiver(
        p.launcher, TestParameters(in, fresh), in, host, JobStep::kTesting);
    if (host.CancelAsked()) {
      outcome = Cancelled(app, in);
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

// One archive a day: the day's archive of the other kind, full or
// differential, goes once the new one is in place.
void RemoveOtherArchivesOfTheDay(AppState& app, const BackupInputs& made) {
  Platform& p = app.platform;
  const std::string kept = p.text.ToUpper(ArchiveName(made));
  for (const OwnArchive& own :
       OwnArchives(p.fs, p.text, made.folder, made.computer, made.user)) {
    if (own.date == made.date && p.text.ToUpper(own.name) != kept) {
      p.fs.Remove(made.folder + own.name);
    }
  }
}

// The one place that starts the mail client again after a backup, when the
// request says so: right after the snapshot's copy when there is one, so
// that the client need not wait for 7-Zip, else once the outcome is logged.
class ClientRestart {
 public:
  ClientRestart(Launcher& launcher, const BackupRequest& request,
                const BackupInputs& in, JobHost& host)
      : launcher_(launcher), request_(request), in_(in), host_(host) {}

  void AfterSnapshot() {
    if (!Wanted()) return;
    Start();
    back_ = true;
  }
  /// `announce` is called first, with whether the client is back already.
  void AtTheEnd(const std::function<void(bool back)>& announce) {
    if (!Wanted()) return;
    announce(back_);
    if (!back_) Start();
  }

 private:
  // Nobody watches a scheduled run: a client it did not end stays as the
  // user left it. The window's backup starts it after every backup, as its
  // completion box says.
  bool Wanted() const {
    return request_.RestartClient() && (host_.Attended() || in_.client_ended);
  }
  void Start() {
    RestartMailClient(
        launcher_, host_.Attended() ? kRestartInteractive : kRestartUnattended);
  }

  Launcher& launcher_;
  const BackupRequest& request_;
  const BackupInputs& in_;
  JobHost& host_;
  bool back_ = false;
};

}  // namespace

JobOutcome RunBackupCore(AppState& app, const BackupRequest& request,
                         const BackupInputs& in, JobHost& host) {
  Platform& p = app.platform;
  // A profile still set aside by a cut-off restore is put back first.
  FinishInterruptedRestore(p, app.strings, in.profile);
  // One run at a time writes a day's archive: two would pick the same fresh
  // name, and each clears away fresh archives it takes for left-overs.
  std::unique_ptr<FileTurn> turn;
  const std::string refusal = BackupRefusal(app, in);
  JobOutcome outcome = JobOutcome::Failed(1, refusal);
  if (refusal.empty() && !(turn = p.fs.TakeTurn(ArchivePath(in)))) {
    outcome = JobOutcome::Failed(
        kExitBackupBusy,
        app.strings.Format("LogMessages", "LogBackupBusy", ArchivePath(in)));
  }
  ClientRestart restart(p.launcher, request, in, host);
  // `in` with the kind of archive made: a differential one has its own name.
  BackupInputs made = in;
  if (refusal.empty() && turn) {
    std::vector<ProfilePlace> elsewhere = ProfilesToAdd(app, in);
    // Listed before the snapshot, which copies no link: the log names each
    // either way, and the direct way leaves them out by name.
    const LinksLeftOut links = FindLinks(app, in, elsewhere);
    std::unique_ptr<Snapshot> snapshot =
        SnapshotForBackup(app, in, elsewhere, host);
    std::string source = in.profile;
    if (snapshot) {
      restart.AfterSnapshot();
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
    outcome = MakeArchive(app, made, request.full_every, source, elsewhere,
                          links, host, [&] {
                            if (!snapshot) return;
                            removal = p.launcher.StartWork([&snapshot] {
                              snapshot->Remove();
                              return true;
                            });
                          });
    if (removal) removal->WaitForExit();
  }
  host.ShowStep(JobStep::kResting);
  outcome.archive = ArchiveName(made);
  if (outcome.done()) {
    WriteLog(
        p, kLogName,
        app.strings.GetText("LogMessages", "LogSuccess") + Quoted(in.folder));
    RemoveOtherArchivesOfTheDay(app, made);
    KeepNewestArchives(app, made, request.keep);
  } else {
    WriteLog(p, kLogName, outcome.reason);
  }
  if (host.Attended() && outcome.end == JobEnd::kFailed) {
    Box(app, host, "Error", outcome.reason, BoxIcon::kError);
  }
  // The client was ended by this job, so it comes back after a failure too.
  restart.AtTheEnd([&](bool back) {
    if (!host.Attended() || !outcome.done()) return;
    // After a snapshot the client is open again: no restart to announce.
    Box(app, host, "SuccessMsg",
        app.strings.GetText("Messages", back ? "MsgSuccessBack" : "MsgSuccess"),
        BoxIcon::kInformation);
  });
  return outcome;
}

namespace {

constexpr uint32_t kClientEndPauseMs = 500;
constexpr uint32_t kClientGonePollMs = 100;
constexpr uint32_t kClientGoneLimitMs = 10000;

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
bool AskToCloseClient(AppState& app, JobHost& host, bool* ended) {
  Platform& p = app.platform;
  *ended = false;
  if (!IsProcessRunning(p.processes, p.text, kMailClientExe)) return true;
  if (Box(app, host, "Error", app.strings.GetText("Messages", "CloseError"),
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

// The job's inputs that both forms take alike.
BackupInputs CommonInputs(Platform& p, const BackupRequest& request) {
  BackupInputs in;
  in.computer = p.env.GetVar("COMPUTERNAME");
  in.user = p.env.GetVar("USERNAME");
  in.date = ArchiveDate(p.clock.Now());
  in.folder = WithTrailingSeparator(request.folder);
  in.level = request.level;
  in.profile = request.profile;
  return in;
}

JobOutcome AttendedBackup(AppState& app, const BackupRequest& request,
                          JobHost& host) {
  Platform& p = app.platform;
  BackupInputs in = CommonInputs(p, request);
  // Refused before the client is asked to close: nothing would come of it.
  if (std::optional<JobOutcome> unreachable =
          UnreachableBackupFolder(app, in.folder)) {
    WriteLog(p, kLogName, unreachable->reason);
    Box(app, host, "Error", unreachable->reason, BoxIcon::kError);
    return *unreachable;
  }
  const std::string refusal = BackupRefusal(app, in);
  if (!refusal.empty()) {
    WriteLog(p, kLogName, refusal);
    Box(app, host, "Error", refusal, BoxIcon::kError);
    return JobOutcome::Failed(1, refusal);
  }
  if (!WindowBackupPassword(app, host, request, &in.password)) {
    return JobOutcome::Cancelled();
  }
  if (!AskToCloseClient(app, host, &in.client_ended)) {
    return JobOutcome::Cancelled();
  }
  host.ShowStep(JobStep::kBackup);
  return RunBackupCore(app, request, in, host);
}

JobOutcome UnattendedBackup(AppState& app, const BackupRequest& request,
                            JobHost& host) {
  Platform& p = app.platform;
  // A drive that is not plugged in ends the run before the client is.
  if (std::optional<JobOutcome> unreachable =
          UnreachableBackupFolder(app, request.folder)) {
    WriteLog(p, kLogName, unreachable->reason);
    Box(app, host, "Error", unreachable->reason, BoxIcon::kError);
    return *unreachable;
  }
  // The client is known by its process, as the window knows it: another
  // program's window may bear its name in the title.
  const bool ended = IsProcessRunning(p.processes, p.text, kMailClientExe);
  if (ended) {
    EndMailClient(p.launcher, /*wait=*/true);
    WaitForClientToLeave(p);
  }
  if (request.folder.empty()) {
    const std::string reason = app.strings.GetText("LogMessages", "LogNoPath");
    WriteLog(p, kLogName, reason);
    Box(app, host, "Error", app.strings.GetText("Messages", "NoBackupFolder"),
        BoxIcon::kError);
    return JobOutcome::Failed(kExitNoBackupFolder, reason);
  }
  BackupInputs in = CommonInputs(p, request);
  in.client_ended = ended;
  std::string no_password;
  if (!BackupPassword(app, request, &in.password, &no_password)) {
    WriteLog(p, kLogName, no_password);
    Box(app, host, "Error", no_password, BoxIcon::kError);
    return JobOutcome::Failed(kExitPasswordUnusable, no_password);
  }
  JobOutcome outcome = RunBackupCore(app, request, in, host);
  if (!outcome.done()) Box(app, host, "Error", outcome.reason, BoxIcon::kError);
  return outcome;
}

}  // namespace

JobOutcome RunBackup(AppState& app, const BackupRequest& request,
                     JobHost& host) {
  return RecordedRun(app.platform, RunKind::kBackup,
                     WithTrailingSeparator(request.folder),
                     [&] { return AttendedBackup(app, request, host); });
}

JobOutcome RunUnattendedBackup(AppState& app, const BackupRequest& request,
                               JobHost& host) {
  return RecordedRun(app.platform, RunKind::kScheduledBackup,
                     WithTrailingSeparator(request.folder),
                     [&] { return UnattendedBackup(app, request, host); });
}

}  // namespace qv
