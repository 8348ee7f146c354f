#pragma once

// A web service that answers every request with one fixed hostile reply on 127.0.0.1: a redirect,
// or a reply that never ends (a flood of headers, of "100 Continue", of tiny chunks...). It runs
// in the test's own event loop and writes only while less than a little waits in the socket, so
// an endless reply costs the test nothing.
#include <QtCore/QByteArray>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace virno::soap::hostile {

// What the service sends: `head` once, then `unit` again and again, `repeats` times (-1: forever),
// then `tail`.
struct HostileReply {
    QByteArray head;
    QByteArray unit;
    long long repeats = 0;
    QByteArray tail;
};

// A statusWS answer saying true, as a register's service sends it.
inline QByteArray TrueEnvelope() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>"
           "<NS1:statusWSResponse xmlns:NS1=\"urn:u_sDM-IsDM\"><return xsi:type=\"xsd:boolean\">"
           "true</return></NS1:statusWSResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// A redirect with `status` to `location`; its own body is an envelope saying true, so that only
// the status can make a client refuse it.
inline HostileReply Redirect(int status, const std::string& location) {
    const QByteArray body = TrueEnvelope();
    return {"HTTP/1.1 " + QByteArray::number(status) +
                " Moved\r\nLocation: " + QByteArray::fromStdString(location) +
                "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body,
            {},
            0,
            {}};
}

// The start of a 200 answer in chunked transfer encoding.
inline QByteArray ChunkedHead() {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n"
           "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
}

class HostileServer {
  public:
    explicit HostileServer(HostileReply reply) : reply_(std::move(reply)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
    }

    bool Listen() { return server_.listen(QHostAddress(QHostAddress::LocalHost), 0); }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    int Requests() const { return requests_; }
    // Runs when a request's head has arrived, before the reply goes out.
    void OnRequest(std::function<void()> seen) { seen_ = std::move(seen); }

  private:
    static constexpr qint64 kPending = 64 * 1024;
    static constexpr qsizetype kBlock = 16 * 1024;
    static constexpr long long kEnded = -2;

    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto received = std::make_shared<QByteArray>();
            auto answering = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket, received, answering] {
                                 *received += socket->readAll();
                                 if (*answering || !received->contains("\r\n\r\n")) return;
                                 *answering = true;
                                 Answer(socket);
                             });
        }
    }

    void Answer(QTcpSocket* socket) {
        ++requests_;
        if (seen_) seen_();
        socket->write(reply_.head);
        auto left = std::make_shared<long long>(reply_.repeats);
        // Many units a write, so that a flood of tiny ones costs the test little.
        const long long perBlock =
            std::max<long long>(1, kBlock / std::max<qsizetype>(1, reply_.unit.size()));
        const QByteArray block = reply_.unit.repeated(perBlock);
        auto pump = [this, socket, left, perBlock, block] {
            if (*left == kEnded) return;
            while (*left != 0 && socket->bytesToWrite() < kPending) {
                if (*left < 0 || *left >= perBlock) {
                    socket->write(block);
                    if (*left > 0) *left -= perBlock;
                } else {
                    socket->write(reply_.unit);
                    --*left;
                }
            }
            if (*left != 0) return;
            *left = kEnded;
            socket->write(reply_.tail);
            socket->disconnectFromHost();
        };
        if (reply_.unit.isEmpty()) *left = 0;
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        pump();
    }

    HostileReply reply_;
    int requests_ = 0;
    std::function<void()> seen_;
    // Last, so that its connections (its children) go before what their handlers use.
    QTcpServer server_;
};

}  // namespace virno::soap::hostile
