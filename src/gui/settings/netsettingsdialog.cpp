/*
 * Shows a device's IPv4 and SNMP settings, checks them while the user types and sends the accepted
 * result. TransferDataToWindow fills the fields from the tree and notes the port it shows. From
 * then on each edit of an address runs OnAddressTextChanged, which judges the four addresses
 * together, stores the verdicts in m_marks and colours the fields. On Apply,
 * TransferDataFromWindow reads the tree again, builds the present and the wanted configuration,
 * and hands the result to the listener only after its checks have passed. The address helpers work
 * on 32-bit numbers with the first part in the highest byte.
 */
#include "gui/settings/netsettingsdialog.h"

#include <algorithm>

#include <boost/asio/ip/address_v4.hpp>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "widgets/messagebox.h"
#include "widgets/resprov.h"
#include "widgets/titlefit.h"

namespace {

// Palette colours of the address fields.
constexpr int kColourRedLight = 14;
constexpr int kColourGreenAppleLight = 30;

// Range the spin field accepts. A device may report a port below it, which is why m_shownPort
// exists.
constexpr int kPortMin = 49152;
constexpr int kPortMax = 65535;

// Parses four dot-separated parts ("*.*.*.*" first, then the platform's
// IPv4 parser); false for anything else.
bool ParseAddress(const wxString& text, uint32_t& value)
{
    // Demands at least three dots, so a text such as "10.1" is turned away whatever the parser
    // would make of it.
    if (!text.Matches("*.*.*.*"))
        return false;
    // With an error code the parser reports bad text instead of throwing. The output is written
    // only on success, so callers can try a second text with the same variable.
    boost::system::error_code ec;
    const auto a = boost::asio::ip::make_address_v4(std::string(text.ToUTF8()), ec);
    if (ec)
        return false;
    value = a.to_uint();
    return true;
}

}  // namespace

bool IsValidUnicastAddress(const wxString& address)
{
    uint32_t a = 0;
    if (!ParseAddress(address, a))
        return false;
    const uint32_t first = a >> 24;
    return a != 0 && !(first >= 224 && first <= 239) && a != 0x7F000001u && a != 0xFFFFFFFFu;
}

bool IsValidHostAddress(const wxString& address, const wxString& mask)
{
    if (!IsValidUnicastAddress(address))
        return false;
    uint32_t a = 0, m = 0;
    ParseAddress(address, a);
    // An address is not blamed for an unreadable mask; the mask field gets its own mark for that.
    if (!ParseAddress(mask, m))
        return true;
    // Not the broadcast address of its subnet: some host bit is zero.
    return (a | ~m) != a;
}

bool IsValidNetmask(const wxString& mask)
{
    uint32_t m = 0;
    if (!ParseAddress(mask, m))
        return false;
    // Zero must be caught here: it has no lowest one bit, and the subtraction below would wrap to
    // all ones and let it pass.
    if (m == 0 || m == 0xFFFFFFFFu)
        return false;
    // Every bit above the lowest one bit is one.
    return (m | ((m & (~m + 1)) - 1)) == 0xFFFFFFFFu;
}

// For callers that parse several addresses in a row and want one place to handle failure, as
// TransferDataFromWindow does.
uint32_t ParseAddressOrThrow(const wxString& text)
{
    uint32_t value = 0;
    if (!ParseAddress(text, value))
        throw AddressParseError("not an IPv4 address: " + std::string(text.ToUTF8()));
    return value;
}

NetSettingsDialog::NetSettingsDialog(wxWindow* parent, const gum::Path& device)
    : wxDialog(parent, wxID_ANY, "Device network settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_device(device)
{
    // Limits typing to digits and dots. Whether the text forms an address is judged separately in
    // OnAddressTextChanged.
    wxTextValidator filter(wxFILTER_INCLUDE_CHAR_LIST);
    filter.SetCharIncludes("0123456789.");

    wxFont noticeFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    noticeFont.SetWeight(wxFONTWEIGHT_BOLD);
    const wxColour noticeColour = ResProv::GetDarkColour(kRoleHighlightImportant);
    auto notice = [&](wxWindow* parent, const wxString& text) {
        auto* t = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxSize(240, 45),
                                   wxALIGN_CENTRE_HORIZONTAL);
        t->SetFont(noticeFont);
        t->SetForegroundColour(noticeColour);
        // Wrapping comes before the best size is asked for, because the height depends on the
        // number of lines.
        t->Wrap(240);
        // At least 240 x 45; taller where the system's bold font needs it.
        t->SetMinSize(wxSize(240, std::max(45, t->GetBestSize().y)));
        return t;
    };
    auto label = [](wxWindow* parent, wxSizer* grid, const wxString& text) {
        grid->Add(new wxStaticText(parent, wxID_ANY, text), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    };
    auto addressField = [&](wxWindow* parent, wxSizer* grid) {
        auto* field =
            new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(125, -1), 0, filter);
        // The handler reads all four address fields whichever one changed, so no text may be set
        // before the last of them has been created.
        field->Bind(wxEVT_TEXT, &NetSettingsDialog::OnAddressTextChanged, this);
        grid->Add(field, 0, wxALL, 5);
        return field;
    };

    auto* top = new wxBoxSizer(wxVERTICAL);

    // Basic settings.
    auto* basic = new wxPanel(this);
    auto* basicSizer = new wxBoxSizer(wxVERTICAL);
    basicSizer->Add(notice(basic,
                           "CAUTION: Incorrect configuration may result in communication errors between "
                           "the device and Sorvani-Desk."),
                    0, wxALIGN_CENTRE_HORIZONTAL | wxTOP | wxLEFT | wxBOTTOM, 5);
    auto* basicBox = new wxStaticBoxSizer(wxVERTICAL, basic, "Basic IP settings");
    auto* basicGrid = new wxFlexGridSizer(2);
    // An empty cell under the caption column, which puts the check box in line with the fields.
    basicGrid->Add(1, 1);
    m_autoIp = new wxCheckBox(basicBox->GetStaticBox(), wxID_ANY, "Auto-IP");
    m_autoIp->Bind(wxEVT_CHECKBOX, &NetSettingsDialog::OnAutoIpClicked, this);
    basicGrid->Add(m_autoIp, 0, wxALL, 5);
    label(basicBox->GetStaticBox(), basicGrid, "IP address:");
    m_ipAddress = addressField(basicBox->GetStaticBox(), basicGrid);
    label(basicBox->GetStaticBox(), basicGrid, "Subnet mask:");
    m_subnetMask = addressField(basicBox->GetStaticBox(), basicGrid);
    label(basicBox->GetStaticBox(), basicGrid, "Gateway:");
    m_gateway = addressField(basicBox->GetStaticBox(), basicGrid);
    basicBox->Add(basicGrid, 0, wxALIGN_RIGHT);
    basicSizer->Add(basicBox, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);
    basic->SetSizer(basicSizer);
    top->Add(basic, 0, wxEXPAND);

    // Advanced settings, collapsed at first.
    m_advanced = new wxCollapsiblePane(this, wxID_ANY, "Advanced", wxDefaultPosition, wxDefaultSize,
                                       wxCP_DEFAULT_STYLE | wxCP_NO_TLW_RESIZE);
    m_advanced->Bind(wxEVT_COLLAPSIBLEPANE_CHANGED, [this](wxCollapsiblePaneEvent&) {
        Layout();
        GetSizer()->SetSizeHints(this);
        // The size hints are the contents' alone: the width the title
        // needs comes back.
        FitTitle(this);
    });
    wxWindow* pane = m_advanced->GetPane();
    auto* advancedSizer = new wxBoxSizer(wxVERTICAL);
    advancedSizer->Add(notice(pane,
                              "Advanced settings seldom require modification. Consult your IT specialist "
                              "if in doubt."),
                       0, wxALIGN_CENTRE_HORIZONTAL | wxTOP | wxBOTTOM, 5);
    auto* ipBox = new wxStaticBoxSizer(wxVERTICAL, pane, "Advanced IP settings");
    auto* ipGrid = new wxFlexGridSizer(2);
    label(ipBox->GetStaticBox(), ipGrid, "P2P RX port:");
    m_port = new wxSpinCtrl(ipBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxSP_ARROW_KEYS, kPortMin, kPortMax, kPortMin);
    // 65 pixels, or what the toolkit's spin field needs to show five digits.
    m_port->SetMinSize(wxSize(std::max(65, m_port->GetBestSize().x), -1));
    ipGrid->Add(m_port, 0, wxALL, 5);
    ipBox->Add(ipGrid, 0, wxALIGN_RIGHT);
    advancedSizer->Add(ipBox, 0, wxEXPAND | wxTOP | wxBOTTOM, 5);
    auto* snmpBox = new wxStaticBoxSizer(wxVERTICAL, pane, "SNMP settings");
    auto* snmpGrid = new wxFlexGridSizer(2);
    snmpGrid->Add(1, 1);
    m_snmp = new wxCheckBox(snmpBox->GetStaticBox(), wxID_ANY, "Send SNMP traps");
    m_snmp->Bind(wxEVT_CHECKBOX, &NetSettingsDialog::OnSnmpClicked, this);
    snmpGrid->Add(m_snmp, 0, wxALL, 5);
    label(snmpBox->GetStaticBox(), snmpGrid, "Host IP address:");
    m_snmpHost = addressField(snmpBox->GetStaticBox(), snmpGrid);
    snmpBox->Add(snmpGrid, 0, wxALIGN_RIGHT);
    advancedSizer->Add(snmpBox, 0, wxEXPAND | wxALL, 5);
    pane->SetSizer(advancedSizer);
    top->Add(m_advanced, 0, wxEXPAND);

    // Buttons.
    auto* buttons = new wxPanel(this);
    auto* buttonSizer = new wxBoxSizer(wxHORIZONTAL);
    buttonSizer->Add(new wxButton(buttons, wxID_OK, "Apply"), 0, wxALL, 5);
    // The same margins all round, so the two buttons stand on one line.
    buttonSizer->Add(new wxButton(buttons, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    buttons->SetSizer(buttonSizer);
    top->Add(buttons, 0, wxALIGN_RIGHT);

    SetSizerAndFit(top);
    // Comes after the fit, which would otherwise replace the width set for the title.
    FitTitle(this);
}

NetSettingsDialog::~NetSettingsDialog() = default;

// Works on a copy, so m_device keeps naming the device itself. The result is the named property of
// its Settings / Network node.
gum::Path NetSettingsDialog::Property(const char* name) const
{
    gum::Path p = m_device;
    p.Append(gum::Intern("Settings"));
    p.Append(gum::Intern("Network"));
    p.SetProperty(gum::Intern(name));
    return p;
}

// Switches only the three basic address fields, not the dialog window; the SNMP host follows its
// own check box. The return value is simply the argument, not whether anything changed.
bool NetSettingsDialog::Enable(bool enable)
{
    m_ipAddress->Enable(enable);
    m_subnetMask->Enable(enable);
    m_gateway->Enable(enable);
    return enable;
}

void NetSettingsDialog::OnAutoIpClicked(wxCommandEvent&)
{
    Enable(!m_autoIp->GetValue());
}

void NetSettingsDialog::OnSnmpClicked(wxCommandEvent&)
{
    m_snmpHost->Enable(m_snmp->GetValue());
}

void NetSettingsDialog::OnAddressTextChanged(wxCommandEvent&)
{
    const wxString ip = m_ipAddress->GetValue();
    const wxString mask = m_subnetMask->GetValue();
    const wxString gateway = m_gateway->GetValue();
    const wxString host = m_snmpHost->GetValue();
    m_marks.ip = IsValidHostAddress(ip, mask) && ip != gateway && ip != host;
    m_marks.mask = IsValidNetmask(mask);
    m_marks.gateway = IsValidHostAddress(gateway, mask) && gateway != ip && gateway != host;
    m_marks.host = IsValidUnicastAddress(host) && host != ip && host != gateway;
    auto paint = [](wxTextCtrl* field, bool valid) {
        field->SetBackgroundColour(ResProv::GetColour(valid ? kColourGreenAppleLight : kColourRedLight));
        field->Refresh();
    };
    paint(m_ipAddress, m_marks.ip);
    paint(m_subnetMask, m_marks.mask);
    paint(m_gateway, m_marks.gateway);
    paint(m_snmpHost, m_marks.host);
}

bool NetSettingsDialog::TransferDataToWindow()
{
    gum::Tree* tree = gum::Tree::Get();
    const int level = GetLevel();
    bool autoIp = false;
    if (gum::GuardedGet<bool>(tree, level, Property("Auto-IP"), &gum::Property::GetValue, autoIp)) {
        m_autoIp->SetValue(autoIp);
        // Setting a check box from code raises no click event, so the fields must be switched here
        // as well. The same goes for the SNMP host below.
        Enable(!autoIp);
    }
    wxString text;
    // A field is set only when its read succeeds. SetValue raises a text event, so the marks are
    // worked out several times while later fields still hold their previous text; the call at the
    // end settles them.
    if (gum::GuardedGet<wxString>(tree, level, Property("IP address"), &gum::Property::GetValue, text))
        m_ipAddress->SetValue(text);
    if (gum::GuardedGet<wxString>(tree, level, Property("Subnet mask"), &gum::Property::GetValue, text))
        m_subnetMask->SetValue(text);
    if (gum::GuardedGet<wxString>(tree, level, Property("Gateway"), &gum::Property::GetValue, text))
        m_gateway->SetValue(text);
    int32_t port = 0;
    if (gum::GuardedGet<int32_t>(tree, level, Property("P2P RX port"), &gum::Property::GetValue, port))
        m_port->SetValue(port);  // the field keeps it within its range
    // Taken from the field, not from the tree, since the two can differ. With a device port of
    // 5000 the field shows 49152; if it still shows 49152 on Apply, 5000 is sent again rather than
    // 49152.
    m_shownPort = m_port->GetValue();
    bool snmp = false;
    if (gum::GuardedGet<bool>(tree, level, Property("SNMP"), &gum::Property::GetValue, snmp)) {
        m_snmp->SetValue(snmp);
        m_snmpHost->Enable(snmp);
    }
    if (gum::GuardedGet<wxString>(tree, level, Property("SNMP host"), &gum::Property::GetValue, text))
        m_snmpHost->SetValue(text);
    // The colours follow every text set above; once more for fields the
    // tree could not fill.
    wxCommandEvent none;
    OnAddressTextChanged(none);
    return true;
}

// Always returns false, so callers can return its result directly. wxDialog then stays open and
// the user can correct the input.
bool NetSettingsDialog::Refuse(const wxString& reason)
{
    ShowMessageBox(reason + "\nNothing has been sent to the device.", "Error", wxOK | wxICON_ERROR, this);
    return false;
}

// Runs when Apply is pressed, and wxDialog closes only if it returns true. All the refusals come
// before the first call to the listener, so a refused input leaves the device as it was.
bool NetSettingsDialog::TransferDataFromWindow()
{
    const wxString cannotSend = "The network settings could not be sent.";
    gum::Tree* tree = gum::Tree::Get();
    const int level = GetLevel();

    // The amplifier's configuration as the tree holds it.
    int32_t currentAutoIp = 0, currentPort = 0;
    wxString currentIpText, currentMaskText, currentGatewayText, treeHostText;
    // All of these must be readable: they decide whether anything has changed and fill in for
    // disabled fields. A guess in their place could be sent to the device as a setting.
    if (!gum::GuardedGet<int32_t>(tree, level, Property("Auto-IP"), &gum::Property::GetValue,
                                  currentAutoIp) ||
        !gum::GuardedGet<wxString>(tree, level, Property("IP address"), &gum::Property::GetValue,
                                   currentIpText) ||
        !gum::GuardedGet<wxString>(tree, level, Property("Subnet mask"), &gum::Property::GetValue,
                                   currentMaskText) ||
        !gum::GuardedGet<wxString>(tree, level, Property("Gateway"), &gum::Property::GetValue,
                                   currentGatewayText) ||
        !gum::GuardedGet<int32_t>(tree, level, Property("P2P RX port"), &gum::Property::GetValue,
                                  currentPort))
        return Refuse(cannotSend);
    // The stored host is only the stand-in for a disabled host field.
    gum::GuardedGet<wxString>(tree, level, Property("SNMP host"), &gum::Property::GetValue, treeHostText);

    IComm::NetworkConfig current, next;
    // Any address that does not parse, from the tree or from an enabled field, leaves this block
    // through the one handler below.
    try {
        current.autoIp = currentAutoIp != 0;
        current.address = ParseAddressOrThrow(currentIpText);
        current.subnetMask = ParseAddressOrThrow(currentMaskText);
        current.gateway = ParseAddressOrThrow(currentGatewayText);
        current.commandPort = static_cast<uint16_t>(currentPort);

        // A disabled field that does not parse stands for the tree's value
        // (the user cannot correct it); an enabled one must parse.
        auto field = [](wxTextCtrl* f, uint32_t stored) {
            uint32_t v = 0;
            // Only the combination of disabled and unreadable falls back. A disabled field with a
            // proper address is still taken from the window.
            if (!f->IsEnabled() && !ParseAddress(f->GetValue(), v))
                return stored;
            return ParseAddressOrThrow(f->GetValue());
        };
        next.autoIp = m_autoIp->GetValue();
        next.address = field(m_ipAddress, current.address);
        next.subnetMask = field(m_subnetMask, current.subnetMask);
        next.gateway = field(m_gateway, current.gateway);
        // The field cannot show ports below its range, which amplifiers
        // use: an untouched field keeps the amplifier's port.
        next.commandPort = m_port->GetValue() != m_shownPort ? static_cast<uint16_t>(m_port->GetValue())
                                                             : current.commandPort;
    } catch (const AddressParseError&) {
        return Refuse(cannotSend);
    }

    const bool snmp = m_snmp->GetValue();
    uint32_t host = 0;
    // An enabled host field must parse. For a disabled one the field's text is tried first, then
    // the tree's value, and 0 is used if neither is an address.
    if (m_snmpHost->IsEnabled()) {
        if (!ParseAddress(m_snmpHost->GetValue(), host))
            return Refuse(cannotSend);
    } else if (!ParseAddress(m_snmpHost->GetValue(), host) && !ParseAddress(treeHostText, host)) {
        host = 0;
    }

    // A new address or mask marked invalid could leave the amplifier
    // unreachable. The gateway's and host's colours stay advice.
    wxCommandEvent none;
    // Works out the marks from the texts as they stand now, so the checks below do not rely on an
    // earlier event.
    OnAddressTextChanged(none);
    if (!next.autoIp) {
        // Only a changed value can be refused: a device that already has an odd mask can still be
        // given a new port. The mark is also false when the address equals the gateway or the SNMP
        // host. With Auto-IP on, neither check applies.
        if (next.address != current.address && !m_marks.ip)
            return Refuse("The IP address is not valid.");
        if (next.subnetMask != current.subnetMask && !m_marks.mask)
            return Refuse("The subnet mask is not valid.");
    }

    const wxString name = m_device.GetLast().Text();
    IComm::Listener* listener = IComm::Listener::Instance();
    if (!listener)
        return true;
    // The SNMP setting is sent on every Apply, before any network change is requested. The network
    // configuration follows only if at least one of its five values differs, and then it is sent
    // whole.
    listener->SetSnmpHost(name, host, snmp);
    if (next.autoIp != current.autoIp || next.address != current.address ||
        next.subnetMask != current.subnetMask || next.commandPort != current.commandPort ||
        next.gateway != current.gateway)
        listener->SetNetwork(name, next);
    return true;
}
