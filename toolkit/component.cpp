/*
 * Keeps two trees over Qt widgets and lays out and styles the widget of each control. The owner
 * tree frees components: each registers in its owner's list and, when destroyed, frees its own
 * list and leaves its owner's. The parent tree places widgets, and Realign lays the children out
 * by alignment. Setters on TControl keep their value in a field and copy it to the widget. Because
 * the widget is held through a QPointer, Qt can delete it (with its parent widget) before the
 * control goes, so most methods check that the widget is still there.
 */
#include "toolkit/component.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <optional>

#include "engine/tokenizer.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

namespace virno::toolkit {

// Both conversions use UTF-8, the encoding the toolkit's std::string texts are taken to hold.
QString qs(const std::string& text) {
    return QString::fromStdString(text);
}
std::string ss(const QString& text) {
    return text.toStdString();
}

// ---------------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* owner, std::string name)
    : owner_(owner), name_(std::move(name)) {
    // The owner's list keeps creation order, and FindComponent and Component(index) rely on that
    // order.
    if (owner_) owner_->components_.push_back(this);
}

// The loop ends only because each owned component's destructor erases itself from this list (the
// line after it), so back() changes on every pass.
TComponent::~TComponent() {
    // Owned components go last-made first; each takes itself off this list.
    while (!components_.empty())
        delete components_.back();
    if (owner_) std::erase(owner_->components_, this);
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    // Matches on ASCII case only, among this component's own list (not the lists of its children),
    // and returns the first match in creation order.
    const std::string wanted = engine::asciiUpper(name);
    for (TComponent* c : components_) {
        if (engine::asciiUpper(c->Name()) == wanted) return c;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Colours

QColor colors::toQColor(unsigned color) {
    // A set high bit marks a system colour. Only four of them have fixed shades, and any other
    // falls back to the palette's window colour.
    if (color & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (color) {
            case kBtnFace:
                return QColor(0xF0, 0xF0, 0xF0);
            case kWindow:
                return QColor(Qt::white);
            case kWindowText:
                return QColor(Qt::black);
            case kScrollBar:
                return QColor(0xC8, 0xC8, 0xC8);
            default:
                return palette.color(QPalette::Window);
        }
    }
    // The value is laid out as 0x00BBGGRR, so red is the low byte. For example, kNavy 0x800000
    // gives red 0, green 0, blue 0x80.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* owner, TControl* parent, std::string name, QWidget* widget)
    : TComponent(owner, std::move(name)), parent_(parent), widget_(widget) {
    widget_->setObjectName(qs(Name()));
    if (parent_) parent_->RegisterChild(this);
}

TControl::~TControl() {
    // The children are detached so that a child destroyed later does not erase itself from this
    // control's freed list or realign it.
    if (parent_) std::erase(parent_->controls_, this);
    for (TControl* child : controls_)
        child->parent_ = nullptr;
    // If Qt already deleted the widget through its parent widget, the QPointer is null and this
    // deletes nothing. Deleting the widget also deletes its child widgets, which nulls the
    // children's QPointers.
    delete widget_.data();
}

void TControl::RegisterChild(TControl* child) {
    controls_.push_back(child);
}

TForm* TControl::ParentForm() const {
    const TControl* c = this;
    while (c->parent_)
        c = c->parent_;
    // Climbs to the root of the parent tree, and gives null when that root is not a window.
    return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (widget_) widget_->setGeometry(left, top, width, height);
    // An aligned control's bounds are partly overridden by the parent's realign: a Top or Bottom
    // child keeps only its height, and a Left or Right child only its width.
    if (parent_) parent_->Realign();
}

int TControl::Left() const {
    return widget_ ? widget_->x() : 0;
}
int TControl::Top() const {
    return widget_ ? widget_->y() : 0;
}
int TControl::Width() const {
    return widget_ ? widget_->width() : 0;
}
int TControl::Height() const {
    return widget_ ? widget_->height() : 0;
}

void TControl::SetAlign(TAlign align) {
    align_ = align;
    if (parent_) parent_->Realign();
}

void TControl::Realign() {
    if (!widget_) return;
    // A window lays out inside its client area, and any other control lays out inside its whole
    // widget.
    QRect room(0, 0, widget_->width(), widget_->height());
    if (auto* form = dynamic_cast<TForm*>(this)) room = form->ClientRect();
    auto visible = [](TControl* c) { return c->widget_ && c->visible_; };
    // One pass per alignment in a fixed order, each pass taking children in creation order, so
    // earlier passes take their strips first and Client gets what is left.
    for (TAlign pass : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client}) {
        for (TControl* c : controls_) {
            if (c->align_ != pass || !visible(c)) continue;
            QWidget* w = c->widget_;
            switch (pass) {
                case TAlign::Top:
                    w->setGeometry(room.left(), room.top(), room.width(), w->height());
                    room.setTop(room.top() + w->height());
                    break;
                case TAlign::Bottom:
                    // QRect::bottom() is top+height-1. In a room of 0..99 high, a 30-high child
                    // lands at y 70 and the room's bottom becomes 69.
                    w->setGeometry(room.left(), room.bottom() + 1 - w->height(), room.width(),
                                   w->height());
                    room.setBottom(room.bottom() - w->height());
                    break;
                case TAlign::Left:
                    w->setGeometry(room.left(), room.top(), w->width(), room.height());
                    room.setLeft(room.left() + w->width());
                    break;
                case TAlign::Right:
                    w->setGeometry(room.right() + 1 - w->width(), room.top(), w->width(),
                                   room.height());
                    room.setRight(room.right() - w->width());
                    break;
                default:
                    w->setGeometry(room);
            }
            // Each placed child then lays out its own children in its new size.
            c->Realign();
        }
    }
    if (flowsChildren_) FlowChildren();
}

void TControl::FlowChildren() {
    std::optional<int> next;
    for (TControl* c : controls_) {
        if (c->align_ != TAlign::None || !c->widget_) continue;
        // The start is the x of the first unaligned child, taken even when that child is hidden.
        // For example, children at x 10 with widths 30 (shown), 40 (hidden) and 50 land at 10,
        // unchanged and 40.
        if (!next) next = c->widget_->x();
        if (!c->visible_) continue;
        c->widget_->move(*next, c->widget_->y());
        *next += c->widget_->width();
    }
}

void TControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (widget_) widget_->setWindowTitle(qs(caption));
}

void TControl::SetHint(const std::string& hint) {
    hint_ = hint;
    // The hint becomes the tooltip only while ShowHint is on, and SetShowHint reapplies the stored
    // hint for that reason.
    if (widget_) widget_->setToolTip(showHint_ ? qs(hint) : QString());
}

void TControl::SetShowHint(bool show) {
    showHint_ = show;
    SetHint(hint_);
}

void TControl::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (widget_) widget_->setEnabled(enabled);
}

void TControl::SetVisible(bool visible) {
    visible_ = visible;
    // A control without a parent (a window) only records the flag here, and its widget is neither
    // shown nor hidden. Realign then skips hidden children.
    if (widget_ && parent_) widget_->setVisible(visible);
    if (parent_) parent_->Realign();
}

void TControl::SetColor(unsigned color) {
    color_ = color;
    if (!widget_) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, colors::toQColor(color));
    // Base is set as well as Window so that text-entry backgrounds take the colour too. The Window
    // role paints only with autofill turned on.
    palette.setColor(QPalette::Base, colors::toQColor(color));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
}

void TControl::SetFontColor(unsigned color) {
    fontColor_ = color;
    if (!widget_) return;
    QPalette palette = widget_->palette();
    // The disabled look stays the style's, so a disabled control shows that it is.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        for (auto group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, role, colors::toQColor(color));
    }
    widget_->setPalette(palette);
}

void TControl::SetFont(const std::string& family, int points, bool bold, bool italic) {
    if (!widget_) return;
    QFont font(qs(family), points);
    font.setBold(bold);
    font.setItalic(italic);
    widget_->setFont(font);
}

void TControl::SetTabStop(bool tabStop) {
    tabStop_ = tabStop;
    if (!widget_) return;
    if (tabStop) {
        // A policy that already includes tab focus is kept as it is, and only one that lacks it is
        // raised to StrongFocus.
        if (!(widget_->focusPolicy() & Qt::TabFocus)) widget_->setFocusPolicy(Qt::StrongFocus);
    } else {
        // Leaving the tab chain keeps the control clickable into focus, unless it never took
        // focus.
        widget_->setFocusPolicy(widget_->focusPolicy() == Qt::NoFocus ? Qt::NoFocus
                                                                      : Qt::ClickFocus);
    }
}

void TControl::SetTabOrder(int order) {
    tabOrder_ = order;
    if (TForm* form = ParentForm()) form->TabOrderChanged();
}

void TControl::SetCursor(TCursor cursor) {
    if (!widget_) return;
    switch (cursor) {
        case TCursor::HandPoint:
            widget_->setCursor(Qt::PointingHandCursor);
            break;
        case TCursor::No:
            widget_->setCursor(Qt::ForbiddenCursor);
            break;
        case TCursor::IBeam:
            widget_->setCursor(Qt::IBeamCursor);
            break;
        case TCursor::HourGlass:
        case TCursor::SQLWait:
            widget_->setCursor(Qt::WaitCursor);
            break;
        default:
            widget_->unsetCursor();
    }
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
    popupMenu_ = menu;
    if (!widget_) return;
    widget_->setContextMenuPolicy(menu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    // Every earlier handler is dropped so that setting a menu again does not stack popups. The
    // lambda reads popupMenu_ when it is called.
    QObject::disconnect(widget_, &QWidget::customContextMenuRequested, nullptr, nullptr);
    if (menu) {
        QObject::connect(widget_, &QWidget::customContextMenuRequested, widget_,
                         [this](const QPoint& at) { popupMenu_->Popup(widget_->mapToGlobal(at)); });
        menu->AttachShortcuts(widget_);
    }
}

bool TControl::Focused() const {
    return widget_ && widget_->hasFocus();
}

bool TControl::CanFocus() const {
    // Checks the stored visible and enabled flags of every ancestor, not the widgets' state. The
    // window must be showing or in the middle of being shown.
    if (!widget_ || widget_->focusPolicy() == Qt::NoFocus) return false;
    for (const TControl* c = this; c; c = c->parent_) {
        if (!c->visible_ || !c->enabled_) return false;
    }
    const TForm* form = ParentForm();
    return form && (form->Showing() || form->BeingShown());
}

void TControl::SetFocus() {
    // While its window is being shown, the control is recorded as the window's active control
    // instead of taking focus directly. A window itself falls through to focus its widget.
    if (TForm* form = ParentForm(); form && form != this && form->BeingShown()) {
        form->SetActiveControl(this);
        return;
    }
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

}  // namespace virno::toolkit
