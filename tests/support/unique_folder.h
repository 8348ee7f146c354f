#pragma once

// Folders that no other process can take: tests of one executable run as parallel processes,
// and two checkouts may test at once. Header only, so that the benchmarks use it too.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace virno::testing {

// A new empty folder under `parent`, named `prefix` and six characters of its own. Throws
// std::runtime_error when it cannot be made.
inline std::filesystem::path makeUniqueFolder(const std::filesystem::path& parent,
                                              const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    return pattern;
}

// The folder of this process: made under `parent` on the first call and removed with its files
// when the process ends; later calls return the same folder whatever they pass.
inline const std::filesystem::path& processFolder(const std::filesystem::path& parent,
                                                  const std::string& prefix) {
    static const std::filesystem::path folder = makeUniqueFolder(parent, prefix);
    // Registered once the folder's name is made, so that it runs before that name is destroyed
    // at exit (exit handlers run in the reverse order of their registration).
    [[maybe_unused]] static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return true;
    }();
    return folder;
}

}  // namespace virno::testing
