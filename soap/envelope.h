#pragma once

#include <QtCore/QByteArray>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "soap/interface.h"

// The XML side of a SOAP 1.1 call: the request envelope, the answer and the WSDL lookup. Documents
// with a document type declaration are refused, so no entity is ever expanded.
namespace virno::soap {

// An rpc/encoded request for the operation, its element in the interface's namespace and the
// arguments in the order of the operation's parameters.
QByteArray BuildRequest(const InterfaceInfo& info, const Operation& operation,
                        const std::vector<std::string>& arguments);

struct Answer {
    enum class Kind { Value, Fault, Invalid } kind = Kind::Invalid;
    bool hasValue = false;  // the response element had a child element
    std::string value;      // that child's text
    std::string error;      // the fault text (Fault) or what is wrong with the document (Invalid)
};

// Reads a SOAP envelope: a Fault, or the first child element of the response element.
Answer ParseAnswer(const QByteArray& document);

struct PortAddress {
    bool found = false;
    std::string location;  // when found
    std::string error;     // otherwise
};

// The soap:address location of the named port of the named service of a WSDL document.
PortAddress FindPortAddress(const QByteArray& wsdl, const std::string& service,
                            const std::string& port);

// "true", "false", "1" or "0", blanks around allowed; anything else gives nothing.
std::optional<bool> ParseBoolean(std::string_view text);

}  // namespace virno::soap
