// The Qt widgets that draw the window system's windows: the dialog as a top-level window and
// one widget per control kind, in a steel-grey look (recessed shaded boxes, diamond radio
// buttons, ticked check boxes, bold bevelled push buttons).
//
// None of them keeps state of its own: a click, a typed text, a close, move or minimise by the
// window manager becomes the window system's input call, and the widget then shows whatever
// state the window system reports back (through kavsh_qt::apply_*, qt_frontend.cpp). So a check
// box does not toggle itself and a radio button clears no sibling; the window system does.
#pragma once

#include "platform/winsys/frontend.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#include <string>

namespace kavsh_qt {

// The window system's text (bytes) as a person reads it: UTF-8 where it is valid, and each
// byte that is not part of valid UTF-8 as its Windows-1252 character (a Latin-1 name "caf\xe9"
// reads "café"). A text to show only; EditField keeps such bytes as they are.
QString readable_text(const std::string &bytes);

// A caption on a button, check box or radio button is text: '&' is a character of it, never
// the mark of a keyboard shortcut.
void set_caption(QAbstractButton *button, const QString &caption);
QString caption_of(const QAbstractButton *button);

// The steel-grey palette of the dialog and its controls.
QPalette steel_palette();

class DialogWindow : public QWidget {
public:
    explicit DialogWindow(HWND hwnd);
    HWND hwnd() const { return hwnd_; }

protected:
    // A document dropped from a file manager is taken as a second start's name.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override; // no Qt Tab navigation: keyboard.h has it
    void paintEvent(QPaintEvent *event) override;

private:
    HWND hwnd_;
    bool iconPending_ = true;
};

class ShadeBox : public QWidget {
public:
    ShadeBox(HWND hwnd, QWidget *parent);
    void setCaption(const QString &caption);
    QString caption() const { return caption_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString caption_;
};

// A push button draws its caption elided in the middle when it is too long. A button that starts
// a program says, dimmed, what it starts while it has no caption, shows what it would start in its tooltip and has a context menu (right mouse button,
// menu key) to choose another program or none.
class PushButton : public QPushButton {
public:
    PushButton(HWND hwnd, bool isDefault, QWidget *parent);
    // The caption as drawn: the whole text, or its middle elided to fit width pixels; for a
    // program button without caption its placeholder, drawn dimmed.
    QString shownCaption(int width) const;
    // What a program button without caption shows in its place ("Converter…"); else "".
    QString placeholder() const;
    // The context menu of a program button, in the interface language (null for other buttons).
    QMenu *makeToolMenu();
    bool drawnAsDefault() const { return drawnAsDefault_; }

protected:
    bool event(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override; // the menu key and Shift+F10 open the menu
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    HWND hwnd_;
    bool drawnAsDefault_;
};

// Paints button in the steel look: raised bevel (sunken while pressed), a dark frame when it is
// the default button or has the focus, the caption bold and elided in the middle to fit; dimmed
// draws it in the disabled text colour (a placeholder).
void paint_steel_button(QPushButton *button, bool asDefault, const QString &caption,
                        bool dimmed = false);
// A caption as paint_steel_button draws it in width pixels: whole, or elided in the middle.
QString steel_caption(const QPushButton *button, const QString &caption, int width);

// A plain push button of the front end's own (no window of the window system) in the look of
// the dialog's buttons.
class SteelButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class CheckBox : public QCheckBox {
public:
    CheckBox(HWND hwnd, QWidget *parent);

protected:
    void nextCheckState() override {} // the window system toggles
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    HWND hwnd_;
};

class RadioButton : public QRadioButton {
public:
    RadioButton(HWND hwnd, QWidget *parent);

protected:
    void nextCheckState() override {} // the window system checks it and clears the group
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }

private:
    HWND hwnd_;
};

class EditField : public QLineEdit {
public:
    EditField(HWND hwnd, QWidget *parent);
    // Shows the window system's text (bytes), keeping the cursor where it was when that still
    // fits. Bytes that are not UTF-8 are shown readably and kept: an edit hands back exactly
    // the bytes it did not touch.
    void showBytes(const std::string &bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void edited(const QString &text);
    HWND hwnd_;
    std::string bytes_; // the window system's text as last shown or handed back
};

class StaticText : public QLabel {
public:
    StaticText(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }
};

} // namespace kavsh_qt
