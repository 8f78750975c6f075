#ifndef APP_CORE_TEXT_UTIL_H
#define APP_CORE_TEXT_UTIL_H

#include <QString>

// The first `units` UTF-16 units of `text` (all of it when it is no longer), one less where the cut would split
// a surrogate pair: a text from outside cut to a bound that still reads as whole characters. Any thread.
QString leftWholeCharacters(const QString& text, int units);

#endif
