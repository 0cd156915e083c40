// The program's store of look: a named palette, colour roles with three
// shades, fonts and the pictures of the "resources" folder. Everything is
// class-wide; ids the store does not hold give the system window colour, the
// system font or a built-in placeholder picture.
#pragma once

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

// Palette ids used by name in the code.
enum ThemeColourId {
    kColourBlack = 0,
    kColourGreyVeryDark = 6,
    kColourWhite = 11,
    kColourYellowMedium = 26,
};

// Colour roles.
enum ThemeRole {
    kRoleWindowBackground = 0,
    kRoleText = 1,
    kRoleWidgetBackground = 2,
    kRoleWidgetBody = 3,
    kRoleWidgetOutline = 4,
    kRoleWidgetIndicator = 5,
    kRoleWidgetFocus = 6,
    kRoleHighlightImportant = 7,
    kRoleHighlightWarning = 8,
    kRoleHighlightEnabled = 9,
    kRoleHighlightSelection = 10,
    kRoleMeterOver = 11,
    kRoleMeterWarning = 12,
    kRoleMeterGood = 13,
    kRoleMeterRms = 14,
};

// Picture ids with a fixed meaning elsewhere in the program.
enum ThemeImageId {
    kImageNone = -1,
    kImageUp = 0,
    kImageDown = 1,
    kImageLeft = 2,
    kImageRight = 3,
    kImageFilterShapeFirst = 30,
    kImageModelFirst = 46,
    kImageBatteryMains = 56,
    kImageBatteryGood = 57,
    kImageBatteryLow = 58,
    kImageBatteryCritical = 59,
    kImagePadlockGreen = 62,
    kImagePadlockOrange = 63,
    kImagePadlockRed = 64,
    kImagePadlockGray = 65,
    kImageCount = 66,
};

class ResProv {
public:
    virtual ~ResProv() = default;

    // Fills the store once: palette, roles, fonts and the 66 pictures read
    // from the resources folder (ResourceFolder). Later calls return at
    // once. Pictures that cannot be read are placeholders, and LoadProblem
    // says what went wrong; the toolkit logs nothing of its own.
    void LoadResources();
    static bool IsLoaded();
    // What the last LoadResources could not read, as a text for the user
    // naming the folders looked in or the pictures missing; empty when
    // every picture came from its file.
    static wxString LoadProblem();

    static wxColour GetColour(int id);
    static wxColour GetDarkColour(int role);
    static wxColour GetMediumColour(int role);
    static wxColour GetLightColour(int role);
    static wxString GetColourName(int id);
    static wxString GetColourRoleName(int role);
    static wxFont GetFont(int id);
    static wxImage GetImage(int id);

    // Draws the picture scaled to w x h at (x, y), keeping its transparency.
    // Scaled bitmaps are kept per picture and size, so repeated paints do not
    // rescale.
    static void DrawImage(int id, wxDC& dc, int x, int y, int w, int h);
    // The picture scaled to w x h as a bitmap, from the same per-size cache
    // (invalid for sizes below 1). `highQuality` shrinks with box averaging.
    static wxBitmap GetScaledBitmap(int id, int w, int h, bool highQuality = false);

    // Moves on at every change of the store (a colour, role, font or
    // picture set, loaded or removed): what was drawn from it before may
    // look different now.
    static uint64_t Generation();

    static void SetColour(int id, const wxString& name, const wxColour& colour);
    static void SetColourRole(int id, const wxString& name, int dark, int medium, int light);
    static void SetFont(int id, const wxFont& font);
    // Loads a PNG into picture `id`; an unreadable file stores the
    // placeholder instead. Returns true when the picture came from the file.
    static bool LoadImage(int id, const wxString& path);
    static bool RemoveColour(int id);
    static bool RemoveColourRole(int id);
    static bool RemoveFont(int id);

    // The built-in placeholder: a red ring with a red cross on a transparent
    // 48 x 48 field.
    static wxImage Placeholder();
    // File name of picture `id` below the resources folder ("Gain.png"),
    // empty for ids outside 0..65.
    static wxString ImageFileName(int id);
    // Where the program's data files are found: the pictures and the other
    // files of the "resources" folder ("About.png", "ReleaseNotes.html"),
    // below ResourceFolder, or below the first candidate when there is none.
    static wxString ResourcePath(const wxString& fileName);
    // The folders that may hold the resources, in the order they are
    // tried: "resources" in the working folder, beside the program's
    // executable, and the one of the sources the program was built from.
    static std::vector<wxString> ResourceFolderCandidates();
    // The first candidate that is a resources folder (it holds the
    // program's icon, "ICON_APP.png"); empty when none is.
    static wxString ResourceFolder();
    // Replaces the candidates (for tests); an empty list restores the
    // program's own.
    static void SetResourceFolderCandidates(std::vector<wxString> folders);

    // Empties the store (back to the state before loading). For tests.
    static void Reset();

private:
    static void InitPalette();
    static void InitColourRoles();
};
