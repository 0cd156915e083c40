// A simulated Smaart analyser on loopback, for tests and hand runs: it
// waits on a UDP port for the program's announcement, connects back with its
// own TCP port, accepts the program's connection and serves the command
// table from scripted groups, measurements, states, settings and data
// blocks. It records every request (code, sequence, text, size) and marks
// one that arrived before the previous one was answered.
//
// Faults: a wrong answer magic, accepted connections that never answer,
// and per reply (first matching request code, once each): late, missing,
// nonzero status, reversed reply magic, a body length beyond what is sent,
// a huge body length, a text without NUL, a raw body, a dropped connection.
// Drop() goes away (connection closed, announcements ignored) until
// ComeBack().
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace smaartsim {

struct Measurement {
    std::string name;
    bool running = false;
    int avg = 15;
    std::string delay = "0.000";
    bool track = false;
};

struct Group {
    std::string name;
    std::vector<Measurement> measurements;
};

struct Block {
    uint32_t id = 0;
    std::vector<float> values;
};

struct Record {
    uint32_t code = 0;
    uint32_t sequence = 0;
    std::string text;
    std::size_t size = 0;     // bytes of the whole request
    bool overlapped = false;  // arrived before the previous one was answered
};

struct Fault {
    enum Kind {
        Late,           // reply after `delay`
        Missing,        // no reply
        Status,         // status `value`
        ReverseMagic,   // reply magic bytes in the other order
        LongerLength,   // header announces `value` more bytes than are sent
        HugeLength,     // header announces `value` bytes, nothing follows
        TextNoNul,      // text without its NUL, text length without it
        RawBody,        // `raw` sent as the body
        DropConnection  // the connection is closed instead of a reply
    };
    Kind kind = Late;
    int code = -1;  // the request code it applies to; -1 any
    std::chrono::milliseconds delay{0};
    uint32_t value = 0;
    std::vector<uint8_t> raw;
};

class SmaartSim {
public:
    struct Options {
        std::string address = "127.0.0.1";
        uint16_t announcePort = 0;  // 0: the system picks one
        std::string version = "8.5.1";
    };

    explicit SmaartSim(Options options);
    SmaartSim();
    ~SmaartSim();
    SmaartSim(const SmaartSim&) = delete;
    SmaartSim& operator=(const SmaartSim&) = delete;

    uint16_t AnnouncePort() const;
    std::string AnnounceTarget() const;  // "ADDRESS:PORT"

    void SetGroups(int type, std::vector<Group> groups);
    void SetData(int type, std::vector<Block> blocks);
    // "Invalid" of transfer data replies (none when empty).
    void SetInvalid(std::string text);
    void SetRunning(int type, const std::string& measurement, bool running);
    std::optional<Measurement> GetMeasurement(int type, const std::string& name) const;

    void AddFault(Fault fault);
    void SetAnswerMagic(uint32_t magic);
    void SetSilentAnswers(int count);
    void Drop();
    void ComeBack();

    std::vector<Record> Requests() const;
    void ClearRequests();
    int Announcements() const;
    int Answers() const;      // good answers sent
    int Connections() const;  // program connections accepted
    int Replies() const;      // replies written

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

}  // namespace smaartsim
