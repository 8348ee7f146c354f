#pragma once

// One HTTP/1.1 request and its answer, read on the calling thread with every part bounded: the
// head (status lines, headers, interim answers, trailers), each line, and the body. A service that
// floods any of them is refused as soon as it passes its bound, and nothing is read ahead of the
// parser, so the memory an answer takes stays a few kilobytes above the body's cap.
#include <QtCore/QByteArray>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QUrl>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;

namespace virno::soap {

// The most bytes of head an answer may send: its status line and headers, those of the interim
// (1xx) answers before it and the trailers of a chunked body, all together.
inline constexpr std::size_t kMaxHeadBytes = 64 * 1024;
// The longest line of head or of chunked framing.
inline constexpr std::size_t kMaxLineBytes = 8 * 1024;

struct HttpRequest {
    QUrl url;
    QByteArray method;                                       // "GET", "POST"
    std::vector<std::pair<QByteArray, QByteArray>> headers;  // besides Host, length, connection
    QByteArray body;
};

struct HttpOutcome {
    enum class Kind {
        Answered,  // a final answer arrived whole: status, reason, location, body
        Failed,    // `error` says why
        TooLarge,  // the body is over the cap
        TimeUp,    // the deadline passed while the answer was still coming
    };
    Kind kind = Kind::Failed;
    int status = 0;
    QByteArray reason;
    QByteArray location;  // of a redirect
    QByteArray body;
    std::string error;
};

class HttpExchange {
  public:
    // Sends `request` at once; `done` is called exactly once, from the event loop, unless the
    // exchange goes first. A body over `maxBody` bytes ends it with TooLarge, the rest unread. The
    // deadline is checked as the answer is read, so that an answer arriving faster than it can be
    // read ends on time even when it keeps the event loop from its timers.
    HttpExchange(const HttpRequest& request, std::size_t maxBody, QDeadlineTimer deadline,
                 std::function<void(HttpOutcome)> done);
    // Drops the connection; `done` is not called after this. Safe from within `done`.
    ~HttpExchange();
    HttpExchange(const HttpExchange&) = delete;
    HttpExchange& operator=(const HttpExchange&) = delete;

    // The most bytes of body held so far.
    std::size_t BodyBytes() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace virno::soap
