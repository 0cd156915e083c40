#pragma once
// Unpacking of the update archive into the flash file system.

#include <string>
#include <string_view>

#include "updater/update_status.h"

namespace updater {

// Unpacks every entry of the 7z archive at archivePath into "/NandFlash/",
// in archive order, showing each name and the progress in the status. True
// when every entry was written.
bool ExtractUpdateArchive(UpdateStatus& status, const std::u16string& archivePath);

// True when an entry name stays inside the folder it is unpacked into: a
// relative name of non-empty components, none of them "..", without
// backslashes, colons (drive letters) or zero units.
bool IsSafeEntryName(std::u16string_view name);

}  // namespace updater
