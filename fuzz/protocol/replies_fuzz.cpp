// Feeds arbitrary replies to the reply handlers of the reading commands:
// the FIR read conversation (information, then coefficient blocks), preset
// names, category names, preset information and preset file chunks. The
// handlers must never read outside the datagram or allocate by an
// unchecked count.
#include "protocol/packet.h"
#include "protocol/presetrequests.h"
#include "protocol/requests.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace IComm;

namespace {

class NullSink : public ResultSink {
public:
    void SetText(const gum::Path&, const wxString& t) override { n += t.length(); }
    void SetBool(const gum::Path&, bool) override { ++n; }
    void SetFloat(const gum::Path&, float) override { ++n; }
    void SetFloats(const gum::Path&, const std::vector<float>& v) override { n += v.size(); }
    void SetCategoryName(const gum::Path&, uint32_t, const wxString& t) override { n += t.length(); }
    void SetPresetInfo(const gum::Path&, uint32_t, const std::vector<uint8_t>& v, bool) override
    {
        n += v.size();
    }
    void ClearPresetInfo(const gum::Path&, uint32_t) override { ++n; }
    size_t n = 0;
};

// Reaches the protected handlers without a device link.
template <class C>
struct Probe : C {
    using C::C;
    void Feed(const Reply& r)
    {
        PacketPtr next;
        this->HandleReply(&r, kCommSuccess, next);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input is one or more replies, each preceded by a 16-bit length.
    auto sink = std::make_shared<NullSink>();
    Probe<get_fir> fir(gum::Path(), 0, sink);
    size_t pos = 0;
    while (pos + 2 <= size) {
        const size_t len = std::min<size_t>(size - pos - 2, data[pos] | data[pos + 1] << 8);
        pos += 2;
        std::vector<uint8_t> copy(data + pos, data + pos + len);  // exact bounds for the sanitizer
        pos += len;
        Reply r;
        if (ParseReply(copy.data(), copy.size(), r) != ParseResult::Ok)
            continue;
        fir.Feed(r);
        Probe<get_preset_name> name(gum::Path(), sink);
        name.Feed(r);
        Probe<get_preset_category> category(1, gum::Path(), sink);
        category.Feed(r);
        Probe<get_preset_info> info(0, gum::Path(), sink);
        info.Feed(r);
        Probe<get_mac_address> mac(gum::Path(), sink);
        mac.Feed(r);
        auto waiter = std::make_shared<PresetTransferWaiter>();
        Probe<get_preset_file> chunk(0, 1, waiter);
        chunk.Feed(r);
    }
    volatile size_t keep = sink->n;
    (void)keep;
    return 0;
}
