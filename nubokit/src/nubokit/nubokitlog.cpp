/*
 * Makes the one logging category on first use; threads racing on the first call get the same
 * object.
 */
#include "nubokit/nubokitlog.h"

const QLoggingCategory& lcNubokit()
{
    static const QLoggingCategory* const category = new QLoggingCategory("ostrel.nubokit", QtInfoMsg);
    return *category;
}
