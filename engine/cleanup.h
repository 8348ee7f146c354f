#pragma once

#include <utility>

// Cleanup for work that may leave by an exception, for every layer above the engine as well.
//
// These wrap the work in a function rather than in a guard object whose destructor cleans up:
// when the cleanup itself fails while the work's error is on its way out, the cleanup's error is
// the one that goes on, and a destructor cannot throw during unwinding without ending the program.
namespace virno::engine {

// Runs `work` and returns what it returns. Should it throw, runs `undo` and lets the error go on
// (or undo's own error, should undo fail as well).
template <typename Work, typename Undo>
decltype(auto) onFailure(Work&& work, Undo&& undo) {
    try {
        return std::forward<Work>(work)();
    } catch (...) {
        std::forward<Undo>(undo)();
        throw;
    }
}

// Runs `work`, then `cleanup`, whether the work returned or threw; the work's error goes on
// after the cleanup (or the cleanup's own, should it fail as well).
template <typename Work, typename Cleanup>
void finally(Work&& work, Cleanup&& cleanup) {
    onFailure(std::forward<Work>(work), cleanup);
    cleanup();
}

}  // namespace virno::engine
