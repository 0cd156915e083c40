// The listener thread's start, its socket and the adapters it talks on:
// the multicast group is joined on every usable adapter, and, with an
// adapter watch, on adapters that become usable while the program runs.
#include "links/listener.h"
#include "links/listener_io.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/names.h"
#include "platform/threads.h"
#include "protocol/treewrite.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <wx/log.h>

#include <algorithm>
#include <chrono>

namespace IComm {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

bool ParseDotted(const std::string& text, uint32_t& out)
{
    boost::system::error_code ec;
    const auto a = asio::ip::make_address_v4(text, ec);
    if (ec)
        return false;
    out = a.to_uint();
    return true;
}

wxString DottedList(const std::vector<uint32_t>& addresses)
{
    wxString text;
    for (uint32_t a : addresses)
        text += (text.empty() ? "" : ", ") + wxString(asio::ip::address_v4(a).to_string());
    return text;
}

}  // namespace

std::vector<AdapterChoice> AdaptersFromTree(const gum::Proxy& reader)
{
    std::vector<AdapterChoice> out;
    gum::Tree* tree = gum::Tree::Get();
    wxArrayString names;
    const gum::Path& adapters = kPathLocalNetworkAdapters;
    if (!tree || !reader.GetElementNames(adapters + gum::Path("*"), names))
        return out;
    for (const wxString& name : names) {
        gum::Path element = adapters;
        element.Append(gum::Intern(name));
        bool comm = false;
        wxString address;
        if (!gum::GuardedGet<bool>(tree, reader.GetLevel(), element.WithProperty(gum::Intern("Comm")),
                                   &gum::Property::GetValue, comm) ||
            !comm)
            continue;
        if (gum::GuardedGet<wxString>(tree, reader.GetLevel(),
                                      element.WithProperty(gum::Intern("IP address")),
                                      &gum::Property::GetValue, address))
            out.push_back({address.ToStdString(), true});
    }
    return out;
}

void Listener::SetState(State state)
{
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_state.store(state);
    m_stateCond.notify_all();
}

void Listener::Run()
{
    platform::SetCurrentThreadName("sd-listener");
    // With a watch, the adapters as the system has them now; otherwise
    // those read at construction.
    const AdapterSurvey first =
        m_options.watchAdapters ? m_options.watchAdapters() : SurveyChoices(m_adapterCopy);
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        m_multicastAdapters = first.usable;
        m_ownAddresses = first.usable;
        m_ownAddressesVersion.fetch_add(1);
    }
    if (first.usable.empty()) {
        wxLogWarning("No (usable) network interfaces found.");
        if (!m_options.watchAdapters) {
            SetState(State::Inert);
            return;
        }
        // No socket until an adapter is usable; results (the notice) are
        // handed over all the same.
        TellAdapterNotice(first.notice);
        ArmFlush();
        ArmAdapterWatch();
        SetState(State::Waiting);
    } else {
        if (m_shuttingDown.load() || !StartSocket()) {
            if (!m_shuttingDown.load())
                wxLogWarning("Unable to connect to network.");
            SetState(State::Inert);
            return;
        }
        if (m_options.watchAdapters)
            ArmAdapterWatch();
        SetState(State::Running);
    }
    // Handlers run here until the destructor stops the I/O service; an
    // exception from one of them is logged and the loop goes on.
    while (!m_shuttingDown.load()) {
        try {
            m_io->io.run();
            break;
        } catch (const std::exception& e) {
            wxLogWarning("Listener: %s", wxString::FromUTF8(e.what()));
        }
    }
}

bool Listener::StartSocket()
{
    if (!OpenSocket())
        return false;
    JoinMulticastGroup();
    {
        boost::system::error_code ec;
        asio::socket_base::receive_buffer_size size;
        m_io->socket.get_option(size, ec);
        m_accessAnswers->SetSocketCapacity(ec ? kListenerReceiveBuffer : static_cast<size_t>(size.value()));
    }
    // An answer noted while the listener waits for datagrams is looked at
    // at once.
    m_accessAnswers->SetWake([this] {
        asio::post(m_io->io, [this] {
            if (!m_shuttingDown.load())
                TakeInAccessAnswers();
        });
    });
    StartReceive();
    // A listener that waited for an adapter has its hand-over going
    // already (re-arming it would cut the wait short).
    if (m_io->flush.expiry() == asio::steady_timer::time_point())
        ArmFlush();
    m_registry->StartSupervision();
    return true;
}

bool Listener::OpenSocket()
{
    boost::system::error_code ec;
    udp::socket& s = m_io->socket;
    uint32_t bindAddress = 0;
    if (!ParseDotted(m_options.bindAddress, bindAddress))
        return false;
    s.open(udp::v4(), ec);
    // Only a fixed port is bound for reuse: the system may hand one
    // ephemeral port to several sockets that all allow reuse, and another
    // socket on the listener's port would take datagrams meant for it.
    if (!ec && m_options.port != 0)
        s.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        s.set_option(asio::socket_base::receive_buffer_size(kListenerReceiveBuffer), ec);
    if (!ec)
        s.set_option(asio::socket_base::send_buffer_size(32768), ec);
    if (!ec)
        s.bind(udp::endpoint(asio::ip::address_v4(bindAddress), m_options.port), ec);
    if (ec) {
        boost::system::error_code ignored;
        s.close(ignored);
        return false;
    }
    m_boundPort.store(s.local_endpoint(ec).port());
    return true;
}

void Listener::JoinMulticastGroup()
{
    boost::system::error_code ec;
    const auto group = asio::ip::make_address_v4(m_options.multicastGroup, ec);
    std::lock_guard<std::mutex> lock(m_addressMutex);
    if (ec) {
        m_multicastAdapters.clear();
    } else {
        std::vector<uint32_t> joined;
        for (uint32_t a : m_multicastAdapters) {
            boost::system::error_code jec;
            m_io->socket.set_option(asio::ip::multicast::join_group(group, asio::ip::address_v4(a)), jec);
            if (!jec)
                joined.push_back(a);
        }
        m_multicastAdapters = std::move(joined);
    }
    // Discovery by beacons sent to this host goes on without the group.
    if (m_multicastAdapters.empty())
        wxLogWarning("Unable to join multicast group on any interface.");
}

void Listener::LeaveMulticastGroup()
{
    boost::system::error_code ec;
    const auto group = asio::ip::make_address_v4(m_options.multicastGroup, ec);
    if (ec)
        return;
    std::lock_guard<std::mutex> lock(m_addressMutex);
    for (uint32_t a : m_multicastAdapters) {
        boost::system::error_code ignored;
        m_io->socket.set_option(asio::ip::multicast::leave_group(group, asio::ip::address_v4(a)), ignored);
    }
}

void Listener::ArmAdapterWatch()
{
    m_io->adapterWatch.expires_after(std::chrono::milliseconds(m_options.adapterPollMs));
    m_io->adapterWatch.async_wait([this](const boost::system::error_code& ec) {
        if (m_shuttingDown.load() || ec == asio::error::operation_aborted)
            return;
        ApplyAdapters(m_options.watchAdapters());
        ArmAdapterWatch();
    });
}

void Listener::ApplyAdapters(const AdapterSurvey& survey)
{
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        if (survey.usable != m_ownAddresses) {
            m_ownAddresses = survey.usable;
            m_ownAddressesVersion.fetch_add(1);
        }
    }
    if (!m_io->socket.is_open()) {
        if (survey.usable.empty()) {
            TellAdapterNotice(survey.notice);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_addressMutex);
            m_multicastAdapters = survey.usable;
        }
        if (!StartSocket()) {
            // Tried again at the next look, logged once.
            if (!m_socketFailureLogged)
                wxLogWarning("Unable to connect to network.");
            m_socketFailureLogged = true;
            std::lock_guard<std::mutex> lock(m_addressMutex);
            m_multicastAdapters.clear();
            return;
        }
        wxLogMessage("Looking for amplifiers on %s.", DottedList(MulticastAdapters()));
        TellAdapterNotice(wxString());
        SetState(State::Running);
        return;
    }
    boost::system::error_code ec;
    const auto group = asio::ip::make_address_v4(m_options.multicastGroup, ec);
    if (ec)
        return;
    std::vector<uint32_t> joined = MulticastAdapters();
    const AdapterChanges changes = CompareAdapters(joined, survey.usable);
    for (uint32_t a : changes.leave) {
        // The membership is left by the address it was joined with, which
        // works after the address went too; an adapter that has gone took
        // its membership with it, and the leave's failure changes nothing.
        boost::system::error_code ignored;
        m_io->socket.set_option(asio::ip::multicast::leave_group(group, asio::ip::address_v4(a)), ignored);
        joined.erase(std::remove(joined.begin(), joined.end(), a), joined.end());
    }
    std::vector<uint32_t> added;
    for (uint32_t a : changes.join) {
        boost::system::error_code jec;
        m_io->socket.set_option(asio::ip::multicast::join_group(group, asio::ip::address_v4(a)), jec);
        // A join that fails is tried again at the next look.
        if (!jec) {
            joined.push_back(a);
            added.push_back(a);
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        m_multicastAdapters = joined;
    }
    if (!changes.leave.empty())
        wxLogMessage("No longer looking for amplifiers on %s.", DottedList(changes.leave));
    if (!added.empty())
        wxLogMessage("Looking for amplifiers on %s.", DottedList(added));
    TellAdapterNotice(survey.usable.empty() ? survey.notice : wxString());
}

void Listener::TellAdapterNotice(const wxString& notice)
{
    if (notice == m_adapterNotice)
        return;
    m_adapterNotice = notice;
    if (!notice.empty())
        wxLogWarning("%s", notice);
    if (m_options.adapterNotice)
        m_results.PostFunctor(std::make_unique<CallFunctor>(
            gum::Path(), kFunctorOrdinary, [tell = m_options.adapterNotice, notice] { tell(notice); }));
}

}  // namespace IComm
