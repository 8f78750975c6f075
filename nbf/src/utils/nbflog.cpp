/*
 * Hands out one shared logging category, created thread-safely on first call.
 */
#include "utils/nbflog.h"

const QLoggingCategory& lcNbf()
{
    static const QLoggingCategory* const category = new QLoggingCategory("ostrel.nbf", QtInfoMsg);
    return *category;
}
