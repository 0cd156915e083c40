#include "updater/thread.h"

namespace updater {

Thread::~Thread()
{
    // A derived object must stop its body before it goes; this only waits
    // for a body that is ending on its own.
    if (handle_)
        handle_->Wait(1000);
}

bool Thread::Start()
{
    {
        ce::Lock lock(lock_);
        if (running_)
            return false;
        running_ = true;  // before the body can run and end
    }
    stop_.Reset();
    handle_ = ce::CreateThread(&Thread::ThreadProc, this);
    ce::Lock lock(lock_);
    if (!handle_) {
        running_ = false;
        return false;
    }
    if (running_)
        threadId_ = static_cast<int>(handle_->Id());
    return true;
}

uint32_t Thread::ThreadProc(void* self)
{
    auto* thread = static_cast<Thread*>(self);
    thread->Run();
    ce::Lock lock(thread->lock_);
    thread->running_ = false;
    thread->threadId_ = -1;
    return 0;
}

bool Thread::KeepRunning()
{
    if (!stop_.IsSet())
        return true;
    stop_.Reset();
    return false;
}

bool Thread::Stop(uint32_t timeoutMs)
{
    if (!handle_)
        return true;
    if (IsRunning())
        stop_.Set();
    if (!handle_->Wait(timeoutMs))
        return false;
    handle_.reset();
    return true;
}

bool Thread::IsRunning()
{
    ce::Lock lock(lock_);
    return running_;
}

int Thread::ThreadId()
{
    ce::Lock lock(lock_);
    return threadId_;
}

}  // namespace updater
