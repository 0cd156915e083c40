// Result functors writing into real device trees: conversions, the
// equaliser type table, the mix matrix of a smaller model, gang group
// copies, preset slots and one notification batch per block.
#include "protocol/functors.h"
#include "protocol/setproperty.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/levels.h"
#include "model/names.h"
#include "model/registry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace IComm;
using namespace IComm::Command;

namespace {

// Counts the notification deliveries it receives for a device.
class Observer : public gum::Proxy {
public:
    // OnNotify adds one per call however many paths it carries, so a functor that writes several
    // properties in a single batch still counts as 1. Run sets it back to zero before each
    // functor.
    int deliveries = 0;
    size_t paths = 0;
    void OnNotify(const std::vector<gum::Path>& p) override
    {
        ++deliveries;
        paths += p.size();
    }
};

// Each test gets a freshly initialised tree with the model templates registered. One proxy writes
// and a second one observes, so the tests can check both the values stored and how many
// notifications a functor caused.
class Functors : public ::testing::Test {
protected:
    void SetUp() override
    {
        gum::Init();
        // Has to come before AddDevice, which creates devices by model name.
        model::RegisterTemplates();
        m_writer = std::make_unique<gum::Proxy>();
        m_observer = std::make_unique<Observer>();
    }
    void TearDown() override
    {
        // Both proxies are released while the tree still exists; Shutdown comes last, mirroring
        // SetUp.
        m_observer.reset();
        m_writer.reset();
        gum::Shutdown();
    }
    // Creates a device by model name and subscribes the observer to everything beneath it. The
    // model name holds a non-ASCII character, hence FromUTF8. Failures here are EXPECTs because a
    // function returning a value cannot use ASSERT.
    gum::Path AddDevice(const char* name, const char* model = "Sorvani-K² 48")
    {
        const gum::Path path = gum::DevicesPath + gum::Path(gum::Intern(name));
        EXPECT_TRUE(m_writer->AddElement(path, wxString::FromUTF8(model)));
        EXPECT_TRUE(
            m_observer->Subscribe(gum::Path("/Global/Project/Devices/" + wxString(name) + "/*", "*", true)));
        return path;
    }
    // Stamps the functor with the writing proxy, clears the delivery count and executes it on the
    // spot. Notifications from AddDevice or Put are therefore not counted. Tests read the count
    // right after this returns, so delivery has to be finished by then.
    void Run(ProxyFunctor& f)
    {
        f.Stamp(m_writer.get(), 0x1);
        m_observer->deliveries = 0;
        f();
    }
    // Reads a property of a sub-element; an empty sub addresses the element itself. A failed read
    // marks the test as failed and returns a value-initialised T, so a false or zero that happens
    // to match an expectation cannot hide a missing property.
    template <class T>
    T Get(const gum::Path& element, const wxString& sub, const char* prop)
    {
        T v{};
        EXPECT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), 5, element + gum::Path(sub, prop),
                                       &gum::Property::GetValue, v))
            << sub << ":" << prop;
        return v;
    }
    // Presets a value through the writer proxy. ASSERT leaves only this helper, not the calling
    // test, which carries on with the failure recorded.
    template <class T>
    void Put(const gum::Path& element, const wxString& sub, const char* prop, const T& v)
    {
        ASSERT_TRUE(gum::GuardedSet<T>(gum::Tree::Get(), 5, m_writer.get(), element + gum::Path(sub, prop),
                                       &gum::Property::SetValue, v))
            << sub << ":" << prop;
    }

    std::unique_ptr<gum::Proxy> m_writer;
    std::unique_ptr<Observer> m_observer;
};

TEST_F(Functors, GainCarriesPolarityInItsSign)
{
    const gum::Path dev = AddDevice("0x1");
    const gum::Path in = dev + gum::Path("Audio/Inputs/In B", "Gain");
    struct Row {
        float factor;
        double db;
        bool reverse;
    };
    // The magnitude becomes decibels and the sign becomes the polarity flag: -1.0 gives
    // 20*log10(1) = 0 dB with Reverse set, 0.5 gives -6.0206 dB. The negative row comes first so
    // that the next one also proves Reverse is cleared again.
    for (Row r :
         {Row{-1.0f, 0.0, true}, Row{2.0f, 20.0 * std::log10(2.0), false}, Row{0.5f, -6.0206, false}}) {
        SCOPED_TRACE(r.factor);
        setgainprops f(in, r.factor);
        Run(f);
        EXPECT_NEAR(Get<double>(dev, "Audio/Inputs/In B/Gain", "Gain"), r.db, 1e-3);
        EXPECT_EQ(Get<bool>(dev, "Audio/Inputs/In B/Polarity", "Reverse"), r.reverse);
        // Gain and polarity are two properties, yet they must arrive as one notification.
        EXPECT_EQ(m_observer->deliveries, 1);
    }
}

TEST_F(Functors, PeqBlockWritesEveryBandInOneBatchWithTheTypeTable)
{
    const gum::Path dev = AddDevice("0x1");
    PeqValues v;
    v.enable = false;
    // One code per band, deliberately out of order. The device's codes differ from the model's
    // type indices for some entries, so a plain copy of the number would fail for bands 3, 4, 5
    // and 7.
    const int codes[kPeqBands] = {0, 8, 9, 12, 14, 15, 11, 1, 2, 3, 4, 5};
    for (int b = 0; b < kPeqBands; ++b) {
        int index = 0;
        ASSERT_TRUE(PeqCodeToType(codes[b], index));
        // Enable alternates and the frequency differs per band, so a value landing in the wrong
        // band is noticed.
        v.bands[b] = {b % 2 == 1, index, 100.0f + b, -2.0f, 1.5f};
    }
    const Block block = EncodePeq(v);
    // The offset is an 8-byte header, 24 bytes per band and the type at byte 4 of the band; band 3
    // has index 2, which gives byte 60.
    EXPECT_EQ(block[8 + 24 * 2 + 4], 9);  // band 3 travels as code 9
    const gum::Path peq = dev + gum::Path("Audio/Outputs/Out 2/PEQ");
    setpeqprops f(peq, block);
    Run(f);
    EXPECT_EQ(m_observer->deliveries, 1);
    EXPECT_FALSE(Get<bool>(peq, "", "Enable"));
    // Indices after decoding: code 9 becomes 12, 12 becomes 9, 14 becomes 11 and 11 becomes 14,
    // while the other codes used here keep their number.
    const int expectedIndex[kPeqBands] = {0, 8, 12, 9, 11, 15, 14, 1, 2, 3, 4, 5};
    for (int b = 0; b < kPeqBands; ++b) {
        const wxString band = wxString::Format("Band %d", b + 1);
        EXPECT_EQ(Get<int32_t>(peq, band, "Type"), expectedIndex[b]) << band;
        EXPECT_EQ(Get<bool>(peq, band, "Enable"), b % 2 == 1) << band;
        EXPECT_FLOAT_EQ(Get<float>(peq, band, "Frequency"), 100.0f + b);
    }
    // An unknown type code leaves the band's type as it was and writes the rest.
    Block odd = block;
    odd[8 + 4] = 16;
    // Byte 8 of the first band is its frequency. Changing it together with the bad type shows that
    // the band is not skipped as a whole.
    StoreF32(&odd[8 + 8], 250.0f);
    setpeqprops g(peq, odd);
    Run(g);
    EXPECT_EQ(Get<int32_t>(peq, "Band 1", "Type"), 0);
    EXPECT_FLOAT_EQ(Get<float>(peq, "Band 1", "Frequency"), 250.0f);
}

TEST_F(Functors, BlocksRoundTripThroughTheEncoders)
{
    const gum::Path dev = AddDevice("0x1");
    const gum::Path geq = dev + gum::Path("Audio/Inputs/In A/GEQ");
    GeqValues gv;
    gv.enable = false;
    // Bands are counted from zero here and from one in the tree, so index 4 is read back as "Band
    // 5".
    gv.bands[4] = -4.5f;
    setgeqprops g(geq, EncodeGeq(gv));
    Run(g);
    EXPECT_FALSE(Get<bool>(geq, "", "Enable"));
    EXPECT_FLOAT_EQ(Get<float>(geq, "", "Band 5"), -4.5f);
    EXPECT_EQ(m_observer->deliveries, 1);
    // The second run flips Enable back, showing that the flag is written in both directions.
    gv.enable = true;
    setgeqprops g2(geq, EncodeGeq(gv));
    Run(g2);
    EXPECT_TRUE(Get<bool>(geq, "", "Enable"));

    const gum::Path comp = dev + gum::Path("Audio/Inputs/In C/Compressor");
    CompressorValues cv;
    cv.enable = false;
    cv.ratio = 4.0f;
    cv.threshold = -12.0f;
    setcompprops c(comp, EncodeCompressor(cv));
    Run(c);
    EXPECT_FALSE(Get<bool>(comp, "", "Enable"));
    EXPECT_FLOAT_EQ(Get<float>(comp, "", "Ratio"), 4.0f);
    EXPECT_FLOAT_EQ(Get<float>(comp, "", "Threshold"), -12.0f);
    EXPECT_EQ(m_observer->deliveries, 1);

    const gum::Path out = dev + gum::Path("Audio/Outputs/Out 1");
    // The block holds two enable and distance pairs. They differ in both fields, so the checks
    // below prove that Drv Align is filled from the second one.
    setdrvalignprops d(out + gum::Path("Drv Align"), EncodeLongDelayOutput({true, 1.0f}, {false, 2.5f}));
    Run(d);
    EXPECT_FALSE(Get<bool>(out, "Drv Align", "Enable"));
    EXPECT_FLOAT_EQ(Get<float>(out, "Drv Align", "Distance"), 2.5f);
}

// Older firmware reports levels in its own units: linear on the 24-bit full
// scale (the compressor input as a mean square) and gain reduction as a factor.
TEST_F(Functors, LegacyMeteringConvertsLevelsAndReductionInOneBatch)
{
    const gum::Path dev = AddDevice("0x1");
    const gum::Path comp = dev + gum::Path("Audio/Inputs/In B/Compressor");
    const gum::Path out = dev + gum::Path("Audio/Outputs/Out 2");
    // Meters are written by the communication code only.
    const int communication = 6;
    m_writer->SetLevel(communication);
    // Put writes at level 5, so the meters need their own setter with the communication level.
    const auto meter = [&](const gum::Path& p, float db) {
        return gum::GuardedSet<float>(gum::Tree::Get(), communication, m_writer.get(), p,
                                      &gum::Property::SetValue, db);
    };
    // Meter Out and RMS are given known values that must survive the functors, which have no
    // reading for them.
    ASSERT_TRUE(meter(comp + gum::Path("", "Meter Out"), -3.0f));
    ASSERT_TRUE(meter(out + gum::Path("Meter", "RMS"), -9.0f));
    struct Row {
        float level;    // linear, 8388608 = 0 dBFS
        float factor;   // gain reduction
        uint32_t flag;  // peak reduction active
        double levelDb;
        double factorDb;
    };
    // Levels are relative to full scale: 4194304 / 8388608 = 0.5, or -6.0206 dB, and 838860.8 is a
    // tenth, or -20 dB. The flag of 7 shows that any nonzero value counts as active, not just 1.
    for (Row r : {Row{4194304.0f, 0.5f, 1, -6.0206, -6.0206}, Row{8388608.0f, 1.0f, 0, 0.0, 0.0},
                  Row{838860.8f, 0.1f, 7, -20.0, -20.0}}) {
        SCOPED_TRACE(r.level);
        Block c(kLegacyMeteringSize, 0xEE);  // bytes the functors do not read are garbage
        // The compressor input is stored squared, so its ratio to the squared full scale needs
        // 10*log10: 0.25 gives the same -6.0206 dB as 0.5 does with 20*log10. The output peak
        // below is stored unsquared.
        StoreF32(&c[8], r.level * r.level);
        StoreF32(&c[20], r.factor);
        setcompmetering cm(comp, c);
        Run(cm);
        EXPECT_EQ(m_observer->deliveries, 1);
        EXPECT_NEAR(Get<float>(comp, "", "Meter In"), r.levelDb, 1e-3);
        EXPECT_NEAR(Get<float>(comp, "", "Meter GR"), r.factorDb, 1e-3);
        EXPECT_FLOAT_EQ(Get<float>(comp, "", "Meter Out"), -3.0f);

        Block o(kLegacyMeteringSize, 0xEE);
        StoreF32(&o[0], r.level);
        StoreU32(&o[12], r.flag);
        StoreF32(&o[20], r.factor);
        setoutmeterprops om(out, o);
        Run(om);
        // Limiter and Meter are separate sub-elements, but one block still makes one notification.
        EXPECT_EQ(m_observer->deliveries, 1);
        EXPECT_NEAR(Get<float>(out, "Limiter", "Meter GR"), r.factorDb, 1e-3);
        EXPECT_EQ(Get<bool>(out, "Limiter", "Peak GR"), r.flag != 0);
        EXPECT_NEAR(Get<float>(out, "Meter", "Peak"), r.levelDb, 1e-3);
        EXPECT_FLOAT_EQ(Get<float>(out, "Meter", "RMS"), -9.0f);
    }
    // Silence (minus infinity in dB) must not leave the meters at their last
    // reading: they drop to the silent level.
    setoutmeterprops silent(out, Block(kLegacyMeteringSize, 0));
    Run(silent);
    // Compared exactly, since the silent level is a fixed constant and not a computed one. The
    // last row left -20 dB here, so a skipped write would show.
    EXPECT_EQ(Get<float>(out, "Meter", "Peak"), model::kSilentLevel);
    EXPECT_EQ(Get<float>(out, "Limiter", "Meter GR"), model::kSilentLevel);
    // The previous row had set this flag, so the zero block must actively clear it.
    EXPECT_FALSE(Get<bool>(out, "Limiter", "Peak GR"));
    setcompmetering quiet(comp, Block(kLegacyMeteringSize, 0));
    Run(quiet);
    EXPECT_EQ(Get<float>(comp, "", "Meter In"), model::kSilentLevel);
    EXPECT_EQ(Get<float>(comp, "", "Meter GR"), model::kSilentLevel);
}

TEST_F(Functors, AReusedMeterReadingFollowsItsDeviceWhenItGoesAndComesBack)
{
    const gum::Path dev = AddDevice("0x1");
    m_writer->SetLevel(6);  // meters are written by the communication code only
    // One functor object serves all three runs, with SetValue changing the reading in between.
    // Anything it remembers about the property must not outlive the device.
    setsimpleprop<float> peak(dev + gum::Path("Audio/Outputs/Out 1/Meter", "Peak"), -10.0f, kFunctorMetering);
    Run(peak);
    EXPECT_EQ(Get<float>(dev, "Audio/Outputs/Out 1/Meter", "Peak"), -10.0f);

    // The device goes; between batches the tree forgets the handles of its
    // properties. The reading reused for it writes nothing.
    ASSERT_TRUE(m_writer->RemoveElement(dev));
    gum::Tree::Get()->TrimResolved();
    peak.SetValue(-5.0f);
    // With the device gone there is no value to check; the run just has to complete without a
    // target.
    Run(peak);

    // It comes back: the next reading reaches the new device's meter.
    ASSERT_TRUE(m_writer->AddElement(dev, wxString::FromUTF8("Sorvani-K² 48")));
    gum::Tree::Get()->TrimResolved();
    peak.SetValue(-7.0f);
    Run(peak);
    EXPECT_EQ(Get<float>(dev, "Audio/Outputs/Out 1/Meter", "Peak"), -7.0f);
}

TEST_F(Functors, MixMatrixOfATwoInputModelSkipsMissingCells)
{
    const gum::Path dev = AddDevice("0x2", "Sorvani-K² 26");
    MixValues mv;
    for (int i = 0; i < kMixInputs; ++i) {
        mv.route[i][1] = true;
        // The first index is the input and the second the output, so this fills the Out 2 row: In
        // A gets 0.25 and In B 0.5.
        mv.level[i][1] = 0.25f * (i + 1);
    }
    const gum::Path mtx = dev + gum::Path("Audio/Mix Mtx");
    setmixmtx f(mtx, EncodeMix(mv));
    Run(f);
    EXPECT_EQ(m_observer->deliveries, 1);
    EXPECT_TRUE(Get<bool>(mtx, "Out 2/In A", "Route"));
    EXPECT_FLOAT_EQ(Get<float>(mtx, "Out 2/In B", "Level"), 0.5f);
    EXPECT_FALSE(Get<bool>(mtx, "Out 1/In A", "Route"));
    // The block also carries a cell for In C, which this model lacks. The functor must pass over
    // it without creating the property.
    EXPECT_FALSE(m_writer->PropertyExists(mtx + gum::Path("Out 2/In C", "Route")));
}

TEST_F(Functors, GangGroupCopiesTheLowestMemberOnce)
{
    const gum::Path dev = AddDevice("0x1");
    const gum::Path group = dev + gum::Path("Audio/Ganging", "In group 0");
    // Bit i of a group mask stands for entry i of this table.
    static const gum::Path kInputs[] = {gum::Path("Audio/Inputs/In A"), gum::Path("Audio/Inputs/In B"),
                                        gum::Path("Audio/Inputs/In C"), gum::Path("Audio/Inputs/In D")};
    Put<double>(dev, "Audio/Inputs/In B/Gain", "Gain", -7.0);
    // Mask 0b0110 selects In B and In C. In B is the lowest member, so its gain of -7 goes to In C
    // while In A, outside the group, keeps its own.
    setganging f(group, 0b0110, kInputs, 4);
    Run(f);
    EXPECT_EQ(Get<int32_t>(dev, "Audio/Ganging", "In group 0"), 0b0110);
    EXPECT_DOUBLE_EQ(Get<double>(dev, "Audio/Inputs/In C/Gain", "Gain"), -7.0);
    EXPECT_NE(Get<double>(dev, "Audio/Inputs/In A/Gain", "Gain"), -7.0);

    // The same mask again copies nothing.
    Put<double>(dev, "Audio/Inputs/In C/Gain", "Gain", 3.0);
    // The first run stored 0b0110 in the group property, so this mask brings no change and In C
    // keeps the 3.0 set by hand.
    setganging again(group, 0b0110, kInputs, 4);
    Run(again);
    EXPECT_DOUBLE_EQ(Get<double>(dev, "Audio/Inputs/In C/Gain", "Gain"), 3.0);

    // Bits beyond the four inputs never index past the table.
    setganging wide(group, 0b11000001, kInputs, 4);
    Run(wide);
    // Only bit 0 has an input in the table, but the mask is stored whole, with bits 6 and 7
    // included.
    EXPECT_EQ(Get<int32_t>(dev, "Audio/Ganging", "In group 0"), static_cast<int32_t>(0b11000001));
}

TEST_F(Functors, PresetSlotsAreFilledAndCleared)
{
    const gum::Path dev = AddDevice("0x1");
    const gum::Path slot = dev + gum::Path("Presets/Category 1/Preset 2");
    // Zero filling ends the label after its eight characters.
    Block info(kPresetInfoSize, 0);
    const std::u16string label = u"Festival";
    for (size_t i = 0; i < label.size(); ++i)
        StoreU16(&info[2 * i], label[i]);
    // Sixteen two-byte units occupy bytes 320 to 351. The reader has to stop at the field's
    // length, as no zero marks the end.
    for (size_t i = 0; i < 16; ++i)
        StoreU16(&info[320 + 2 * i], 'o');  // an owner filling its field, no terminator
    StoreU64(&info[368], 1234567890123ull);
    setpresetinfo f(slot, info);
    Run(f);
    EXPECT_EQ(m_observer->deliveries, 1);
    EXPECT_EQ(Get<wxString>(slot, "", "Label"), "Festival");
    EXPECT_EQ(Get<wxString>(slot, "", "Owner"), wxString('o', 16));
    EXPECT_EQ(Get<int64_t>(slot, "", "Timestamp"), 1234567890123ll);
    EXPECT_FALSE(Get<bool>(slot, "", "Empty"));

    // Runs on the slot just filled, so the old label, owner and timestamp must be overwritten, not
    // merely left at defaults.
    clearpresetinfo c(slot);
    Run(c);
    EXPECT_EQ(Get<wxString>(slot, "", "Label"), "[empty]");
    EXPECT_EQ(Get<int64_t>(slot, "", "Timestamp"), 0);
    EXPECT_EQ(Get<wxString>(slot, "", "Owner"), "");
}

TEST_F(Functors, ReadResultsGoThroughTheQueueAsExecAlways)
{
    const gum::Path dev = AddDevice("0x1");
    // Declared before the queue because the queue's callback stores finished batches here by
    // reference. Nothing executes until the test does so itself.
    std::vector<std::unique_ptr<FunctorBatch>> batches;
    FunctorQueue queue([&](std::unique_ptr<FunctorBatch> b) { batches.push_back(std::move(b)); });
    {
        // The writer is set with the queue's mutex held, and the scope releases it before the sink
        // and Flush use the queue.
        std::lock_guard<std::mutex> lock(queue.Mutex());
        queue.SetWriter(m_writer.get());
    }
    FunctorSink sink(queue);
    const gum::Path mask = dev + gum::Path("Settings/Network", "Subnet mask");
    sink.SetText(mask, "255.0.0.0");
    sink.SetText(mask, "255.255.255.0");
    queue.Flush();
    ASSERT_EQ(batches.size(), 1u);
    // Two writes to the same property are not merged into the latest one. Executed in order, the
    // second wins, which the final read confirms.
    ASSERT_EQ(batches[0]->size(), 2u);  // both kept, in order
    queue.Execute(*batches[0]);
    EXPECT_EQ(Get<wxString>(dev, "Settings/Network", "Subnet mask"), "255.255.255.0");
}

}  // namespace
