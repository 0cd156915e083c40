/*
 * Decides which adapter addresses are usable and what changed since the last look.
 * SurveySystemAdapters gets a list from the lister and passes it to SurveyAdapters, which sorts it
 * into usable addresses or reasons for a notice; SurveyChoices does the same for choices already
 * marked, without reasons. CompareAdapters then sets the usable addresses against the joined ones.
 * The functions keep no state and join or leave nothing themselves.
 */
#include "links/adapterwatch.h"

#include <boost/asio/ip/address_v4.hpp>

#include <algorithm>

namespace IComm {

namespace {

bool ParseAddress(const std::string& text, uint32_t& out)
{
    boost::system::error_code ec;
    const auto a = boost::asio::ip::make_address_v4(text, ec);
    if (ec)
        return false;
    out = a.to_uint();
    return true;
}

// Two adapters with the same address must give one entry, since CompareAdapters would otherwise
// list that address twice to join. The order of first appearance is kept.
void AddOnce(std::vector<uint32_t>& list, uint32_t address)
{
    if (std::find(list.begin(), list.end(), address) == list.end())
        list.push_back(address);
}

bool Contains(const std::vector<uint32_t>& list, uint32_t address)
{
    return std::find(list.begin(), list.end(), address) != list.end();
}

// "a", "a, b" ...; a long list of virtual links (a host of containers has
// dozens) ends in "and N more".
wxString NameList(const std::vector<std::string>& names)
{
    constexpr size_t kShown = 4;
    wxString text;
    for (size_t i = 0; i < names.size() && i < kShown; ++i) {
        if (i)
            text += ", ";
        text += wxString::FromUTF8(names[i]);
    }
    // Five names a to e give "a, b, c, d and 1 more".
    if (names.size() > kShown)
        text += wxString::Format(" and %zu more", names.size() - kShown);
    return text;
}

}  // namespace

AdapterSurvey SurveyAdapters(platform::AdapterListResult result,
                             const std::vector<platform::NetAdapter>& list)
{
    AdapterSurvey survey;
    std::vector<wxString> reasons;
    std::vector<std::string> virtualLinks;
    for (const platform::NetAdapter& a : list) {
        if (a.loopback)
            continue;
        const bool card =
            a.type == platform::AdapterType::Ethernet || a.type == platform::AdapterType::Wireless;
        const wxString name = wxString::FromUTF8(a.name);
        uint32_t address = 0;
        // The type is tested before the address, so a link that is neither wired nor wireless is
        // never usable, even with a valid address. These links are gathered to share one reason
        // instead of filling the line with one each.
        if (!card)
            virtualLinks.push_back(a.name);
        else if (a.ipAddress == "0.0.0.0")
            reasons.push_back(name + " has no IPv4 address");
        else if (!platform::IsCommAddress(a.ipAddress))
            reasons.push_back(name + " has only the address " + wxString::FromUTF8(a.ipAddress));
        else if (ParseAddress(a.ipAddress, address))
            AddOnce(survey.usable, address);
    }
    // One usable address is enough to drop all the reasons collected, which leaves the notice
    // empty.
    if (!survey.usable.empty())
        return survey;
    if (!virtualLinks.empty())
        reasons.push_back(
            NameList(virtualLinks) +
            (virtualLinks.size() == 1
                 ? " is a virtual link (of virtual machines, containers or tunnels), not a network card"
                 : " are virtual links (of virtual machines, containers or tunnels), not network cards"));
    wxString why;
    for (const wxString& r : reasons)
        why += (why.empty() ? "" : "; ") + r;
    // Reached when no adapter gave a reason, as with an empty list or loopback alone. Only here
    // does the lister's result matter.
    if (why.empty())
        why = result == platform::AdapterListResult::NotSupported ? "the system's adapter list cannot be read"
                                                                  : "the system lists no network card";
    survey.notice = "No network adapter for amplifiers: " + why + ".";
    return survey;
}

AdapterSurvey SurveySystemAdapters(const AdapterLister& lister)
{
    std::vector<platform::NetAdapter> list;
    // Without a lister the list stays empty and NoData leads to the "lists no network card"
    // notice.
    const platform::AdapterListResult result = lister ? lister(list) : platform::AdapterListResult::NoData;
    return SurveyAdapters(result, list);
}

AdapterSurvey SurveyChoices(const std::vector<AdapterChoice>& choices)
{
    AdapterSurvey survey;
    for (const AdapterChoice& c : choices) {
        uint32_t address = 0;
        // A marked choice whose text is not an IPv4 address is skipped.
        if (c.comm && ParseAddress(c.ipAddress, address))
            AddOnce(survey.usable, address);
    }
    return survey;
}

// Joined {A, B} against usable {B, C} gives join {C} and leave {A}. Order does not matter: the
// same addresses in another order give two empty lists. With nothing usable, every joined address
// is to be left.
AdapterChanges CompareAdapters(const std::vector<uint32_t>& joined, const std::vector<uint32_t>& usable)
{
    AdapterChanges changes;
    for (uint32_t a : usable)
        if (!Contains(joined, a))
            changes.join.push_back(a);
    for (uint32_t a : joined)
        if (!Contains(usable, a))
            changes.leave.push_back(a);
    return changes;
}

}  // namespace IComm
