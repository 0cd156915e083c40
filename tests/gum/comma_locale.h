// Switches LC_NUMERIC to a locale whose decimal separator is a comma, for
// tests that show number text does not depend on the process locale. When
// no such locale is installed, one is compiled into a temporary folder.
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>

namespace gum::testing {

inline bool DecimalIsComma()
{
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && std::string(lc->decimal_point) == ",";
}

// Returns true when LC_NUMERIC now uses ","; the caller restores "C".
inline bool UseCommaDecimalLocale()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_NUMERIC, name) && DecimalIsComma())
            return true;
    }
    static std::string dir;
    if (dir.empty()) {
        dir = wxFileName::CreateTempFileName("gumloc").ToStdString();
        wxRemoveFile(dir);
        wxFileName::Mkdir(dir);
        const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
        std::atexit([] { wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE); });
        if (std::system(cmd.c_str()) != 0)
            return false;
    }
    setenv("LOCPATH", dir.c_str(), 1);
    const bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && DecimalIsComma();
    unsetenv("LOCPATH");
    return ok;
}

}  // namespace gum::testing
