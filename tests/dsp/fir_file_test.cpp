/*
 * Tests the FIR coefficient loader, first through files on disk and then by handing bytes straight
 * to the text reader. The fixture gives a test its own temporary directory. Its Load helper writes
 * the bytes to a new file there, primes the output vector with 42 and calls LoadFirCoefficients. A
 * success therefore shows up as 42 followed by the taps, and a failure as 42 alone. The last test
 * needs no files: it calls Feed repeatedly and then Finish, which gives the status and the taps.
 */
#include "dsp/fir_file.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class FirFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("sd_fir_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    wxString Write(const std::string& bytes)
    {
        // The counter gives each call a new file name, so a test that loads in a loop does not
        // reuse an earlier file.
        const fs::path path = m_dir / ("coefficients" + std::to_string(m_count++) + ".txt");
        // Binary mode keeps the line ends and byte order marks exactly as given. The unnamed
        // stream is closed at the end of the statement, so the bytes are on disk before the path
        // is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return wxString::FromUTF8(path.string());
    }

    // Loads into a vector that already holds a sentinel, to show that a
    // failure leaves it alone and a success appends.
    bool Load(const std::string& bytes, std::vector<float>& taps, wxString& error)
    {
        taps = {42.0f};
        return LoadFirCoefficients(Write(bytes), taps, error);
    }

    fs::path m_dir;
    int m_count = 0;
};

std::string Utf16(const std::string& ascii, bool bigEndian)
{
    // Widens by adding a zero byte, which is right for ASCII input only: '0' becomes 00 30 in
    // big-endian order and 30 00 in little-endian order.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        if (bigEndian)
            out += '\0';
        out += c;
        if (!bigEndian)
            out += '\0';
    }
    return out;
}

std::string Utf32LE(const std::string& ascii)
{
    // The explicit length keeps the two zero bytes. Without it the string would end after FF FE,
    // which is the UTF-16 mark.
    std::string out("\xFF\xFE\0\0", 4);
    for (char c : ascii) {
        out += c;
        out.append(3, '\0');
    }
    return out;
}

TEST_F(FirFile, ReadsEveryEncodingAndLineEnd)
{
    const std::vector<float> expected{42.0f, 0.5f, 0.25f, -0.125f};
    const std::string lf = "0.5\n0.25\n-0.125\n";
    const std::string crlf = "0.5\r\n0.25\r\n-0.125";
    // Bare CR line ends, along with blanks around a number, a leading plus, an exponent (-125e-3
    // is -0.125) and empty lines after the last number.
    const std::string cr = "  0.5\t\r+.25 \r-125e-3\r\r\n";
    for (const std::string& text :
         {lf, crlf, cr, "\xEF\xBB\xBF" + lf, Utf16(crlf, false), Utf16(lf, true), Utf32LE(crlf)}) {
        std::vector<float> taps;
        wxString error = "untouched";
        EXPECT_TRUE(Load(text, taps, error)) << error;
        EXPECT_EQ(taps, expected);
        EXPECT_EQ(error, "untouched");
    }
}

TEST_F(FirFile, RefusesBadFilesWithAClearReason)
{
    struct Row {
        std::string text;
        const char* error;
    };
    // A number too large for a float counts as not finite, whether a double could hold it (1e39)
    // or not (1e999).
    const Row rows[] = {
        {"", "failed to parse the file"},
        {"\n\n", "failed to parse the file"},
        {"0.5\nhello\n0.25\n", "failed to parse the file"},
        {"0.5\n0.25\nabc", "failed to parse the file"},
        {"0.5\n\n0.25\n", "failed to parse the file"},  // an empty line would drop the taps after it
        {"\n0.5\n", "failed to parse the file"},
        {"0.5 0.25\n", "failed to parse the file"},
        {"0x10\n", "failed to parse the file"},
        {"1e\n", "failed to parse the file"},
        {"--1\n", "failed to parse the file"},
        {"0.5\xC2\xA0\n", "failed to parse the file"},
        {"0.5\ninf\n", "the file holds a coefficient that is not a finite number"},
        {"-Infinity\n", "the file holds a coefficient that is not a finite number"},
        {"NaN\n", "the file holds a coefficient that is not a finite number"},
        {"1e39\n", "the file holds a coefficient that is not a finite number"},
        {"1e999\n", "the file holds a coefficient that is not a finite number"},
        {Utf16("0.5\n", false) + "\x31", "failed to read the file"},  // half a character at the end
    };
    for (const Row& row : rows) {
        std::vector<float> taps;
        wxString error;
        EXPECT_FALSE(Load(row.text, taps, error)) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
        EXPECT_EQ(taps, std::vector<float>{42.0f}) << row.text;
    }
}

TEST_F(FirFile, TinyValuesBecomeZero)
{
    std::vector<float> taps;
    wxString error;
    ASSERT_TRUE(Load("1e-999\n-0.0\n1e-40\n", taps, error)) << error;
    // Index 0 is the sentinel, so the loaded values start at 1. The comparison treats -0.0 and 0.0
    // as equal.
    EXPECT_EQ(taps[1], 0.0f);
    EXPECT_EQ(taps[2], 0.0f);
    EXPECT_GT(taps[3], 0.0f);  // a denormal float
}

TEST_F(FirFile, MissingFile)
{
    wxLogNull quiet;  // the file class logs its own system error
    std::vector<float> taps;
    wxString error;
    EXPECT_FALSE(LoadFirCoefficients(wxString::FromUTF8((m_dir / "absent.txt").string()), taps, error));
    EXPECT_EQ(error, "failed to open the file");
    // The loader is called directly here, without Load, so there is no sentinel and the vector
    // must stay empty.
    EXPECT_TRUE(taps.empty());
}

TEST_F(FirFile, TapCountIsCapped)
{
    std::string text;
    for (std::size_t i = 0; i < kMaxFirTaps; ++i)
        text += "0.001\n";
    std::vector<float> taps;
    wxString error;
    ASSERT_TRUE(Load(text, taps, error)) << error;
    EXPECT_EQ(taps.size(), kMaxFirTaps + 1);  // with the sentinel
    // Load resets the vector first, so only the one extra line takes this file past the limit.
    EXPECT_FALSE(Load(text + "0.001\n", taps, error));
    EXPECT_EQ(error, "the file holds more than 8192 coefficients");
}

// The reader stops asking for more bytes as soon as the limit is passed, so
// a huge file is never read whole.
TEST(FirTextReader, StopsAtTheTapLimitAndAcceptsAnySplit)
{
    FirTextReader reader;
    const std::string line = "-0.25\r\n";
    std::size_t fed = 0;
    bool more = true;
    // The second bound ends the loop even if Feed never returns false.
    while (more && fed < 2 * kMaxFirTaps) {
        more = reader.Feed(reinterpret_cast<const std::uint8_t*>(line.data()), line.size());
        ++fed;
    }
    EXPECT_FALSE(more);
    // Feed still returns true when exactly kMaxFirTaps lines are in; the line after that is the
    // first to return false.
    EXPECT_EQ(fed, kMaxFirTaps + 1);
    std::vector<float> taps;
    EXPECT_EQ(reader.Finish(taps), FirTextReader::Status::TooManyTaps);
    EXPECT_TRUE(taps.empty());

    const std::string text = Utf16("1.5\r\n-2\r\n3e-2\r\n", true);
    FirTextReader byteWise;
    // One byte per call splits the byte order mark, each two-byte character and each CR LF pair,
    // so the reader has to carry its state from call to call.
    for (char c : text)
        byteWise.Feed(reinterpret_cast<const std::uint8_t*>(&c), 1);
    ASSERT_EQ(byteWise.Finish(taps), FirTextReader::Status::Ok);
    EXPECT_EQ(taps, (std::vector<float>{1.5f, -2.0f, 0.03f}));
}

}  // namespace
