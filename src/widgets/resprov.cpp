/*
 * Keeps the program's colours, colour roles, fonts and pictures in one store, keyed by id, and
 * answers look-ups from it. LoadResources fills the store once; a picture that can't be read
 * becomes a drawn placeholder, and the reason is kept as text for LoadProblem. Roles lead to
 * palette ids and those to colours, while scaled bitmaps are made from the pictures on demand and
 * cached. Each setter, loader and remover advances a generation counter, so a caller can tell that
 * something it derived from the store may be out of date.
 */
#include "widgets/resprov.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "platform/dynlib.h"

namespace {

struct PaletteEntry {
    wxString name;
    wxColour colour;
};
// The three numbers are palette ids, not colours: changing a palette entry recolours every role
// that points to it.
struct RoleEntry {
    wxString name;
    int dark, medium, light;
};

struct Store {
    std::map<int, PaletteEntry> palette;
    std::map<int, RoleEntry> roles;
    std::map<int, wxFont> fonts;
    std::map<int, wxImage> images;
    // Scaled bitmaps, by (picture id, width, height; the height negated for
    // the high-quality scaling).
    std::map<std::tuple<int, int, int>, wxBitmap> scaled;
    bool loaded = false;
    wxString loadProblem;
    // Set by tests in place of the program's own candidates.
    std::vector<wxString> candidates;
    // Moves on at every change of a colour, role, font or picture.
    uint64_t generation = 1;
};

// Built at the first call, so the store is ready whichever function is used first.
Store& S()
{
    static Store store;
    return store;
}

// Scaled copies are dropped wholesale once this many have piled up (sizes
// change when windows are resized).
constexpr size_t kMaxScaled = 512;

// The position in this table is the picture's id and the text its file name without the extension.
// Keep the order and the count in step with the ids: a table shorter than kImageCount would end in
// null pointers.
const char* const kImageNames[kImageCount] = {
    "Up",           "Down",        "Left",         "Right",       "LockMag",    "LockFreq",
    "LockQ",        "View",        "ViewGroups",   "RTA",         "Preset",     "Settings",
    "Security",     "Gang",        "Polarity",     "Play",        "Freeze",     "AudioSync",
    "LocalIO",      "Gain",        "Delay",        "DrvAlign",    "GEQ",        "PEQ",
    "Comp",         "MixMtx",      "Routing",      "XOver",       "Limiter",    "FIR",
    "BellSym",      "BellAsym",    "Notch",        "LoShelv6",    "LoShelv12",  "HiShelv6",
    "HiShelv12",    "AllPass90",   "AllPass180",   "HiPass6",     "HiPass12",   "HiPassVariQ",
    "LoPass6",      "LoPass12",    "LoPassVariQ",  "BandPass",    "SorvaniK26", "SorvaniK48",
    "SorvaniK348",  "SorvaniM48",  "SorvaniT10",   "PellanW44",   "LedOff",     "LedRed",
    "LedGreen",     "LedOrange",   "BatteryMains", "BatteryGood", "BatteryLow", "BatteryCritical",
    "SignCritical", "SignWarning", "PadLockGreen", "PadLockOr",   "PadLockRed", "PadLockGray",
};

// Removes every size and quality cached for one picture. erase returns the next valid iterator, so
// the loop advances by hand only when it keeps an entry.
void DropScaled(int id)
{
    auto& cache = S().scaled;
    for (auto it = cache.begin(); it != cache.end();) {
        if (std::get<0>(it->first) == id)
            it = cache.erase(it);
        else
            ++it;
    }
}

}  // namespace

void ResProv::InitPalette()
{
    struct Row {
        int id;
        const char* name;
        unsigned char r, g, b;
    };
    static const Row rows[] = {
        {0, "Black", 0, 0, 0},
        {1, "Night sky dark", 0, 0, 0},
        {2, "Night sky medium", 2, 2, 14},
        {3, "Night sky light", 12, 30, 46},
        {4, "Anthracite", 17, 17, 17},
        {5, "Grey ultra dark", 52, 57, 62},
        {6, "Grey very dark", 75, 75, 85},
        {7, "Grey dark", 135, 130, 140},
        {8, "Grey medium", 155, 155, 162},
        {9, "Grey light", 184, 186, 191},
        {10, "Grey very light", 235, 237, 237},
        {11, "White", 255, 255, 255},
        {12, "Red dark", 180, 45, 20},
        {13, "Red medium", 255, 60, 30},
        {14, "Red light", 255, 138, 91},
        {15, "Green dark", 0, 190, 105},
        {16, "Green medium", 0, 230, 126},
        {17, "Green light", 113, 255, 188},
        {18, "Blue very dark", 0, 80, 140},
        {19, "Blue dark", 0, 120, 171},
        {20, "Blue medium", 0, 163, 224},
        {21, "Blue light", 127, 209, 239},
        {22, "Orange dark", 170, 110, 10},
        {23, "Orange medium", 254, 142, 0},
        {24, "Orange light", 255, 190, 96},
        {25, "Yellow dark", 255, 220, 60},
        {26, "Yellow medium", 255, 229, 127},
        {27, "Yellow light", 255, 242, 191},
        {28, "Green apple dark", 75, 180, 0},
        {29, "Green apple medium", 100, 255, 0},
        {30, "Green apple light", 170, 255, 110},
        {31, "Tolm dark", 156, 143, 201},
        {32, "Tolm medium", 210, 200, 228},
        {33, "Tolm light", 238, 233, 244},
    };
    for (const Row& r : rows) {
        // Ids 0 and 1 are the stock black, id 11 the stock white.
        wxColour c = (r.id == 0 || r.id == 1) ? *wxBLACK : (r.id == 11 ? *wxWHITE : wxColour(r.r, r.g, r.b));
        SetColour(r.id, r.name, c);
    }
}

void ResProv::InitColourRoles()
{
    struct Row {
        int id;
        const char* name;
        int dark, medium, light;
    };
    // The last three columns are palette ids for the dark, medium and light variant: "Text" is 0,
    // 6, 10, so black, a very dark grey and a very light grey.
    static const Row rows[] = {
        {0, "Window background", 1, 2, 3},
        {1, "Text", 0, 6, 10},
        {2, "Widget background", 6, 7, 8},
        {3, "Widget body", 8, 9, 10},
        {4, "Widget outline", 5, 6, 7},
        {5, "Widget indicator", 19, 20, 21},
        {6, "Widget focus", 22, 23, 24},
        {7, "Widget highlight important", 12, 13, 14},
        {8, "Widget highlight warning", 22, 23, 24},
        {9, "Widget highlight enabled", 15, 16, 17},
        {10, "Widget highlight selection", 19, 20, 21},
        {11, "Meter over", 12, 13, 14},
        {12, "Meter warning", 22, 23, 24},
        {13, "Meter good", 28, 29, 30},
        {14, "Meter RMS", 19, 20, 21},
    };
    for (const Row& r : rows)
        SetColourRole(r.id, r.name, r.dark, r.medium, r.light);
}

void ResProv::LoadResources()
{
    Store& s = S();
    // Later calls do nothing until Reset clears the flag, so colours or fonts set since the first
    // load aren't overwritten.
    if (s.loaded)
        return;
    InitPalette();
    InitColourRoles();

    // Sizes are pixel heights: font 0 is 8, fonts 1 and 2 are 11 (2 in bold), 3 and 4 are bold at
    // 14 and 16.
    wxFont font(wxSize(0, 8), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Tahoma",
                wxFONTENCODING_DEFAULT);
    SetFont(0, font);
    font.SetPixelSize(wxSize(0, 11));  // copy-on-write: font 0 keeps 8 px
    SetFont(1, font);
    SetFont(2, font.Bold());
    wxFont arial(wxSize(0, 14), wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Arial",
                 wxFONTENCODING_DEFAULT);
    SetFont(3, arial);
    arial.SetPixelSize(wxSize(0, 16));
    SetFont(4, arial);

    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxString folder = ResourceFolder();
    wxArrayString missing;
    // Every id gets an entry here, since LoadImage stores a placeholder when it fails; the names
    // only serve the message below.
    for (int id = 0; id < kImageCount; ++id)
        if (!LoadImage(id, ResourcePath(ImageFileName(id))))
            missing.Add(ImageFileName(id));
    s.loadProblem.clear();
    // Without a folder every picture fails, so the message lists the places searched instead of
    // the file names.
    if (folder.empty()) {
        wxString looked;
        for (const wxString& candidate : ResourceFolderCandidates())
            looked += "\n    " + candidate;
        s.loadProblem = "The program's pictures were not found. No resources folder (one holding "
                        "\"ICON_APP.png\") is in:" +
                        looked + "\n\nThe pictures are shown as placeholders.";
    } else if (!missing.empty()) {
        wxString names;
        // Names at most five files: with 7 missing, the list shows five and ends in "and 2 more".
        for (size_t i = 0; i < missing.size() && i < 5; ++i)
            names += (i ? ", " : "") + missing[i];
        if (missing.size() > 5)
            names += wxString::Format(" and %zu more", missing.size() - 5);
        s.loadProblem = wxString::Format("%zu of the program's pictures could not be read from the resources "
                                         "folder\n    %s\n(%s).\n\nThey are shown as placeholders.",
                                         missing.size(), folder, names);
    }
    // Set even when pictures failed, so a problem is not retried on the next call; LoadProblem
    // tells the two outcomes apart.
    s.loaded = true;
}

bool ResProv::IsLoaded()
{
    return S().loaded;
}

wxString ResProv::LoadProblem()
{
    return S().loadProblem;
}

std::vector<wxString> ResProv::ResourceFolderCandidates()
{
    // A list that was set replaces the program's own places completely; setting an empty one
    // brings them back.
    if (!S().candidates.empty())
        return S().candidates;
    std::vector<wxString> folders;
    // Going through DirName and GetPath drops the trailing separator, so the same folder compares
    // equal below and callers can add a separator themselves.
    folders.push_back(wxFileName::DirName(wxGetCwd() + "/resources").GetPath());
    const std::string program = platform::ProgramFolder();
    // Joined without a separator, so the program folder has to end with one.
    if (!program.empty())
        folders.push_back(wxFileName::DirName(wxString::FromUTF8(program) + "resources").GetPath());
#ifdef SD_SOURCE_RESOURCES
    folders.push_back(wxFileName::DirName(wxString::FromUTF8(SD_SOURCE_RESOURCES)).GetPath());
#endif
    // The same folder reached twice is tried once.
    std::vector<wxString> unique;
    // Keeps the first occurrence, and with it the search order.
    for (const wxString& f : folders)
        if (std::find(unique.begin(), unique.end(), f) == unique.end())
            unique.push_back(f);
    return unique;
}

// The first candidate that holds ICON_APP.png wins, even if other pictures are missing from it.
// The disk is checked at every call, as nothing is remembered; empty means that no candidate
// qualified.
wxString ResProv::ResourceFolder()
{
    for (const wxString& folder : ResourceFolderCandidates())
        if (wxFileName::FileExists(folder + wxFileName::GetPathSeparator() + "ICON_APP.png"))
            return folder;
    return {};
}

void ResProv::SetResourceFolderCandidates(std::vector<wxString> folders)
{
    S().candidates = std::move(folders);
}

// Always gives a path, even when no folder was found; loading from it then fails in the ordinary
// way and ends in a placeholder.
wxString ResProv::ResourcePath(const wxString& fileName)
{
    wxString folder = ResourceFolder();
    if (folder.empty()) {
        // None holds the resources: the name in the first place looked in.
        const std::vector<wxString> candidates = ResourceFolderCandidates();
        folder = candidates.empty() ? wxString("resources") : candidates.front();
    }
    return folder + wxFileName::GetPathSeparator() + fileName;
}

// An unknown id gives the system's window colour instead of an invalid one, so the result can be
// drawn with directly.
wxColour ResProv::GetColour(int id)
{
    auto& p = S().palette;
    auto it = p.find(id);
    if (it == p.end())
        return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    return it->second.colour;
}

namespace {
// Two look-ups, each with the window colour as its fallback: role, then the palette id that `pick`
// selects. The dark variant of role 13 is palette id 28, so (75, 180, 0). Since nothing is cached,
// a changed palette entry shows at the next call.
template <typename Pick>
wxColour RoleColour(int role, Pick pick)
{
    auto& roles = S().roles;
    auto it = roles.find(role);
    if (it == roles.end())
        return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    return ResProv::GetColour(pick(it->second));
}
}  // namespace

wxColour ResProv::GetDarkColour(int role)
{
    return RoleColour(role, [](const RoleEntry& e) { return e.dark; });
}
wxColour ResProv::GetMediumColour(int role)
{
    return RoleColour(role, [](const RoleEntry& e) { return e.medium; });
}
wxColour ResProv::GetLightColour(int role)
{
    return RoleColour(role, [](const RoleEntry& e) { return e.light; });
}

wxString ResProv::GetColourName(int id)
{
    auto& p = S().palette;
    auto it = p.find(id);
    return it == p.end() ? wxString() : it->second.name;
}

wxString ResProv::GetColourRoleName(int role)
{
    auto& r = S().roles;
    auto it = r.find(role);
    return it == r.end() ? wxString() : it->second.name;
}

wxFont ResProv::GetFont(int id)
{
    auto& f = S().fonts;
    auto it = f.find(id);
    if (it == f.end())
        return wxSystemSettings::GetFont(wxSYS_SYSTEM_FONT);
    return it->second;
}

wxImage ResProv::GetImage(int id)
{
    if (id == kImageNone) {
        // One white, fully transparent pixel over static buffers.
        static unsigned char rgb[3] = {255, 255, 255};
        static unsigned char alpha[1] = {0};
        // The last argument marks the buffers as static: wxImage must not free them, and they have
        // to outlive every image that uses them.
        return wxImage(1, 1, rgb, alpha, true);
    }
    auto& images = S().images;
    auto it = images.find(id);
    // An id that was never loaded still yields a visible picture.
    if (it == images.end())
        return Placeholder();
    return it->second;
}

// Draws a red ring with a diagonal cross inside, 48 x 48, once, and hands out copies. Every pixel
// is red; only the alpha decides what shows.
wxImage ResProv::Placeholder()
{
    static wxImage placeholder;
    if (!placeholder.IsOk()) {
        const int n = 48;
        wxImage img(n, n);
        img.SetAlpha();
        unsigned char* alpha = img.GetAlpha();
        // The centre lies between pixels, at 23.5. Pixel (1, 23) is about 22.5 away and falls in
        // the ring; (23, 23) has dx equal to dy and lies on the cross; the corner (0, 0), about 33
        // away, stays transparent.
        const double c = (n - 1) / 2.0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double dx = x - c, dy = y - c;
                const double r = std::sqrt(dx * dx + dy * dy);
                const bool ring = r >= 19.0 && r <= 23.5;
                const bool cross = r < 19.0 && (std::fabs(dx - dy) <= 2.5 || std::fabs(dx + dy) <= 2.5);
                img.SetRGB(x, y, 255, 0, 0);
                alpha[y * n + x] = (ring || cross) ? 255 : 0;
            }
        }
        placeholder = img;
    }
    // wxImage objects share their pixels when assigned; a real copy keeps a caller that writes
    // into the data from changing the placeholder for everyone.
    return placeholder.Copy();
}

wxString ResProv::ImageFileName(int id)
{
    if (id < 0 || id >= kImageCount)
        return {};
    return wxString(kImageNames[id]) + ".png";
}

// Stretches the picture to exactly w x h, without keeping its proportions. A size below 1 gives an
// invalid bitmap, which callers have to expect.
wxBitmap ResProv::GetScaledBitmap(int id, int w, int h, bool highQuality)
{
    if (w < 1 || h < 1)
        return wxBitmap();
    auto& cache = S().scaled;
    // The height is at least 1 here, so its sign is free to carry the quality: 22 x 22 is stored
    // under (id, 22, -22) in high quality and (id, 22, 22) otherwise.
    const auto key = std::make_tuple(id, w, highQuality ? -h : h);
    auto it = cache.find(key);
    if (it == cache.end()) {
        // Bitmaps already handed out stay valid, because wxBitmap counts its references.
        if (cache.size() >= kMaxScaled)
            cache.clear();
        wxImage img = GetImage(id).Scale(w, h, highQuality ? wxIMAGE_QUALITY_HIGH : wxIMAGE_QUALITY_BICUBIC);
        it = cache.emplace(key, wxBitmap(img)).first;
    }
    return it->second;
}

void ResProv::DrawImage(int id, wxDC& dc, int x, int y, int w, int h)
{
    if (w < 1 || h < 1)
        return;
    dc.DrawBitmap(GetScaledBitmap(id, w, h), x, y, true);
}

// Meant to be compared with a value saved earlier: a difference says that something changed, not
// what.
uint64_t ResProv::Generation()
{
    return S().generation;
}

// Adds the id or replaces it, and counts as a change even when the colour is the same.
void ResProv::SetColour(int id, const wxString& name, const wxColour& colour)
{
    S().palette[id] = PaletteEntry{name, colour};
    ++S().generation;
}

void ResProv::SetColourRole(int id, const wxString& name, int dark, int medium, int light)
{
    S().roles[id] = RoleEntry{name, dark, medium, light};
    ++S().generation;
}

void ResProv::SetFont(int id, const wxFont& font)
{
    S().fonts[id] = font;
    ++S().generation;
}

// The id holds a usable picture afterwards in either case; the result only says whether it came
// from the file. An earlier picture under this id is replaced even by a placeholder.
bool ResProv::LoadImage(int id, const wxString& path)
{
    // Checked here too, so a picture can be loaded without LoadResources having run, and the
    // handler is not added twice.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage img;
    bool fromFile = false;
    {
        // A missing or broken file is the caller's to report (LoadProblem
        // for the theme): the toolkit's own message would be a box each.
        wxLogNull quiet;
        fromFile = wxFileName::FileExists(path) && img.LoadFile(path, wxBITMAP_TYPE_PNG) && img.IsOk();
    }
    if (!fromFile)
        img = Placeholder();
    S().images[id] = img;
    // Otherwise GetScaledBitmap would go on returning sizes made from the previous picture.
    DropScaled(id);
    ++S().generation;
    return fromFile;
}

bool ResProv::RemoveColour(int id)
{
    // The counter moves even if the id was absent; only the result tells whether an entry was
    // removed. Afterwards GetColour falls back to the window colour for this id, also for roles
    // that point to it.
    ++S().generation;
    return S().palette.erase(id) == 1;
}
bool ResProv::RemoveColourRole(int id)
{
    ++S().generation;
    return S().roles.erase(id) == 1;
}
// GetFont answers with the system font for this id from then on.
bool ResProv::RemoveFont(int id)
{
    ++S().generation;
    return S().fonts.erase(id) == 1;
}

// Empties the store so that LoadResources runs again. The folder candidates go too, so a test has
// to set its own after this call, not before.
void ResProv::Reset()
{
    Store& s = S();
    s.palette.clear();
    s.roles.clear();
    s.fonts.clear();
    s.images.clear();
    s.scaled.clear();
    s.loaded = false;
    s.loadProblem.clear();
    s.candidates.clear();
    // Moved on and not set back to 1: a restarted counter could reach a value somebody saved
    // earlier and hide the change.
    ++s.generation;
}
