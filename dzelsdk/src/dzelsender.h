#ifndef DZELSDK_DZELSENDER_H
#define DZELSDK_DZELSENDER_H

#include "dzelevent.h"
#include "dzelhttpconnect.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace dzelsdk {

// What one upload carries: an event batch, or the parameter request (tag "dynamicParamFinishCallBack", no
// events).
struct DzelSendParam {
    bool compress = false;
    QString urlExpression;
    QByteArray body;
    QString callbackTag;
    DzelHttpCallback callback = nullptr;
    DzelEventGroup relatedEventGroup;
};

// URLs posted at once; the group succeeds only when all of them do.
using DzelExpGroup = QStringList;
// Alternatives, in the order they are tried.
using DzelVecExpGroup = QList<DzelExpGroup>;

// One upload through a send-URL expression: URLs joined by " and " (post to all) and " or " (try in turn), with
// parentheses; "and" binds more tightly, both group from the left, and the right operand's groups come first.
// It posts the body to every URL of the first group and, when the session asks after a failure, to the next
// group. Made, driven and deleted on the statistics thread.
class DzelSender {
public:
    DzelSender() = default;
    // Schedules the connections still held for deletion; their replies are never looked at.
    ~DzelSender();
    DzelSender(const DzelSender&) = delete;
    DzelSender& operator=(const DzelSender&) = delete;

    // Copies `param`, expands its expression and posts to the first group. False, with nothing posted, when
    // the expression yields no URL group: no completion will ever arrive for this sender.
    bool send(const DzelSendParam& param);

    // Fills urlGroups; false when the expression has no token or its postfix form is empty.
    bool parseExpUrls(const QString& expression);
    static QStringList extractExpElement(const QString& expression);
    static QStringList inFixExp2SuffixExp(const QStringList& tokens);
    // Empty when an operator lacks an operand or the groups would hold more than 1024 addresses in all.
    static QList<DzelExpGroup> expandSuffixExp(const QStringList& tokens);
    // For each group of `right`, each group of `left`: the right group's URLs, then the left group's.
    static QList<DzelExpGroup> andExpGroup(const DzelVecExpGroup& right, const DzelVecExpGroup& left);
    static QList<DzelExpGroup> orExpGroup(const DzelVecExpGroup& first, const DzelVecExpGroup& second);
    static bool isOperator(const QString& token);
    // 0 when equal; 1 when `first` is "and" and `second` is not; -1 otherwise.
    static int operatorPrioridCompare(const QString& first, const QString& second);

    // Drops the current group's connections and posts to every URL of the next group, when there is one.
    void sendNextUrlGroup();
    bool hasNextUrlGroup() const;
    void doSingleSend(const QString& url);

    // 0 waiting, 1 every request of the current group succeeded, 2 one of them failed.
    int state() const;
    bool contain(const DzelHttpConnect* connection) const;
    QString callBackTag() const { return param.callbackTag; }
    DzelEventGroup getRelatedEventGroup() const { return param.relatedEventGroup; }
    QList<DzelExpGroup> getUrlGroups() const { return urlGroups; }
    void clearHttpConnect();
    void close() { clearHttpConnect(); }

private:
    DzelSendParam param;
    QList<DzelExpGroup> urlGroups;
    int groupIndex = -1;
    QList<DzelHttpConnect*> connections;
};

} // namespace dzelsdk

#endif
