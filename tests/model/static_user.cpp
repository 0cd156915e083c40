// This unit's statics are built during static start-up, in an order that is
// not fixed against the library's own units.
#include "static_user.h"

#include "model/gui_paths.h"
#include "model/names.h"

namespace {

const gum::Path s_online = gum::DevicesPath + gum::Path("1A2B3C") + kPathAboutOnline;
const gum::Path s_gain = kPathIn[1] + kPathGainGain;
const gum::Path s_currentFunction = PathGuiCurrentFunction;
const bool s_muteEqual = gum::NamesEqual(kNameMute, gum::Intern("Mute"));

}  // namespace

const gum::Path& StaticallyBuiltOnlinePath()
{
    return s_online;
}
const gum::Path& StaticallyBuiltGainPath()
{
    return s_gain;
}
bool StaticallyComparedMute()
{
    return s_muteEqual;
}
const gum::Path& StaticallyCopiedCurrentFunctionPath()
{
    return s_currentFunction;
}
