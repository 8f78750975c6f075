/*
 * Lays out the tab buttons beside the user's avatar and lets the user drag them into another
 * order. The button list and the horizontal layout hold the same order, the layout one place
 * further on because the avatar column comes first, so an insertion or removal has to touch both.
 * A drag starts at a press, which hands the button to a floating ghost; moves shift the ghost and
 * carry the real button past its neighbours, and the release only puts the ghost away. The avatar
 * comes through a picture cache that decodes off the GUI thread.
 */
#include "ui/browser/qx_multi_navigation.h"

#include "core/cache/picture_reader.h"
#include "core/qx_core_server.h"
#include "ui/browser/qx_navation_move_item.h"
#include "ui/browser/qx_navigation_item.h"
#include "ui/browser/qx_tab_short_cut.h"
#include "ui/widgets/modal_dialogs.h"
#include "ui/widgets/qx_hline.h"
#include "ui/widgets/qx_mask_label.h"
#include "ui/widgets/qx_style.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcStrip, "ostrel.ui.strip")

const int RULE_COLOUR = 0xDCDCDC;
const int AVATAR_SIDE = 28;
// Room the ghost keeps from the home button.
const int GHOST_HOME_GAP = 36;

// The grab offset of the drag in progress: the mouse's x minus the ghost's x.
int shiftX = 0;

} // namespace

QxMultiNavigation::QxMultiNavigation(QWidget* parent) : QxNavigationsBar(parent), m_headImage(new QxMaskLabel(this))
{
    QxCore::getCoreServerInstance()->getUserMgr()->listenUserInfos(this);
    initView();
    initUrlCache();
}

QxMultiNavigation::~QxMultiNavigation()
{
    // Matches the listen call in the constructor; a refresh reported after this point must not
    // reach a destroyed strip.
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
    // This line takes whatever width the buttons leave, which keeps them to the left. It has to
    // stay the last entry of the layout.
    m_mainLayout->addWidget(bottomLine, 1, Qt::AlignBottom);

    m_moveItem = new QxNavationMoveItem(this);
    m_moveItem->hide();
    // A drag whose release went elsewhere ends at the next move without the button.
    setMouseTracking(true);

    connect(m_headImage, &QxMaskLabel::clicked, this, &QxMultiNavigation::sendHeadImageClick);
    // The strip filters its own events, so eventFilter() sees a key press before the widget's
    // normal key handling does.
    installEventFilter(this);
}

void QxMultiNavigation::initImageView()
{
    const QSize side = QxStyle::dpiScaledSize(AVATAR_SIDE, AVATAR_SIDE);
    m_headImage->setFixedSize(side);
    qCDebug(lcStrip) << "Supported formats:" << QImageReader::supportedImageFormats();
    m_headImage->setPixmap(
        QPixmap(ICON_PREFIX + "default_photo").scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void QxMultiNavigation::addTabNavigation(IQxTabWindow* tab)
{
    auto* item = new QxNavigationItem(tab, true, this);
    item->setMinimumWidth(MIN_TAB_NAVI_WIDTH);
    item->setMaximumWidth(MAX_TAB_NAVI_WIDTH);
    item->setTitle(tab->title());
    if (tab->isLoading())
        item->setLoading();
    else
        item->setIcon(tab->iconUrl(), tab->iconPixmap());
    m_items.append(item);
    // The list already holds the new button, so its size is the layout index just before the
    // bottom line: the home button and one new tab make 2. Stretch 2 against the line's 1 lets
    // tabs widen faster than the line, up to their maximum width.
    m_mainLayout->insertWidget(m_items.size(), item, 2);
}

// The list counts the home button but not the tab to come, so its size equals the number of
// ordinary tabs after the addition. With home and three tabs, 600 pixels left over are divided by
// 4, and each tab would get 150. The empty case returns early and avoids a division by zero.
bool QxMultiNavigation::canAddTab()
{
    if (m_items.isEmpty())
        return true;
    return (width() - m_headImage->width() - HOME_TAB_NAVI_WIDTH) / m_items.size() >= MIN_TAB_NAVI_WIDTH;
}

void QxMultiNavigation::initUrlCache()
{
    // A QPixmap may be made on the GUI thread only: the picture pool decodes the picture once, at the size shown
    // (a picture over MAX_PICTURE_SIDE is refused unread), and the done function only converts the small image.
    const qreal ratio = devicePixelRatioF();
    // Physical pixels: a side of 28 at a ratio of 2 is decoded at 56, and setDevicePixelRatio()
    // below brings it back to 28 on screen.
    const QSize shown = QxStyle::dpiScaledSize(AVATAR_SIDE, AVATAR_SIDE) * ratio;
    // Captures only the size, by value, because this function runs on the picture pool, where the
    // strip's widgets must not be touched.
    m_avatarCache.setExtraWorkFunc(
        [shown](const QxCore::QxQNetCacheInfo& info) -> std::shared_ptr<QxCore::IQxQNetCacheData> {
            auto picture = std::make_shared<QxCore::QxQNetCacheExtraData<QImage>>();
            picture->data = readPicture(info.path, shown);
            return picture;
        });
    m_avatarCache.setDoneFunc([this, ratio] {
        const auto picture =
            std::dynamic_pointer_cast<QxCore::QxQNetCacheExtraData<QImage>>(m_avatarCache.getExtraData());
        // A picture that could not be read leaves the avatar as it was.
        if (picture && picture->ready && !picture->data.isNull()) {
            QPixmap avatar = QPixmap::fromImage(picture->data);
            avatar.setDevicePixelRatio(ratio);
            m_headImage->setPixmap(avatar);
            // Held as long as this avatar shows; assigning the hold of a newer picture gives up
            // the former one.
            m_avatarHold = m_avatarCache.getCacheInfo().hold;
        }
    });
}

void QxMultiNavigation::addHomeNavigation(IQxTabWindow* tab)
{
    auto* item = new QxNavigationItem(tab, false, this);
    item->setFixedWidth(HOME_TAB_NAVI_WIDTH);
    item->setTitle(tab->title());
    // Goes to the front of both orders whatever is there already: list index 0, layout index 1.
    // Stretch 0 and the fixed width keep it out of the sharing of free space, which canAddTab()
    // counts on.
    m_items.insert(0, item);
    m_mainLayout->insertWidget(1, item, 0);
}

void QxMultiNavigation::showTabNavigation(IQxTabWindow* tab)
{
    const int index = indexOf(tab);
    if (index >= 0)
        showTabNavigation(index, true);
}

// With four buttons and index 1, button 1 is checked, 0 gets uncheck(true, false), 2 as the right
// neighbour gets uncheck(false, false) and 3 as the last gets uncheck(true, true). The drag passes
// check as false, and then the button at the index is unchecked like the others.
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

// Returns the place the button had before its removal, from which the window picks the neighbour
// to show, or -1 for an unknown tab.
int QxMultiNavigation::removeTabNavigation(IQxTabWindow* tab)
{
    const int index = indexOf(tab);
    if (index >= 0)
        removeTabNavigation(index);
    return index;
}

void QxMultiNavigation::removeTabNavigation(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    QxNavigationItem* item = m_items.takeAt(index);
    // A button can go in the middle of its own drag. The ghost has to let go of it, or endDrag()
    // would use a deleted button.
    if (m_moveItem->getNavigationItem() == item) {
        m_moveItem->hide();
        m_moveItem->setNavigationItem(nullptr);
    }
    m_mainLayout->removeWidget(item);
    item->hide();
    // Its tab menu may still show, with the button's own code waiting under it.
    ModalDialogs::deleteLaterWhenReturned(item);
}

void QxMultiNavigation::clearTab()
{
    // Taking the last button first leaves the indices of the others unchanged.
    while (!m_items.isEmpty())
        removeTabNavigation(m_items.size() - 1);
}

void QxMultiNavigation::titleChange(IQxTabWindow* tab)
{
    const int index = indexOf(tab);
    if (index < 0)
        return;
    QxNavigationItem* item = m_items[index];
    // The waiting sign shows only while there is no icon at all; a tab that has one keeps it while
    // it loads again.
    if (tab->isLoading() && tab->iconUrl().isEmpty() && tab->iconPixmap().isNull())
        item->setLoading();
    else
        item->setIcon(tab->iconUrl(), tab->iconPixmap());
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

// The argument is ignored and the current user data is read afresh. Without user data or an avatar
// address the present picture stays.
void QxMultiNavigation::onRefreshUserInfo(const QxUserRefreshInfo&)
{
    QxUserInfo info;
    if (QxCore::getCoreServerInstance()->getUserMgr()->getUserInfo(&info) && !info.avatarUrl.isEmpty())
        m_avatarCache.load(info.avatarUrl, QString());
}

void QxMultiNavigation::onShowMax()
{}

void QxMultiNavigation::onShowNormal()
{}

// Both edges count as inside, so on a shared border the earlier button in the list wins: with
// buttons at 0 and 100, each 100 wide, x = 100 yields the first.
QxNavigationItem* QxMultiNavigation::navigationitemAt(const QPoint& pos)
{
    for (QxNavigationItem* item : m_items) {
        const QRect area = item->geometry();
        if (area.x() <= pos.x() && pos.x() <= area.x() + area.width() && area.y() <= pos.y() &&
            pos.y() <= area.y() + area.height())
            return item;
    }
    return nullptr;
}

void QxMultiNavigation::mousePressEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        QxNavigationItem* item = navigationitemAt(event->localPos().toPoint());
        if (item && item->getTabWindow() && item->getTabWindow()->tabType() != QX_TAB_WINDOW_HOME) {
            item->setMovingVisible(false);
            m_moveItem->setNavigationItem(item);
            // Measured after the ghost has got its button. A press at 330 with the ghost at 300
            // stores 30, so a move to 350 puts the ghost at 320.
            shiftX = event->localPos().toPoint().x() - m_moveItem->x();
        }
    }
    QWidget::mousePressEvent(event);
}

void QxMultiNavigation::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        if (m_moveItem->isVisible())
            movingItem(event->localPos().toPoint());
        else
            QxNavigationsBar::mouseMoveEvent(event);
    } else if (m_moveItem->isVisible()) {
        endDrag();
    }
}

void QxMultiNavigation::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_moveItem->isVisible())
        endDrag();
    QWidget::mouseReleaseEvent(event);
}

// There is no order to commit, since the moves have already rearranged the list and the layout.
// The ghost keeps its button pointer until the next press or until that button is removed.
void QxMultiNavigation::endDrag()
{
    if (QxNavigationItem* item = m_moveItem->getNavigationItem())
        item->setMovingVisible(true);
    m_moveItem->hide();
}

void QxMultiNavigation::movingItem(const QPoint& pos)
{
    const int x = pos.x() - shiftX;
    const int minX = m_headImage->width() + HOME_TAB_NAVI_WIDTH + QxStyle::dpiScaled(GHOST_HOME_GAP);
    const int maxX = width() - m_moveItem->width();
    // With limits 200 and 800, an x of 150 becomes 200 and an x of 900 becomes 800. In a strip so
    // narrow that maxX is below minX, the right limit wins.
    const int clamped = std::min(std::max(x, minX), maxX);
    // Once held at an end, the mouse carries the ghost by its middle.
    if (x < minX || std::max(x, minX) > maxX)
        shiftX = m_moveItem->width() / 2;
    // Read before the move, as the comparison gives the direction and so the edge to test: the
    // ghost's left edge when going left, else its right edge.
    const int before = m_moveItem->x();
    m_moveItem->move(clamped);
    if (clamped < before)
        checkLeftMovingItem();
    else
        checkRightMovingItem();
}

// Takes the button out of both orders but neither hides nor deletes it; the caller has to insert
// it into both again. Indices looked up before this call are stale for the buttons to its right.
void QxMultiNavigation::takeButton(QxNavigationItem* item)
{
    m_mainLayout->removeWidget(item);
    m_items.removeOne(item);
}

void QxMultiNavigation::checkLeftMovingItem()
{
    QxNavigationItem* dragged = m_moveItem->getNavigationItem();
    const int ghostX = m_moveItem->x();
    QxNavigationItem* target = navigationitemAt(QPoint(ghostX, m_moveItem->y()));
    // The ghost's left edge must lie in the target's left half: for a target at 300 that is 120
    // wide, from 300 to 360. The home button is no target, so it stays first.
    if (!target || !dragged || target == dragged || !target->getTabWindow() ||
        target->getTabWindow()->tabType() == QX_TAB_WINDOW_HOME || ghostX < target->x() ||
        ghostX > target->x() + target->width() / 2)
        return;
    takeButton(dragged);
    // Looked up only after the removal. Dragging C in home, A, B, C onto A leaves home, A, B; A
    // has list index 1 and layout index 2, and C takes both places, giving home, C, A, B.
    const int layoutIndex = m_mainLayout->indexOf(target);
    const int itemIndex = m_items.indexOf(target);
    m_mainLayout->insertWidget(layoutIndex, dragged, 2);
    m_items.insert(itemIndex, dragged);
    showTabNavigation(itemIndex, false);
}

void QxMultiNavigation::checkRightMovingItem()
{
    QxNavigationItem* dragged = m_moveItem->getNavigationItem();
    const int right = m_moveItem->x() + m_moveItem->width();
    QxNavigationItem* target = navigationitemAt(QPoint(right, m_moveItem->y()));
    // The mirror of the left case: the ghost's right edge must lie in the target's right half,
    // from 360 to 420 for a target at 300 that is 120 wide.
    if (!target || !dragged || target == dragged || !target->getTabWindow() ||
        target->getTabWindow()->tabType() == QX_TAB_WINDOW_HOME || right < target->x() + target->width() / 2 ||
        right > target->x() + target->width())
        return;
    takeButton(dragged);
    const int layoutIndex = m_mainLayout->indexOf(target);
    const int itemIndex = m_items.indexOf(target);
    // One past the target. Dragging A in home, A, B onto B leaves home, B with B at list index 1,
    // so A goes in at 2, and at 3 in the layout.
    m_mainLayout->insertWidget(layoutIndex + 1, dragged, 2);
    m_items.insert(itemIndex + 1, dragged);
    showTabNavigation(itemIndex + 1, false);
}

bool QxMultiNavigation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Auto-repeat counts as no shortcut, so a held key acts once. The event is not consumed
        // here either way; it goes on to the base class.
        const int type = keyEvent->isAutoRepeat() ? -1 : QxTabShortCut::typeOf(keyEvent->key(), keyEvent->modifiers());
        if (type >= 0)
            QxTabShortCut::doTabShortCut(static_cast<QxTabShortCutType>(type));
    }
    return QxNavigationsBar::eventFilter(watched, event);
}

int QxMultiNavigation::indexOf(IQxTabWindow* tab) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->getTabWindow() == tab)
            return i;
    return -1;
}
