/*
 * Stacks a picture, a message and a button in the middle of the page, and turns a click on the
 * button into sendReloadRequest. The page neither loads nor hides anything itself: both are up to
 * whoever is connected to the signal.
 */
#include "ui/widgets/qx_web_error_page.h"

#include "ui/widgets/qx_style.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

QxWebErrorPage::QxWebErrorPage(QWidget* parent) : QWidget(parent), m_reloadButton(new QPushButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    // With the layout's own spacing at zero, the gaps are just the explicit ones: 26 under the
    // picture and 38 under the text.
    layout->setSpacing(0);

    const QSize pictureSize = QxStyle::dpiScaledSize(175, 158);
    auto* picture = new QLabel(this);
    picture->setFixedSize(pictureSize);
    picture->setPixmap(
        QPixmap(ICON_PREFIX + "load_error").scaled(pictureSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Keeping the aspect ratio can leave the pixmap smaller than the label in one direction;
    // centring splits the space left over.
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture, 0, Qt::AlignCenter);
    layout->addSpacing(QxStyle::dpiScaled(26));

    auto* text = new QLabel(QString::fromUtf8("网络连接异常，请稍后重试"), this);
    text->setFixedSize(QxStyle::dpiScaledSize(260, 44));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QxStyle::getFontStyle(QxStyle::dpiScaled(16), 0x3C414B));
    layout->addWidget(text, 0, Qt::AlignCenter);
    layout->addSpacing(QxStyle::dpiScaled(38));

    m_reloadButton->setFixedSize(QxStyle::dpiScaledSize(260, 45));
    m_reloadButton->setStyleSheet(QStringLiteral("background-color:#ffffff;border:1px solid #e7e9eb;border-radius:4px;"
                                                 "font-size:%1px; color:#626b84")
                                      .arg(QxStyle::dpiScaled(14)));
    m_reloadButton->setCursor(Qt::PointingHandCursor);
    m_reloadButton->setText(tr("重新加载"));
    layout->addWidget(m_reloadButton, 0, Qt::AlignCenter);
    connect(m_reloadButton, &QPushButton::clicked, this, &QxWebErrorPage::sendReloadRequest);
}
