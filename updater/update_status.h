#pragma once
// The state the update flow shares with the display thread: the step text
// shown under the title, the progress bar position and the result. Every
// read and write takes the one lock, held only for the copy or the store.
//
// A change the display can show sets the change event, so that the display
// thread waits for one instead of redrawing without pause: a new step text
// or result, or progress that reaches another whole percent (the bar is 138
// pixels wide: a percent is one or two pixels of it).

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

    // Set by a change the display can show; the display resets it before it
    // reads the status for a frame, so a later change sets it again.
    const ce::Event& Changed() const { return changed_; }
    void ResetChanged() { changed_.Reset(); }

private:
    ce::CriticalSection lock_;
    ce::Event changed_;
    std::u16string stepText_ = u"Starting";
    float progress_ = 0.0f;
    int result_ = kRunning;
};

}  // namespace updater
