/*
 * Turns a send-URL expression into an ordered list of URL groups and posts one body to one group
 * at a time. The text is cut into tokens, put into postfix order and expanded on a stack into
 * `urlGroups`, which `groupIndex` then walks. `connections` holds the requests of the current
 * group alone, and state() sums up their codes. At a completion the session finds the sender by
 * its connection, reads state() and, once that is not 0, asks for the next group or deletes the
 * sender.
 */
#include "dzelsender.h"

namespace dzelsdk {

namespace {

const QString OPEN = QStringLiteral("(");
const QString CLOSE = QStringLiteral(")");
const QString AND = QStringLiteral("and");
const QString OR = QStringLiteral("or");
// Operators are the lower-case words with exactly one blank on each side.
const QString AND_TEXT = QStringLiteral(" and ");
const QString OR_TEXT = QStringLiteral(" or ");

} // namespace

DzelSender::~DzelSender()
{
    clearHttpConnect();
}

bool DzelSender::send(const DzelSendParam& sendParam)
{
    // Kept as a copy because a later group posts the same body with the same callback after this
    // call has returned.
    param = sendParam;
    if (!parseExpUrls(param.urlExpression)) {
        return false;
    }
    groupIndex = -1;
    sendNextUrlGroup();
    // parseExpUrls() also returns true when the expansion gave no groups. hasNextUrlGroup() then
    // compares -1 with -1, so nothing was posted.
    return !urlGroups.isEmpty();
}

bool DzelSender::parseExpUrls(const QString& expression)
{
    const QStringList tokens = extractExpElement(expression);
    if (tokens.isEmpty()) {
        return false;
    }
    const QStringList postfix = inFixExp2SuffixExp(tokens);
    if (postfix.isEmpty()) {
        return false;
    }
    urlGroups = expandSuffixExp(postfix);
    return true;
}

// Blanks beyond an operator's own two stay in the operand: "a  and b", with two blanks before
// "and", gives "a ", "and", "b".
QStringList DzelSender::extractExpElement(const QString& expression)
{
    QStringList tokens;
    int position = 0;
    while (position < expression.size()) {
        if (expression.at(position) == QLatin1Char('(')) {
            tokens.append(OPEN);
            position += 1;
        } else if (expression.at(position) == QLatin1Char(')')) {
            tokens.append(CLOSE);
            position += 1;
        } else if (expression.midRef(position).startsWith(AND_TEXT)) {
            tokens.append(AND);
            position += AND_TEXT.size();
        } else if (expression.midRef(position).startsWith(OR_TEXT)) {
            tokens.append(OR);
            position += OR_TEXT.size();
        } else {
            // The operand ends at the nearest delimiter of any kind: in "a or b and c" the search
            // from 0 finds " and " at 6 but " or " at 1, so the token is "a".
            int end = expression.size();
            for (const QString& delimiter : {OPEN, CLOSE, AND_TEXT, OR_TEXT}) {
                const int found = expression.indexOf(delimiter, position);
                if (found >= 0 && found < end) {
                    end = found;
                }
            }
            tokens.append(expression.mid(position, end - position));
            position = end;
        }
    }
    return tokens;
}

QStringList DzelSender::inFixExp2SuffixExp(const QStringList& tokens)
{
    QStringList output;
    QStringList stack;
    for (const QString& token : tokens) {
        if (token == OPEN) {
            stack.append(token);
        } else if (token == CLOSE) {
            while (!stack.isEmpty() && stack.last() != OPEN) {
                output.append(stack.takeLast());
            }
            // A ")" without its "(" is dropped.
            if (!stack.isEmpty()) {
                stack.removeLast();
            }
        } else if (isOperator(token)) {
            // Popping on equal rank as well makes operators group from the left. "a or b and c"
            // becomes a b c and or; "a and b or c" becomes a b and c or.
            while (!stack.isEmpty() && stack.last() != OPEN && operatorPrioridCompare(stack.last(), token) >= 0) {
                output.append(stack.takeLast());
            }
            stack.append(token);
        } else {
            output.append(token);
        }
    }
    // An unmatched "(" ends up as an operand of its own, whose request fails.
    while (!stack.isEmpty()) {
        output.append(stack.takeLast());
    }
    return output;
}

namespace {

// The expression comes from the statistics server, and "and" multiplies groups: twenty-odd "(a or b)" joined by
// "and" would ask for gigabytes. No real expression comes near this many addresses.
const int MAX_EXPANDED_URLS = 1024;

qint64 urlCount(const QList<DzelExpGroup>& groups)
{
    qint64 count = 0;
    for (const DzelExpGroup& group : groups) {
        count += group.size();
    }
    return count;
}

} // namespace

// "(a or b) and c" arrives as a b or c and: "or" leaves [b], [a], then "and" leaves [c, b], [c,
// a], so c and b are posted first.
QList<DzelExpGroup> DzelSender::expandSuffixExp(const QStringList& tokens)
{
    QList<DzelVecExpGroup> stack;
    for (const QString& token : tokens) {
        if (!isOperator(token)) {
            stack.append(DzelVecExpGroup{DzelExpGroup{token}});
            continue;
        }
        if (stack.size() < 2) {
            return {};
        }
        const DzelVecExpGroup right = stack.takeLast();
        const DzelVecExpGroup left = stack.takeLast();
        // Counted before the groups are built, so an oversized product is never allocated. Seven
        // "(a or b)" joined by "and" hold 128 groups of 7, 896 addresses; an eighth makes 2048 and
        // is refused.
        const qint64 expanded = token == OR ? urlCount(right) + urlCount(left)
                                            : urlCount(right) * left.size() + urlCount(left) * right.size();
        if (expanded > MAX_EXPANDED_URLS) {
            return {};
        }
        stack.append(token == OR ? orExpGroup(right, left) : andExpGroup(right, left));
    }
    return stack.isEmpty() ? QList<DzelExpGroup>() : stack.last();
}

QList<DzelExpGroup> DzelSender::andExpGroup(const DzelVecExpGroup& right, const DzelVecExpGroup& left)
{
    QList<DzelExpGroup> groups;
    for (const DzelExpGroup& a : right) {
        for (const DzelExpGroup& b : left) {
            groups.append(a + b);
        }
    }
    return groups;
}

QList<DzelExpGroup> DzelSender::orExpGroup(const DzelVecExpGroup& first, const DzelVecExpGroup& second)
{
    return first + second;
}

bool DzelSender::isOperator(const QString& token)
{
    return token == AND || token == OR;
}

int DzelSender::operatorPrioridCompare(const QString& first, const QString& second)
{
    if (first == second) {
        return 0;
    }
    return first == AND ? 1 : -1;
}

void DzelSender::sendNextUrlGroup()
{
    // Dropped first, so that state() judges the new group only.
    clearHttpConnect();
    if (!hasNextUrlGroup()) {
        return;
    }
    ++groupIndex;
    for (const QString& url : urlGroups.at(groupIndex)) {
        doSingleSend(url);
    }
}

bool DzelSender::hasNextUrlGroup() const
{
    return groupIndex < urlGroups.size() - 1;
}

void DzelSender::doSingleSend(const QString& url)
{
    DzelRequestParam request;
    request.type = DCHTTPREQUEST_POST;
    request.url = url;
    request.body = param.body;
    request.callbackTag = param.callbackTag;
    request.callback = param.callback;
    request.compress = param.compress;
    connections.append(DzelHttpMgr::getInstance()->sendRequest(request));
}

// A failure (code 1) outweighs requests still waiting (code -1): -1 and 1 give 2, -1 and 0 give 0.
// With no connections the result is 1.
int DzelSender::state() const
{
    bool waiting = false;
    for (const DzelHttpConnect* connection : connections) {
        const int code = connection->getReponseCode();
        if (code == 1) {
            return 2;
        }
        waiting = waiting || code == -1;
    }
    return waiting ? 0 : 1;
}

bool DzelSender::contain(const DzelHttpConnect* connection) const
{
    return connections.contains(const_cast<DzelHttpConnect*>(connection));
}

void DzelSender::clearHttpConnect()
{
    // Deletion is deferred because a completion can lead here with its own connection. Emptying
    // the list at once means contain() no longer matches the old ones, so their late completions
    // find no sender.
    for (DzelHttpConnect* connection : connections) {
        connection->deleteLater();
    }
    connections.clear();
}

} // namespace dzelsdk
