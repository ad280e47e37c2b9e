#include "platform/qt/widgets.h"

#include "platform/qt/registry.h"
#include "platform/qt/startup_speed.h"
#include "platform/utf8.h"
#include "resource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QFocusEvent>
#include <QIcon>
#include <QMoveEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <vector>

namespace kavsh_qt {
namespace {

const QColor kSteel(0xc0, 0xc4, 0xc8);
const QColor kShadow(0x70, 0x76, 0x7c);
const QColor kDarkShadow(0x20, 0x22, 0x24);
const QColor kLight(0xf4, 0xf6, 0xf8);
const QColor kTick(0x00, 0x78, 0x28);

// Sets the window icon of the dialog window from its owner's class icon, on the next turn of
// the event loop (the icon can wait until the window shows).
void set_window_icon_later(QWidget *window, HWND hwnd)
{
    QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard, hwnd] {
        if (!guard || !IsWindow(hwnd))
            return;
        HWND owner = ws_owner(hwnd);
        HICON icon = ws_class_icon(owner ? owner : hwnd);
        const QIcon qicon = window_icon(ws_icon_images(icon));
        if (!qicon.isNull())
            guard->setWindowIcon(qicon);
    });
}

void report_focus(HWND hwnd, const QFocusEvent *event)
{
    // Only a person's focus change is input; focus set from the window system's state is not.
    if (syncing() || event->reason() == Qt::ActiveWindowFocusReason || GetFocus() == hwnd)
        return;
    ws_focus(hwnd);
}

// Edges are drawn as one-pixel rectangles: a solid fill is the raster engine's cheapest
// operation, where a line costs a pen set-up and the stroker's way each time.
void hline(QPainter &p, int x1, int x2, int y, const QColor &c) { p.fillRect(x1, y, x2 - x1 + 1, 1, c); }
void vline(QPainter &p, int x, int y1, int y2, const QColor &c) { p.fillRect(x, y1, 1, y2 - y1 + 1, c); }

// The one-pixel outline of r, r's own pixels.
void outline(QPainter &p, const QRect &r, const QColor &c)
{
    hline(p, r.left(), r.right(), r.top(), c);
    vline(p, r.left(), r.top(), r.bottom(), c);
    hline(p, r.left(), r.right(), r.bottom(), c);
    vline(p, r.right(), r.top(), r.bottom(), c);
}

// A sunken (or raised) edge of the given width around r.
void bevel(QPainter &p, QRect r, bool sunken, int width = 1)
{
    const QColor tl = sunken ? kShadow : kLight, br = sunken ? kLight : kShadow;
    for (int i = 0; i < width; ++i) {
        hline(p, r.left(), r.right(), r.top(), tl);
        vline(p, r.left(), r.top(), r.bottom(), tl);
        hline(p, r.left(), r.right(), r.bottom(), br);
        vline(p, r.right(), r.top(), r.bottom(), br);
        r.adjust(1, 1, -1, -1);
    }
}

// The dark inner line along the top and left of a sunken box, inside its bevel.
void inner_shade(QPainter &p, const QRect &r, const QColor &c)
{
    hline(p, r.left() + 1, r.right() - 1, r.top() + 1, c);
    vline(p, r.left() + 1, r.top() + 1, r.bottom() - 1, c);
}

void focus_rect(QPainter &p, const QRect &r)
{
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

// Indicator side of a radio button or check box of height h (and width w).
int indicator_side(int w, int h)
{
    int s = qMin(h, w) - 1;
    return qBound(6, s, 13);
}

void draw_label(QPainter &p, const QWidget *w, const QRect &r, const QString &text, bool focused)
{
    p.setPen(w->isEnabled() ? w->palette().color(QPalette::WindowText)
                            : w->palette().color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (focused && !text.isEmpty()) {
        QRect tr = p.fontMetrics().boundingRect(r, Qt::AlignLeft | Qt::AlignVCenter, text);
        focus_rect(p, tr.adjusted(-1, 0, 1, 0).intersected(w->rect()));
    }
}

// Windows-1252 for 0x80..0x9F (U+FFFD where it has no character); Latin-1 above.
QChar cp1252(unsigned char byte)
{
    static const char16_t k80[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    return byte >= 0x80 && byte < 0xA0 ? QChar(k80[byte - 0x80]) : QChar(char16_t(byte));
}

// Decodes bytes as readable_text does, noting per UTF-16 unit the byte it stands for (or -1).
QString decode(const std::string &bytes, std::vector<short> *raw)
{
    QString out;
    if (raw)
        raw->clear();
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence(bytes.data(), bytes.size(), i);
        if (n == 0) {
            const unsigned char byte = static_cast<unsigned char>(bytes[i]);
            out += cp1252(byte);
            if (raw)
                raw->push_back(byte);
            ++i;
            continue;
        }
        const QString part = QString::fromUtf8(bytes.data() + i, qsizetype(n));
        out += part;
        if (raw)
            raw->insert(raw->end(), std::size_t(part.size()), short(-1));
        i += n;
    }
    return out;
}

// The bytes of shown[from, to): the kept byte of each raw unit, UTF-8 for the rest.
std::string encode(const QString &shown, const std::vector<short> &raw, qsizetype from, qsizetype to)
{
    std::string out;
    qsizetype run = from;
    for (qsizetype i = from; i <= to; ++i) {
        if (i < to && raw[std::size_t(i)] < 0)
            continue;
        out += shown.mid(run, i - run).toUtf8().toStdString();
        if (i < to)
            out += char(raw[std::size_t(i)]);
        run = i + 1;
    }
    return out;
}

// The bytes after a person's edit turned old (shown from bytes, raw per unit) into text, with
// the cursor at cursor: only the one stretch that differs, ending at the cursor, is new
// (UTF-8); what lies before and after it keeps its bytes.
std::string edit_bytes(const QString &old, const std::vector<short> &oldRaw, const QString &text,
                       qsizetype cursor)
{
    const qsizetype shortest = qMin(old.size(), text.size());
    // Where typing an 'é' beside an 'é' could be read either way, the cursor tells.
    qsizetype tail = 0;
    const qsizetype maxTail = qBound(qsizetype(0), text.size() - cursor, shortest);
    while (tail < maxTail && old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
        ++tail;
    if (tail > 0 && old[old.size() - tail].isLowSurrogate())
        --tail;
    qsizetype head = 0;
    while (head < shortest - tail && old[head] == text[head])
        ++head;
    if (head > 0 && old[head - 1].isHighSurrogate())
        --head;
    const qsizetype typed = text.size() - head - tail;
    return encode(old, oldRaw, 0, head) + text.mid(head, typed).toUtf8().toStdString() +
           encode(old, oldRaw, old.size() - tail, old.size());
}

} // namespace

QString readable_text(const std::string &bytes) { return decode(bytes, nullptr); }

void set_caption(QAbstractButton *button, const QString &caption)
{
    button->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

QString caption_of(const QAbstractButton *button)
{
    return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QPalette steel_palette()
{
    QPalette pal;
    pal.setColor(QPalette::Window, kSteel);
    pal.setColor(QPalette::Button, kSteel);
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, kLight);
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::ButtonText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Light, kLight);
    pal.setColor(QPalette::Midlight, kSteel.lighter(110));
    pal.setColor(QPalette::Mid, kShadow.lighter(130));
    pal.setColor(QPalette::Dark, kShadow);
    pal.setColor(QPalette::Shadow, kDarkShadow);
    pal.setColor(QPalette::Highlight, QColor(0x1c, 0x4e, 0x80));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, kShadow);
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, kShadow);
    pal.setColor(QPalette::Disabled, QPalette::Text, kShadow);
    return pal;
}

// ---- The dialog -------------------------------------------------------------------------------

DialogWindow::DialogWindow(HWND hwnd)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      hwnd_(hwnd)
{
    // The background shade covers the whole client area; nothing else needs filling.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
}

// The first local file of a drag, or "" when it brings none.
static QString dropped_file(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    for (const QUrl &url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            return url.toLocalFile();
    return QString();
}

void DialogWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DialogWindow::dropEvent(QDropEvent *event)
{
    const QString file = dropped_file(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // Several documents go over as a document list (platform/kavsh.h): into the queue.
    std::string list = "\n";
    int count = 0;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            list += url.toLocalFile().toStdString() + "\n";
            ++count;
        }
    ws_hand_over(count > 1 ? list : file.toStdString(), std::string());
}

void DialogWindow::closeEvent(QCloseEvent *event)
{
    // The window stays until the window system destroys it (which the program may decline).
    event->ignore();
    if (!syncing())
        ws_system_command(hwnd_, SC_CLOSE);
}

void DialogWindow::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // Moves made to show the window system's rectangle run while syncing; any other move is
    // the window manager's or the person's.
    if (syncing() || !isVisible())
        return;
    const RECT r = ws_window_rect(hwnd_);
    const QPoint at = pos();
    if (r.left != at.x() || r.top != at.y())
        ws_system_command(hwnd_, SC_MOVE, at.x(), at.y());
}

void DialogWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || syncing())
        return;
    const auto *e = static_cast<QWindowStateChangeEvent *>(event);
    const bool was = e->oldState() & Qt::WindowMinimized, is = windowState() & Qt::WindowMinimized;
    if (is && !was)
        ws_system_command(hwnd_, SC_MINIMIZE);
    else if (was && !is)
        ws_system_command(hwnd_, SC_RESTORE);
}

bool DialogWindow::focusNextPrevChild(bool) { return false; } // the window system's Tab order

void DialogWindow::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (iconPending_) {
        // The window icon can wait until the window is on screen.
        iconPending_ = false;
        set_window_icon_later(this, hwnd_);
    }
}

// ---- Shaded box -------------------------------------------------------------------------------

ShadeBox::ShadeBox(HWND, QWidget *parent) : QWidget(parent)
{
    // Like a group box, the shade takes no clicks: they belong to nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShadeBox::setCaption(const QString &caption)
{
    caption_ = caption;
    update();
}

void ShadeBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, kSteel);
    bevel(p, r, true);
    // A soft inner shade along the top and left makes the box look pressed into the dialog.
    inner_shade(p, r, kSteel.darker(108));
    if (!caption_.isEmpty()) {
        const int pad = qMax(3, fontMetrics().averageCharWidth() / 2);
        const QRect tr(r.left() + pad, r.top() + 1, r.width() - 2 * pad, fontMetrics().height());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(tr, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption_);
    }
}

// ---- Push button ------------------------------------------------------------------------------

PushButton::PushButton(HWND hwnd, bool isDefault, QWidget *parent)
    : QPushButton(parent), hwnd_(hwnd), drawnAsDefault_(isDefault)
{
    // Drawn as the default button but never Qt's default: Enter presses no button.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        if (!syncing())
            ws_click(hwnd_);
    });
}

QString steel_caption(const QPushButton *button, const QString &caption, int width)
{
    // One pixel of the width goes to the second, bold stroke.
    return button->fontMetrics().elidedText(caption, Qt::ElideMiddle, qMax(0, width - 1));
}

void paint_steel_button(QPushButton *button, bool asDefault, const QString &caption, bool dimmed)
{
    QPainter p(button);
    QRect r = button->rect();
    const bool down = button->isDown() || button->isChecked(); // a switch that is on stays in
    p.fillRect(r, kSteel);
    if (asDefault || button->hasFocus()) {
        outline(p, r, kDarkShadow);
        r.adjust(1, 1, -1, -1);
    }
    if (down) {
        outline(p, r, kShadow);
    } else {
        // Two-pixel raised bevel with a dark outer shadow, bottom and right.
        hline(p, r.left(), r.right(), r.bottom(), kDarkShadow);
        vline(p, r.right(), r.top(), r.bottom(), kDarkShadow);
        bevel(p, r.adjusted(0, 0, -1, -1), false, r.height() > 14 ? 2 : 1);
    }
    QRect tr = r.adjusted(2, 1, -2, -1);
    if (down)
        tr.translate(1, 1);
    const QPalette &pal = button->palette();
    p.setPen(button->isEnabled() && !dimmed ? pal.color(QPalette::ButtonText)
                                            : pal.color(QPalette::Disabled, QPalette::ButtonText));
    // Bold by drawing the dialog font's text twice, a pixel apart: the same look as a bold
    // face without loading one more font before the window can show.
    const QString shown = steel_caption(button, caption, tr.width());
    p.drawText(tr, Qt::AlignCenter | Qt::TextSingleLine, shown);
    p.drawText(tr.translated(1, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
    if (button->hasFocus())
        focus_rect(p, r.adjusted(3, 3, -3, -3));
}

void PushButton::paintEvent(QPaintEvent *)
{
    const QString caption = caption_of(this);
    if (!caption.isEmpty()) {
        paint_steel_button(this, drawnAsDefault_, caption);
        return;
    }
    // A program button without a program says, dimmed, what it starts.
    paint_steel_button(this, drawnAsDefault_, placeholder(), true);
}

void SteelButton::paintEvent(QPaintEvent *)
{
    paint_steel_button(this, false, text());
}

QSize SteelButton::sizeHint() const
{
    // The caption in bold (one pixel more) with the bevel and a little air on either side.
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(text()) + 1 + 2 * fm.averageCharWidth() + 6, fm.height() + 6};
}

void PushButton::focusInEvent(QFocusEvent *event)
{
    QPushButton::focusInEvent(event);
    report_focus(hwnd_, event);
}

QString PushButton::shownCaption(int width) const
{
    const QString caption = caption_of(this);
    return steel_caption(this, caption.isEmpty() ? placeholder() : caption, width);
}

QString PushButton::placeholder() const
{
    return caption_of(this).isEmpty() ? QString::fromStdString(ws_placeholder(hwnd_)) : QString();
}

bool PushButton::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QPushButton::event(event);
    // What the program says the button starts; else the whole caption where it is elided.
    QString tip = readable_text(ws_tooltip(hwnd_));
    if (tip.isEmpty() && !caption_of(this).isEmpty() && shownCaption(width() - 4) != caption_of(this))
        tip = caption_of(this);
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
    }
    return true;
}

QMenu *PushButton::makeToolMenu()
{
    if (!ws_has_tool_menu(hwnd_))
        return nullptr;
    auto *menu = new QMenu(this);
    const HWND hwnd = hwnd_;
    // The command runs once the menu has closed, so its picker is not shown above the menu.
    menu->addAction(QString::fromUtf8(ws_text(IDS_TOOL_CHOOSE_ANOTHER)),
                    menu, [hwnd] { QTimer::singleShot(0, qApp, [hwnd] { ws_tool_command(hwnd, TOOLMENU_CHOOSE); }); });
    menu->addAction(QString::fromUtf8(ws_text(IDS_TOOL_USE_NONE)),
                    menu, [hwnd] { QTimer::singleShot(0, qApp, [hwnd] { ws_tool_command(hwnd, TOOLMENU_NONE); }); });
    return menu;
}

// Shows the tool menu at a screen point; false for a button without one.
static bool popup_tool_menu(PushButton *button, const QPoint &at)
{
    QMenu *menu = button->makeToolMenu();
    if (!menu)
        return false;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
    return true;
}

void PushButton::contextMenuEvent(QContextMenuEvent *event)
{
    // The mouse opens it where it was pressed, a key at the button.
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                   : mapToGlobal(rect().center());
    if (!popup_tool_menu(this, at))
        event->ignore();
}

void PushButton::keyPressEvent(QKeyEvent *event)
{
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey && popup_tool_menu(this, mapToGlobal(rect().center())))
        event->accept();
    else
        QPushButton::keyPressEvent(event);
}

// ---- Check box --------------------------------------------------------------------------------

CheckBox::CheckBox(HWND hwnd, QWidget *parent) : QCheckBox(parent), hwnd_(hwnd)
{
    connect(this, &QCheckBox::clicked, this, [this] {
        if (!syncing())
            ws_click(hwnd_);
    });
}

void CheckBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int s = indicator_side(width(), height());
    const QRect box(0, (height() - s) / 2, s, s);
    p.fillRect(box, isEnabled() ? QColor(Qt::white) : kSteel);
    bevel(p, box, true);
    inner_shade(p, box, kDarkShadow);
    if (isChecked()) {
        // A tick of pixel lines, two pixels thick, like the dialog's other edges.
        p.setPen(isEnabled() ? kTick : kShadow);
        const int x0 = box.left() + s / 4, y0 = box.top() + s / 2;
        const int x1 = box.left() + s * 2 / 5, y1 = box.bottom() - s / 4;
        const int x2 = box.right() - s / 5, y2 = box.top() + s / 4;
        for (int d = 0; d < 2; ++d) {
            p.drawLine(x0, y0 + d, x1, y1 + d);
            p.drawLine(x1, y1 + d, x2, y2 + d);
        }
    }
    const QRect tr(s + qMax(3, s / 3), 0, width() - s - qMax(3, s / 3), height());
    draw_label(p, this, tr, caption_of(this), hasFocus());
    if (hasFocus() && text().isEmpty())
        focus_rect(p, box.adjusted(-1, -1, 1, 1).intersected(rect()));
}

void CheckBox::focusInEvent(QFocusEvent *event)
{
    QCheckBox::focusInEvent(event);
    report_focus(hwnd_, event);
}

// ---- Radio button -----------------------------------------------------------------------------

RadioButton::RadioButton(HWND hwnd, QWidget *parent) : QRadioButton(parent), hwnd_(hwnd)
{
    setAutoExclusive(false); // the window system keeps the group
    connect(this, &QRadioButton::clicked, this, [this] {
        if (!syncing())
            ws_click(hwnd_);
    });
}

void RadioButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int s = indicator_side(width(), height()) | 1; // odd, so the diamond has a centre pixel
    const int h = s / 2, cx = h, cy = height() / 2;
    const QPoint top(cx, cy - h), right(cx + h, cy), bottom(cx, cy + h), left(cx - h, cy);
    const QPoint diamond[4] = {top, right, bottom, left};
    p.setPen(Qt::NoPen);
    p.setBrush(kSteel);
    p.drawPolygon(diamond, 4);
    // Lit from the top left: light upper edges, dark lower edges; the other way when checked.
    const bool on = isChecked();
    p.setPen(on ? kShadow : kLight);
    p.drawLine(left, top);
    p.drawLine(top, right);
    p.setPen(on ? kLight : kDarkShadow);
    p.drawLine(right, bottom);
    p.drawLine(bottom, left);
    if (on && h > 2) {
        const int d = h - qMax(1, h / 2);
        const QPoint inner[4] = {QPoint(cx, cy - d), QPoint(cx + d, cy), QPoint(cx, cy + d),
                                 QPoint(cx - d, cy)};
        const QColor fill = isEnabled() ? QColor(0x10, 0x30, 0x90) : kShadow;
        p.setPen(fill);
        p.setBrush(fill);
        p.drawPolygon(inner, 4);
    }
    const QRect tr(s + qMax(3, s / 3), 0, width() - s - qMax(3, s / 3), height());
    draw_label(p, this, tr, caption_of(this), hasFocus());
}

void RadioButton::focusInEvent(QFocusEvent *event)
{
    QRadioButton::focusInEvent(event);
    report_focus(hwnd_, event);
}

// ---- Edit field -------------------------------------------------------------------------------

EditField::EditField(HWND hwnd, QWidget *parent) : QLineEdit(parent), hwnd_(hwnd)
{
    setFrame(false);
    setTextMargins(3, 1, 2, 1);
    // Any change not copied from the window system is input: typed, or set by assistive
    // technology through the field's text interface.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &t) { edited(t); });
}

void EditField::edited(const QString &text)
{
    if (syncing())
        return;
    const int cursor = cursorPosition();
    // text() already holds the new text; the shown text before the edit comes from the bytes.
    std::vector<short> raw; // per UTF-16 unit: the byte it shows, or -1
    const QString shown = decode(bytes_, &raw);
    const std::string sent = edit_bytes(shown, raw, text, cursor);
    ws_edit_replace(hwnd_, sent.c_str());
    if (!IsWindow(hwnd_))
        return;
    // The field may take fewer characters than were typed; show what it holds.
    const std::string held = ws_text(hwnd_);
    if (held != sent) {
        SyncScope scope;
        showBytes(held);
        setCursorPosition(qMin(cursor, int(this->text().size())));
        return;
    }
    bytes_ = held;
}

void EditField::showBytes(const std::string &bytes)
{
    const QString shown = readable_text(bytes);
    bytes_ = bytes;
    if (shown == this->text())
        return;
    const int cursor = cursorPosition();
    const bool atEnd = cursor == this->text().size();
    setText(shown);
    setCursorPosition(atEnd ? int(shown.size()) : qMin(cursor, int(shown.size())));
}

void EditField::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter p(this);
    const QRect r = rect();
    bevel(p, r, true);
    inner_shade(p, r, kDarkShadow);
}

void EditField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    report_focus(hwnd_, event);
}

} // namespace kavsh_qt
