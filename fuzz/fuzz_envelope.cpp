// The SOAP envelope: the answers a register sends are read with ParseAnswer, whatever they hold;
// a request built for any argument text reads back, as an answer, with that text as its value.
#include <fuzzer/FuzzedDataProvider.h>

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "soap/envelope.h"
#include "soap/interface.h"

using namespace virno::soap;
using virno::fuzz::Require;

namespace {

// Characters that XML 1.0 can carry: a request argument holds no others.
bool IsXmlText(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r') return false;
        if (u == 0xFFFE || u == 0xFFFF) return false;
    }
    return true;
}

void CheckRequestReadsBack(const std::string& argument) {
    const QString text = QString::fromStdString(argument);
    if (text.toStdString() != argument || !IsXmlText(text)) return;
    InterfaceInfo info{"IFuzz", "{}", "urn:fuzz", "utf-8", "urn:fuzz#Echo", {}};
    info.operations.push_back({"Echo", {{"Text", "WideString"}}, "WideString"});
    const Answer answer = ParseAnswer(BuildRequest(info, info.operations[0], {argument}));
    Require(answer.kind == Answer::Kind::Value && answer.hasValue,
            "a built request reads as an envelope with a value");
    Require(answer.value == argument, "the request's argument reads back unchanged");
}

void CheckActionPlaceholderReplaced(const std::string& action) {
    const InterfaceInfo info{"IFuzz", "{}", "urn:fuzz", "utf-8", action, {}};
    Require(info.ActionFor("Echo").find("%operationName%") == std::string::npos,
            "every placeholder of the SOAP action is replaced");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray document(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Answer answer = ParseAnswer(document);
    Require(answer.kind == Answer::Kind::Value || !answer.error.empty(),
            "a fault or an invalid answer says why");
    FuzzedDataProvider input(data, size);
    CheckActionPlaceholderReplaced(input.ConsumeRandomLengthString(64));
    CheckRequestReadsBack(input.ConsumeRemainingBytesAsString());
    return 0;
}
