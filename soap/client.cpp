#include "soap/client.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxy>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <list>
#include <map>

#include "soap/envelope.h"
#include "soap/interface.h"

namespace virno::soap {

std::optional<bool> Result::Boolean() const {
    return ok ? ParseBoolean(value) : std::nullopt;
}

namespace {

// One call in flight. Its connections all use `context`, so cutting them is deleting it.
struct PendingCall {
    std::function<void(Result)> done;
    std::string label;  // "IsDM.statusWS"
    std::string wsdlLocation, service, port;
    std::string resultKind;
    QByteArray body;
    QByteArray action;
    QObject* context = nullptr;
    QTimer* timer = nullptr;
    QNetworkReply* reply = nullptr;
};

std::string ReplyError(QNetworkReply* reply, const std::string& what) {
    auto url = reply->request().url().toString().toStdString();
    switch (reply->error()) {
        case QNetworkReply::ConnectionRefusedError:
            return what + " at " + url + ": connection refused";
        case QNetworkReply::RemoteHostClosedError:
            return what + " at " + url + ": the connection was closed without an answer";
        case QNetworkReply::HostNotFoundError:
            return what + " at " + url + ": host not found";
        default:
            return what + " at " + url + ": " + reply->errorString().toStdString();
    }
}

int HttpStatus(QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

std::string HttpStatusText(QNetworkReply* reply) {
    auto phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    auto text = "HTTP status " + std::to_string(HttpStatus(reply));
    if (!phrase.isEmpty()) text += " " + phrase.toStdString();
    return text;
}

}  // namespace

struct Client::Impl {
    std::unique_ptr<QNetworkAccessManager> manager;
    bool wsdlMode = false;
    std::string wsdlLocation, service, port, address;
    std::chrono::milliseconds timeout{10000};
    std::map<std::string, QByteArray> wsdlCache;
    std::list<std::unique_ptr<PendingCall>> pending;

    ~Impl() {
        while (!pending.empty()) {
            Finish(pending.front().get(), Result::Failure("the client was released"), true);
        }
    }

    QNetworkAccessManager& Manager() {
        if (!manager) {
            manager = std::make_unique<QNetworkAccessManager>();
            // The registers are reached directly; a proxy from the environment has no business
            // between the back office and its point-of-sale terminals.
            manager->setProxy(QNetworkProxy::NoProxy);
        }
        return *manager;
    }

    void Finish(PendingCall* call, Result result, bool releasing = false) {
        if (call->reply != nullptr) {
            QObject::disconnect(call->reply, nullptr, call->context, nullptr);
            call->reply->abort();
            if (releasing) {
                delete call->reply;
            } else {
                call->reply->deleteLater();
            }
        }
        call->timer->stop();
        if (releasing) {
            delete call->context;
        } else {
            QObject::disconnect(call->timer, nullptr, call->context, nullptr);
            call->context->deleteLater();  // may be inside the timer's own signal
        }
        auto done = std::move(call->done);
        pending.remove_if([call](const auto& entry) { return entry.get() == call; });
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done = std::move(done), result = std::move(result)] { done(result); },
            Qt::QueuedConnection);
    }

    void LoadWsdl(PendingCall* call) {
        if (auto cached = wsdlCache.find(call->wsdlLocation); cached != wsdlCache.end()) {
            return Resolve(call, cached->second);
        }
        QUrl url(QString::fromStdString(call->wsdlLocation));
        auto scheme = url.scheme().toLower();
        if (scheme == "http" || scheme == "https") {
            call->reply = Manager().get(QNetworkRequest(url));
            QObject::connect(call->reply, &QNetworkReply::finished, call->context,
                             [this, call] { OnWsdl(call); });
            return;
        }
        auto path =
            scheme == "file" ? url.toLocalFile() : QString::fromStdString(call->wsdlLocation);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return Finish(call, Result::Failure(call->label + ": cannot read the WSDL file " +
                                                path.toStdString() + ": " +
                                                file.errorString().toStdString()));
        }
        auto document = file.readAll();
        wsdlCache[call->wsdlLocation] = document;
        Resolve(call, document);
    }

    void OnWsdl(PendingCall* call) {
        auto* reply = std::exchange(call->reply, nullptr);
        reply->deleteLater();
        int status = HttpStatus(reply);
        if (status >= 400) {
            return Finish(call, Result::Failure(call->label + ": WSDL at " + call->wsdlLocation +
                                                ": " + HttpStatusText(reply)));
        }
        if (reply->error() != QNetworkReply::NoError) {
            return Finish(call, Result::Failure(ReplyError(reply, call->label + ": WSDL")));
        }
        auto document = reply->readAll();
        wsdlCache[call->wsdlLocation] = document;
        Resolve(call, document);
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
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) {
            return Finish(
                call, Result::Failure(call->label + ": \"" + target + "\" is not an http address"));
        }
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "text/xml; charset=utf-8");
        request.setRawHeader("SOAPAction", "\"" + call->action + "\"");
        call->reply = Manager().post(request, call->body);
        QObject::connect(call->reply, &QNetworkReply::finished, call->context,
                         [this, call] { OnAnswer(call); });
    }

    void OnAnswer(PendingCall* call) {
        auto* reply = std::exchange(call->reply, nullptr);
        reply->deleteLater();
        auto where = call->label + " at " + reply->request().url().toString().toStdString();
        int status = HttpStatus(reply);
        if (status == 0 && reply->error() != QNetworkReply::NoError) {
            return Finish(call, Result::Failure(ReplyError(reply, call->label)));
        }
        auto answer = ParseAnswer(reply->readAll());
        if (answer.kind == Answer::Kind::Fault) {
            return Finish(call, Result::Failure(where + ": SOAP fault: " + answer.error));
        }
        if (status >= 400)
            return Finish(call, Result::Failure(where + ": " + HttpStatusText(reply)));
        if (reply->error() != QNetworkReply::NoError) {
            return Finish(call, Result::Failure(ReplyError(reply, call->label)));
        }
        if (answer.kind == Answer::Kind::Invalid) {
            return Finish(call, Result::Failure(where + ": " + answer.error));
        }
        if (!call->resultKind.empty() && !answer.hasValue) {
            return Finish(call, Result::Failure(where + ": the answer carries no result"));
        }
        Finish(call, Result::Success(answer.value));
    }
};

Client::Client() : impl_(std::make_unique<Impl>()) {}
Client::~Client() = default;

void Client::SetWsdlLocation(std::string location) {
    impl_->wsdlLocation = std::move(location);
    impl_->wsdlMode = true;
}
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
    impl_->timeout = timeout;
}

void Client::CallAsync(const std::string& interface, const std::string& operation,
                       std::vector<std::string> arguments, std::function<void(Result)> done) {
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
    auto limit = impl.timeout;
    QObject::connect(raw->timer, &QTimer::timeout, raw->context, [&impl, raw, limit] {
        impl.Finish(raw, Result::Failure(raw->label + ": no answer within " +
                                         std::to_string(limit.count()) + " ms"));
    });
    impl.pending.push_back(std::move(call));
    raw->timer->start(limit);

    const auto* info = FindInterface(interface);
    if (info == nullptr) {
        return impl.Finish(raw, Result::Failure("no interface named \"" + interface + "\""));
    }
    const auto* op = info->FindOperation(operation);
    if (op == nullptr) {
        return impl.Finish(raw, Result::Failure("interface \"" + interface +
                                                "\" has no operation \"" + operation + "\""));
    }
    if (arguments.size() != op->parameters.size()) {
        return impl.Finish(
            raw, Result::Failure(raw->label + " takes " + std::to_string(op->parameters.size()) +
                                 " arguments, not " + std::to_string(arguments.size())));
    }
    raw->resultKind = op->result;
    raw->body = BuildRequest(*info, *op, arguments);
    raw->action = QByteArray::fromStdString(info->ActionFor(operation));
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
    while (!outcome)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return std::move(*outcome);
}

bool Client::CallBool(const std::string& interface, const std::string& operation) {
    auto result = Call(interface, operation);
    if (!result.ok) throw SoapError(result.error);
    auto value = ParseBoolean(result.value);
    if (!value) {
        throw SoapError(interface + "." + operation + ": the answer \"" + result.value +
                        "\" is not a boolean");
    }
    return *value;
}

}  // namespace virno::soap
