#pragma once

// How much memory the process took while something ran, for tests that show a reading stays
// bounded. Samples come from the event loop, so whatever runs must run it (a call waiting in a
// local loop does).
#include <QtCore/QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>

namespace virno::testing {

// The process's resident memory, from /proc.
inline std::int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) throw std::runtime_error("cannot read /proc/self/statm");
    return resident * sysconf(_SC_PAGESIZE);
}

// The most the resident memory grew from the object's creation, sampled every few milliseconds
// while the event loop runs.
class ResidentGrowth {
  public:
    ResidentGrowth() : start_(ResidentBytes()), peak_(start_) {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Sample(); });
        timer_.start(10);
    }

    std::int64_t Bytes() {
        Sample();
        return peak_ - start_;
    }

  private:
    void Sample() { peak_ = std::max(peak_, ResidentBytes()); }

    QTimer timer_;
    std::int64_t start_;
    std::int64_t peak_;
};

}  // namespace virno::testing
