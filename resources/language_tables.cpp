/*
 * Builds the language tables of four windows, each entry a component, a property and three texts.
 * A derived table starts from a copy of its base table and appends to it, so a window's table
 * holds its base's entries first, in the base's order.
 */
#include "resources/language_tables.h"

namespace virno::resources {

using toolkit::LanguageTable;

LanguageTable GlobalForm5Language() {
    LanguageTable table;
    table.properties = {
        {"", "Caption", {"<Inserir um Título>", "<Insertar un Título>", "<Insert a Title>"}},
    };
    return table;
}

LanguageTable SingleForm5Language() {
    // A copy of the global table, so its caption entry comes first; the tables built from this one
    // rely on that.
    LanguageTable table = GlobalForm5Language();
    table.properties.insert(
        table.properties.end(),
        {
            {"B_Sair", "Caption", {"&Sair", "&Salir", "&Exit"}},
            {"B_Sair", "Hint", {"Fechar a tela", "Cerrar la pantalla", "Close the screen"}},
            {"Sair1", "Caption", {"&Sair", "&Salir", "&Exit"}},
        });
    return table;
}

LanguageTable ErroLanguage() {
    // Built from scratch, not from GlobalForm5Language, so the placeholder caption is not in it.
    LanguageTable table;
    table.properties = {
        {"", "Caption", {"Mensagem", "Mensaje", "Message"}},
        {"SpeedButton1", "Caption", {"&OK", "&OK", "&OK"}},
        {"Copiarinformaestcnicas1",
         "Caption",
         {"Copiar informações técnicas", "Copiar información técnica",
          "Copy technical information"}},
        {"Fechar1", "Caption", {"Fechar", "Cerrar", "Close"}},
    };
    return table;
}

LanguageTable ProcessarContabilizacaoInconsistenciaLanguage() {
    LanguageTable table = SingleForm5Language();
    // front() is the caption entry inherited through SingleForm5Language; replacing it in place
    // keeps a single caption entry instead of appending a second.
    table.properties.front() = {
        "",
        "Caption",
        {"Inconsistências Contábeis", "Inconsistencias Contables", "Accounting Inconsistencies"}};
    // Appended after the inherited exit-button entries.
    table.properties.insert(
        table.properties.end(),
        {
            {"B_Imprime", "Caption", {"&Imprime", "&Imprimir", "&Print"}},
            {"B_Imprime",
             "Hint",
             {"Imprimir o relatório", "Imprimir el informe", "Print the report"}},
            {"cxGrdDBTableView1CODIGO_EMPRESA", "Caption", {"Empresa", "Empresa", "Company"}},
            {"cxGrdDBTableView1DATA", "Caption", {"Data", "Fecha", "Date"}},
            {"cxGrdDBTableView1CHAVE", "Caption", {"Chave", "Clave", "Key"}},
            {"cxGrdDBTableView1ESPECIE", "Caption", {"Espécie", "Especie", "Kind"}},
            {"cxGrdDBTableView1DOCUMENTO", "Caption", {"Documento", "Documento", "Document"}},
            {"cxGrdDBTableView1DESCRICAO", "Caption", {"Descrição", "Descripción", "Description"}},
        });
    return table;
}

}  // namespace virno::resources
