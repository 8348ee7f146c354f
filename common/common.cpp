#include "common/common.h"

#include <algorithm>

#include "common/sql_text.h"
#include "db/error.h"
#include "engine/error.h"

namespace virno::common {

namespace {

// A query on the shared connection for one statement, freed with the routine.
std::unique_ptr<db::Query> statement(std::string_view text, const char* database = kDataBase) {
    auto query = std::make_unique<db::Query>(database);
    query->sql().setText(text);
    return query;
}

}  // namespace

engine::DateTime RetornaDataHoraServidor() {
    auto q = statement(kDataHoraServidorSql);
    q->open();
    return q->fieldByName("Data").asDateTime();
}

engine::Value RetornaEmpresaAtual() {
    auto q = statement(kEmpresaAtualSql);
    q->open();
    return engine::Value(static_cast<std::int64_t>(
        static_cast<std::int32_t>(q->fieldByName("EMPRESA").asInteger())));
}

std::string RetornaNomeEmpresa(double codigo) {
    if (codigo <= 0) return "<Todas>";
    auto q = statement(kNomeEmpresaSql);
    q->paramByName("empresa").setAsFloat(codigo);
    q->open();
    return TextUpper(q->isEmpty() ? std::string() : q->fieldByName("NOME").asString());
}

std::optional<QImage> RetornaLogotipoEmpresa() {
    try {
        auto q = statement(kLogotipoEmpresaSql);
        q->open();
        if (q->isEmpty() || q->fieldByName("LOGOTIPO").isNull()) return std::nullopt;
        const engine::Blob& bytes = q->fieldByName("LOGOTIPO").asBlob();
        QImage image;
        // The format is read from the bytes: bitmaps, and PNG or JPEG as other modules store.
        if (!image.loadFromData(bytes.data(), static_cast<int>(bytes.size()))) return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;  // a logo that cannot be had leaves the listing without one
    }
}

engine::Value RetornaValorCampo(const std::string& tabela, const std::string& campo,
                                const std::string& campoChave, const std::string& condicao,
                                const engine::Value& chave) {
    auto q = std::make_unique<db::Query>(kDataBase);
    q->sql().add("SELECT " + CheckedName(campo, NameKind::Column) + " FROM " +
                 CheckedName(tabela, NameKind::Table) + " WHERE " +
                 CheckedName(campoChave, NameKind::Column) + " = :1");
    if (!condicao.empty()) q->sql().add("AND (" + condicao + ")");
    q->paramByName("1").setValue(chave);
    q->open();
    if (q->isEmpty()) return engine::Value();
    return engine::Value(q->field(0).asString());
}

double RetornaProximaSequence(const std::string& nome) {
    const std::string name = TrimBlanks(nome);
    try {
        auto q = statement("SELECT " + CheckedName(name, NameKind::Sequence) +
                           ".NEXTVAL SEQUENCIAL FROM DUAL");
        q->open();
        return q->fieldByName("SEQUENCIAL").asFloat();
    } catch (const std::exception&) {
        throw std::runtime_error("Sequence " + name + " não existe!");
    }
}

double RetornaProximoCodigo(const std::string& campo, const std::string& tabela) {
    auto q = statement("SELECT NVL(MAX(" + CheckedName(campo, NameKind::Column) +
                       "),0)+1 SEQUENCIAL FROM " + CheckedName(tabela, NameKind::Table));
    q->open();
    return q->fieldByName("SEQUENCIAL").asFloat();
}

bool VerificaRegistroAlterado(const db::Query* dataset) {
    if (!dataset || !dataset->active()) return false;
    auto* query = const_cast<db::Query*>(dataset);
    if (query->isEmpty()) return false;
    const db::DataSetState state = query->state();
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::Field& field = query->field(i);
        if (field.kind() == db::FieldKind::LargeObject) {
            if (field.blobModified()) return true;
            continue;
        }
        if (state == db::DataSetState::Edit &&
            db::formatValue(field.newValue(), field.kind()) !=
                db::formatValue(field.oldValue(), field.kind())) {
            return true;
        }
        if (state == db::DataSetState::Insert && !field.isNull()) return true;
    }
    return false;
}

}  // namespace virno::common
