#include "ui/webview/qx_page_dialog.h"

#include "core/text_util.h"
#include "ui/webview/js_bridge_message.h"

#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QDialogButtonBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char STOP_TEXT[] = "禁止此网页再显示对话框(&D)";
const char LEAVE_TEXT[] = "要离开此网页吗？您所做的更改可能不会保存。";
const char OK_TEXT[] = "确定";
const char LEAVE_BUTTON_TEXT[] = "离开";
const char CANCEL_TEXT[] = "取消";
const char NO_ORIGIN_TITLE[] = "网页";
const int MESSAGE_WIDTH = 420;
const int MESSAGE_MAX_HEIGHT = 360;
// Inside its tab: the gap above it, and its look.
const int TOP_MARGIN = 12;
const char PANEL_STYLE[] = "QxPageDialog{background:#FFFFFF;border:1px solid #C8CDD6;border-radius:4px;}";
// Laying out a page's megabyte of text would hold the GUI thread for seconds; nobody reads that much here.
const int MAX_PAGE_TEXT = 3000;

// `text` cut to MAX_PAGE_TEXT characters at a character boundary, `more` marking the cut.
QString cut(const QString& text, const QString& more)
{
    return text.size() <= MAX_PAGE_TEXT ? text : leftWholeCharacters(text, MAX_PAGE_TEXT) + more;
}

// A button's mnemonic clicks it only after a 100 ms animation: "Alt+D, Return" typed at once would accept the
// dialog with the box still clear. This box ticks at once.
class StopCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Shortcut) {
            setFocus(Qt::ShortcutFocusReason);
            click();
            return true;
        }
        return QCheckBox::event(event);
    }
};

} // namespace

QxPageDialog::QxPageDialog(Kind kind, const QString& title, const QString& message, const QString& defaultText,
                           bool offerToStop, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    if (parent) {
        // A window, even a window-modal one, would hold the whole window with the tab: its strip, its menus,
        // its close button.
        setWindowFlags(Qt::Widget);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QString::fromLatin1(PANEL_STYLE));
    } else {
        setWindowModality(Qt::ApplicationModal);
        setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (parent) {
        // No window frame shows the title here. A host name has no spaces to wrap at.
        auto* heading = new QLabel(this);
        heading->setObjectName(QStringLiteral("pageDialogTitle"));
        heading->setTextFormat(Qt::PlainText);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setText(heading->fontMetrics().elidedText(title, Qt::ElideMiddle, MESSAGE_WIDTH));
        layout->addWidget(heading);
    }
    // A page's text is never markup here. A long one wraps within the dialog's width and scrolls within a height
    // that leaves the buttons on the screen.
    auto* label = new QLabel(kind == LeavePage ? QString::fromUtf8(LEAVE_TEXT) : cut(message, QStringLiteral("…")));
    label->setObjectName(QStringLiteral("pageDialogMessage"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setWidget(label);
    const int textHeight = label->heightForWidth(MESSAGE_WIDTH);
    const bool scrolls = textHeight > MESSAGE_MAX_HEIGHT;
    scroll->setFixedSize(MESSAGE_WIDTH + (scrolls ? scroll->verticalScrollBar()->sizeHint().width() : 0),
                         scrolls ? MESSAGE_MAX_HEIGHT : textHeight);
    layout->addWidget(scroll);

    if (kind == Prompt) {
        m_edit = new QLineEdit(cut(defaultText, QString()), this);
        m_edit->selectAll();
        layout->addWidget(m_edit);
    }
    if (offerToStop) {
        m_stop = new StopCheckBox(QString::fromUtf8(STOP_TEXT), this);
        layout->addWidget(m_stop);
    }

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QString::fromUtf8(kind == LeavePage ? LEAVE_BUTTON_TEXT : OK_TEXT),
                              QDialogButtonBox::AcceptRole);
    if (kind != Alert)
        buttons->addButton(QString::fromUtf8(CANCEL_TEXT), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    m_firstFocus = m_edit ? static_cast<QWidget*>(m_edit) : m_ok;
    if (parent) {
        parent->installEventFilter(this);
        for (QObject* sibling : parent->children())
            if (sibling != this)
                watchSibling(sibling);
    } else {
        m_firstFocus->setFocus();
    }
}

bool QxPageDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::ChildAdded) {
            // Added later, it would lie above.
            watchSibling(static_cast<QChildEvent*>(event)->child());
            raise();
        }
    } else if (event->type() == QEvent::ZOrderChange) {
        raise();
    }
    return QDialog::eventFilter(watched, event);
}

void QxPageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (isWindow())
        return;
    place();
    raise();
    // Also when its tab comes back to sight: the keys are the dialog's again.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        m_firstFocus->setFocus(Qt::OtherFocusReason);
}

void QxPageDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog looks for its default button, which a button that had the focus takes with it on leaving when the
    // dialog is not a window of its own.
    const bool plain = event->modifiers() == Qt::NoModifier ||
        (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void QxPageDialog::place()
{
    const QWidget* host = parentWidget();
    if (host && !isWindow())
        move(std::max(0, (host->width() - width()) / 2), TOP_MARGIN);
}

void QxPageDialog::watchSibling(QObject* sibling)
{
    if (sibling && sibling->isWidgetType())
        sibling->installEventFilter(this);
}

QString QxPageDialog::text() const
{
    return m_edit ? m_edit->text() : QString();
}

bool QxPageDialog::stopsFurtherDialogs() const
{
    return m_stop && m_stop->isChecked();
}

QString QxPageDialog::titleFor(const QUrl& origin)
{
    if (!origin.host().isEmpty())
        return JsBridgeMessage::originOf(origin);
    if (!origin.scheme().isEmpty())
        return origin.scheme() + QLatin1Char(':');
    return QString::fromUtf8(NO_ORIGIN_TITLE);
}
