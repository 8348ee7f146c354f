#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Automation scripts of virno-host: the text of a script turned into steps. Nothing here
// touches a window; the runner (script_runner.h) acts the steps out.
namespace virno::host {

enum class StepKind {
    Open,           // open modal | open modeless
    Click,          // click NAME [BUTTON]
    ClickTitle,     // click title GRID "COLUMN"
    DblClick,       // dblclick NAME
    Key,            // key KEY...
    Focus,          // focus NAME
    Type,           // type NAME "text"
    Choose,         // choose NAME "caption"
    Row,            // row NAME N
    ExpectWindow,   // expect window CLASS
    ExpectMessage,  // expect message "text" [press BUTTON]
    ExpectText,     // expect text NAME "text"
    ExpectState,    // expect enabled|disabled|readonly|editable|visible|hidden|focused NAME
    ExpectRows,     // expect rows NAME N
    ExpectCell,     // expect cell NAME ROW COLUMN "text"
    ExpectSql,      // expect sql "statement" "text"
    ExpectSave,     // expect save "file"
    ExpectFile,     // expect file "file"
    ExpectPicture,  // expect picture "file"
    Sql,            // sql "statement"
    Screenshot,     // screenshot FILE
    Close,          // close
};

enum class ControlState { Enabled, Disabled, ReadOnly, Editable, Visible, Hidden, Focused };

// One key of a `key` step: a named key with its modifiers, or a text typed key by key.
struct KeyStroke {
    int key = 0;        // a Qt::Key; 0 for a text
    int modifiers = 0;  // Qt::KeyboardModifiers
    std::string text;   // typed when key is 0
};

struct Step {
    StepKind kind = StepKind::Close;
    int line = 0;
    std::string source;  // the line as written, without its comment and outer blanks
    bool modal = true;   // open
    std::string name;    // component name, or the window class of `expect window`
    std::string text;    // typed text, caption, expected text, statement, file, the button
                         // of a navigator that `click` presses, or the column's title
    std::string result;  // the expected value of `expect sql`
    int row = 0;         // row, expect cell (from 1); expect rows (the count)
    int column = 0;      // expect cell (from 1)
    ControlState state = ControlState::Enabled;
    int button = 0;  // the modal result to press on a message; 0: its only button
    std::vector<KeyStroke> keys;
};

// A line that is not a step: its number and what is wrong with it.
class ScriptError : public std::runtime_error {
  public:
    ScriptError(int line, const std::string& message);
    int line() const { return line_; }
    // What is wrong, without the line number.
    const std::string& message() const { return message_; }

  private:
    int line_;
    std::string message_;
};

// The steps of a script in order. Throws ScriptError for the first bad line.
std::vector<Step> ParseScript(std::string_view text);

// The name of a message-box button as scripts write it ("Yes", "OK"), from its modal result.
std::string ButtonName(int modalResult);

// Returns `text` as a script writes a text: in double quotes, with a double quote, a backslash,
// a line feed and a carriage return escaped. ParseScript reads it back as `text`.
std::string QuotedText(const std::string& text);

}  // namespace virno::host
