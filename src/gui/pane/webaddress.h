// The maker's web site: shown by the About box and named by the warnings
// that send the user there for a newer version of the program.
#pragma once

inline constexpr const char* kMakerWebAddress = "https://www.morvek-acoustics.example";
