/*
 * Watches a few properties of each non-virtual device and keeps matching codes in that device's
 * health set. Adding a device binds one rule object to each watched path, and a change on that
 * path runs the rule with the monitor as acting proxy. A rule reads the set, drops the codes of
 * its own kind, classifies the current values and writes the set back, so codes of other kinds
 * survive.
 */
#include "model/health_monitor.h"

#include "model/firmware_version.h"
#include "model/names.h"

#include "gum/guarded.h"
#include "gum/health.h"
#include "gum/tree.h"

#include <set>

namespace {

const wxString kVirtualPrefix = "Virtual";

// The index of "None" in the sync-source enumerations.
constexpr int32_t kSyncSourceNone = 4;

bool IsVirtualNode(const gum::Path& path)
{
    // The test is case-sensitive and looks at the last component only: "Virtual 3" matches, "My
    // Virtual" does not.
    return gum::ResolveName(path.GetLast()).Text().StartsWith(kVirtualPrefix);
}

template <class T>
std::optional<T> Read(gum::Proxy* proxy, const gum::Path& path)
{
    T value{};
    // A failed read becomes nullopt, so a caller can tell it from a value that happens to be zero.
    if (!gum::GuardedGet<T>(gum::Tree::Get(), proxy->GetLevel(), path, &gum::Property::GetValue, value,
                            nullptr))
        return std::nullopt;
    return value;
}

// The device's health set without the two forms of one kind. A set that
// cannot be read starts empty.
std::set<int> HealthWithout(gum::Proxy* proxy, const gum::Path& healthPath, int32_t kind)
{
    std::set<int> codes = Read<std::set<int>>(proxy, healthPath).value_or(std::set<int>());
    // Both forms go, since the previous run may have added either; erasing an absent code does
    // nothing.
    codes.erase(kind + HealthCritical);
    codes.erase(kind);
    return codes;
}

// Writes the set back as the acting proxy; an unchanged set is not written
// and notifies nobody.
void WriteHealth(gum::Proxy* proxy, const gum::Path& healthPath, const std::set<int>& codes)
{
    gum::GuardedSet<std::set<int>>(gum::Tree::Get(), proxy->GetLevel(), proxy, healthPath,
                                   &gum::Property::SetValue, codes, nullptr);
}

void AddCode(std::set<int>& codes, int32_t kind, int classification)
{
    // Classification 0 matches neither branch, so a healthy kind leaves no code.
    if (classification == 1)
        codes.insert(kind);
    else if (classification == 2)
        codes.insert(kind + HealthCritical);
}

}  // namespace

namespace health {

std::optional<unsigned int> cvt_firmware::operator()(const wxString& text) const
{
    return model::ParseFirmwareVersion(text);
}

template <class V, class T, class Cvt>
void stdcheck<V, T, Cvt>::operator()(gum::Proxy* proxy, gum::Path device, gum::Path relative) const
{
    const gum::Path healthPath = device + kPathAboutHealth;
    const std::optional<T> raw = Read<T>(proxy, device + relative);
    std::set<int> codes = HealthWithout(proxy, healthPath, m_code);
    if (raw) {
        if (const std::optional<V> value = Cvt()(*raw))
            AddCode(codes, m_code, Classify(*value));
    }
    // Written even when the value is unknown, so that a code from an earlier run disappears.
    WriteHealth(proxy, healthPath, codes);
}

// The operator's body is in this source file, so a combination of V, T and Cvt used from another
// one needs its own line here to link.
template class stdcheck<float, float, id<float>>;
template class stdcheck<unsigned int, wxString, cvt_firmware>;

void check_syncsource::operator()(gum::Proxy* proxy, gum::Path device, gum::Path /*relative*/) const
{
    const gum::Path healthPath = device + kPathAboutHealth;
    std::set<int> codes = HealthWithout(proxy, healthPath, m_code);
    // Unreadable sources count as 0; if neither can be read, they compare equal and no code is
    // added.
    const int32_t current = Read<int32_t>(proxy, device + kPathSettingsAudioSyncCurrentSrc).value_or(0);
    const int32_t primary = Read<int32_t>(proxy, device + kPathSettingsAudioSyncSourcesPrimary).value_or(0);
    if (current != primary) {
        const int32_t secondary =
            Read<int32_t>(proxy, device + kPathSettingsAudioSyncSourcesSecondary).value_or(0);
        const int32_t tertiary =
            Read<int32_t>(proxy, device + kPathSettingsAudioSyncSourcesTertiary).value_or(0);
        // None is tested before the backups: with current 4, primary 0 and secondary 4 the result
        // is critical, not a warning.
        if (current == kSyncSourceNone)
            AddCode(codes, m_code, 2);  // no valid sync source found
        else if (current == secondary || current == tertiary)
            AddCode(codes, m_code, 1);  // syncing on a backup source
        else
            AddCode(codes, m_code, 2);
    }
    WriteHealth(proxy, healthPath, codes);
}

}  // namespace health

HealthMonitor::HealthMonitor()
{
    Subscribe(gum::AnyDevicePath, nullptr);
}

HealthMonitor::~HealthMonitor() = default;

void HealthMonitor::OnElementAdded(const gum::Path& path)
{
    if (!IsVirtualNode(path))
        AttachRules(path);
}

void HealthMonitor::OnElementRemoved(const gum::Path& path)
{
    if (!IsVirtualNode(path))
        RemoveRules(path);
}

void HealthMonitor::AttachRules(const gum::Path& device)
{
    using namespace health;
    // Both limits are exclusive: 60.0 is healthy, 60.5 and 75.0 warn, 75.5 is critical.
    AddRule(device, kPathAboutTemperature,
            ranged<float, float, id<float>>(HealthKindTemperature, 60.0f, 75.0f));
    AddRule(device, kPathAboutBattery,
            in_range<float, float, id<float>>(HealthKindBattery, 2.4f, 3.55f, false));
    // The configured sources are watched too, because changing one can alter the verdict while the
    // current source stays the same.
    AddRule(device, kPathSettingsAudioSyncCurrentSrc, check_syncsource(HealthKindSyncSource));
    AddRule(device, kPathSettingsAudioSyncSourcesPrimary, check_syncsource(HealthKindSyncSource));
    AddRule(device, kPathSettingsAudioSyncSourcesSecondary, check_syncsource(HealthKindSyncSource));
    AddRule(device, kPathSettingsAudioSyncSourcesTertiary, check_syncsource(HealthKindSyncSource));
    // 0x02020000 itself only warns, and 0x02040100 itself is healthy.
    AddRule(device, kPathAboutVersionArm,
            lower_limit<unsigned int, wxString, cvt_firmware>(HealthKindFirmware, 0x02020000u, 0x02040100u));
}

template <class Rule>
void HealthMonitor::AddRule(const gum::Path& device, const gum::Path& relative, const Rule& rule)
{
    // The callable owns a copy of the rule and the two paths; the path it is
    // called with is the watched one and adds nothing.
    gum::Proxy::Callbacks callbacks;
    callbacks.change = [this, rule, device, relative](const gum::Path&) { rule(this, device, relative); };
    Subscribe(device + relative, callbacks, nullptr);
}

void HealthMonitor::RemoveRules(const gum::Path& device)
{
    // Must list the same paths as AttachRules; a path left out would stay subscribed after its
    // device is gone.
    const gum::Path* relatives[] = {
        &kPathAboutTemperature,
        &kPathAboutBattery,
        &kPathSettingsAudioSyncCurrentSrc,
        &kPathSettingsAudioSyncSourcesPrimary,
        &kPathSettingsAudioSyncSourcesSecondary,
        &kPathSettingsAudioSyncSourcesTertiary,
        &kPathAboutVersionArm,
    };
    for (const gum::Path* relative : relatives)
        Unsubscribe(device + *relative, nullptr);
}
