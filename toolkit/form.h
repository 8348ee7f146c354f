#pragma once

#include <QEventLoop>
#include <QKeyEvent>
#include <functional>

#include "toolkit/application.h"
#include "toolkit/component.h"

// The window toolkit's windows: TForm, with its show and modal show, its close actions and the
// handlers that derived windows replace, and the toolkit's key codes. Every window of the module
// and of the framework derives from it.

namespace virno::toolkit {

enum class TCloseAction { None, Hide, Free };
enum class TBorderStyle { Single, Sizeable, None };
enum class TPosition { Designed, ScreenCenter };

// Keys as the toolkit numbers them (virtual-key codes).
namespace keys {
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kTab = 9;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kInsert = 45;
inline constexpr int kDelete = 46;
inline constexpr int kF3 = 114;
}  // namespace keys

// The toolkit's virtual-key code of a Qt key, and the shift state of a key event.
int VirtualKey(int qtKey);
ShiftState ShiftOf(const QKeyEvent& event);

// A top-level window: its settings, show and modal show, close actions, and the handlers that
// derived windows replace (virtual functions of the same names). The handlers run through
// `OnShow` and its siblings, which a window may suspend and put back.
class TForm : public TControl {
  public:
    TForm(TComponent* owner, std::string name);
    ~TForm() override;
    std::string ClassName() const override { return "TForm"; }

    // Runs the create handler; call once the window's components exist (Create<T> does).
    void AfterConstruction();
    // Runs the destroy handler; Free() calls it before the window goes.
    void BeforeDestruction();

    void SetCaption(const std::string& caption) override;
    void SetBorderStyle(TBorderStyle style);
    void SetBorderIcons(bool systemMenu, bool minimize, bool maximize);
    void SetClientSize(int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    QRect ClientRect() const;
    void SetPosition(TPosition position);
    void SetDesignedPosition(int left, int top);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool preview) { keyPreview_ = preview; }
    TControl* ActiveControl() const;
    void SetActiveControl(TControl* control);

    void Show();
    int ShowModal();
    void Close();
    void Hide();
    // Frees the window once control is back in the message loop.
    void Release();
    void BringToFront();
    bool Showing() const;
    // True while the show handler runs, before the window is on screen: a control focused then
    // becomes the active control, which gets the focus as the window appears.
    bool BeingShown() const { return beingShown_; }
    bool Modal() const { return loop_ != nullptr || inModal_; }

    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    // The window whose Qt widget this is; null for any other widget.
    static TForm* FromWidget(QWidget* widget);
    // The module's window that is active now, if any.
    static TForm* Active();

    // Moves the focus to the next control in tab order, as the Tab key does.
    void SelectNext();
    // Recomputes the focus chain from the controls' tab orders.
    void TabOrderChanged();

    using Handler = std::function<void(TComponent* sender)>;
    using CloseHandler = std::function<void(TComponent* sender, TCloseAction& action)>;
    using KeyPressHandler = std::function<void(TComponent* sender, char& key)>;
    using KeyDownHandler = std::function<void(TComponent* sender, int& key, ShiftState shift)>;
    Handler OnCreate, OnShow, OnActivate, OnDestroy;
    CloseHandler OnClose;
    KeyPressHandler OnKeyPress;
    KeyDownHandler OnKeyDown;

  protected:
    virtual void FormCreate(TComponent*) {}
    virtual void FormShow(TComponent*) {}
    virtual void FormActivate(TComponent*) {}
    virtual void FormClose(TComponent*, TCloseAction&) {}
    virtual void FormDestroy(TComponent*) {}
    virtual void FormKeyPress(TComponent*, char&) {}
    virtual void FormKeyDown(TComponent*, int&, ShiftState) {}

  private:
    friend class FormWindow;
    friend class KeyRouter;
    void RunShowHandler();
    void Activated();
    bool CloseRequested();  // true when the window may go
    // A key for the window's key handlers; true when they swallowed it.
    bool KeyEvent(int key, char character, ShiftState shift);
    void EndModal();

    bool keyPreview_ = false;
    TPosition position_ = TPosition::Designed;
    int modalResult_ = mrNone;
    QEventLoop* loop_ = nullptr;
    bool inModal_ = false;
    bool closing_ = false;
    bool beingShown_ = false;
    TControl* activeControl_ = nullptr;
    QObject* keyFilter_ = nullptr;
};

// Makes a window and runs its create handler, as loading a window does.
template <typename T, typename... Args>
T* Create(Args&&... args) {
    T* form = new T(std::forward<Args>(args)...);
    form->AfterConstruction();
    return form;
}

}  // namespace virno::toolkit
