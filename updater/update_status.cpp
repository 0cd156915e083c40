#include "updater/update_status.h"

namespace updater {

void UpdateStatus::SetStepText(std::u16string_view text) {
    ce::Lock lock(lock_);
    stepText_.assign(text);
}

void UpdateStatus::GetStepText(std::u16string& out) {
    ce::Lock lock(lock_);
    out = stepText_;
}

void UpdateStatus::SetProgress(float percent) {
    ce::Lock lock(lock_);
    progress_ = percent;
}

float UpdateStatus::GetProgress() {
    ce::Lock lock(lock_);
    return progress_;
}

void UpdateStatus::SetResult(int result) {
    ce::Lock lock(lock_);
    result_ = result;
}

int UpdateStatus::GetResult() {
    ce::Lock lock(lock_);
    return result_;
}

}  // namespace updater
