#ifndef APP_CORE_NUBOKIT_QX_RESPONSE_BEAN_H
#define APP_CORE_NUBOKIT_QX_RESPONSE_BEAN_H

#include <QString>

// The outcome of a blocking SDK call or a core-server operation. `result` is the error code text, empty
// exactly on success ("unKnownError" when the failure carried no code); `msg` the message of a failure;
// `data` the value, default until a success fills it.
template <typename T> struct QxResponseBean {
    QString result;
    QString msg;
    T data{};
};

struct QxResponseBeanVoid {
    QString result;
    QString msg;
};

#endif
