// A reply as the analyser may send it: the first 8 bytes read as an answer
// on the listener and as a reply header, the rest as a reply body whose
// text, keys, numbers and member list are read. Nothing may be read outside
// the body.
#include "analyser/smaartwire.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace analyser::smaart;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 8) {
        uint16_t port = 0;
        uint32_t length = 0;
        ParseAnswer(data, port);
        if (ParseReplyHeader(data, length) == kSuccess && length > kMaxBodySize)
            __builtin_trap();
        data += 8;
        size -= 8;
    }
    // An exact copy, so reads past the body show.
    const std::vector<uint8_t> body(data, data + size);
    SmaartReply reply(body.data(), body.size());
    reply.Status();
    size_t n = reply.Get("Version").length() + reply.Get("State").length();
    n += ParseMemberList(reply.Get("Members")).size();
    ParseWholeInt(reply.Get("Avg"));
    ParseWholeNumber(reply.Get("Invalid"));
    ParseLeadingNumber(reply.Get("Delay"));
    if (reply.HasData()) {
        const uint8_t* d = reply.Data();
        for (size_t i = 0; i < reply.DataSize(); ++i)
            n += d[i];
    }
    return n == size_t(-1);
}
