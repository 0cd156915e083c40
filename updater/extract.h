#pragma once
// Unpacking of the update archive into the flash file system.

#include <string>
#include <string_view>
#include <vector>

#include "updater/update_status.h"

namespace updater {

// Unpacks every entry of the 7z archive at archivePath into "/NandFlash/",
// in archive order, showing each name and the progress in the status. True
// when every entry was written. When `written` is given, the output path of
// every file written is appended to it.
bool ExtractUpdateArchive(UpdateStatus& status, const std::u16string& archivePath,
                          std::vector<std::u16string>* written = nullptr);

// True when an entry name stays inside the folder it is unpacked into: a
// relative name of non-empty components, none of them "..", without
// backslashes, colons (drive letters) or zero units.
bool IsSafeEntryName(std::u16string_view name);

}  // namespace updater
