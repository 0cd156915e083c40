/*
 * Answers what a save by rename must know: the real file behind links, whether it may be replaced,
 * and which permissions to carry over. The caller should resolve the target first, since renaming
 * over a link would replace the link itself.
 */
#include "platform/savefile.h"

#include <wx/filename.h>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's own limit on following links

}  // namespace

bool ResolveSaveTarget(const wxString& path, wxString& target)
{
    wxString current = path;
    // Follows up to 40 links; the 41st pass must find something that is no link.
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(current.fn_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = current;
            return true;
        }
        // The spare byte shows truncation: a result filling the buffer means the link grew since
        // lstat. Some file systems report size 0, hence 256.
        std::string link(st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 256, '\0');
        const ssize_t n = readlink(current.fn_str(), link.data(), link.size());
        if (n <= 0 || static_cast<size_t>(n) >= link.size())
            return false;
        link.resize(static_cast<size_t>(n));
        const wxString next(link.c_str(), *wxConvFileName);
        if (next.empty())
            return false;
        if (wxFileName(next).IsAbsolute()) {
            current = next;
        } else {
            // A link "/a/x" to "b/y" leads to "/a/b/y".
            wxFileName resolved(wxFileName(current).GetPath(wxPATH_GET_SEPARATOR) + next);
            current = resolved.GetFullPath();
        }
    }
    return false;  // a loop, or more links than anyone makes on purpose
}

bool IsWriteProtected(const wxString& path)
{
    struct stat st {};
    if (stat(path.fn_str(), &st) != 0)
        return false;  // nothing there yet
    // Needed besides access, which grants root writing whatever the mode bits say.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return true;
    return access(path.fn_str(), W_OK) != 0;
}

bool CopyFilePermissions(const wxString& from, const wxString& to)
{
    struct stat st {};
    if (stat(from.fn_str(), &st) != 0)
        return false;
    // The mask leaves out the set-user-ID, set-group-ID and sticky bits.
    return chmod(to.fn_str(), st.st_mode & 0777) == 0;
}

}  // namespace platform
