/*
 * Forwards tab requests to the one registered window through m_window, a pointer that is tested
 * before use, so calls made before a window registers or after it withdraws have no effect.
 */
#include "ui/browser/qx_multi_windows.h"

QxMultiWindowsManager* QxMultiWindowsManager::instance()
{
    static QxMultiWindowsManager manager;
    return &manager;
}

// Recursive, so a call that comes back into removeTab or getCurrentShowTab on the same thread,
// while the lock is held, does not block itself.
QxMultiWindowsManager::QxMultiWindowsManager() : m_mutex(true)
{}

QxMultiWindowsManager::~QxMultiWindowsManager()
{
    m_window = nullptr;
}

void QxMultiWindowsManager::setMultiWindow(IQxMultiWindows* window)
{
    m_window = window;
}

void QxMultiWindowsManager::removeMultiWindow(IQxMultiWindows* window)
{
    if (m_window == window)
        m_window = nullptr;
}

void QxMultiWindowsManager::removeTab(IQxTabWindow* tab)
{
    QxCoreMutexGuard guard(&m_mutex);
    if (m_window)
        m_window->removeTab(tab);
}

void QxMultiWindowsManager::titleChange(IQxTabWindow* tab)
{
    if (m_window)
        m_window->titleChange(tab);
}

void QxMultiWindowsManager::showTab(IQxTabWindow* tab)
{
    if (tab && m_window)
        m_window->showTab(tab);
}

// The search compares addresses only, so a pointer to a page already destroyed is never followed.
void QxMultiWindowsManager::reloadTab(IQxTabWindow* tab)
{
    // A tab menu may outlive its tab, closed by its page while the menu was open.
    if (tab && m_window && m_window->getAllTabs().contains(tab))
        tab->reload();
}

QVector<IQxTabWindow*> QxMultiWindowsManager::getAllTabs()
{
    return m_window ? m_window->getAllTabs() : QVector<IQxTabWindow*>();
}

IQxTabWindow* QxMultiWindowsManager::getCurrentShowTab()
{
    QxCoreMutexGuard guard(&m_mutex);
    return m_window ? m_window->getCurrentShowTab() : nullptr;
}
