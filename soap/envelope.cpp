/*
 * Writes SOAP 1.1 requests and reads answers and WSDL documents with Qt's XML stream classes.
 * BuildRequest writes an rpc/encoded envelope with the operation's parameters in order.
 * ParseAnswer and FindPortAddress walk the document token by token, only through Next, which stops
 * on a parse error or a DTD. They track element depth to find the Body's first element or the
 * named service, port and address. ElementText collects an element's text, and ParseBoolean reads
 * the textual booleans of results.
 */
#include "soap/envelope.h"

#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <cctype>

namespace virno::soap {

namespace {

const QString envelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString encodingNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
const QString schemaNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
const QString instanceNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Unknown kinds give an empty type, and then no xsi:type attribute is written; for example,
// "Integer" maps to "xsd:int".
QString WireType(const std::string& kind) {
    if (kind == "WideString" || kind == "String" || kind == "string") return "xsd:string";
    if (kind == "Double") return "xsd:double";
    if (kind == "Integer") return "xsd:int";
    if (kind == "Boolean") return "xsd:boolean";
    return {};
}

// Advances the reader one token; false at the end of the document or on an error, which is then
// in `error`. A document type declaration is an error: entities are never expanded.
bool Next(QXmlStreamReader& reader, std::string& error) {
    if (reader.atEnd()) return false;
    reader.readNext();
    // Checked before hasError, so a DTD is refused even in an otherwise well-formed document.
    if (reader.tokenType() == QXmlStreamReader::DTD) {
        error = "document type declarations are refused";
        return false;
    }
    if (reader.hasError()) {
        error = reader.errorString().toStdString() + " (line " +
                std::to_string(reader.lineNumber()) + ")";
        return false;
    }
    // Also false once the reader reaches the end of the document, so callers never handle that
    // token. A truncated document is caught above as a reader error.
    return !reader.atEnd();
}

// The text of the current element and its descendants; leaves the reader on its end element.
std::string ElementText(QXmlStreamReader& reader, std::string& error) {
    std::string text;
    // The current element counts as depth 1. For <a>x<b>y</b>z</a>, depth goes 1, 2, 1, 0 and the
    // text is "xyz".
    int depth = 1;
    while (depth > 0 && Next(reader, error)) {
        if (reader.isStartElement()) ++depth;
        if (reader.isEndElement()) --depth;
        if (reader.isCharacters()) text += reader.text().toString().toStdString();
    }
    return text;
}

// Writes a text as element content. A carriage return goes as a character reference: written as
// it is, the receiving parser would read it (and a line feed after it) as a line feed.
void WriteText(QXmlStreamWriter& writer, const QString& text) {
    // For example, "a\rb" splits into "a" and "b" and is written as "a", then &#13;, then "b".
    const QList<QStringView> pieces = QStringView(text).split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(pieces[i].toString());
    }
}

}  // namespace

QByteArray BuildRequest(const InterfaceInfo& info, const Operation& operation,
                        const std::vector<std::string>& arguments) {
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.writeStartDocument();
    writer.writeNamespace(envelopeNs, "SOAP-ENV");
    writer.writeNamespace(schemaNs, "xsd");
    writer.writeNamespace(instanceNs, "xsi");
    writer.writeNamespace(encodingNs, "SOAP-ENC");
    writer.writeStartElement(envelopeNs, "Envelope");
    writer.writeStartElement(envelopeNs, "Body");
    // The encoding style is declared on Body, so it covers the operation element.
    writer.writeAttribute(envelopeNs, "encodingStyle", encodingNs);
    writer.writeNamespace(Q(info.xmlNamespace), "NS1");
    writer.writeStartElement(Q(info.xmlNamespace), Q(operation.name));
    for (std::size_t i = 0; i < operation.parameters.size(); ++i) {
        const auto& [name, kind] = operation.parameters[i];
        // Parameter elements carry no namespace prefix.
        writer.writeStartElement(Q(name));
        if (auto type = WireType(kind); !type.isEmpty()) {
            writer.writeAttribute(instanceNs, "type", type);
        }
        // A missing argument gives an empty element.
        WriteText(writer, i < arguments.size() ? Q(arguments[i]) : QString());
        writer.writeEndElement();
    }
    // Closes every element still open: the operation, Body and Envelope.
    writer.writeEndDocument();
    return out;
}

Answer ParseAnswer(const QByteArray& document) {
    QXmlStreamReader reader(document);
    Answer answer;
    std::string error;
    bool sawEnvelope = false, sawBody = false, sawResponse = false;
    std::string faultCode, faultString;
    bool fault = false;
    // depth 1: Envelope, 2: Body (and Header), 3: the response or Fault, 4: their children.
    int depth = 0;
    bool inBody = false, inResponse = false;
    while (Next(reader, error)) {
        if (reader.isEndElement()) {
            // inBody is only set for Body, so leaving a Header at depth 2 does not turn it on.
            if (depth == 2) inBody = false;
            if (depth == 3) inResponse = false;
            --depth;
            continue;
        }
        if (!reader.isStartElement()) continue;
        ++depth;
        auto name = reader.name();
        if (depth == 1) {
            // The local name is checked, not the namespace.
            if (name != QLatin1String("Envelope")) {
                return {Answer::Kind::Invalid, false, {}, "the answer is not a SOAP envelope"};
            }
            sawEnvelope = true;
        } else if (depth == 2 && name == QLatin1String("Body")) {
            sawBody = inBody = true;
        } else if (depth == 3 && inBody && !sawResponse) {
            sawResponse = inResponse = true;
            fault = name == QLatin1String("Fault");
        } else if (depth == 4 && inResponse) {
            auto childName = name.toString();
            // ElementText consumes the child's end element, which the loop never sees, so depth is
            // lowered here.
            auto text = ElementText(reader, error);
            --depth;
            if (fault) {
                if (childName == "faultcode") faultCode = text;
                if (childName == "faultstring") faultString = text;
            } else if (!answer.hasValue) {
                answer.hasValue = true;
                answer.value = text;
            }
        }
    }
    // An XML error takes precedence over everything found before it, a fault included.
    if (!error.empty()) return {Answer::Kind::Invalid, false, {}, "malformed XML: " + error};
    if (!sawEnvelope)
        return {Answer::Kind::Invalid, false, {}, "the answer is not a SOAP envelope"};
    if (!sawBody) return {Answer::Kind::Invalid, false, {}, "the SOAP envelope has no body"};
    if (!sawResponse) return {Answer::Kind::Invalid, false, {}, "the SOAP body is empty"};
    if (fault) {
        std::string text = faultString.empty() ? "no fault text" : faultString;
        // For example, a fault string "Bad input" and code "Client" give "Bad input [Client]".
        if (!faultCode.empty()) text += " [" + faultCode + "]";
        return {Answer::Kind::Fault, false, {}, text};
    }
    answer.kind = Answer::Kind::Value;
    return answer;
}

PortAddress FindPortAddress(const QByteArray& wsdl, const std::string& service,
                            const std::string& port) {
    QXmlStreamReader reader(wsdl);
    std::string error;
    bool sawService = false, sawPort = false, sawAddress = false;
    std::string location;
    // A depth of 0 in serviceDepth or portDepth means the reader is not inside the matched
    // element.
    int depth = 0, serviceDepth = 0, portDepth = 0;
    while (Next(reader, error)) {
        if (reader.isEndElement()) {
            if (depth == serviceDepth) serviceDepth = 0;
            if (depth == portDepth) portDepth = 0;
            --depth;
            continue;
        }
        if (!reader.isStartElement()) continue;
        ++depth;
        auto name = reader.name();
        auto nameAttribute = reader.attributes().value("name").toString().toStdString();
        // Matched by local name and name attribute in any namespace. Only the first matching
        // service counts.
        if (name == QLatin1String("service") && nameAttribute == service && !sawService) {
            sawService = true;
            serviceDepth = depth;
        } else if (serviceDepth != 0 && depth == serviceDepth + 1 &&
                   name == QLatin1String("port") && nameAttribute == port && !sawPort) {
            sawPort = true;
            portDepth = depth;
        } else if (portDepth != 0 && depth == portDepth + 1 && name == QLatin1String("address") &&
                   !sawAddress) {
            sawAddress = true;
            location = reader.attributes().value("location").toString().toStdString();
        }
    }
    if (!error.empty()) return {false, {}, "malformed WSDL: " + error};
    if (!sawService) return {false, {}, "the WSDL has no service named \"" + service + "\""};
    if (!sawPort) {
        return {false, {}, "service \"" + service + "\" has no port named \"" + port + "\""};
    }
    // An address element with an empty location counts as no address.
    if (!sawAddress || location.empty()) {
        return {false, {}, "port \"" + port + "\" of service \"" + service + "\" has no address"};
    }
    return {true, location, {}};
}

std::optional<bool> ParseBoolean(std::string_view text) {
    // Blanks are trimmed at both ends; the comparison is case-sensitive.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

}  // namespace virno::soap
