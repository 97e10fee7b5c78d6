#include "jobs/restore.h"

#include <utility>

#include "base/text.h"
#include "jobs/activity_log.h"
#include "jobs/archiver.h"
#include "jobs/differential.h"
#include "jobs/encryption.h"
#include "jobs/mail_client.h"
#include "jobs/outside_profiles.h"
#include "jobs/paths.h"
#include "jobs/restore_journal.h"
#include "jobs/run_history.h"

namespace qv {

namespace {

// The staging folder lies in the restore destination, so that the swap is
// two renames on one volume.
std::string MakeStagingFolder(FileSystem& fs, const std::string& profile) {
  const std::string path = FreePath(fs, profile + ".restore-");
  return !path.empty() && fs.MakeFolder(path) ? path : "";
}

ArchiverOutcome Extract(Launcher& launcher, const std::string& staging,
                        const std::string& archive,
                        const std::optional<std::string>& password,
                        const std::function<void(Program&)>& watch,
                        const std::string& only = "") {
  StartOptions options;
  options.hidden = true;
  options.wait = !watch;
  options.keep_handle = true;
  options.read_output = static_cast<bool>(watch);
  options.empty_input = true;
  if (password) options.input = PasswordInput(*password);
  StartResult result = launcher.StartProgram(
      kArchiver,
      RestoreParameters(staging, archive, password.has_value(), only), "",
      options);
  if (result.started && watch) {
    watch(*result.program);
    result.program->WaitForExit();
  }
  return ArchiverResult(result.started ? result.program.get() : nullptr);
}

// Extracts the full archive a differential one's `record` names into
// `staging`, for the differential one to be extracted over it; the full
// archive is looked for beside `archive`. Profiles from elsewhere come from
// the differential archive alone, which holds them whole.
RestoreOutcome ExtractBase(Platform& p, const std::string& staging,
                           const std::string& archive,
                           const ArchiveRecord& record,
                           const std::optional<std::string>& password,
                           const std::function<void(Program&)>& watch) {
  std::string base;
  const BaseLookup found = FindBaseArchive(p.fs, archive, record, &base);
  if (found == BaseLookup::kMissing) {
    return RestoreFailed(RestoreFailure::kBaseMissing, base);
  }
  if (found == BaseLookup::kDiffers) {
    RestoreOutcome outcome = RestoreFailed(RestoreFailure::kBaseDiffers, base);
    outcome.held_file = std::to_string(record.base_size);
    return outcome;
  }
  const ArchiverOutcome extracted =
      Extract(p.launcher, staging, base, password, watch);
  if (extracted.exit_known && extracted.exit_code == kArchiverStopped) {
    return RestoreFailed(RestoreFailure::kPasswordProtected);
  }
  if (!extracted.succeeded()) {
    RestoreOutcome outcome = RestoreFailed(RestoreFailure::kBaseDamaged, base);
    outcome.archiver = extracted;
    return outcome;
  }
  p.fs.RemoveTree(staging + "\\" + kElsewhereFolderName);
  return RestoreOutcome{};
}

// After the extraction of `archive` into `staging`: the profile and each
// from elsewhere in its place, all or none.
RestoreOutcome PlaceExtracted(Platform& p, const std::string& profile,
                              const std::string& staging,
                              const std::string& archive,
                              const ArchiverOutcome& extracted,
                              const std::optional<std::string>& password,
                              const std::function<void(Program&)>& watch,
                              const std::string& backup_folder) {
  if (!extracted.started) {
    return RestoreFailed(RestoreFailure::kArchiverNotStarted);
  }
  if (extracted.exit_known && extracted.exit_code == kArchiverStopped) {
    return RestoreFailed(RestoreFailure::kPasswordProtected);
  }
  if (!extracted.succeeded()) {
    return RestoreFailed(RestoreFailure::kArchiverFailed);
  }
  if (p.fs.Stat(staging + "\\" + kProfileFolderName) != PathKind::kFolder) {
    return RestoreFailed(RestoreFailure::kNoProfileInArchive);
  }
  std::vector<std::string> keep = {archive};
  if (!backup_folder.empty()) keep.push_back(backup_folder);
  return PlaceRestoredProfiles(
      p, profile, staging, keep,
      [&](const std::string& beside, const std::string& only) {
        return Extract(p.launcher, beside, archive, password, watch, only);
      });
}

}  // namespace

RestoreOutcome RestoreProfile(Platform& p, const std::string& destination,
                              const std::string& archive,
                              const std::optional<std::string>& password,
                              const std::function<void(Program&)>& watch,
                              const std::string& backup_folder) {
  const std::string profile = destination + kProfileFolderName;
  const std::string staging = MakeStagingFolder(p.fs, profile);
  if (staging.empty()) return RestoreFailed(RestoreFailure::kNotReplaced);
  // Held while this restore runs: its folders are not a cut-off run's.
  std::unique_ptr<File> in_use =
      p.fs.Open(staging + "\\" + kRestoreInUse, OpenMode::kCreateAlways);
  ArchiverOutcome extracted =
      Extract(p.launcher, staging, archive, password, watch);
  RestoreOutcome outcome;
  // A differential archive says so in its record, whatever its name: its
  // full archive is extracted first, then it again over that.
  const std::optional<ArchiveRecord> record =
      extracted.succeeded() ? ReadRecordFile(p.fs, staging + "\\" + kRecordName)
                            : std::nullopt;
  if (record && record->differential) {
    for (const char* top : {kProfileFolderName, kElsewhereFolderName}) {
      p.fs.RemoveTree(staging + "\\" + top);
    }
    p.fs.Remove(staging + "\\" + kRecordName);
    outcome = ExtractBase(p, staging, archive, *record, password, watch);
    if (outcome.succeeded()) {
      extracted = Extract(p.launcher, staging, archive, password, watch);
    }
  }
  if (outcome.succeeded()) {
    outcome = PlaceExtracted(p, profile, staging, archive, extracted, password,
                             watch, backup_folder);
  }
  in_use.reset();
  p.fs.RemoveTree(staging);
  // Done, or every place as it was: nothing is left to finish. A profile
  // left aside keeps the journal, so that the next start puts it back.
  if (outcome.failure != RestoreFailure::kLeftAside) {
    p.fs.Remove(profile + kJournalSuffix);
  }
  // A failed extraction of a profile from elsewhere keeps its own outcome.
  if (!outcome.archiver.started) outcome.archiver = extracted;
  return outcome;
}

std::string RestoreFailureReason(StringTable& strings,
                                 const std::string& destination,
                                 const std::string& archive,
                                 const RestoreOutcome& outcome) {
  auto text = [&](const char* key, const std::string& first,
                  const std::string& second = "") {
    return strings.Format("RestoreMsgs", key, first, second);
  };
  const std::string place =
      outcome.place.empty() ? destination + kProfileFolderName : outcome.place;
  switch (outcome.failure) {
    case RestoreFailure::kNone:
      return "";
    case RestoreFailure::kArchiverNotStarted:
      return text("ExtractNotStarted", archive);
    case RestoreFailure::kArchiverFailed:
      return text("ExtractFailed", archive,
                  outcome.archiver.exit_known
                      ? std::to_string(outcome.archiver.exit_code)
                      : "?");
    case RestoreFailure::kPasswordProtected:
      return text("PasswordProtected", archive);
    case RestoreFailure::kWrongPassword:
      return text("WrongPassword", archive);
    case RestoreFailure::kNoProfileInArchive:
      return text("NoProfileInArchive", archive);
    case RestoreFailure::kProfileInUse:
      // The system's words tell a file in use from one this user may not
      // delete.
      return outcome.held_reason.empty()
                 ? text("ProfileInUse", outcome.held_file)
                 : text("FileRefused", outcome.held_file, outcome.held_reason);
    case RestoreFailure::kNotReplaced:
      return text("NotReplaced", place);
    case RestoreFailure::kLeftAside:
      return text("LeftAside", outcome.aside, place);
    case RestoreFailure::kPlaceNotMade:
      return text("PlaceNotMade", outcome.place);
    case RestoreFailure::kElsewhereMissing:
      return text("ElsewhereMissing", archive, outcome.place);
    case RestoreFailure::kPlaceHoldsKept:
      return text("PlaceHoldsKept", outcome.place, outcome.held_file);
    case RestoreFailure::kBaseMissing:
      return text("BaseMissing", archive, outcome.place);
    case RestoreFailure::kBaseDiffers:
      return text("BaseDiffers", outcome.place, outcome.held_file);
    case RestoreFailure::kBaseDamaged:
      return text("BaseDamaged", outcome.place,
                  outcome.archiver.exit_known
                      ? std::to_string(outcome.archiver.exit_code)
                      : "?");
  }
  return "";
}

namespace {

BoxAnswer Box(AppState& app, JobHost& host, const char* title_group,
              const char* title_key, const std::string& text, BoxIcon icon,
              BoxButtons buttons = BoxButtons::kOk) {
  return host.Ask(app.strings.GetText(title_group, title_key), text, icon,
                  buttons);
}

std::string Text(AppState& app, const char* group, const char* key) {
  return app.strings.GetText(group, key);
}

void ShowCancelled(AppState& app, JobHost& host) {
  Box(app, host, "RestoreMsgs", "Cancelled",
      Text(app, "RestoreMsgs", "Cancelled2"), BoxIcon::kInformation);
}

// The two questions around the file choice. Returns the archive, or empty
// when the user stopped: No to a question shows the cancellation notice, a
// cancelled dialog ends silently.
std::string AskForArchive(AppState& app, JobHost& host,
                          const std::string& folder) {
  if (Box(app, host, "RestoreMsgs", "Restore",
          Text(app, "RestoreMsgs", "RestoreQuest"), BoxIcon::kQuestion,
          BoxButtons::kYesNo) != BoxAnswer::kYes) {
    ShowCancelled(app, host);
    return "";
  }
  // Without a Backup folder (a new computer) the archive is looked for
  // where the user keeps documents.
  std::string archive = host.ChooseArchive(
      Text(app, "RestoreMsgs", "RestoreBkup"),
      folder.empty() ? app.platform.env.KnownFolder(UserFolder::kDocuments)
                     : folder);
  if (archive.empty()) return "";
  // The archive is named, and Enter alone does not replace the profile.
  if (Box(app, host, "RestoreMsgs", "Warning",
          Text(app, "RestoreMsgs", "Warning1") + "\n\n" + archive,
          BoxIcon::kWarning, BoxButtons::kYesNoDefaultNo) != BoxAnswer::kYes) {
    ShowCancelled(app, host);
    return "";
  }
  return archive;
}

// The stored backup password, whether or not encryption is on now: archives
// made before it was turned off still need it.
std::optional<std::string> StoredArchivePassword(
    AppState& app, const RestoreRequest& request) {
  std::string password;
  if (UnsealPassword(app.platform.secrets, request.sealed_password,
                     &password) != StoredPassword::kReady) {
    return std::nullopt;
  }
  return password;
}

// 7-Zip's exit code for a fatal error, which a wrong password gives.
constexpr int kArchiverFatal = 2;

bool IsFatalArchiverError(const RestoreOutcome& outcome) {
  return outcome.failure == RestoreFailure::kArchiverFailed &&
         outcome.archiver.exit_known &&
         outcome.archiver.exit_code == kArchiverFatal;
}

// True when the archive needs a password that was not given, or not the
// one given. 7-Zip ends a wrong password and a damaged archive with the same
// code; a run without any password tells them apart, as an encrypted archive
// then stops at its question. That run's outcome stands otherwise.
bool WantsPassword(Platform& p, const std::string& destination,
                   const std::string& archive,
                   const std::optional<std::string>& given,
                   const std::string& backup_folder, RestoreOutcome* outcome) {
  if (outcome->failure == RestoreFailure::kPasswordProtected) return true;
  if (!given || !IsFatalArchiverError(*outcome)) return false;
  *outcome = RestoreProfile(p, destination, archive, std::nullopt, nullptr,
                            backup_folder);
  return outcome->failure == RestoreFailure::kPasswordProtected;
}

}  // namespace

namespace {

JobOutcome RestoreJob(AppState& app, const RestoreRequest& request,
                      JobHost& host) {
  Platform& p = app.platform;
  if (IsProcessRunning(p.processes, p.text, kMailClientExe)) {
    Box(app, host, "Messages", "Error", Text(app, "Messages", "ErrNotClosed"),
        BoxIcon::kError);
    WriteLog(p, kLogName, Text(app, "LogMessages", "LogFailure2"));
    return JobOutcome::Failed(1, Text(app, "Messages", "ErrNotClosed"));
  }
  FinishInterruptedRestore(p, app.strings, ProfileFolder(p.env));
  const std::string& backup_folder = request.backup_folder;
  const std::string archive = AskForArchive(app, host, backup_folder);
  if (archive.empty()) return JobOutcome::Cancelled();
  const std::string destination = RoamingFolder(p.env);
  const std::string profile = destination + kProfileFolderName;
  for (const std::string& kept : {archive, backup_folder}) {
    if (!IsSameOrInside(p.text, kept, profile)) continue;
    const std::string reason =
        app.strings.Format("RestoreMsgs", "InsideProfile", kept);
    WriteLog(p, kLogName,
             app.strings.Format("LogMessages", "LogRestoreFailed", reason));
    Box(app, host, "Messages", "Error",
        reason + " " + Text(app, "RestoreMsgs", "NotChanged"), BoxIcon::kError);
    return JobOutcome::Failed(1, reason);
  }
  host.ShowStep(JobStep::kRestore);
  const std::function<void(Program&)> watching =
      host.Attended() ? std::function<void(Program&)>([&](Program& archiver) {
        host.WaitFor(archiver, JobStep::kRestore);
      })
                      : nullptr;
  std::optional<std::string> password = StoredArchivePassword(app, request);
  RestoreOutcome outcome = RestoreProfile(p, destination, archive, password,
                                          watching, backup_folder);
  if (!host.CancelAsked() && WantsPassword(p, destination, archive, password,
                                           backup_folder, &outcome)) {
    // Without an answer the archive stays one protected by a password.
    password = AskArchivePassword(app, host);
    if (password) {
      outcome = RestoreProfile(p, destination, archive, password, watching,
                               backup_folder);
      if (IsFatalArchiverError(outcome)) {
        outcome.failure = RestoreFailure::kWrongPassword;
      }
    }
  }
  host.ShowStep(JobStep::kResting);
  if (host.CancelAsked() && !outcome.succeeded() &&
      outcome.failure != RestoreFailure::kLeftAside) {
    JobOutcome cancelled =
        JobOutcome::Cancelled(Text(app, "LogMessages", "LogRestoreCancelled"));
    WriteLog(p, kLogName, cancelled.reason);
    cancelled.archive = archive;
    return cancelled;
  }
  if (outcome.succeeded()) {
    WriteLog(p, kLogName, Text(app, "LogMessages", "LogSuccess2"));
    Box(app, host, "Messages", "SuccessMsg",
        Text(app, "RestoreMsgs", "Completed"), BoxIcon::kInformation);
    JobOutcome done;
    done.archive = archive;
    return done;
  }
  const std::string reason =
      RestoreFailureReason(app.strings, destination, archive, outcome);
  // Only a profile left under another name is not as it was; its reason
  // says where it is.
  const bool unchanged = outcome.failure != RestoreFailure::kLeftAside;
  WriteLog(p, kLogName,
           app.strings.Format(
               "LogMessages",
               unchanged ? "LogRestoreFailed" : "LogRestoreLeftAside", reason));
  Box(app, host, "Messages", "Error",
      unchanged ? reason + " " + Text(app, "RestoreMsgs", "NotChanged")
                : reason,
      BoxIcon::kError);
  JobOutcome failed = JobOutcome::Failed(1, reason);
  failed.archive = archive;
  return failed;
}

}  // namespace

JobOutcome RunRestore(AppState& app, const RestoreRequest& request,
                      JobHost& host) {
  // The outcome names the archive by its whole path.
  return RecordedRun(app.platform, RunKind::kRestore, "",
                     [&] { return RestoreJob(app, request, host); });
}

}  // namespace qv
