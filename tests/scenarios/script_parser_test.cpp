// The script format: steps with their parts and line numbers, and clear errors for bad lines.
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include "host/options.h"
#include "host/script.h"

namespace virno::host {
namespace {

TEST(ScriptParser, ReadsEveryStepWithItsPartsAndLine) {
    const std::vector<Step> steps = ParseScript(
        "# a comment line\n"
        "\n"
        "open modal   # trailing comment\n"
        "click B_Novo\n"
        "type dbedtDescricao \"Vale \\\"A\\\" # não é comentário\"\n"
        "expect message \"Confirma?\\r\\nSim\\\\Não\" press no\n"
        "expect cell cxGrdLista 2 3 \"PIX\"\n"
        "expect sql \"SELECT 1 FROM DUAL\" \"1\"\n"
        "expect readonly dbedtCodigo\n"
        "expect rows cxGrdLista 0\n"
        "row cxGrdLista 5\n"
        "screenshot out/lista.png\n"
        "open modeless\n");
    // Thirteen lines, two of which yield no step.
    ASSERT_EQ(steps.size(), 11u);
    EXPECT_EQ(steps[0].kind, StepKind::Open);
    EXPECT_TRUE(steps[0].modal);
    EXPECT_EQ(steps[0].line, 3);
    // source keeps the step's words without the trailing comment or the blanks before it.
    EXPECT_EQ(steps[0].source, "open modal");
    EXPECT_EQ(steps[1].kind, StepKind::Click);
    EXPECT_EQ(steps[1].name, "B_Novo");
    EXPECT_EQ(steps[2].kind, StepKind::Type);
    // The # and the rest of the line stay in the quoted text instead of starting a comment.
    EXPECT_EQ(steps[2].text, "Vale \"A\" # não é comentário");
    EXPECT_EQ(steps[3].kind, StepKind::ExpectMessage);
    EXPECT_EQ(steps[3].text, "Confirma?\r\nSim\\Não");
    EXPECT_EQ(steps[3].button, 7);
    EXPECT_EQ(steps[4].kind, StepKind::ExpectCell);
    EXPECT_EQ(steps[4].row, 2);
    EXPECT_EQ(steps[4].column, 3);
    EXPECT_EQ(steps[4].text, "PIX");
    EXPECT_EQ(steps[5].text, "SELECT 1 FROM DUAL");
    EXPECT_EQ(steps[5].result, "1");
    // "expect readonly" becomes a state expectation, not a kind of its own.
    EXPECT_EQ(steps[6].kind, StepKind::ExpectState);
    EXPECT_EQ(steps[6].state, ControlState::ReadOnly);
    EXPECT_EQ(steps[7].row, 0);
    EXPECT_EQ(steps[8].row, 5);
    EXPECT_EQ(steps[9].text, "out/lista.png");
    EXPECT_FALSE(steps[10].modal);
    EXPECT_EQ(steps[10].line, 13);
}

// The name after "expect save" or "expect file" is read as a quoted text, with the same escapes as
// other texts; an unquoted name is refused.
TEST(ScriptParser, FileStepsReadTheirFileName) {
    const std::vector<Step> steps =
        ParseScript("expect save \"saída/lista \\\"1\\\"\"\nexpect file \"saída/lista.pdf\"\n");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, StepKind::ExpectSave);
    EXPECT_EQ(steps[0].text, "saída/lista \"1\"");
    EXPECT_EQ(steps[1].kind, StepKind::ExpectFile);
    EXPECT_EQ(steps[1].text, "saída/lista.pdf");
    // Unlike a component name, the file name must stand in quotes.
    EXPECT_THROW(ParseScript("expect save saida.pdf\n"), ScriptError);
}

// Each word after "key" is one stroke. Modifier names are read in any letter case ("ctrl+s" and
// "Ctrl+Del"). Enter maps to Key_Return, and a quoted word becomes a stroke with key 0 that
// carries the text to type.
TEST(ScriptParser, ReadsNamedKeysWithModifiersAndTypedTexts) {
    const std::vector<Step> steps =
        ParseScript("key Enter ctrl+s Alt+F4 Shift+Tab \"ab\" Ctrl+Del F3\n");
    ASSERT_EQ(steps.size(), 1u);
    const std::vector<KeyStroke>& k = steps[0].keys;
    ASSERT_EQ(k.size(), 7u);
    // modifiers is an int, so expected Qt flags are cast to int before comparing.
    EXPECT_EQ(k[0].key, Qt::Key_Return);
    EXPECT_EQ(k[0].modifiers, 0);
    EXPECT_EQ(k[1].key, Qt::Key_S);
    EXPECT_EQ(k[1].modifiers, int(Qt::ControlModifier));
    EXPECT_EQ(k[2].key, Qt::Key_F4);
    EXPECT_EQ(k[2].modifiers, int(Qt::AltModifier));
    EXPECT_EQ(k[3].key, Qt::Key_Tab);
    EXPECT_EQ(k[3].modifiers, int(Qt::ShiftModifier));
    // Key 0 marks a stroke that types its text instead of pressing a key.
    EXPECT_EQ(k[4].key, 0);
    EXPECT_EQ(k[4].text, "ab");
    EXPECT_EQ(k[5].key, Qt::Key_Delete);
    EXPECT_EQ(k[6].key, Qt::Key_F3);
}

// After a navigator's name, the second word is kept in text as the button to press. A click with
// one word leaves text empty. The row step takes the grid's name and a row number.
TEST(ScriptParser, AClickMayNameTheButtonOfANavigator) {
    const std::vector<Step> steps =
        ParseScript("click DBNavigator1 nbInsert\nclick B_OK\nrow DBCtrlGrid1 3\n");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, StepKind::Click);
    EXPECT_EQ(steps[0].name, "DBNavigator1");
    EXPECT_EQ(steps[0].text, "nbInsert");
    EXPECT_EQ(steps[1].kind, StepKind::Click);
    EXPECT_EQ(steps[1].name, "B_OK");
    // An empty text is how a step tells a plain click from a navigator button.
    EXPECT_EQ(steps[1].text, "");
    EXPECT_EQ(steps[2].kind, StepKind::Row);
    EXPECT_EQ(steps[2].name, "DBCtrlGrid1");
    EXPECT_EQ(steps[2].row, 3);
}

// "click title GRID "COLUMN"" clicks a column's title; a component named title is still clicked.
TEST(ScriptParser, AClickOnAColumnTitleNamesTheGridAndTheTitle) {
    // "title" counts as a column title only when a grid name follows. Alone, it is taken as the
    // name of the component to click.
    const std::vector<Step> steps = ParseScript("click title DBGrid1 \"Descrição\"\nclick title\n");
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].kind, StepKind::ClickTitle);
    EXPECT_EQ(steps[0].name, "DBGrid1");
    EXPECT_EQ(steps[0].text, "Descrição");
    // The second line falls back to a plain click on a component called title.
    EXPECT_EQ(steps[1].kind, StepKind::Click);
    EXPECT_EQ(steps[1].name, "title");
    // The column's title stands in quotes.
    EXPECT_THROW(ParseScript("click title DBGrid1 Descricao\n"), ScriptError);
}

// Each bad text must throw a ScriptError carrying its line and a message fragment. Row 0 is
// refused because rows count from 1, yet "expect rows grid 0" is accepted earlier. F13 and an F
// number too large to read both count as unknown keys. A quote glued to a word and two quoted
// texts with no blank between them are refused too.
TEST(ScriptParser, ABadLineIsRefusedWithItsNumberAndWhatIsWrong) {
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"open modal\nclik B_Novo\n", 2, "unknown step \"clik\""},
        {"type edt \"abc\n", 1, "not closed"},
        {"type edt \"a\\tb\"\n", 1, "unknown escape \"\\t\""},
        {"type edt abc\n", 1, "needs the text to type in double quotes, not \"abc\""},
        {"click\n", 1, "\"click\" needs a component name"},
        {"close now\n", 1, "has \"now\" too many"},
        {"click DBNavigator1 nbInsert nbDelete\n", 1, "has \"nbDelete\" too many"},
        {"click DBNavigator1 \"nbInsert\"\n", 1, "needs the navigator's button, not a quoted"},
        {"row grid 0\n", 1, "the row number must be 1 or more"},
        {"expect rows grid dez\n", 1, "as a whole number"},
        {"key Ctrl+Q+\n", 1, "unknown key"},
        {"key S\n", 1, "unknown key \"S\""},
        {"key F13\n", 1, "unknown key \"F13\""},
        {"key F3777777777\n", 1, "unknown key \"F3777777777\""},
        {"key Meta+S\n", 1, "unknown modifier \"Meta\""},
        {"expect message \"x\" press Talvez\n", 1, "presses Yes, No, Cancel or OK"},
        {"expect message \"x\" Yes\n", 1, "expects \"press\" here"},
        {"expect colour edt\n", 1, "unknown expectation \"expect colour\""},
        {"open sometimes\n", 1, "needs modal or modeless"},
        {"type edt\"abc\"\n", 1, "a double quote inside the word"},
        {"sql \"a\"\"b\"\n", 1, "a blank must follow"},
    };
    // Every case parses on its own, so an error in one says nothing about the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // ADD_FAILURE runs only if ParseScript returned without throwing.
        try {
            ParseScript(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.line(), c.line);
            EXPECT_NE(error.message().find(c.says), std::string::npos) << error.message();
        }
    }
}

// Without options the user is VIRNO, company and language are 1, the window is modal and no
// database is set.
TEST(HostOptions, DefaultsAndTheirRefusals) {
    const Options defaults = ParseOptions({});
    EXPECT_EQ(defaults.user, "VIRNO");
    EXPECT_EQ(defaults.company, 1);
    EXPECT_EQ(defaults.language, 1);
    EXPECT_TRUE(defaults.modal);
    EXPECT_TRUE(defaults.database.empty());

    // "--db=a.db" and "--language 3" show that an option's value may follow an equals sign or
    // stand as the next argument.
    const Options given = ParseOptions(
        {"--db=a.db", "--modeless", "--language", "3", "--company", "2", "--user", "ANA"});
    EXPECT_EQ(given.database, "a.db");
    EXPECT_FALSE(given.modal);
    EXPECT_EQ(given.language, 3);
    EXPECT_EQ(given.company, 2);
    EXPECT_EQ(given.user, "ANA");

    // Refused are a language of 4, a company that is not a number, --db with no value, --modal
    // with --modeless, --script with --screenshot, and an unknown option.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--language", "4"},
                                                {"--company", "x"},
                                                {"--db"},
                                                {"--modal", "--modeless"},
                                                {"--script", "a", "--screenshot", "b.png"},
                                                {"--verbose"}}) {
        EXPECT_THROW(ParseOptions(bad), OptionsError) << bad.front();
    }
}

// The arguments are the database, the user, the company and the language; the language given as 2
// must come back as LANGUAGE=2.
TEST(HostOptions, TheConnectionParametersCarryNoPassword) {
    const std::vector<std::string> lines = ConnectionParameters("/d/demo.db", "VIRNO", 1, 2);
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("SERVER NAME=/d/demo.db"));
    EXPECT_TRUE(has("USER NAME=VIRNO"));
    // The PASSWORD key is present but empty.
    EXPECT_TRUE(has("PASSWORD="));
    EXPECT_TRUE(has("LANGUAGE=2"));
    EXPECT_EQ(lines.size(), 23u);  // the 21 keys the plug-in copies, the company and the language
}

// QuotedText wraps a text in double quotes and escapes quote, backslash, CR and LF. Reading it
// back through ParseScript must give the text unchanged, including an empty text, a trailing
// backslash, a # and a literal backslash-n.
TEST(ScriptParser, QuotedTextsReadBackAsWritten) {
    EXPECT_EQ(QuotedText("a\"b\\c\r\n"), "\"a\\\"b\\\\c\\r\\n\"");
    const std::string texts[] = {"",
                                 "Vale \"A\"",
                                 "C:\\pasta\\",
                                 "linha 1\r\nlinha 2",
                                 "não # comentário",
                                 "\\n is no line break"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The script has no final newline, so a last line without one must still be read.
        const std::vector<Step> steps = ParseScript("expect text lblX " + QuotedText(text));
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].text, text);
    }
}

}  // namespace
}  // namespace virno::host
