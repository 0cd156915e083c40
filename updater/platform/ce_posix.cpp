// POSIX implementation of the controller's system layer.
#include "updater/platform/ce.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace ce {

namespace {

std::mutex g_rootMutex;
std::filesystem::path g_root = ".";

// Each thread has its own last error, so a failure on one does not overwrite the code another is
// about to read. The values this layer stores itself are errno numbers.
thread_local uint32_t t_lastError = 0;

void SetErrnoError()
{
    t_lastError = static_cast<uint32_t>(errno);
}

// Folds only A to Z, without any locale, so the outcome does not depend on the host's settings;
// characters beyond ASCII must match exactly.
bool EqualsIgnoreAsciiCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- paths

void SetRoot(const std::filesystem::path& folder)
{
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_root = folder;
}

std::filesystem::path Root()
{
    std::lock_guard<std::mutex> lock(g_rootMutex);
    return g_root;
}

// Joins the path to the root one component at a time, each after its checks. Letter case is
// ignored in the mount point alone; the components keep theirs. "/nandflash/a/b" gives root/a/b,
// and both "/NandFlash" and "/NandFlash/" give the root itself.
std::optional<std::filesystem::path> HostPath(std::u16string_view devicePath)
{
    if (devicePath.size() >= kMaxPath || devicePath.size() < kMountPoint.size())
        return std::nullopt;
    if (!EqualsIgnoreAsciiCase(devicePath.substr(0, kMountPoint.size()), kMountPoint))
        return std::nullopt;
    std::u16string_view rest = devicePath.substr(kMountPoint.size());
    std::filesystem::path host = Root();
    if (rest.empty())
        return host;
    if (rest.front() != u'/')
        return std::nullopt;  // "/NandFlashX" is another mount point
    rest.remove_prefix(1);
    if (rest.empty())
        return host;
    while (true) {
        size_t slash = rest.find(u'/');
        std::u16string_view part = rest.substr(0, slash);
        // An empty part comes from a doubled or trailing slash: "/NandFlash/a/" leaves nothing
        // after "a/" and is refused, while the single slash right after the mount point was
        // accepted above.
        if (part.empty() || part == u"..")
            return std::nullopt;
        // A zero character is refused as well, because it would cut the path short in the system
        // calls that take a C string.
        for (char16_t c : part)
            if (c == u'\\' || c == u':' || c == 0)
                return std::nullopt;
        host /= std::filesystem::path(ToUtf8(part));
        if (slash == std::u16string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }
    return host;
}

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        // A high surrogate counts only with a low one right behind it. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98 80; the extra step of i passes
        // over the low half.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte tell how many continuation bytes follow; 4 marks a byte
        // that cannot start a sequence, such as a stray 0x80.
        size_t follow = b0 < 0x80             ? 0
                        : (b0 & 0xE0) == 0xC0 ? 1
                        : (b0 & 0xF0) == 0xE0 ? 2
                        : (b0 & 0xF8) == 0xF0 ? 3
                                              : 4;
        // These defaults stand for a bad sequence: one U+FFFD and a step of a single byte.
        // Decoding resumes at the very next byte, so a broken sequence does not swallow valid text
        // behind it.
        uint32_t cp = 0xFFFD;
        size_t length = 1;
        if (follow == 0) {
            cp = b0;
        } else if (follow <= 3 && i + follow < text.size()) {
            // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
            // three followers. E2 82 AC grows from 0x2 over 0x82 to 0x20AC.
            uint32_t v = b0 & (0x3Fu >> follow);
            bool ok = true;
            for (size_t k = 1; k <= follow; ++k) {
                const auto b = static_cast<unsigned char>(text[i + k]);
                if ((b & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                v = (v << 6) | (b & 0x3F);
            }
            // Refuses overlong forms (C0 80 decodes to 0, below the minimum of 0x80), encoded
            // surrogates and values past the end of Unicode.
            if (ok && v >= kMinimum[follow] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                cp = v;
                length = follow + 1;
            }
        }
        if (cp >= 0x10000) {
            // The reverse of the pairing in ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose upper
            // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return out;
}

// ---------------------------------------------------------------- files

namespace {

// The host path of a device path; one that names nothing on the device
// sets the last error to "not found".
std::optional<std::filesystem::path> FoundHostPath(std::u16string_view devicePath)
{
    auto host = HostPath(devicePath);
    if (!host)
        t_lastError = ENOENT;
    return host;
}

// Reads a host file's status; a failure sets the last error from errno.
bool StatOrError(const std::filesystem::path& host, struct stat& st)
{
    if (::stat(host.c_str(), &st) == 0)
        return true;
    SetErrnoError();
    return false;
}

// Moves `size` bytes by repeated calls of `step` (given the count moved so
// far, it returns what one read or write returns), retrying an interrupted
// call; an error sets the last error from errno. A call that moves nothing
// ends the loop: as success when `zeroEnds`, as failure otherwise.
template <class Step>
bool MoveAll(uint32_t size, uint32_t& done, bool zeroEnds, Step step)
{
    // done is the caller's own counter, so after a failure it still tells how many bytes went
    // through before it.
    while (done < size) {
        const ssize_t n = step(done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetErrnoError();
            return false;
        }
        if (n == 0)
            return zeroEnds;
        done += static_cast<uint32_t>(n);
    }
    return true;
}

}  // namespace

uint32_t GetFileAttributes(std::u16string_view path)
{
    const auto host = FoundHostPath(path);
    if (!host)
        return kInvalidAttributes;
    struct stat st {};
    if (!StatOrError(*host, st))
        return kInvalidAttributes;
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= kAttrDirectory;
    // Read-only means that no class of user has write permission: 0444 gives the flag, 0644 does
    // not. kAttrNormal stands alone, so a plain writable file yields 0x80.
    if ((st.st_mode & 0222) == 0)
        attributes |= kAttrReadOnly;
    return attributes == 0 ? kAttrNormal : attributes;
}

bool SetFileAttributes(std::u16string_view path, uint32_t attributes)
{
    const auto host = FoundHostPath(path);
    if (!host)
        return false;
    struct stat st {};
    if (!StatOrError(*host, st))
        return false;
    // Write permission is taken from all classes but given back to the owner alone: 0664 becomes
    // 0444 and then 0644. Attribute bits other than read-only have no effect.
    mode_t mode = st.st_mode & 07777;
    if (attributes & kAttrReadOnly)
        mode &= ~static_cast<mode_t>(0222);
    else
        mode |= S_IWUSR;
    if (::chmod(host->c_str(), mode) != 0) {
        SetErrnoError();
        return false;
    }
    return true;
}

bool CreateDirectory(std::u16string_view path)
{
    const auto host = FoundHostPath(path);
    if (!host)
        return false;
    if (::mkdir(host->c_str(), 0755) == 0)
        return true;
    // An existing folder counts as success, so a caller need not check first; an existing file of
    // that name falls through to the error.
    if (errno == EEXIST) {
        struct stat st {};
        if (::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
    }
    SetErrnoError();
    return false;
}

File::~File()
{
    Close();
}

bool File::Open(std::u16string_view path, Mode mode)
{
    // The object holds one descriptor at most, so an earlier file is closed first, even if the new
    // open then fails.
    Close();
    const auto host = FoundHostPath(path);
    if (!host)
        return false;
    // As on the device, a read-only file is not replaced, whoever runs
    // this (root may write any file here).
    struct stat existing {};
    // This must come before the open call, because O_TRUNC empties the file as soon as it is
    // opened.
    if (mode != Mode::ReadExisting && ::stat(host->c_str(), &existing) == 0 && !S_ISDIR(existing.st_mode) &&
        (existing.st_mode & 0222) == 0) {
        t_lastError = EACCES;
        return false;
    }
    int flags = O_CLOEXEC | (mode == Mode::ReadExisting ? O_RDONLY : (O_WRONLY | O_CREAT | O_TRUNC));
    int fd = ::open(host->c_str(), flags, 0644);
    if (fd < 0) {
        SetErrnoError();
        return false;
    }
    struct stat st {};
    // A folder can be opened for reading, so it is caught only here. The descriptor is not in fd_
    // yet and has to be closed by hand.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        t_lastError = EISDIR;
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool File::Read(void* buffer, uint32_t size, uint32_t* read)
{
    *read = 0;
    if (fd_ < 0)
        return false;
    auto* p = static_cast<char*>(buffer);
    // A read of nothing is the end of the file.
    return MoveAll(size, *read, true, [&](uint32_t done) { return ::read(fd_, p + done, size - done); });
}

bool File::Write(const void* data, uint32_t size, uint32_t* written)
{
    *written = 0;
    if (fd_ < 0)
        return false;
    const auto* p = static_cast<const char*>(data);
    // A write of nothing is a failure: the data did not all go.
    return MoveAll(size, *written, false, [&](uint32_t done) { return ::write(fd_, p + done, size - done); });
}

bool File::Seek(uint64_t offset)
{
    if (fd_ < 0)
        return false;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        SetErrnoError();
        return false;
    }
    return true;
}

bool File::Size(uint64_t* size) const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

bool File::Close()
{
    if (fd_ < 0)
        return false;
    int fd = fd_;
    // Cleared before the call, so that a failed close is not tried again: the descriptor number
    // could by then belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        SetErrnoError();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- errors

uint32_t GetLastError()
{
    return t_lastError;
}
void SetLastError(uint32_t code)
{
    t_lastError = code;
}

// ---------------------------------------------------------------- threads

namespace {

// What a thread and its handle share. Both hold a reference, so the state outlives whichever goes
// first; the mutex guards done.
struct ThreadState {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

std::atomic<uint32_t> g_nextThreadId{1};

class PosixThread final : public ThreadHandle {
public:
    PosixThread(ThreadProc proc, void* argument) : state_(std::make_shared<ThreadState>())
    {
        id_ = g_nextThreadId.fetch_add(1);
        // The lambda captures the state and not this, because the handle may be destroyed while
        // proc still runs. The argument must stay valid for as long as proc uses it.
        auto state = state_;
        thread_ = std::thread([proc, argument, state] {
            proc(argument);
            // done changes under the lock, so a Wait that has checked it but not yet gone to sleep
            // cannot miss the notification.
            std::lock_guard<std::mutex> lock(state->mutex);
            state->done = true;
            state->ended.notify_all();
        });
    }
    ~PosixThread() override
    {
        // Destroying a joinable std::thread ends the program, so it must be joined or detached
        // here. After a successful Wait it is joined already.
        if (!thread_.joinable())
            return;
        bool done;
        {
            std::lock_guard<std::mutex> lock(state_->mutex);
            done = state_->done;
        }
        // Joining is quick here, since with done set the thread has only the end of its lambda
        // left to run.
        if (done)
            thread_.join();
        else
            thread_.detach();  // like closing a handle: the thread runs on
    }
    bool Wait(uint32_t timeoutMs) override
    {
        {
            std::unique_lock<std::mutex> lock(state_->mutex);
            // The predicate covers a thread that ended before the call, which returns at once, and
            // spurious wake-ups. A time-out of 0 merely checks.
            if (!state_->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                        [&] { return state_->done; }))
                return false;
        }
        // A second Wait finds the thread already joined, and joining it twice would throw.
        if (thread_.joinable())
            thread_.join();
        return true;
    }
    uint32_t Id() const override { return id_; }

private:
    std::shared_ptr<ThreadState> state_;
    std::thread thread_;
    uint32_t id_ = 0;
};

// Every event wakes its waiters through one condition variable: the program
// has a handful of events and at most one waiter at a time.
std::mutex g_eventMutex;
std::condition_variable g_eventSet;

}  // namespace

void Event::Set()
{
    if (set_.exchange(true))
        return;  // already set: any waiter has been woken
    // Taking the mutex orders this store before a waiter's check or after its wait began.
    std::lock_guard<std::mutex> lock(g_eventMutex);
    g_eventSet.notify_all();
}

int WaitForEvents(std::initializer_list<const Event*> events, uint32_t timeoutMs)
{
    // The events are tried in the order given, so when several are set the earliest in the list
    // wins.
    auto firstSet = [&events] {
        int index = 0;
        for (const Event* e : events) {
            if (e->IsSet())
                return index;
            ++index;
        }
        return -1;
    };
    // The deadline is fixed once, so wake-ups for events outside the list do not lengthen the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The check and the start of the wait happen under the mutex that Set takes before it
    // notifies, which leaves no gap for a wake-up to get lost.
    std::unique_lock<std::mutex> lock(g_eventMutex);
    int found = firstSet();
    while (found < 0 && g_eventSet.wait_until(lock, deadline) != std::cv_status::timeout)
        found = firstSet();
    // One last look after the time-out: an event set right at the deadline is still reported.
    return found < 0 ? firstSet() : found;
}

std::unique_ptr<ThreadHandle> CreateThread(ThreadProc proc, void* argument)
{
    // std::thread reports a failed start by throwing; here that becomes a null handle and a last
    // error.
    try {
        return std::make_unique<PosixThread>(proc, argument);
    } catch (const std::exception&) {
        t_lastError = EAGAIN;
        return nullptr;
    }
}

// ---------------------------------------------------------------- sleeping

namespace {
std::mutex g_sleepMutex;
std::shared_ptr<const std::function<void(uint32_t)>> g_sleepHook;
}  // namespace

void RealSleep(uint32_t milliseconds)
{
    // A sleep of zero only offers the processor to other threads.
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void Sleep(uint32_t milliseconds)
{
    // The hook runs outside the lock, so threads can sleep at the same time and a hook may itself
    // call SetSleepHook. The copied pointer keeps the function alive if it is replaced meanwhile.
    std::shared_ptr<const std::function<void(uint32_t)>> hook;
    {
        std::lock_guard<std::mutex> lock(g_sleepMutex);
        hook = g_sleepHook;
    }
    if (hook)
        (*hook)(milliseconds);
    else
        RealSleep(milliseconds);
}

void SetSleepHook(std::function<void(uint32_t)> hook)
{
    std::lock_guard<std::mutex> lock(g_sleepMutex);
    if (hook)
        g_sleepHook = std::make_shared<const std::function<void(uint32_t)>>(std::move(hook));
    else
        g_sleepHook.reset();
}

// ---------------------------------------------------------------- debug output

namespace {
std::mutex g_debugMutex;
std::function<void(std::string_view)> g_debugSink;
}  // namespace

void DebugPrint(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it uses up its argument list, hence the copy. The buffer
    // gets one byte more for the terminating zero, which is then cut off: "ab" takes 3 bytes and
    // ends with 2. A formatting error leaves the text empty.
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (n > 0) {
        text.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(n));
    }
    va_end(args);
    // Held while the sink runs, so messages come out whole and one at a time. A sink must
    // therefore not call DebugPrint or SetDebugSink: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(g_debugMutex);
    if (g_debugSink) {
        g_debugSink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

void SetDebugSink(std::function<void(std::string_view)> sink)
{
    std::lock_guard<std::mutex> lock(g_debugMutex);
    g_debugSink = std::move(sink);
}

// ---------------------------------------------------------------- stream devices

namespace {
std::mutex g_deviceMutex;
std::map<std::u16string, std::shared_ptr<StreamDevice>> g_devices;
// Names are marked open, not devices: a new device registered under an open name cannot be opened
// until the handle that holds the name is closed.
std::set<std::u16string> g_openDevices;
}  // namespace

void RegisterDevice(std::u16string_view name, std::shared_ptr<StreamDevice> device)
{
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    g_devices[std::u16string(name)] = std::move(device);
}

void UnregisterDevice(std::u16string_view name)
{
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    // An open handle has its own reference, so it keeps reaching the device until it is closed.
    g_devices.erase(std::u16string(name));
}

bool DeviceHandle::Open(std::u16string_view name)
{
    // Must come before the lock, since Close takes the same mutex. It also frees the name, so a
    // handle can reopen the device it already holds.
    Close();
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    auto it = g_devices.find(std::u16string(name));
    if (it == g_devices.end() || !it->second) {
        t_lastError = ENOENT;
        return false;
    }
    if (g_openDevices.count(it->first)) {
        t_lastError = EBUSY;
        return false;
    }
    g_openDevices.insert(it->first);
    device_ = it->second;
    name_ = it->first;
    return true;
}

bool DeviceHandle::IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                             uint32_t* returned)
{
    // Cleared first, so the caller sees 0 and not a stale count when no device is open.
    if (returned)
        *returned = 0;
    if (!device_) {
        t_lastError = EBADF;
        return false;
    }
    // The device is called without g_deviceMutex, so a slow request does not hold up the opening
    // or closing of other devices.
    return device_->IoControl(code, in, inSize, out, outSize, returned);
}

bool DeviceHandle::Close()
{
    // The destructor calls this too; after an explicit Close it ends here and leaves the name
    // alone, which another handle may have opened since.
    if (!device_)
        return false;
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    g_openDevices.erase(name_);
    device_.reset();
    name_.clear();
    return true;
}

}  // namespace ce
