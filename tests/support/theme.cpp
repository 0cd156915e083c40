/*
 * Loads the program's resources once per process, for tests that need the theme without the whole
 * program.
 */
#include "support/guitest.h"

#include <wx/filefn.h>

#include "widgets/resprov.h"

namespace guitest {

void LoadTheme()
{
    if (ResProv::IsLoaded())
        return;
    // LoadResources runs from the source folder; the caller's folder is restored afterwards.
    const wxString old = wxGetCwd();
    wxSetWorkingDirectory(wxString::FromUTF8(SourceDir()));
    ResProv().LoadResources();
    wxSetWorkingDirectory(old);
}

}  // namespace guitest
