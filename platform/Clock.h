// Milliseconds and sleeping, behind an interface so that waits can be tested without time
// passing. SystemClock() is the real steady clock; ManualClock moves only when slept on.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, like GetTickCount.
    virtual std::uint64_t NowMs() = 0;
    virtual void SleepMs(std::uint32_t ms) = 0;
};

// The process's steady clock. Thread-safe.
Clock& SystemClock();

// A clock that advances by exactly what is slept; thread-safe.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint64_t startMs = 0) : now_(startMs) {}
    std::uint64_t NowMs() override { return now_.load(); }
    void SleepMs(std::uint32_t ms) override { now_ += ms; }
    void Advance(std::uint64_t ms) { now_ += ms; }

private:
    std::atomic<std::uint64_t> now_;
};

}  // namespace platform
