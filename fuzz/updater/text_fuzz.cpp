// Entry names from the update archive reach the front panel: arbitrary UTF-16
// text is converted to UTF-8 into a buffer sized as the display sizes it and
// drawn centred in the step line; the raw bytes are drawn as well.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "updater/canvas.h"
#include "updater/utf.h"

namespace {

// True when text is well-formed UTF-8 (the conversion must never produce less).
bool WellFormed(const unsigned char* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        const size_t follow = b < 0x80             ? 0
                              : (b & 0xE0) == 0xC0 ? 1
                              : (b & 0xF0) == 0xE0 ? 2
                              : (b & 0xF8) == 0xF0 ? 3
                                                   : 9;
        if (follow == 9)
            return false;
        for (size_t k = 1; k <= follow; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
        i += follow + 1;
    }
    return true;
}

updater::BitmapCanvas& Canvas()
{
    static updater::BitmapCanvas* canvas = [] {
        auto* c = new updater::BitmapCanvas(240, 64);
        c->SetFont(0, std::make_unique<updater::Font>(
                          "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 10));
        return c;
    }();
    return *canvas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t capacity = data[0];
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text += static_cast<char16_t>(data[i] | data[i + 1] << 8);

    std::vector<char> buffer(4 * updater::CodePointCount(text.c_str()) + 1);
    const size_t n = updater::Utf16ToUtf8(text.c_str(), buffer.data(), buffer.size(), true);
    if (n >= buffer.size() || buffer[n] != 0 ||
        !WellFormed(reinterpret_cast<const unsigned char*>(buffer.data()), n))
        abort();

    std::vector<char> small(capacity + 1);
    const size_t m = updater::Utf16ToUtf8(text.c_str(), small.data(), capacity, false);
    if ((capacity > 0 && m >= capacity) || (capacity == 0 && m != 0))
        abort();

    updater::BitmapCanvas& canvas = Canvas();
    canvas.Clear(updater::Colour{255, 255, 255});
    canvas.DrawTextInRect(buffer.data(), updater::Rect{0, 15, 240, 10}, updater::kAlignCentre, 0,
                          updater::Colour{0, 0, 0});
    // The fonts decode UTF-8 themselves: malformed bytes too must draw
    // without reading past the text's end.
    const std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    canvas.DrawTextInRect(raw.c_str(), updater::Rect{0, 15, 240, 10}, updater::kAlignCentre, 0,
                          updater::Colour{0, 0, 0});
    return 0;
}
