// The cleanup helpers: what runs when, and which error goes on.
#include "engine/cleanup.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace virno::engine {
namespace {

struct WorkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct CleanupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Records the order in which the work and its cleanup ran.
class Cleanup : public ::testing::Test {
  protected:
    std::string steps;

    auto work() {
        return [this] { steps += "work;"; };
    }
    auto failingWork() {
        return [this] {
            steps += "work;";
            throw WorkError("work failed");
        };
    }
    auto cleanup() {
        return [this] { steps += "cleanup;"; };
    }
    auto failingCleanup() {
        return [this] {
            steps += "cleanup;";
            throw CleanupError("cleanup failed");
        };
    }
};

TEST_F(Cleanup, OnFailureLeavesWorkThatSucceededAlone) {
    onFailure(work(), cleanup());
    EXPECT_EQ(steps, "work;");
}

TEST_F(Cleanup, OnFailureReturnsWhatTheWorkReturns) {
    int counted = 0;
    int& result = onFailure([&]() -> int& { return counted; }, cleanup());
    result = 7;
    EXPECT_EQ(counted, 7);  // a reference stays a reference
    EXPECT_EQ(onFailure([] { return std::string("value"); }, cleanup()), "value");
    EXPECT_EQ(steps, "");
}

TEST_F(Cleanup, OnFailureUndoesThenTheWorkErrorGoesOn) {
    try {
        onFailure(failingWork(), cleanup());
        FAIL() << "the work's error did not go on";
    } catch (const WorkError& error) {
        EXPECT_STREQ(error.what(), "work failed");
    }
    EXPECT_EQ(steps, "work;cleanup;");
}

TEST_F(Cleanup, FinallyCleansUpAfterWorkThatSucceeded) {
    finally(work(), cleanup());
    EXPECT_EQ(steps, "work;cleanup;");
}

TEST_F(Cleanup, FinallyCleansUpOnceThenTheWorkErrorGoesOn) {
    EXPECT_THROW(finally(failingWork(), cleanup()), WorkError);
    EXPECT_EQ(steps, "work;cleanup;");
}

TEST_F(Cleanup, FinallyLetsTheCleanupErrorOfWorkThatSucceededGoOn) {
    EXPECT_THROW(finally(work(), failingCleanup()), CleanupError);
    EXPECT_EQ(steps, "work;cleanup;");
}

// A cleanup that fails while the work's error is on its way out: its error goes on instead, and
// the program carries on (a guard's destructor throwing during unwinding would end it).
TEST_F(Cleanup, TheCleanupErrorReplacesTheWorkError) {
    EXPECT_THROW(onFailure(failingWork(), failingCleanup()), CleanupError);
    EXPECT_EQ(steps, "work;cleanup;");
    steps.clear();
    EXPECT_THROW(finally(failingWork(), failingCleanup()), CleanupError);
    EXPECT_EQ(steps, "work;cleanup;");
}

}  // namespace
}  // namespace virno::engine
