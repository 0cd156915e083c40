/*
 * Tests how changes in the element tree reach the proxies that listen to it. Recorders subscribe
 * with filter paths, a test reports a change through the tree, and Take hands over the lines the
 * handlers wrote and clears them, so each check sees just what came since the last one. Value
 * changes go out at once, or are gathered between BeginUpdate and the outermost EndUpdate;
 * structural and variable changes are not held back by an open batch. A randomized test compares
 * the subscription index with plain matching, and the last test needs no tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "tree_fixture.h"

namespace gum {
namespace {

using testing::Lines;
using testing::Recorder;
using testing::TreeTest;

// Two devices with one channel each.
class NotificationTest : public TreeTest {
protected:
    // The base SetUp has to run first, because the loop dereferences the element at DevicesPath.
    // Each device is complete with its channel and both properties before it enters the tree.
    void SetUp() override
    {
        TreeTest::SetUp();
        for (const char* id : {"A1", "B2"}) {
            auto dev = std::make_shared<Element>(id, "W44");
            auto in = std::make_shared<Element>("In A", "Input");
            in->InsertProperty(std::make_shared<PropertyFloat32>("Gain"));
            in->InsertProperty(std::make_shared<PropertyBool>("Mute"));
            dev->InsertElement(in);
            Tree::InsertElement(*T().GetElement(DevicesPath), dev);
        }
    }
    static Path Gain(const char* dev)
    {
        return Path(wxString("/Global/Project/Devices/") + dev + "/In A", "Gain");
    }
    static Path Mute(const char* dev)
    {
        return Path(wxString("/Global/Project/Devices/") + dev + "/In A", "Mute");
    }
    // Gives the text form used in the expected lines, with no leading slash and a colon before the
    // property, such as "Global/Project/Devices/A1/In A:Gain".
    static std::string S(const Path& p) { return Recorder::S(p); }
};

TEST_F(NotificationTest, ImmediateDeliverySkipsTheOriginatorAndCallsEachMatchingSubscription)
{
    Recorder a, b;
    ASSERT_TRUE(a.Subscribe(Gain("A1")));
    ASSERT_TRUE(b.Subscribe(Gain("A1")));
    // The star stands for the device, recursion takes in the channel below it, and the property
    // star takes in both Gain and Mute, so this one filter covers all values of both devices.
    ASSERT_TRUE(b.Subscribe(Path("/Global/Project/Devices/*", "*", true)));
    Proxy::Callbacks none;  // a subscription without change callback is passed over
    ASSERT_TRUE(b.Subscribe(Path("/Global/Project/Devices/A1/In A", "*"), none));

    T().Notify(&a, Gain("A1"));
    EXPECT_TRUE(a.Take().empty());
    // Delivery is per subscription, not per proxy: b has two matching filters with a callback and
    // is therefore called twice for one change.
    EXPECT_EQ(b.Take(), (Lines{"value " + S(Gain("A1")), "value " + S(Gain("A1"))}));
    T().Notify(nullptr, Mute("B2"));
    EXPECT_TRUE(a.Take().empty());
    EXPECT_EQ(b.Take(), (Lines{"value " + S(Mute("B2"))}));
    // Here each proxy counts once, however many of its filters match: b has three matching ones,
    // yet the size is 2. The second argument names a proxy to leave out.
    EXPECT_EQ(T().GetSubscribers(Gain("A1"), nullptr).size(), 2u);
    EXPECT_EQ(T().GetSubscribers(Gain("A1"), &b), (std::vector<Proxy*>{&a}));
}

TEST_F(NotificationTest, SubscriptionRules)
{
    Recorder r;
    Error err;
    EXPECT_TRUE(r.Subscribe(Path("", "Gain"), &err));  // property only
    EXPECT_EQ(err.m_message, "subscription successful");
    EXPECT_FALSE(r.Subscribe(Path(), &err));
    EXPECT_EQ(err.m_message, "filter empty");

    int first = 0, second = 0;
    // The first member is the change callback; the second stays empty.
    Proxy::Callbacks one{[&](const Path&) { ++first; }, {}};
    Proxy::Callbacks two{[&](const Path&) { ++second; }, {}};
    ASSERT_TRUE(r.Subscribe(Gain("A1"), one));
    // A filter is identified by its path, so a second callback for the same path is refused and
    // the first one stays in force, as the two counters show below.
    EXPECT_FALSE(r.Subscribe(Gain("A1"), two, &err));
    EXPECT_EQ(err.m_message, "already subscribed");
    Path recursive = Gain("A1");
    recursive.SetRecursive(true);
    EXPECT_FALSE(r.Subscribe(recursive, two, &err));  // the flag is not part of the identity
    T().Notify(nullptr, Gain("A1"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    EXPECT_FALSE(r.Unsubscribe(Mute("A1"), &err));
    EXPECT_EQ(err.m_code, 2);
    EXPECT_FALSE(r.Unsubscribe(Path(), &err));
    EXPECT_EQ(err.m_message, "filter empty");
    // The recursive variant removes the plain subscription, again because the flag doesn't count.
    // The next change therefore leaves the counter at 1.
    EXPECT_TRUE(r.Unsubscribe(recursive, &err));
    EXPECT_EQ(err.m_code, 0);
    T().Notify(nullptr, Gain("A1"));
    EXPECT_EQ(first, 1);
}

TEST_F(NotificationTest, BatchesDeliverOnceAtTheOutermostClose)
{
    Recorder r, quiet, originator;
    ASSERT_TRUE(r.Subscribe(Path("/Global/Project/Devices/A1/In A", "*")));
    ASSERT_TRUE(quiet.Subscribe(Gain("B2")));
    ASSERT_TRUE(originator.Subscribe(Gain("A1")));

    // The batch depth runs 1, 2, 1, 0 through this test, and only the step to 0 delivers.
    T().BeginUpdate();
    T().Notify(nullptr, Gain("A1"));
    T().BeginUpdate();
    T().Notify(nullptr, Mute("A1"));
    T().Notify(nullptr, Gain("A1"));
    T().EndUpdate(nullptr);  // inner close delivers nothing
    EXPECT_TRUE(r.events.empty());
    T().Notify(nullptr, Gain("A1"));
    // There is no device A2 in the tree. Reporting a change needs only a path, and as no filter
    // here matches this one, it is missing from the lines below.
    T().Notify(nullptr, Mute("A2"));
    EXPECT_TRUE(r.events.empty());
    T().EndUpdate(&originator);

    // The batch call comes first and lists the matching paths in the order they were reported,
    // with repeats kept: Gain, Mute, Gain, Gain. One value call per entry follows.
    const std::string g = S(Gain("A1")), m = S(Mute("A1"));
    EXPECT_EQ(r.Take(), (Lines{"batch " + g + " " + m + " " + g + " " + g, "value " + g, "value " + m,
                               "value " + g, "value " + g}));
    EXPECT_TRUE(quiet.Take().empty());       // no matching path: no call at all
    EXPECT_TRUE(originator.Take().empty());  // the closing originator is skipped

    // A batch in which nothing was reported makes no calls at all.
    T().BeginUpdate();
    T().EndUpdate(nullptr);
    EXPECT_TRUE(r.Take().empty());
    T().EndUpdate(nullptr);  // unpaired: ignored
    EXPECT_EQ(T().GetBatchDepth(), 0);
}

// Unregistering takes the proxy's subscriptions out with it: no value, no
// structural change reaches it any more, and nothing of it stays behind.
TEST_F(NotificationTest, AnUnregisteredProxyHearsNothingAndLeavesNoSubscriptionBehind)
{
    // The count covers the whole tree, so the test compares against the starting value rather than
    // zero.
    const std::size_t before = T().SubscriptionCount();
    auto gone = std::make_unique<Recorder>();
    ASSERT_TRUE(gone->Subscribe(Gain("A1")));
    ASSERT_TRUE(gone->Subscribe(Path("/Global/Project/Devices/*", "*", true)));
    // A filter written with a variable must go as well. The variable is set to A1 further down, so
    // a leftover of this filter would match the Mute change.
    ASSERT_TRUE(gone->Subscribe(Path("/Global/Project/Devices/$SELECTED_DEVICE/In A", "Mute")));
    EXPECT_EQ(T().SubscriptionCount(), before + 3);

    ASSERT_TRUE(T().UnregisterProxy(gone.get()));
    EXPECT_EQ(T().SubscriptionCount(), before);
    EXPECT_EQ(gone->SubscriptionCount(), 0u);
    T().SetVariable(Intern("$SELECTED_DEVICE"), Intern("A1"));
    T().Notify(nullptr, Gain("A1"));
    T().Notify(nullptr, Mute("A1"));
    T().BeginUpdate();
    T().Notify(nullptr, Gain("A1"));
    T().EndUpdate(nullptr);
    T().NotifyProxies(nullptr, Gain("A1").ElementPath(), &Proxy::OnElementChanged);
    EXPECT_TRUE(gone->Take().empty());
    EXPECT_FALSE(gone->Subscribe(Gain("A1")));  // unregistered: nothing to hear with

    // Registered again, it hears what it subscribes anew.
    ASSERT_TRUE(T().RegisterProxy(gone.get()));
    // The old filters don't come back with the registration. If they did, the Gain change of A1
    // would be heard and the one of B2 would arrive twice.
    ASSERT_TRUE(gone->Subscribe(Gain("B2")));
    T().Notify(nullptr, Gain("A1"));
    T().Notify(nullptr, Gain("B2"));
    EXPECT_EQ(gone->Take(), (Lines{"value " + S(Gain("B2"))}));
    // Destroying a registered proxy removes its subscriptions too, so the last Notify has nobody
    // left to call.
    gone.reset();
    EXPECT_EQ(T().SubscriptionCount(), before);
    T().Notify(nullptr, Gain("B2"));
}

TEST_F(NotificationTest, StructuralHandlersBypassBatches)
{
    Recorder r;
    ASSERT_TRUE(r.Subscribe(AnyDevicePath));
    T().BeginUpdate();
    // The member pointer selects which handler is called on the matching proxies. The line is
    // there while the batch is still open.
    T().NotifyProxies(nullptr, Path("/Global/Project/Devices/C3"), &Proxy::OnElementAdded);
    EXPECT_EQ(r.Take(), (Lines{"added Global/Project/Devices/C3:"}));
    T().NotifyProxies(nullptr, Path("/Global/Project/Devices/C3"), Path("/Global/Project/Devices/D4"),
                      &Proxy::OnElementModified);
    EXPECT_EQ(r.Take(), (Lines{"modified Global/Project/Devices/C3: Global/Project/Devices/D4:"}));
    T().EndUpdate(nullptr);
}

TEST_F(NotificationTest, VariablesReachEveryProxyAndFiltersFollowThem)
{
    Recorder follower, bystander;
    const PathName selected = Intern("$SELECTED_DEVICE");
    ASSERT_TRUE(follower.Subscribe(SelectedDeviceTreePath));
    EXPECT_TRUE(T().SetVariable(selected, Intern("A1")));
    EXPECT_EQ(follower.Take(), (Lines{"variable $SELECTED_DEVICE"}));
    EXPECT_EQ(bystander.Take(), (Lines{"variable $SELECTED_DEVICE"}));  // no subscription needed

    // The filter currently resolves to A1, so only the first of these two changes reaches the
    // follower.
    T().Notify(nullptr, Gain("A1"));
    T().Notify(nullptr, Gain("B2"));
    EXPECT_EQ(follower.Take(), (Lines{"value " + S(Gain("A1"))}));
    T().SetVariable(selected, Intern("B2"));
    T().SetVariable(selected, Intern("B2"));  // unchanged value: told all the same
    // Drops the two variable lines so that the next check sees value lines only.
    follower.Take();
    T().Notify(nullptr, Gain("A1"));
    T().Notify(nullptr, Gain("B2"));
    EXPECT_EQ(follower.Take(), (Lines{"value " + S(Gain("B2"))}));
    // Still found by the filter as written after the variable moved on.
    EXPECT_TRUE(follower.IsSubscribed(SelectedDeviceTreePath));
    EXPECT_TRUE(follower.Unsubscribe(SelectedDeviceTreePath));
    T().Notify(nullptr, Gain("B2"));
    EXPECT_TRUE(follower.Take().empty());

    // A changed path written with a variable reaches filters written plainly.
    Recorder plain;
    ASSERT_TRUE(plain.Subscribe(Gain("B2")));
    // The variable still holds B2, so this path resolves to the Gain that the plain filter names.
    T().Notify(nullptr, Path("/Global/Project/Devices/$SELECTED_DEVICE/In A", "Gain"));
    EXPECT_EQ(plain.Take().size(), 1u);
}

TEST_F(NotificationTest, ProxiesDestroyedDuringADeliveryAreNotCalled)
{
    // Immediate value delivery, a structural delivery, a variable broadcast and
    // a batch: in each, the first recipient destroys the second one.
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        auto first = std::make_unique<Recorder>();
        auto second = std::make_unique<Recorder>();
        // Recipients are ordered by identity: make `first` the lower address.
        if (std::less<Proxy*>()(second.get(), first.get()))
            std::swap(first, second);
        ASSERT_TRUE(first->Subscribe(Gain("A1")));
        ASSERT_TRUE(second->Subscribe(Gain("A1")));
        // The plain pointer is only used to install the counter. It dangles once the first handler
        // has reset second.
        Recorder* raw = second.get();
        int secondCalls = 0;
        raw->onEvent = [&](const std::string&) { ++secondCalls; };
        // In the batch case this runs more than once, which does no harm since resetting an empty
        // unique_ptr does nothing.
        first->onEvent = [&](const std::string&) { second.reset(); };
        switch (kind) {
        case 0: T().Notify(nullptr, Gain("A1")); break;
        case 1: T().NotifyProxies(nullptr, Gain("A1"), &Proxy::OnAccessChanged); break;
        case 2: T().SetVariable(Intern("$X"), Intern("Y")); break;
        case 3:
            T().BeginUpdate();
            T().Notify(nullptr, Gain("A1"));
            T().EndUpdate(nullptr);
            break;
        }
        EXPECT_EQ(second, nullptr);
        // Both proxies match when the delivery starts, so a zero here means that a recipient is
        // checked again just before its call and not merely collected up front.
        EXPECT_EQ(secondCalls, 0);
        EXPECT_FALSE(first->events.empty());
    }
}

TEST_F(NotificationTest, VariableBroadcastFollowsTheRegistryAsItChanges)
{
    // The broadcast reaches the proxies registered when it starts, in the
    // registry's order; one registered again meanwhile (a new serial) is left
    // out, and changes of the registry show at the next broadcast.
    auto first = std::make_unique<Recorder>();
    auto second = std::make_unique<Recorder>();
    // std::less gives a total order even for pointers to unrelated objects, which the plain <
    // operator does not promise.
    if (std::less<Proxy*>()(second.get(), first.get()))
        std::swap(first, second);
    Recorder* raw = second.get();
    // The proxy keeps its address but gets a new serial, so the running broadcast no longer takes
    // it for the recipient it started with.
    first->onEvent = [&](const std::string&) {
        T().UnregisterProxy(raw);
        T().RegisterProxy(raw);
    };
    T().SetVariable(Intern("$X"), Intern("Y"));
    EXPECT_EQ(first->Take(), (Lines{"variable $X"}));
    EXPECT_TRUE(second->Take().empty());
    first->onEvent = nullptr;

    // Registered after the first broadcast, so it first hears the second one.
    auto late = std::make_unique<Recorder>();
    T().SetVariable(Intern("$X"), Intern("Z"));
    EXPECT_EQ(second->Take(), (Lines{"variable $X"}));
    EXPECT_EQ(late->Take(), (Lines{"variable $X"}));
    // Throws away the line of the second broadcast, so the final check finds just one.
    first->Take();

    // Two ways out of the registry: second is unregistered but still alive, late is destroyed. The
    // next broadcast must skip both.
    T().UnregisterProxy(second.get());
    late.reset();
    T().SetVariable(Intern("$X"), Intern("Y"));
    EXPECT_TRUE(second->Take().empty());
    EXPECT_EQ(first->Take(), (Lines{"variable $X"}));
}

TEST_F(NotificationTest, HandlersMayChangeSubscriptionsAndMakeProxies)
{
    Recorder r;
    std::vector<std::unique_ptr<Recorder>> made;
    int calls = 0;
    const Path one = Gain("A1");
    const Path other("/Global/Project/Devices/A1/In A", "*");
    // Both subscriptions match; whichever runs first removes the other one and
    // creates a new proxy with a matching subscription.
    auto callback = [&](const Path& remove) {
        // The path to remove is copied into the callback, as the parameter is gone by the time the
        // callback runs. The captured locals live until the end of the test.
        return Proxy::Callbacks{[&, remove](const Path& p) {
                                    ++calls;
                                    r.Unsubscribe(remove);
                                    made.push_back(std::make_unique<Recorder>());
                                    made.back()->Subscribe(p);
                                },
                                {}};
    };
    ASSERT_TRUE(r.Subscribe(one, callback(other)));
    ASSERT_TRUE(r.Subscribe(other, callback(one)));
    T().Notify(nullptr, Gain("A1"));
    EXPECT_EQ(calls, 1);  // the removed subscription never ran
    EXPECT_EQ(r.SubscriptionCount(), 1u);
    // Only the surviving subscription of r runs now. Its Unsubscribe finds nothing left to remove,
    // and it makes the second proxy.
    T().Notify(nullptr, Gain("A1"));
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(made.size(), 2u);
    // One line after two changes also shows that a proxy made during a delivery is not added to
    // that same delivery.
    EXPECT_EQ(made[0]->Take().size(), 1u);  // the proxy made in the first call hears the second
}

TEST_F(NotificationTest, ValueChangesInsideHandlersAreDeliveredAtOnce)
{
    Recorder writer, listener;
    ASSERT_TRUE(writer.Subscribe(Gain("A1")));
    ASSERT_TRUE(listener.Subscribe(Mute("A1")));
    // Reacts only to the line that begins with "batch", so the value call that follows doesn't
    // report Mute a second time.
    writer.onEvent = [&](const std::string& line) {
        if (line.rfind("batch", 0) == 0)
            T().Notify(&writer, Mute("A1"));
    };
    T().BeginUpdate();
    T().Notify(nullptr, Gain("A1"));
    T().EndUpdate(nullptr);
    // By the time handlers run, the batch must count as closed. Otherwise the Mute change would be
    // gathered into it and the listener would have heard nothing here.
    EXPECT_EQ(listener.Take(), (Lines{"value " + S(Mute("A1"))}));
}

TEST_F(NotificationTest, RecursiveLevelChange)
{
    Recorder r;
    ASSERT_TRUE(r.Subscribe(Path("/Global/Project/Devices/*", "*", true)));
    const Path device("/Global/Project/Devices/A1");
    const ElementPtr element = T().GetElement(device);
    // Level 6 lies above the caller's level 5 used below, so the recursive change has to pass over
    // this property and still succeed for the rest.
    element->GetElement("In A")->GetProperty("Mute")->SetWriteLevel(6);  // above the caller

    Error err;
    // The caller acts with level 5 and sets level 3. Notifications go from the device down to the
    // channel and to Gain; Mute is missing because it was not changed.
    ASSERT_TRUE(T().SetElementWriteLevelRecursive(5, nullptr, device, 3, element, &err));
    EXPECT_EQ(r.Take(),
              (Lines{"changed Global/Project/Devices/A1:", "changed Global/Project/Devices/A1/In A:",
                     "access Global/Project/Devices/A1/In A:Gain"}));
    EXPECT_EQ(element->GetElement("In A")->GetProperty("Gain")->GetWriteLevel(), 3u);
    EXPECT_EQ(element->GetElement("In A")->GetProperty("Mute")->GetWriteLevel(), 6u);

    // Everything the caller may change already has level 3, so the same call fails with "value
    // unchanged" and notifies nobody.
    EXPECT_FALSE(T().SetElementWriteLevelRecursive(5, nullptr, device, 3, element, &err));
    EXPECT_EQ(err.m_code, 405);
    EXPECT_TRUE(r.Take().empty());

    // A caller with level 2 is below the level 3 just set and is refused.
    EXPECT_FALSE(T().SetElementWriteLevelRecursive(2, nullptr, device, 1, element, &err));
    EXPECT_EQ(err.m_code, 2);
    EXPECT_EQ(err.m_message, "insufficient access rights");

    ASSERT_TRUE(T().SetElementReadLevelRecursive(5, &r, device, 2, element, &err));
    EXPECT_TRUE(r.Take().empty());  // the originator hears nothing
    EXPECT_EQ(element->GetElement("In A")->GetReadLevel(), 2u);
}

// The subscription index must give exactly what matching every subscription
// of every proxy gives, for filters and changed paths with wildcards,
// variables and recursion, also after variables change.
TEST_F(NotificationTest, IndexAgreesWithMatchingEverySubscription)
{
    // The fixed seed gives the same sequence in each run, so a failure can be repeated. Adding or
    // dropping a call of rng changes all paths after it.
    std::mt19937 rng(12345);
    const std::vector<wxString> names = {"Global", "Project", "Devices",          "A1", "B2",
                                         "In A",   "*",       "$SELECTED_DEVICE", "$V"};
    const std::vector<wxString> props = {"", "Gain", "*", "Mute", "$P"};
    // Builds a path of 0 to 5 names. When rooted, each of the first three places takes its name
    // from Global, Project, Devices in two of three cases, so that filters and changes share a
    // beginning often enough to match.
    auto randomPath = [&](bool rooted) {
        Path p;
        const int n = static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i) {
            if (rooted && i < 3 && rng() % 3)
                p.Append(Intern(names[i]));
            else
                p.Append(Intern(names[rng() % names.size()]));
        }
        p.SetProperty(Intern(props[rng() % props.size()]));
        p.SetRecursive(rng() % 2);
        return p;
    };
    // Results of Subscribe are ignored, since a random filter may be empty or a duplicate and be
    // refused. A proxy may thus hold fewer than five.
    std::vector<std::unique_ptr<Recorder>> proxies(40);
    for (auto& p : proxies) {
        p = std::make_unique<Recorder>();
        for (int k = 0; k < 5; ++k)
            p->Subscribe(randomPath(true));
    }
    auto check = [&] {
        for (int k = 0; k < 300; ++k) {
            const Path changed = randomPath(k % 2 == 0);
            std::vector<Proxy*> expected;
            for (auto& p : proxies)
                if (p->HasMatchingSubscription(changed))
                    expected.push_back(p.get());
            // GetSubscribers returns proxies ordered by address, while the vector holds them in
            // order of creation, so the expected list must be sorted before comparing.
            std::sort(expected.begin(), expected.end(), std::less<Proxy*>());
            ASSERT_EQ(T().GetSubscribers(changed, nullptr), expected) << changed.ToString();
        }
    };
    check();
    // Stored directly, without the broadcast that SetVariable makes, so the index has to notice
    // new values by itself.
    StoreVariable(Intern("$SELECTED_DEVICE"), Intern("A1"));
    StoreVariable(Intern("$P"), Intern("Gain"));
    check();
    // A variable can also hold the wildcard, which turns a filter name that matched one value into
    // one that matches any.
    StoreVariable(Intern("$V"), Intern("*"));
    StoreVariable(Intern("$SELECTED_DEVICE"), Intern("B2"));
    check();
    // Destroys every second proxy, 20 of 40, so the index must also be right after removals. The
    // empty pointers are then erased, because check dereferences each entry.
    for (std::size_t i = 0; i < proxies.size(); i += 2)
        proxies[i].reset();
    proxies.erase(std::remove(proxies.begin(), proxies.end(), nullptr), proxies.end());
    check();
}

TEST(ProxyStaticTest, LevelNamesAndTypeLimits)
{
    EXPECT_EQ(Proxy::GetLevelName(5), "GUI");
    // A level without a name of its own gets a text made from its number.
    EXPECT_EQ(Proxy::GetLevelName(9), "Level 9");
    wxString name;
    EXPECT_TRUE(Proxy::GetTypeName(12u, name) && name == "healthstate (list of ints)");
    Error err;
    double dmin = 0, dmax = 0;
    EXPECT_TRUE(Proxy::GetTypeLimits(4, dmin, dmax, &err));
    // The bounds are the largest finite 32-bit float and its negative.
    EXPECT_EQ(dmax, 3.4028234663852886e38);
    EXPECT_EQ(dmin, -3.4028234663852886e38);
    EXPECT_EQ(err.m_code, 0);
    int64_t imin = 0, imax = 0;
    // That range doesn't fit into 64-bit integers, so the call still succeeds but gives the
    // integer maximum and reports code 1 instead of 0.
    EXPECT_TRUE(Proxy::GetTypeLimits(4, imin, imax, &err));
    EXPECT_EQ(err.m_code, 1);
    EXPECT_EQ(imax, std::numeric_limits<int64_t>::max());
    EXPECT_TRUE(Proxy::GetTypeLimits(0, imin, imax, &err) && imin == -128 && imax == 127);
    EXPECT_EQ(err.m_message, "valid limits");
    // Preset to 5 to show that a failed call leaves the output as it was.
    imin = imax = 5;
    EXPECT_FALSE(Proxy::GetTypeLimits(6, imin, imax, &err));
    EXPECT_EQ(err.m_code, 406);
    EXPECT_EQ(err.m_message, "invalid type");
    EXPECT_EQ(imin, 5);
}

}  // namespace
}  // namespace gum
