#include "soap/envelope.h"

#include <gtest/gtest.h>
#include <QtCore/QXmlStreamReader>

#include "soap/interface.h"
#include "tools/pos-sim/simulator.h"

namespace virno::soap {
namespace {

TEST(IsDMRegistration, DeclaresTheServiceContract) {
    RegisterIsDM();
    RegisterIsDM();  // a second registration changes nothing
    const auto* info = FindInterface("IsDM");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->guid, "{8A5B0E05-478B-4B76-9DA2-1ACC24122093}");
    EXPECT_EQ(info->xmlNamespace, "urn:u_sDM-IsDM");
    EXPECT_EQ(info->encoding, "utf-8");
    EXPECT_EQ(info->ActionFor("statusWS"), "urn:u_sDM-IsDM#statusWS");
    std::vector<std::string> names;
    for (const auto& operation : info->operations)
        names.push_back(operation.name);
    EXPECT_EQ(names, (std::vector<std::string>{"AS_ApplyUpdates", "AS_GetRecords", "AS_DataRequest",
                                               "AS_GetProviderNames", "AS_GetParams",
                                               "AS_RowRequest", "AS_Execute", "statusWS",
                                               "RecepcaoFechamento", "CaixaAbertoConsulta"}));
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    const auto* status = info->FindOperation("statusWS");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->parameters.empty());
    EXPECT_EQ(status->result, "Boolean");
    const auto* closing = info->FindOperation("RecepcaoFechamento");
    ASSERT_NE(closing, nullptr);
    EXPECT_EQ(closing->parameters,
              (Parameters{{"PacoteFechamento", "WideString"}, {"Id_Fechamento", "Double"}}));
    EXPECT_EQ(closing->result, "WideString");
    const auto* open = info->FindOperation("CaixaAbertoConsulta");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->parameters, (Parameters{{"Sequencial_PDV", "Double"}}));
    EXPECT_EQ(open->result, "WideString");
    EXPECT_EQ(FindInterface("NoSuchInterface"), nullptr);
}

TEST(Request, PutsTheOperationInTheInterfaceNamespaceWithTypedArguments) {
    RegisterIsDM();
    const auto* info = FindInterface("IsDM");
    ASSERT_NE(info, nullptr);
    auto body = BuildRequest(*info, *info->FindOperation("RecepcaoFechamento"),
                             {"<a&b> caixa fechado", "42.5"});
    QXmlStreamReader reader(body);
    std::vector<std::string> path;  // "ns|name|type|text" per element below the body
    int depth = 0;
    std::string current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 1) {
                EXPECT_EQ(reader.namespaceUri(),
                          QLatin1String("http://schemas.xmlsoap.org/soap/envelope/"));
            }
            if (depth >= 3) {
                path.push_back(reader.namespaceUri().toString().toStdString() + "|" +
                               reader.name().toString().toStdString() + "|" +
                               reader.attributes()
                                   .value("http://www.w3.org/2001/XMLSchema-instance", "type")
                                   .toString()
                                   .toStdString() +
                               "|");
            }
        } else if (reader.isCharacters() && depth == 4) {
            path.back() += reader.text().toString().toStdString();
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(path, (std::vector<std::string>{
                        "urn:u_sDM-IsDM|RecepcaoFechamento||",
                        "|PacoteFechamento|xsd:string|<a&b> caixa fechado",
                        "|Id_Fechamento|xsd:double|42.5",
                    }));
}

// Line ends inside an argument arrive as sent: the receiving parser reads a raw carriage return
// (and a line feed after it) as a single line feed.
TEST(Request, ArgumentsReadBackAsSent) {
    RegisterIsDM();
    const auto* info = FindInterface("IsDM");
    ASSERT_NE(info, nullptr);
    const auto& operation = *info->FindOperation("RecepcaoFechamento");
    for (const std::string argument : {"linha 1\r\nlinha 2", "a\rb\r", "\r", "\n\t<&>"}) {
        SCOPED_TRACE(argument);
        const Answer answer = ParseAnswer(BuildRequest(*info, operation, {argument}));
        ASSERT_EQ(answer.kind, Answer::Kind::Value) << answer.error;
        EXPECT_EQ(answer.value, argument);
    }
}

struct AnswerCase {
    const char* name;
    const char* document;
    Answer::Kind kind;
    const char* valueOrError;  // the value, or a part of the error text
};

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, ReadsTheResultOrSaysWhy) {
    const auto& c = GetParam();
    auto answer = ParseAnswer(QByteArray(c.document));
    EXPECT_EQ(answer.kind, c.kind) << answer.error;
    if (c.kind == Answer::Kind::Value) {
        EXPECT_TRUE(answer.hasValue);
        EXPECT_EQ(answer.value, c.valueOrError);
    } else {
        EXPECT_NE(answer.error.find(c.valueOrError), std::string::npos) << answer.error;
    }
}

#define ENV_OPEN "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\">"
INSTANTIATE_TEST_SUITE_P(
    Documents, AnswerTest,
    ::testing::Values(
        AnswerCase{"value",
                   ENV_OPEN "<e:Header/><e:Body><r><return>true</return><x>no</x></r>"
                            "</e:Body></e:Envelope>",
                   Answer::Kind::Value, "true"},
        AnswerCase{"fault",
                   ENV_OPEN "<e:Body><e:Fault><faultcode>e:Server</faultcode>"
                            "<faultstring>caixa &lt;1&gt;</faultstring></e:Fault></e:Body>"
                            "</e:Envelope>",
                   Answer::Kind::Fault, "caixa <1> [e:Server]"},
        AnswerCase{"truncated", ENV_OPEN "<e:Body><r><return>true</return></r>",
                   Answer::Kind::Invalid, "malformed XML"},
        AnswerCase{"not_an_envelope", "<html><body>500</body></html>", Answer::Kind::Invalid,
                   "not a SOAP envelope"},
        AnswerCase{"no_body", ENV_OPEN "</e:Envelope>", Answer::Kind::Invalid, "no body"},
        AnswerCase{"empty_body", ENV_OPEN "<e:Body/></e:Envelope>", Answer::Kind::Invalid,
                   "body is empty"},
        AnswerCase{"entities",
                   "<!DOCTYPE e [<!ENTITY a \"true\">]>" ENV_OPEN
                   "<e:Body><r><return>&a;</return></r></e:Body></e:Envelope>",
                   Answer::Kind::Invalid, "document type declarations are refused"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef ENV_OPEN

TEST(ParseBoolean, AcceptsOnlyTheFourSpellings) {
    const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
        {"true", true}, {" 1\n", true}, {"false", false}, {"0", false},
        {"", {}},       {"yes", {}},    {"10", {}},       {"truex", {}}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ParseBoolean(text), expected) << '"' << text << '"';
    }
}

TEST(SimulatorBehaviour, ParsesEveryForm) {
    using Kind = possim::Behaviour::Kind;
    struct Case {
        const char* text;
        bool valid;
        Kind kind;
        bool value;
        int delay;
    };
    const Case cases[] = {{"true", true, Kind::Value, true, 0},
                          {"false", true, Kind::Value, false, 0},
                          {"delay:150", true, Kind::Value, true, 150},
                          {"delay:20:false", true, Kind::Value, false, 20},
                          {"hang", true, Kind::Hang, true, 0},
                          {"fault", true, Kind::Fault, true, 0},
                          {"delay:", false, Kind::Value, true, 0},
                          {"delay:5:maybe", false, Kind::Value, true, 0},
                          {"delay:-5", false, Kind::Value, true, 0},
                          {"TRUE", false, Kind::Value, true, 0}};
    for (const auto& c : cases) {
        auto parsed = possim::ParseBehaviour(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(parsed->kind, c.kind) << c.text;
        if (c.kind == Kind::Value) {
            EXPECT_EQ(parsed->value, c.value) << c.text;
            EXPECT_EQ(parsed->delayMs, c.delay) << c.text;
        }
    }
}

TEST(SimulatorBehaviour, ParsesTheStreamedForms) {
    using Kind = possim::Behaviour::Kind;
    struct Case {
        const char* text;
        Kind kind;
        std::int64_t bytes;
        int delay;
        bool onWsdl;
    };
    const Case valid[] = {{"huge:100", Kind::Huge, 100, 0, false},
                          {"chunked:0", Kind::Chunked, 0, 0, false},
                          {"chunked:5000000000", Kind::Chunked, 5000000000, 0, false},
                          {"drip:20", Kind::Drip, 0, 20, false},
                          {"wsdl:huge:7", Kind::Huge, 7, 0, true},
                          {"wsdl:drip:5", Kind::Drip, 0, 5, true}};
    for (const auto& c : valid) {
        SCOPED_TRACE(c.text);
        auto parsed = possim::ParseBehaviour(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->kind, c.kind);
        EXPECT_EQ(parsed->bytes, c.bytes);
        EXPECT_EQ(parsed->delayMs, c.delay);
        EXPECT_EQ(parsed->onWsdl, c.onWsdl);
    }
    for (const char* text :
         {"drip:0", "huge:", "huge:-1", "huge:10x", "chunked:1:2", "wsdl:true", "wsdl:"}) {
        EXPECT_FALSE(possim::ParseBehaviour(text).has_value()) << text;
    }
}

}  // namespace
}  // namespace virno::soap
