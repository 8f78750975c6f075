/*
 * Shows a fixed-size white panel in the middle of a frameless, see-through dialog. The constructor
 * builds the whole picture once, so the owner can keep the dialog and open it again. The key and
 * close handlers swallow the ways out that QDialog offers by itself, which leaves the button's
 * click as the path to accept() and the sign-out.
 */
#include "ui/browser/qx_expire_tip_dialog.h"

#include "core/qx_core_server.h"
#include "ui/widgets/qx_style.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

QxExpireTipDialog::QxExpireTipDialog(QWidget* parent)
    : QDialog(parent),
      m_mainLayout(new QHBoxLayout(this)),
      m_contentPanel(new QWidget(this)),
      m_iconLabel(new QLabel(m_contentPanel)),
      m_textLabel(new QLabel(m_contentPanel)),
      m_reLoginButton(new QPushButton(m_contentPanel))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    // Without a translucent window the style sheet's alpha (100 of 255, about 39 % black) would
    // have nothing to shine through to, and the surround would be opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QxExpireTipDialog{ background: rgba(0, 0, 0, 100);}"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_contentPanel->setFixedSize(QxStyle::dpiScaledSize(450, 361));
    m_contentPanel->setStyleSheet(
        QStringLiteral("background: #FFFFFF; border: %1px solid #DCDCDC; border-radius: %2px;")
            .arg(QxStyle::dpiScaled(0))
            .arg(QxStyle::dpiScaled(2)));
    auto* contentLayout = new QVBoxLayout(m_contentPanel);
    contentLayout->setSpacing(0);
    contentLayout->setContentsMargins(QxStyle::dpiScaledMargins(0, 36, 0, 36));

    const QSize iconSize = QxStyle::dpiScaledSize(200, 180);
    m_iconLabel->setFixedSize(iconSize);
    m_iconLabel->setPixmap(
        QPixmap(ICON_PREFIX + "load_error").scaled(iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    contentLayout->addWidget(m_iconLabel, 0, Qt::AlignCenter);

    m_textLabel->setText(QString::fromUtf8("账号已退出， 请重新登录"));
    m_textLabel->setStyleSheet(
        QStringLiteral("background-color:#FFFFFF;font-size:%1px; color:#3C414B;").arg(QxStyle::dpiScaled(16)));
    contentLayout->addWidget(m_textLabel, 0, Qt::AlignCenter);

    m_reLoginButton->setText(QString::fromUtf8("重新登录"));
    m_reLoginButton->setFixedSize(QxStyle::dpiScaledSize(260, 45));
    m_reLoginButton->setStyleSheet(
        QStringLiteral("background-color:#FFFFFF; border:1px solid #E7E9EB;border-radius:2px;"
                       "font-size:%1px; color:#626B84;")
            .arg(QxStyle::dpiScaled(14)));
    contentLayout->addWidget(m_reLoginButton, 0, Qt::AlignCenter);
    connect(m_reLoginButton, &QPushButton::clicked, this, &QxExpireTipDialog::receReLoginBtnClicked);

    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    // The two empty splitters serve as spacers: with equal stretch they share the width left over
    // and keep the panel in the middle.
    m_mainLayout->addWidget(new QSplitter(this), 1, Qt::AlignVCenter);
    m_mainLayout->addWidget(m_contentPanel);
    m_mainLayout->addWidget(new QSplitter(this), 1, Qt::AlignVCenter);

    adjustSize();
}

void QxExpireTipDialog::receReLoginBtnClicked()
{
    // Closing comes first because the sign-out can take down the browser window, and this child
    // dialog with it; no member may be used after logout().
    accept();
    QxCore::getCoreServerInstance()->getUserMgr()->logout(true);
}

void QxExpireTipDialog::paintEvent(QPaintEvent*)
{
    // A QDialog paints its style-sheet background only when asked to.
    QxStyle::paintStyleSheetBackground(this);
}

void QxExpireTipDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog would reject on Escape; only the button ends this dialog.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

void QxExpireTipDialog::closeEvent(QCloseEvent* event)
{
    // An ignored close event keeps the window open. accept() is not stopped by this, as it hides
    // the dialog without sending a close event.
    event->ignore();
}
