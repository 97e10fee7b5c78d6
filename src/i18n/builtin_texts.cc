// The English texts built into the program. To add a key, add its pair to its
// group; the table sizes itself from this sequence.
#include "i18n/string_table.h"

namespace qv {
namespace {

constexpr TextDefault kBuiltInTexts[] = {
    {"_GROUP_", "MainWindow"},
    {"ButtonCancel", "Cancel"},
    {"WinTitle", "Quillvault"},
    {"FirstTab", "Main"},
    {"TBPath", "Thunderbird Path:"},
    {"BackupLocation", "BackUp Path:"},
    {"BackupClearTip", "Click to clear backup path"},
    {"ButtonCreateBackup", "Backup"},
    {"ButtonSetLocation", "Set Backup Path"},
    {"ButtonOpenLocation", "Open Backup Path"},
    {"ButtonRestore", "Restore"},
    {"StatusBarText", "Ready"},
    // Where the backups stand: %1 when (yyyy-mm-dd hh:mm, with how long ago
    // in brackets for the last backup), %2 the archive and its size, or the
    // failure's reason.
    {"StandingLast", "Last backup: %1, %2"},
    {"StandingFailed", "Warning: the backup of %1 failed. %2"},
    {"StandingScheduledFailed", "Warning: the scheduled backup of %1 failed. %2"},
    {"StandingStale", "Warning: the last backup that succeeded was made %1."},
    {"StandingNone", "Warning: no backup has succeeded yet."},
    {"StandingNext", "Next scheduled backup: %1"},
    {"AgeToday", "today"},
    {"AgeYesterday", "yesterday"},
    {"AgeDays", "%1 days ago"},

    {"_GROUP_", "7-Zip"},
    {"TabText", "7-Zip Settings"},
    {"TextCompress", "Compression:"},
    {"TextNone", "None"},
    {"TextUltra", "Ultra"},
    {"TextKeepBackups", "Keep backups:"},
    {"TextKeepHint", "(0 keeps all)"},
    {"TextFullEvery", "Full backup every"},
    {"TextFullHint", "days (0: every backup is full)"},
    {"CheckEncrypt", "Encrypt backups"},
    {"ButtonSetPassword", "Set password..."},

    {"_GROUP_", "TaskWindow"},
    {"ThirdTab", "Backup Task"},
    {"ButtonCreateTask", "Create Task"},
    {"ButtonDeleteTask", "Remove Task"},
    {"ButtonTaskScheduler", "Open Task Scheduler"},
    {"TaskName", "Quillvault"},
    {"TaskFrame", "Task Settings"},
    {"OptionDaily", "Daily"},
    {"OptionWeekly", "Weekly"},
    {"OptionMonthly", "Monthly"},
    {"TextMonth",
     "Select time, but leave all else blank for 1st of each month"},
    {"ValidTime", "(Valid time is from 00:00 to 23:59)"},
    {"OptionSunday", "Sun"},
    {"OptionMonday", "Mon"},
    {"OptionTuesday", "Tue"},
    {"OptionWednesday", "Wed"},
    {"OptionThursday", "Thu"},
    {"OptionFriday", "Fri"},
    {"OptionSaturday", "Sat"},
    {"OptionFirst", "1st"},
    {"OptionSecond", "2nd"},
    {"OptionThird", "3rd"},
    {"OptionFourth", "4th"},
    {"OptionLast", "Last"},
    {"OptionLastDay", "Last Day"},

    {"_GROUP_", "OptionsWindow"},
    {"FourthTab", "Options"},
    {"CheckClose", "Close to Tray"},
    {"CheckRestartOE", "Restart Thunderbird after backup"},
    {"CheckStartInTray", "Start in System Tray"},
    {"CheckStayOnTop", "Stay on Top"},
    {"TextWarnDays", "Warn after no backup for"},
    {"TextWarnHint", "days (0: never)"},
    {"ButtonDesktopShortcut", "Create Desktop Shortcut"},
    {"ButtonOpenLog", "View Log"},

    {"_GROUP_", "Names"},
    {"LanguageName", "English"},
    {"LanguagePrompt", "Select Language:"},
    {"LanguageInUse", "%1 (in use)"},
    {"LanguageNextStart", "%1 will be used from the next start."},
    {"Language", "Language"},
    {"Hour", "Hour"},
    {"Minute", "Minute"},

    {"_GROUP_", "PopUpMenu"},
    {"RestoreWin", "Restore Window"},
    {"Backup", "Backup Database"},
    {"Restore", "Restore Database"},
    {"RestoreItems", "Restore Items…"},
    {"Verify", "Verify Backups"},
    {"OpenFolder", "Open Backup Folder"},
    {"QuitApp", "Quit"},

    {"_GROUP_", "Messages"},
    {"NoProfile", "No Thunderbird profile in %1 yet: Backup needs one. Restore can bring one back."},
    {"JobRunning", "A backup or restore is running. Click Cancel to stop it, or wait until it has ended; then the window can be closed."},
    {"StatusRestored", "Profile restored from %1"},
    {"StatusItemsRestored", "Items restored from %1"},
    {"StatusSaved", "Backup saved: %1"},
    {"StatusRestore", "Restoring"},
    {"StatusTesting", "Checking backup"},
    {"StatusCopying", "Copying the profile"},
    {"BackupErrorRead",
     "Cannot open backup log. File has been deleted or no backup ran yet."},
    {"CloseError",
     "Thunderbird must be closed before backing up. Close it now?"},
    {"Error", "Error"},
    {"ErrNotClosed", "Thunderbird must be closed before restoring data."},
    {"MsgSuccess", "Backup Completed, Re-starting Thunderbird"},
    {"MsgSuccessBack", "Backup Completed"},
    {"TBPathMsg", "Thunderbird path not found!!!"},
    {"StatusBackup", "Creating backup"},
    {"SuccessMsg", "Success"},
    {"SysTrayTooltip", "Quillvault - Click for Options"},
    {"WindowFailed", "The main window could not be created."},
    // %1 is the Settings file.
    {"SettingsNotSaved",
     "The change could not be saved in \"%1\" and is lost when the program "
     "ends. Please check that the file can be written."},
    {"NoBackupFolder",
     "No backup folder is set. Open Quillvault and choose one with \"Set "
     "Backup Path\"."},
    {"FolderInProfile",
     "The backup folder cannot lie inside the Thunderbird folder \"%1\": "
     "every backup would copy the earlier ones, and a restore would delete "
     "them. Please choose another folder."},
    {"PasswordTitle", "Backup password"},
    {"PasswordPrompt", "Password for the backups (at least 8 characters):"},
    {"PasswordAgain",
     "The stored backup password cannot be read by this user on this "
     "computer. Enter the password for the backups from now on (at least 8 "
     "characters):"},
    {"PasswordConfirm", "Enter the password again:"},
    {"PasswordWarning",
     "Keep this password safe. Nobody can open a backup made with it without "
     "it: a lost password means a lost backup."},
    {"PasswordTooShort", "The password needs at least 8 characters."},
    {"PasswordMismatch",
     "The two entries differ. Please enter the password again."},
    {"PasswordControl",
     "The password cannot hold line breaks or other control characters."},
    {"PasswordNotSaved",
     "The password could not be protected for this user, so it was not saved."},
    {"PasswordOk", "OK"},
    {"PasswordCancel", "Cancel"},

    {"_GROUP_", "Misc"},
    {"AppRunning",
     "Application is already running!!! Please check the system tray!!!"},
    {"DesktopIconText", "Quillvault"},
    {"MsgBackupLocation", "Choose Backup Location:"},
    {"TaskName", "Quillvault"},

    {"_GROUP_", "RestoreMsgs"},
    {"RestoreQuest", "Are you sure you wish to restore from a backup?"},
    {"Restore", "Restore"},
    {"RestoreBkup", "Select backup to restore:"},
    {"Warning", "Warning"},
    {"Warning1",
     "This will overwrite your current Thunderbird Data. Are you sure you "
     "wish to continue?"},
    {"StatusText1", "Please Wait.....restoring data"},
    {"Completed", "Restore Completed"},
    {"Cancelled", "Cancelled"},
    {"Cancelled2", "Your restore request has been cancelled."},
    // A restore that failed: the reason (%1 a path, %2 an exit code), then
    // NotChanged.
    {"ExtractNotStarted", "7-Zip could not be started to extract \"%1\"."},
    {"ExtractFailed", "7-Zip ended with exit code %2 while extracting \"%1\"."},
    {"NoProfileInArchive",
     "The archive \"%1\" does not hold a Thunderbird folder at its top level."},
    {"ProfileInUse", "The file \"%1\" is in use by another program."},
    {"FileRefused", "The file \"%1\" cannot be replaced: %2"},
    {"NotReplaced", "The folder \"%1\" could not be replaced."},
    // A profile kept outside the Thunderbird folder: %1 its folder (with
    // ElsewhereMissing %1 the archive, %2 the folder; with PlaceHoldsKept
    // %2 the archive or the Backup folder).
    {"PlaceNotMade",
     "The folder \"%1\" for a profile from the archive cannot be made. Is "
     "its drive there?"},
    {"ElsewhereMissing",
     R"(The archive "%1" does not hold the profile it lists for "%2".)"},
    {"BaseMissing",
     "The differential backup \"%1\" needs the full backup \"%2\", which "
     "is not there."},
    {"BaseDiffers",
     "\"%1\" is not the full backup that this differential backup was made "
     "from: it should be %2 bytes long."},
    {"BaseDamaged",
     "The full backup \"%1\" that this differential backup needs could not "
     "be read (7-Zip ended with code %2)."},
    {"PlaceHoldsKept",
     "A restore would delete \"%2\", which lies inside the profile folder "
     "\"%1\" that the restore replaces. Move it out of that folder first."},
    {"NotChanged", "Your Thunderbird data has not been changed."},
    // Said alone: %1 is where the data was left, %2 its own place.
    {"LeftAside",
     "Your Thunderbird data could not be put back and is now in \"%1\". "
     "Rename that folder to \"%2\" before you start Thunderbird."},
    {"PasswordProtected", "The archive \"%1\" is protected by a password."},
    {"InsideProfile",
     "A restore would delete \"%1\", which lies inside the Thunderbird "
     "folder that the restore replaces. Move it out of the Thunderbird "
     "folder first."},
    {"PasswordAsk",
     "This backup is protected by a password. Enter its password:"},
    {"WrongPassword",
     "The password is wrong: the archive \"%1\" could not be opened with it."},

    // Single items back: the folder of Local Folders that restored mail
    // folders come back in (%1 the archive's day, yyyy-mm-dd), and a
    // restored address book (%1 its name, %2 the day).
    {"RestoredFolder", "Restored %1"},
    {"RestoredBook", "%1 (restored %2)"},
    // Single items back: the tree dialog (%1 the archive), what came back
    // (%1 the new folder or book), and why nothing did (%1 a path).
    {"ItemsTitle", "Restore items"},
    {"ItemsPrompt", "Tick the mail folders and address books to bring back from \"%1\". They come back beside today's data: nothing is overwritten."},
    {"ItemsOk", "Restore"},
    {"ItemsBooks", "Address books"},
    {"ItemsFolderDone", "The mail folders are back in Local Folders, in the folder \"%1\"."},
    {"ItemsBookDone", "The address book \"%1\" is back."},
    {"ItemsNoProfile", "The profile \"%1\" is not on this computer."},
    {"ItemsNoLocal", "The profile has no Local Folders account to take the mail folders."},
    {"ItemsOtherFormat", "Local Folders keeps its mail in the other format (one file per folder against one file per message), so the chosen folders cannot go there."},
    {"ItemsNotPlaced", "\"%1\" could not be made or moved."},
    {"ItemsNotInArchive", "\"%1\" did not come out of the archive."},
    {"ItemsPrefs", "The address book could not be added to \"%1\"."},

    {"_GROUP_", "LogMessages"},
    {"LogRestoreCancelled", "Restore cancelled by the user; the profile was not changed."},
    {"LogBackupCancelled", "Backup cancelled by the user; nothing was changed in \"%1\"."},
    {"LogNoPath", "No backup path defined."},
    {"LogFailure", "Backup failed, Thunderbird was not closed."},
    {"LogFailure2", "Restore failed, Thunderbird was not closed."},
    // The trailing blank separates the text from the path appended to it.
    {"LogSuccess", "Database backup successfully saved to "},
    {"LogSuccess2", "Restore Successful."},
    {"TaskFail", "Scheduled task not created."},
    {"TaskSucceed", "Scheduled task successfully created."},
    // A failed backup names the archive (%1) and 7-Zip's exit code (%2).
    {"LogBackupFailed",
     "Backup failed, 7-Zip ended with exit code %2 while writing \"%1\"."},
    {"LogArchiverNotStarted",
     "Backup failed, 7-Zip could not be started to write \"%1\"."},
    // Retention: the number removed (%1) and the oldest archive kept (%2).
    {"LogPruned", "Removed %1 old backup(s); the oldest kept is \"%2\"."},
    {"LogPruneFailed", "Could not remove the old backup \"%1\"."},
    // %1 is the reason of the failed restore.
    {"LogRestoreFailed", "Restore failed, Thunderbird data not changed: %1"},
    {"LogRestoreLeftAside", "Restore failed: %1"},
    {"LogFullInstead",
     "The full backup \"%1\" cannot serve as the base of a differential "
     "backup (damaged, or made with another password or compression); a full "
     "backup is made."},
    {"LogSetAside",
     "An unfinished backup of an earlier run was kept as \"%1\"."},
    {"LogSettingsUnread", "The settings file \"%1\" could not be read."},
    {"LogFolderInProfile",
     "Backup refused: the backup folder \"%1\" lies inside the Thunderbird "
     "folder \"%2\"."},
    {"LogProfileEmpty",
     "Backup refused: \"%1\" holds no Thunderbird profile (no profiles.ini)."},
    // Warnings of a backup that goes on: %1 a profile folder profiles.ini
    // lists outside the Thunderbird folder.
    {"LogProfileMissing",
     "The profile folder \"%1\" listed in profiles.ini does not exist; it is "
     "not in the backup."},
    // Verification: %1 an archive's name, %2 7-Zip's exit code; the summary
    // %1 good archives of %2 tested.
    {"LogVerifyGood", "The backup \"%1\" is good."},
    {"LogVerifyDamaged",
     "The backup \"%1\" is damaged: it failed 7-Zip's test (exit code %2)."},
    {"LogVerifyNoPassword",
     "The backup \"%1\" is protected by a password that is not stored here, "
     "so it could not be tested."},
    {"LogVerifyOtherPassword",
     "The backup \"%1\" does not open with the stored password: it was made "
     "with another password, or it is damaged (exit code %2)."},
    {"LogVerifySummary", "Backups verified: %1 of %2 are good."},
    {"LogVerifyNone", "There is no backup of this computer and user in \"%1\" to verify."},
    {"LogVerifyCancelled", "Verification cancelled."},
    // %1 the day's archive.
    {"LogBackupBusy",
     "Backup failed: another backup is writing \"%1\" right now; this one "
     "made nothing."},
    // %1 the Backup folder.
    {"LogFolderUnreachable",
     "Backup failed: the backup folder \"%1\" cannot be reached; its drive "
     "or network share is not there."},
    {"LogFolderUnwritable",
     "Backup failed: nothing can be written to the backup folder \"%1\"."},
    // %1 a link (symbolic link, junction) below a profile folder.
    {"LogLinkLeftOut",
     "The link \"%1\" is not in the backup: links are not followed."},
    {"LogProfileOverlaps",
     "The profile folder \"%1\" listed in profiles.ini holds the Thunderbird "
     "folder or the backup folder; it is not backed up on its own."},
    {"LogTestFailed",
     "Backup failed, the new archive for \"%1\" did not pass 7-Zip's test "
     "(exit code %2); the earlier backup of the day is kept."},
    {"LogReplaceFailed",
     "Backup failed, the new archive could not take the place of \"%1\"; the "
     "earlier backup of the day is kept."},
    {"LogNoPassword",
     "Backup failed, encryption is on but no backup password is set; no "
     "backup was made."},
    {"LogPasswordUnusable",
     "Backup failed, the stored backup password cannot be read by this user "
     "on this computer (it was saved by another user or computer, or it is "
     "damaged); no backup was made. Set the password again in Quillvault."},
    // The snapshot of a backup: a leftover removed (%1 its folder); why the
    // backup reads the profile itself instead (%1 MB needed, %2 MB free; or
    // %1 the path that could not be copied); one that stays (%1).
    {"LogSnapshotStale",
     "A snapshot left by an earlier backup was removed: \"%1\"."},
    {"LogSnapshotNoRoom",
     "The backup reads the Thunderbird folder directly, so Thunderbird stays "
     "closed until it ends: a snapshot needs %1 MB of free space, and its "
     "drive has %2 MB."},
    {"LogSnapshotFailed",
     "The backup reads the Thunderbird folder directly, so Thunderbird stays "
     "closed until it ends: the snapshot could not be made, \"%1\" could not "
     "be copied."},
    {"LogSnapshotLeft",
     "The snapshot \"%1\" could not be removed; the next backup removes it."},

    // A restore cut off half-way, finished by the next start (%1 its
    // journal); a folder kept out of the way (%1 where it was, %2 its new
    // name); a leftover removed (%1).
    {"LogRestoreFinished",
     "A restore cut off before it ended was finished: the profile from the "
     "archive is in place and the old one is deleted (\"%1\")."},
    {"LogRestoreUndone",
     "A restore cut off before it ended was undone: Thunderbird has its "
     "profile as it was before the restore (\"%1\")."},
    {"LogRestoreNotFinished",
     "A restore cut off before it ended could not be finished yet; the next "
     "start tries again (\"%1\")."},
    {"LogRestoreKept",
     "The folder \"%1\" stood where the old profile goes back; it is kept as "
     "\"%2\"."},
    {"LogRestoreLeftover",
     "A folder left by an earlier restore was removed: \"%1\"."},
    {"LogJournalUnreadable",
     "The journal of an earlier restore \"%1\" cannot be read; the folders "
     "beside the profile were left as they are."},

    // Single items back: %1 the archive, %2 what came back; %1 the reason.
    {"LogItemsRestored", "Items restored from \"%1\": %2"},
    {"LogItemsFailed", "Restoring items failed: %1"},
    {"_END_", ""},
};

}  // namespace

std::span<const TextDefault> BuiltInTexts() { return kBuiltInTexts; }

}  // namespace qv
