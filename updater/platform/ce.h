#pragma once
// The small part of the controller's operating system that Updater uses:
// files under the flash file system's mount point "/NandFlash", threads,
// manual-reset events, locks, sleeping, the debug output, the last error code
// and I/O control of stream devices such as the front panel "FPB1:".
//
// On the host the mount point stands for a folder chosen with SetRoot, sleeps
// go through a replaceable hook and the debug output through a replaceable
// sink, so the whole program can run in tests without waiting.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ce {

// ---------------------------------------------------------------- paths

// The mount point of the flash file system as the program names it.
inline constexpr std::u16string_view kMountPoint = u"/NandFlash";
// The longest path the program handles, terminating zero included.
inline constexpr size_t kMaxPath = 260;

// The folder that stands for the mount point (default: the current folder).
void SetRoot(const std::filesystem::path& folder);
std::filesystem::path Root();

// Maps "/NandFlash/a/b" to <root>/a/b. Refused (empty result): paths outside
// the mount point, paths of kMaxPath characters or more, and paths with an
// empty or ".." component, a backslash or a colon, any of which could lead
// outside the root.
std::optional<std::filesystem::path> HostPath(std::u16string_view devicePath);

// UTF-16 <-> UTF-8 for messages and host paths. Unpaired surrogates become
// U+FFFD; invalid UTF-8 bytes become U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// ---------------------------------------------------------------- files

inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFFu;
inline constexpr uint32_t kAttrReadOnly = 0x01;
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrArchive = 0x20;
inline constexpr uint32_t kAttrNormal = 0x80;

// kInvalidAttributes when the path does not exist (or is refused).
uint32_t GetFileAttributes(std::u16string_view path);
// Only the read-only flag has a host counterpart (the write permission).
bool SetFileAttributes(std::u16string_view path, uint32_t attributes);
// Creates one folder; true when it exists afterwards.
bool CreateDirectory(std::u16string_view path);

class File {
public:
    enum class Mode {
        ReadExisting,  // existing file only, shared reading allowed
        CreateAlways,  // create for writing, replacing an existing file
    };

    File() = default;
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(std::u16string_view path, Mode mode);
    bool IsOpen() const { return fd_ >= 0; }
    // Reads up to size bytes; *read < size only at the end of the file.
    bool Read(void* buffer, uint32_t size, uint32_t* read);
    bool Write(const void* data, uint32_t size, uint32_t* written);
    bool Seek(uint64_t offset);
    bool Size(uint64_t* size) const;
    // False when the file was not open or closing failed.
    bool Close();

private:
    int fd_ = -1;
};

// ---------------------------------------------------------------- errors

uint32_t GetLastError();
void SetLastError(uint32_t code);

// ---------------------------------------------------------------- threads

class CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::mutex mutex_;
};

class Lock {
public:
    explicit Lock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~Lock() { cs_.Leave(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    CriticalSection& cs_;
};

// A manual-reset event; IsSet is the wait with a zero time-out, WaitForEvents
// the wait with a time-out.
class Event {
public:
    void Set();
    void Reset() { set_.store(false); }
    bool IsSet() const { return set_.load(); }

private:
    std::atomic<bool> set_{false};
};

// Waits until one of the events is set or timeoutMs has passed: a real wait,
// never shortened by the sleep hook. The index of the first event found set,
// or -1 when the time ran out. Nothing is reset.
int WaitForEvents(std::initializer_list<const Event*> events, uint32_t timeoutMs);

using ThreadProc = uint32_t (*)(void* argument);

// A running system thread. Closing the handle does not stop the thread.
class ThreadHandle {
public:
    virtual ~ThreadHandle() = default;
    // Waits up to timeoutMs for the thread to end; true when it has ended.
    virtual bool Wait(uint32_t timeoutMs) = 0;
    virtual uint32_t Id() const = 0;
};

// Null when the thread cannot be created.
std::unique_ptr<ThreadHandle> CreateThread(ThreadProc proc, void* argument);

// ---------------------------------------------------------------- sleeping

// Sleeps through the current hook (default: the real sleep).
void Sleep(uint32_t milliseconds);
// Replaces the hook; an empty function restores the real sleep.
void SetSleepHook(std::function<void(uint32_t)> hook);
// The real sleep, for hooks that scale or log and then sleep.
void RealSleep(uint32_t milliseconds);

// ---------------------------------------------------------------- debug output

// printf-style; wide texts are passed through ToUtf8. Thread-safe.
#if defined(__GNUC__)
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
void DebugPrint(const char* format, ...);
#endif
// Replaces the sink; an empty function restores the default (standard error).
void SetDebugSink(std::function<void(std::string_view)> sink);

// ---------------------------------------------------------------- stream devices

// A driver reachable by name ("FPB1:"), used through I/O control.
class StreamDevice {
public:
    virtual ~StreamDevice() = default;
    virtual bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                           uint32_t* returned) = 0;
};

void RegisterDevice(std::u16string_view name, std::shared_ptr<StreamDevice> device);
void UnregisterDevice(std::u16string_view name);

// An open stream device. Devices are opened without sharing: a second open
// of a device that is open fails.
class DeviceHandle {
public:
    DeviceHandle() = default;
    ~DeviceHandle() { Close(); }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;

    bool Open(std::u16string_view name);
    bool IsOpen() const { return device_ != nullptr; }
    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned);
    bool Close();

private:
    std::shared_ptr<StreamDevice> device_;
    std::u16string name_;
};

}  // namespace ce
