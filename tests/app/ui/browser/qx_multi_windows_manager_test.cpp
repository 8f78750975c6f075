// The manager forwards to the registered window, and does nothing without one: no window before the browser
// registers, none after it withdrew.

#include "ui/browser/qx_multi_windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingTab : public IQxTabWindow {
public:
    QString title() const override { return QString(); }
    QString iconUrl() const override { return QString(); }
    bool isLoading() const override { return false; }
    QxTabWindowType tabType() const override { return QX_TAB_WINDOW_OTHER; }
    QString url() const override { return QString(); }
    void reload() override { ++reloads; }
    void load() override {}
    void notifyResizeEvent() override {}

    int reloads = 0;
};

// Records each call as "<operation>:<tab or null>".
class RecordingWindow : public IQxMultiWindows {
public:
    void show() override {}
    void show(QRect) override {}
    void addTab(IQxTabWindow*) override {}
    void addHomeTab(IQxTabWindow*) override {}
    void showTab(IQxTabWindow* tab) override { record("showTab", tab); }
    void removeTab(IQxTabWindow* tab) override { record("removeTab", tab); }
    void titleChange(IQxTabWindow* tab) override { record("titleChange", tab); }
    void setTitle(const QString&) override {}
    void deleteLater() override {}
    void clearTab() override {}
    void hide() override {}
    QVector<IQxTabWindow*> getAllTabs() override { return tabs; }
    IQxTabWindow* getCurrentShowTab() override { return tabs.value(0); }

    void record(const char* operation, IQxTabWindow* tab)
    {
        calls.push_back(std::string(operation) + (tab ? ":tab" : ":null"));
    }

    QVector<IQxTabWindow*> tabs;
    std::vector<std::string> calls;
};

// Every forwarding operation, with and without a tab.
void callEverything(QxMultiWindowsManager* manager, RecordingTab* tab)
{
    for (IQxTabWindow* argument : {static_cast<IQxTabWindow*>(tab), static_cast<IQxTabWindow*>(nullptr)}) {
        manager->removeTab(argument);
        manager->titleChange(argument);
        manager->showTab(argument);
        manager->reloadTab(argument);
    }
}

} // namespace

TEST(QxMultiWindowsManager, WithoutAWindowNothingHappensAndQueriesAreEmpty)
{
    QxMultiWindowsManager* manager = QxMultiWindowsManager::instance();
    RecordingWindow window;
    window.tabs = {nullptr};
    manager->setMultiWindow(&window);
    manager->removeMultiWindow(&window);

    RecordingTab tab;
    callEverything(manager, &tab);
    EXPECT_TRUE(manager->getAllTabs().isEmpty());
    EXPECT_EQ(nullptr, manager->getCurrentShowTab());
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(0, tab.reloads);
}

TEST(QxMultiWindowsManager, ForwardsToTheWindowAndReloadsThePageItself)
{
    QxMultiWindowsManager* manager = QxMultiWindowsManager::instance();
    RecordingWindow window;
    RecordingTab tab;
    window.tabs = {&tab};
    manager->setMultiWindow(&window);

    callEverything(manager, &tab);
    // A null tab still reaches removeTab (which destroys nothing); show and reload skip it.
    EXPECT_EQ((std::vector<std::string>{"removeTab:tab", "titleChange:tab", "showTab:tab", "removeTab:null",
                                        "titleChange:null"}),
              window.calls);
    EXPECT_EQ(1, tab.reloads);
    EXPECT_EQ(window.tabs, manager->getAllTabs());
    EXPECT_EQ(&tab, manager->getCurrentShowTab());
    // A tab that the window no longer holds (closed while its menu was open) is not touched.
    RecordingTab closed;
    manager->reloadTab(&closed);
    EXPECT_EQ(0, closed.reloads);

    // Only the registered window withdraws it.
    RecordingWindow older;
    manager->removeMultiWindow(&older);
    EXPECT_EQ(&tab, manager->getCurrentShowTab());
    manager->removeMultiWindow(&window);
    EXPECT_EQ(nullptr, manager->getCurrentShowTab());
}
