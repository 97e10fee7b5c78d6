/*
 * Tests the restore job end to end on the fake platform that JobWorld provides. RestoreWorld seeds
 * an old profile and an archive, and hooks the launcher so that a start of "7z.exe" writes
 * `archive_files_` below the folder named by its -o switch. Each test drives WindowRestore, then
 * compares the boxes, the log, the status history, the launcher starts and the tree below the
 * profile with `before_`. The journal tests stop the fake file system after a set number of
 * changes, then call FinishInterruptedRestore and expect the profile to be either all old or all
 * new. EncryptedRestoreWorld adds password checks to the same extraction hook.
 */
#include "jobs/restore.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "jobs/encryption.h"
#include "jobs/job_world_test.h"
#include "jobs/restore_journal.h"

namespace qv {
namespace {

// ---------------------------------------------------------------------------
// The restore.

struct RestoreWorld : JobWorld {
  // Seeds Roaming, an old profile with profiles.ini and one mail file, and the archive file; the
  // open dialog answers with that archive unless a test replaces `file_answers`.
  RestoreWorld() {
    fake_.fs.AddFolder(kRoaming);
    fake_.fs.AddFolder(kProfile);
    fake_.fs.AddFile(std::string(kProfile) + "\\profiles.ini", "old ini");
    fake_.fs.AddFolder(std::string(kProfile) + "\\Profiles");
    fake_.fs.AddFile(std::string(kProfile) + "\\Profiles\\a\\Inbox",
                     "old mail");
    fake_.fs.AddFile(archive_, "7z archive");
    gui_.file_answers = {archive_};
    // The stand-in archiver extracts `archive_files_` below its -o folder.
    fake_.launcher.on_start = [this](const RecordedStart& start) {
      if (start.file != "7z.exe") return;
      // Cuts the output folder out of the command line, from just past "-o" up to " -y ". Example:
      // `x -o"C:\R\T.restore-1" -y ...` gives `"C:\R\T.restore-1"`, and the next line strips the
      // quotes to C:\R\T.restore-1.
      const size_t from = start.parameters.find("-o") + 2;
      std::string out =
          start.parameters.substr(from, start.parameters.find(" -y ") - from);
      if (!out.empty() && out[0] == '"') out = out.substr(1, out.size() - 2);
      for (const auto& [path, content] : archive_files_) {
        const std::string full = out + "\\" + path;
        // Adds every folder between `out` and the file. The search starts past `out` and its
        // separator, so for out\Thunderbird\Profiles\b\Inbox it adds out\Thunderbird,
        // out\Thunderbird\Profiles and out\Thunderbird\Profiles\b, but not `out` itself.
        for (size_t s = out.size() + 1;
             (s = full.find('\\', s)) != std::string::npos; ++s) {
          fake_.fs.AddFolder(full.substr(0, s));
        }
        fake_.fs.AddFile(full, content);
      }
    };
    // Snapshot taken after seeding and before any restore; every failure case must leave the
    // profile equal to it.
    before_ = Tree(kProfile);
  }
  /// Every node below `root`: relative key -> content, "<folder>" for one.
  std::map<std::string, std::string> Tree(const std::string& root) const {
    // The trailing backslash keeps the root itself and any sibling that only shares its prefix
    // (such as "...Thunderbird.replaced-1") out of the map. The keys come back in the fake's own
    // form, which the expectations show upper-cased.
    const std::string key = fake_.fs.Key(root) + "\\";
    std::map<std::string, std::string> out;
    for (const auto& [k, node] : fake_.fs.nodes_) {
      if (k.rfind(key, 0) == 0) {
        out[k.substr(key.size())] = node.folder ? "<folder>" : node.content;
      }
    }
    return out;
  }
  /// The names directly in the restore destination.
  std::set<std::string> InRoaming() const {
    std::set<std::string> names;
    for (const auto& [path, content] : Tree(kRoaming)) {
      // Keeps only the first path component, so "THUNDERBIRD\PROFILES.INI" and "THUNDERBIRD" both
      // count as "THUNDERBIRD"; this is how tests see leftover staging folders or a journal beside
      // the profile.
      names.insert(path.substr(0, path.find('\\')));
    }
    return names;
  }
  const std::string archive_ = kArchive;
  // A single top-level Thunderbird folder, as the restore requires. The empty file checks that a
  // zero-length file arrives as well, and the folder "b" replaces the old "a" so that any mix of
  // old and new shows.
  std::map<std::string, std::string> archive_files_ = {
      {"Thunderbird\\profiles.ini", "new ini"},
      {"Thunderbird\\Profiles\\b\\Inbox", "new mail"},
      {"Thunderbird\\Profiles\\b\\empty", ""}};
  std::map<std::string, std::string> before_;
};

// Lets TEST_F bodies use the RestoreWorld members directly; tests that need several worlds build
// them with TEST instead.
class RestoreJobTest : public ::testing::Test, public RestoreWorld {};

// One table row per way through the job. Each row builds its own world, so state from an earlier
// row cannot leak into a later one.
TEST(RestoreJob, EveryRowOfThePathTable) {
  const std::string quest =
      "Restore: Are you sure you wish to restore from a backup?";
  const std::string warning =
      "Warning: This will overwrite your current Thunderbird Data. Are you "
      "sure you wish to continue?\n\nD:\\Backups\\x.7z";
  const std::string cancelled =
      "Cancelled: Your restore request has been cancelled.";
  struct Case {
    const char* path;
    bool client_running;
    std::deque<BoxAnswer> answers;
    std::string chosen;
    std::vector<std::string> boxes;
    std::string log;
    std::vector<std::string> status;
    bool restored;
  } cases[] = {
      {"client running",
       true,
       {},
       kArchive,
       {"Error: Thunderbird must be closed before restoring data."},
       "Restore failed, Thunderbird was not closed.",
       {},
       false},
      {"no to the first question",
       false,
       {BoxAnswer::kNo},
       kArchive,
       {quest, cancelled},
       "",
       {},
       false},
      {"dialog cancelled", false, {}, "", {quest}, "", {}, false},
      {"no to the second question",
       false,
       {BoxAnswer::kYes, BoxAnswer::kNo},
       kArchive,
       {quest, warning, cancelled},
       "",
       {},
       false},
      {"carried out",
       false,
       {},
       kArchive,
       {quest, warning, "Success: Restore Completed"},
       "Restore Successful.",
       {"Restoring", "Ready"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    RestoreWorld fresh;
    // Clears the running programs first, so that only the "client running" row sees the mail
    // client's executable.
    fresh.fake_.processes.executables = {};
    if (c.client_running)
      fresh.fake_.processes.executables = {"THUNDERBIRD.exe"};
    fresh.fake_.dialogs.answers = c.answers;
    // An empty chosen path stands for the open dialog being cancelled.
    fresh.gui_.file_answers = {c.chosen};
    fresh.WindowRestore();
    EXPECT_EQ(fresh.Boxes(), c.boxes);
    // An empty expected log means nothing may be written; otherwise the line ends with kStamp.
    EXPECT_EQ(fresh.Log(), c.log.empty() ? "" : c.log + kStamp);
    EXPECT_EQ(fresh.gui_.status_history, c.status);
    EXPECT_EQ(fresh.fake_.launcher.starts.size(), c.restored ? 1u : 0u);
    // Whatever the outcome, nothing of the restore may be left in Roaming: no staging folder, no
    // set-aside profile and no journal.
    EXPECT_EQ(fresh.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
    if (c.restored) {
      // The old Profiles\a is gone entirely, so the old profile was replaced rather than merged
      // with the new one.
      EXPECT_EQ(fresh.Tree(kProfile), (std::map<std::string, std::string>{
                                          {"PROFILES.INI", "new ini"},
                                          {"PROFILES", "<folder>"},
                                          {"PROFILES\\B", "<folder>"},
                                          {"PROFILES\\B\\INBOX", "new mail"},
                                          {"PROFILES\\B\\EMPTY", ""}}));
    } else {
      EXPECT_EQ(fresh.Tree(kProfile), fresh.before_);
    }
  }
}

// Yes to the first question and No to the warning gives three boxes: the question, the warning and
// the cancellation notice.
TEST_F(RestoreJobTest, AsksWithTheRightIconsAndOffersOnlySevenZipArchives) {
  fake_.dialogs.answers = {BoxAnswer::kYes, BoxAnswer::kNo};
  gui_.file_answers = {archive_};
  WindowRestore();
  ASSERT_EQ(fake_.dialogs.boxes.size(), 3u);
  EXPECT_EQ(fake_.dialogs.boxes[0].icon, BoxIcon::kQuestion);
  EXPECT_EQ(fake_.dialogs.boxes[0].buttons, BoxButtons::kYesNo);
  EXPECT_EQ(fake_.dialogs.boxes[1].icon, BoxIcon::kWarning);
  // The question that replaces the profile names the archive, and Enter
  // alone answers No.
  EXPECT_EQ(fake_.dialogs.boxes[1].buttons, BoxButtons::kYesNoDefaultNo);
  EXPECT_TRUE(fake_.dialogs.boxes[1].text.ends_with("\n\n" + archive_));
  EXPECT_EQ(fake_.dialogs.boxes[2].icon, BoxIcon::kInformation);
  ASSERT_EQ(gui_.dialog_calls.size(), 1u);
  const auto& dialog = gui_.dialog_calls[0];
  EXPECT_EQ(dialog.kind, "open");
  EXPECT_EQ(dialog.title, "Select backup to restore:");
  EXPECT_EQ(dialog.folder, "D:\\Backups\\");
  EXPECT_EQ(dialog.filter, "7-Zip (*.7z)");
  EXPECT_EQ(dialog.pattern, "*.7z");

  // Without a Backup folder (a new computer) it starts in the documents.
  app_.run.settings.bkupdir.clear();
  fake_.env.documents = "E:\\Moved\\Docs";
  WindowRestore();
  ASSERT_EQ(gui_.dialog_calls.size(), 2u);
  EXPECT_EQ(gui_.dialog_calls[1].folder, "E:\\Moved\\Docs");
}

TEST_F(RestoreJobTest, ExtractsBesideTheProfileShowingItsProgress) {
  // A user folder with a blank in it forces the -o path to be quoted on the command line below.
  fake_.env.vars["USERPROFILE"] = "C:\\Users\\John Smith";
  fake_.fs.AddFolder("C:\\Users\\John Smith\\AppData\\Roaming");
  gui_.file_answers = {"D:\\My Backups\\x.7z"};
  fake_.fs.AddFile("D:\\My Backups\\x.7z", "7z archive");
  // The archiver stays running for 100 polls and prints progress pieces, so the timer events are
  // seen while the extraction is still under way; the close request is answered with a box before
  // the end event arrives.
  fake_.launcher.scripts["7z.exe"].running_polls = 100;
  fake_.launcher.scripts["7z.exe"].output_pieces = {"  0M Scan\r", " 37% 3"};
  gui_.events = {MakeEvent(EventKind::kTimer), MakeEvent(EventKind::kTimer),
                 MakeEvent(EventKind::kClose),
                 MakeEvent(EventKind::kProgramEnded)};
  WindowRestore();
  ASSERT_EQ(fake_.launcher.starts.size(), 1u);
  const RecordedStart& start = fake_.launcher.starts[0];
  EXPECT_EQ(start.file, "7z.exe");
  // The staging folder is the profile path plus ".restore-1", so it sits on the profile's own
  // volume, and -bsp1 sends progress to the output that is read.
  EXPECT_EQ(start.parameters,
            "x -o\"C:\\Users\\John Smith\\AppData\\Roaming\\Thunderbird."
            "restore-1\" -y -bso0 -bsp1 \"D:\\My Backups\\x.7z\"");
  EXPECT_EQ(start.folder, "");
  EXPECT_TRUE(start.options.hidden);
  EXPECT_FALSE(start.options.wait);
  EXPECT_TRUE(start.options.keep_handle);
  EXPECT_TRUE(start.options.read_output);
  EXPECT_TRUE(start.options.empty_input);
  // Every event was taken by the wait; the close request was answered.
  EXPECT_TRUE(gui_.events.empty());
  EXPECT_EQ(gui_.dry_waits, 0);
  // Two timer ticks give "Restoring." and then "Restoring 37%" from the last progress piece;
  // "Ready" follows when the job ends.
  EXPECT_EQ(gui_.status_history,
            (std::vector<std::string>{"Restoring", "Restoring.",
                                      "Restoring 37%", "Ready"}));
  ASSERT_GE(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[Boxes().size() - 2].rfind(
                "Quillvault: A backup or restore is running", 0),
            0u);
  EXPECT_EQ(Boxes().back(), "Success: Restore Completed");
  EXPECT_EQ(
      fake_.fs.Content("C:\\Users\\John Smith\\AppData\\Roaming\\Thunderbird\\"
                       "profiles.ini"),
      "new ini");
}

TEST_F(RestoreJobTest, MissingProfileFolderIsSimplyRestored) {
  // With no old profile there is nothing to set aside, so the restore still completes and leaves
  // only the new profile in Roaming.
  fake_.fs.RemoveTree(kProfile);
  ASSERT_TRUE(Tree(kProfile).empty());
  WindowRestore();
  EXPECT_EQ(Boxes().back(), "Success: Restore Completed");
  EXPECT_EQ(fake_.fs.Content(std::string(kProfile) + "\\Profiles\\b\\Inbox"),
            "new mail");
  EXPECT_EQ(InRoaming(), std::set<std::string>{"THUNDERBIRD"});
}

// The platform refuses both the swap and the renaming back: the old profile
// is kept whole under its other name, and the box and the log say where,
// never that nothing changed.
TEST(RestoreJob, ProfileThatCannotBePutBackIsKeptAndNamed) {
  RestoreWorld t;
  // Refuses the second and third rename attempts. The case table of
  // EachFailureLeavesTheProfileAsItWas shows these to be the swap of the staged folder into place
  // and the move of the set-aside profile back.
  t.fake_.fs.refused_renames = {2, 3};
  t.WindowRestore();
  const std::string aside = std::string(kProfile) + ".replaced-1";
  EXPECT_EQ(t.Tree(aside), t.before_);
  // The journal stays, so that the next start can put the profile back.
  EXPECT_EQ(t.InRoaming(),
            (std::set<std::string>{"THUNDERBIRD.REPLACED-1",
                                   "THUNDERBIRD.RESTORE-JOURNAL"}));
  const std::string reason =
      "Your Thunderbird data could not be put back and is now in \"" + aside +
      "\". Rename that folder to \"" + kProfile +
      "\" before you start Thunderbird.";
  EXPECT_EQ(t.Boxes().back(), "Error: " + reason);
  EXPECT_EQ(t.Log(), "Restore failed: " + reason + kStamp);

  // The platform lets go again: the next start puts the profile back.
  t.fake_.fs.refused_renames.clear();
  const RecoveryOutcome next =
      FinishInterruptedRestore(t.fake_.platform, t.app_.strings, kProfile);
  EXPECT_EQ(next.what, Recovery::kRolledBack);
  EXPECT_EQ(t.Tree(kProfile), t.before_);
  EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
}

// A power cut after any change a restore makes: the next start leaves the
// profile either as it was or as the archive holds it, and nothing of the
// restore beside it.
TEST(RestoreJournal, ACutAfterAnyStepEndsAllOldOrAllNew) {
  RestoreWorld full;
  full.WindowRestore();
  ASSERT_EQ(full.Boxes().back(), "Success: Restore Completed");
  const auto restored = full.Tree(kProfile);
  // The number of changes a full restore makes to the fake file system; each value below it is a
  // cut point in the loop.
  const int steps = full.fake_.fs.changes;
  int old_ones = 0;
  int new_ones = 0;
  for (int cut = 0; cut < steps; ++cut) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " changes");
    RestoreWorld t;
    // The fresh world stops taking changes after `cut` of them, as if the power were cut. It is
    // reset to -1 before recovery so that the recovery itself runs uncut.
    t.fake_.fs.changes_until_cut = cut;
    t.WindowRestore();
    t.fake_.fs.changes_until_cut = -1;
    FinishInterruptedRestore(t.fake_.platform, t.app_.strings, kProfile);
    const auto tree = t.Tree(kProfile);
    EXPECT_TRUE(tree == t.before_ || tree == restored);
    old_ones += tree == t.before_ ? 1 : 0;
    new_ones += tree == restored ? 1 : 0;
    EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
  }
  // The cuts fell before and after the moment the new profile was in.
  EXPECT_GT(old_ones, 0);
  EXPECT_GT(new_ones, 0);
}

// What a cut-off run left beside the profile without a journal goes at the
// next start; a running restore's folders and a journal it holds stay.
TEST(RestoreJournal, LeftoversGoButARunningRestoreIsLeftAlone) {
  RestoreWorld t;
  const std::string profile = kProfile;
  // Leftovers of two cut-off runs that no journal names: a staging folder and a set-aside profile,
  // which are both expected to go.
  AddTree(t.fake_.fs, profile + ".restore-3\\Thunderbird\\prefs.js", "x");
  AddTree(t.fake_.fs, profile + ".replaced-2\\Profiles\\a\\Inbox", "old");
  AddTree(t.fake_.fs, profile + ".restore-4\\Thunderbird\\prefs.js", "y");
  // Holding the in-use file open marks .restore-4 as a running restore's folder, so the recovery
  // must keep it.
  std::unique_ptr<File> running = t.fake_.fs.Open(
      profile + ".restore-4\\" + kRestoreInUse, OpenMode::kCreateAlways);
  // A file whose name only resembles the restore's names; the recovery must keep it.
  t.fake_.fs.AddFile(profile + ".restore-notes", "a folder of the user's");
  const RecoveryOutcome outcome =
      FinishInterruptedRestore(t.fake_.platform, t.app_.strings, kProfile);
  // No journal existed, so the outcome is kNothing even though leftovers were removed.
  EXPECT_EQ(outcome.what, Recovery::kNothing);
  EXPECT_EQ(t.InRoaming(),
            (std::set<std::string>{"THUNDERBIRD", "THUNDERBIRD.RESTORE-4",
                                   "THUNDERBIRD.RESTORE-NOTES"}));
  EXPECT_NE(t.Log().find("removed: \"" + profile + ".replaced-2\""),
            std::string::npos)
      << t.Log();

  // A journal whose restore still runs is not finished by anyone else.
  RestoreJournal journal;
  // A journal for a swap in progress: the profile is already set aside as .replaced-1 (the rename
  // below), and `in_use` points at the file that the running restore still holds.
  journal.places = {{profile, profile + ".restore-4\\Thunderbird",
                     profile + ".replaced-1"}};
  journal.in_use = profile + ".restore-4\\" + kRestoreInUse;
  ASSERT_TRUE(t.fake_.fs.Rename(profile, profile + ".replaced-1"));
  ASSERT_TRUE(WriteJournal(t.fake_.fs, profile + kJournalSuffix, journal));
  EXPECT_EQ(
      FinishInterruptedRestore(t.fake_.platform, t.app_.strings, kProfile).what,
      Recovery::kRunning);
  // The recovery refuses to touch a journal whose in-use file is held, so the profile stays
  // missing.
  EXPECT_EQ(t.fake_.fs.Stat(profile), PathKind::kNone);
  // Once it is gone, its profile comes back.
  running.reset();
  const RecoveryOutcome back =
      FinishInterruptedRestore(t.fake_.platform, t.app_.strings, kProfile);
  EXPECT_EQ(back.what, Recovery::kRolledBack);
  EXPECT_NE(back.notice.find("was undone"), std::string::npos) << back.notice;
  EXPECT_EQ(t.Tree(kProfile), t.before_);
  EXPECT_EQ(t.InRoaming(), (std::set<std::string>{"THUNDERBIRD",
                                                  "THUNDERBIRD.RESTORE-NOTES"}));
}

// The journal reads back what was written; anything else is no journal.
TEST(RestoreJournal, TextReadsBackAndForeignTextIsRefused) {
  // Fills every field, including a place without an old folder (empty `aside`) and a non-ASCII
  // path, so that the round trip covers tabs, empty fields and UTF-8.
  RestoreJournal journal;
  journal.placed = true;
  journal.places = {{"C:\\R\\Thunderbird", "C:\\R\\Thunderbird.restore-1\\T",
                     "C:\\R\\Thunderbird.replaced-1"},
                    {"E:\\Почта\\новый", "E:\\Почта\\новый.restore-1\\x", ""}};
  journal.scratch = {"C:\\R\\Thunderbird.restore-1"};
  journal.made = {"E:\\Почта"};
  journal.in_use = "C:\\R\\Thunderbird.restore-1\\in-use";
  RestoreJournal read;
  ASSERT_TRUE(ReadJournal(JournalText(journal), &read));
  // Comparing the texts checks every field at once, since JournalText writes them all.
  EXPECT_EQ(JournalText(read), JournalText(journal));
  EXPECT_TRUE(read.placed);
  EXPECT_EQ(read.places[1].aside, "");
  // Rejected in turn: an empty text, foreign ini text, a valid journal with an unknown "delete"
  // line, and a header with a place but no "placed" line.
  for (const std::string& text :
       {std::string(""), std::string("[General]\r\nPath=x\r\n"),
        JournalText(journal) + "delete\tC:\\\r\n",
        std::string("; Quillvault restore journal\r\nplace\tC:\\a\tC:\\b\t\r\n")}) {
    EXPECT_FALSE(ReadJournal(text, &read)) << text;
  }
}

// Each row breaks one step. `renames` counts the rename attempts: 0 when it fails before the swap,
// 1 when setting the old profile aside is refused, and 3 when the swap is refused (aside, refused
// swap, back again).
TEST(RestoreJob, EachFailureLeavesTheProfileAsItWas) {
  const std::string archive = "\"D:\\Backups\\x.7z\"";
  const std::string profile = std::string("\"") + kProfile + "\"";
  struct Case {
    const char* name;
    std::function<void(RestoreWorld&)> arrange;
    std::string reason;
    size_t renames;
  } cases[] = {
      {"exit code 2 after a partial extraction",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].exit_code = 2;
       },
       "7-Zip ended with exit code 2 while extracting " + archive + ".", 0},
      {"exit code 1 (warnings)",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].exit_code = 1;
       },
       "7-Zip ended with exit code 1 while extracting " + archive + ".", 0},
      // 7-Zip asks for the password of an encrypted archive; its input is
      // empty, so it stops at once with 255 instead of waiting for ever.
      {"protected by a password",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].exit_code = 255;
       },
       "The archive " + archive + " is protected by a password.", 0},
      {"archiver cannot start",
       [](RestoreWorld& t) {
         t.fake_.launcher.scripts["7z.exe"].start_fails = true;
       },
       "7-Zip could not be started to extract " + archive + ".", 0},
      {"archive of some other folder",
       [](RestoreWorld& t) {
         t.archive_files_ = {{"Documents\\letter.txt", "x"},
                             {"Thunderbird.txt", "x"}};
       },
       "The archive " + archive +
           " does not hold a Thunderbird folder at its top level.",
       0},
      {"first rename refused",
       [](RestoreWorld& t) { t.fake_.fs.refused_renames = {1}; },
       "The folder " + profile + " could not be replaced.", 1},
      {"second rename refused",
       [](RestoreWorld& t) { t.fake_.fs.refused_renames = {2}; },
       "The folder " + profile + " could not be replaced.", 3},
      {"staging folder cannot be made",
       [](RestoreWorld& t) { t.fake_.fs.unwritable_folders = {kRoaming}; },
       "The folder " + profile + " could not be replaced.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreWorld t;
    c.arrange(t);
    t.WindowRestore();
    for (const RecordedStart& start : t.fake_.launcher.starts) {
      // Every archiver start gets empty input, so a password question ends the run with 255
      // instead of waiting for ever.
      EXPECT_TRUE(start.options.empty_input);
    }
    EXPECT_EQ(t.Tree(kProfile), t.before_);
    EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
    EXPECT_EQ(t.fake_.fs.renames.size(), c.renames);
    EXPECT_EQ(
        t.Boxes().back(),
        "Error: " + c.reason + " Your Thunderbird data has not been changed.");
    EXPECT_EQ(t.fake_.dialogs.boxes.back().icon, BoxIcon::kError);
    EXPECT_EQ(t.Log(), "Restore failed, Thunderbird data not changed: " +
                           c.reason + kStamp);
    // A failure shows no progress beyond the first status and returns to "Ready".
    EXPECT_EQ(
        t.gui_.status_history,
        (std::vector<std::string>{"Restoring", "Ready"}));
  }
}

// Another program holds a profile file, from the start or from a moment
// during the extraction (the mail client started again meanwhile). Windows
// refuses to rename the profile then; Wine renames it, and the open of its
// files finds the held one. Either way it is named where the user knows it
// and the profile stays.
TEST(RestoreJob, HeldProfileFileStopsTheRestoreWithNothingChanged) {
  const std::string inbox = std::string(kProfile) + "\\Profiles\\a\\Inbox";
  // Four runs: Windows or Wine rename behaviour, each with the file held from the start or from
  // the moment the archiver starts.
  for (const bool wine : {false, true}) {
    for (const bool during_extraction : {false, true}) {
      SCOPED_TRACE(std::string(wine ? "Wine" : "Windows") +
                   (during_extraction ? ", held from the extraction on"
                                      : ", held from the start"));
      RestoreWorld t;
      t.fake_.fs.renames_move_open_files = wine;
      std::unique_ptr<File> held;
      if (during_extraction) {
        // Copies the current hook before replacing it; the new lambda calls that copy, so it
        // extracts after opening the file instead of calling itself.
        const auto extract = t.fake_.launcher.on_start;
        t.fake_.launcher.on_start = [&, extract](const RecordedStart& start) {
          held = t.fake_.fs.Open(inbox, OpenMode::kReadShareRead);
          extract(start);
        };
      } else {
        held = t.fake_.fs.Open(inbox, OpenMode::kReadShareRead);
      }
      t.WindowRestore();
      // Checks that the hold was really taken, then releases it so that the tree comparison sees
      // the profile without the lock.
      ASSERT_NE(held, nullptr);
      held.reset();
      EXPECT_EQ(t.Tree(kProfile), t.before_);
      EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
      // The hold's own words say why the file was refused.
      const std::string reason = "The file \"" + inbox +
                                 "\" cannot be replaced: " +
                                 FakeFileSystem::kInUseReason;
      EXPECT_EQ(t.Boxes().back(),
                "Error: " + reason +
                    " Your Thunderbird data has not been changed.");
      EXPECT_EQ(t.Log(), "Restore failed, Thunderbird data not changed: " +
                             reason + kStamp);
    }
  }
}

// A file this user may not delete is not one another program holds: the
// box and the log give the system's own words for the refusal.
TEST(RestoreJob, RefusedFileIsNamedWithTheSystemsReason) {
  const std::string inbox = std::string(kProfile) + "\\Profiles\\a\\Inbox";
  // The hold opens the files once the old profile is renamed aside.
  const std::string aside =
      std::string(kProfile) + ".replaced-1\\Profiles\\a\\Inbox";
  RestoreWorld t;
  // The lock is on the path of the set-aside copy, which only exists after the rename; the message
  // is still expected to name the file under the profile's own path.
  t.fake_.fs.locked.insert(aside);
  t.fake_.fs.refusal_reasons[aside] = "Access is denied.";
  t.WindowRestore();
  // Lifts the lock before the tree comparison, which would otherwise see the file as held.
  t.fake_.fs.locked.clear();
  EXPECT_EQ(t.Tree(kProfile), t.before_);
  const std::string reason =
      "The file \"" + inbox + "\" cannot be replaced: Access is denied.";
  EXPECT_EQ(t.Log(),
            "Restore failed, Thunderbird data not changed: " + reason + kStamp);
  EXPECT_EQ(t.Boxes().back(),
            "Error: " + reason + " Your Thunderbird data has not been changed.");
}

// The old profile's files are opened only once it is renamed aside, after
// the extraction, and deleted through those handles once the new one is in.
TEST_F(RestoreJobTest, OldProfileIsCheckedAsideAndDeletedThroughItsHold) {
  // Checks the order of the recorded operations: extract, rename aside, hold the old files, rename
  // the staged folder in, then delete through the held handles.
  const std::string aside = std::string(kProfile) + ".replaced-1";
  WindowRestore();
  EXPECT_EQ(Boxes().back(), "Success: Restore Completed");
  EXPECT_EQ(InRoaming(), std::set<std::string>{"THUNDERBIRD"});
  EXPECT_EQ(fake_.fs.Content(std::string(kProfile) + "\\Profiles\\b\\Inbox"),
            "new mail");
  EXPECT_LT(IndexOf("start 7z.exe"),
            IndexOf(std::string("rename ") + kProfile + " -> " + aside));
  EXPECT_LT(IndexOf(std::string("rename ") + kProfile + " -> " + aside),
            IndexOf("hold " + aside));
  const std::string staged = std::string("rename ") + kProfile + ".restore-1";
  EXPECT_LT(IndexOf("hold " + aside), IndexOf(staged));
  EXPECT_LT(IndexOf(staged), IndexOf("delete-held " + aside));
}

TEST(RestoreParameters, QuoteEachPathThatHoldsABlank) {
  // Only a path containing a blank is quoted; the -o path and the archive path are decided
  // separately.
  EXPECT_EQ(RestoreParameters("C:\\U\\x\\T.restore-1", "D:\\B\\x.7z"),
            "x -oC:\\U\\x\\T.restore-1 -y -bso0 -bsp1 D:\\B\\x.7z");
  EXPECT_EQ(RestoreParameters("C:\\U\\x y\\T.restore-1", "D:\\B\\x.7z"),
            "x -o\"C:\\U\\x y\\T.restore-1\" -y -bso0 -bsp1 D:\\B\\x.7z");
  EXPECT_EQ(RestoreParameters("C:\\U\\x\\T.restore-1", "D:\\My B\\x.7z"),
            "x -oC:\\U\\x\\T.restore-1 -y -bso0 -bsp1 \"D:\\My B\\x.7z\"");
}


// A restore replaces the whole Profile folder, so an archive or a Backup
// folder inside it would be deleted with the old profile: refused before
// anything is extracted.
TEST(RestoreJob, NothingInsideTheProfileIsEverDeleted) {
  // Two ways a restore would delete something the user keeps: the chosen archive lies inside the
  // profile, or the Backup folder does.
  const std::string inside = std::string(kProfile) + "\\Backups\\";
  const struct {
    const char* name;
    std::string archive;
    std::string folder;
    std::string named;
  } cases[] = {
      {"archive inside the profile", inside + "x.7z", "D:\\Backups\\",
       inside + "x.7z"},
      {"Backup folder inside the profile", kArchive, inside, inside},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RestoreWorld t;
    t.fake_.fs.AddFile(c.archive, "7z archive");
    t.gui_.file_answers = {c.archive};
    t.app_.run.settings.bkupdir = c.folder;
    const std::map<std::string, std::string> before = t.Tree(kProfile);
    // The job must fail before any archiver start or rename, with the profile untouched.
    EXPECT_EQ(t.WindowRestore().end, JobEnd::kFailed);
    EXPECT_TRUE(t.fake_.launcher.starts.empty());
    EXPECT_TRUE(t.fake_.fs.renames.empty());
    EXPECT_EQ(t.Tree(kProfile), before);
    const std::string reason = "A restore would delete \"" + c.named + "\"";
    EXPECT_EQ(t.Boxes().back().find("Error: " + reason), 0u)
        << t.Boxes().back();
    EXPECT_NE(t.Log().find(reason), std::string::npos) << t.Log();
  }
}

// ---------------------------------------------------------------------------
// Encrypted archives.

// The stand-in 7-Zip of an archive encrypted with `archive_password_`, as
// the genuine one answers: no password given stops at its question (255),
// a wrong one ends with 2, the right one extracts.
struct EncryptedRestoreWorld : RestoreWorld {
  EncryptedRestoreWorld() {
    // Captures the previous hook by init-capture before it is replaced, and sets the exit code
    // before the fake run so that the launcher reports it. No input means the archiver stopped at
    // its question; a damaged archive always ends with 2, even with the right password.
    fake_.launcher.on_start = [this, extract = fake_.launcher.on_start](
                                  const RecordedStart& start) {
      FakeProgramScript& script = fake_.launcher.scripts["7z.exe"];
      if (damaged_) {
        script.exit_code = 2;
      } else if (!start.options.input) {
        script.exit_code = kArchiverStopped;
      } else if (*start.options.input != PasswordInput(archive_password_)) {
        script.exit_code = 2;
      } else {
        script.exit_code = 0;
        extract(start);
      }
    };
  }
  void Store(const std::string& password) {
    // ASSERT_TRUE is allowed here because the helper returns void.
    ASSERT_TRUE(StorePassword(app_, password));
  }
  std::string archive_password_ = "archive password";
  bool damaged_ = false;
};

// The stored password is tried first. After a 2, a run without input tells damage (2 again) from a
// wrong password (stopped at the question); only the latter leads to one question, whose answer is
// then tried.
TEST(EncryptedRestore, StoredPasswordFirstThenOneQuestion) {
  const std::string protected_reason =
      "Error: The archive \"D:\\Backups\\x.7z\" is protected by a "
      "password. Your Thunderbird data has not been changed.";
  const std::string wrong_reason =
      "Error: The password is wrong: the archive \"D:\\Backups\\x.7z\" "
      "could not be opened with it. Your Thunderbird data has not been "
      "changed.";
  struct Case {
    const char* name;
    const char* stored;                        // "" for none
    std::vector<std::optional<std::string>> typed;  // the dialog's answers
    bool damaged;
    // The archiver's inputs in order: "-" for none.
    std::vector<std::string> inputs;
    size_t questions;
    std::string box;  // empty: restored
  } cases[] = {
      {"stored password fits", "archive password", {}, false,
       {"archive password\n"}, 0, ""},
      {"none stored, the typed one fits", "", {"archive password"}, false,
       {"-", "archive password\n"}, 1, ""},
      {"stored one is another, the typed one fits", "older password",
       {"archive password"}, false,
       {"older password\n", "-", "archive password\n"}, 1, ""},
      {"typed one is wrong", "", {"guess one"}, false,
       {"-", "guess one\n"}, 1, wrong_reason},
      {"question cancelled", "older password", {std::nullopt}, false,
       {"older password\n", "-"}, 1, protected_reason},
      // 7-Zip's 2 after a password may also be damage: a run without one
      // tells, and a damaged archive is never taken for a wrong password.
      {"damaged archive", "older password", {}, true,
       {"older password\n", "-"}, 0,
       "Error: 7-Zip ended with exit code 2 while extracting "
       "\"D:\\Backups\\x.7z\". Your Thunderbird data has not been "
       "changed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EncryptedRestoreWorld t;
    // An empty `stored` string means no password is stored.
    if (*c.stored != '\0') t.Store(c.stored);
    t.damaged_ = c.damaged;
    for (const auto& answer : c.typed) {
      if (answer) {
        t.gui_.password_answers.push_back(PasswordEntry{*answer, ""});
      } else {
        t.gui_.password_answers.push_back(std::nullopt);
      }
    }
    t.WindowRestore();
    std::vector<std::string> inputs;
    for (const RecordedStart& start : t.fake_.launcher.starts) {
      inputs.push_back(start.options.input.value_or("-"));
      // A password never appears on the command line, and -sccUTF-8 is passed exactly when one is
      // piped to the archiver's input.
      EXPECT_EQ(start.parameters.find("password"), std::string::npos);
      EXPECT_EQ(start.parameters.find("-sccUTF-8") != std::string::npos,
                start.options.input.has_value());
    }
    EXPECT_EQ(inputs, c.inputs);
    EXPECT_EQ(t.gui_.password_prompts.size(), c.questions);
    for (const PasswordPrompt& prompt : t.gui_.password_prompts) {
      EXPECT_TRUE(prompt.confirm_label.empty());  // one field
    }
    // Neither a typed nor a stored password may reach the log.
    for (const auto& answer : c.typed) {
      if (answer) {
        EXPECT_EQ(t.Log().find(*answer), std::string::npos);
      }
    }
    if (*c.stored != '\0') {
      EXPECT_EQ(t.Log().find(c.stored), std::string::npos);
    }
    if (c.box.empty()) {
      EXPECT_EQ(t.Boxes().back(), "Success: Restore Completed");
      EXPECT_EQ(t.fake_.fs.Content(std::string(kProfile) + "\\profiles.ini"),
                "new ini");
    } else {
      EXPECT_EQ(t.Boxes().back(), c.box);
      EXPECT_EQ(t.Tree(kProfile), t.before_);
      EXPECT_EQ(t.InRoaming(), std::set<std::string>{"THUNDERBIRD"});
    }
  }
}

}  // namespace
}  // namespace qv
