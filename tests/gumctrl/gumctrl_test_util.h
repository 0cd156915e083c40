// Shared helpers of the bound-control tests.
#pragma once

#include <wx/filefn.h>

#include "support/guitest.h"
#include "widgets/resprov.h"

namespace gctest {

// Loads the theme from the repository's resources folder (the program reads
// it relative to the current directory).
inline void LoadTheme() {
    if (ResProv::IsLoaded())
        return;
    const wxString old = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(guitest::SourceDir()));
    ResProv().LoadResources();
    wxSetWorkingDirectory(old);
}

}  // namespace gctest
