// The loopback fixture brings simulated amplifiers online in the tree,
// selects them and takes them offline without waiting.
#include "gum/tree.h"
#include "support/loopback.h"

namespace {

class Loopback : public guitest::LoopbackTest {};

TEST_F(Loopback, AmplifiersComeOnlineAreSelectedAndGoOffline)
{
    auto k26 = AddAmplifier(Amp(0x26, 0));
    auto t10 = AddAmplifier(Amp(0x10, 4));
    ASSERT_TRUE(k26 && t10);
    wxString type;
    gum::Proxy reader;
    ASSERT_TRUE(reader.GetElementExType(DevicePath(0x10), type));
    EXPECT_EQ(type, guitest::ModelName(4));

    Select(0x10);
    EXPECT_EQ(gum::LookupVariable(gum::Intern("$SELECTED_DEVICE")).Text(), IComm::Listener::DeviceName(0x10));
    bool online = false;
    ASSERT_TRUE(Get(gum::Path("/Global/Project/Devices/$SELECTED_DEVICE/About", "Online"), online));
    EXPECT_TRUE(online);

    ASSERT_TRUE(TakeOffline(t10));
    EXPECT_TRUE(IsOnline(0x26));  // still heard: the other one stays
}

}  // namespace
