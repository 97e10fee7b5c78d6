#include "jobs/interactive_jobs.h"

namespace qv {

// Being built: the interactive backup and the restore.
void RunBackup(AppState&, Gui&) {}
void RunRestore(AppState&, Gui&) {}

}  // namespace qv
