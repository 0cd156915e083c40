// The listener's discovery socket and the adapters it talks on: the
// multicast group is joined on every usable adapter, and, with an adapter
// watch, on adapters that become usable while the program runs.
#include "links/discovery_socket.h"

#include "protocol/packet.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <wx/log.h>

#include <algorithm>
#include <array>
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

// The socket and the watch timer, used only by the listener thread (and by
// Close once it has ended).
struct DiscoverySocket::Io {
    // The socket is not opened here. Until OpenSocket succeeds is_open() is false, and Close and
    // ApplyAdapters go by that.
    explicit Io(asio::io_context& io) : socket(io), adapterWatch(io) {}
    udp::socket socket;
    asio::steady_timer adapterWatch;
    // The buffer and the sender live here because an asynchronous receive writes to them after
    // StartReceive has returned. One receive is pending at a time, so one of each is enough.
    std::array<uint8_t, kMaxDatagram> buffer{};
    udp::endpoint sender;
};

DiscoverySocket::DiscoverySocket(asio::io_context& io, const std::atomic<bool>& shuttingDown, Options options,
                                 Hooks hooks)
    : m_shuttingDown(shuttingDown),
      m_options(std::move(options)),
      m_hooks(std::move(hooks)),
      m_io(std::make_unique<Io>(io))
{}

// Defined here because Io is complete only in this file, and the unique_ptr needs the complete
// type to delete it.
DiscoverySocket::~DiscoverySocket() = default;

void DiscoverySocket::SetState(State state)
{
    // The state changes under the mutex so that a thread in WaitUntilStarted, which has just
    // tested it and is about to sleep, cannot miss the notification.
    std::lock_guard<std::mutex> lock(m_stateMutex);
    m_state.store(state);
    m_stateCond.notify_all();
}

// Waiting and Inert end the wait as Running does. When the time runs out first, the result is
// still Starting.
DiscoverySocket::State DiscoverySocket::WaitUntilStarted(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_stateCond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_state.load() != State::Starting; });
    return m_state.load();
}

// The state is set last on each way out, so a thread woken by it finds the address lists and the
// bound port already filled in.
bool DiscoverySocket::Start()
{
    // With a watch, the adapters as the system has them now; otherwise
    // those read at construction.
    const AdapterSurvey first =
        m_options.watchAdapters ? m_options.watchAdapters() : SurveyChoices(m_options.adapters);
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        // For now these are only candidates: JoinMulticastGroup cuts the list down to the adapters
        // it really joined. The own addresses keep all usable ones, joined or not.
        m_multicastAdapters = first.usable;
        m_ownAddresses = first.usable;
        m_ownAddressesVersion.fetch_add(1);
    }
    if (first.usable.empty()) {
        wxLogWarning("No (usable) network interfaces found.");
        if (!m_options.watchAdapters) {
            SetState(State::Inert);
            return false;
        }
        // No socket until an adapter is usable; results (the notice) are
        // handed over all the same.
        TellAdapterNotice(first.notice);
        if (m_hooks.waiting)
            m_hooks.waiting();
        ArmAdapterWatch();
        SetState(State::Waiting);
        return true;
    }
    // The flag is read again after a failure, so that a program that is just ending does not log a
    // network problem.
    if (m_shuttingDown.load() || !StartSocket()) {
        if (!m_shuttingDown.load())
            wxLogWarning("Unable to connect to network.");
        SetState(State::Inert);
        return false;
    }
    if (m_options.watchAdapters)
        ArmAdapterWatch();
    SetState(State::Running);
    return true;
}

bool DiscoverySocket::StartSocket()
{
    // The group can only be joined on an open socket, and the receive comes last so that the owner
    // has heard `opened` before its first datagram.
    if (!OpenSocket())
        return false;
    JoinMulticastGroup();
    if (m_hooks.opened)
        m_hooks.opened();
    StartReceive();
    return true;
}

// One error code runs through all the steps: each step is done only while it is clear, so the
// first failure reaches the end. The socket is then closed again, which lets a later look at the
// adapters start afresh.
bool DiscoverySocket::OpenSocket()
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
    // Read back from the socket, because with port 0 the system picks the number while binding.
    m_boundPort.store(s.local_endpoint(ec).port());
    return true;
}

// Keeps exactly one receive pending. The handler starts the next one only after the hooks have
// returned, since that receive writes into the same buffer.
void DiscoverySocket::StartReceive()
{
    m_io->socket.async_receive_from(asio::buffer(m_io->buffer), m_io->sender,
                                    [this](const boost::system::error_code& ec, size_t bytes) {
                                        // An aborted receive means that the socket was closed or
                                        // the receive cancelled. Starting another one here would
                                        // only fail again and again.
                                        if (m_shuttingDown.load() || ec == asio::error::operation_aborted)
                                            return;
                                        if (!ec && m_hooks.datagram)
                                            m_hooks.datagram(m_io->buffer.data(), bytes);
                                        if (m_hooks.received)
                                            m_hooks.received();
                                        StartReceive();  // failed receives are retried at once, unlogged
                                    });
}

// An error counts as not drained, so a caller does not take an unreadable socket for an empty one.
bool DiscoverySocket::Drained() const
{
    boost::system::error_code ec;
    const size_t waiting = m_io->socket.available(ec);
    return !ec && waiting == 0;
}

size_t DiscoverySocket::ReceiveCapacity() const
{
    boost::system::error_code ec;
    asio::socket_base::receive_buffer_size size;
    m_io->socket.get_option(size, ec);
    return ec ? kListenerReceiveBuffer : static_cast<size_t>(size.value());
}

void DiscoverySocket::Close()
{
    if (!m_io->socket.is_open())
        return;
    // The memberships are left while the socket is still open, since the option needs an open
    // socket.
    LeaveMulticastGroup();
    boost::system::error_code ignored;
    m_io->socket.shutdown(asio::socket_base::shutdown_both, ignored);
    m_io->socket.close(ignored);
}

// ---------------------------------------------------------------- addresses

std::vector<uint32_t> DiscoverySocket::MulticastAdapters() const
{
    std::lock_guard<std::mutex> lock(m_addressMutex);
    return m_multicastAdapters;
}

std::vector<uint32_t> DiscoverySocket::OwnAddresses() const
{
    std::lock_guard<std::mutex> lock(m_addressMutex);
    return m_ownAddresses;
}

void DiscoverySocket::CopyOwnAddresses(std::vector<uint32_t>& copy, uint64_t& version) const
{
    // The quick way out takes no lock. A caller that starts with version 0 gets its first copy
    // once Start has moved the counter to 1.
    if (version == m_ownAddressesVersion.load())
        return;
    std::lock_guard<std::mutex> lock(m_addressMutex);
    copy = m_ownAddresses;
    // Read under the same lock under which the list and the counter are changed together, so the
    // version returned belongs to the list copied.
    version = m_ownAddressesVersion.load();
}

// Tries each candidate by itself and keeps those that worked: of three adapters with one failing,
// two stay in the list. A group address that cannot be parsed empties it.
void DiscoverySocket::JoinMulticastGroup()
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

void DiscoverySocket::LeaveMulticastGroup()
{
    boost::system::error_code ec;
    const auto group = asio::ip::make_address_v4(m_options.multicastGroup, ec);
    if (ec)
        return;
    // The list is kept as it is; only the socket's memberships go. A leave that fails is ignored,
    // because the socket is closed right afterwards.
    std::lock_guard<std::mutex> lock(m_addressMutex);
    for (uint32_t a : m_multicastAdapters) {
        boost::system::error_code ignored;
        m_io->socket.set_option(asio::ip::multicast::leave_group(group, asio::ip::address_v4(a)), ignored);
    }
}

// ----------------------------------------------------------- adapter watch

void DiscoverySocket::ArmAdapterWatch()
{
    m_io->adapterWatch.expires_after(std::chrono::milliseconds(m_options.adapterPollMs));
    m_io->adapterWatch.async_wait([this](const boost::system::error_code& ec) {
        if (m_shuttingDown.load() || ec == asio::error::operation_aborted)
            return;
        ApplyAdapters(m_options.watchAdapters());
        // Armed again only after the look has been dealt with, so two looks cannot overlap and the
        // interval counts from the end of the last one.
        ArmAdapterWatch();
    });
}

// Without a socket, the first usable adapter makes it open one; with a socket, only the
// memberships that differ are changed. The own addresses are brought up to date in both cases.
void DiscoverySocket::ApplyAdapters(const AdapterSurvey& survey)
{
    {
        std::lock_guard<std::mutex> lock(m_addressMutex);
        // The version moves only on a real difference, otherwise each poll would make the datagram
        // handling copy the list again.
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
            // Set before StartSocket, which joins on this list. The lock is let go first, because
            // JoinMulticastGroup takes the same mutex and it is not recursive.
            std::lock_guard<std::mutex> lock(m_addressMutex);
            m_multicastAdapters = survey.usable;
        }
        if (!StartSocket()) {
            // Tried again at the next look, logged once.
            if (!m_socketFailureLogged)
                wxLogWarning("Unable to connect to network.");
            m_socketFailureLogged = true;
            std::lock_guard<std::mutex> lock(m_addressMutex);
            // Without a socket there is no membership, so the candidates must not be seen as
            // joined adapters.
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
    // Works on a copy, so the mutex is not held during the socket calls. Only the listener thread
    // changes the list, so the copy cannot go stale. With A and B joined, A to leave and C to
    // join, it ends as B and C.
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

// Called at each look, so an unchanged notice is dropped and a lasting lack of adapters is logged
// once. The empty text that withdraws a notice is passed on but not logged.
void DiscoverySocket::TellAdapterNotice(const wxString& notice)
{
    if (notice == m_adapterNotice)
        return;
    m_adapterNotice = notice;
    if (!notice.empty())
        wxLogWarning("%s", notice);
    if (m_hooks.notice)
        m_hooks.notice(notice);
}

}  // namespace IComm
