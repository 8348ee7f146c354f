/*
 * Runs SOAP calls without blocking the thread. CallAsync builds a PendingCall, starts its timer
 * and checks the interface, operation and argument count. It then either loads a WSDL (from the
 * cache, an HTTP GET or a local file) and resolves the port's address, or posts straight to the
 * address that was set. Each HTTP step goes through Exchange, which hands the outcome to OnWsdl or
 * OnAnswer. Every path ends in Finish, which tears the call down and queues `done` on the
 * application's event loop. Call and CallBool wait for that callback in a local event loop.
 */
#include "soap/client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <list>
#include <map>

#include "soap/envelope.h"
#include "soap/http.h"
#include "soap/interface.h"

namespace virno::soap {

std::optional<bool> Result::Boolean() const {
    return ok ? ParseBoolean(value) : std::nullopt;
}

namespace {

// One call in flight. Its connections all use `context`, so cutting them is deleting it.
struct PendingCall {
    // Moved out in Finish before the call is destroyed, so it can run at most once.
    std::function<void(Result)> done;
    std::string label;  // "IsDM.statusWS"
    // A copy of the client's timeout taken at the start, so a later SetTimeout leaves calls in
    // flight unchanged; it is also used in the time-out message.
    std::chrono::milliseconds limit{};
    // The timer ends the call when the event loop gets to it; the deadline also ends an answer
    // whose data keeps the loop too busy to get to the timer.
    QDeadlineTimer deadline;
    std::string wsdlLocation, service, port;
    // Set by Post just before the request goes out; OnAnswer uses it only for error texts.
    std::string target;  // the address the call posts to
    // The operation's declared result; when it is not empty, an answer without a result element
    // fails the call.
    std::string resultKind;
    QByteArray body;
    QByteArray action;
    // Has no parent and is the timer's parent. Deleting it deletes the timer and cuts the timeout
    // connection, whose receiver it is.
    QObject* context = nullptr;
    QTimer* timer = nullptr;  // the whole call's limit
    // Reset before the call is finished, so that an outcome still on its way is dropped.
    std::unique_ptr<HttpExchange> exchange;
};

// For example, "the WSDL file x is larger than 1048576 bytes".
std::string TooLarge(const std::string& what) {
    return what + " is larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
}

// A plain request: no compression, so the bytes counted against the cap are the bytes received
// and a small compressed reply cannot unfold into a huge one.
HttpRequest PlainRequest(const QUrl& url, QByteArray method) {
    return {url, std::move(method), {{"Accept-Encoding", "identity"}}, {}};
}

// Closes a file descriptor when it goes.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// A WSDL document from a local file, which must be a regular file within the size cap. A device
// (/dev/zero) would never end and a FIFO would block the thread until someone writes into it, so
// the file is opened without waiting and anything but a regular file is refused before reading.
QByteArray ReadLocalDocument(const QString& path) {
    const auto name = "the WSDL file " + path.toStdString();
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer, O_CLOEXEC keeps the descriptor
    // out of child processes, and O_NOCTTY keeps a terminal from becoming the controlling one.
    Descriptor file{
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    // Reads errno when it is called, so it must be thrown right after the system call that failed,
    // before anything else can change errno.
    auto failure = [&name] {
        return SoapError("cannot read " + name + ": " + std::strerror(errno));
    };
    if (file.fd < 0) throw failure();
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) throw failure();
    if (!S_ISREG(info.st_mode)) throw SoapError(name + " is not a regular file");
    // Refused from the measured size, before a byte is read.
    if (info.st_size > static_cast<off_t>(kMaxDocumentBytes)) throw SoapError(TooLarge(name));
    QByteArray document;
    document.reserve(static_cast<qsizetype>(info.st_size));
    std::array<char, 16 * 1024> chunk;
    for (;;) {
        auto count = ::read(file.fd, chunk.data(), chunk.size());
        // A read interrupted by a signal is retried rather than reported.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw failure();
        if (count == 0) return document;
        // The file may have grown since it was measured.
        if (static_cast<std::size_t>(document.size() + count) > kMaxDocumentBytes) {
            throw SoapError(TooLarge(name));
        }
        document.append(chunk.data(), count);
    }
}

// For example, "HTTP status 404 Not Found"; the reason is left out when the server sent none.
std::string HttpStatusText(const HttpOutcome& answer) {
    auto text = "HTTP status " + std::to_string(answer.status);
    if (!answer.reason.isEmpty()) text += " " + answer.reason.toStdString();
    return text;
}

bool IsRedirect(const HttpOutcome& answer) {
    return answer.status >= 300 && answer.status < 400;
}

// A redirect's status and where it points, for the error of the call it ends.
std::string RedirectText(const HttpOutcome& answer) {
    // For example, "HTTP status 302 Found to <location>: redirects are not followed".
    auto text = HttpStatusText(answer);
    if (!answer.location.isEmpty()) text += " to " + answer.location.toStdString();
    return text + ": " + kRedirectNotFollowed;
}

}  // namespace

// State shared by every call of one client. wsdlMode is switched by SetWsdlLocation and
// SetAddress, so the last of them set wins.
struct Client::Impl {
    bool wsdlMode = false;
    std::string wsdlLocation, service, port, address;
    std::chrono::milliseconds timeout{10000};
    // Keyed by the exact location string. A document is stored only after it was read whole with a
    // status below 300, and it is never evicted.
    std::map<std::string, QByteArray> wsdlCache;
    // Owns the calls in flight. Raw PendingCall pointers given to lambdas stay valid until Finish
    // removes their entry.
    std::list<std::unique_ptr<PendingCall>> pending;
    std::size_t largestHeld = 0;

    // Each Finish removes the front entry, so the loop ends. The callbacks are queued on the
    // application and run later, after the client is gone.
    ~Impl() {
        while (!pending.empty()) {
            Finish(pending.front().get(), Result::Failure("the client was released"), true);
        }
    }

    // Tears the call down in this order: exchange, then timer, then context. Releasing is only
    // true from the destructor, where no signal of the timer is running, so the context can be
    // deleted at once.
    void Finish(PendingCall* call, Result result, bool releasing = false) {
        call->exchange.reset();
        call->timer->stop();
        if (releasing) {
            delete call->context;
        } else {
            QObject::disconnect(call->timer, nullptr, call->context, nullptr);
            call->context->deleteLater();  // may be inside the timer's own signal
        }
        // Taken before remove_if, which destroys the PendingCall; from then on `call` dangles and
        // must not be used.
        auto done = std::move(call->done);
        pending.remove_if([call](const auto& entry) { return entry.get() == call; });
        // Queued rather than called, so `done` never runs inside CallAsync or a signal handler,
        // and it runs exactly once.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), result = std::move(result)] { done(result); },
            Qt::QueuedConnection);
    }

    // For example, "IsDM.statusWS: no answer within 10000 ms".
    void TimeUp(PendingCall* call) {
        Finish(call, Result::Failure(call->label + ": no answer within " +
                                     std::to_string(call->limit.count()) + " ms"));
    }

    // Sends `request` for the call; `complete` gets its final answer, whole and within the size
    // cap. A body over the cap ends the call with `tooLarge` as soon as that is known, the rest
    // unread; a failed exchange ends it with its reason after `what`.
    void Exchange(PendingCall* call, const HttpRequest& request, std::string what,
                  std::string tooLarge, void (Impl::*complete)(PendingCall*, const HttpOutcome&)) {
        call->exchange = std::make_unique<HttpExchange>(
            request, kMaxDocumentBytes, call->deadline,
            [this, call, what = std::move(what), tooLarge = std::move(tooLarge),
             complete](HttpOutcome answer) {
                // Read before the reset below, since BodyBytes asks the exchange itself.
                largestHeld = std::max(largestHeld, call->exchange->BodyBytes());
                // Released before the outcome is handled, so the next step of the same call can
                // install a new exchange.
                call->exchange.reset();
                switch (answer.kind) {
                    case HttpOutcome::Kind::Failed:
                        return Finish(call, Result::Failure(what + ": " + answer.error));
                    case HttpOutcome::Kind::TooLarge:
                        return Finish(call, Result::Failure(tooLarge));
                    case HttpOutcome::Kind::TimeUp:
                        return TimeUp(call);
                    case HttpOutcome::Kind::Answered:
                        return (this->*complete)(call, answer);
                }
            });
    }

    void LoadWsdl(PendingCall* call) {
        // A cached document skips both the network and the file system.
        if (auto cached = wsdlCache.find(call->wsdlLocation); cached != wsdlCache.end()) {
            return Resolve(call, cached->second);
        }
        QUrl url(QString::fromStdString(call->wsdlLocation));
        auto scheme = url.scheme().toLower();
        // The scheme is lowercased, so "HTTP" is also fetched over the network.
        if (scheme == "http" || scheme == "https") {
            return Exchange(
                call, PlainRequest(url, "GET"), call->label + ": WSDL at " + call->wsdlLocation,
                TooLarge(call->label + ": the WSDL at " + call->wsdlLocation), &Impl::OnWsdl);
        }
        // A file URL becomes its local path. Anything else, including a bare path with no scheme,
        // is read as a path.
        auto path =
            scheme == "file" ? url.toLocalFile() : QString::fromStdString(call->wsdlLocation);
        QByteArray document;
        try {
            document = ReadLocalDocument(path);
        } catch (const SoapError& error) {
            return Finish(call, Result::Failure(call->label + ": " + error.what()));
        }
        // Local reads count toward the largest document held just as HTTP bodies do.
        largestHeld = std::max(largestHeld, static_cast<std::size_t>(document.size()));
        // A failed read is not cached, so the next call tries the file again.
        wsdlCache[call->wsdlLocation] = document;
        Resolve(call, document);
    }

    void OnWsdl(PendingCall* call, const HttpOutcome& answer) {
        const auto where = call->label + ": WSDL at " + call->wsdlLocation + ": ";
        // Redirects are checked first, so that their error names where they point.
        if (IsRedirect(answer)) return Finish(call, Result::Failure(where + RedirectText(answer)));
        if (answer.status >= 300) {
            return Finish(call, Result::Failure(where + HttpStatusText(answer)));
        }
        // The document is cached before it is resolved. One that lacks the service or port stays
        // cached, and later calls fail the same way without reloading it.
        wsdlCache[call->wsdlLocation] = answer.body;
        Resolve(call, answer.body);
    }

    void Resolve(PendingCall* call, const QByteArray& document) {
        auto found = FindPortAddress(document, call->service, call->port);
        if (!found.found) {
            return Finish(call, Result::Failure(call->label + ": WSDL at " + call->wsdlLocation +
                                                ": " + found.error));
        }
        Post(call, found.location);
    }

    void Post(PendingCall* call, const std::string& target) {
        QUrl url(QString::fromStdString(target));
        // An address from the WSDL or the client must be a valid http or https URL; any other
        // scheme fails the call here, before any connection.
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
            return Finish(
                call, Result::Failure(call->label + ": \"" + target + "\" is not an http address"));
        }
        call->target = target;
        auto request = PlainRequest(url, "POST");
        request.headers.emplace_back("Content-Type", "text/xml; charset=utf-8");
        // The action is sent inside double quotes.
        request.headers.emplace_back("SOAPAction", "\"" + call->action + "\"");
        request.body = call->body;
        Exchange(call, request, call->label + " at " + target,
                 TooLarge(call->label + " at " + target + ": the answer"), &Impl::OnAnswer);
    }

    void OnAnswer(PendingCall* call, const HttpOutcome& reply) {
        auto where = call->label + " at " + call->target;
        // Whatever its body says, a redirect is not the register's answer.
        if (IsRedirect(reply))
            return Finish(call, Result::Failure(where + ": " + RedirectText(reply)));
        // Parsed before the status is checked, so that a fault sent with a 500 status is reported
        // as a SOAP fault. A 500 answer with a body that is not SOAP gives the HTTP status, not
        // the parse error.
        auto answer = ParseAnswer(reply.body);
        if (answer.kind == Answer::Kind::Fault) {
            return Finish(call, Result::Failure(where + ": SOAP fault: " + answer.error));
        }
        if (reply.status >= 300) {
            return Finish(call, Result::Failure(where + ": " + HttpStatusText(reply)));
        }
        if (answer.kind == Answer::Kind::Invalid) {
            return Finish(call, Result::Failure(where + ": " + answer.error));
        }
        // An operation with no declared result accepts an empty response element; one with a
        // result does not.
        if (!call->resultKind.empty() && !answer.hasValue) {
            return Finish(call, Result::Failure(where + ": the answer carries no result"));
        }
        // The value may be empty when the operation returns nothing.
        Finish(call, Result::Success(answer.value));
    }
};

Client::Client() : impl_(std::make_unique<Impl>()) {}
Client::~Client() = default;

void Client::SetWsdlLocation(std::string location) {
    impl_->wsdlLocation = std::move(location);
    impl_->wsdlMode = true;
}
// Changing the service or port does not change the mode.
void Client::SetService(std::string name) {
    impl_->service = std::move(name);
}
void Client::SetPort(std::string name) {
    impl_->port = std::move(name);
}
void Client::SetAddress(std::string url) {
    impl_->address = std::move(url);
    impl_->wsdlMode = false;
}
void Client::SetTimeout(std::chrono::milliseconds timeout) {
    // The timer takes whole milliseconds as an int; outside that range it would never fire.
    if (timeout.count() <= 0 || timeout.count() > std::numeric_limits<int>::max()) {
        throw SoapError("the time limit of a call must be from 1 to " +
                        std::to_string(std::numeric_limits<int>::max()) + " ms, not " +
                        std::to_string(timeout.count()) + " ms");
    }
    impl_->timeout = timeout;
}

void Client::CallAsync(const std::string& interface, const std::string& operation,
                       std::vector<std::string> arguments, std::function<void(Result)> done) {
    // Required because Finish and the HTTP layer queue their callbacks on the application object.
    if (QCoreApplication::instance() == nullptr) {
        throw SoapError("SOAP calls need a Qt application object");
    }
    auto& impl = *impl_;
    auto call = std::make_unique<PendingCall>();
    auto* raw = call.get();
    raw->done = std::move(done);
    raw->label = interface + "." + operation;
    raw->context = new QObject;
    raw->timer = new QTimer(raw->context);
    raw->timer->setSingleShot(true);
    raw->limit = impl.timeout;
    // The deadline starts now, with the same limit as the timer, so the WSDL load counts against
    // the call's time.
    raw->deadline = QDeadlineTimer(impl.timeout);
    // The lambda runs only while the context exists, and Finish deletes the context.
    QObject::connect(raw->timer, &QTimer::timeout, raw->context,
                     [&impl, raw] { impl.TimeUp(raw); });
    // Queued before any check, so every failure below also goes through Finish and reaches `done`
    // later, never at once.
    impl.pending.push_back(std::move(call));
    raw->timer->start(raw->limit);

    const auto* info = FindInterface(interface);
    if (info == nullptr) {
        return impl.Finish(raw, Result::Failure("no interface named \"" + interface + "\""));
    }
    const auto* op = info->FindOperation(operation);
    if (op == nullptr) {
        return impl.Finish(raw, Result::Failure("interface \"" + interface +
                                                "\" has no operation \"" + operation + "\""));
    }
    // For example, an operation with 2 parameters called with 1 argument fails with "X.Y takes 2
    // arguments, not 1".
    if (arguments.size() != op->parameters.size()) {
        return impl.Finish(
            raw, Result::Failure(raw->label + " takes " + std::to_string(op->parameters.size()) +
                                 " arguments, not " + std::to_string(arguments.size())));
    }
    raw->resultKind = op->result;
    raw->body = BuildRequest(*info, *op, arguments);
    raw->action = QByteArray::fromStdString(info->ActionFor(operation));
    // The client's settings are copied into the call, so changing them later does not affect calls
    // already started.
    if (impl.wsdlMode) {
        if (impl.wsdlLocation.empty()) {
            return impl.Finish(raw, Result::Failure(raw->label + ": no WSDL location"));
        }
        raw->wsdlLocation = impl.wsdlLocation;
        raw->service = impl.service;
        raw->port = impl.port;
        return impl.LoadWsdl(raw);
    }
    if (impl.address.empty()) return impl.Finish(raw, Result::Failure(raw->label + ": no address"));
    impl.Post(raw, impl.address);
}

Result Client::Call(const std::string& interface, const std::string& operation,
                    std::vector<std::string> arguments) {
    std::optional<Result> outcome;
    QEventLoop loop;
    CallAsync(interface, operation, std::move(arguments), [&outcome, &loop](Result result) {
        outcome = std::move(result);
        loop.quit();
    });
    // exec is entered again until the callback has set outcome. The loop still handles timers and
    // sockets; it skips only user input.
    while (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return std::move(*outcome);
}

bool Client::CallBool(const std::string& interface, const std::string& operation) {
    auto result = Call(interface, operation);
    if (!result.ok) throw SoapError(result.error);
    // Surrounding blanks are allowed, so " 1\n" gives true. "TRUE" or "yes" throws instead.
    auto value = ParseBoolean(result.value);
    if (!value) {
        throw SoapError(interface + "." + operation + ": the answer \"" + result.value +
                        "\" is not a boolean");
    }
    return *value;
}

std::size_t Client::LargestDocumentHeld() const {
    return impl_->largestHeld;
}

}  // namespace virno::soap
