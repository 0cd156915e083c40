// What a program that saves a file by writing a temporary file next to it
// and renaming that over it needs to know about the file it replaces.
#pragma once

#include <wx/string.h>

namespace platform {

// The file a save to `path` changes: where the symbolic link at `path` (or
// a chain of them) leads, resolved against each link's own folder; `path`
// itself when it is no link or does not exist yet. The target need not
// exist. False for a link loop or a chain too long to follow.
bool ResolveSaveTarget(const wxString& path, wxString& target);

// True when a file exists at `path` and its content must not be replaced:
// it is marked read-only for everyone, or the user may not write it.
bool IsWriteProtected(const wxString& path);

// Gives the file `to` the access permissions of the file `from`, so that a
// file renamed over `from` keeps them. False when either cannot be reached.
bool CopyFilePermissions(const wxString& from, const wxString& to);

}  // namespace platform
