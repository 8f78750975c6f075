// The statistics library's readers of outside text: the send-URL expression, the stored form of an event,
// and the server's dynamic parameters merged reply after reply. Byte 0 chooses which one reads the rest.
// A stored event that is read back must write the same stored form again.

#include "fuzzsupport.h"

#include "dzeldynamicparam.h"
#include "dzelevent.h"
#include "dzelsender.h"

#include <QString>

namespace {

void checkExpression(const QString& expression)
{
    dzelsdk::DzelSender sender;
    if (!sender.parseExpUrls(expression)) {
        return;
    }
    int addresses = 0;
    for (const dzelsdk::DzelExpGroup& group : sender.getUrlGroups()) {
        addresses += group.size();
        // No reply may make the library build more than this.
        FUZZ_CHECK(addresses <= 1024);
        for (const QString& url : group) {
            // An unmatched "(" may stay behind as an address of its own (its request fails); an operator never.
            FUZZ_CHECK(!dzelsdk::DzelSender::isOperator(url) && url != QLatin1String(")"));
        }
    }
}

void checkEvent(const QString& text)
{
    const dzelsdk::DzelEvent event = dzelsdk::DzelEvent::fromJsonStr(text);
    if (!event.isValid()) {
        return;
    }
    const QString stored = event.toJsonStr();
    const dzelsdk::DzelEvent again = dzelsdk::DzelEvent::fromJsonStr(stored);
    FUZZ_CHECK(again.isValid());
    FUZZ_CHECK(again.toJsonStr() == stored);
    FUZZ_CHECK(again.getEventTick() == event.getEventTick() && again.getEventCount() == event.getEventCount());
}

void checkParameters(const QString& first, const QString& second)
{
    dzelsdk::DzelDynamicParam parameters;
    for (const QString& reply : {first, second}) {
        parameters.updateDynamicParam(reply);
        parameters.getSendUrls();
        parameters.getUploadStrategy();
        parameters.getABTest();
        parameters.getEventParam(QStringLiteral("click"));
        parameters.checkABTestTagExist(QStringLiteral("a"));
        for (const dzelsdk::DzelEventParam& event : parameters.getEvents().events) {
            parameters.getEventParam(event.name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    switch (input.byte() % 3) {
    case 0:
        checkExpression(QString::fromStdString(input.rest()));
        break;
    case 1:
        checkEvent(QString::fromStdString(input.rest()));
        break;
    default: {
        const std::string rest = input.rest();
        // Two replies, split at the first zero byte.
        const size_t split = rest.find('\0');
        checkParameters(QString::fromStdString(rest.substr(0, split)),
                        split == std::string::npos ? QString() : QString::fromStdString(rest.substr(split + 1)));
        break;
    }
    }
    return 0;
}
