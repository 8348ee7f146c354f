#include "toolkit/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <map>

#include "engine/cleanup.h"

namespace virno::toolkit {

int VirtualKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return keys::kEnter;
        case Qt::Key_Escape:
            return keys::kEscape;
        case Qt::Key_Tab:
            return keys::kTab;
        case Qt::Key_Insert:
            return keys::kInsert;
        case Qt::Key_Delete:
            return keys::kDelete;
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_PageUp:
            return keys::kPageUp;
        case Qt::Key_PageDown:
            return keys::kPageDown;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        default:
            break;
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return 112 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)) {
        return qtKey;
    }
    return qtKey & 0xFFFF;
}

ShiftState ShiftOf(const QKeyEvent& event) {
    return {(event.modifiers() & Qt::ShiftModifier) != 0,
            (event.modifiers() & Qt::ControlModifier) != 0,
            (event.modifiers() & Qt::AltModifier) != 0};
}

namespace {

// The character a key types, as the key-press handler sees it; 0 for none.
char characterOf(const QKeyEvent& event) {
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) return '\r';
    if (event.key() == Qt::Key_Escape) return '\x1b';
    const QString text = event.text();
    if (text.size() == 1 && text[0].unicode() < 0x80) return static_cast<char>(text[0].unicode());
    return 0;
}

// A button that had the mouse over it when its window lost the mouse to another window (a click
// that opened or closed a window) keeps drawing itself hovered until the mouse comes back: drops
// that state from every button the mouse is not over.
void ForgetStaleHover(QWidget* window) {
    const QPoint mouse = QCursor::pos();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->testAttribute(Qt::WA_UnderMouse)) continue;
        if (button->rect().contains(button->mapFromGlobal(mouse))) continue;
        button->setAttribute(Qt::WA_UnderMouse, false);
        button->update();
    }
}

}  // namespace

// The Qt window of a form: passes close, activation, keys and resizing to it.
class FormWindow : public QWidget {
  public:
    FormWindow() : QWidget(nullptr) {}
    TForm* form = nullptr;
    bool NextChild() { return focusNextChild(); }

  protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        if (form->closing_) return;
        Application::Instance().Dispatch(form, [this] { form->Close(); });
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::ActivationChange) return;
        ForgetStaleHover(this);
        if (isActiveWindow()) form->Activated();
    }
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        ForgetStaleHover(this);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        form->Realign();
    }
};

// Hands each key pressed in a window to the window's key handlers once, before the key's
// receiver sees it: with key preview every key, without it only the keys that the window itself
// receives. Qt offers a key that a control leaves alone to the control's parents in turn, through
// the application's event filters each time; those later offers are the same key on its way up
// and are let through untouched.
class KeyRouter : public QObject {
  public:
    explicit KeyRouter(TForm* form) : QObject(form->Widget()), form_(form) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool FirstOffer(const QKeyEvent& key, QWidget* widget);
    void Forget(const QEvent* event);

    // Keys on their way up, by the address of their event. The event lives while its key
    // travels, so no other event has that address meanwhile (a key that opens a modal window
    // travels on after it); an event of any other kind there means the journey is over.
    struct Travelling {
        const QEvent* event;
        int key;
        QPointer<QWidget> receiver;
    };
    static constexpr size_t kMaxTravelling = 8;
    std::vector<Travelling> travelling_;
    TForm* form_;
};

bool KeyRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        Forget(event);
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != form_->Widget()) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (!FirstOffer(key, widget)) return false;
    if (!form_->KeyPreview() && widget != form_->Widget()) return false;
    return form_->KeyEvent(VirtualKey(key.key()), characterOf(key), ShiftOf(key));
}

bool KeyRouter::FirstOffer(const QKeyEvent& key, QWidget* widget) {
    const auto known = std::find_if(travelling_.begin(), travelling_.end(),
                                    [&](const Travelling& t) { return t.event == &key; });
    if (known != travelling_.end()) {
        if (known->key == key.key() && known->receiver && widget->isAncestorOf(known->receiver))
            return false;
        travelling_.erase(known);
    }
    if (travelling_.size() == kMaxTravelling) travelling_.erase(travelling_.begin());
    travelling_.push_back({&key, key.key(), widget});
    return true;
}

void KeyRouter::Forget(const QEvent* event) {
    if (travelling_.empty()) return;
    std::erase_if(travelling_, [event](const Travelling& t) { return t.event == event; });
}

// ---------------------------------------------------------------------------------------------

TForm::TForm(TComponent* owner, std::string name)
    : TControl(owner, nullptr, std::move(name), new FormWindow()) {
    auto* window = static_cast<FormWindow*>(Widget());
    window->form = this;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    OnCreate = [this](TComponent* s) { FormCreate(s); };
    OnShow = [this](TComponent* s) { FormShow(s); };
    OnActivate = [this](TComponent* s) { FormActivate(s); };
    OnDestroy = [this](TComponent* s) { FormDestroy(s); };
    OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
    OnKeyPress = [this](TComponent* s, char& k) { FormKeyPress(s, k); };
    OnKeyDown = [this](TComponent* s, int& k, ShiftState st) { FormKeyDown(s, k, st); };
    auto* router = new KeyRouter(this);
    keyFilter_ = router;
    QApplication::instance()->installEventFilter(router);
}

TForm::~TForm() {
    if (loop_) loop_->quit();
    if (keyFilter_) QApplication::instance()->removeEventFilter(keyFilter_);
    // The style keeps pictures of what it drew, keyed by each control's own palette: a window's
    // coloured controls leave pictures that nothing draws again once it is gone, and the cache
    // would hold them up to its limit (some megabytes). Whatever still shows draws its own anew.
    QPixmapCache::clear();
}

void TForm::AfterConstruction() {
    if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
    if (OnDestroy) Application::Instance().Dispatch(this, [this] { OnDestroy(this); });
}

void TForm::SetCaption(const std::string& caption) {
    TControl::SetCaption(caption);
    Widget()->setWindowTitle(qs(caption));
}

void TForm::SetBorderStyle(TBorderStyle style) {
    QWidget* w = Widget();
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, style == TBorderStyle::None);
    w->setWindowFlags(flags);
    if (style == TBorderStyle::Single)
        w->setFixedSize(w->size());
    else
        w->setMinimumSize(0, 0), w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TForm::SetBorderIcons(bool systemMenu, bool minimize, bool maximize) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (Widget()->windowFlags() & Qt::FramelessWindowHint) flags |= Qt::FramelessWindowHint;
    if (systemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (minimize) flags |= Qt::WindowMinimizeButtonHint;
    if (maximize) flags |= Qt::WindowMaximizeButtonHint;
    Widget()->setWindowFlags(flags);
}

void TForm::SetClientSize(int width, int height) {
    QWidget* w = Widget();
    const bool fixed = w->minimumSize() == w->maximumSize();
    if (fixed)
        w->setFixedSize(width, height);
    else
        w->resize(width, height);
    Realign();
}

int TForm::ClientWidth() const {
    return Widget()->width();
}
int TForm::ClientHeight() const {
    return Widget()->height();
}
QRect TForm::ClientRect() const {
    return QRect(0, 0, Widget()->width(), Widget()->height());
}

void TForm::SetPosition(TPosition position) {
    position_ = position;
}

void TForm::SetDesignedPosition(int left, int top) {
    position_ = TPosition::Designed;
    Widget()->move(left, top);
}

TControl* TForm::ActiveControl() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != Widget()) return activeControl_;
    std::function<TControl*(const TControl*)> find = [&](const TControl* c) -> TControl* {
        for (TControl* child : c->Controls()) {
            if (child->Widget() == focus ||
                (child->Widget() && child->Widget()->isAncestorOf(focus) &&
                 child->Controls().empty())) {
                return child;
            }
            if (TControl* inner = find(child)) return inner;
        }
        return nullptr;
    };
    TControl* found = find(this);
    return found ? found : activeControl_;
}

void TForm::SetActiveControl(TControl* control) {
    activeControl_ = control;
    if (control && Showing()) control->SetFocus();
}

bool TForm::Showing() const {
    return Widget()->isVisible();
}

namespace {

// The widgets inside a control that takes no focus itself which take the focus and are no control
// of their own (the items of a radio group), in the order they were made.
std::vector<QWidget*> InnerFocusWidgets(const TControl& control) {
    std::vector<QWidget*> inner;
    if (!control.Widget()) return inner;
    std::vector<const QWidget*> controls;
    for (const TControl* child : control.Controls())
        controls.push_back(child->Widget());
    for (QWidget* widget : control.Widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->focusPolicy() == Qt::NoFocus || widget->isWindow()) continue;
        if (std::find(controls.begin(), controls.end(), widget) == controls.end())
            inner.push_back(widget);
    }
    return inner;
}

}  // namespace

void TForm::TabOrderChanged() {
    // Depth first, each container's controls by their tab order (creation order for equal), the
    // focusable parts of a control at its own place.
    std::vector<QWidget*> chain;
    std::function<void(const TControl*)> walk = [&](const TControl* container) {
        std::vector<TControl*> children = container->Controls();
        std::stable_sort(children.begin(), children.end(),
                         [](const TControl* a, const TControl* b) {
                             const int x = a->TabOrder() < 0 ? 1 << 20 : a->TabOrder();
                             const int y = b->TabOrder() < 0 ? 1 << 20 : b->TabOrder();
                             return x < y;
                         });
        for (TControl* c : children) {
            if (c->Widget() && (c->Widget()->focusPolicy() & Qt::TabFocus)) {
                chain.push_back(c->Widget());
            } else {
                const std::vector<QWidget*> parts = InnerFocusWidgets(*c);
                chain.insert(chain.end(), parts.begin(), parts.end());
            }
            walk(c);
        }
    };
    walk(this);
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm::Show() {
    QWidget* w = Widget();
    if (position_ == TPosition::ScreenCenter) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        w->move(screen.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    TabOrderChanged();
    Realign();
    RunShowHandler();
    w->show();
    w->raise();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    if (activeControl_) activeControl_->SetFocus();
}

void TForm::RunShowHandler() {
    struct Flag {
        bool& flag;
        explicit Flag(bool& f) : flag(f) { flag = true; }
        ~Flag() { flag = false; }
    } beingShown(beingShown_);
    if (OnShow) OnShow(this);
}

void TForm::Activated() {
    if (OnActivate) Application::Instance().Dispatch(this, [this] { OnActivate(this); });
}

int TForm::ShowModal() {
    QWidget* previous = QApplication::activeWindow();
    modalResult_ = mrNone;
    inModal_ = true;
    Widget()->setWindowModality(Qt::ApplicationModal);
    engine::onFailure([this] { Show(); },
                      [this] {
                          inModal_ = false;
                          Widget()->hide();
                      });
    QApplication::processEvents();
    if (UserDriver* driver = Application::Instance().Driver()) {
        driver->ModalShown(*this);
        if (modalResult_ == mrNone && Showing()) {
            Widget()->hide();
            inModal_ = false;
            throw std::logic_error("the modal window " + Name() + " was left open by the script");
        }
    } else {
        QEventLoop loop;
        loop_ = &loop;
        while (modalResult_ == mrNone)
            loop.exec();
        loop_ = nullptr;
    }
    Widget()->hide();
    Widget()->setWindowModality(Qt::NonModal);
    inModal_ = false;
    if (previous) {
        previous->activateWindow();
        QApplication::setActiveWindow(previous);
    }
    return modalResult_;
}

void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result != mrNone && Modal()) EndModal();
}

// The modal loop ends when the close handlers let the window go.
void TForm::EndModal() {
    if (!CloseRequested()) {
        modalResult_ = mrNone;
        return;
    }
    Widget()->hide();
    if (loop_) loop_->quit();
}

bool TForm::CloseRequested() {
    TCloseAction action = TCloseAction::Hide;
    bool failed = false;
    closing_ = true;
    if (OnClose) {
        try {
            OnClose(this, action);
        } catch (const EAbort&) {
            failed = true;
        } catch (const std::exception& error) {
            failed = true;
            Application::Instance().HandleException(this, error);
        }
    }
    closing_ = false;
    if (failed || action == TCloseAction::None) return false;
    if (action == TCloseAction::Free && !Modal()) Release();
    return true;
}

void TForm::Close() {
    if (Modal()) {
        SetModalResult(mrCancel);
        return;
    }
    if (CloseRequested()) Widget()->hide();
}

void TForm::Hide() {
    Widget()->hide();
}

void TForm::Release() {
    Widget()->hide();
    Application::Instance().ReleaseLater(this);
}

void TForm::BringToFront() {
    Widget()->raise();
    Widget()->activateWindow();
}

TForm* TForm::FromWidget(QWidget* widget) {
    auto* window = dynamic_cast<FormWindow*>(widget);
    return window ? window->form : nullptr;
}

TForm* TForm::Active() {
    QWidget* active = QApplication::activeWindow();
    return active ? FromWidget(active) : nullptr;
}

void TForm::SelectNext() {
    static_cast<FormWindow*>(Widget())->NextChild();
}

bool TForm::KeyEvent(int key, char character, ShiftState shift) {
    bool swallowed = false;
    Application::Instance().Dispatch(this, [&] {
        if (OnKeyDown) {
            OnKeyDown(this, key, shift);
            if (key == 0) {
                swallowed = true;
                return;
            }
        }
        if (character && OnKeyPress) {
            OnKeyPress(this, character);
            swallowed = character == 0;
        }
    });
    return swallowed;
}

}  // namespace virno::toolkit
