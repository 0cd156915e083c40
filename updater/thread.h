#pragma once
// A thread object: Start runs Run on a system thread of its own; the body
// polls KeepRunning, which turns false once Stop has signalled the stop
// event.

#include <cstdint>
#include <memory>

#include "updater/platform/ce.h"

namespace updater {

class Thread {
public:
    Thread() = default;
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the thread is running already or cannot be created.
    bool Start();
    // True while no stop was asked for; a stop request is consumed (the
    // event is reset) and answered with false.
    bool KeepRunning();
    // Asks the body to end and waits up to timeoutMs; true when it ended.
    bool Stop(uint32_t timeoutMs);
    bool IsRunning();
    int ThreadId();

    static void Sleep(uint32_t milliseconds) { ce::Sleep(milliseconds); }

protected:
    virtual void Run() = 0;
    // Waits up to timeoutMs until a stop is asked for or the other event is
    // set: a real wait, not one the sleep hook skips. Consumes nothing; the
    // body checks KeepRunning next.
    void WaitForStopOr(const ce::Event& other, uint32_t timeoutMs)
    {
        ce::WaitForEvents({&stop_, &other}, timeoutMs);
    }

private:
    static uint32_t ThreadProc(void* self);

    std::unique_ptr<ce::ThreadHandle> handle_;
    ce::Event stop_;
    ce::CriticalSection lock_;
    int threadId_ = -1;
    bool running_ = false;
};

}  // namespace updater
