/*
 * Creates the knobs and titles of the dynamics panes, with one helper behind both kinds of title
 * so that they differ only in font.
 */
#include "gui/chain/dynamicsparts.h"

#include "gumctrl/boundcontrols.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"
#include "widgets/statictext.h"

namespace {

const wxSize kKnobSize(250, 195);
const wxSize kKnobMinSize(205, 195);

TitleStaticText* Title(wxWindow* parent, const wxString& text, bool meterFont)
{
    auto* title = new TitleStaticText(parent, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize,
                                      wxALIGN_CENTRE_HORIZONTAL);
    if (meterFont) {
        wxFont font = ResProv::GetFont(3);
        // Width 0 lets wxWidgets choose the width that suits the height. Only this local font
        // object changes, not the theme's.
        font.SetPixelSize(wxSize(0, 12));
        title->SetFont(font);
    }
    title->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    return title;
}

}  // namespace

GumRotary* DynamicsKnob(wxWindow* parent, wxWindowID id, const gum::Path& path, const wxString& caption,
                        double min, double mid, double max, int law, int table, int options)
{
    auto* k = new GumRotary(parent, id, min, mid, max, law, caption, wxDefaultPosition, kKnobSize);
    k->SetMinSize(kKnobMinSize);
    k->SetScaleMarks(ScaleTable(table));
    k->SetOptions(options);
    k->Redraw();
    // Bound last, once range, scale and options are set.
    k->SetPath(path);
    return k;
}

TitleStaticText* BoxTitle(wxWindow* parent, const wxString& text)
{
    return Title(parent, text, false);
}

TitleStaticText* MeterTitle(wxWindow* parent, const wxString& text)
{
    return Title(parent, text, true);
}
