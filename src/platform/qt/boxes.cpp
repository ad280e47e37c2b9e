#include "platform/qt/boxes.h"

#include "platform/qt/registry.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace kavsh_qt {
namespace {

// Button answers that win.h does not name (boxes the program never asks for).
constexpr int kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5;

struct BoxButton {
    QMessageBox::StandardButton button;
    int answer;
};

std::vector<BoxButton> buttons_of(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case 0x02:
        return {{QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry},
                {QMessageBox::Ignore, kIdIgnore}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case 0x05:
        return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon icon_of(UINT style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

bool has_wildcard(const QString &s) { return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?')); }

class OpenDialog : public QFileDialog {
public:
    OpenDialog(QWidget *parent, const FileRequest &rq) : QFileDialog(parent)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::HideNameFilterDetails);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(rq.flags & OFN_FILEMUSTEXIST ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        setWindowTitle(QString::fromStdString(rq.title));
        setDirectory(rq.initialDir.empty() ? QDir::currentPath() : QString::fromStdString(rq.initialDir));
        for (const FileFilter &f : rq.filters)
            filters_ << qt_filter_entry(f);
        if (!filters_.isEmpty()) {
            setNameFilters(filters_);
            selectNameFilter(filters_.value(int(rq.selected < std::size_t(filters_.size()) ? rq.selected : 0)));
        }
        if (!rq.preset.empty())
            selectFile(QString::fromStdString(rq.preset));
        nameEdit_ = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (nameEdit_)
            nameEdit_->installEventFilter(this);
    }

    void accept() override
    {
        const QString name = QFileInfo(selectedFiles().value(0)).fileName();
        if (has_wildcard(name)) {
            filter_by(name);
            return;
        }
        QFileDialog::accept();
    }

protected:
    // Enter on a typed pattern filters even where the Open button is off (a file must exist).
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == nameEdit_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && has_wildcard(nameEdit_->text())) {
                filter_by(nameEdit_->text().trimmed());
                return true;
            }
        }
        return QFileDialog::eventFilter(watched, event);
    }

private:
    // As in the classic dialog, a pattern typed as the name filters the list: it becomes the
    // first entry of the type list, selected.
    void filter_by(const QString &pattern)
    {
        const FileFilter typed{pattern.toStdString(), pattern.toStdString()};
        QStringList list = filters_;
        list.prepend(qt_filter_entry(typed));
        setNameFilters(list);
        selectNameFilter(list.first());
    }

    QStringList filters_;
    QLineEdit *nameEdit_ = nullptr;
};

} // namespace

int qt_message_box(HWND owner, const char *text, const char *caption, UINT style)
{
    QMessageBox box(owner_widget(owner));
    box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text ? text : ""));
    box.setIcon(icon_of(style));
    const std::vector<BoxButton> buttons = buttons_of(style);
    const int closedAnswer = ws_box_closed_answer(style);
    std::vector<QAbstractButton *> made;
    for (const BoxButton &b : buttons) {
        QAbstractButton *qb = box.addButton(b.button);
        made.push_back(qb);
        if (b.answer == closedAnswer)
            box.setEscapeButton(qb);
    }
    box.setDefaultButton(static_cast<QPushButton *>(made.front()));
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    for (std::size_t i = 0; i < made.size(); ++i)
        if (made[i] == clicked)
            return buttons[i].answer;
    return closedAnswer;
}

FileChoice qt_file_dialog(const FileRequest &request)
{
    OpenDialog dialog(owner_widget(request.owner), request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FileChoice{FileChoice::Cancelled, std::string(), 0};
    return FileChoice{FileChoice::Chosen, dialog.selectedFiles().first().toStdString(), 0};
}

QStringList qt_patterns(const std::string &dosPatterns)
{
    QStringList out;
    const QStringList parts = QString::fromStdString(dosPatterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString p : parts) {
        p = p.trimmed();
        if (p.isEmpty())
            continue;
        if (p.endsWith(QLatin1String(".*"))) {
            // DOS: "X.*" also matches X without any extension.
            const QString base = p.left(p.size() - 2);
            if (base == QLatin1String("*")) {
                if (!out.contains(base))
                    out << base;
                continue;
            }
            if (!base.isEmpty() && !out.contains(base))
                out << base;
        }
        if (!out.contains(p))
            out << p;
    }
    if (out.isEmpty())
        out << QStringLiteral("*");
    return out;
}

QString qt_filter_entry(const FileFilter &filter)
{
    return QString::fromStdString(filter.label) + QStringLiteral(" (") +
           qt_patterns(filter.pattern).join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace kavsh_qt
