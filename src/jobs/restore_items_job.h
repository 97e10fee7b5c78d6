// The job that brings single mail folders and address books back from an
// archive the user picks, started from the window.
#pragma once

#include <string>
#include <vector>

#include "jobs/archive_items.h"
#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

namespace qv {

/// What a line of the tree dialog stands for.
struct ItemRow {
  size_t profile = 0;  // index into the reading's profiles
  /// The account, folder or book; null for the profile's own line and the
  /// heading of its address books.
  const ArchiveItem* item = nullptr;
  bool books_heading = false;
};

/// The lines of the tree dialog for `profiles`: each profile, its accounts
/// with their folders and sizes, then its address books under a heading.
/// `rows` gets what each line stands for.
std::vector<TreeRow> ItemTreeRows(StringTable& strings,
                                  const std::vector<ArchiveProfile>& profiles,
                                  std::vector<ItemRow>* rows);

/// A size as the tree shows it: "512 B", "12 KB", "3.4 MB", "1.2 GB".
std::string SizeText(uint64_t bytes);

/// With Thunderbird closed: the user picks an archive (its password asked
/// when the stored one does not open it) and ticks folders and books in
/// the tree of its items; they come back beside today's data. A ticked
/// account brings all its folders, a ticked heading all the books.
JobOutcome RunRestoreItems(AppState& app, const RestoreRequest& request,
                           JobHost& host);

}  // namespace qv
