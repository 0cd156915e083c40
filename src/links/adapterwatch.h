// Which of the PC's network adapters the listener talks to amplifiers on,
// looked at again while the program runs: a DHCP lease or a cable that
// arrives after the start gives an adapter its address late, and adapters
// come and go. The listener joins the amplifiers' multicast group on the
// adapters that become usable and leaves those that stop being usable; while
// none is usable, the survey's notice tells the user what was found and why
// it is not used.
#pragma once

#include "platform/netadapters.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace IComm {

// One network adapter as the listener sees it: its address and whether it
// is marked for communication.
struct AdapterChoice {
    std::string ipAddress;  // dotted text
    bool comm = false;
};

// How often the listener looks at the adapters again.
constexpr uint32_t kAdapterPollMs = 3000;

// What one look at the adapters found.
struct AdapterSurvey {
    // Addresses (host order) to talk on, in the system's order, each once.
    std::vector<uint32_t> usable;
    // While nothing is usable: one line for the user naming the adapters
    // found and why none is used; empty otherwise.
    wxString notice;
};

using AdapterLister = std::function<platform::AdapterListResult(std::vector<platform::NetAdapter>&)>;

// The adapters usable for amplifiers are the wired and wireless ones with
// an address other than "0.0.0.0" and "127.0.0.1" (as the adapter listing
// marks them for communication). The host's loopback is never named in the
// notice; every other adapter is, with its reason.
AdapterSurvey SurveyAdapters(platform::AdapterListResult result,
                             const std::vector<platform::NetAdapter>& list);
// Asks `lister` (any thread, when the lister allows it: the platform's
// does) and surveys what it lists.
AdapterSurvey SurveySystemAdapters(const AdapterLister& lister);
// The adapters marked for communication among `choices` (a notice is not
// made: the choices do not say why the others are not marked).
AdapterSurvey SurveyChoices(const std::vector<AdapterChoice>& choices);

struct AdapterChanges {
    std::vector<uint32_t> join;   // usable, not yet joined
    std::vector<uint32_t> leave;  // joined, no longer usable
};
AdapterChanges CompareAdapters(const std::vector<uint32_t>& joined, const std::vector<uint32_t>& usable);

}  // namespace IComm
