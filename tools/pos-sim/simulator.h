#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// A stand-in for the point-of-sale registers' web services (interface IsDM) on 127.0.0.1, speaking
// just enough HTTP/1.1. Each register NAME serves its WSDL at /NAME/wsdl and answers statusWS at
// /NAME/soap; POST /control/NAME with a behaviour as body changes it, GET /control/quit stops.
namespace virno::possim {

struct Behaviour {
    enum class Kind {
        Value,      // answers statusWS with `value`, after `delayMs`
        Fault,      // a SOAP fault (HTTP 500)
        Http500,    // HTTP 500 with a plain-text body
        Malformed,  // HTTP 200 with a truncated envelope
        Entities,   // HTTP 200 with an envelope whose document type declares entities
        Hang,       // reads the request and never answers
        Huge,       // HTTP 200 with a Content-Length of `bytes`, the body sent as the client reads
        Chunked,    // HTTP 200 with a chunked body of `bytes` in all, sent as the client reads
        Drip,       // HTTP 200 with a long body of which one byte goes out every `delayMs`
    };
    Kind kind = Kind::Value;
    bool value = true;
    int delayMs = 0;
    std::int64_t bytes = 0;
    // Huge, Chunked and Drip only: the register's WSDL document is served that way instead, and
    // statusWS answers true.
    bool onWsdl = false;
};

// "true", "false", "fault", "http500", "malformed", "entities", "hang", "delay:MS[:true|false]",
// "huge:BYTES", "chunked:BYTES", "drip:MS"; the last three may start with "wsdl:".
std::optional<Behaviour> ParseBehaviour(std::string_view text);

class Simulator {
  public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Listens on 127.0.0.1 only; port 0 lets the system choose. False with ErrorText() on failure.
    bool Listen(std::uint16_t port);
    std::uint16_t Port() const;
    std::string ErrorText() const;
    // "http://127.0.0.1:PORT/NAME/wsdl" and ".../soap".
    std::string WsdlUrl(const std::string& name) const;
    std::string SoapUrl(const std::string& name) const;

    // Adds or replaces a register; false when the name or the behaviour is not valid.
    bool AddRegister(const std::string& name, const std::string& behaviour,
                     std::string service = "IsDMservice", std::string port = "IsDMPort");
    // False when the register does not exist or the behaviour is not valid.
    bool SetBehaviour(const std::string& name, const std::string& behaviour);
    // How many times a register's WSDL was fetched.
    int WsdlRequests(const std::string& name) const;

    // Called after the answer to GET /control/quit was sent.
    void OnQuit(std::function<void()> quit);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace virno::possim
