/*
 * Plays the analyser's side of the exchange on one background thread that runs io. Start binds a
 * UDP socket and a TCP acceptor; an announcement that parses makes OnAnnouncement connect back and
 * write the acceptor's port, and Accept then takes the program's connection. From there
 * ReadRequest, OnRequest and Serve form a loop that takes one request, picks a scripted fault,
 * builds the reply and reads again once it is written. The sockets and the session belong to the
 * io thread, while the script, counters and records are shared with the callers under the mutex.
 */
#include "tools/smaartsim/smaartsim.h"

#include "analyser/smaartwire.h"

#include <cstring>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include <boost/asio.hpp>

namespace smaartsim {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using boost::system::error_code;
namespace wire = analyser::smaart;

namespace {

// Splits at the first colon of a line, so a value may hold colons itself: "Type:1" and "Meas:A:B"
// give Type = "1" and Meas = "A:B". Lines without a colon are skipped, and of a repeated key the
// first value stays, because emplace does not overwrite.
std::map<std::string, std::string> ParseText(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            keys.emplace(line.substr(0, colon), line.substr(colon + 1));
    }
    return keys;
}

// Left and Right come out as "Left","Right" with the quotes included; no names give an empty
// string, so the reply text is then just "Members:".
std::string Members(const std::vector<std::string>& names)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i ? ",\"" : "\"") + names[i] + "\"";
    return out;
}

// Numbers in answers and replies go through here, float bits too, so they share the byte order of
// WriteU32.
void Put(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t b[4];
    wire::WriteU32(b, v);
    out.insert(out.end(), b, b + 4);
}

}  // namespace

// The members above the mutex are set up before the thread starts and then left to the io thread,
// apart from reads of options and of the bound port. Those below it are touched only with the
// mutex held.
struct SmaartSim::Impl {
    Options options;
    asio::io_context io;
    // Keeps io.run() from returning when no operation is pending.
    asio::executor_work_guard<asio::io_context::executor_type> work{asio::make_work_guard(io)};
    udp::socket announce{io};
    tcp::acceptor acceptor{io};
    // The one connection being served. Handlers hold their own pointer to the socket and compare
    // it with this one to see whether they have been overtaken.
    std::shared_ptr<tcp::socket> session;
    // Holds the unanswered connections open: without a reference here the socket would close, and
    // the program would see a closed connection instead of silence.
    std::vector<std::shared_ptr<tcp::socket>> silent;
    asio::steady_timer lateTimer{io};
    udp::endpoint sender;
    uint8_t datagram[64] = {};
    uint8_t header[8] = {};
    std::vector<uint8_t> request;
    std::thread thread;

    mutable std::mutex mutex;
    std::vector<Group> groups[2];
    std::vector<Block> data[2];
    std::string invalid;
    std::vector<Fault> faults;
    uint32_t answerMagic = wire::kAnnounceMagic;
    int silentAnswers = 0;
    bool dropped = false;
    std::vector<Record> records;
    // Set while a reply goes out and taken over by the next request's record.
    bool nextOverlapped = false;
    int announcements = 0;
    int answers = 0;
    int connections = 0;
    int replies = 0;

    // Call with the mutex held and drop the pointer before releasing it, as SetGroups replaces the
    // vectors it points into. The first match over the type's groups wins; type & 1 keeps the
    // index within the two arrays.
    Measurement* Find(int type, const std::string& name)
    {
        for (Group& g : groups[type & 1])
            for (Measurement& m : g.measurements)
                if (m.name == name)
                    return &m;
        return nullptr;
    }

    // Open, bind and listen throw on failure, which leaves the constructor before a thread exists.
    // The first receive and accept are queued before the thread starts, so nothing touches the
    // sockets from two threads here.
    void Start()
    {
        const auto address = asio::ip::make_address_v4(options.address);
        announce.open(udp::v4());
        announce.bind(udp::endpoint(address, options.announcePort));
        acceptor.open(tcp::v4());
        acceptor.set_option(asio::socket_base::reuse_address(true));
        // Port 0 lets the system choose; the program learns the port from the answer to its
        // announcement.
        acceptor.bind(tcp::endpoint(address, 0));
        acceptor.listen();
        ReceiveAnnouncement();
        Accept();
        thread = std::thread([this] { io.run(); });
    }

    // The join has to come before Impl is destroyed, because the handlers use its members.
    // io.stop() makes run() return without waiting for pending operations, so an outstanding late
    // reply does not hold this up.
    void Stop()
    {
        work.reset();
        io.stop();
        if (thread.joinable())
            thread.join();
    }

    void ReceiveAnnouncement()
    {
        announce.async_receive_from(asio::buffer(datagram), sender,
                                    [this](const error_code& ec, std::size_t n) {
                                        // Cancelling ends the chain; after another error or a
                                        // datagram that does not parse, the next receive is still
                                        // started.
                                        if (ec == asio::error::operation_aborted)
                                            return;
                                        uint16_t port = 0;
                                        // The program listens at the datagram's source address but
                                        // on the port named inside the datagram, not on the source
                                        // port.
                                        if (!ec && wire::ParseAnnouncement(datagram, n, port))
                                            OnAnnouncement(asio::ip::tcp::endpoint(sender.address(), port));
                                        ReceiveAnnouncement();
                                    });
    }

    // Runs on the io thread. The lock covers only the counters and the copies of the script, so a
    // change made during the connect affects the next announcement, not this one.
    void OnAnnouncement(const tcp::endpoint& listener)
    {
        uint32_t magic;
        bool keepSilent = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++announcements;
            // An announcement ignored here has been counted but uses up none of the silent
            // answers.
            if (dropped)
                return;
            magic = answerMagic;
            if (silentAnswers > 0) {
                --silentAnswers;
                keepSilent = true;
            }
        }
        // The answer comes from the address the server listens on, as from
        // an analyser host: the program connects back to the answer's source.
        auto socket = std::make_shared<tcp::socket>(io);
        // Open and bind report through the error code: an exception would leave io.run() and end
        // the process.
        error_code bound;
        socket->open(tcp::v4(), bound);
        if (!bound)
            socket->bind(tcp::endpoint(acceptor.local_endpoint().address(), 0), bound);
        if (bound)
            return;
        socket->async_connect(listener, [this, socket, magic, keepSilent](const error_code& ec) {
            if (ec)
                return;
            if (keepSilent) {
                silent.push_back(socket);
                return;
            }
            // async_write does not copy its data, so the handler holds the buffer, and the socket
            // with it, until the write is over. The socket closes when the last handler lets go of
            // it.
            auto answer = std::make_shared<std::vector<uint8_t>>();
            Put(*answer, magic);
            // The port goes out as a full 32-bit number, which makes the answer eight bytes long.
            Put(*answer, acceptor.local_endpoint().port());
            asio::async_write(*socket, asio::buffer(*answer),
                              [this, socket, answer, magic](const error_code& e, std::size_t) {
                                  if (!e && magic == wire::kAnnounceMagic) {
                                      std::lock_guard<std::mutex> lock(mutex);
                                      ++answers;
                                  }
                              });
        });
    }

    // Keeps one accept pending by starting the next from the handler, after errors as well; only
    // cancelling ends the chain.
    void Accept()
    {
        auto socket = std::make_shared<tcp::socket>(io);
        acceptor.async_accept(*socket, [this, socket](const error_code& ec) {
            if (ec == asio::error::operation_aborted)
                return;
            if (!ec) {
                bool refuse;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    // While dropped, a connection is still taken from the listen queue but closed
                    // at once and not counted.
                    refuse = dropped;
                    if (!refuse)
                        ++connections;
                }
                if (refuse) {
                    error_code ignored;
                    socket->close(ignored);
                } else {
                    // The newest connection replaces the old one. The old one must be closed
                    // first, since CloseSession works on whatever session points to.
                    CloseSession();
                    session = socket;
                    ReadRequest(socket);
                }
            }
            Accept();
        });
    }

    // Call on the io thread. Errors are ignored because the other side may already be gone;
    // resetting session makes handlers still holding the old socket return at their comparison.
    void CloseSession()
    {
        if (session) {
            error_code ec;
            session->shutdown(tcp::socket::shutdown_both, ec);
            session->close(ec);
            session.reset();
        }
    }

    // Reads the eight header bytes, then as many body bytes as they announce. header and request
    // are shared buffers, so one read at a time may be pending for the session.
    void ReadRequest(std::shared_ptr<tcp::socket> socket)
    {
        asio::async_read(*socket, asio::buffer(header), [this, socket](const error_code& ec, std::size_t) {
            if (ec || socket != session)
                return;
            // The length leaves out the header. At least 24 are needed because OnRequest reads
            // fixed fields up to byte 32 of the whole message, 8 + 24.
            const uint32_t length = wire::ReadU32(header + 4);
            if (wire::ReadU32(header) != wire::kRequestMagic || length < 24 || length > 4096) {
                CloseSession();
                return;
            }
            // The header is kept in front of the body so that the offsets in OnRequest count from
            // the start of the message.
            request.assign(length + 8, 0);
            std::memcpy(request.data(), header, 8);
            asio::async_read(*socket, asio::buffer(request.data() + 8, length),
                             [this, socket](const error_code& e, std::size_t) {
                                 if (e || socket != session)
                                     return;
                                 OnRequest(socket);
                             });
        });
    }

    // Handles one complete request. No read is pending until the reply is written or the Missing
    // branch starts one, so request stays unchanged meanwhile.
    void OnRequest(std::shared_ptr<tcp::socket> socket)
    {
        Record record;
        record.size = request.size();
        record.sequence = wire::ReadU32(&request[16]);
        record.code = wire::ReadU32(&request[20]);
        // The text length counts the closing NUL, which the record leaves out: "Type:1" is
        // announced as 7 and recorded as 6 characters.
        const uint32_t textLength = wire::ReadU32(&request[28]);
        if (textLength > 0 && 32 + textLength <= request.size())
            record.text.assign(reinterpret_cast<const char*>(&request[32]), textLength - 1);

        std::optional<Fault> fault;
        std::vector<uint8_t> reply;
        {
            std::lock_guard<std::mutex> lock(mutex);
            record.overlapped = nextOverlapped;
            nextOverlapped = false;
            records.push_back(record);
            // Faults are tried in the order they were added, and the match is erased, so two
            // faults for code 203 hit the first two 203 requests. The loop must end after the
            // erase, which invalidates the iterator.
            for (auto it = faults.begin(); it != faults.end(); ++it)
                if (it->code < 0 || uint32_t(it->code) == record.code) {
                    fault = *it;
                    faults.erase(it);
                    break;
                }
            // Serve runs even when the reply will be withheld, so a setting in the request still
            // takes effect.
            reply = Serve(record, fault);
        }
        if (fault && fault->kind == Fault::DropConnection) {
            CloseSession();
            return;
        }
        if (fault && fault->kind == Fault::Missing) {
            ReadRequest(socket);
            return;
        }
        auto bytes = std::make_shared<std::vector<uint8_t>>(std::move(reply));
        // Runs at once or from the timer. By then a new connection or Drop may have replaced the
        // session, so the socket is compared again.
        auto send = [this, socket, bytes] {
            if (socket != session)
                return;
            error_code ec;
            // Nothing has been read since this request, so waiting bytes mean the program sent
            // more before getting its reply.
            if (socket->available(ec) > 0) {
                std::lock_guard<std::mutex> lock(mutex);
                nextOverlapped = true;
            }
            asio::async_write(*socket, asio::buffer(*bytes),
                              [this, socket, bytes](const error_code& e, std::size_t) {
                                  if (e)
                                      return;
                                  {
                                      std::lock_guard<std::mutex> lock(mutex);
                                      ++replies;
                                  }
                                  ReadRequest(socket);
                              });
        };
        if (fault && fault->kind == Fault::Late) {
            lateTimer.expires_after(fault->delay);
            lateTimer.async_wait([send](const error_code& e) {
                if (!e)
                    send();
            });
        } else {
            send();
        }
    }

    // The reply bytes (header and body) for one request; under the lock.
    std::vector<uint8_t> Serve(const Record& record, const std::optional<Fault>& fault)
    {
        const auto keys = ParseText(record.text);
        auto key = [&](const char* k) {
            const auto it = keys.find(k);
            return it == keys.end() ? std::string() : it->second;
        };
        // A missing Type, or one other than "1", counts as 0.
        const int type = key("Type") == "1" ? 1 : 0;
        uint32_t status = 0;
        std::string text;
        std::vector<uint8_t> payload;
        switch (record.code) {
        case 2: text = "Version:" + options.version; break;
        case 100: {
            std::vector<std::string> names;
            for (const Group& g : groups[type])
                names.push_back(g.name);
            text = "Members:" + Members(names);
            break;
        }
        case 101: {
            std::vector<std::string> names;
            for (const Group& g : groups[type])
                if (g.name == key("Group"))
                    for (const Measurement& m : g.measurements)
                        names.push_back(m.name);
            text = "Members:" + Members(names);
            break;
        }
        case 102:
        case 401: break;
        // 201 starts and 200 stops the measurement; an unknown name changes nothing and still gets
        // status 0.
        case 200:
        case 201:
            if (Measurement* m = Find(type, key("Meas")))
                m->running = record.code == 201;
            break;
        case 202:
        // Both report the state, and 203 adds the data blocks. A default measurement of type 1
        // answers 202 with State:0, Avg:15, Delay:0.000 and Track:0, one per line.
        case 203: {
            Measurement* m = Find(type, key("Meas"));
            if (!m) {
                status = 2;
                break;
            }
            text = "State:" + std::string(m->running ? "1" : "0") + "\nAvg:" + std::to_string(m->avg);
            if (type == 1)
                text += "\nDelay:" + m->delay +
                        (record.code == 202 ? "\nTrack:" + std::string(m->track ? "1" : "0") : "");
            if (record.code == 203) {
                if (type == 1 && !invalid.empty())
                    text += "\nInvalid:" + invalid;
                // The block count comes first, then for each block its id, its size in bytes and
                // its values: 256 values give a size of 1024. The blocks belong to the type, so
                // its measurements all return the same data.
                Put(payload, uint32_t(data[type].size()));
                for (const Block& b : data[type]) {
                    Put(payload, b.id);
                    Put(payload, uint32_t(b.values.size() * 4));
                    for (float f : b.values) {
                        uint32_t bits;
                        std::memcpy(&bits, &f, 4);
                        Put(payload, bits);
                    }
                }
            }
            break;
        }
        case 300:
            if (Measurement* m = Find(type, key("Meas")))
                m->avg = std::atoi(key("Avg").c_str());
            break;
        // Delay and Track look only among the type 1 measurements, whatever Type the request
        // names. The delay is kept as text and so comes back exactly as it was sent.
        case 400:
            if (Measurement* m = Find(1, key("Meas")))
                m->delay = key("Delay");
            break;
        case 402:
            if (Measurement* m = Find(1, key("Meas")))
                m->track = key("Track") == "1";
            break;
        default: status = 1; break;
        }

        // Sixteen zero bytes, status, text length, text and payload. With the header in front, the
        // text starts at byte 32, as it does in a request.
        std::vector<uint8_t> body(16, 0);
        const bool noNul = fault && fault->kind == Fault::TextNoNul;
        Put(body, fault && fault->kind == Fault::Status ? fault->value : status);
        // "State:0" counts as 8 with its NUL, or 7 under TextNoNul; an empty text has length 0 and
        // no NUL.
        const uint32_t textLength = text.empty() ? 0 : uint32_t(text.size() + (noNul ? 0 : 1));
        Put(body, textLength);
        body.insert(body.end(), text.begin(), text.end());
        if (!text.empty() && !noNul)
            body.push_back(0);
        body.insert(body.end(), payload.begin(), payload.end());
        // Replaces the fixed fields too, and the length written below is then that of the raw
        // bytes.
        if (fault && fault->kind == Fault::RawBody)
            body = fault->raw;

        std::vector<uint8_t> out;
        const bool reverse = fault && fault->kind == Fault::ReverseMagic;
        Put(out, reverse ? 0x6D616441u : wire::kRequestMagic);
        if (fault && fault->kind == Fault::HugeLength) {
            Put(out, fault->value);
            return out;
        }
        // A 40-byte body with a value of 10 is announced as 50, which leaves the reader waiting
        // for 10 bytes.
        Put(out, uint32_t(body.size()) + (fault && fault->kind == Fault::LongerLength ? fault->value : 0));
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
};

SmaartSim::SmaartSim() : SmaartSim(Options()) {}

// The options must be in place before Start, which binds by them.
SmaartSim::SmaartSim(Options options) : m(std::make_unique<Impl>())
{
    m->options = std::move(options);
    m->Start();
}

SmaartSim::~SmaartSim()
{
    m->Stop();
}

// Asks the bound socket rather than the options, so it gives the real port when 0 was requested.
uint16_t SmaartSim::AnnouncePort() const
{
    return m->announce.local_endpoint().port();
}

std::string SmaartSim::AnnounceTarget() const
{
    return m->options.address + ":" + std::to_string(AnnouncePort());
}

// Replaces the type's whole set, including states and settings that requests have changed since.
void SmaartSim::SetGroups(int type, std::vector<Group> groups)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->groups[type & 1] = std::move(groups);
}

void SmaartSim::SetData(int type, std::vector<Block> blocks)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->data[type & 1] = std::move(blocks);
}

void SmaartSim::SetInvalid(std::string text)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->invalid = std::move(text);
}

void SmaartSim::SetRunning(int type, const std::string& measurement, bool running)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    if (Measurement* meas = m->Find(type, measurement))
        meas->running = running;
}

// Returns a copy, since a pointer into the groups would not outlive the lock.
std::optional<Measurement> SmaartSim::GetMeasurement(int type, const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    if (Measurement* meas = m->Find(type, name))
        return *meas;
    return std::nullopt;
}

void SmaartSim::AddFault(Fault fault)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->faults.push_back(std::move(fault));
}

void SmaartSim::SetAnswerMagic(uint32_t magic)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->answerMagic = magic;
}

void SmaartSim::SetSilentAnswers(int count)
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->silentAnswers = count;
}

// The flag is set first, so a connection accepted before the close has run is refused. The close
// is posted because the session belongs to the io thread; it may not have happened yet when this
// returns.
void SmaartSim::Drop()
{
    {
        std::lock_guard<std::mutex> lock(m->mutex);
        m->dropped = true;
    }
    asio::post(m->io, [this] { m->CloseSession(); });
}

// Only lifts the refusal: the program has to announce itself or connect again.
void SmaartSim::ComeBack()
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->dropped = false;
}

std::vector<Record> SmaartSim::Requests() const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->records;
}

void SmaartSim::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m->mutex);
    m->records.clear();
}

// Includes the announcements ignored while dropped.
int SmaartSim::Announcements() const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->announcements;
}

int SmaartSim::Answers() const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->answers;
}

int SmaartSim::Replies() const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->replies;
}

int SmaartSim::Connections() const
{
    std::lock_guard<std::mutex> lock(m->mutex);
    return m->connections;
}

}  // namespace smaartsim
