// The writers of typed values into a WHERE clause: the filter dialog's value text (TextoValor)
// and the lookup's search predicate (PredicadoPesquisa, SqlTextLiteral). What the user types is
// data: whatever it holds, the written text must read as literals only, never as SQL of the
// user's making.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "engine/tokenizer.h"
#include "framework/C_FiltroGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "fuzz/check.h"
#include "toolkit/application.h"

using namespace virno;
using framework::FormaValor;
using fuzz::Require;

namespace {

constexpr db::FieldKind kKinds[] = {db::FieldKind::Text, db::FieldKind::Float,
                                    db::FieldKind::Integer, db::FieldKind::DateTime};

std::vector<engine::Token> Tokens(const std::string& sql) {
    try {
        return engine::tokenize(sql);
    } catch (const engine::DatabaseError&) {
        Require(false, "a written value tokenizes");
    }
    return {};
}

// The only tokens a written value may hold: literals, the list's and TO_DATE's punctuation, a
// sign, and the words AND (between) and TO_DATE.
bool IsValueToken(const engine::Token& token) {
    switch (token.kind) {
        case engine::TokenKind::String:
        case engine::TokenKind::Number:
            return true;
        case engine::TokenKind::Word:
            return token.isWord("AND") || token.isWord("TO_DATE");
        case engine::TokenKind::Symbol:
            return token.isSymbol("(") || token.isSymbol(")") || token.isSymbol(",") ||
                   token.isSymbol("+") || token.isSymbol("-") || token.isSymbol(".");
        default:
            return false;
    }
}

void CheckFilterValue(FuzzedDataProvider& input) {
    const auto& operador = framework::kOperadores[input.ConsumeIntegralInRange<size_t>(
        0, framework::kOperadores.size() - 1)];
    const db::FieldKind kind = input.PickValueInArray(kKinds);
    const std::string valor1 = input.ConsumeRandomLengthString(256);
    const std::string valor2 = input.ConsumeRandomLengthString(256);
    std::string written;
    try {
        written = framework::TextoValor(operador, kind, valor1, valor2);
    } catch (const framework::CriterioInvalido&) {
        return;
    } catch (const framework::DataInvalida&) {
        return;
    }
    if (written.find('\0') != std::string::npos) return;  // the engine refuses a NUL anyway
    for (const engine::Token& token : Tokens(written))
        Require(IsValueToken(token), "a filter value holds literals only");
    if (kind == db::FieldKind::Text && operador.forma == FormaValor::Unico) {
        const std::vector<engine::Token> tokens = Tokens(written);
        Require(tokens.size() == 1 && tokens[0].text == framework::TrimBlanks(valor1),
                "a text value is one literal of the trimmed text");
    }
}

void CheckSearchPredicate(FuzzedDataProvider& input) {
    const auto& operadores = framework::kOperadoresPesquisa5;
    const std::string operador(
        operadores[input.ConsumeIntegralInRange<size_t>(0, operadores.size() - 1)]);
    const std::string palavra = input.ConsumeRemainingBytesAsString();
    if (palavra.find('\0') != std::string::npos) return;
    const std::vector<engine::Token> tokens =
        Tokens(framework::PredicadoPesquisa(operador, palavra));
    Require(!tokens.empty() && tokens.back().kind == engine::TokenKind::String,
            "a search predicate ends with its text literal");
    Require(tokens.back().text.find(framework::TrimBlanks(palavra)) != std::string::npos,
            "the literal holds the searched word");
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        Require(tokens[i].kind == engine::TokenKind::Symbol || tokens[i].isWord("LIKE"),
                "only the operator comes before the literal");
}

}  // namespace

// A date is read in the application's short date format, and the application object is a Qt
// application: made once, on Qt's offscreen platform, so that no display is needed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    toolkit::Application::Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        CheckFilterValue(input);
    else
        CheckSearchPredicate(input);
    return 0;
}
