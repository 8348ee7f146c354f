/*
 * Builds the language tables of two windows. Each property entry names a component, the Caption
 * property and three texts; the strings map holds further texts under IDS_ keys. Entries are
 * appended in call order, and the components listed together in one loop get the same three texts.
 */
#include "resources/framework_tables.h"

namespace virno::resources {

using toolkit::LanguageTable;

namespace {
// Appends and never replaces: two calls for one component leave two entries.
void caption(LanguageTable& table, const char* component, toolkit::Texts texts) {
    table.properties.push_back({component, "Caption", std::move(texts)});
}
}  // namespace

LanguageTable EntryGrid5Language() {
    LanguageTable t;
    caption(t, "", {"EntryGrid5", "EntryGrid5", ""});
    for (const char* c : {"B_Novo", "Novo1"})
        caption(t, c, {"&Novo", "&Nuevo", "&New"});
    for (const char* c : {"B_Altera", "Altera1"})
        caption(t, c, {"&Altera", "&Edita", "&Edit"});
    for (const char* c : {"B_Exclui", "Exclui1"})
        caption(t, c, {"&Exclui", "&Borra", "&Delete"});
    caption(t, "B_Localiza", {"&Localiza", "En&contra", "&Find"});
    // Only the first of the three texts is given.
    caption(t, "B_Pesquisa_Principal", {"&Pesquisa", "", ""});
    for (const char* c : {"B_Filtro", "Filtro1"})
        caption(t, c, {"&Filtro", "&Filtro", "&Filter"});
    for (const char* c : {"B_Print", "Imprime1"})
        caption(t, c, {"&Imprime", "&Imprime", "&Print"});
    for (const char* c : {"B_Sair", "Sair1"})
        caption(t, c, {"&Sair", "&Salir", "E&xit"});
    // Assigning a key again replaces its texts, unlike caption, which appends.
    t.strings["IDS_0"] = {"Listagem ", "Listado", "Report"};
    return t;
}

// Here Exclui1 gets a single caption call, with no B_Exclui partner as in the browse window's
// table.
LanguageTable DetailGrid5Language() {
    LanguageTable t;
    caption(t, "", {"F_DetailGrid5", "", ""});
    for (const char* c : {"B_Novo", "Novo1"})
        caption(t, c, {"&Novo", "&Nuevo", "&New"});
    for (const char* c : {"B_Grava", "Grava1"})
        caption(t, c, {"&Grava", "", ""});
    for (const char* c : {"B_Sair", "Sair1"})
        caption(t, c, {"&Sair", "&Salir", "E&xit"});
    caption(t, "Adiciona1", {"&Adiciona", "&Añade", "&Adds"});
    caption(t, "Modifica1", {"&Modifica", "", ""});
    caption(t, "Exclui1", {"&Exclui", "&Borra", "&Delete"});
    // The four strings are messages: a delete question, a save question, and two notices that
    // nothing was saved because another user changed or deleted the record.
    t.strings["IDS_0"] = {"Deseja excluir registro?", "Desea borrar el registro?",
                          "Do you delete record?"};
    t.strings["IDS_1"] = {"Dados alterados. Deseja gravar o registro?", "Desea gravar el registro?",
                          "Do you save record?"};
    t.strings["IDS_2"] = {
        "O registro foi alterado por outro usuário depois que foi lido. Nada foi gravado; "
        "abra o registro de novo para ver a alteração.",
        "El registro fue modificado por otro usuario después de leído. No se grabó nada; "
        "abra el registro de nuevo para ver el cambio.",
        "The record was changed by another user after it was read. Nothing was saved; open "
        "the record again to see the change."};
    t.strings["IDS_3"] = {"O registro foi excluído por outro usuário. Nada foi gravado.",
                          "El registro fue borrado por otro usuario. No se grabó nada.",
                          "The record was deleted by another user. Nothing was saved."};
    return t;
}

}  // namespace virno::resources
