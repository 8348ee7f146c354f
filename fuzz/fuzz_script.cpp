// The automation script parser: any script text gives steps or a ScriptError for its first bad
// line; a text written with QuotedText reads back as the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "host/script.h"

using namespace virno::host;
using virno::fuzz::Require;

namespace {

void CheckQuotedTextReadsBack(const std::string& text) {
    const std::vector<Step> steps = ParseScript("type Edit1 " + QuotedText(text) + "\n");
    Require(steps.size() == 1 && steps[0].kind == StepKind::Type && steps[0].text == text,
            "a quoted text reads back as itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<Step> steps = ParseScript(text);
        for (const Step& step : steps)
            Require(step.line >= 1, "a step has its line number");
    } catch (const ScriptError& error) {
        Require(error.line() >= 1, "an error names its line");
    }
    CheckQuotedTextReadsBack(text);
    return 0;
}
