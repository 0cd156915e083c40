/*
 * Turns the byte layout of the analyser's link into values and back, without touching a socket.
 * Outgoing, a request has its text and code filled in, is stamped with a sequence number and is
 * then read out as raw bytes. Incoming, a reply header yields the body length, a view over the
 * body splits it into status, text and binary data, and the decoders copy that data into float
 * vectors. The text and number helpers in between convert the 8-bit text and parse its values. The
 * functions share no mutable state; only a request and a reply view hold state of their own.
 */
#include "analyser/smaartwire.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <wx/tokenzr.h>

namespace analyser::smaart {

// Assembles the word byte by byte, lowest first, so the result depends neither on the host's byte
// order nor on the alignment of p. The casts come before the shifts because a promoted int shifted
// by 24 could reach the sign bit.
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

void MakeAnnouncement(uint8_t out[8], uint16_t port)
{
    WriteU32(out, kAnnounceMagic);
    WriteU32(out + 4, port);
}

bool ParseAnnouncement(const uint8_t* data, std::size_t size, uint16_t& port)
{
    // The size test has to come first, since it keeps ReadU32 from reading past a short datagram.
    // On failure port keeps its old value.
    if (size != 8 || ReadU32(data) != kAnnounceMagic)
        return false;
    port = uint16_t(ReadU32(data + 4));
    return true;
}

bool ParseAnswer(const uint8_t in[8], uint16_t& port)
{
    if (ReadU32(in) != kAnnounceMagic)
        return false;
    // The upper half of the word is dropped rather than rejected: 0x000161A8 gives 0x61A8, which
    // is port 25000.
    port = uint16_t(ReadU32(in + 4) & 0xFFFF);
    return true;
}

Result ParseReplyHeader(const uint8_t in[8], uint32_t& bodyLength)
{
    if (ReadU32(in) != kRequestMagic)
        return kReceiveError;
    // The length is stored even when it is then refused as too large, so callers must look at the
    // result before using it. Exactly kMaxBodySize is still accepted.
    bodyLength = ReadU32(in + 4);
    return bodyLength > kMaxBodySize ? kReceiveError : kSuccess;
}

// --- Request -----------------------------------------------------------------

bool Request::Fits(const wxString& text)
{
    // Strictly less, to leave one byte for the NUL: 991 bytes fit and 992 do not, the same limit
    // Set applies.
    return ToCp1252(text).size() < kRequestTextArea;
}

bool Request::Set(uint32_t code, const wxString& text)
{
    const std::string bytes = ToCp1252(text);
    // An empty text is sent with no NUL at all, so its length is 0 and not 1.
    const std::size_t textLength = bytes.empty() ? 0 : bytes.size() + 1;
    if (textLength > kRequestTextArea)
        return false;
    // Clearing the whole area removes what a longer earlier text left behind and also supplies the
    // terminating NUL, which the copy below does not write.
    std::memset(&m_bytes[kRequestHeaderSize], 0, kRequestTextArea);
    if (!bytes.empty())
        std::memcpy(&m_bytes[kRequestHeaderSize], bytes.data(), bytes.size());
    // Counts the text plus the 24 header bytes that follow the first two words. A 5-byte text
    // gives 6 with its NUL, so 30 here, and Size() adds 8 to reach the 38 bytes sent.
    WriteU32(&m_bytes[4], uint32_t(textLength + 24));
    WriteU32(&m_bytes[20], code);
    WriteU32(&m_bytes[28], uint32_t(textLength));
    return true;
}

// Writes only header words that Set leaves alone, so the two can run in either order and a request
// can be stamped again without rebuilding its text.
void Request::Stamp(uint32_t sequence)
{
    WriteU32(&m_bytes[0], kRequestMagic);
    WriteU32(&m_bytes[8], 1);
    WriteU32(&m_bytes[12], 1);
    WriteU32(&m_bytes[16], sequence);
    WriteU32(&m_bytes[24], 0);
}

// --- SmaartReply ---------------------------------------------------------------

uint32_t SmaartReply::Status() const
{
    return m_size >= kBodyHeadSize ? ReadU32(m_body + 16) : 0xFFFFFFFFu;
}

uint32_t SmaartReply::TextLength() const
{
    // This is the length as the peer stated it, which may exceed the body; users of it must
    // compare it with m_size.
    return m_size >= kBodyHeadSize ? ReadU32(m_body + 20) : 0;
}

bool SmaartReply::HasData() const
{
    // The sum is made in 64 bits because a 32-bit one could wrap: a stated length of 0xFFFFFFF0
    // plus 24 would become 8 and pass as small.
    return m_size >= kBodyHeadSize && uint64_t(m_size) > uint64_t(TextLength()) + kBodyHeadSize;
}

const uint8_t* SmaartReply::Data() const
{
    // Points into the caller's body without copying, so it is valid only as long as that buffer
    // is.
    return HasData() ? m_body + kBodyHeadSize + TextLength() : nullptr;
}

std::size_t SmaartReply::DataSize() const
{
    return HasData() ? m_size - kBodyHeadSize - TextLength() : 0;
}

wxString SmaartReply::Get(const wxString& key)
{
    if (!m_parsed)
        Parse();
    // Looking up an absent key inserts an empty value, which is why this method is not const.
    return m_values[key];
}

void SmaartReply::Parse()
{
    // Set before the early return, so a body without text is not examined again on each lookup.
    m_parsed = true;
    const uint32_t stated = TextLength();
    if (stated == 0 || m_size <= kBodyHeadSize)
        return;
    const std::size_t room = m_size - kBodyHeadSize;
    const std::size_t limit = stated < room ? stated : room;
    const char* text = reinterpret_cast<const char*>(m_body + kBodyHeadSize);
    const void* nul = std::memchr(text, 0, limit);
    const std::size_t length = nul ? std::size_t(static_cast<const char*>(nul) - text) : limit;
    const wxString wide = FromCp1252(std::string_view(text, length));

    wxStringTokenizer lines(wide, wxS("\n"), wxTOKEN_STRTOK);
    while (lines.HasMoreTokens()) {
        const wxString line = lines.GetNextToken();
        const int colon = line.Find(':');
        if (colon == wxNOT_FOUND)
            continue;
        const wxString name = line.Left(colon);
        wxString value = line.Mid(colon + 1);
        // The value ends at a second colon: "Delay:2.5:ms" stores "2.5". In "Name::x" the value is
        // empty but is still stored, unlike that of "Name:".
        const int second = value.Find(':');
        if (second != wxNOT_FOUND)
            value = value.Left(second);
        // A line with nothing after its only colon stores nothing.
        if (value.empty() && second == wxNOT_FOUND)
            continue;
        // emplace does not overwrite, so the first of several lines with the same name wins.
        m_values.emplace(name, value);
    }
}

std::vector<wxString> ParseMemberList(const wxString& value)
{
    std::vector<wxString> items;
    wxStringTokenizer pieces(value, wxS(","), wxTOKEN_RET_EMPTY_ALL);
    while (pieces.HasMoreTokens()) {
        const wxString piece = pieces.GetNextToken();
        // The length test rejects a lone quote, which both starts and ends with one and would make
        // length - 2 wrap around. The two-character piece "" passes and yields an empty item.
        if (piece.length() >= 2 && piece.StartsWith(wxS("\"")) && piece.EndsWith(wxS("\"")))
            items.push_back(piece.Mid(1, piece.length() - 2));
    }
    return items;
}

// --- Windows-1252 ----------------------------------------------------------------

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page has no character.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::string ToCp1252(const wxString& text)
{
    std::string out;
    out.reserve(text.length());
    for (wxUniChar ch : text) {
        const uint32_t c = ch.GetValue();
        char byte = '?';
        // These ranges have the same values in Unicode and Windows-1252. Anything else is searched
        // for in kHigh, so U+20AC becomes 0x80, and stays "?" when not found.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = char(c);
        } else {
            for (int i = 0; i < 32; ++i)
                if (kHigh[i] != 0 && kHigh[i] == c)
                    byte = char(0x80 + i);
        }
        // A NUL would end the text early on the other side.
        out.push_back(c == 0 ? '?' : byte);
    }
    return out;
}

wxString FromCp1252(std::string_view bytes)
{
    wxString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        // char may be signed, so without this cast bytes from 0x80 up could compare as negative
        // and miss the table.
        const uint8_t u = uint8_t(b);
        if (u >= 0x80 && u < 0xA0)
            out += wxUniChar(static_cast<wxUint32>(kHigh[u - 0x80] ? kHigh[u - 0x80] : 0xFFFD));
        else
            out += wxUniChar(static_cast<wxUint32>(u));
    }
    return out;
}

// --- numbers ---------------------------------------------------------------------

std::string FormatDelay(double ms)
{
    // Must precede the clamp, which would let a NaN through and would turn an infinity into the
    // limit instead of 0.
    if (!std::isfinite(ms))
        ms = 0;
    ms = std::clamp(ms, -kMaxDelayMs, kMaxDelayMs);
    // The clamp keeps this product within 1e15, well inside long long. Formatting from integers
    // also keeps a locale's decimal comma out of the text.
    long long thousandths = std::llround(ms * 1000.0);
    // The sign is kept apart because -250 / 1000 is 0 and would lose it; -0.25 comes out as
    // "-0.250". A value that rounds to zero gets no minus.
    const bool negative = thousandths < 0;
    if (negative)
        thousandths = -thousandths;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%s%lld.%03lld", negative ? "-" : "", thousandths / 1000,
                  thousandths % 1000);
    return buf;
}

std::optional<int> ParseWholeInt(const wxString& text)
{
    // from_chars skips no blanks and takes no leading plus, so " 12", "+12" and "12x" all give no
    // value, as does a number too large for int.
    const std::string s = text.ToStdString();
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

namespace {

std::optional<double> ParseNumber(const std::string& s, std::size_t start, bool whole)
{
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    // from_chars refuses a leading plus, so it is stepped over here.
    if (first < last && *first == '+')
        ++first;
    double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // The finite test is needed because from_chars also accepts "inf" and "nan" as numbers.
    if (ec != std::errc() || (whole && end != last) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseWholeNumber(const wxString& text)
{
    const std::string s = text.ToStdString();
    if (s.empty())
        return std::nullopt;
    return ParseNumber(s, 0, true);
}

std::optional<double> ParseLeadingNumber(const wxString& text)
{
    const std::string s = text.ToStdString();
    std::size_t start = 0;
    while (start < s.size() && (s[start] == ' ' || s[start] == '\t'))
        ++start;
    // Text after the number is ignored, so "  2.5 ms" gives 2.5. A text of blanks only leaves
    // nothing to parse and gives no value.
    return ParseNumber(s, start, false);
}

// --- data ------------------------------------------------------------------------

namespace {

// One block of a data area. floats points into the input buffer, need not be aligned, and is to be
// read through FloatAt; count is in floats, not bytes.
struct Block {
    uint32_t id;
    const uint8_t* floats;
    std::size_t count;
};

// The blocks of a data area; empty optional when a block runs past the
// data or its byte length is not whole floats.
std::optional<std::vector<Block>> ReadBlocks(const uint8_t* data, std::size_t size, uint32_t maxCount)
{
    if (!data || size < 4)
        return std::nullopt;
    const uint32_t count = ReadU32(data);
    if (count == 0 || count > maxCount)
        return std::nullopt;
    std::vector<Block> blocks;
    std::size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // at never exceeds size, so this subtraction cannot wrap. Comparing with what remains,
        // here and for bytes below, avoids a sum that could overflow.
        if (size - at < 8)
            return std::nullopt;
        const uint32_t id = ReadU32(data + at);
        const uint32_t bytes = ReadU32(data + at + 4);
        at += 8;
        if (bytes % 4 != 0 || bytes > size - at)
            return std::nullopt;
        blocks.push_back({id, data + at, bytes / 4});
        at += bytes;
    }
    return blocks;
}

inline float FloatAt(const uint8_t* p, std::size_t i)
{
    const uint32_t bits = ReadU32(p + 4 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

std::optional<SpectrumData> DecodeSpectrum(const uint8_t* data, std::size_t size)
{
    if (!data || size < 4 || ReadU32(data) != 2)
        return std::nullopt;
    const auto blocks = ReadBlocks(data, size, 2);
    if (!blocks)
        return std::nullopt;
    SpectrumData out;
    for (const Block& b : *blocks) {
        std::vector<float>* target = b.id == kBlockFrequency   ? &out.frequency
                                     : b.id == kBlockMagnitude ? &out.magnitude
                                                               : nullptr;
        // A block with another id is skipped, not refused, so the vector that no block filled
        // stays empty.
        if (!target)
            continue;
        target->resize(b.count);
        for (std::size_t i = 0; i < b.count; ++i)
            (*target)[i] = FloatAt(b.floats, i);
    }
    return out;
}

std::optional<TransferData> DecodeTransfer(const uint8_t* data, std::size_t size,
                                           std::optional<double> invalid)
{
    const auto blocks = ReadBlocks(data, size, 4);
    if (!blocks)
        return std::nullopt;
    const Block* freq = nullptr;
    for (const Block& b : *blocks)
        if (b.id == kBlockFrequency) {
            freq = &b;
            break;
        }
    if (!freq || freq->count == 0)
        return std::nullopt;
    const std::size_t n = freq->count;
    // Equal lengths are what allow one index range, worked out from the frequencies, to be used on
    // every block below.
    for (const Block& b : *blocks)
        if (b.count != n)
            return std::nullopt;
    std::size_t first = 0;
    // Written as a negated comparison so that a NaN at the start is skipped as well.
    while (first < n && !(FloatAt(freq->floats, first) >= 10.0f))
        ++first;
    std::size_t k = 0;
    while (k < n && FloatAt(freq->floats, n - 1 - k) > 24000.0f)
        ++k;
    // Nothing is left in range, and going on would make the subtraction below wrap. With 5, 10,
    // 1000, 24000 and 25000 Hz, first is 1 and k is 1, so 3 points remain.
    if (first + k >= n)
        return std::nullopt;
    const std::size_t m = n - k - first;

    TransferData out;
    out.frequency.resize(m);
    // These values stand where the block is absent: magnitude and phase 0, coherence 100 %.
    out.magnitude.assign(m, 0.0f);
    out.phase.assign(m, 0.0f);
    out.coherence.assign(m, 100.0f);
    for (const Block& b : *blocks) {
        switch (b.id) {
        case kBlockFrequency:
            // Should there be a second frequency block, only the one that set the range is copied.
            if (&b == freq)
                for (std::size_t i = 0; i < m; ++i)
                    out.frequency[i] = FloatAt(b.floats, first + i);
            break;
        case kBlockMagnitude:
            for (std::size_t i = 0; i < m; ++i)
                out.magnitude[i] = FloatAt(b.floats, first + i);
            break;
        case kBlockPhase:
            // Degrees to radians: 180 becomes about 3.1416.
            for (std::size_t i = 0; i < m; ++i)
                out.phase[i] = float(double(FloatAt(b.floats, first + i)) * 0.017453292519943295);
            break;
        case kBlockCoherence:
            // The link carries a fraction and the result is in per cent: 0.85 becomes 85.
            for (std::size_t i = 0; i < m; ++i)
                out.coherence[i] = FloatAt(b.floats, first + i) * 100.0f;
            break;
        default: break;
        }
    }
    // Runs after all blocks are copied because they may come in any order; a coherence block
    // following the magnitudes would otherwise overwrite these zeros.
    if (invalid)
        for (std::size_t i = 0; i < m; ++i)
            if (double(out.magnitude[i]) >= *invalid)
                out.coherence[i] = 0.0f;
    return out;
}

}  // namespace analyser::smaart
