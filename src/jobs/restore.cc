#include "jobs/restore.h"

namespace qv {

namespace {

RestoreOutcome Failed(RestoreFailure failure) {
  RestoreOutcome outcome;
  outcome.failure = failure;
  return outcome;
}

// The staging folder lies in the restore destination, so that the swap is
// two renames on one volume.
std::string MakeStagingFolder(FileSystem& fs, const std::string& profile) {
  const std::string path = FreePath(fs, profile + ".restore-");
  return !path.empty() && fs.MakeFolder(path) ? path : "";
}

ArchiverOutcome Extract(Launcher& launcher, const std::string& staging,
                        const std::string& archive) {
  StartOptions options;
  options.hidden = true;
  options.wait = true;
  options.keep_handle = true;
  StartResult result = launcher.StartProgram(
      kArchiver, RestoreParameters(staging, archive), "", options);
  return ArchiverResult(result.started ? result.program.get() : nullptr);
}

// Puts the extracted folder in the place of the profile. The old profile is
// renamed aside first and deleted only once the new one is in place.
RestoreOutcome Swap(FileSystem& fs, const std::string& profile,
                    const std::string& extracted) {
  const bool had_profile = fs.Stat(profile) != PathKind::kNone;
  std::string aside;
  if (had_profile) {
    RestoreOutcome in_use = Failed(RestoreFailure::kProfileInUse);
    in_use.held_file = fs.FindUndeletableFile(profile);
    if (!in_use.held_file.empty()) return in_use;
    aside = FreePath(fs, profile + ".replaced-");
    if (aside.empty() || !fs.Rename(profile, aside)) {
      return Failed(RestoreFailure::kNotReplaced);
    }
  }
  if (!fs.Rename(extracted, profile)) {
    if (!had_profile || fs.Rename(aside, profile)) {
      return Failed(RestoreFailure::kNotReplaced);
    }
    RestoreOutcome left = Failed(RestoreFailure::kLeftAside);
    left.aside = aside;
    return left;
  }
  if (had_profile) fs.RemoveTree(aside);
  return {};
}

}  // namespace

std::string RestoreParameters(const std::string& staging,
                              const std::string& archive) {
  return "x -o" + QuotedIfBlank(staging) + " -y " + QuotedIfBlank(archive);
}

RestoreOutcome RestoreProfile(Platform& p, const std::string& destination,
                              const std::string& archive) {
  const std::string profile = destination + kProfileFolderName;
  const std::string staging = MakeStagingFolder(p.fs, profile);
  if (staging.empty()) return Failed(RestoreFailure::kNotReplaced);
  const ArchiverOutcome extracted = Extract(p.launcher, staging, archive);
  const std::string top = staging + "\\" + kProfileFolderName;
  RestoreOutcome outcome;
  if (!extracted.started) {
    outcome = Failed(RestoreFailure::kArchiverNotStarted);
  } else if (!extracted.succeeded()) {
    outcome = Failed(RestoreFailure::kArchiverFailed);
  } else if (p.fs.Stat(top) != PathKind::kFolder) {
    outcome = Failed(RestoreFailure::kNoProfileInArchive);
  } else {
    outcome = Swap(p.fs, profile, top);
  }
  p.fs.RemoveTree(staging);
  outcome.archiver = extracted;
  return outcome;
}

std::string RestoreFailureReason(StringTable& strings,
                                 const std::string& destination,
                                 const std::string& archive,
                                 const RestoreOutcome& outcome) {
  auto text = [&](const char* key, const std::string& first,
                  const std::string& second = "") {
    return Fill(strings.GetText("RestoreMsgs", key), first, second);
  };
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
    case RestoreFailure::kNoProfileInArchive:
      return text("NoProfileInArchive", archive);
    case RestoreFailure::kProfileInUse:
      return text("ProfileInUse", outcome.held_file);
    case RestoreFailure::kNotReplaced:
      return text("NotReplaced", destination + kProfileFolderName);
    case RestoreFailure::kLeftAside:
      return text("LeftAside", outcome.aside, destination + kProfileFolderName);
  }
  return "";
}

}  // namespace qv
