#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The client of the SOAP layer (soap/), with which the register guard (payment/U_CaixaPDV.h) asks
// each point-of-sale register's web service whether it answers: the endpoint from a WSDL document
// or an address, calls that wait for the answer or go on without waiting, and a time limit on the
// whole call.

namespace virno::soap {

// The largest answer or WSDL document a client reads: the registers' are a few kilobytes. A larger
// one is refused as soon as it is known to be larger, unread, so that a broken or hostile service
// cannot exhaust the memory of the back office (which asks many registers at once).
inline constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// Part of the error of a call whose service answered with a redirect (3xx). A register's service
// answers at the address its WSDL gives; one that sends the client elsewhere counts as down,
// whatever the other address would say.
inline constexpr const char* kRedirectNotFollowed = "redirects are not followed";

// A failed synchronous call; what() says why.
class SoapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The outcome of a call: the result's text, or why the call failed.
struct Result {
    bool ok = false;
    std::string value;  // the result's text; empty when the operation returns nothing
    std::string error;  // when !ok

    static Result Success(std::string value) { return {true, std::move(value), {}}; }
    static Result Failure(std::string error) { return {false, {}, std::move(error)}; }
    // The result read as a boolean ("true", "false", "1", "0"); nothing when failed or not one.
    std::optional<bool> Boolean() const;
};

// A SOAP 1.1 client over HTTP for the registered interfaces. The endpoint comes either from a WSDL
// document (location, service and port names) or from a direct address; the last one set wins.
// Use it from one thread, which needs a Qt application object (QCoreApplication or derived).
class Client {
  public:
    Client();
    ~Client();  // pending calls end with the error "the client was released"
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // An http(s) URL, a file:// URL or a local file path. The document is loaded once per
    // location and kept by the client.
    void SetWsdlLocation(std::string location);
    void SetService(std::string name);
    void SetPort(std::string name);
    void SetAddress(std::string url);
    // The limit of a whole call, the WSDL load and the reading of the answer included. Default
    // 10 s; throws SoapError for a limit that is not positive or that the timer cannot hold.
    void SetTimeout(std::chrono::milliseconds timeout);

    // Starts a call; `arguments` follow the operation's parameters in order. `done` is called
    // exactly once, later, from the thread's event loop.
    void CallAsync(const std::string& interface, const std::string& operation,
                   std::vector<std::string> arguments, std::function<void(Result)> done);
    // Calls and waits in a local event loop that ignores user input, so windows keep repainting.
    Result Call(const std::string& interface, const std::string& operation,
                std::vector<std::string> arguments = {});
    // Calls an operation without arguments that answers a boolean; throws SoapError on failure.
    bool CallBool(const std::string& interface, const std::string& operation);

    // The most bytes of one answer or WSDL document that this client has held at a time; never
    // more than kMaxDocumentBytes.
    std::size_t LargestDocumentHeld() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace virno::soap
