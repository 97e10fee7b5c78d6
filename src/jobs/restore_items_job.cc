/*
 * Restores single items from the window. It refuses while the mail client runs, lets the user pick
 * an archive, and reads its items, asking for a password when the stored one does not open it. It
 * then shows the items as a tree of tickable lines and restores each profile's choice with
 * RestoreItems. ItemTreeRows builds the lines together with an ItemRow list whose item pointers
 * reach into the reading's profiles, so that reading must stay unchanged until ChosenItems has
 * copied the ticked items out. Profiles are restored in index order, and a failure stops the run
 * but keeps what earlier profiles got back.
 */
#include "jobs/restore_items_job.h"

#include <functional>
#include <map>
#include <optional>

#include "jobs/activity_log.h"
#include "jobs/encryption.h"
#include "jobs/mail_client.h"
#include "jobs/paths.h"
#include "jobs/restore_items.h"
#include "jobs/run_history.h"

namespace qv {

namespace {

// 7-Zip's exit code for a fatal error, which a wrong password gives.
constexpr int kArchiverFatal = 2;

// Appends one tree line and one ItemRow per item, depth-first, so lines and rows keep the same
// indices. Accounts show only their label, while folders and books add their size, e.g. "Inbox (68
// B)". The ItemRow keeps the item's address, which stays valid only while `items` is left
// unchanged.
void AddItemRows(const std::vector<ArchiveItem>& items, size_t profile,
                 int depth, std::vector<TreeRow>* lines,
                 std::vector<ItemRow>* rows) {
  for (const ArchiveItem& item : items) {
    const bool sized = item.kind != ItemKind::kAccount;
    lines->push_back(
        {sized ? item.label + " (" + SizeText(item.size) + ")" : item.label,
         depth});
    rows->push_back({profile, &item, false});
    AddItemRows(item.children, profile, depth + 1, lines, rows);
  }
}

std::string Text(AppState& app, const char* group, const char* key) {
  return app.strings.GetText(group, key);
}

// The chosen folders and books of each profile, by profile index.
struct Chosen {
  std::vector<ArchiveItem> folders;
  std::vector<ArchiveItem> books;
};

// Turns ticked line indices into copies of the items to restore, grouped by profile. An index past
// the rows is ignored, and a profile's own line adds nothing. A ticked account adds its direct
// children, each carrying its subfolders, and the books heading adds all of the profile's books.
std::map<size_t, Chosen> ChosenItems(
    const std::vector<ArchiveProfile>& profiles,
    const std::vector<ItemRow>& rows, const std::vector<size_t>& ticked) {
  std::map<size_t, Chosen> chosen;
  for (size_t index : ticked) {
    if (index >= rows.size()) continue;
    const ItemRow& row = rows[index];
    // operator[] creates the entry even when the row then brings nothing; the job skips such empty
    // entries.
    Chosen& into = chosen[row.profile];
    if (row.books_heading) {
      const auto& books = profiles[row.profile].books;
      into.books.insert(into.books.end(), books.begin(), books.end());
    } else if (row.item == nullptr) {
      continue;
    } else if (row.item->kind == ItemKind::kAccount) {
      into.folders.insert(into.folders.end(), row.item->children.begin(),
                          row.item->children.end());
    } else if (row.item->kind == ItemKind::kAddressBook) {
      into.books.push_back(*row.item);
    } else {
      into.folders.push_back(*row.item);
    }
  }
  // A book ticked and under a ticked heading comes back once.
  for (auto& [profile, items] : chosen) {
    std::vector<ArchiveItem> once;
    for (const ArchiveItem& book : items.books) {
      // Books are compared by path, so the first copy is kept and the order stays.
      bool seen = false;
      for (const ArchiveItem& kept : once)
        seen = seen || kept.path == book.path;
      if (!seen) once.push_back(book);
    }
    items.books = once;
  }
  return chosen;
}

// Maps a failed restore to its RestoreMsgs text; several failures share one key. The exit code
// shows as "?" when 7-Zip's exit was not known, and kNone gives an empty string.
std::string ItemsFailureReason(AppState& app, const std::string& archive,
                               const ItemsOutcome& outcome) {
  auto text = [&](const char* key, const std::string& first = "",
                  const std::string& second = "") {
    return app.strings.Format("RestoreMsgs", key, first, second);
  };
  switch (outcome.failure) {
    case ItemsFailure::kNone:
      return "";
    case ItemsFailure::kNoProfile:
      return text("ItemsNoProfile", outcome.path);
    case ItemsFailure::kNoPrefs:
    case ItemsFailure::kPrefsNotWritten:
      return text("ItemsPrefs", outcome.path);
    case ItemsFailure::kNoLocalFolders:
      return text("ItemsNoLocal");
    case ItemsFailure::kOtherFormat:
      return text("ItemsOtherFormat");
    case ItemsFailure::kNoStaging:
    case ItemsFailure::kNotPlaced:
      return text("ItemsNotPlaced", outcome.path);
    case ItemsFailure::kArchiverNotStarted:
      return text("ExtractNotStarted", archive);
    case ItemsFailure::kPasswordProtected:
      return text("PasswordProtected", archive);
    case ItemsFailure::kArchiverFailed:
      return text("ExtractFailed", archive,
                  outcome.archiver.exit_known
                      ? std::to_string(outcome.archiver.exit_code)
                      : "?");
    case ItemsFailure::kNotInArchive:
      return text("ItemsNotInArchive", outcome.path);
  }
  return "";
}

// The archive's items, with the stored password or, when that does not
// open it, one the user gives. An empty reason: the user cancelled.
bool ReadItems(AppState& app, JobHost& host, const RestoreRequest& request,
               const std::string& archive, ArchiveReading* reading,
               std::optional<std::string>* password, std::string* reason) {
  Platform& p = app.platform;
  // An unset or empty TEMP falls back to the roaming folder as the parent of the reading's
  // temporary folder.
  std::string temp = p.env.GetVar("TEMP");
  if (temp.empty()) temp = RoamingFolder(p.env);
  std::string stored;
  // The stored password is used only when it unseals as ready; otherwise the first reading runs
  // without one.
  if (UnsealPassword(p.secrets, request.sealed_password, &stored) ==
      StoredPassword::kReady) {
    *password = stored;
  }
  *reading = ReadArchive(p, archive, *password, temp);
  // Exit code 2 counts as a refused password only when a password was given; without one, the same
  // code ends in the generic exit-code message.
  const bool refused = reading->archiver.exit_known &&
                       reading->archiver.exit_code == kArchiverFatal &&
                       password->has_value();
  // Either case asks the user once and reads again. A cancelled prompt returns false with `reason`
  // left empty, which the caller treats as a cancel.
  if (reading->password_wanted || refused) {
    *password = AskArchivePassword(app, host);
    if (!*password) return false;
    *reading = ReadArchive(p, archive, *password, temp);
  }
  if (reading->succeeded()) return true;
  // Problems with the full archive are reported before any password or exit-code message.
  if (reading->base_lookup == BaseLookup::kMissing) {
    *reason = app.strings.Format("RestoreMsgs", "BaseMissing", archive,
                                 reading->base);
  } else if (reading->base_lookup == BaseLookup::kDiffers) {
    *reason = app.strings.Format("RestoreMsgs", "BaseDiffers", reading->base,
                                 std::to_string(reading->base_size));
  } else if (reading->base_unreadable) {
    *reason = app.strings.Format(
        "RestoreMsgs", "BaseDamaged", reading->base,
        reading->archiver.exit_known
            ? std::to_string(reading->archiver.exit_code)
            : "?");
  } else if (reading->password_wanted) {
    *reason = app.strings.Format("RestoreMsgs", "PasswordProtected", archive);
  } else if (reading->archiver.exit_known &&
             reading->archiver.exit_code == kArchiverFatal && *password) {
    *reason = app.strings.Format("RestoreMsgs", "WrongPassword", archive);
  } else if (!reading->archiver.started) {
    *reason = app.strings.Format("RestoreMsgs", "ExtractNotStarted", archive);
  } else {
    *reason =
        app.strings.Format("RestoreMsgs", "ExtractFailed", archive,
                           reading->archiver.exit_known
                               ? std::to_string(reading->archiver.exit_code)
                               : "?");
  }
  return false;
}

// `unchanged`: nothing came back, so the profile is as it was.
JobOutcome Failure(AppState& app, JobHost& host, const std::string& archive,
                   const std::string& reason, bool unchanged = true) {
  // Logs the reason and shows it in an error box. The "NotChanged" sentence is added only when
  // `unchanged`, because after a partial restore the profile has changed.
  WriteLog(app.platform, kLogName,
           app.strings.Format("LogMessages", "LogItemsFailed", reason));
  host.Ask(Text(app, "Messages", "Error"),
           unchanged ? reason + " " + Text(app, "RestoreMsgs", "NotChanged")
                     : reason,
           BoxIcon::kError, BoxButtons::kOk);
  JobOutcome failed = JobOutcome::Failed(1, reason);
  failed.archive = archive;
  return failed;
}

JobOutcome RestoreItemsJob(AppState& app, const RestoreRequest& request,
                           JobHost& host) {
  Platform& p = app.platform;
  // This check runs before the picker, so no 7-Zip is started while the mail client runs.
  if (IsProcessRunning(p.processes, p.text, kMailClientExe)) {
    host.Ask(Text(app, "Messages", "Error"),
             Text(app, "Messages", "ErrNotClosed"), BoxIcon::kError,
             BoxButtons::kOk);
    WriteLog(p, kLogName, Text(app, "LogMessages", "LogFailure2"));
    return JobOutcome::Failed(1, Text(app, "Messages", "ErrNotClosed"));
  }
  // The picker opens in the configured backup folder, or in Documents when none is set; an empty
  // answer is a cancel.
  const std::string archive = host.ChooseArchive(
      Text(app, "RestoreMsgs", "RestoreBkup"),
      request.backup_folder.empty() ? p.env.KnownFolder(UserFolder::kDocuments)
                                    : request.backup_folder);
  if (archive.empty()) return JobOutcome::Cancelled();
  ArchiveReading reading;
  std::optional<std::string> password;
  std::string reason;
  if (!ReadItems(app, host, request, archive, &reading, &password, &reason)) {
    if (reason.empty()) return JobOutcome::Cancelled();
    return Failure(app, host, archive, reason);
  }
  std::vector<ItemRow> rows;
  TreePrompt prompt;
  prompt.title = Text(app, "RestoreMsgs", "ItemsTitle");
  prompt.prompt = app.strings.Format("RestoreMsgs", "ItemsPrompt", archive);
  prompt.ok = Text(app, "RestoreMsgs", "ItemsOk");
  prompt.cancel = Text(app, "MainWindow", "ButtonCancel");
  // `rows` is filled here line for line with prompt.rows, so ChosenItems can map the ticked
  // indices back to items.
  prompt.rows = ItemTreeRows(app.strings, reading.profiles, &rows);
  const std::optional<std::vector<size_t>> ticked = host.ChooseRows(prompt);
  if (!ticked) return JobOutcome::Cancelled();
  const std::map<size_t, Chosen> chosen =
      ChosenItems(reading.profiles, rows, *ticked);

  host.ShowStep(JobStep::kRestore);
  // Only an attended run passes a callback, which lets the host wait on 7-Zip while showing the
  // restore step.
  const std::function<void(Program&)> watching =
      host.Attended() ? std::function<void(Program&)>([&](Program& archiver) {
        host.WaitFor(archiver, JobStep::kRestore);
      })
                      : nullptr;
  std::string said;
  // The ordered map restores profiles in index order; a profile whose ticks brought nothing is
  // skipped.
  for (const auto& [index, items] : chosen) {
    if (items.folders.empty() && items.books.empty()) continue;
    ItemsChoice choice;
    choice.archive = archive;
    choice.base = reading.base;
    choice.password = password;
    choice.day = reading.day;
    choice.profile =
        LiveProfileOf(reading.profiles[index], ProfileFolder(p.env));
    choice.folders = items.folders;
    choice.books = items.books;
    const ItemsOutcome outcome = RestoreItems(p, app.strings, choice, watching);
    // A cancel asked during the restore is reported as a cancel, not as an error.
    if (!outcome.succeeded()) {
      host.ShowStep(JobStep::kResting);
      if (host.CancelAsked()) {
        JobOutcome cancelled = JobOutcome::Cancelled(
            Text(app, "LogMessages", "LogRestoreCancelled"));
        WriteLog(p, kLogName, cancelled.reason);
        return cancelled;
      }
      // What earlier profiles got back stays; the reason says so.
      const bool unchanged = said.empty();
      // The failure reason follows the earlier profiles' success sentences, so the box shows both.
      said += ItemsFailureReason(app, archive, outcome);
      return Failure(app, host, archive, said, unchanged);
    }
    if (!outcome.folder.empty()) {
      // Each sentence ends in a space, and the last one is trimmed after the loop.
      said +=
          app.strings.Format("RestoreMsgs", "ItemsFolderDone", outcome.folder) +
          " ";
    }
    for (const std::string& book : outcome.books) {
      said += app.strings.Format("RestoreMsgs", "ItemsBookDone", book) + " ";
    }
  }
  host.ShowStep(JobStep::kResting);
  // Nothing said means no ticked line brought a folder or book, so the run ends as a cancel.
  if (said.empty()) return JobOutcome::Cancelled();
  said.pop_back();
  WriteLog(
      p, kLogName,
      app.strings.Format("LogMessages", "LogItemsRestored", archive, said));
  host.Ask(Text(app, "Messages", "SuccessMsg"), said, BoxIcon::kInformation,
           BoxButtons::kOk);
  JobOutcome done;
  done.archive = archive;
  return done;
}

}  // namespace

// Below 1024 the bytes are shown whole, and below 1 MiB as truncated whole kilobytes, so 1536
// gives "1 KB". Above that the scale grows by 1024 up to TB, the last unit. One decimal is kept by
// truncation: 3670016 gives tenths 36700160 / 1048576 = 35, so "3.5 MB".
std::string SizeText(uint64_t bytes) {
  constexpr uint64_t kKilo = 1024;
  if (bytes < kKilo) return std::to_string(bytes) + " B";
  if (bytes < kKilo * kKilo) return std::to_string(bytes / kKilo) + " KB";
  const char* units[] = {"MB", "GB", "TB"};
  uint64_t scale = kKilo * kKilo;
  size_t unit = 0;
  while (unit + 1 < std::size(units) && bytes >= scale * kKilo) {
    scale *= kKilo;
    ++unit;
  }
  const uint64_t tenths = bytes * 10 / scale;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " +
         units[unit];
}

// Profiles with neither accounts nor books get no lines. Each shown profile has a depth-0 line,
// its accounts at depth 1, and, if it has books, a heading at depth 1 with the books at depth 2.
// `rows` is cleared and grows with the returned lines.
std::vector<TreeRow> ItemTreeRows(StringTable& strings,
                                  const std::vector<ArchiveProfile>& profiles,
                                  std::vector<ItemRow>* rows) {
  std::vector<TreeRow> lines;
  rows->clear();
  for (size_t i = 0; i < profiles.size(); ++i) {
    const ArchiveProfile& profile = profiles[i];
    if (profile.accounts.empty() && profile.books.empty()) continue;
    lines.push_back({profile.label, 0});
    rows->push_back({i, nullptr, false});
    AddItemRows(profile.accounts, i, 1, &lines, rows);
    if (profile.books.empty()) continue;
    lines.push_back({strings.GetText("RestoreMsgs", "ItemsBooks"), 1});
    rows->push_back({i, nullptr, true});
    AddItemRows(profile.books, i, 2, &lines, rows);
  }
  return lines;
}

JobOutcome RunRestoreItems(AppState& app, const RestoreRequest& request,
                           JobHost& host) {
  return RecordedRun(app.platform, RunKind::kRestore, "",
                     [&] { return RestoreItemsJob(app, request, host); });
}

}  // namespace qv
