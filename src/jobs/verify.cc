/*
 * Tests each of the backup folder's own daily archives with the archiver, newest first, and
 * reports each one as good, damaged, missing a password or encrypted with another password.
 * VerifyJob checks the folder, lists its archives and unseals the stored password. It then tests
 * each archive while the host shows the step and watches for Cancel. VerdictOf classifies each
 * failed test, which can mean listing the archive once or twice more. Results go to the log one
 * line per archive followed by a summary, and into a message box unless an unattended run found
 * every archive good.
 */
#include "jobs/verify.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "jobs/activity_log.h"
#include "jobs/archiver.h"
#include "jobs/backup.h"
#include "jobs/encryption.h"
#include "jobs/paths.h"
#include "jobs/retention.h"
#include "jobs/run_history.h"

namespace qv {

namespace {

// What a test found out about one archive.
enum class Verdict { kGood, kDamaged, kNoPassword, kOtherPassword };

// One archive's result: its file name, the raw outcome whose exit code is reported, and the
// verdict that VerdictOf chose.
struct Tested {
  std::string name;
  ArchiverOutcome outcome;
  Verdict verdict = Verdict::kDamaged;
};

// Runs the archiver to its end, unwatched.
ArchiverOutcome RunToEnd(Platform& p, const std::string& parameters,
                         const std::optional<std::string>& password) {
  std::optional<std::string> input;
  // The password reaches the archiver only as input, in the form PasswordInput builds.
  if (password) input = PasswordInput(*password);
  std::unique_ptr<Program> archiver =
      StartArchiver(p.launcher, parameters, input);
  // A failed start skips the wait; the null pointer still goes to ArchiverResult.
  if (archiver) archiver->WaitForExit();
  return ArchiverResult(archiver.get());
}

bool EndedWith(const ArchiverOutcome& outcome, int code) {
  // True only when the process started, its exit code is known, and that code equals `code`.
  return outcome.started && outcome.exit_known && outcome.exit_code == code;
}

// 7-Zip ends a wrong password and damaged data alike. An archive whose names
// are encrypted asks for a password even to be listed: when it does, and the
// stored password does not list it either, the password is not its own (or
// its very start is damaged). One that lists with the password is damaged.
Verdict VerdictOf(Platform& p, const BackupInputs& in, const std::string& name,
                  const ArchiverOutcome& tested) {
  if (tested.succeeded()) return Verdict::kGood;
  // It asked for a password, and none was there to give.
  if (!in.password && EndedWith(tested, kArchiverStopped)) {
    return Verdict::kNoPassword;
  }
  // With no password and any other failure, or with an exit code that is not known, the archive
  // counts as damaged.
  if (!in.password || !tested.exit_known) return Verdict::kDamaged;
  // If the stored password lets the archive be listed, its names decrypt, so the failed test lies
  // in the data.
  if (RunToEnd(p, ListParameters(in, name), in.password).succeeded()) {
    return Verdict::kDamaged;
  }
  // Example: the test fails with the password, listing with it fails, and listing without a
  // password stops with kArchiverStopped, which gives kOtherPassword. Any other end of the bare
  // listing gives kDamaged.
  BackupInputs bare = in;
  bare.password.reset();
  return EndedWith(RunToEnd(p, ListParameters(bare, name), std::nullopt),
                   kArchiverStopped)
             ? Verdict::kOtherPassword
             : Verdict::kDamaged;
}

// The own archives of `folder`, newest first.
std::vector<std::string> OwnArchives(Platform& p, const std::string& folder) {
  // Only names that match this computer and user count, and IsOwnDailyArchive also yields the date
  // used to order them.
  const std::string computer = p.env.GetVar("COMPUTERNAME");
  const std::string user = p.env.GetVar("USERNAME");
  std::vector<std::pair<std::string, std::string>> dated;
  for (const std::string& name : p.fs.ListFiles(folder, "*")) {
    std::string date;
    if (IsOwnDailyArchive(p.text, name, computer, user, &date)) {
      dated.emplace_back(date, name);
    }
  }
  // Sorting the (date, name) pairs in reverse puts the newest date first; archives with equal
  // dates fall back to descending name order.
  std::sort(dated.rbegin(), dated.rend());
  std::vector<std::string> names;
  names.reserve(dated.size());
  for (auto& [date, name] : dated) names.push_back(std::move(name));
  return names;
}

JobOutcome VerifyJob(AppState& app, const RestoreRequest& request,
                     JobHost& host) {
  Platform& p = app.platform;
  auto failed = [&](int code, const std::string& reason) {
    WriteLog(p, kLogName, reason);
    host.Ask(app.strings.GetText("Messages", "Error"), reason, BoxIcon::kError,
             BoxButtons::kOk);
    return JobOutcome::Failed(code, reason);
  };
  if (request.backup_folder.empty()) {
    return failed(kExitNoBackupFolder,
                  app.strings.GetText("LogMessages", "LogNoPath"));
  }
  if (std::optional<JobOutcome> unreachable =
          UnreachableBackupFolder(app, request.backup_folder)) {
    // An unreachable folder fails with the exit code and reason that UnreachableBackupFolder
    // chose.
    return failed(unreachable->exit_code, unreachable->reason);
  }
  BackupInputs in;
  in.folder = WithTrailingSeparator(request.backup_folder);
  const std::vector<std::string> names = OwnArchives(p, in.folder);
  if (names.empty()) {
    return failed(kExitNothingToVerify,
                  app.strings.Format("LogMessages", "LogVerifyNone", in.folder));
  }
  std::string password;
  // A password that does not unseal to kReady is left out, so the archives are tested as if no
  // password were stored.
  if (UnsealPassword(p.secrets, request.sealed_password, &password) ==
      StoredPassword::kReady) {
    in.password = password;
  }
  std::vector<Tested> tested;
  for (const std::string& name : names) {
    host.ShowStep(JobStep::kTesting);
    // An archive without a password ignores the line it is given.
    std::optional<std::string> input;
    if (in.password) input = PasswordInput(*in.password);
    std::unique_ptr<Program> archiver = StartArchiver(
        p.launcher, TestParameters(in, name), input, host.Attended());
    if (archiver) {
      host.WaitFor(*archiver, JobStep::kTesting);
      archiver->WaitForExit();
    }
    // Cancel is checked after each test, and the archive just tested is dropped along with the
    // rest: a cancelled run reports on no archive.
    if (host.CancelAsked()) break;
    const ArchiverOutcome outcome = ArchiverResult(archiver.get());
    // VerdictOf may start the archiver up to twice more, unwatched, so Cancel is not seen during
    // those listings.
    tested.push_back({name, outcome, VerdictOf(p, in, name, outcome)});
  }
  host.ShowStep(JobStep::kResting);
  if (host.CancelAsked()) {
    const std::string said =
        app.strings.GetText("LogMessages", "LogVerifyCancelled");
    WriteLog(p, kLogName, said);
    return JobOutcome::Cancelled(said);
  }
  std::string list;
  size_t good = 0;
  int first_code = 0;
  for (const Tested& t : tested) {
    if (t.verdict == Verdict::kGood) {
      ++good;
      const std::string line =
          app.strings.Format("LogMessages", "LogVerifyGood", t.name);
      WriteLog(p, kLogName, line);
      list += line + "\n";
      continue;
    }
    const int code = ArchiverExitCode(t.outcome);
    // first_code keeps the first non-zero exit code among failing archives in newest-first order,
    // and it becomes the job's failure code.
    if (first_code == 0) first_code = code;
    const char* key = t.verdict == Verdict::kNoPassword ? "LogVerifyNoPassword"
                      : t.verdict == Verdict::kOtherPassword
                          ? "LogVerifyOtherPassword"
                          : "LogVerifyDamaged";
    const std::string line =
        app.strings.Format("LogMessages", key, t.name, std::to_string(code));
    WriteLog(p, kLogName, line);
    list += line + "\n";
  }
  const std::string summary =
      app.strings.Format("LogMessages", "LogVerifySummary",
                         std::to_string(good), std::to_string(tested.size()));
  WriteLog(p, kLogName, summary);
  const bool all_good = good == tested.size();
  // Nobody waits for the result of a scheduled run that went well.
  if (host.Attended() || !all_good) {
    host.Ask(app.strings.GetText("Messages", all_good ? "SuccessMsg" : "Error"),
             list + "\n" + summary,
             all_good ? BoxIcon::kInformation : BoxIcon::kError,
             BoxButtons::kOk);
  }
  // A good run returns a default outcome, but both kinds of outcome carry the summary as their
  // reason.
  JobOutcome outcome =
      all_good ? JobOutcome{} : JobOutcome::Failed(first_code, summary);
  outcome.reason = summary;
  return outcome;
}

}  // namespace

JobOutcome RunVerify(AppState& app, const RestoreRequest& request,
                     JobHost& host) {
  return RecordedRun(app.platform, RunKind::kVerify, "",
                     [&] { return VerifyJob(app, request, host); });
}

}  // namespace qv
