// "Device network settings": the modal dialog of the Settings page's "Edit"
// button. It shows one amplifier's IP configuration (automatic addressing,
// address, subnet mask, gateway), the UDP port on which it takes commands
// and its SNMP trap settings, colours the typed addresses green or red
// while they are typed, and on "Apply" sends the settings to the amplifier.
//
// It never writes the tree: the new values appear there when the amplifier
// reports them. "Apply" first reads every tree value and parses every
// address it will send; only when all of that succeeded does it queue
// anything, so a failure sends nothing and keeps the dialog open with a
// message. A new address or subnet mask that is marked invalid is refused
// the same way (it could leave the amplifier unreachable); the amplifier's
// own values are always accepted.
#pragma once

#include <cstdint>
#include <stdexcept>

#include <wx/dialog.h>

#include "gum/path.h"
#include "gum/proxy.h"

class wxCheckBox;
class wxCollapsiblePane;
class wxSpinCtrl;
class wxTextCtrl;

// The address checks behind the fields' colours. Each first requires four
// dot-separated parts that parse as an IPv4 address.
// A unicast address: not 0.0.0.0, not multicast (224 to 239), not 127.0.0.1
// and not 255.255.255.255.
bool IsValidUnicastAddress(const wxString& address);
// A unicast address that is not the broadcast address of its subnet when
// `mask` parses (otherwise that test is skipped).
bool IsValidHostAddress(const wxString& address, const wxString& mask);
// Neither 0.0.0.0 nor 255.255.255.255, and its ones contiguous from the top.
bool IsValidNetmask(const wxString& mask);

// An address text that does not parse.
class AddressParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address as a number, first octet most significant; throws
// AddressParseError when the text is no IPv4 address.
uint32_t ParseAddressOrThrow(const wxString& text);

class NetSettingsDialog : public wxDialog, public gum::Proxy {
public:
    // `device`: the device element's path with its id name (no variables),
    // so the dialog stays with the amplifier it was opened for.
    NetSettingsDialog(wxWindow* parent, const gum::Path& device);
    ~NetSettingsDialog() override;

    // Enables or disables the IP address, subnet mask and gateway fields
    // together; the dialog stays enabled. Returns the argument.
    bool Enable(bool enable = true) override;

    bool TransferDataToWindow() override;
    // "Apply": sends the settings; false (after a message) keeps the
    // dialog open and sends nothing.
    bool TransferDataFromWindow() override;

    void OnAutoIpClicked(wxCommandEvent& event);
    void OnSnmpClicked(wxCommandEvent& event);
    void OnAddressTextChanged(wxCommandEvent& event);

    // Whether each address field is marked valid (green), as last coloured.
    struct Marks {
        bool ip = false, mask = false, gateway = false, host = false;
    };
    const Marks& GetMarks() const { return m_marks; }

    const gum::Path& DevicePath() const { return m_device; }

    // The controls, for tests; owned by the window.
    wxCheckBox* m_autoIp = nullptr;
    wxCheckBox* m_snmp = nullptr;
    wxTextCtrl* m_ipAddress = nullptr;
    wxTextCtrl* m_subnetMask = nullptr;
    wxTextCtrl* m_gateway = nullptr;
    wxTextCtrl* m_snmpHost = nullptr;
    wxSpinCtrl* m_port = nullptr;
    wxCollapsiblePane* m_advanced = nullptr;

private:
    gum::Path Property(const char* name) const;
    // Shows "<reason>\nNothing has been sent to the device." in an error
    // box; returns false for the caller to pass on.
    bool Refuse(const wxString& reason);

    gum::Path m_device;
    Marks m_marks;
    // The port the field showed after filling; the port counts as changed
    // only when the field shows another one.
    int m_shownPort = 0;
};
