// An analyser bridge for tests: it records the manager's calls and, when
// started, builds the two measurement folders with the properties, types and
// choices of the LiveCapture or the Smaart bridge, so that panes bound to
// them can be shown and driven without an outside analyser.
#pragma once

#include "analyser/analyser.h"
#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <functional>
#include <memory>
#include <initializer_list>
#include <vector>

namespace testsupport {

// The counts live outside the bridge, so a test can still read them, `destroyed` included, after
// the bridge is deleted.
struct BridgeLog {
    int inits = 0;
    int shutdowns = 0;
    int findDelays = 0;
    int destroyed = 0;
    std::vector<bool> runSeen;  // "Run" values the bridge heard, in order
};

// The log is held by reference and must outlive the bridge, whose destructor still writes to it.
class TestBridge : public analyser::Analyser {
public:
    TestBridge(int type, BridgeLog& log, bool startOk = true) : m_type(type), m_log(log), m_startOk(startOk)
    {}
    ~TestBridge() override { ++m_log.destroyed; }

    // Counts the call, builds the folders and subscribes to "Run" before returning the result, so
    // a bridge told to fail has done all of this too.
    bool Init() override
    {
        ++m_log.inits;
        BuildFolders();
        Subscribe(PathAnalyserRun, {[this](const gum::Path&) {
                                        // The callback gets only the path, so the value is read
                                        // back from the tree at the bridge's level.
                                        bool run = false;
                                        gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserRun,
                                                        &gum::Property::GetValue, run);
                                        m_log.runSeen.push_back(run);
                                    },
                                    {}});
        return m_startOk;
    }
    // Removes the two folders that BuildFolders added, and their properties with them.
    void Shutdown() override
    {
        ++m_log.shutdowns;
        RemoveElement(PathSpectrum);
        RemoveElement(PathTransfer);
    }
    // The call is counted before the hook runs, so the hook already sees the raised count. The
    // result is true whether or not a hook is set.
    bool FindDelay() override
    {
        ++m_log.findDelays;
        if (onFindDelay)
            onFindDelay();
        return true;
    }

    // Run inside FindDelay, as a bridge that refreshes its state there.
    std::function<void()> onFindDelay;

private:
    // Callers name T explicitly: it selects the SetValue, SetDefault, SetMin or SetMax that takes
    // this type.
    template <typename T>
    void Set(const gum::Path& path, gum::PropertySetter<T> setter, const T& value)
    {
        gum::GuardedSet<T>(gum::Tree::Get(), GetLevel(), this, path, setter, value);
    }
    // The value is an int32 position in `choices`, added in the order given. Value and default
    // start at 0, the first choice: "None" for the averaging, "A" for the weighting.
    void Enum(const gum::Path& path, const std::vector<const char*>& choices)
    {
        AddProperty(path, gum::kTypeEnum);
        for (const char* c : choices)
            AddPropertyChoice(path, wxString::FromUTF8(c));
        Set<int32_t>(path, &gum::Property::SetValue, 0);
        Set<int32_t>(path, &gum::Property::SetDefault, 0);
    }
    void Bool(const gum::Path& path)
    {
        AddProperty(path, gum::kTypeBool);
        Set<bool>(path, &gum::Property::SetValue, false);
        Set<bool>(path, &gum::Property::SetDefault, false);
    }
    // The range goes in before the value, so the value is written with its limits in place; value
    // and default start equal.
    void Float(const gum::Path& path, float min, float max, float value)
    {
        AddProperty(path, gum::kTypeFloat32);
        Set<float>(path, &gum::Property::SetMax, max);
        Set<float>(path, &gum::Property::SetMin, min);
        Set<float>(path, &gum::Property::SetValue, value);
        Set<float>(path, &gum::Property::SetDefault, value);
    }

    // Shared by the spectrum and transfer averaging of the Smaart layout. Positions differ from
    // the LiveCapture lists: "Fast" is 15 here but 9 in the LiveCapture spectrum list, so a stored
    // number means nothing without the bridge type.
    inline static const std::vector<const char*> kSmaartAveraging = {
        "None",  "2",     "4",     "8",     "16",    "1 sec",  "2 sec", "3 sec", "4 sec",
        "5 sec", "6 sec", "7 sec", "8 sec", "9 sec", "10 sec", "Fast",  "Slow",  "Infinite"};

    // Lays out both folders for the bridge's type. Any type other than kTypeSmaart gets the
    // LiveCapture layout.
    void BuildFolders()
    {
        const bool smaart = m_type == analyser::kTypeSmaart;
        // Starts from nothing: a folder left by a bridge of the other type could hold properties
        // this type lacks, such as the weighting.
        RemoveElement(PathSpectrum);
        RemoveElement(PathTransfer);
        AddElement(PathSpectrum, wxS("Folder"));
        AddElement(PathTransfer, wxS("Folder"));

        // The two types have separate level scales: Smaart's top lies between -100 and 0 and
        // starts at 0, LiveCapture's between 50 and 150 and starts at 120.
        if (smaart)
            Float(PathSpectrumScaleTop, -100.0f, 0.0f, 0.0f);
        else
            Float(PathSpectrumScaleTop, 50.0f, 150.0f, 120.0f);
        if (smaart)
            Enum(PathSpectrumAveraging, kSmaartAveraging);
        else
            Enum(PathSpectrumAveraging,
                 {"None", "2", "4", "8", "16", "32", "64", "128", "256", "Fast", "Slow", "Infinite"});
        if (!smaart)
            Enum(PathSpectrumWeighting, {"A", "B", "C", "D", "U", "AU", "Z (Flat)", "ITU-R 468"});
        // The same resolution has another position in each list: "12" is 3 for Smaart and 5 for
        // LiveCapture.
        if (smaart)
            Enum(PathSpectrumPointsPerOctave, {"1", "3", "6", "12", "24", "48"});
        else
            Enum(PathSpectrumPointsPerOctave, {"1", "2", "3", "6", "9", "12", "18", "24", "36", "48"});
        AddProperty(PathSpectrumFrequency, gum::kTypeVectorFloat32);
        AddProperty(PathSpectrumMagnitude, gum::kTypeVectorFloat32);

        Float(PathTransferScaleRef, -30.0f, 30.0f, 0.0f);
        Bool(PathTransferInvert);
        if (!smaart)
            Enum(PathTransferFftSize, {"8k", "16k", "32k", "64k", "128k", "256k", "512k"});
        if (smaart)
            Enum(PathTransferAveraging, kSmaartAveraging);
        else
            Enum(PathTransferAveraging, {"None", "2", "4", "8", "16", "32", "64", "128", "256"});
        // Here even the property's type differs: an enum with named fractions for Smaart, a plain
        // int32 for LiveCapture, which gets no range or value here.
        if (smaart)
            Enum(PathTransferSmoothing, {"None", "1/48 oct", "1/24 oct", "1/12 oct", "1/6 oct", "1/3 oct"});
        else
            AddProperty(PathTransferSmoothing, gum::kTypeInt32);
        // The delay and the curve vectors are only declared, with no value set; a test writes what
        // it wants shown.
        AddProperty(PathTransferDelay, gum::kTypeFloat32);
        Bool(PathTransferAutoDelay);
        for (const gum::Path* p : {&PathTransferFrequency, &PathTransferMagnitude, &PathTransferPhase})
            AddProperty(*p, gum::kTypeVectorFloat32);
        if (!smaart)
            AddProperty(PathTransferGroupDelay, gum::kTypeVectorFloat32);
        AddProperty(PathTransferCoherence, gum::kTypeVectorFloat32);
        Float(PathTransferCoherenceThreshold, 0.0f, 100.0f, 30.0f);

        // Group and measurement names and selections exist only in the Smaart layout, as strings
        // without a value.
        if (smaart) {
            for (const gum::Path* p :
                 {&PathSpectrumGroupNames, &PathSpectrumMeasurementNames, &PathSpectrumSelectedGroup,
                  &PathSpectrumSelectedMeasurement, &PathTransferGroupNames, &PathTransferMeasurementNames,
                  &PathTransferSelectedGroup, &PathTransferSelectedMeasurement})
                AddProperty(*p, gum::kTypeString);
        }
    }

    int m_type;
    BridgeLog& m_log;
    bool m_startOk;
};

// Registers test bridges for both types for the life of the object.
class RegisteredTestBridges {
public:
    // The factories keep references to `log` and to this object, so both must stay alive while the
    // registrations stand.
    explicit RegisteredTestBridges(BridgeLog& log)
    {
        for (int type : {analyser::kTypeLiveCapture, analyser::kTypeSmaart})
            analyser::AnalyserManager::RegisterBridge(type, [&log, this, type] {
                // `startOk` is read when a bridge is made, so a test can change it between two
                // starts; bridges already made keep their own copy.
                auto bridge = std::make_unique<TestBridge>(type, log, startOk);
                // Ownership goes to the caller with the return; `last` only observes.
                last = bridge.get();
                return bridge;
            });
    }
    // Empty factories replace the ones that refer to this object.
    ~RegisteredTestBridges()
    {
        analyser::AnalyserManager::RegisterBridge(analyser::kTypeLiveCapture, {});
        analyser::AnalyserManager::RegisterBridge(analyser::kTypeSmaart, {});
    }
    // A copy would take back the registrations when destroyed, while the original still counts on
    // them.
    RegisteredTestBridges(const RegisteredTestBridges&) = delete;
    RegisteredTestBridges& operator=(const RegisteredTestBridges&) = delete;

    bool startOk = true;
    TestBridge* last = nullptr;  // the bridge made last (may be deleted since)
};

}  // namespace testsupport
