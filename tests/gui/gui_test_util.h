// Shared set-up of the shell's GUI tests.
#pragma once

#include <wx/filefn.h>
#include <wx/string.h>

#include "support/guitest.h"
#include "widgets/resprov.h"

namespace guitest {

// Runs with the repository as the current directory, where the program
// finds its "resources" folder, and with the theme loaded from there.
class InSourceDir {
public:
    InSourceDir() : m_old(wxGetCwd())
    {
        wxSetWorkingDirectory(wxString::FromUTF8(SourceDir()));
        ResProv().LoadResources();
    }
    ~InSourceDir() { wxSetWorkingDirectory(m_old); }

private:
    wxString m_old;
};

}  // namespace guitest
