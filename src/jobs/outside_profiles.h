// Profiles that profiles.ini lists outside the Thunderbird folder: the backup
// adds each to the same archive under Profiles-elsewhere\<n> with an index of
// where it came from, and the restore puts each back at its place together
// with the Thunderbird folder, all of them or none.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "jobs/archive_name.h"
#include "jobs/archiver.h"
#include "jobs/folder_swap.h"
#include "jobs/profile_list.h"
#include "platform/ports.h"
#include "state/app_state.h"

namespace qv {

/// Top folders of an outside profile that are left out of the archive:
/// Thunderbird rebuilds them, they hold nothing of the user's, and for a
/// profile in the usual place Thunderbird keeps them outside the roaming
/// folder anyway, so no archive has held them.
inline constexpr const char* kLeftOutCaches[] = {"cache2", "startupCache"};

/// The archiver runs (their parameters) that add `folder` (absolute) to the archive `archive` in the
/// Backup folder as `name` (a path below the archive's top such as
/// "Profiles-elsewhere\2"), with the backup's level and password switches.
/// The archiver stores the folder under its own name, which is then
/// renamed; when its own name is one of `taken` (top names the archive
/// already holds, compared as the platform compares names), that top folder
/// is renamed aside for the while, so the two never mix. The caches and
/// `links` (paths relative to `folder`) are left out.
std::vector<std::string> AddFolderCalls(TextServices& text,
                                         const BackupInputs& in,
                                         const std::string& archive,
                                         const std::string& folder,
                                         const std::string& name,
                                         const std::vector<std::string>& taken,
                                         const std::vector<std::string>& links = {});

/// The profiles outside the Thunderbird folder that a backup adds, from the
/// profiles.ini and installs.ini of `in.profile`: those that exist, not holding the Backup
/// folder or the Thunderbird folder. Writes a warning line to the log for
/// each listed folder that is missing or left out.
std::vector<ProfilePlace> ProfilesToAdd(AppState& app, const BackupInputs& in);

/// How often the password is given to a run that changes an existing
/// encrypted archive: 7-Zip asks once to open it and once more for what it
/// writes; a rename reads only the first.
inline constexpr int kPasswordLinesToUpdate = 2;

/// After the Thunderbird folder is in the fresh archive `archive`: adds each
/// of `places` as Profiles-elsewhere\<n> and then the index, through `run`,
/// which runs one call to its end, giving the password (if any)
/// kPasswordLinesToUpdate times. `links` holds, per place, the links below
/// it to leave out. The index is written into a folder beside
/// the archive that is removed again. Returns the first run that did not
/// succeed, or a success; with no places nothing runs.
ArchiverOutcome AddOutsideProfiles(
    AppState& app, const BackupInputs& in, const std::string& archive,
    const std::vector<ProfilePlace>& places,
    const std::vector<std::vector<std::string>>& links,
    const std::function<ArchiverOutcome(const std::string& parameters)>& run);

/// Extracts only the item `only` of the archive into `staging`.
using ExtractOne = std::function<ArchiverOutcome(const std::string& staging,
                                                 const std::string& only)>;

/// The swap of a restore: `staging` holds the extracted archive, `profile`
/// is the Thunderbird folder to replace. The profiles the archive's index
/// lists are each extracted beside their place (on its volume) and checked
/// first; a place whose folders cannot be made fails the restore before
/// anything changes. Then each place takes its new folder, the old one
/// renamed aside and refused when another program holds one of its files;
/// a failure on the way renames every one back. `keep` are paths a restore
/// must never delete (the archive, the Backup folder). Folders of the
/// attempt are removed.
RestoreOutcome PlaceRestoredProfiles(Platform& p, const std::string& profile,
                                     const std::string& staging,
                                     const std::vector<std::string>& keep,
                                     const ExtractOne& extract);

}  // namespace qv
