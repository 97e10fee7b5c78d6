/*
 * Restores single mail folders and address books from a backup archive into the live profile, and
 * reads an archive to offer them. ReadArchive lists the archive with 7-Zip and extracts its record
 * to a temporary folder. For a differential archive it also lists the full archive and overlays
 * the two listings. It then extracts and reads prefs.js, profiles.ini and the elsewhere index to
 * build the profile items. RestoreItems extracts the chosen parts into a staging folder beside the
 * profile, moves folders under one new Local Folders folder and address books to fresh
 * abook-N.sqlite files, and appends their prefs.js lines. An Additions object records each path
 * made or moved and takes all of it back, prefs.js included, unless Keep was called.
 */
#include "jobs/restore_items.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/text.h"
#include "jobs/archive_listing.h"
#include "jobs/archive_name.h"
#include "jobs/paths.h"
#include "jobs/prefs_js.h"
#include "jobs/profile_list.h"

namespace qv {

namespace {

// Upper bound for every numbered name search here; once all tries are taken, the search returns an
// empty string and its caller treats that as a failure to place.
constexpr int kNameTries = 1000;
constexpr char kPrefsJsName[] = "prefs.js";

// `name`, and from the second on with its number: "X (2)".
std::string Numbered(const std::string& name, int n) {
  // The first try is the bare name, so n = 1 gives "Inbox" and n = 3 gives "Inbox (3)".
  if (n == 1) return name;
  std::string numbered = name;
  numbered += " (";
  numbered += std::to_string(n);
  numbered += ')';
  return numbered;
}

// Joins with a single backslash and no check, so a `folder` that already ends in a separator would
// give a doubled one.
std::string Inside(const std::string& folder, const std::string& name) {
  std::string path = folder;
  path += '\\';
  path += name;
  return path;
}

// Takes eight digits yyyymmdd to yyyy-mm-dd, e.g. "12345678" gives "1234-56-78"; ArchiveDay calls
// it only after checking the digits form a calendar date.
std::string Dashed(std::string_view digits) {
  return std::string(digits.substr(0, 4)) + "-" +
         std::string(digits.substr(4, 2)) + "-" +
         std::string(digits.substr(6, 2));
}

// In 7-Zip, "x" extracts with full paths into the -o folder, -y answers every prompt with yes so
// files are overwritten, -bso0 silences normal messages and -bsp1 sends progress to standard
// output. The staging path and archive go through QuotedIfBlank, while each part is always quoted.
std::string ExtractParameters(const std::string& staging,
                              const std::string& archive, bool password,
                              const std::vector<std::string>& parts) {
  std::string parameters = "x -o" + QuotedIfBlank(staging) + " -y -bso0 -bsp1 ";
  if (password) parameters += std::string(kPasswordInputSwitch) + " ";
  parameters += QuotedIfBlank(archive);
  for (const std::string& part : parts) parameters += " " + Quoted(part);
  return parameters;
}

// Without `watch`, the launcher waits for 7-Zip itself. With `watch`, output is read and the
// watcher runs while 7-Zip works, then WaitForExit makes the exit code known before ArchiverResult
// reads it. A program that did not start is passed to ArchiverResult as null.
ArchiverOutcome ExtractFrom(Launcher& launcher, const std::string& staging,
                            const std::string& archive,
                            const ItemsChoice& choice,
                            const std::vector<std::string>& parts,
                            const std::function<void(Program&)>& watch) {
  StartOptions options;
  options.hidden = true;
  options.wait = !watch;
  options.keep_handle = true;
  options.read_output = static_cast<bool>(watch);
  options.empty_input = true;
  if (choice.password) options.input = PasswordInput(*choice.password);
  StartResult result = launcher.StartProgram(
      kArchiver,
      ExtractParameters(staging, archive, choice.password.has_value(), parts),
      "", options);
  if (result.started && watch) {
    watch(*result.program);
    result.program->WaitForExit();
  }
  return ArchiverResult(result.started ? result.program.get() : nullptr);
}

// The parts a differential archive's full archive gives: profiles kept
// elsewhere are in the differential archive whole.
std::vector<std::string> BaseParts(const std::vector<std::string>& parts) {
  // A part is dropped only when it starts with the elsewhere folder name plus a backslash,
  // compared case-sensitively, so a part equal to the bare folder name is kept.
  const std::string elsewhere = std::string(kElsewhereFolderName) + "\\";
  std::vector<std::string> kept;
  for (const std::string& part : parts) {
    if (part.compare(0, elsewhere.size(), elsewhere) != 0) kept.push_back(part);
  }
  return kept;
}

// The parts out of the archive; from a differential one, out of its full
// archive first and then out of it, so that it replaces what changed and
// takes away what was removed. A part it does not hold is no failure.
ArchiverOutcome Extract(Launcher& launcher, const std::string& staging,
                        const ItemsChoice& choice,
                        const std::vector<std::string>& parts,
                        const std::function<void(Program&)>& watch) {
  // With no base archive, or when every part lies below the elsewhere folder, only the archive
  // itself is extracted. A failing base run returns at once, so the archive's own run never starts
  // over a partial base.
  if (!choice.base.empty()) {
    const std::vector<std::string> from_base = BaseParts(parts);
    if (!from_base.empty()) {
      const ArchiverOutcome base =
          ExtractFrom(launcher, staging, choice.base, choice, from_base, watch);
      if (!base.succeeded()) return base;
    }
  }
  return ExtractFrom(launcher, staging, choice.archive, choice, parts, watch);
}

// Opened sharing read and write, so a file another process holds open can still be read; false
// when either opening or reading fails.
bool ReadWhole(FileSystem& fs, const std::string& path, std::string* bytes) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadShareReadWrite);
  return file && file->ReadAll(bytes);
}

// The chosen folders, each once, without those inside another chosen one,
// which comes back with its subfolders anyway. A folder chosen twice (ticked
// and under its ticked account) would otherwise be moved twice and fail.
std::vector<ArchiveItem> OuterFolders(const std::vector<ArchiveItem>& chosen) {
  std::vector<ArchiveItem> outer;
  for (const ArchiveItem& folder : chosen) {
    // Comparisons are upper-cased, so "Inbox" and "INBOX" match. E.g. chosen "Inbox" and
    // "Inbox.sbd\Work": the second starts with "INBOX.SBD\", so only "Inbox" is kept. A path
    // already in `outer` is skipped as a duplicate.
    const std::string path = AsciiUpper(folder.path);
    bool inside = false;
    for (const ArchiveItem& other : chosen) {
      const std::string sub = AsciiUpper(other.path + ".sbd\\");
      inside = inside || path.rfind(sub, 0) == 0;
    }
    for (const ArchiveItem& kept : outer) {
      inside = inside || AsciiUpper(kept.path) == path;
    }
    if (!inside) outer.push_back(folder);
  }
  return outer;
}

// Searches the children recursively. A folder counts only when it has data, so a folder holding
// just subfolders has no format. RestoreItems passes the opposite of Local Folders' format to find
// any folder that differs.
bool AnyOfFormat(const std::vector<ArchiveItem>& folders, bool maildir) {
  for (const ArchiveItem& folder : folders) {
    if ((folder.has_data && folder.maildir == maildir) ||
        AnyOfFormat(folder.children, maildir)) {
      return true;
    }
  }
  return false;
}

// What this restore added to the live profile, taken back in reverse order
// unless the restore is kept.
class Additions {
 public:
  Additions(FileSystem& fs, std::string prefs)
      : fs_(fs), prefs_(std::move(prefs)) {}
  Additions(const Additions&) = delete;
  Additions& operator=(const Additions&) = delete;
  // Runs when RestoreItems leaves its block without Keep, i.e. on every failure after the staging
  // folder was made.
  ~Additions() {
    if (kept_) return;
    // Latest first: a folder goes after what was moved into it.
    for (size_t i = added_.size(); i-- > 0;) {
      const std::string& path = added_[i];
      // Each path is checked at undo time, since recorded entries are folders (.sbd, maildir
      // folders) as well as files (mbox, .msf, sqlite).
      if (fs_.Stat(path) == PathKind::kFolder) {
        fs_.RemoveTree(path);
      } else {
        fs_.Remove(path);
      }
    }
    // Rewrites prefs.js with the bytes read before the append, which removes the appended address
    // book lines.
    if (prefs_changed_) {
      std::unique_ptr<File> file =
          fs_.Open(prefs_, OpenMode::kReadWriteExisting);
      if (file) file->Rewrite(prefs_bytes_);
    }
  }
  void Added(const std::string& path) { added_.push_back(path); }
  // A path is recorded only after it was made, so undo removes nothing this restore did not
  // create.
  bool MakeFolder(const std::string& path) {
    if (!fs_.MakeFolder(path)) return false;
    Added(path);
    return true;
  }
  // An existing path is refused, so kCreateAlways never truncates a file the profile already had,
  // and undo never deletes such a file.
  bool MakeEmptyFile(const std::string& path) {
    if (fs_.Stat(path) != PathKind::kNone) return false;
    std::unique_ptr<File> file = fs_.Open(path, OpenMode::kCreateAlways);
    if (!file) return false;
    Added(path);
    return true;
  }
  // Only the destination is recorded; undo deletes it rather than moving it back, as its source
  // lay in the staging folder, which is removed afterwards.
  bool Move(const std::string& from, const std::string& to) {
    if (!fs_.Rename(from, to)) return false;
    Added(to);
    return true;
  }
  /// Appends to prefs.js, whose bytes were `old`.
  bool AppendPrefs(const std::string& old, const std::string& lines) {
    // Only a handle opened for appending writes at the end; prefs.js was
    // read just before, so it is not made anew here.
    std::unique_ptr<File> file = fs_.Open(prefs_, OpenMode::kAppendShareAll);
    if (!file) return false;
    // The old bytes and the changed flag are set before writing, so even a partly written append
    // is undone.
    prefs_bytes_ = old;
    prefs_changed_ = true;
    return file->Append(lines) && file->Flush();
  }
  void Keep() { kept_ = true; }

 private:
  FileSystem& fs_;
  std::string prefs_;
  // prefs.js as it was before this restore appended to it; meaningful only while prefs_changed_ is
  // set.
  std::string prefs_bytes_;
  bool prefs_changed_ = false;
  bool kept_ = false;
  // Paths in the order they were made or moved in, undone from the last.
  std::vector<std::string> added_;
};

// The new folder of Local Folders in its account's format, its subfolders'
// folder made; the path of its .sbd, or empty.
std::string MakeContainer(Additions& additions, const std::string& path,
                          bool maildir) {
  // A maildir folder is a directory with cur, new and tmp; an mbox folder is an empty file. Both
  // get a sibling ".sbd" folder for subfolders, e.g. "...\Restored" returns "...\Restored.sbd".
  // Whatever was made before a failure stays recorded for undo.
  if (maildir) {
    if (!additions.MakeFolder(path)) return "";
    for (const char* part : {"cur", "new", "tmp"}) {
      if (!additions.MakeFolder(path + "\\" + part)) return "";
    }
  } else if (!additions.MakeEmptyFile(path)) {
    return "";
  }
  return additions.MakeFolder(path + ".sbd") ? path + ".sbd" : "";
}

// A name below the new folder that no folder placed before it has.
std::string FreeChildName(std::set<std::string>* taken,
                          const std::string& name) {
  // `taken` holds upper-cased names placed so far in this new, empty folder, so "Work" then "WORK"
  // gives "Work" and "WORK (2)".
  for (int n = 1; n <= kNameTries; ++n) {
    std::string candidate = Numbered(name, n);
    if (taken->insert(AsciiUpper(candidate)).second) return candidate;
  }
  return "";
}

// A new abook-N.sqlite that neither stands in the profile nor is named by
// prefs.js: a book whose file was lost still claims its name, and would
// open the restored file as its own.
std::string FreeBookFile(FileSystem& fs, const std::string& profile,
                         const PrefsJs& prefs) {
  // Tries abook-1.sqlite upward. Since RestoreItems enters each new book in `prefs` before the
  // next call, two books in one restore get distinct names.
  for (int n = 1; n <= kNameTries; ++n) {
    const std::string name = "abook-" + std::to_string(n) + ".sqlite";
    bool named = false;
    for (const AddressBook& book : AddressBooks(prefs)) {
      named = named || EqualsIgnoreAsciiCase(book.filename, name);
    }
    std::string path = Inside(profile, name);
    if (!named && fs.Stat(path) == PathKind::kNone) return path;
  }
  return "";
}

// Only the failure and its path are set; the remaining fields keep their defaults.
ItemsOutcome Failed(ItemsFailure failure, const std::string& path = "") {
  ItemsOutcome outcome;
  outcome.failure = failure;
  outcome.path = path;
  return outcome;
}

// Moves the extracted folders below the new folder of Local Folders.
ItemsOutcome PlaceFolders(FileSystem& fs, Additions& additions,
                          const std::string& staging, const std::string& local,
                          const std::vector<ArchiveItem>& folders, bool maildir,
                          const std::string& label) {
  // Windows drops blanks and dots from the end of a name, which would part
  // the folder from its ".sbd" (a translation, or an archive without a day).
  std::string base = label;
  // E.g. a label "Restored ." becomes "Restored".
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) {
    base.pop_back();
  }
  // Gives "Restored", or "Restored (2)" and so on, when the bare name is already used by a data
  // file, .msf index or .sbd folder.
  const std::string name = FreeFolderName(fs, local, base);
  if (name.empty()) return Failed(ItemsFailure::kNotPlaced, local);
  const std::string container = local + "\\" + name;
  const std::string inside = MakeContainer(additions, container, maildir);
  if (inside.empty()) return Failed(ItemsFailure::kNotPlaced, container);
  std::set<std::string> taken;
  for (const ArchiveItem& folder : folders) {
    const std::string child = FreeChildName(&taken, NameOf(folder.path));
    const std::string to = Inside(inside, child);
    if (child.empty()) return Failed(ItemsFailure::kNotPlaced, to);
    const std::string from = staging + "\\" + folder.path;
    // Each of a folder's data, .msf index and .sbd subfolders is moved only if the archive item
    // has it, and each move is recorded for undo.
    if (folder.has_data && !additions.Move(from, to)) {
      return Failed(ItemsFailure::kNotPlaced, to);
    }
    if (folder.has_index && !additions.Move(from + ".msf", to + ".msf")) {
      return Failed(ItemsFailure::kNotPlaced, to + ".msf");
    }
    if (folder.has_subfolders && !additions.Move(from + ".sbd", to + ".sbd")) {
      return Failed(ItemsFailure::kNotPlaced, to + ".sbd");
    }
  }
  // On success only the new folder's name is set; the caller adds the archiver outcome.
  ItemsOutcome placed;
  placed.folder = name;
  return placed;
}

}  // namespace

std::string ArchiveDay(const std::string& archive,
                       const std::vector<ArchiveEntry>& listing) {
  const std::string name = NameOf(archive);
  // "..._yyyymmdd.7z", or a fresh archive's "..._yyyymmdd.new-N.7z"; a
  // differential archive's own day stands before its full archive's.
  const size_t mark = name.rfind(kDifferentialMark);
  // With the differential mark, the day after it is taken, not the full archive's day that an
  // earlier underscore may precede.
  const size_t underscore =
      mark != std::string::npos ? mark : name.rfind('_');
  // At least eight characters must follow the found position for substr to yield eight.
  if (underscore != std::string::npos && name.size() >= underscore + 9) {
    const std::string digits = name.substr(underscore + 1, 8);
    if (AllDigits(digits) && IsCalendarDate(digits)) return Dashed(digits);
  }
  // Fallback: the latest first ten characters of an entry's modification time, compared as
  // strings; empty for an empty listing.
  std::string newest;
  for (const ArchiveEntry& entry : listing) {
    const std::string day = entry.modified.substr(0, 10);
    if (day.size() == 10 && day > newest) newest = day;
  }
  return newest;
}

std::string LiveProfileOf(const ArchiveProfile& profile,
                          const std::string& thunderbird) {
  // A profile kept elsewhere is resolved through PlaceOf; any other is relative to the Thunderbird
  // folder, and an empty place gives an empty path.
  if (profile.elsewhere) return PlaceOf(profile.place, thunderbird);
  return profile.place.empty() ? "" : thunderbird + "\\" + profile.place;
}

std::string FreeFolderName(FileSystem& fs, const std::string& folder,
                           const std::string& base) {
  for (int n = 1; n <= kNameTries; ++n) {
    std::string name = Numbered(base, n);
    const std::string path = Inside(folder, name);
    // A name is free only if its data, .msf index and .sbd folder are all absent, as each belongs
    // to the same mail folder.
    if (fs.Stat(path) == PathKind::kNone &&
        fs.Stat(path + ".msf") == PathKind::kNone &&
        fs.Stat(path + ".sbd") == PathKind::kNone) {
      return name;
    }
  }
  return "";
}

namespace {

// Runs 7-Zip to its end; its output, when piped, is collected.
ArchiverOutcome RunArchiver(Launcher& launcher, const std::string& parameters,
                            const std::optional<std::string>& password,
                            std::string* output) {
  std::unique_ptr<Program> archiver = StartArchiver(
      launcher, parameters,
      password ? std::optional<std::string>(PasswordInput(*password))
               : std::nullopt,
      output != nullptr);
  // Output is read to its end before waiting, so 7-Zip does not stall on a full pipe; without an
  // output string nothing is piped.
  if (archiver && output != nullptr) {
    std::string line;
    while (archiver->ReadOutputLine(&line)) {
      *output += line;
      *output += '\n';
    }
  }
  if (archiver) archiver->WaitForExit();
  return ArchiverResult(archiver.get());
}

}  // namespace

ArchiveReading ReadArchive(Platform& p, const std::string& archive,
                           const std::optional<std::string>& password,
                           const std::string& temp) {
  ArchiveReading reading;
  std::string output;
  reading.archiver =
      RunArchiver(p.launcher, ListingParameters(archive), password, &output);
  // The same exit code that RestoreItems reports as password protection marks the archive as
  // wanting a password.
  reading.password_wanted = reading.archiver.exit_known &&
                            reading.archiver.exit_code == kArchiverStopped;
  if (!reading.succeeded()) return reading;
  reading.listing = ReadArchiveListing(output);
  reading.day = ArchiveDay(archive, reading.listing);
  // One temporary folder path serves both the record and the texts; it is removed after each use,
  // so it can be made again.
  const std::string folder =
      FreePath(p.fs, WithTrailingSeparator(temp) + "qv-items-");
  const bool recorded = std::any_of(
      reading.listing.begin(), reading.listing.end(),
      [](const ArchiveEntry& e) { return e.path == kRecordName; });
  if (recorded) {
    if (folder.empty() || !p.fs.MakeFolder(folder)) {
      // Replaces the listing run's outcome, so this reading does not carry the listing's run.
      reading.archiver = ArchiverOutcome();
      return reading;
    }
    reading.archiver = RunArchiver(
        p.launcher,
        ExtractParameters(folder, archive, password.has_value(), {kRecordName}),
        password, nullptr);
    const std::optional<ArchiveRecord> record =
        ReadRecordFile(p.fs, Inside(folder, kRecordName));
    // Removed before the outcome is checked, so no temporary folder is left on failure.
    p.fs.RemoveTree(folder);
    if (!reading.succeeded()) return reading;
    // A missing or unreadable record leaves the archive treated as a full one.
    if (record && record->differential) {
      reading.base_size = record->base_size;
      // FindBaseArchive fills reading.base, and its result is checked through succeeded() right
      // after.
      reading.base_lookup =
          FindBaseArchive(p.fs, archive, *record, &reading.base);
      if (!reading.succeeded()) return reading;
      std::string base_output;
      const ArchiverOutcome listed = RunArchiver(
          p.launcher, ListingParameters(reading.base), password, &base_output);
      if (!listed.succeeded()) {
        reading.base_unreadable = true;
        reading.archiver = listed;
        return reading;
      }
      // The base listing lies below and the differential archive's listing over it, so a
      // differential part hides the base's.
      reading.listing = OverlaidListing(ReadArchiveListing(base_output),
                                        reading.listing, kElsewhereFolderName);
    }
  }
  const std::vector<std::string> texts = TextsToRead(reading.listing);
  ArchiveTexts read;
  if (!texts.empty()) {
    if (folder.empty() || !p.fs.MakeFolder(folder)) {
      reading.archiver = ArchiverOutcome();
      return reading;
    }
    ItemsChoice source;
    source.archive = archive;
    source.base = reading.base;
    source.password = password;
    // Extract draws a differential archive's texts from its base first, then from the archive
    // itself.
    reading.archiver = Extract(p.launcher, folder, source, texts, nullptr);
    for (const std::string& path : texts) {
      std::string bytes;
      // A text that could not be read is skipped rather than failing the reading.
      if (!ReadWhole(p.fs, Inside(folder, path), &bytes)) continue;
      // Each prefs.js is keyed by its parent folder, keeping every profile's settings apart; any
      // other text than the elsewhere index is taken as profiles.ini.
      if (NameOf(path) == kPrefsJsName) {
        read.prefs[ParentOf(path)] = bytes;
      } else if (EqualsIgnoreAsciiCase(NameOf(path), kElsewhereIndexName)) {
        read.elsewhere_index = bytes;
      } else {
        read.profiles_ini = bytes;
      }
    }
    p.fs.RemoveTree(folder);
    if (!reading.succeeded()) return reading;
  }
  reading.profiles = ArchiveItems(reading.listing, read);
  return reading;
}

ItemsOutcome RestoreItems(Platform& p, StringTable& strings,
                          const ItemsChoice& choice,
                          const std::function<void(Program&)>& watch) {
  // The live profile must be a folder before anything is extracted.
  if (p.fs.Stat(choice.profile) != PathKind::kFolder) {
    return Failed(ItemsFailure::kNoProfile, choice.profile);
  }
  const std::string prefs_path = choice.profile + "\\" + kPrefsJsName;
  std::string prefs_bytes;
  // The bytes serve both to find Local Folders and to restore prefs.js on undo.
  if (!ReadWhole(p.fs, prefs_path, &prefs_bytes)) {
    return Failed(ItemsFailure::kNoPrefs, prefs_path);
  }
  PrefsJs prefs = ReadPrefsJs(prefs_bytes);
  const std::vector<ArchiveItem> folders = OuterFolders(choice.folders);
  const MailServer local = LocalFoldersServer(prefs, NameOf(choice.profile));
  const std::string local_folder = choice.profile + "\\" + local.directory;
  // Local Folders is required only when folders are chosen; restoring only address books needs
  // none.
  if (!folders.empty()) {
    if (local.key.empty() || p.fs.Stat(local_folder) != PathKind::kFolder) {
      return Failed(ItemsFailure::kNoLocalFolders, local_folder);
    }
    // A folder of the other format is refused before any extraction.
    if (AnyOfFormat(folders, !local.maildir)) {
      return Failed(ItemsFailure::kOtherFormat, local_folder);
    }
  }
  std::vector<std::string> parts;
  for (const ArchiveItem& folder : folders) {
    for (const std::string& part : FolderParts(folder)) parts.push_back(part);
  }
  for (const ArchiveItem& book : choice.books) parts.push_back(book.path);
  // Nothing chosen gives a default outcome, and no staging folder is made.
  if (parts.empty()) return {};

  // Beside the profile, so that every move into it is a rename on one volume.
  const std::string staging = FreePath(p.fs, choice.profile + ".items-");
  if (staging.empty() || !p.fs.MakeFolder(staging)) {
    return Failed(ItemsFailure::kNoStaging, choice.profile);
  }
  ItemsOutcome outcome;
  {
    // Scoped to this block, so the undo runs before the staging folder is removed.
    Additions additions(p.fs, prefs_path);
    outcome.archiver = Extract(p.launcher, staging, choice, parts, watch);
    const ArchiverOutcome& run = outcome.archiver;
    std::string missing;
    // Checked after extraction, since a part missing from the archive does not fail 7-Zip; the
    // first missing part is reported.
    for (const std::string& part : parts) {
      if (missing.empty() &&
          p.fs.Stat(Inside(staging, part)) == PathKind::kNone) {
        missing = part;
      }
    }
    // Checked in order: not started, then password exit code, then any other failure, then a
    // missing part.
    if (!run.started) {
      outcome.failure = ItemsFailure::kArchiverNotStarted;
    } else if (run.exit_known && run.exit_code == kArchiverStopped) {
      outcome.failure = ItemsFailure::kPasswordProtected;
    } else if (!run.succeeded()) {
      outcome.failure = ItemsFailure::kArchiverFailed;
    } else if (!missing.empty()) {
      outcome.failure = ItemsFailure::kNotInArchive;
      outcome.path = missing;
    }
    if (outcome.succeeded() && !folders.empty()) {
      ItemsOutcome placed = PlaceFolders(
          p.fs, additions, staging, local_folder, folders, local.maildir,
          strings.Format("RestoreMsgs", "RestoredFolder", choice.day));
      // PlaceFolders returns a fresh outcome, so the archiver result is carried over.
      placed.archiver = outcome.archiver;
      outcome = placed;
    }
    std::string lines;
    // Any CRLF in prefs.js makes every added line end with CRLF.
    const std::string line_end =
        prefs_bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    // Stops at the first failure; nothing is tried once a folder failed to place.
    for (const ArchiveItem& book : choice.books) {
      if (!outcome.succeeded()) break;
      const std::string file = FreeBookFile(p.fs, choice.profile, prefs);
      if (file.empty() || !additions.Move(staging + "\\" + book.path, file)) {
        outcome.failure = ItemsFailure::kNotPlaced;
        outcome.path = file.empty() ? choice.profile : file;
        break;
      }
      const std::string key = FreeAddressBookKey(prefs);
      const std::string name =
          strings.Format("RestoreMsgs", "RestoredBook", book.label, choice.day);
      // Entered into `prefs` before the next book, so the next FreeBookFile call sees this file as
      // named.
      prefs["ldap_2.servers." + key + ".filename"] = NameOf(file);
      lines += AddressBookLines(key, name, NameOf(file), line_end);
      outcome.books.push_back(name);
    }
    if (outcome.succeeded() && !lines.empty()) {
      // The lines start on a line of their own.
      const bool ended = prefs_bytes.empty() || prefs_bytes.back() == '\n';
      if (!additions.AppendPrefs(prefs_bytes,
                                 (ended ? "" : line_end) + lines)) {
        outcome.failure = ItemsFailure::kPrefsNotWritten;
        outcome.path = prefs_path;
      }
    }
    // Keep is called only when folders, books and prefs.js all succeeded; otherwise the destructor
    // takes back everything.
    if (outcome.succeeded()) additions.Keep();
  }
  // Removed on success and failure alike, after the Additions undo has run.
  p.fs.RemoveTree(staging);
  return outcome;
}

}  // namespace qv
