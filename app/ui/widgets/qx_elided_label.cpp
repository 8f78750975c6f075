#include "ui/widgets/qx_elided_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>

namespace {

QString oneLine(QString text)
{
    for (QChar& character : text) {
        const QChar::Category category = character.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            character = QLatin1Char(' ');
    }
    return text;
}

} // namespace

QxElidedLabel::QxElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void QxElidedLabel::setFullText(const QString& text)
{
    m_oneLine = oneLine(text);
    // A tool tip that looks like markup is shown as markup: escaped, the text shows as it is.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    elide();
}

void QxElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void QxElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // A style sheet sets the font and the margins only when it is applied.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void QxElidedLabel::elide()
{
    ensurePolished();
    const QString shown = fontMetrics().elidedText(m_oneLine, Qt::ElideRight, contentsRect().width());
    if (shown != text())
        setText(shown);
}
