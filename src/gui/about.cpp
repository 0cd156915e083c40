#include "gui/about.h"
#include "gui/pane/webaddress.h"

#include "widgets/button.h"
#include "widgets/resprov.h"

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#ifndef SD_PROGRAM_VERSION
#define SD_PROGRAM_VERSION "0.0.0.0"
#endif

const char* const AboutDialog::kWebAddress = kMakerWebAddress;

wxBEGIN_EVENT_TABLE(AboutDialog, wxDialog)
    EVT_BUTTON(AboutDialog::kIdClose, AboutDialog::OnClose)
wxEND_EVENT_TABLE()

namespace {

wxStaticText* Text(wxWindow* parent, const wxString& label, wxPoint pos, wxSize size, const wxFont& font,
                   const wxColour& colour)
{
    auto* text = new wxStaticText(parent, wxID_STATIC, label, pos, size);
    text->SetFont(font);
    text->SetForegroundColour(colour);
    // A natural size is measured in the label's own font: the toolkit
    // measured it in the default one.
    if (size == wxDefaultSize)
        text->SetSize(text->GetTextExtent(label));
    return text;
}

wxFont Arial(int points, wxFontWeight weight)
{
    return wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, weight, false, "Arial");
}

}  // namespace

AboutDialog::AboutDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "About...", wxDefaultPosition, wxSize(410, 550), wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    SetBackgroundColour(ResProv::GetLightColour(kRoleWindowBackground));

    // The picture; without its file the area above the link stays empty.
    const wxString picture = ResProv::ResourcePath("About.png");
    if (wxFileName::FileExists(picture)) {
        wxImage image;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        if (image.LoadFile(picture, wxBITMAP_TYPE_PNG))
            new wxStaticBitmap(this, wxID_ANY, wxBitmap(image), wxPoint(0, 0), wxDefaultSize, 0,
                               "staticBitmap");
    }

    // The toolkit's generic link: the native one ignores the link colours.
    // Made at its natural size and widened afterwards: a width given at
    // creation becomes its best width, and the label would not be centred.
    auto* link = new wxGenericHyperlinkCtrl(this, wxID_ANY, kWebAddress, kWebAddress, wxPoint(0, 140),
                                            wxDefaultSize, wxHL_ALIGN_CENTRE, "hyperlink");
    link->SetSize(0, 140, 410, link->GetSize().y);
    // Texts in the light text shade: the medium one is too dim on the dark
    // background to be read. The link turns white under the mouse.
    link->SetNormalColour(ResProv::GetLightColour(kRoleText));
    link->SetHoverColour(*wxWHITE);
    link->SetVisitedColour(ResProv::GetLightColour(kRoleText));
    link->SetBackgroundColour(GetBackgroundColour());

    Text(this, "Sorvani-Desk", wxPoint(15, 157), wxDefaultSize, Arial(18, wxFONTWEIGHT_BOLD),
         ResProv::GetLightColour(kRoleText));
    Text(this, wxString("version ") + SD_PROGRAM_VERSION, wxPoint(15, 185), wxSize(200, 40),
         Arial(8, wxFONTWEIGHT_NORMAL), ResProv::GetLightColour(kRoleText));

    // Release notes; a missing file leaves the window empty without a message.
    auto* notes = new wxHtmlWindow(this, wxID_ANY, wxPoint(15, 216), wxSize(375, 230), wxHW_SCROLLBAR_AUTO,
                                   "htmlWindow");
    const wxFileName notesFile(ResProv::ResourcePath("ReleaseNotes.html"));
    if (notesFile.FileExists())
        notes->LoadFile(notesFile);

    Text(this, wxString::FromUTF8("\u00a9 Morvek Acoustics. All rights reserved."), wxPoint(15, 478),
         wxDefaultSize, Arial(7, wxFONTWEIGHT_NORMAL), ResProv::GetLightColour(kRoleText));

    auto* close = new Button(this, kIdClose, "Close", wxPoint(323, 468), wxSize(70, 32));
    close->SetFocus();
    SetDefaultItem(close);
}

void AboutDialog::OnClose(wxCommandEvent&)
{
    Close();
}
