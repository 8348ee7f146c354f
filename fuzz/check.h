#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// What every fuzz target shares: a property that fails is a crash the fuzzer keeps, with the
// input that broke it.
namespace virno::fuzz {

inline void Require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

}  // namespace virno::fuzz
