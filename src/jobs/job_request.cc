/*
 * Copies the user's choices out of Settings into the requests that a backup or a restore reads, so
 * a job never reads Settings itself; the caller supplies the profile folder and the restart check.
 */
#include "jobs/job_request.h"

#include <utility>

namespace qv {

BackupRequest BackupRequestFor(const Settings& settings, std::string profile,
                               std::function<bool()> restart_client) {
  BackupRequest request;
  request.folder = settings.bkupdir;
  request.level = settings.compression;
  request.keep = settings.keep_backups;
  request.full_every = settings.full_every;
  // Only the stored value 1 turns encryption on; any other value leaves it off.
  request.encrypt = settings.encrypt == 1;
  request.sealed_password = settings.password_dpapi;
  request.profile = std::move(profile);
  request.restart_client = std::move(restart_client);
  return request;
}

RestoreRequest RestoreRequestFor(const Settings& settings) {
  RestoreRequest request;
  request.backup_folder = settings.bkupdir;
  request.sealed_password = settings.password_dpapi;
  return request;
}

}  // namespace qv
