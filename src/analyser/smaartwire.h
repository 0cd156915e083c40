// The byte layout of the Smaart analyser's link, with no sockets: the
// announcement and its answer, request and reply headers, the reply body
// (status, key/value text, binary data blocks), member lists, the
// analyser's 8-bit text code page and the data decoders.
//
// Everything here reads bytes that come from the network: every length and
// count is checked against the bytes actually there before use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

namespace analyser::smaart {

// "ping": the UDP announcement and the answer on the listener.
constexpr uint32_t kAnnounceMagic = 0x70696E67;
// "madA": every request and reply header.
constexpr uint32_t kRequestMagic = 0x4164616D;
constexpr std::size_t kRequestHeaderSize = 32;
constexpr std::size_t kRequestBufferSize = 1024;
constexpr std::size_t kRequestTextArea = kRequestBufferSize - kRequestHeaderSize;  // 992
constexpr std::size_t kReplyHeaderSize = 8;
constexpr std::size_t kBodyHeadSize = 24;
// The largest reply body accepted; a longer one is a protocol error.
constexpr uint32_t kMaxBodySize = 4u * 1024u * 1024u;

// Block ids of the binary data.
constexpr uint32_t kBlockFrequency = 1;
constexpr uint32_t kBlockMagnitude = 2;
constexpr uint32_t kBlockPhase = 4;
constexpr uint32_t kBlockCoherence = 8;

// Outcome of a request on the link.
enum Result : int {
    kSuccess = 0,
    kClosed = 1,  // the connection is gone (or was never made)
    kTimeout = 2,
    kSendError = 3,     // also: a request text that does not fit
    kReceiveError = 4,  // also: a wrong reply magic or an oversized body
};

uint32_t ReadU32(const uint8_t* p);
void WriteU32(uint8_t* p, uint32_t v);

// The 8-byte announcement for a listener port.
void MakeAnnouncement(uint8_t out[8], uint16_t port);
// Reads an announcement (as a simulated analyser does); false when it is
// not one.
bool ParseAnnouncement(const uint8_t* data, std::size_t size, uint16_t& port);
// Reads the 8-byte answer on the listener: the analyser's TCP port (the low
// half of the second word); false for any other magic.
bool ParseAnswer(const uint8_t in[8], uint16_t& port);

// Reads a reply header. kSuccess with the body length, or kReceiveError for
// a wrong magic or a length above kMaxBodySize.
Result ParseReplyHeader(const uint8_t in[8], uint32_t& bodyLength);

// A request being built: the 32-byte header and up to 992 text bytes.
class Request {
public:
    Request() : m_bytes(kRequestBufferSize, 0) {}
    // Sets the command code and the text (Windows-1252, NUL added). False,
    // with nothing changed, when the text does not fit the text area.
    bool Set(uint32_t code, const wxString& text);
    // Whether `text` fits the text area with its NUL.
    static bool Fits(const wxString& text);
    // Stamps magic, the constant words and the sequence number.
    void Stamp(uint32_t sequence);
    uint32_t Code() const { return ReadU32(&m_bytes[20]); }
    uint32_t Sequence() const { return ReadU32(&m_bytes[16]); }
    // The bytes to send: the length field + 8.
    std::size_t Size() const { return ReadU32(&m_bytes[4]) + 8u; }
    const uint8_t* Data() const { return m_bytes.data(); }

private:
    std::vector<uint8_t> m_bytes;
};

// A read-only view of one reply body.
class SmaartReply {
public:
    SmaartReply(const uint8_t* body, std::size_t size) : m_body(body), m_size(size) {}

    // 0 when carried out; a body too short to hold it reads as refused.
    uint32_t Status() const;
    uint32_t TextLength() const;
    // The value of `key` ("" when absent); the text is parsed on the first
    // lookup. The text ends at its first NUL, at its stated length or at the
    // end of the body, whichever comes first.
    wxString Get(const wxString& key);
    // Binary data after the text, when the body is longer than the head and
    // the stated text.
    bool HasData() const;
    const uint8_t* Data() const;
    std::size_t DataSize() const;

private:
    void Parse();

    const uint8_t* m_body;
    std::size_t m_size;
    bool m_parsed = false;
    std::map<wxString, wxString> m_values;
};

// Items of a "Members" value: "A","B C","" → A, B C, (empty).
std::vector<wxString> ParseMemberList(const wxString& value);

// The analyser's 8-bit texts are Windows-1252; a character it lacks is
// sent as "?". Undefined bytes read as U+FFFD.
std::string ToCp1252(const wxString& text);
wxString FromCp1252(std::string_view bytes);

// The largest delay sent, in ms; a larger one is sent as this (a
// non-finite one as 0).
constexpr double kMaxDelayMs = 1e12;
// The delay in ms rounded to thousandths, "." always: 2.5 → "2.500".
std::string FormatDelay(double ms);
// Reply values: "Avg" and "Invalid" count only when the whole text is a
// number; "Delay" is the number at the start of the text.
std::optional<int> ParseWholeInt(const wxString& text);
std::optional<double> ParseWholeNumber(const wxString& text);
std::optional<double> ParseLeadingNumber(const wxString& text);

struct SpectrumData {
    std::vector<float> frequency;
    std::vector<float> magnitude;
};
struct TransferData {
    std::vector<float> frequency;
    std::vector<float> magnitude;
    std::vector<float> phase;      // rad
    std::vector<float> coherence;  // %
};

// Spectrum data: exactly two blocks; empty optional when unusable.
std::optional<SpectrumData> DecodeSpectrum(const uint8_t* data, std::size_t size);
// Transfer-function data: one to four blocks, a frequency block among them,
// every block of the frequency block's length, the kept range from the first
// value at or above 10 Hz to the last not above 24 kHz. With `invalid`, a
// point whose magnitude reaches it gets coherence 0.
std::optional<TransferData> DecodeTransfer(const uint8_t* data, std::size_t size,
                                           std::optional<double> invalid);

}  // namespace analyser::smaart
