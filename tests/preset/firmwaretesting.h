// Firmware packages for tests, written by Python's zipfile module (an
// archive writer independent of the toolkit's zip reader).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace fwtest {

namespace fs = std::filesystem;

struct ZipEntry {
    std::string name;  // a name ending in "/" is a directory entry
    std::string data;
};

inline std::string Bytes(std::size_t n, char first = 0)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(first + static_cast<char>(i * 7));
    return s;
}

// A fresh folder for one test, removed with the object.
class TempDir {
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            "sdfw_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';  // parameterised test names hold slashes
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Writes the entries, in this order, into a zip archive at `zipPath`
// (deflated unless `stored`). Fails the test when Python cannot.
inline void WriteZip(const fs::path& zipPath, const std::vector<ZipEntry>& entries, bool stored = false)
{
    const fs::path dir = zipPath.parent_path();
    const fs::path script = dir / "mkzip.py";
    {
        std::ofstream s(script);
        s << "import sys, zipfile\n"
             "out, method, args = sys.argv[1], sys.argv[2], sys.argv[3:]\n"
             "comp = zipfile.ZIP_STORED if method == 'stored' else zipfile.ZIP_DEFLATED\n"
             "with zipfile.ZipFile(out, 'w', comp) as z:\n"
             "    for i in range(0, len(args), 2):\n"
             "        name = bytes.fromhex(args[i]).decode('utf-8', 'surrogateescape')\n"
             "        data = open(args[i + 1], 'rb').read()\n"
             "        z.writestr(zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0)), data, compress_type=comp)\n";
    }
    auto hex = [](const std::string& s) {
        static const char* digits = "0123456789abcdef";
        std::string h;
        for (unsigned char c : s) {
            h += digits[c >> 4];
            h += digits[c & 15];
        }
        return h;
    };
    std::string command = "/usr/bin/python3 '" + script.string() + "' '" + zipPath.string() + "' " +
                          (stored ? "stored" : "deflated");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const fs::path data = dir / ("entry" + std::to_string(i) + ".bin");
        std::ofstream(data, std::ios::binary) << entries[i].data;
        command += " " + hex(entries[i].name) + " '" + data.string() + "'";
    }
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    for (std::size_t i = 0; i < entries.size(); ++i)
        fs::remove(dir / ("entry" + std::to_string(i) + ".bin"));
    fs::remove(script);
}

inline std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fwtest
