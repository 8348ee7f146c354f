#pragma once

#include <string>
#include <utility>
#include <vector>

// The SOAP layer's registry of invokable interfaces: the operations, namespace and action of each
// interface a client may call, such as the registers' IsDM. The client and the envelope
// (envelope.h) take a call's shape from it.

namespace virno::soap {

// One operation of an invokable interface. Kinds name the wire types: "WideString", "Double",
// "Integer", "Boolean"; other kinds are sent without a type attribute.
struct Operation {
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;  // name, kind
    std::string result;                                           // kind, or empty for none
};

struct InterfaceInfo {
    std::string name;
    std::string guid;
    std::string xmlNamespace;
    std::string encoding;
    std::string soapAction;  // "%operationName%" stands for the operation's name
    std::vector<Operation> operations;

    const Operation* FindOperation(const std::string& operation) const;
    // The SOAP action of an operation: the placeholder replaced by its name.
    std::string ActionFor(const std::string& operation) const;
};

// Registers an interface, replacing one of the same name. Thread-safe.
void RegisterInterface(InterfaceInfo info);
// The registered interface of that name, or null. The pointer stays valid for the program's life
// (a later registration of the same name changes what it points to).
const InterfaceInfo* FindInterface(const std::string& name);

// Registers the point-of-sale web service interface IsDM. Calling it again changes nothing.
void RegisterIsDM();

}  // namespace virno::soap
