/*
 * Turns an archive listing into the per-profile tree of mail accounts, mail folders and address
 * books that a user can restore one item at a time. Folders indexes the listing once by
 * upper-cased path and by parent, so every lookup ignores ASCII case. TextsToRead names the small
 * files a caller must read from the archive first, and ArchiveItems takes the listing together
 * with those texts as ArchiveTexts. ProfileTops decides which folders count as profiles for both
 * calls. FolderParts turns a chosen mail folder back into the archive paths to extract.
 */
#include "jobs/archive_items.h"

#include <algorithm>
#include <set>

#include "base/text.h"
#include "jobs/paths.h"
#include "jobs/prefs_js.h"
#include "jobs/profile_list.h"

namespace qv {

namespace {

constexpr char kPrefsJs[] = "prefs.js";
constexpr char kProfilesIni[] = "profiles.ini";

// Compares only the last end.size() characters, letter case aside; the size check keeps substr
// from starting before the text.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         EqualsIgnoreAsciiCase(text.substr(text.size() - end.size()), end);
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() &&
         EqualsIgnoreAsciiCase(text.substr(0, start.size()), start);
}

// Files Thunderbird keeps beside its mail folders that are no folder.
bool IsMailFolderFile(std::string_view name) {
  // A name ending in any of these, letter case aside, is not taken as an mbox file: "Inbox.msf"
  // and "x.json" are skipped, while "Inbox" and "Sent" count.
  static constexpr std::string_view kOthers[] = {
      ".msf",    ".dat", ".json", ".html", ".htm",    ".rdf",
      ".sqlite", ".toc", ".snm",  ".txt",  ".log",    ".js",
      ".bak",    ".tmp", ".lock", ".ini",  ".mozmsgs"};
  for (std::string_view other : kOthers) {
    if (EndsWithNoCase(name, other)) return false;
  }
  return true;
}

// The listing by folder: the entries directly inside each path.
class Folders {
 public:
  // Both maps hold pointers into listing, so the listing must outlive this object. Keys are
  // AsciiUpper'd, so spellings that differ only in case share one key; a duplicate path overwrites
  // the earlier one in by_path_, but both stay in by_parent_.
  explicit Folders(const std::vector<ArchiveEntry>& listing) {
    for (const ArchiveEntry& entry : listing) {
      by_parent_[AsciiUpper(ParentOf(entry.path))].push_back(&entry);
      by_path_[AsciiUpper(entry.path)] = &entry;
    }
  }
  const std::vector<const ArchiveEntry*>& In(const std::string& folder) const {
    // Returned by reference for a folder with no entries, so callers get an empty list instead of
    // a dangling reference.
    static const std::vector<const ArchiveEntry*> kNone;
    const auto it = by_parent_.find(AsciiUpper(folder));
    return it == by_parent_.end() ? kNone : it->second;
  }
  const ArchiveEntry* At(const std::string& path) const {
    const auto it = by_path_.find(AsciiUpper(path));
    return it == by_path_.end() ? nullptr : it->second;
  }
  // Adds file sizes through every level below folder; a subfolder contributes the sum of its own
  // files, not its listed size.
  uint64_t FilesSize(const std::string& folder) const {
    uint64_t size = 0;
    for (const ArchiveEntry* entry : In(folder)) {
      size += entry->folder ? FilesSize(entry->path) : entry->size;
    }
    return size;
  }

 private:
  std::map<std::string, std::vector<const ArchiveEntry*>> by_parent_;
  std::map<std::string, const ArchiveEntry*> by_path_;
};

// A folder counts as maildir when its cur or new subfolder is listed; tmp alone is not enough.
bool IsMaildirFolder(const Folders& folders, const std::string& path) {
  return folders.At(path + "\\cur") != nullptr ||
         folders.At(path + "\\new") != nullptr;
}

// Returns the mail folders directly inside folder, each with its subfolders as children. They come
// in order of the upper-cased name because std::map sorts its keys.
std::vector<ArchiveItem> MailFolders(const Folders& folders,
                                     const std::string& folder) {
  // One item per name: X, X.msf and X.sbd are the parts of one folder.
  std::map<std::string, ArchiveItem> by_name;
  // The first part seen fixes the spelling of label and path: if "INBOX.sbd" is listed before
  // "Inbox", the item is labelled "INBOX" and its path ends in "\INBOX".
  auto item = [&](const std::string& name) -> ArchiveItem& {
    ArchiveItem& it = by_name[AsciiUpper(name)];
    if (it.label.empty()) {
      it.label = name;
      it.path = folder + "\\" + name;
    }
    return it;
  };
  for (const ArchiveEntry* entry : folders.In(folder)) {
    const std::string name = NameOf(entry->path);
    // A folder is checked for the .sbd ending before it is checked for maildir. A folder that is
    // neither, and a file with an excluded ending, adds nothing.
    if (entry->folder && EndsWithNoCase(name, ".sbd")) {
      // Strips the four characters of ".sbd", so "Inbox.sbd" marks the item "Inbox" as having
      // subfolders.
      item(name.substr(0, name.size() - 4)).has_subfolders = true;
    } else if (entry->folder && IsMaildirFolder(folders, entry->path)) {
      ArchiveItem& it = item(name);
      it.has_data = true;
      it.maildir = true;
      // The size of a maildir counts every file below it, in cur, new and tmp alike.
      it.size = folders.FilesSize(entry->path);
    } else if (!entry->folder && EndsWithNoCase(name, ".msf")) {
      item(name.substr(0, name.size() - 4)).has_index = true;
    } else if (!entry->folder && IsMailFolderFile(name)) {
      ArchiveItem& it = item(name);
      it.has_data = true;
      it.size = entry->size;
    }
  }
  std::vector<ArchiveItem> items;
  for (auto& [key, it] : by_name) {
    // An index alone is a folder without messages kept here (an IMAP
    // folder not kept offline): nothing to bring back.
    if (!it.has_data && !it.has_subfolders) continue;
    // The recursion goes into the .sbd folder, not into the item's own path: "Mail\Local
    // Folders\Inbox" is followed by "Mail\Local Folders\Inbox.sbd".
    if (it.has_subfolders) it.children = MailFolders(folders, it.path + ".sbd");
    // A .sbd that holds no usable folder, with no data of its own beside it, leaves nothing to
    // restore, so the item is dropped.
    if (!it.has_data && it.children.empty()) continue;
    items.push_back(std::move(it));
  }
  return items;
}

// Paths in profiles.ini use forward slashes, while archive paths use backslashes.
std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The name profiles.ini gives the profile at `place`.
std::string ListedName(const std::vector<ListedProfile>& list,
                       const std::string& place, bool elsewhere) {
  // The first matching listed profile wins, and an entry without a name never matches.
  for (const ListedProfile& listed : list) {
    if (listed.name.empty()) continue;
    const std::string path = Backslashed(listed.path);
    // For an absolute entry of a profile kept elsewhere, both sides go through NormalPath before
    // comparing. Otherwise the entry's relative flag must agree with whether place is relative,
    // and the strings must be equal apart from ASCII case: relative "Profiles/x" matches place
    // "Profiles\x".
    const bool same =
        elsewhere && !listed.relative
            ? EqualsIgnoreAsciiCase(NormalPath(path), NormalPath(place))
            : listed.relative == !IsAbsolutePath(place) &&
                  EqualsIgnoreAsciiCase(path, place);
    if (same) return listed.name;
  }
  return "";
}

std::vector<ArchiveItem> BookItems(const Folders& folders,
                                   const std::string& top,
                                   const PrefsJs& prefs) {
  std::vector<ArchiveItem> books;
  std::set<std::string> named;
  // Records each book's upper-cased path so that the scan of the profile folder below does not add
  // the same file a second time.
  auto add = [&](const std::string& label, const ArchiveEntry& entry) {
    ArchiveItem book;
    book.kind = ItemKind::kAddressBook;
    book.label = label;
    book.path = entry.path;
    book.size = entry.size;
    book.has_data = true;
    books.push_back(book);
    named.insert(AsciiUpper(entry.path));
  };
  for (const AddressBook& listed : AddressBooks(prefs)) {
    const ArchiveEntry* entry = folders.At(top + "\\" + listed.filename);
    // A book named in prefs.js whose file is missing, or is a folder, is left out.
    if (entry != nullptr && !entry->folder) add(listed.description, *entry);
  }
  // A book file prefs.js does not name is still the user's.
  for (const ArchiveEntry* entry : folders.In(top)) {
    const std::string name = NameOf(entry->path);
    // Only files directly in the profile folder are scanned. Names such as "abook-1.sqlite" or
    // "history.sqlite", letter case aside, count, and each is labelled by its file name.
    if (!entry->folder && !named.contains(AsciiUpper(entry->path)) &&
        EndsWithNoCase(name, ".sqlite") &&
        (StartsWithNoCase(name, "abook") ||
         EqualsIgnoreAsciiCase(name, "history.sqlite"))) {
      add(name, *entry);
    }
  }
  return books;
}

}  // namespace

std::vector<std::string> ProfileTops(const std::vector<ArchiveEntry>& listing) {
  std::vector<std::string> tops;
  const std::string thunderbird = std::string(kProfileFolderName) + "\\";
  const std::string elsewhere = std::string(kElsewhereFolderName) + "\\";
  for (const ArchiveEntry& entry : listing) {
    if (entry.folder || !EqualsIgnoreAsciiCase(NameOf(entry.path), kPrefsJs)) {
      continue;
    }
    const std::string top = ParentOf(entry.path);
    // The trailing backslash in the prefix means that a prefs.js directly in the Thunderbird
    // folder is not a profile; any deeper folder is.
    const bool inside = StartsWithNoCase(top, thunderbird);
    // Profiles-elsewhere\N holds each profile at its top.
    const bool outside = StartsWithNoCase(top, elsewhere) &&
                         AllDigits(top.substr(elsewhere.size())) &&
                         top.size() > elsewhere.size();
    // outside needs a non-empty, all-digit rest after the prefix, so only a numbered folder
    // directly inside the elsewhere folder counts: "\2" but not "\2\sub". Tops follow listing
    // order.
    if (inside || outside) tops.push_back(top);
  }
  return tops;
}

// Starts from every candidate path and keeps only those the listing holds an entry for, so a
// caller never asks for a file the archive lacks.
std::vector<std::string> TextsToRead(const std::vector<ArchiveEntry>& listing) {
  std::vector<std::string> paths = {
      std::string(kProfileFolderName) + "\\" + kProfilesIni,
      std::string(kElsewhereFolderName) + "\\" + kElsewhereIndexName};
  for (const std::string& top : ProfileTops(listing)) {
    paths.push_back(top + "\\" + kPrefsJs);
  }
  const Folders folders(listing);
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [&](const std::string& path) {
                               return folders.At(path) == nullptr;
                             }),
              paths.end());
  return paths;
}

std::vector<ArchiveProfile> ArchiveItems(
    const std::vector<ArchiveEntry>& listing, const ArchiveTexts& texts) {
  const Folders folders(listing);
  const std::vector<ListedProfile> list = ReadProfileList(texts.profiles_ini);
  const std::vector<IndexEntry> index =
      ReadElsewhereIndex(texts.elsewhere_index);
  const std::string thunderbird = std::string(kProfileFolderName) + "\\";
  std::vector<ArchiveProfile> profiles;
  for (const std::string& top : ProfileTops(listing)) {
    ArchiveProfile profile;
    profile.top = top;
    // A top outside the Thunderbird prefix can only be an elsewhere one, because ProfileTops
    // returns no other kind.
    profile.elsewhere = !StartsWithNoCase(top, thunderbird);
    if (profile.elsewhere) {
      // If several index entries carry the same number, the last one wins; with none, place stays
      // empty.
      for (const IndexEntry& entry : index) {
        if (entry.number == NameOf(top)) profile.place = entry.recorded;
      }
    } else {
      // "Thunderbird\Profiles\x" gives the place "Profiles\x".
      profile.place = top.substr(thunderbird.size());
    }
    profile.label = ListedName(list, profile.place, profile.elsewhere);
    if (profile.label.empty()) profile.label = NameOf(top);
    // Looked up by the exact top string, since std::map compares case-sensitively. A missing
    // prefs.js parses as empty text, so the profile gets no servers and books only from the folder
    // scan.
    const auto prefs_text = texts.prefs.find(top);
    const PrefsJs prefs =
        ReadPrefsJs(prefs_text == texts.prefs.end() ? "" : prefs_text->second);
    // A profile kept elsewhere named its absolute folders by its own name.
    const std::string own_name =
        profile.elsewhere ? NameOf(profile.place) : NameOf(top);
    for (const MailServer& server : MailServers(prefs, own_name)) {
      const std::string path = top + "\\" + server.directory;
      const ArchiveEntry* entry = folders.At(path);
      // A server whose directory is missing from the archive, or is listed as a file, gets no
      // account.
      if (entry == nullptr || !entry->folder) continue;
      ArchiveItem account;
      account.kind = ItemKind::kAccount;
      account.label = server.name;
      account.path = path;
      account.maildir = server.maildir;
      account.children = MailFolders(folders, path);
      profile.accounts.push_back(std::move(account));
    }
    profile.books = BookItems(folders, top, prefs);
    profiles.push_back(std::move(profile));
  }
  return profiles;
}

// The parts come in the order data, index, subfolders; a part whose flag is not set is not listed.
std::vector<std::string> FolderParts(const ArchiveItem& folder) {
  std::vector<std::string> parts;
  if (folder.has_data) parts.push_back(folder.path);
  if (folder.has_index) parts.push_back(folder.path + ".msf");
  if (folder.has_subfolders) parts.push_back(folder.path + ".sbd");
  return parts;
}

}  // namespace qv
