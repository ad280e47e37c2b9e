/*
 * Shows the program's message boxes and file-open dialog with Qt widgets and turns the result back
 * into the program's own answers. A box maps the style bits to buttons and an icon, runs modally
 * and looks up the answer of the button pressed. The file dialog turns each requested type into an
 * entry of the form "label (patterns)", which selects what Qt lists and is read back to filter a
 * second list of names Qt cannot decode. A choice from that second list travels as raw bytes and
 * takes precedence over Qt's own selection. Both entry points bring Qt's translation into line
 * with the interface language before they build anything.
 */
#include "platform/qt/boxes.h"

#include "platform/qt/registry.h"
#include "platform/qt/session.h"
#include "platform/qt/widgets.h"
#include "resource.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QTranslator>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTreeView>
#include <QFileSystemModel>

#include <cstdio>
#include <vector>

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

namespace kavsh_qt {
namespace {

// Button answers that win.h does not name (boxes the program never asks for).
constexpr int kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5;

struct BoxButton {
    QMessageBox::StandardButton button;
    int answer;
};

// The order counts: qt_message_box makes the first entry the default button. An unlisted type
// falls back to a single OK, so the result is never empty, and the caller relies on that.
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

// Hides what no one may execute while a program type is selected: folders and executable
// files stay, whatever their names.
class ExecutableFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // Refiltering runs over the rows again, so it happens just when the state really changes.
    void setActive(bool active)
    {
        if (active_ != active) {
            active_ = active;
            invalidateFilter();
        }
    }

protected:
    // Lets a row through when the filter is off or the source is not a file system model, so a
    // doubtful case shows too much rather than hiding files. Folders must stay or the user could
    // not walk into them.
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (!active_)
            return true;
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || (info.isFile() && info.isExecutable());
    }

private:
    bool active_ = false;
};

class OpenDialog : public QFileDialog {
public:
    OpenDialog(QWidget *parent, const FileRequest &rq) : QFileDialog(parent)
    {
        // The proxy model, the child widgets looked up by name and the extra list below all need
        // Qt's own dialog; a native one would offer none of them.
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::HideNameFilterDetails);
        bool anyExecutables = false;
        for (const FileFilter &f : rq.filters)
            anyExecutables = anyExecutables || f.executables;
        if (anyExecutables) {
            executables_ = new ExecutableFilter(this);
            setProxyModel(executables_);
            // The request is captured by value because the handler runs long after the
            // constructor's argument was passed in.
            connect(this, &QFileDialog::filterSelected, this, [this, rq](const QString &entry) {
                bool on = false;
                for (const FileFilter &f : rq.filters)
                    on = on || (f.executables && qt_filter_entry(f) == entry);
                executables_->setActive(on);
            });
        }
        setAcceptMode(QFileDialog::AcceptOpen);
        // Multiple selection is tested first and wins over the must-exist flags; with none of
        // these flags a name that does not exist may be chosen.
        setFileMode(rq.flags & OFN_ALLOWMULTISELECT                     ? QFileDialog::ExistingFiles
                    : rq.flags & (OFN_FILEMUSTEXIST | OFN_PROGRAMMUSTEXIST) ? QFileDialog::ExistingFile
                                                                            : QFileDialog::AnyFile);
        setWindowTitle(QString::fromStdString(rq.title));
        setDirectory(rq.initialDir.empty() ? QDir::currentPath() : QString::fromStdString(rq.initialDir));
        for (const FileFilter &f : rq.filters)
            filters_ << qt_filter_entry(f);
        if (!filters_.isEmpty()) {
            setNameFilters(filters_);
            // An index past the end falls back to the first entry: with two filters, a selected
            // value of 5 becomes 0. This also keeps the access to rq.filters below in range.
            const std::size_t first = rq.selected < std::size_t(filters_.size()) ? rq.selected : 0;
            selectNameFilter(filters_.value(int(first)));
            // Selecting an entry from code does not emit filterSelected, which reports the user's
            // choice, so the starting state is set by hand.
            if (executables_)
                executables_->setActive(rq.filters[first].executables);
        }
        if (!rq.preset.empty())
            selectFile(QString::fromStdString(rq.preset));
        // The lookup depends on the object name inside Qt's dialog. If it finds nothing, typed
        // patterns are still caught in accept().
        nameEdit_ = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (nameEdit_)
            nameEdit_->installEventFilter(this);
        // Comes after the directory and the type are set, because it fills its list from both at
        // once.
        add_undecodable_list();
        // The detail view's columns are as wide as what they show at the dialog's font, each
        // time a folder has been read.
        if (auto *files = findChild<QFileSystemModel *>())
            connect(files, &QFileSystemModel::directoryLoaded, this,
                    [this] { QTimer::singleShot(0, this, [this] { fit_columns(); }); });
    }

    // Widens the detail view's columns to their contents (never narrower than they are).
    void fit_columns()
    {
        auto *tree = findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!tree)
            return;
        QHeaderView *header = tree->header();
        // The old width is restored when the contents need less, so a column the user has widened
        // does not shrink on the next folder.
        for (int c = 0; c < header->count(); ++c) {
            const int was = header->sectionSize(c);
            tree->resizeColumnToContents(c);
            if (header->sectionSize(c) < was)
                header->resizeSection(c, was);
        }
    }

    // The file chosen from the list of names that are not UTF-8, as its bytes; empty if none.
    const std::string &chosenBytes() const { return chosen_; }

    // A name with a wildcard refilters and leaves the dialog open; anything else goes through Qt's
    // own checks. With nothing selected, value(0) gives an empty name, which has no wildcard.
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
        // Returning true swallows the key, so that Enter does not also reach the dialog and try to
        // open the pattern as a file.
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
        // The pattern serves as its own label: "*.inc" becomes the entry "*.inc (*.inc)". The list
        // is built from a copy of filters_, so a second typed pattern replaces the first instead
        // of piling up above it.
        const FileFilter typed{pattern.toStdString(), pattern.toStdString()};
        QStringList list = filters_;
        list.prepend(qt_filter_entry(typed));
        setNameFilters(list);
        selectNameFilter(list.first());
        if (executables_)
            executables_->setActive(false);
    }

    // Qt's file list leaves out names that are not UTF-8 (an old Latin-1 "caf\xe9.k"); a list of
    // their own below it shows them readably, and choosing one gives its name's bytes.
    void add_undecodable_list()
    {
        // Without a grid layout the extra list is not made and its pointers stay null;
        // list_undecodable() is connected and called from here alone, so it never meets them
        // unset.
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!grid)
            return;
        oddLabel_ = new QLabel(QString::fromUtf8(ws_text(IDS_UNDECODABLE_NAMES)), this);
        oddList_ = new QListWidget(this);
        oddList_->setObjectName(QStringLiteral("undecodableNames"));
        oddList_->setMaximumHeight(fontMetrics().height() * 5);
        const int row = grid->rowCount();
        grid->addWidget(oddLabel_, row, 0);
        grid->addWidget(oddList_, row, 1, 1, qMax(1, grid->columnCount() - 1));
        connect(this, &QFileDialog::directoryEntered, this, [this] { list_undecodable(); });
        connect(this, &QFileDialog::filterSelected, this, [this] { list_undecodable(); });
        connect(oddList_, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            // The path is put together from bytes, since a trip through QString would lose the
            // ones that cannot be decoded. QDialog::accept() is called directly to pass by both
            // this class's check and QFileDialog's, which look at Qt's own selection and not at
            // this list.
            chosen_ = QFile::encodeName(directory().absolutePath()).toStdString() + "/" +
                      item->data(Qt::UserRole).toByteArray().toStdString();
            QDialog::accept();
        });
        list_undecodable();
    }

    // Fills the list from the current folder: files whose names Qt cannot decode and that match
    // the selected type's patterns.
    void list_undecodable()
    {
        oddList_->clear();
        QString entry = selectedNameFilter();
        // The last pair of brackets holds the patterns, as the label may have brackets of its own:
        // "Sources (old) (*.k *.inc)" gives "*.k" and "*.inc". An entry without a pair matches
        // everything.
        const qsizetype open = entry.lastIndexOf(QLatin1Char('(')), close = entry.lastIndexOf(QLatin1Char(')'));
        const QStringList patterns = open >= 0 && close > open
                                         ? entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                                         : QStringList{QStringLiteral("*")};
        const QByteArray dir = QFile::encodeName(directory().absolutePath());
        if (DIR *d = ::opendir(dir.constData())) {
            while (const dirent *e = ::readdir(d)) {
                const QByteArray name(e->d_name);
                // A name that survives decoding and encoding unchanged is one Qt can show. With
                // UTF-8 file names, the lone byte in "caf\xe9.k" decodes to a replacement
                // character, which encodes to other bytes, so that name stays for this list.
                if (QFile::encodeName(QFile::decodeName(name)) == name)
                    continue; // Qt's own list shows it
                struct stat st;
                // stat follows links, so a link to a regular file is listed, while folders, pipes
                // and dangling links are left out.
                if (::stat((dir + '/' + name).constData(), &st) != 0 || !S_ISREG(st.st_mode))
                    continue;
                for (const QString &p : patterns)
                    if (::fnmatch(p.toUtf8().constData(), name.constData(), FNM_CASEFOLD) == 0) {
                        auto *item = new QListWidgetItem(readable_text(name.toStdString()), oddList_);
                        // The text shown is just a readable form; the true bytes ride along as
                        // item data for the activation handler. The break keeps a file that
                        // matches several patterns from appearing twice.
                        item->setData(Qt::UserRole, name);
                        break;
                    }
            }
            ::closedir(d);
        }
        oddList_->sortItems();
        oddLabel_->setVisible(oddList_->count() > 0);
        oddList_->setVisible(oddList_->count() > 0);
    }

    // The entries from the request, without any typed pattern; filter_by() starts from them each
    // time.
    QStringList filters_;
    QLineEdit *nameEdit_ = nullptr;
    // Null unless the request has a program type, so each use outside the filterSelected handler
    // tests it first.
    ExecutableFilter *executables_ = nullptr;
    QLabel *oddLabel_ = nullptr;
    QListWidget *oddList_ = nullptr;
    // Stays empty unless a name was picked from the undecodable list; qt_file_dialog() tells the
    // two kinds of choice apart by that.
    std::string chosen_;
};

} // namespace

// Loads the translation at the first call that wants German and keeps it for the life of the
// application. A run that starts in English loads nothing; a switch to German loads and installs
// it, and a switch back removes it but keeps the object for the next time. After a failed load,
// later calls return early without trying again.
void follow_ui_language()
{
    static QTranslator *german = nullptr;
    static bool tried = false;
    const bool wantGerman = ws_ui_german();
    if (wantGerman && !german && !tried) {
        tried = true;
        auto *t = new QTranslator(qApp);
        // Debian's Qt translations; without them Qt's texts stay English.
        if (t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            german = t;
        else
            delete t;
    }
    if (!german)
        return;
    static bool installed = false;
    // Acts on a change alone, so calling this before each box does not install the same translator
    // repeatedly.
    if (wantGerman != installed) {
        if (wantGerman)
            QCoreApplication::installTranslator(german);
        else
            QCoreApplication::removeTranslator(german);
        installed = wantGerman;
    }
}

// Runs the box modally and returns the program's answer for the button pressed. Null text or
// caption counts as empty. When the display is lost it returns at once with the answer a closed
// box would give, so the caller continues as if the user had dismissed it.
int qt_message_box(HWND owner, const char *text, const char *caption, UINT style)
{
    if (display_lost()) {
        // Nothing can be shown: what the box would say goes to standard error, on one line.
        QString line = QString::fromUtf8(text ? text : "").replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "kavsh: %s\n", line.toUtf8().constData());
        return ws_box_closed_answer(style);
    }
    follow_ui_language();
    QMessageBox box(owner_widget(owner));
    box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromUtf8(text ? text : ""));
    box.setIcon(icon_of(style));
    const std::vector<BoxButton> buttons = buttons_of(style);
    const int closedAnswer = ws_box_closed_answer(style);
    // Runs parallel to buttons: made[i] is the widget for buttons[i], which is how the click is
    // turned into an answer below.
    std::vector<QAbstractButton *> made;
    for (const BoxButton &b : buttons) {
        QAbstractButton *qb = box.addButton(b.button);
        made.push_back(qb);
        // Ties Escape and the window's close button to the same answer that is returned when no
        // button matches.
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

// The undecodable choice is looked at first, because Qt's own selection knows nothing of it and
// may hold some other name. Otherwise the first selected file becomes the main choice and further
// ones go into more, in Qt's order; a cancelled dialog or an empty selection counts as cancelled.
FileChoice qt_file_dialog(const FileRequest &request)
{
    follow_ui_language();
    OpenDialog dialog(owner_widget(request.owner), request);
    const int answer = dialog.exec();
    if (answer == QDialog::Accepted && !dialog.chosenBytes().empty())
        return FileChoice{FileChoice::Chosen, dialog.chosenBytes(), 0};
    if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return FileChoice{FileChoice::Cancelled, std::string(), 0};
    FileChoice choice{FileChoice::Chosen, dialog.selectedFiles().first().toStdString(), 0};
    for (qsizetype i = 1; i < dialog.selectedFiles().size(); ++i)
        choice.more.push_back(dialog.selectedFiles().at(i).toStdString());
    return choice;
}

// Splits at semicolons, trims each part and drops empty ones and duplicates, keeping the order.
// "*.exe; *.com" gives "*.exe" and "*.com", "READ.*" gives "READ" and "READ.*", and "*.*" gives
// just "*". Input with no usable part, such as "" or ";", gives "*" so that the list is not left
// empty.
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
                // "*" already covers "*.*", so the longer form is not added.
                continue;
            }
            // For ".*" nothing is left before the dot, and an empty pattern would be useless, so
            // just ".*" itself is kept.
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

// Builds the form that Qt's dialog parses and list_undecodable() takes apart again: label
// "Sources" with "*.k;*.inc" becomes "Sources (*.k *.inc)". The blank between patterns and the
// closing bracket at the end must stay as they are for both readers.
QString qt_filter_entry(const FileFilter &filter)
{
    // A program type matches every name; the dialog's filter keeps the executable ones.
    const QString patterns = filter.executables ? QStringLiteral("*") : qt_patterns(filter.pattern).join(QLatin1Char(' '));
    return QString::fromStdString(filter.label) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace kavsh_qt
