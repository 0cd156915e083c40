/*
 * Holds the update's progress for two threads: each setter compares and stores under the lock,
 * then signals the change event after releasing it. As the store comes first, a display thread
 * woken by the event reads the new value.
 */
#include "updater/update_status.h"

#include <cmath>

namespace updater {

void UpdateStatus::SetStepText(std::u16string_view text)
{
    bool changed;
    {
        ce::Lock lock(lock_);
        changed = stepText_ != text;
        stepText_.assign(text);
    }
    if (changed)
        changed_.Set();
}

void UpdateStatus::GetStepText(std::u16string& out)
{
    ce::Lock lock(lock_);
    out = stepText_;
}

void UpdateStatus::SetProgress(float percent)
{
    bool changed;
    {
        ce::Lock lock(lock_);
        // Moving from 41.2 to 41.9 is stored without a signal; going on to 42.0 sets the event.
        changed = std::floor(percent) != std::floor(progress_);
        progress_ = percent;
    }
    if (changed)
        changed_.Set();
}

float UpdateStatus::GetProgress()
{
    ce::Lock lock(lock_);
    return progress_;
}

void UpdateStatus::SetResult(int result)
{
    bool changed;
    {
        ce::Lock lock(lock_);
        changed = result_ != result;
        result_ = result;
    }
    if (changed)
        changed_.Set();
}

int UpdateStatus::GetResult()
{
    ce::Lock lock(lock_);
    return result_;
}

}  // namespace updater
