// FIR coefficient text files: one real number per line, tap 0 first, lines
// ending in CR, LF or CR LF, blanks around the numbers ignored; UTF-8 (with or
// without byte-order mark), or UTF-16 / UTF-32 with a byte-order mark.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest number of taps any amplifier accepts (all outputs of one
// amplifier at 44.1 or 48 kHz); longer files are refused.
inline constexpr std::size_t kMaxFirTaps = 8192;

// Reads the coefficient file at the path and appends its numbers to
// coefficients. On failure returns false, leaves coefficients unchanged and
// puts one of these texts into error: "failed to open the file", "failed to
// read the file", "failed to parse the file", "the file holds a coefficient
// that is not a finite number", "the file holds more than 8192 coefficients".
// The file is read in pieces; a file with too many lines is refused as soon
// as the limit is passed, without reading it whole.
bool LoadFirCoefficients(const wxString& path, std::vector<float>& coefficients, wxString& error);

// The text reader behind LoadFirCoefficients, fed the file's bytes in pieces
// of any size (a piece may end inside a character or a line).
class FirTextReader {
public:
    enum class Status { Ok, ReadError, ParseError, NotFinite, TooManyTaps };

    // Feeds the next bytes; returns false once the outcome is a failure, so
    // the caller can stop reading.
    bool Feed(const std::uint8_t* data, std::size_t size);
    // Ends the text. On Ok the coefficients read are moved into taps.
    Status Finish(std::vector<float>& taps);

    static wxString Message(Status status);

private:
    enum class Encoding { Undecided, Utf8, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

    void Fail(Status status)
    {
        if (m_status == Status::Ok)
            m_status = status;
    }
    bool DetectEncoding(bool final);
    void DecodePending(bool final);
    void Char(char32_t ch);
    void EndLine();
    void EndToken();

    Status m_status = Status::Ok;
    Encoding m_encoding = Encoding::Undecided;
    std::vector<std::uint8_t> m_pending;  // bytes of an incomplete code unit or of the mark
    std::vector<float> m_taps;
    std::string m_token;
    bool m_afterToken = false;  // blanks followed the number on this line
    bool m_lastWasCR = false;
    std::size_t m_blankLines = 0;  // empty lines not yet followed by a number
};
