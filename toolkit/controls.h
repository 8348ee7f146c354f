#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <functional>
#include <optional>

#include "toolkit/component.h"

// The window toolkit's plain controls on Qt widgets: panels, bevels, tool bars, flat buttons,
// labels, pictures, edits, memos, combo boxes, check boxes, radio buttons and group boxes. The
// framework's windows are made of them, and the data-bound controls (dbcontrols.h) build on them.

namespace virno::toolkit {

using ClickHandler = std::function<void(TComponent* sender)>;

// A plain container with a colour and an optional bevel.
class TPanel : public TControl {
  public:
    TPanel(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TPanel"; }
    void SetCaption(const std::string& caption) override;
    void SetBevel(bool raised);
};

// A line drawn along one edge of its box.
class TBevel : public TControl {
  public:
    enum class Shape { BottomLine, TopLine, Box };
    TBevel(TComponent* owner, TControl* parent, std::string name, Shape shape = Shape::BottomLine);
    std::string ClassName() const override { return "TBevel"; }
};

// The strip that carries a window's flat buttons.
class TToolBar : public TControl {
  public:
    TToolBar(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TToolBar"; }
    void SetButtonSize(int width, int height);

  private:
    int buttonWidth_ = 23;
    int buttonHeight_ = 22;
};

// A flat button: caption with an accelerator, or a picture. Click() runs the handler whether the
// button is enabled or not, as the windows rely on.
class TSpeedButton : public TControl {
  public:
    TSpeedButton(TComponent* owner, TControl* parent, std::string name,
                 const std::string& caption = {});
    std::string ClassName() const override { return "TSpeedButton"; }
    void SetCaption(const std::string& caption) override;
    void SetPicture(const QPixmap& picture);
    void Click();
    ClickHandler OnClick;
};

// A text; a focus control takes the focus through the label's accelerator.
class TLabel : public TControl {
  public:
    TLabel(TComponent* owner, TControl* parent, std::string name, const std::string& caption = {});
    std::string ClassName() const override { return "TLabel"; }
    void SetCaption(const std::string& caption) override;
    void SetFocusControl(TControl* control);
    void SetAlignment(Qt::Alignment alignment);
    void SetAutoSize(bool autoSize);
    // Keeps the label's right end at `right` (a few pixels before the control it stands before):
    // as its caption widens, in another language or a wider face, it grows to the left instead
    // of running into the control.
    void SetRightEdge(int right);

  private:
    void KeepRightEdge();
    std::optional<int> rightEdge_;
};

class TImage : public TControl {
  public:
    TImage(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TImage"; }
    void SetPicture(const QPixmap& picture, bool stretch = false);
    const QPixmap& Picture() const { return picture_; }

  private:
    QPixmap picture_;
};

// A one-line text box.
class TEdit : public TControl {
  public:
    TEdit(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TEdit"; }
    std::string Text() const;
    void SetText(const std::string& text);
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;
    void SetMaxLength(int length);
    void SetCharCase(bool upper);
    void SelectAll();
    QLineEdit* LineEdit() const { return static_cast<QLineEdit*>(Widget()); }
    std::function<void(TComponent*)> OnChange, OnExit, OnEnter;
    // Runs before the edit acts on a key; a handler that sets the key to 0 keeps it from the edit.
    std::function<void(TComponent*, int& key, ShiftState)> OnKeyDown;

  protected:
    TEdit(TComponent* owner, TControl* parent, std::string name, QLineEdit* widget);
    void ConnectTextEdited(bool upper);
};

// A text box that follows an edit mask in the suite's syntax.
class TMaskEdit : public TEdit {
  public:
    TMaskEdit(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TMaskEdit"; }
    void SetEditMask(const std::string& mask);
    const std::string& EditMask() const { return mask_; }

  private:
    std::string mask_;
};

// A multi-line text box: Enter starts a new line there.
class TMemo : public TControl {
  public:
    TMemo(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TMemo"; }
    bool IsMultiLine() const override { return true; }
    std::string Text() const;
    void SetText(const std::string& text);
    std::vector<std::string> Lines() const;
    bool ReadOnly() const override;
    void SetReadOnly(bool readOnly) override;
    void SetBorder(bool border);
    QPlainTextEdit* TextEdit() const { return static_cast<QPlainTextEdit*>(Widget()); }
    std::function<void(TComponent*)> OnExit;
};

// A drop-down list without free text.
class TComboBox : public TControl {
  public:
    TComboBox(TComponent* owner, TControl* parent, std::string name);
    std::string ClassName() const override { return "TComboBox"; }
    void SetItems(const std::vector<std::string>& items);
    std::vector<std::string> Items() const;
    void AddItem(const std::string& item);
    void DeleteItem(int index);
    int ItemIndex() const;
    void SetItemIndex(int index);
    std::string Text() const;
    std::function<void(TComponent*)> OnChange;
};

class TCheckBox : public TControl {
  public:
    TCheckBox(TComponent* owner, TControl* parent, std::string name,
              const std::string& caption = {});
    std::string ClassName() const override { return "TCheckBox"; }
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    void SetChecked(bool checked);
    ClickHandler OnClick;
};

class TRadioButton : public TControl {
  public:
    TRadioButton(TComponent* owner, TControl* parent, std::string name,
                 const std::string& caption = {});
    std::string ClassName() const override { return "TRadioButton"; }
    void SetCaption(const std::string& caption) override;
    bool Checked() const;
    void SetChecked(bool checked);
    ClickHandler OnClick;
};

class TGroupBox : public TControl {
  public:
    TGroupBox(TComponent* owner, TControl* parent, std::string name,
              const std::string& caption = {});
    std::string ClassName() const override { return "TGroupBox"; }
    void SetCaption(const std::string& caption) override;
};

// The suite's edit mask ("00.000.000/0000-00;1;_") as a Qt input mask. The syntax: 0 digit
// required, 9 digit optional, A/a letter or digit, L/l letter, C/c any character, # digit or
// sign, > and < case, \ a literal; the ";1" part keeps the literals in the text, "_" is the blank.
std::string QtInputMask(const std::string& suiteMask);

}  // namespace virno::toolkit
