// Verification: every archive of this computer and user in the Backup folder
// tested by 7-Zip, so that a damaged one is found before the day it is
// needed. Nothing is ever deleted or renamed by it.
#pragma once

#include "jobs/job_host.h"
#include "jobs/job_request.h"
#include "state/app_state.h"
#include "state/job_outcome.h"

namespace qv {

/// Exit code of a verification that found no archive to test.
inline constexpr int kExitNothingToVerify = 1;

/// Tests the own archives of the request's Backup folder, newest first,
/// with the stored password for those that need one, each named good or
/// damaged in the log; a watched run, and one that found a damaged archive,
/// ends with a box that lists them. The
/// outcome is done only when every archive is good; its reason is the
/// summary either way. A failure's code is the first failed test's.
JobOutcome RunVerify(AppState& app, const RestoreRequest& request,
                     JobHost& host);

}  // namespace qv
