// Writes the archiver that the program carries into the current directory.
#pragma once

#include "platform/ports.h"

namespace qv {

inline constexpr char kArchiverExe[] = "7z.exe";
inline constexpr char kArchiverDll[] = "7z.dll";

/// Writes "7z.exe" and then "7z.dll" when nothing (file or folder) stands
/// under the name; anything present is left alone. Failures are silent.
void DeployArchiver(FileSystem& fs, System& system);

/// Setup's step after it has put a new program in place: writes "7z.exe"
/// and then "7z.dll" where the file under the name is missing or differs
/// from the one the program carries, and leaves an identical one untouched.
/// True when both files are the program's afterwards; false when one could
/// not be written or replaced (a 7z.exe that is running, a folder under the
/// name): that one stays as it was, and after a 7z.exe so does 7z.dll.
bool RefreshArchiver(FileSystem& fs, System& system);

}  // namespace qv
