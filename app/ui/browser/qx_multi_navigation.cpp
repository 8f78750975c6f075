#include "ui/browser/qx_multi_navigation.h"

#include "core/qx_core_server.h"
#include "ui/browser/qx_navigation_item.h"
#include "ui/widgets/qx_hline.h"
#include "ui/widgets/qx_mask_label.h"
#include "ui/widgets/qx_style.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcStrip, "ostrel.ui.strip")

const int RULE_COLOUR = 0xDCDCDC;
const int AVATAR_SIDE = 28;

} // namespace

QxMultiNavigation::QxMultiNavigation(QWidget* parent) : QxNavigationsBar(parent), m_headImage(new QxMaskLabel(this))
{
    QxCore::getCoreServerInstance()->getUserMgr()->listenUserInfos(this);
    initView();
}

QxMultiNavigation::~QxMultiNavigation()
{
    QxCore::getCoreServerInstance()->getUserMgr()->unlistenUserInfos(this);
}

void QxMultiNavigation::initView()
{
    m_items.clear();
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    setPalette(background);
    setAutoFillBackground(true);

    auto* bottomLine = new QxHLine(this, RULE_COLOUR);
    bottomLine->setFixedHeight(1);

    // The avatar column: the avatar centred, and under it the column's share of the bottom rule.
    auto* avatarColumn = new QVBoxLayout();
    avatarColumn->setContentsMargins(0, 0, 0, 0);
    avatarColumn->addStretch(1);
    avatarColumn->addWidget(m_headImage, 1, Qt::AlignHCenter);
    avatarColumn->addStretch(1);
    auto* avatarRule = new QxHLine(this, RULE_COLOUR);
    avatarRule->setFixedSize(QxStyle::dpiScaledSize(64, 1));
    avatarColumn->addWidget(avatarRule, 0, Qt::AlignBottom);
    initImageView();

    // Buttons go between the avatar column (index 0) and the bottom line, at layout indices 1 to n.
    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);
    m_mainLayout->addLayout(avatarColumn);
    m_mainLayout->addWidget(bottomLine, 1, Qt::AlignBottom);

    connect(m_headImage, &QxMaskLabel::clicked, this, &QxMultiNavigation::sendHeadImageClick);
}

void QxMultiNavigation::initImageView()
{
    const QSize side = QxStyle::dpiScaledSize(AVATAR_SIDE, AVATAR_SIDE);
    m_headImage->setFixedSize(side);
    qCDebug(lcStrip) << "Supported formats:" << QImageReader::supportedImageFormats();
    m_headImage->setPixmap(
        QPixmap(ICON_PREFIX + "default_photo").scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void QxMultiNavigation::addHomeNavigation(IQxTabWindow* tab)
{
    auto* item = new QxNavigationItem(tab, false, this);
    item->setFixedWidth(HOME_TAB_NAVI_WIDTH);
    item->setTitle(tab->title());
    m_items.insert(0, item);
    m_mainLayout->insertWidget(1, item, 0);
}

void QxMultiNavigation::showTabNavigation(IQxTabWindow* tab)
{
    const int index = indexOf(tab);
    if (index >= 0)
        showTabNavigation(index, true);
}

void QxMultiNavigation::showTabNavigation(int index, bool check)
{
    if (index < 0 || index >= m_items.size())
        return;
    const int last = m_items.size() - 1;
    for (int j = 0; j < m_items.size(); ++j) {
        if (check && j == index)
            m_items[j]->check();
        else
            m_items[j]->uncheck(j != index + 1, j == last);
    }
    update();
}

void QxMultiNavigation::titleChange(IQxTabWindow* tab)
{
    const int index = indexOf(tab);
    if (index < 0)
        return;
    QxNavigationItem* item = m_items[index];
    if (tab->isLoading() && tab->iconUrl().isEmpty())
        item->setLoading();
    else
        item->setIcon(tab->iconUrl());
    item->setTitle(tab->title());
}

int QxMultiNavigation::getTabNavigationCount() const
{
    return m_items.size();
}

IQxTabWindow* QxMultiNavigation::getTabWindow(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index]->getTabWindow() : nullptr;
}

QWidget* QxMultiNavigation::getHeadImage() const
{
    return m_headImage;
}

void QxMultiNavigation::onRefreshUserInfo(const QxUserRefreshInfo&)
{
    // The avatar keeps the default photo until pictures are fetched by URL.
}

void QxMultiNavigation::onShowMax()
{}

void QxMultiNavigation::onShowNormal()
{}

int QxMultiNavigation::indexOf(IQxTabWindow* tab) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->getTabWindow() == tab)
            return i;
    return -1;
}
