#pragma once
// The state the update flow shares with the display thread: the step text
// shown under the title, the progress bar position and the result. Every
// read and write takes the one lock, held only for the copy or the store.

#include <string>

#include "updater/platform/ce.h"

namespace updater {

enum UpdateResult : int { kRunning = 0, kSucceeded = 1, kFailed = 2 };

class UpdateStatus {
public:
    void SetStepText(std::u16string_view text);
    void GetStepText(std::u16string& out);
    void SetProgress(float percent);
    float GetProgress();
    void SetResult(int result);
    int GetResult();

private:
    ce::CriticalSection lock_;
    std::u16string stepText_ = u"Starting";
    float progress_ = 0.0f;
    int result_ = kRunning;
};

}  // namespace updater
