#include "soap/http.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QSslSocket>
#include <QtNetwork/QTcpSocket>

#include <algorithm>
#include <array>
#include <optional>

namespace virno::soap {

namespace {

// What the socket may hold unread: the parser takes it in pieces of this size at most, so one
// burst of data never keeps the event loop (and the call's timer) waiting long.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

const std::string kNotHttp = "the answer is not HTTP";
const std::string kHeadTooLarge =
    "the head of the answer is larger than " + std::to_string(kMaxHeadBytes) + " bytes";
const std::string kLineTooLong =
    "a line of the answer is longer than " + std::to_string(kMaxLineBytes) + " bytes";
const std::string kBadLength = "the answer's Content-Length is not a number";
const std::string kBadChunk = "the answer's chunked framing is broken";
const std::string kCutShort = "the connection was closed before the answer ended";
[[maybe_unused]] const std::string kNoTls = "this build cannot reach https addresses";
const std::string kNoAnswer = "the connection was closed without an answer";

QByteArray Target(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += "?" + url.query(QUrl::FullyEncoded).toLatin1();
    return target;
}

QByteArray HostHeader(const QUrl& url) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = "[" + host + "]";
    if (url.port() >= 0) host += ":" + QByteArray::number(url.port());
    return host;
}

QByteArray Serialize(const HttpRequest& request) {
    QByteArray text = request.method + " " + Target(request.url) +
                      " HTTP/1.1\r\nHost: " + HostHeader(request.url) + "\r\n";
    for (const auto& [name, value] : request.headers)
        text += name + ": " + value + "\r\n";
    // One request per connection, its body's length known: the answer ends where the connection
    // or its own framing says.
    text += "Content-Length: " + QByteArray::number(request.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    return text + request.body;
}

std::string SocketError(const QTcpSocket& socket) {
    switch (socket.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            return "connection refused";
        case QAbstractSocket::RemoteHostClosedError:
            return kNoAnswer;
        case QAbstractSocket::HostNotFoundError:
            return "host not found";
        default:
            return socket.errorString().toStdString();
    }
}

// A line of head without its end ("\r\n" or "\n").
QByteArray Chomp(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

}  // namespace

struct HttpExchange::Impl {
    // Where the parser is in the answer.
    enum class Stage { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    std::function<void(HttpOutcome)> done;
    std::size_t maxBody;
    QDeadlineTimer deadline;
    std::size_t largestBody = 0;
    std::unique_ptr<QTcpSocket> socket;
    Stage stage = Stage::StatusLine;
    QByteArray line;  // the line being read
    std::array<char, kMaxLineBytes + 1> lineBuffer{};
    std::size_t headBytes = 0;   // all head read so far
    std::optional<qint64> left;  // body bytes still to come: of the whole body, or of a chunk
    bool chunked = false;
    HttpOutcome outcome;
    // Lives as long as the exchange: an outcome on its way is dropped once the exchange is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    Impl(const HttpRequest& request, std::size_t cap, QDeadlineTimer until,
         std::function<void(HttpOutcome)> whenDone)
        : done(std::move(whenDone)), maxBody(cap), deadline(until) {
        const bool secure = request.url.scheme().compare("https", Qt::CaseInsensitive) == 0;
#if QT_CONFIG(ssl)
        if (secure) socket = std::make_unique<QSslSocket>();
#endif
        if (!socket) socket = std::make_unique<QTcpSocket>();
        // The registers are reached directly; a proxy from the environment has no business
        // between the back office and its point-of-sale terminals.
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->setReadBufferSize(kSocketBufferBytes);
        const QByteArray message = Serialize(request);
        QTcpSocket* context = socket.get();
        QObject::connect(context, &QTcpSocket::readyRead, context, [this] { Read(); });
        QObject::connect(context, &QTcpSocket::errorOccurred, context, [this] { Broken(); });
        QObject::connect(context, &QTcpSocket::disconnected, context, [this] { Broken(); });
        const auto port = static_cast<quint16>(request.url.port(secure ? 443 : 80));
#if QT_CONFIG(ssl)
        if (auto* tls = qobject_cast<QSslSocket*>(socket.get())) {
            tls->connectToHostEncrypted(request.url.host(), port);
        } else {
            socket->connectToHost(request.url.host(), port);
        }
#else
        if (secure) return Fail(kNoTls);
        socket->connectToHost(request.url.host(), port);
#endif
        socket->write(message);  // goes out once connected
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        Stop();
    }

    void Stop() {
        QObject::disconnect(socket.get(), nullptr, socket.get(), nullptr);
        socket->abort();
    }

    // Ends the exchange; `done` runs from the event loop, never inside a socket's signal, so that
    // it may release the exchange.
    void End(HttpOutcome result) {
        if (stage == Stage::Done) return;
        stage = Stage::Done;
        Stop();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive = std::weak_ptr<bool>(alive), done = done, result = std::move(result)] {
                if (const auto open = alive.lock()) done(result);
            },
            Qt::QueuedConnection);
    }

    void Fail(const std::string& error) {
        HttpOutcome failure;
        failure.error = error;
        End(std::move(failure));
    }

    void Read() {
        while (stage != Stage::Done && socket->bytesAvailable() > 0) {
            if (deadline.hasExpired()) return EndWith(HttpOutcome::Kind::TimeUp);
            if (stage == Stage::Body || stage == Stage::ChunkData) {
                ReadBody();
            } else if (auto complete = ReadLine()) {
                TakeLine(Chomp(*complete));
            }
        }
    }

    // The rest of a line, once it arrived whole.
    std::optional<QByteArray> ReadLine() {
        // Into a buffer of our own: the QByteArray form would allocate the most it may read for
        // every line, however short.
        const qint64 count = socket->readLine(lineBuffer.data(), std::ssize(lineBuffer));
        if (count < 0) return Fail(SocketError(*socket)), std::nullopt;
        const bool framing = stage == Stage::ChunkSize || stage == Stage::ChunkEnd;
        if (!framing) headBytes += static_cast<std::size_t>(count);
        line.append(lineBuffer.data(), count);
        if (headBytes > kMaxHeadBytes) return Fail(kHeadTooLarge), std::nullopt;
        if (static_cast<std::size_t>(line.size()) > kMaxLineBytes) {
            return Fail(kLineTooLong), std::nullopt;
        }
        if (!line.endsWith('\n')) return std::nullopt;
        return std::exchange(line, {});
    }

    void TakeLine(const QByteArray& text) {
        switch (stage) {
            case Stage::StatusLine:
                return TakeStatusLine(text);
            case Stage::Headers:
                return text.isEmpty() ? EndOfHead() : TakeHeader(text);
            case Stage::ChunkSize:
                return TakeChunkSize(text);
            case Stage::ChunkEnd:
                if (!text.isEmpty()) return Fail(kBadChunk);
                stage = Stage::ChunkSize;
                return;
            case Stage::Trailers:
                if (text.isEmpty()) return Complete();
                return;  // a trailer says nothing the call needs
            default:
                return;
        }
    }

    void TakeStatusLine(const QByteArray& text) {
        // "HTTP/1.1 200 OK"
        const auto parts = text.split(' ');
        bool number = false;
        const int status = parts.size() >= 2 ? parts[1].toInt(&number) : 0;
        if (!text.startsWith("HTTP/") || !number || status < 100 || status > 999) {
            return Fail(kNotHttp);
        }
        outcome = {};
        outcome.status = status;
        outcome.reason = text.mid(parts[0].size() + parts[1].size() + 2).trimmed();
        chunked = false;
        left.reset();
        stage = Stage::Headers;
    }

    void TakeHeader(const QByteArray& text) {
        const auto colon = text.indexOf(':');
        if (colon <= 0) return;  // not a header; nothing the call needs
        const QByteArray name = text.left(colon).trimmed().toLower();
        const QByteArray value = text.mid(colon + 1).trimmed();
        if (name == "transfer-encoding") {
            chunked = value.toLower().endsWith("chunked");
        } else if (name == "content-length") {
            bool number = false;
            const qint64 length = value.toLongLong(&number);
            if (!number || length < 0) return Fail(kBadLength);
            left = length;
        } else if (name == "location") {
            outcome.location = value;
        }
    }

    void EndOfHead() {
        // An interim answer ("100 Continue") comes before the real one; its head counts too.
        if (outcome.status < 200) {
            stage = Stage::StatusLine;
            return;
        }
        if (outcome.status == 204 || outcome.status == 304) return Complete();
        if (chunked) {
            stage = Stage::ChunkSize;
            return;
        }
        if (left && static_cast<std::size_t>(*left) > maxBody) return TooLarge();
        if (left && *left == 0) return Complete();
        stage = Stage::Body;
    }

    void TakeChunkSize(const QByteArray& text) {
        const auto extension = text.indexOf(';');
        const QByteArray digits = (extension < 0 ? text : text.left(extension)).trimmed();
        bool number = false;
        const qint64 size = digits.toLongLong(&number, 16);
        if (!number || size < 0) return Fail(kBadChunk);
        if (size == 0) {
            stage = Stage::Trailers;
            return;
        }
        if (static_cast<std::size_t>(outcome.body.size()) + static_cast<std::size_t>(size) >
            maxBody) {
            return TooLarge();
        }
        left = size;
        stage = Stage::ChunkData;
    }

    void ReadBody() {
        // One byte past the cap is enough to know the body is too large.
        qint64 wanted = std::min<qint64>(socket->bytesAvailable(),
                                         static_cast<qint64>(maxBody) - outcome.body.size() + 1);
        if (left) wanted = std::min(wanted, *left);
        const QByteArray piece = socket->read(wanted);
        if (static_cast<std::size_t>(outcome.body.size() + piece.size()) > maxBody) {
            return TooLarge();
        }
        outcome.body += piece;
        largestBody = std::max(largestBody, static_cast<std::size_t>(outcome.body.size()));
        if (!left) return;  // the body ends with the connection
        *left -= piece.size();
        if (*left > 0) return;
        if (chunked) {
            stage = Stage::ChunkEnd;
            return;
        }
        Complete();
    }

    void Complete() {
        outcome.kind = HttpOutcome::Kind::Answered;
        End(std::move(outcome));
    }

    void EndWith(HttpOutcome::Kind kind) {
        HttpOutcome ending;
        ending.kind = kind;
        End(std::move(ending));
    }

    void TooLarge() {
        EndWith(HttpOutcome::Kind::TooLarge);
    }

    // The connection ended or failed: the end of a body that runs to it, or an answer cut short.
    void Broken() {
        if (stage == Stage::Done) return;
        Read();  // what arrived before the end
        if (stage == Stage::Done) return;
        const bool closed = socket->error() == QAbstractSocket::RemoteHostClosedError ||
                            socket->error() == QAbstractSocket::UnknownSocketError;
        if (closed && stage == Stage::Body && !left) return Complete();
        if (closed && stage != Stage::StatusLine) return Fail(kCutShort);
        Fail(SocketError(*socket));
    }
};

HttpExchange::HttpExchange(const HttpRequest& request, std::size_t maxBody, QDeadlineTimer deadline,
                           std::function<void(HttpOutcome)> done)
    : impl_(std::make_unique<Impl>(request, maxBody, deadline, std::move(done))) {}

HttpExchange::~HttpExchange() = default;

std::size_t HttpExchange::BodyBytes() const {
    return impl_->largestBody;
}

}  // namespace virno::soap
