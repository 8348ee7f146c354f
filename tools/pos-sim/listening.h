#pragma once

// The simulator's first line on standard output, followed by the port, once it listens: whoever
// starts it waits for this line before asking it anything.
namespace virno::possim {

inline constexpr char kListeningBanner[] = "pos-sim listening on 127.0.0.1:";

}  // namespace virno::possim
