#include "jobs/archiver.h"

#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace qv {

std::string PasswordInput(const std::string& password) {
  return password + "\n";
}

std::string ArchiveArgument(const std::string& folder,
                            const std::string& name) {
  // 7-Zip splits its command line at blanks outside quotes. A blank in the
  // archive name (a user name such as "John Smith") needs the whole path in
  // quotes; a blank in the Backup folder alone keeps the folder-only form.
  return HasBlank(name) ? Quoted(folder + name) : QuotedIfBlank(folder) + name;
}

std::string LeaveOutSwitches(const std::string& folder,
                             const std::vector<std::string>& left_out) {
  const std::string own = folder.substr(folder.find_last_of('\\') + 1);
  std::string switches;
  // No name on Windows holds a wildcard, so each switch matches one path.
  for (const std::string& path : left_out) {
    std::string exclusion = "-x!";
    exclusion += own;
    exclusion += '\\';
    exclusion += path;
    switches += ' ';
    switches += QuotedIfBlank(exclusion);
  }
  return switches;
}

std::string BackupParameters(const BackupInputs& in, const std::string& name,
                             const std::vector<std::string>& left_out) {
  const std::string encryption =
      in.password ? std::string(kPasswordSwitches) + " " : "";
  return "a -mmt -mx=" + std::to_string(in.level) + " -slp -y -bso0 -bsp1 " +
         encryption + ArchiveArgument(in.folder, name) + " " +
         QuotedIfBlank(in.profile) + LeaveOutSwitches(in.profile, left_out);
}

std::string TestParameters(const BackupInputs& in, const std::string& name) {
  // An encrypted archive asks for its password when opened; a bare -p
  // would mean the empty password instead.
  const std::string encryption =
      in.password ? std::string(kPasswordInputSwitch) + " " : "";
  return "t -bso0 -bsp1 " + encryption + ArchiveArgument(in.folder, name);
}

std::string ListParameters(const BackupInputs& in, const std::string& name) {
  const std::string encryption =
      in.password ? std::string(kPasswordInputSwitch) + " " : "";
  return "l -bso0 " + encryption + ArchiveArgument(in.folder, name);
}

std::string RestoreParameters(const std::string& staging,
                              const std::string& archive, bool password,
                              const std::string& only) {
  return "x -o" + QuotedIfBlank(staging) + " -y -bso0 -bsp1 " +
         (password ? std::string(kPasswordInputSwitch) + " " : "") +
         QuotedIfBlank(archive) + (only.empty() ? "" : " " + Quoted(only));
}

std::unique_ptr<Program> StartArchiver(Launcher& launcher,
                                       const std::string& parameters,
                                       const std::optional<std::string>& input,
                                       bool read_output) {
  StartOptions options;
  options.hidden = true;
  options.keep_handle = true;
  options.read_output = read_output;
  // A question of the archiver (a password it wants) ends at once instead
  // of waiting for ever for an answer nobody can give.
  options.empty_input = true;
  options.input = input;
  StartResult result =
      launcher.StartProgram(kArchiver, parameters, "", options);
  if (!result.started) return nullptr;
  return std::move(result.program);
}

ArchiverOutcome ArchiverResult(Program* archiver) {
  ArchiverOutcome outcome;
  if (archiver == nullptr) return outcome;
  outcome.started = true;
  outcome.exit_known = archiver->ExitCode(&outcome.exit_code);
  return outcome;
}

int ArchiverExitCode(const ArchiverOutcome& outcome) {
  if (!outcome.started) return kExitArchiverNotStarted;
  return outcome.exit_known && outcome.exit_code != 0 ? outcome.exit_code : 1;
}

namespace {

// The start header: signature (6 bytes), version (2), its CRC (4), then the
// end header's offset after these 32 bytes (8) and its size (8), little
// endian.
constexpr size_t kStartHeaderSize = 32;
constexpr std::string_view kSignature = "7z\xBC\xAF\x27\x1C";

uint64_t LittleEndian64(std::string_view bytes) {
  uint64_t value = 0;
  for (size_t i = 8; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  }
  return value;
}

}  // namespace

bool IsCompleteArchive(FileSystem& fs, const std::string& path) {
  std::unique_ptr<File> file = fs.Open(path, OpenMode::kReadShareReadWrite);
  std::string head;
  uint64_t size = 0;
  if (!file || !file->ReadStart(kStartHeaderSize, &head) ||
      !file->Size(&size) || head.size() < kStartHeaderSize ||
      head.compare(0, kSignature.size(), kSignature) != 0) {
    return false;
  }
  const uint64_t offset = LittleEndian64(std::string_view(head).substr(12, 8));
  const uint64_t length = LittleEndian64(std::string_view(head).substr(20, 8));
  const uint64_t room = size - kStartHeaderSize;
  return length != 0 && offset <= room && length <= room - offset;
}

}  // namespace qv
