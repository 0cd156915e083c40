/*
 * Rings through one process-wide function object that starts empty, so the toolkit's beep sounds
 * until a handler is installed.
 */
#include "widgets/bell.h"

#include <utility>

#include <wx/utils.h>

namespace {
BellHandler& Handler()
{
    static BellHandler handler;
    return handler;
}
}  // namespace

void RingBell()
{
    if (Handler())
        Handler()();
    else
        wxBell();
}

BellHandler SetBellHandler(BellHandler handler)
{
    BellHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
