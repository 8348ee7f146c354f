#include "tools/pos-sim/simulator.h"

#include <QtCore/QTimer>
#include <QtCore/QXmlStreamReader>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <charconv>
#include <limits>
#include <map>
#include <memory>

namespace virno::possim {

namespace {

constexpr qsizetype maxHeader = 64 * 1024;
constexpr qsizetype maxBody = 1024 * 1024;
// A streamed body goes out in pieces of this size, and only while less than this much waits in
// the socket: its announced size never lives in memory.
constexpr qsizetype streamPiece = 64 * 1024;
// How long the body of a drip is: endless at one byte per pause for any time limit of a call.
constexpr qsizetype dripBody = 64 * 1024;
const QByteArray isdmNamespace = "urn:u_sDM-IsDM";
const QByteArray statusAction = "\"urn:u_sDM-IsDM#statusWS\"";

struct Register {
    Behaviour behaviour;
    std::string service;
    std::string port;
    int wsdlRequests = 0;
};

struct Request {
    QByteArray method;
    QByteArray path;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
};

bool ValidName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

QByteArray Escape(const std::string& text) {
    return QString::fromStdString(text).toHtmlEscaped().toUtf8();
}

QByteArray Envelope(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
           "<SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

QByteArray Fault(const QByteArray& code, const QByteArray& text) {
    return Envelope("<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>" + text +
                    "</faultstring></SOAP-ENV:Fault>");
}

QByteArray StatusAnswer(bool value) {
    return Envelope(
        "<NS1:statusWSResponse xmlns:NS1=\"urn:u_sDM-IsDM\" "
        "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
        "<return xsi:type=\"xsd:boolean\">" +
        QByteArray(value ? "true" : "false") + "</return></NS1:statusWSResponse>");
}

// Why a statusWS request is not what the service expects, or empty.
QByteArray CheckStatusRequest(const Request& request) {
    auto action = request.headers.find("soapaction");
    if (action == request.headers.end() || action->second != statusAction) {
        return "SOAPAction must be " + statusAction;
    }
    auto type = request.headers.find("content-type");
    if (type == request.headers.end() || !type->second.startsWith("text/xml")) {
        return "Content-Type must be text/xml";
    }
    QXmlStreamReader reader(request.body);
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.tokenType() == QXmlStreamReader::DTD) return "no document type declarations";
        if (reader.isEndElement()) --depth;
        if (!reader.isStartElement()) continue;
        ++depth;
        if (depth == 3) {
            if (reader.name() == QLatin1String("statusWS") &&
                reader.namespaceUri() == QLatin1String(isdmNamespace)) {
                return {};
            }
            return "unknown operation " + reader.qualifiedName().toUtf8();
        }
    }
    return reader.hasError() ? "malformed request: " + reader.errorString().toUtf8()
                             : "no operation in the request";
}

// Reads a non-negative number at the start of `text` and drops it from there.
std::optional<std::int64_t> TakeNumber(std::string_view& text) {
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data() || number < 0) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return number;
}

// "huge:BYTES", "chunked:BYTES" and "drip:MS", each optionally after "wsdl:".
std::optional<Behaviour> ParseStreamed(std::string_view text) {
    using Kind = Behaviour::Kind;
    static const std::pair<std::string_view, Kind> kinds[] = {
        {"huge:", Kind::Huge}, {"chunked:", Kind::Chunked}, {"drip:", Kind::Drip}};
    Behaviour behaviour;
    behaviour.onWsdl = text.starts_with("wsdl:");
    if (behaviour.onWsdl) text.remove_prefix(5);
    for (const auto& [prefix, kind] : kinds) {
        if (!text.starts_with(prefix)) continue;
        text.remove_prefix(prefix.size());
        auto number = TakeNumber(text);
        if (!number || !text.empty()) return std::nullopt;
        behaviour.kind = kind;
        if (kind != Kind::Drip) {
            behaviour.bytes = *number;
            return behaviour;
        }
        // A drip without a pause would be a flood.
        if (*number == 0 || *number > std::numeric_limits<int>::max()) return std::nullopt;
        behaviour.delayMs = static_cast<int>(*number);
        return behaviour;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Behaviour> ParseBehaviour(std::string_view text) {
    using Kind = Behaviour::Kind;
    if (text == "true") return Behaviour{Kind::Value, true, 0};
    if (text == "false") return Behaviour{Kind::Value, false, 0};
    if (text == "fault") return Behaviour{Kind::Fault};
    if (text == "http500") return Behaviour{Kind::Http500};
    if (text == "malformed") return Behaviour{Kind::Malformed};
    if (text == "entities") return Behaviour{Kind::Entities};
    if (text == "hang") return Behaviour{Kind::Hang};
    if (!text.starts_with("delay:")) return ParseStreamed(text);
    text.remove_prefix(6);
    auto ms = TakeNumber(text);
    if (!ms || *ms > std::numeric_limits<int>::max()) return std::nullopt;
    if (text.empty() || text == ":true") return Behaviour{Kind::Value, true, static_cast<int>(*ms)};
    if (text == ":false") return Behaviour{Kind::Value, false, static_cast<int>(*ms)};
    return std::nullopt;
}

struct Simulator::Impl {
    QTcpServer server;
    std::map<std::string, Register> registers;
    std::map<QTcpSocket*, QByteArray> buffers;
    std::function<void()> quit;

    ~Impl() {
        // The sockets die with the server; their handlers must not run against a half-gone Impl.
        for (auto* socket : server.findChildren<QTcpSocket*>()) {
            QObject::disconnect(socket, nullptr, socket, nullptr);
            delete socket;
        }
    }

    void Accept() {
        while (auto* socket = server.nextPendingConnection()) {
            buffers[socket];
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { Read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                buffers.erase(socket);
                socket->deleteLater();
            });
        }
    }

    void Read(QTcpSocket* socket) {
        auto found = buffers.find(socket);
        if (found == buffers.end()) return;  // already answered
        auto& buffer = found->second;
        buffer += socket->readAll();
        auto headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            if (buffer.size() > maxHeader) Respond(socket, 431, "text/plain", "header too large");
            return;
        }
        Request request;
        auto lines = buffer.left(headerEnd).split('\n');
        auto first = lines.front().trimmed().split(' ');
        if (first.size() < 2) return Respond(socket, 400, "text/plain", "bad request line");
        request.method = first[0];
        request.path = first[1];
        for (qsizetype i = 1; i < lines.size(); ++i) {
            auto colon = lines[i].indexOf(':');
            if (colon > 0) {
                request.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
            }
        }
        qsizetype length = 0;
        if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
            bool ok = false;
            length = it->second.toLongLong(&ok);
            if (!ok || length < 0 || length > maxBody) {
                return Respond(socket, 413, "text/plain", "bad body length");
            }
        }
        if (buffer.size() < headerEnd + 4 + length) return;  // wait for the rest
        request.body = buffer.mid(headerEnd + 4, length);
        buffers.erase(socket);  // one request per connection
        Handle(socket, request);
    }

    void Handle(QTcpSocket* socket, const Request& request) {
        auto parts = request.path.split('/');  // "", NAME, ACTION
        if (parts.size() != 3) return Respond(socket, 404, "text/plain", "not found");
        auto first = parts[1].toStdString();
        auto second = parts[2].toStdString();
        if (first == "control") {
            if (request.method == "GET" && second == "quit") {
                Respond(socket, 200, "text/plain", "bye");
                if (quit) QTimer::singleShot(0, &server, quit);
                return;
            }
            if (request.method != "POST") return Respond(socket, 405, "text/plain", "use POST");
            if (!registers.count(second)) return Respond(socket, 404, "text/plain", "no register");
            auto behaviour = ParseBehaviour(request.body.trimmed().toStdString());
            if (!behaviour) return Respond(socket, 400, "text/plain", "unknown behaviour");
            registers[second].behaviour = *behaviour;
            return Respond(socket, 200, "text/plain", "ok");
        }
        auto found = registers.find(first);
        if (found == registers.end()) return Respond(socket, 404, "text/plain", "no register");
        auto& reg = found->second;
        if (second == "wsdl" && request.method == "GET") {
            ++reg.wsdlRequests;
            if (reg.behaviour.onWsdl) return Stream(socket, reg.behaviour);
            return Respond(socket, 200, "text/xml; charset=utf-8", Wsdl(first, reg));
        }
        if (second != "soap" || request.method != "POST") {
            return Respond(socket, 404, "text/plain", "not found");
        }
        const auto& behaviour = reg.behaviour;
        using Kind = Behaviour::Kind;
        const QByteArray xml = "text/xml; charset=utf-8";
        switch (behaviour.kind) {
            case Kind::Hang:
                return;
            case Kind::Fault:
                return Respond(socket, 500, xml,
                               Fault("SOAP-ENV:Server", "PDV fora de opera\xc3\xa7\xc3\xa3o"));
            case Kind::Http500:
                return Respond(socket, 500, "text/plain", "Internal Server Error");
            case Kind::Malformed:
                return Respond(socket, 200, xml,
                               StatusAnswer(true).left(StatusAnswer(true).indexOf("<return")));
            case Kind::Entities:
                return Respond(socket, 200, xml,
                               "<?xml version=\"1.0\"?>\n<!DOCTYPE e [<!ENTITY t \"true\">]>\n" +
                                   StatusAnswer(true).replace(">true<", ">&t;<"));
            case Kind::Huge:
            case Kind::Chunked:
            case Kind::Drip:
                if (!behaviour.onWsdl) return Stream(socket, behaviour);
                break;  // the WSDL is streamed; the answer is a plain true
            case Kind::Value:
                break;
        }
        auto problem = CheckStatusRequest(request);
        auto answer =
            problem.isEmpty()
                ? StatusAnswer(behaviour.value)
                : Fault("SOAP-ENV:Client", QString::fromUtf8(problem).toHtmlEscaped().toUtf8());
        int status = problem.isEmpty() ? 200 : 500;
        // A drip's pause belongs to its WSDL; only a Value answer waits.
        if (behaviour.kind != Kind::Value || behaviour.delayMs == 0) {
            return Respond(socket, status, xml, answer);
        }
        QTimer::singleShot(behaviour.delayMs, socket, [this, socket, status, xml, answer] {
            Respond(socket, status, xml, answer);
        });
    }

    QByteArray Wsdl(const std::string& name, const Register& reg) const {
        auto address = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/" +
                       Escape(name) + "/soap";
        const QByteArray body =
            "<soap:body use=\"encoded\" "
            "encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
            "namespace=\"urn:u_sDM-IsDM\"/>";
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
               "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
               "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
               "xmlns:tns=\"http://tempuri.org/\" targetNamespace=\"http://tempuri.org/\" "
               "name=\"" +
               Escape(reg.service) +
               "\">\n"
               "  <message name=\"statusWS0Request\"/>\n"
               "  <message name=\"statusWS0Response\"><part name=\"return\" "
               "type=\"xs:boolean\"/></message>\n"
               "  <portType name=\"IsDM\"><operation name=\"statusWS\">"
               "<input message=\"tns:statusWS0Request\"/>"
               "<output message=\"tns:statusWS0Response\"/></operation></portType>\n"
               "  <binding name=\"IsDMbinding\" type=\"tns:IsDM\">"
               "<soap:binding style=\"rpc\" transport=\"http://schemas.xmlsoap.org/soap/http\"/>"
               "<operation name=\"statusWS\">"
               "<soap:operation soapAction=\"urn:u_sDM-IsDM#statusWS\" style=\"rpc\"/>"
               "<input>" +
               body + "</input><output>" + body +
               "</output></operation></binding>\n"
               "  <service name=\"" +
               Escape(reg.service) + "\"><port name=\"" + Escape(reg.port) +
               "\" binding=\"tns:IsDMbinding\"><soap:address location=\"" + address +
               "\"/></port></service>\n"
               "</definitions>\n";
    }

    void Respond(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body) {
        buffers.erase(socket);
        socket->write(Head(status, type, "Content-Length: " + QByteArray::number(body.size())) +
                      body);
        socket->disconnectFromHost();
    }

    static QByteArray Head(int status, const QByteArray& type, const QByteArray& framing) {
        static const std::map<int, QByteArray> reasons = {{200, "OK"},
                                                          {400, "Bad Request"},
                                                          {404, "Not Found"},
                                                          {405, "Not Allowed"},
                                                          {413, "Payload Too Large"},
                                                          {431, "Header Too Large"},
                                                          {500, "Internal Server Error"}};
        auto reason = reasons.count(status) ? reasons.at(status) : QByteArray("Status");
        return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
               "\r\nContent-Type: " + type + "\r\n" + framing + "\r\nConnection: close\r\n\r\n";
    }

    // The rest of a streamed body: an envelope's start, then filler up to the announced size.
    struct Outgoing {
        QByteArray head;
        qint64 left = 0;  // bytes still to send, `head` included
        bool chunked = false;
        bool ended = false;  // the end was written
    };

    static QByteArray TakePiece(Outgoing& out, qint64 most) {
        auto size = std::min(most, out.left);
        QByteArray piece = out.head.left(size);
        out.head.remove(0, piece.size());
        piece.append(QByteArray(size - piece.size(), 'x'));
        out.left -= size;
        return piece;
    }

    // Answers with the behaviour's streamed body (Huge, Chunked or Drip).
    void Stream(QTcpSocket* socket, const Behaviour& behaviour) {
        using Kind = Behaviour::Kind;
        buffers.erase(socket);
        auto out = std::make_shared<Outgoing>();
        out->head = StatusAnswer(true).left(StatusAnswer(true).indexOf("<return")) +
                    "<return xsi:type=\"xsd:string\">";
        out->chunked = behaviour.kind == Kind::Chunked;
        out->left = behaviour.kind == Kind::Drip ? dripBody : behaviour.bytes;
        auto framing = out->chunked ? QByteArray("Transfer-Encoding: chunked")
                                    : "Content-Length: " + QByteArray::number(out->left);
        socket->write(Head(200, "text/xml; charset=utf-8", framing));
        if (behaviour.kind == Kind::Drip) {
            auto* timer = new QTimer(socket);  // dies with the connection
            QObject::connect(timer, &QTimer::timeout, socket, [socket, out] {
                socket->write(TakePiece(*out, 1));
                if (out->left == 0) socket->disconnectFromHost();
            });
            timer->start(behaviour.delayMs);
            return;
        }
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                         [socket, out] { Pump(socket, *out); });
        Pump(socket, *out);
    }

    // Tops up the socket's pending output while the client keeps reading.
    static void Pump(QTcpSocket* socket, Outgoing& out) {
        while (out.left > 0 && socket->bytesToWrite() < streamPiece) {
            auto piece = TakePiece(out, streamPiece);
            if (out.chunked) {
                socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            } else {
                socket->write(piece);
            }
        }
        if (out.left > 0 || out.ended) return;
        out.ended = true;
        if (out.chunked) socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
    }
};

Simulator::Simulator() : impl_(std::make_unique<Impl>()) {
    QObject::connect(&impl_->server, &QTcpServer::newConnection, &impl_->server,
                     [impl = impl_.get()] { impl->Accept(); });
}

Simulator::~Simulator() = default;

bool Simulator::Listen(std::uint16_t port) {
    return impl_->server.listen(QHostAddress(QHostAddress::LocalHost), port);
}

std::uint16_t Simulator::Port() const {
    return impl_->server.serverPort();
}

std::string Simulator::ErrorText() const {
    return impl_->server.errorString().toStdString();
}

std::string Simulator::WsdlUrl(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + "/" + name + "/wsdl";
}

std::string Simulator::SoapUrl(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(Port()) + "/" + name + "/soap";
}

bool Simulator::AddRegister(const std::string& name, const std::string& behaviour,
                            std::string service, std::string port) {
    auto parsed = ParseBehaviour(behaviour);
    if (!parsed || !ValidName(name) || name == "control") return false;
    impl_->registers[name] = Register{*parsed, std::move(service), std::move(port), 0};
    return true;
}

bool Simulator::SetBehaviour(const std::string& name, const std::string& behaviour) {
    auto parsed = ParseBehaviour(behaviour);
    auto found = impl_->registers.find(name);
    if (!parsed || found == impl_->registers.end()) return false;
    found->second.behaviour = *parsed;
    return true;
}

int Simulator::WsdlRequests(const std::string& name) const {
    auto found = impl_->registers.find(name);
    return found == impl_->registers.end() ? 0 : found->second.wsdlRequests;
}

void Simulator::OnQuit(std::function<void()> quit) {
    impl_->quit = std::move(quit);
}

}  // namespace virno::possim
