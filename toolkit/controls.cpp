/*
 * Builds the toolkit's concrete controls (panels, bevels, tool bars, buttons, labels, images,
 * edits, memos, combo, check and radio boxes, group boxes) on Qt widgets, and converts edit masks
 * to Qt's form. Each constructor creates its widget as a child of the parent control's widget,
 * wires Qt signals or event filters to the control's On* handlers, and shows the widget. Every
 * handler runs through Application::Dispatch, so an exception from a handler goes to the
 * application's handler and never into Qt. The helper filter objects take the widget as their
 * QObject parent and are deleted with it.
 */
#include "toolkit/controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace virno::toolkit {

namespace {

// A null parent gives a top-level widget.
QWidget* parentWidget(TControl* parent) {
    return parent ? parent->Widget() : nullptr;
}

class BevelWidget : public QWidget {
  public:
    BevelWidget(QWidget* parent, TBevel::Shape shape) : QWidget(parent), shape_(shape) {}

  protected:
    // The two lines sit on the last two rows, or the first two, with the shadow one outside: at
    // height 10, BottomLine draws rows 8 (shadow) and 9 (light). Box shrinks the rect by one pixel
    // so that its right and bottom edges stay inside the widget.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor shadow(0x80, 0x80, 0x80), light(Qt::white);
        switch (shape_) {
            case TBevel::Shape::BottomLine:
                painter.setPen(shadow);
                painter.drawLine(0, height() - 2, width(), height() - 2);
                painter.setPen(light);
                painter.drawLine(0, height() - 1, width(), height() - 1);
                break;
            case TBevel::Shape::TopLine:
                painter.setPen(shadow);
                painter.drawLine(0, 0, width(), 0);
                painter.setPen(light);
                painter.drawLine(0, 1, width(), 1);
                break;
            case TBevel::Shape::Box:
                painter.setPen(shadow);
                painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

  private:
    TBevel::Shape shape_;
};

// Line edits and memos report leaving the field, which data-bound controls rely on.
class FocusWatcher : public QObject {
  public:
    // Either callback may be empty (a memo passes no enter callback).
    FocusWatcher(QWidget* widget, std::function<void()> onExit, std::function<void()> onEnter)
        : QObject(widget), onExit_(std::move(onExit)), onEnter_(std::move(onEnter)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && onExit_) onExit_();
        if (event->type() == QEvent::FocusIn && onEnter_) onEnter_();
        // Returns false so that focus events still reach the widget.
        return false;
    }

  private:
    std::function<void()> onExit_, onEnter_;
};

// Hands the keys pressed in a line edit to its key-down handler first. A key that the handler
// sets to 0, or whose handler failed, goes no further.
class KeyDownWatcher : public QObject {
  public:
    KeyDownWatcher(TEdit* edit, QWidget* widget) : QObject(widget), edit_(edit) {
        widget->installEventFilter(this);
    }

  protected:
    // Returning true swallows the key. With no key-down handler, every key passes through.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !edit_->OnKeyDown) return false;
        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        int key = VirtualKey(keyEvent.key());
        bool handled = false;
        Application::Instance().Dispatch(edit_, [&] {
            edit_->OnKeyDown(edit_, key, ShiftOf(keyEvent));
            handled = true;
        });
        // A key is swallowed when the handler threw (handled stays false, because Dispatch catches
        // the exception) or when the key reads 0 afterwards, and that includes a key whose virtual
        // code was already 0.
        return !handled || key == 0;
    }

  private:
    TEdit* edit_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

TPanel::TPanel(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(parentWidget(parent))) {
    // The frame relays its resizes to this control for the aligned children.
    auto* frame = static_cast<QFrame*>(Widget());
    frame->setFrameShape(QFrame::NoFrame);
    // Without this relay, the panel's aligned children would not follow the panel's size. The
    // relay is a child of the widget and goes with it.
    struct Relay : QObject {
        TPanel* panel;
        explicit Relay(TPanel* p) : QObject(p->Widget()), panel(p) {
            p->Widget()->installEventFilter(this);
        }
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize) panel->Realign();
            return false;
        }
    };
    new Relay(this);
    SetColor(colors::kBtnFace);
    // Shown explicitly, since a child widget added to an already visible parent stays hidden until
    // shown.
    Widget()->show();
}

void TPanel::SetCaption(const std::string& caption) {
    // A QFrame draws no text, so the caption is only stored.
    TControl::SetCaption(caption);
}

void TPanel::SetBevel(bool raised) {
    auto* frame = static_cast<QFrame*>(Widget());
    frame->setFrameShape(raised ? QFrame::Panel : QFrame::NoFrame);
    // The shadow is set either way, but it shows only with the Panel shape.
    frame->setFrameShadow(QFrame::Raised);
}

TBevel::TBevel(TComponent* owner, TControl* parent, std::string name, Shape shape)
    : TControl(owner, parent, std::move(name), new BevelWidget(parentWidget(parent), shape)) {
    Widget()->show();
}

TToolBar::TToolBar(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(parentWidget(parent))) {
    // Tool bar children without alignment are laid out left to right on each realign.
    SetFlowsChildren(true);
    SetColor(colors::kWhite);
    Widget()->show();
}

void TToolBar::SetButtonSize(int width, int height) {
    buttonWidth_ = width;
    buttonHeight_ = height;
}

TSpeedButton::TSpeedButton(TComponent* owner, TControl* parent, std::string name,
                           const std::string& caption)
    : TControl(owner, parent, std::move(name), new QToolButton(parentWidget(parent))) {
    auto* button = static_cast<QToolButton*>(Widget());
    button->setAutoRaise(true);
    // Clicking the button leaves keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A Qt click goes through Dispatch to Click. Calling Click directly runs OnClick without
    // Dispatch.
    QObject::connect(button, &QToolButton::clicked, button,
                     [this] { Application::Instance().Dispatch(this, [this] { Click(); }); });
    SetCaption(caption);
    button->show();
}

void TSpeedButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QToolButton*>(Widget())->setText(qs(caption));
}

void TSpeedButton::SetPicture(const QPixmap& picture) {
    auto* button = static_cast<QToolButton*>(Widget());
    button->setIcon(QIcon(picture));
    button->setIconSize(picture.size());
    // The style is chosen when the picture is set: icon only when there is no caption, otherwise
    // text under the icon. A caption set later does not change the style.
    button->setToolButtonStyle(Caption().empty() ? Qt::ToolButtonIconOnly
                                                 : Qt::ToolButtonTextUnderIcon);
}

void TSpeedButton::Click() {
    if (OnClick) OnClick(this);
}

TLabel::TLabel(TComponent* owner, TControl* parent, std::string name, const std::string& caption)
    : TControl(owner, parent, std::move(name), new QLabel(parentWidget(parent))) {
    // A QLabel takes no focus by default, so SetTabStop(false) leaves NoFocus, and the next line
    // makes sure of it.
    SetTabStop(false);
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetCaption(caption);
    Widget()->show();
}

void TLabel::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    auto* label = static_cast<QLabel*>(Widget());
    label->setText(qs(caption));
    // The label is resized to its text first, so that KeepRightEdge can then move it by the new
    // width.
    label->adjustSize();
    KeepRightEdge();
}

void TLabel::SetRightEdge(int right) {
    rightEdge_ = right;
    KeepRightEdge();
}

void TLabel::KeepRightEdge() {
    if (!rightEdge_) return;
    QWidget* label = Widget();
    // Keeps the right edge fixed as the text changes: with a right edge of 200 and a new width of
    // 60, the label moves to x 140.
    label->move(*rightEdge_ - label->width(), label->y());
}

void TLabel::SetFocusControl(TControl* control) {
    // The buddy gets focus through the label's mnemonic, and a null control clears it.
    static_cast<QLabel*>(Widget())->setBuddy(control ? control->Widget() : nullptr);
}

void TLabel::SetAlignment(Qt::Alignment alignment) {
    static_cast<QLabel*>(Widget())->setAlignment(alignment);
}

void TLabel::SetAutoSize(bool autoSize) {
    // Only true has an effect, sizing the label once to its current text. False leaves the size as
    // it is.
    if (autoSize) static_cast<QLabel*>(Widget())->adjustSize();
}

TImage::TImage(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QLabel(parentWidget(parent))) {
    Widget()->setFocusPolicy(Qt::NoFocus);
    Widget()->show();
}

void TImage::SetPicture(const QPixmap& picture, bool stretch) {
    picture_ = picture;
    auto* label = static_cast<QLabel*>(Widget());
    // With stretch, the pixmap is scaled to the label's size, and without it the pixmap is drawn
    // at its own size. The picture is also kept in picture_.
    label->setScaledContents(stretch);
    label->setPixmap(picture);
}

// ---------------------------------------------------------------------------------------------

TEdit::TEdit(TComponent* owner, TControl* parent, std::string name)
    : TEdit(owner, parent, std::move(name), new QLineEdit(parentWidget(parent))) {}

TEdit::TEdit(TComponent* owner, TControl* parent, std::string name, QLineEdit* widget)
    : TControl(owner, parent, std::move(name), widget) {
    // Installs the plain typing relay (no case change), which SetCharCase later replaces.
    ConnectTextEdited(false);
    new FocusWatcher(
        widget,
        [this] {
            if (OnExit) Application::Instance().Dispatch(this, [this] { OnExit(this); });
        },
        [this] {
            if (OnEnter) Application::Instance().Dispatch(this, [this] { OnEnter(this); });
        });
    new KeyDownWatcher(this, widget);
    SetColor(colors::kWindow);
    widget->show();
}

// What typing does: letters raised first when `upper`, then OnChange with the text as shown.
void TEdit::ConnectTextEdited(bool upper) {
    QLineEdit* edit = LineEdit();
    // Removes every textEdited connection made in this method (each uses the edit as its context),
    // so connecting again replaces them instead of adding to them.
    QObject::disconnect(edit, &QLineEdit::textEdited, edit, nullptr);
    if (upper) {
        // Qt calls direct connections in the order they were made, so the text is raised before
        // OnChange sees it. setText does not emit textEdited, so this does not recurse.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const int at = edit->cursorPosition();
            edit->setText(text.toUpper());
            // setText moves the cursor to the end, so its old position is put back.
            edit->setCursorPosition(at);
        });
    }
    QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
        // textEdited fires only on user edits, so SetText never runs OnChange.
        if (OnChange) Application::Instance().Dispatch(this, [this] { OnChange(this); });
    });
}

std::string TEdit::Text() const {
    return ss(LineEdit()->text());
}
void TEdit::SetText(const std::string& text) {
    LineEdit()->setText(qs(text));
}
bool TEdit::ReadOnly() const {
    return LineEdit()->isReadOnly();
}
void TEdit::SetReadOnly(bool readOnly) {
    LineEdit()->setReadOnly(readOnly);
}
void TEdit::SetMaxLength(int length) {
    // Zero or a negative value means no limit, given as 32767, QLineEdit's default maximum.
    LineEdit()->setMaxLength(length > 0 ? length : 32767);
}
void TEdit::SelectAll() {
    LineEdit()->selectAll();
}

void TEdit::SetCharCase(bool upper) {
    ConnectTextEdited(upper);
}

TMaskEdit::TMaskEdit(TComponent* owner, TControl* parent, std::string name)
    : TEdit(owner, parent, std::move(name)) {}

void TMaskEdit::SetEditMask(const std::string& mask) {
    mask_ = mask;
    // The toolkit form of the mask is kept, and the widget gets the converted Qt form.
    LineEdit()->setInputMask(qs(QtInputMask(mask)));
}

TMemo::TMemo(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QPlainTextEdit(parentWidget(parent))) {
    // Tab moves focus out of the memo instead of inserting a tab character.
    TextEdit()->setTabChangesFocus(true);
    new FocusWatcher(
        TextEdit(),
        [this] {
            if (OnExit) Application::Instance().Dispatch(this, [this] { OnExit(this); });
        },
        nullptr);
    SetColor(colors::kWindow);
    Widget()->show();
}

std::string TMemo::Text() const {
    return ss(TextEdit()->toPlainText());
}
void TMemo::SetText(const std::string& text) {
    TextEdit()->setPlainText(qs(text));
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> lines;
    for (QTextBlock b = TextEdit()->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(ss(b.text()));
    // An empty document still holds one empty block, so it reads as no lines, and a memo holding
    // one empty line reads the same. Text "a\nb" gives two lines.
    if (lines.size() == 1 && lines[0].empty()) lines.clear();
    return lines;
}

bool TMemo::ReadOnly() const {
    return TextEdit()->isReadOnly();
}
void TMemo::SetReadOnly(bool readOnly) {
    TextEdit()->setReadOnly(readOnly);
}
void TMemo::SetBorder(bool border) {
    TextEdit()->setFrameShape(border ? QFrame::StyledPanel : QFrame::NoFrame);
}

TComboBox::TComboBox(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QComboBox(parentWidget(parent))) {
    auto* combo = static_cast<QComboBox*>(Widget());
    // Not editable, so Text is always an item's text or empty.
    combo->setEditable(false);
    // activated fires only when the user picks an item, so SetItemIndex does not run OnChange.
    QObject::connect(combo, &QComboBox::activated, combo, [this] {
        if (OnChange) Application::Instance().Dispatch(this, [this] { OnChange(this); });
    });
    combo->show();
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    auto* combo = static_cast<QComboBox*>(Widget());
    combo->clear();
    for (const auto& item : items)
        combo->addItem(qs(item));
    // After SetItems no item is selected, so Text is empty until one is chosen.
    combo->setCurrentIndex(-1);
}

std::vector<std::string> TComboBox::Items() const {
    auto* combo = static_cast<QComboBox*>(Widget());
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(ss(combo->itemText(i)));
    return items;
}

void TComboBox::AddItem(const std::string& item) {
    static_cast<QComboBox*>(Widget())->addItem(qs(item));
}
void TComboBox::DeleteItem(int index) {
    static_cast<QComboBox*>(Widget())->removeItem(index);
}
int TComboBox::ItemIndex() const {
    return static_cast<QComboBox*>(Widget())->currentIndex();
}
void TComboBox::SetItemIndex(int index) {
    static_cast<QComboBox*>(Widget())->setCurrentIndex(index);
}
std::string TComboBox::Text() const {
    return ss(static_cast<QComboBox*>(Widget())->currentText());
}

TCheckBox::TCheckBox(TComponent* owner, TControl* parent, std::string name,
                     const std::string& caption)
    : TControl(owner, parent, std::move(name), new QCheckBox(parentWidget(parent))) {
    auto* box = static_cast<QCheckBox*>(Widget());
    // clicked is not emitted by setChecked, so SetChecked runs no OnClick. The same holds for
    // radio buttons.
    QObject::connect(box, &QCheckBox::clicked, box, [this] {
        if (OnClick) Application::Instance().Dispatch(this, [this] { OnClick(this); });
    });
    SetCaption(caption);
    box->show();
}

void TCheckBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QCheckBox*>(Widget())->setText(qs(caption));
}

bool TCheckBox::Checked() const {
    return static_cast<QCheckBox*>(Widget())->isChecked();
}
void TCheckBox::SetChecked(bool checked) {
    static_cast<QCheckBox*>(Widget())->setChecked(checked);
}

TRadioButton::TRadioButton(TComponent* owner, TControl* parent, std::string name,
                           const std::string& caption)
    : TControl(owner, parent, std::move(name), new QRadioButton(parentWidget(parent))) {
    auto* radio = static_cast<QRadioButton*>(Widget());
    QObject::connect(radio, &QRadioButton::clicked, radio, [this] {
        if (OnClick) Application::Instance().Dispatch(this, [this] { OnClick(this); });
    });
    SetCaption(caption);
    radio->show();
}

void TRadioButton::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QRadioButton*>(Widget())->setText(qs(caption));
}

bool TRadioButton::Checked() const {
    return static_cast<QRadioButton*>(Widget())->isChecked();
}
void TRadioButton::SetChecked(bool checked) {
    static_cast<QRadioButton*>(Widget())->setChecked(checked);
}

TGroupBox::TGroupBox(TComponent* owner, TControl* parent, std::string name,
                     const std::string& caption)
    : TControl(owner, parent, std::move(name), new QGroupBox(parentWidget(parent))) {
    SetCaption(caption);
    Widget()->show();
}

void TGroupBox::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    static_cast<QGroupBox*>(Widget())->setTitle(qs(caption));
}

// ---------------------------------------------------------------------------------------------

std::string QtInputMask(const std::string& suiteMask) {
    // An empty toolkit mask gives an empty Qt mask, which removes any mask.
    if (suiteMask.empty()) return {};
    // "mask;1;_": the last field is the blank character, the one before it the literal flag.
    std::string mask = suiteMask;
    char blank = '_';
    const size_t last = mask.rfind(';');
    // The trailing fields are stripped only when the last ';' has exactly one character after it
    // and another ';' stands two before it. Otherwise the whole string is the mask, with '_' as
    // blank. The literal flag field is discarded. For example, "00/00/0000;1;_" becomes
    // "99/99/9999;_".
    if (last != std::string::npos && last + 2 == mask.size() && last > 0) {
        const size_t before = mask.rfind(';', last - 1);
        if (before != std::string::npos && last == before + 2) {
            blank = mask[last + 1];
            mask = mask.substr(0, before);
        }
    }
    std::string out;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        switch (c) {
            // In Qt, '9' is a required digit and '0' an optional one, so the toolkit's '0' and '9'
            // swap. The letters map to Qt's required and optional letter, letter-or-digit and
            // any-character codes.
            case '0':
                out += '9';
                break;
            case '9':
                out += '0';
                break;
            case 'A':
                out += 'N';
                break;
            case 'a':
                out += 'n';
                break;
            case 'L':
                out += 'A';
                break;
            case 'l':
                out += 'a';
                break;
            case 'C':
                out += 'X';
                break;
            case 'c':
                out += 'x';
                break;
            case '#':
                out += '#';
                break;
            case '>':
                out += '>';
                break;
            case '<':
                // "<>" turns case conversion off.
                if (i + 1 < mask.size() && mask[i + 1] == '>') {
                    // In Qt, '!' turns case conversion off.
                    out += '!';
                    ++i;
                } else {
                    out += '<';
                }
                break;
            case '\\':
                // An escaped character stays escaped, and a backslash at the very end is dropped.
                if (i + 1 < mask.size()) out += std::string("\\") + mask[++i];
                break;
            default:
                // A literal that Qt would read as a mask character is escaped.
                if (std::string("AaNnXx90Dd#HhBb><!{}[]").find(c) != std::string::npos) out += '\\';
                out += c;
        }
    }
    // Qt's mask form ends with ';' and the blank character.
    return out + ";" + blank;
}

}  // namespace virno::toolkit
