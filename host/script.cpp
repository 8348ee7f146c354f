/*
 * Parses the text of an automation script into Step values, one for each line that holds a step,
 * and formats button results and texts back for reports. Each line goes through tokenize (words,
 * double-quoted texts with escapes, `#` comments); takeStepWords then takes the step's name,
 * kSteps maps it to a StepKind and a parts reader, and a Reader hands that reader the remaining
 * tokens in order before checking that none are left. Any error throws ScriptError with the line's
 * number, counted from 1 over every line including blank and comment ones; parsing stops at the
 * first error.
 */
#include "host/script.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "toolkit/application.h"

namespace virno::host {

// what() carries the "line N: " prefix, while line_ and message_ keep the number and bare message
// apart.
ScriptError::ScriptError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message),
      line_(line),
      message_(message) {}

namespace {

// `quoted` tells a text from a word of the same letters: "enter" in double quotes is text to type,
// while enter bare names a key.
struct Token {
    std::string text;
    bool quoted = false;
};

std::string lower(std::string_view text) {
    // Each char goes to tolower as an unsigned char, so bytes above 127 never reach it as negative
    // values.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string trim(std::string_view text) {
    // Only blank, tab and carriage return are trimmed; the carriage return takes off the end of a
    // line written with CR LF.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// An escape in a text: the character written after the backslash, and the one it stands for.
struct Escape {
    char written;
    char meant;
};
// One table serves both directions: tokenize maps a written character to its meaning, QuotedText
// maps a meaning back to how it is written.
constexpr Escape kEscapes[] = {{'"', '"'}, {'\\', '\\'}, {'n', '\n'}, {'r', '\r'}};

// The escape whose `field` (written or meant) is `c`; null when none.
const Escape* findEscape(char Escape::*field, char c) {
    // The linear scan returns the first match; each written character and each meant character
    // occurs once in the table.
    for (const Escape& e : kEscapes) {
        if (e.*field == c) return &e;
    }
    return nullptr;
}

// Splits one line into words and quoted texts; a `#` outside a text ends the line. `code` gets
// the line without its comment.
std::vector<Token> tokenize(std::string_view line, int number, std::string& code) {
    std::vector<Token> tokens;
    size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    // `code` defaults to the whole trimmed line and is cut only at a `#` met outside a text, since
    // a `#` inside a text is consumed by the quoted loop below.
    code = trim(line);
    while (i < line.size()) {
        const char c = line[i];
        if (blank(c)) {
            ++i;
            continue;
        }
        if (c == '#') {
            code = trim(line.substr(0, i));
            break;
        }
        Token token;
        if (c == '"') {
            token.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    token.text += d;
                    continue;
                }
                // A backslash as the line's last character stops the loop with `closed` still
                // false, so it is reported as an unclosed text.
                if (i == line.size()) break;
                const char e = line[i++];
                const Escape* escape = findEscape(&Escape::written, e);
                if (!escape) {
                    throw ScriptError(number, std::string("unknown escape \"\\") + e +
                                                  "\" in a text (write \\\", \\\\, \\r or \\n)");
                }
                token.text += escape->meant;
            }
            if (!closed) throw ScriptError(number, "a text is not closed by a double quote");
            // A closing quote must be followed by a blank, a `#` or the end: "\"a\"b" fails, while
            // "\"a\"#note" is a text and a comment.
            if (i < line.size() && !blank(line[i]) && line[i] != '#') {
                throw ScriptError(number, "a blank must follow the closing double quote of a text");
            }
        } else {
            // A word ends at a blank or a `#`, so "tab#x" is the word tab followed by a comment.
            while (i < line.size() && !blank(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    throw ScriptError(number, "a double quote inside the word \"" + token.text +
                                                  "\": a text stands apart, in double quotes");
                }
                token.text += line[i++];
            }
        }
        // A pair of quotes with nothing between them still yields a token, quoted with empty text.
        tokens.push_back(std::move(token));
    }
    return tokens;
}

struct NamedKey {
    const char* name;
    int key;
};

// Several names share a key, such as esc and escape; parseKey compares against them in lower case.
constexpr NamedKey kKeys[] = {
    {"enter", Qt::Key_Return},        {"return", Qt::Key_Return}, {"tab", Qt::Key_Tab},
    {"esc", Qt::Key_Escape},          {"escape", Qt::Key_Escape}, {"ins", Qt::Key_Insert},
    {"insert", Qt::Key_Insert},       {"del", Qt::Key_Delete},    {"delete", Qt::Key_Delete},
    {"backspace", Qt::Key_Backspace}, {"space", Qt::Key_Space},   {"up", Qt::Key_Up},
    {"down", Qt::Key_Down},           {"left", Qt::Key_Left},     {"right", Qt::Key_Right},
    {"home", Qt::Key_Home},           {"end", Qt::Key_End},       {"pgup", Qt::Key_PageUp},
    {"pageup", Qt::Key_PageUp},       {"pgdn", Qt::Key_PageDown}, {"pagedown", Qt::Key_PageDown},
};

// A key as written: modifiers joined by "+" before a key name ("Ctrl+S", "Alt+F4", "Down").
KeyStroke parseKey(const std::string& word, int number) {
    KeyStroke stroke;
    std::string rest = word;
    for (;;) {
        const size_t plus = rest.find('+');
        // Splits only at a '+' with something after it: "Ctrl+Shift+Tab" takes ctrl, then shift,
        // and leaves "Tab", while in "Ctrl++" the last '+' stays as the key's name and is then
        // refused.
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        const std::string modifier = lower(rest.substr(0, plus));
        if (modifier == "ctrl") {
            stroke.modifiers |= Qt::ControlModifier;
        } else if (modifier == "alt") {
            stroke.modifiers |= Qt::AltModifier;
        } else if (modifier == "shift") {
            stroke.modifiers |= Qt::ShiftModifier;
        } else {
            throw ScriptError(number, "unknown modifier \"" + rest.substr(0, plus) + "\" in \"" +
                                          word + "\" (Ctrl, Alt or Shift)");
        }
        rest = rest.substr(plus + 1);
    }
    const std::string name = lower(rest);
    for (const NamedKey& k : kKeys) {
        if (name == k.name) {
            stroke.key = k.key;
            return stroke;
        }
    }
    // F and one or two digits: a longer number is no key, and would not fit an int.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f' &&
        std::all_of(name.begin() + 1, name.end(),
                    [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 12) {
            // Qt numbers F1 to F12 consecutively, so "F5" gives Key_F1 + 4.
            stroke.key = Qt::Key_F1 + (n - 1);
            return stroke;
        }
    }
    // A letter or digit is a key only with Ctrl or Alt; plain text is written in quotes.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])) &&
        (stroke.modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        stroke.key = std::isdigit(static_cast<unsigned char>(c)) ? Qt::Key_0 + (c - '0')
                                                                 : Qt::Key_A + (c - 'A');
        return stroke;
    }
    throw ScriptError(number, "unknown key \"" + word +
                                  "\" (Enter, Tab, Esc, Ins, Del, Backspace, Space, Up, Down, "
                                  "Left, Right, Home, End, PgUp, PgDn, F1 to F12, with Ctrl+, "
                                  "Alt+ or Shift+; text in double quotes)");
}

// Reads the words of one step in order, with errors that name what is missing.
class Reader {
  public:
    Reader(std::vector<Token> tokens, int line, std::string step)
        : tokens_(std::move(tokens)), line_(line), step_(std::move(step)) {}

    int line() const { return line_; }
    bool atEnd() const { return next_ == tokens_.size(); }

    // word refuses quoted tokens, text demands them and any accepts both, so each step states
    // which form its parts take.
    std::string word(const char* what) {
        if (atEnd()) fail("needs " + std::string(what));
        const Token& t = tokens_[next_];
        if (t.quoted) fail("needs " + std::string(what) + ", not a quoted text");
        ++next_;
        return t.text;
    }
    std::string text(const char* what) {
        if (atEnd()) fail("needs " + std::string(what) + " in double quotes");
        const Token& t = tokens_[next_];
        if (!t.quoted)
            fail("needs " + std::string(what) + " in double quotes, not \"" + t.text + "\"");
        ++next_;
        return t.text;
    }
    // A file name: a word or a quoted text.
    std::string any(const char* what) {
        if (atEnd()) fail("needs " + std::string(what));
        return tokens_[next_++].text;
    }
    // "-1" parses and then fails the least value; "+1", "1.5" and values beyond int fail parsing.
    // A row of 0 with least 1 reports that the row number must be 1 or more.
    int number(const char* what, int least) {
        const std::string w = word(what);
        int value = 0;
        const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
        if (error != std::errc() || end != w.data() + w.size()) {
            fail("needs " + std::string(what) + " as a whole number, not \"" + w + "\"");
        }
        if (value < least) {
            fail(std::string(what) + " must be " + std::to_string(least) + " or more, not " + w);
        }
        return value;
    }
    const Token* peek() const { return atEnd() ? nullptr : &tokens_[next_]; }
    void skip() { ++next_; }
    // Only the first extra token is named in the error.
    void end() {
        if (!atEnd()) {
            const Token& t = tokens_[next_];
            fail("has \"" + t.text + "\" too many (" + (t.quoted ? "a text" : "a word") +
                 " after the step's last part)");
        }
    }
    [[noreturn]] void fail(const std::string& message) const {
        // The message starts with the step's words in quotes, as in "\"expect rows\" needs a
        // grid's name".
        throw ScriptError(line_, "\"" + step_ + "\" " + message);
    }

  private:
    std::vector<Token> tokens_;
    size_t next_ = 0;
    int line_;
    std::string step_;
};

// Case-insensitive: "Enabled" and "ENABLED" both read as ControlState::Enabled.
std::optional<ControlState> stateOf(const std::string& word) {
    const std::string w = lower(word);
    if (w == "enabled") return ControlState::Enabled;
    if (w == "disabled") return ControlState::Disabled;
    if (w == "readonly") return ControlState::ReadOnly;
    if (w == "editable") return ControlState::Editable;
    if (w == "visible") return ControlState::Visible;
    if (w == "hidden") return ControlState::Hidden;
    if (w == "focused") return ControlState::Focused;
    return std::nullopt;
}

int buttonOf(const std::string& word, const Reader& reader) {
    const std::string w = lower(word);
    if (w == "ok") return toolkit::mrOk;
    if (w == "cancel") return toolkit::mrCancel;
    if (w == "yes") return toolkit::mrYes;
    if (w == "no") return toolkit::mrNo;
    // fail never returns, so an unknown button needs no return value after it.
    reader.fail("presses Yes, No, Cancel or OK, not \"" + word + "\"");
}

// How a step reads the parts that follow its words into `step`; throws ScriptError for a part
// missing or wrong.
using PartsReader = void (*)(Reader& r, Step& step);

void readComponent(Reader& r, Step& step) {
    step.name = r.word("a component name");
}

// A component, and for a data navigator the button to press ("nbInsert"); or "title", a grid and
// the title of the column whose title is clicked.
void readClick(Reader& r, Step& step) {
    readComponent(r, step);
    // Only a word, not a text, after "title" makes a column-title click: "click title Grid
    // \"Code\"" gives ClickTitle on Grid with text Code, while "click title" alone clicks a
    // component named title.
    if (lower(step.name) == "title" && !r.atEnd() && !r.peek()->quoted) {
        step.kind = StepKind::ClickTitle;
        readComponent(r, step);
        step.text = r.text("the column's title");
        return;
    }
    // The navigator's button is optional; without it `text` stays empty.
    if (!r.atEnd()) step.text = r.word("the navigator's button");
}

void readOpen(Reader& r, Step& step) {
    const std::string how = lower(r.word("modal or modeless"));
    if (how != "modal" && how != "modeless") r.fail("needs modal or modeless, not \"" + how + "\"");
    step.modal = how == "modal";
}

void readKeys(Reader& r, Step& step) {
    if (r.atEnd()) r.fail("needs at least one key or a text in double quotes");
    while (const Token* t = r.peek()) {
        // A quoted text becomes a stroke whose two numbers are zero and which carries the text;
        // every other token must parse as a key, so a step can mix texts and keys in order.
        step.keys.push_back(t->quoted ? KeyStroke{0, 0, t->text} : parseKey(t->text, r.line()));
        r.skip();
    }
}

void readTyped(Reader& r, Step& step) {
    readComponent(r, step);
    step.text = r.text("the text to type");
}

void readChoice(Reader& r, Step& step) {
    readComponent(r, step);
    step.text = r.text("the caption of the item");
}

void readRow(Reader& r, Step& step) {
    step.name = r.word("a grid's name");
    // A row number starts at 1, while readRowCount accepts 0 to expect an empty grid.
    step.row = r.number("the row number", 1);
}

void readStatement(Reader& r, Step& step) {
    step.text = r.text("the statement");
}

void readFile(Reader& r, Step& step) {
    // screenshot takes its file as a word or a text; the expect save, file and picture steps
    // accept only a text.
    step.text = r.any("a file name");
}

void readFileName(Reader& r, Step& step) {
    step.text = r.text("the file's name");
}

void readNothing(Reader&, Step&) {}

void readWindowClass(Reader& r, Step& step) {
    step.name = r.word("the window's class name");
}

// The message's text, then optionally "press BUTTON".
void readMessage(Reader& r, Step& step) {
    step.text = r.text("the message's text");
    // Without "press BUTTON" the step's button keeps its default.
    if (r.atEnd()) return;
    const std::string press = r.word("press BUTTON");
    if (lower(press) != "press") r.fail("expects \"press\" here, not \"" + press + "\"");
    step.button = buttonOf(r.word("the button to press (Yes, No, Cancel or OK)"), r);
}

void readExpectedText(Reader& r, Step& step) {
    readComponent(r, step);
    step.text = r.text("the expected text");
}

void readRowCount(Reader& r, Step& step) {
    step.name = r.word("a grid's name");
    step.row = r.number("the number of rows", 0);
}

void readCell(Reader& r, Step& step) {
    readRow(r, step);
    step.column = r.number("the column number", 1);
    step.text = r.text("the expected text");
}

void readStatementAndValue(Reader& r, Step& step) {
    readStatement(r, step);
    step.result = r.text("the expected value");
}

// A step as written: its words (lower case), its kind and how its parts read. The expectations
// of a control's state (`expect enabled`, ...) read apart, through stateOf.
struct StepSyntax {
    const char* words;
    StepKind kind;
    PartsReader read;
};

// Names are compared whole, so the order of the entries does not matter.
constexpr StepSyntax kSteps[] = {
    {"open", StepKind::Open, readOpen},
    {"click", StepKind::Click, readClick},
    {"dblclick", StepKind::DblClick, readComponent},
    {"focus", StepKind::Focus, readComponent},
    {"key", StepKind::Key, readKeys},
    {"type", StepKind::Type, readTyped},
    {"choose", StepKind::Choose, readChoice},
    {"row", StepKind::Row, readRow},
    {"sql", StepKind::Sql, readStatement},
    {"screenshot", StepKind::Screenshot, readFile},
    {"close", StepKind::Close, readNothing},
    {"expect window", StepKind::ExpectWindow, readWindowClass},
    {"expect message", StepKind::ExpectMessage, readMessage},
    {"expect text", StepKind::ExpectText, readExpectedText},
    {"expect rows", StepKind::ExpectRows, readRowCount},
    {"expect cell", StepKind::ExpectCell, readCell},
    {"expect sql", StepKind::ExpectSql, readStatementAndValue},
    {"expect save", StepKind::ExpectSave, readFileName},
    {"expect file", StepKind::ExpectFile, readFileName},
    {"expect picture", StepKind::ExpectPicture, readFileName},
};

const StepSyntax* syntaxOf(const std::string& words) {
    for (const StepSyntax& syntax : kSteps) {
        if (words == syntax.words) return &syntax;
    }
    return nullptr;
}

// Takes the words that name the step off the front of `tokens`, in lower case: one word, or
// two after "expect" ("expect text").
std::string takeStepWords(std::vector<Token>& tokens, int number) {
    // The caller passes only non-empty token lists, so front() always exists.
    if (tokens.front().quoted) {
        throw ScriptError(number, "a step starts with its name, not with a text");
    }
    std::string words = lower(tokens.front().text);
    tokens.erase(tokens.begin());
    // Only "expect" takes a second word; every other step is named by one.
    if (words != "expect") return words;
    if (tokens.empty() || tokens.front().quoted) {
        throw ScriptError(
            number,
            "\"expect\" needs what to expect: window, message, text, "
            "rows, cell, sql, save, file, picture, or a state (enabled, disabled, readonly, "
            "editable, visible, hidden, focused)");
    }
    words += ' ';
    words += lower(tokens.front().text);
    tokens.erase(tokens.begin());
    return words;
}

// Reads one line of a script (not empty, its comment taken off) into a step.
Step parseLine(std::vector<Token> tokens, int number) {
    // Kept as written for the unknown-step error, since `words` is lower-cased and may hold two
    // words.
    const std::string written = tokens.front().text;
    const std::string words = takeStepWords(tokens, number);
    Reader r(std::move(tokens), number, words);
    Step step;
    step.line = number;
    if (const StepSyntax* syntax = syntaxOf(words)) {
        step.kind = syntax->kind;
        syntax->read(r, step);
    } else if (words.starts_with("expect ") && stateOf(words.substr(7))) {
        step.kind = StepKind::ExpectState;
        step.state = *stateOf(words.substr(7));
        readComponent(r, step);
    } else if (words.starts_with("expect ")) {
        throw ScriptError(
            number, "unknown expectation \"" + words +
                        "\" (window, message, text, rows, cell, sql, save, file, picture, enabled, "
                        "disabled, readonly, editable, visible, hidden, focused)");
    } else {
        throw ScriptError(number, "unknown step \"" + written +
                                      "\" (open, click, dblclick, key, focus, type, choose, row, "
                                      "expect, sql, screenshot, close)");
    }
    // Each step passes this check after its reader, so trailing tokens are refused whatever the
    // kind.
    r.end();
    return step;
}

}  // namespace

std::vector<Step> ParseScript(std::string_view text) {
    std::vector<Step> steps;
    int number = 0;
    size_t start = 0;
    // `<=` makes the part after the last newline a line too: a text without a final newline keeps
    // its last step, and empty text gives one empty line and no steps.
    while (start <= text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) stop = text.size();
        const std::string_view line = text.substr(start, stop - start);
        ++number;
        std::string code;
        std::vector<Token> tokens = tokenize(line, number, code);
        if (!tokens.empty()) {
            Step step = parseLine(std::move(tokens), number);
            // `source` holds the step's line trimmed and without its comment, as tokenize left it.
            step.source = std::move(code);
            steps.push_back(std::move(step));
        }
        start = stop + 1;
    }
    return steps;
}

std::string ButtonName(int modalResult) {
    switch (modalResult) {
        case toolkit::mrOk:
            return "OK";
        case toolkit::mrCancel:
            return "Cancel";
        case toolkit::mrYes:
            return "Yes";
        case toolkit::mrNo:
            return "No";
        case toolkit::mrAbort:
            return "Abort";
        default:
            // A result outside the named ones prints its number, such as "button 7".
            return "button " + std::to_string(modalResult);
    }
}

// Does the reverse of tokenize's escapes: a newline becomes \n and a double quote \" inside the
// quotes; any other character, a tab included, is copied as is.
std::string QuotedText(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (const Escape* escape = findEscape(&Escape::meant, c)) {
            out += '\\';
            out += escape->written;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace virno::host
