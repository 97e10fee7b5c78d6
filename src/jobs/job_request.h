// What a job reads of the user's choices, taken once by whoever starts it:
// the window from the choices it holds, a scheduled run from the Settings
// file. A job reads no setting by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "settings/settings.h"

namespace qv {

struct BackupRequest {
  std::string folder;  // BkUpDir as the user set it; empty when none is
  int64_t level = 0;
  int64_t keep = 0;  // KeepBackups; below 1 keeps every archive
  /// FullEvery: days a full archive serves differential ones; below 1 makes
  /// every archive a full one.
  int64_t full_every = 0;
  bool encrypt = false;
  /// The password as the platform protected it for the user (base64);
  /// empty when none was stored.
  std::string sealed_password;
  /// The Profile folder, no trailing separator.
  std::string profile;
  /// ReopenTB as it stands when asked: a backup asks once the profile has
  /// been read, so that a choice changed while 7-Zip ran still counts.
  std::function<bool()> restart_client;

  bool RestartClient() const { return restart_client && restart_client(); }
};

struct RestoreRequest {
  /// The Backup folder, which a restore must never delete; empty when none
  /// is set.
  std::string backup_folder;
  /// The stored backup password (base64 of its protected form), tried on
  /// an encrypted archive whether or not encryption is on now.
  std::string sealed_password;
};

/// The request of a backup of `profile` with the choices of `settings`.
BackupRequest BackupRequestFor(const Settings& settings, std::string profile,
                               std::function<bool()> restart_client);
RestoreRequest RestoreRequestFor(const Settings& settings);

}  // namespace qv
