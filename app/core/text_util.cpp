/*
 * Cuts a text by inspecting only the last unit it would keep.
 */
#include "core/text_util.h"

QString leftWholeCharacters(const QString& text, int units)
{
    if (text.size() <= units) {
        return text;
    }
    // With units 3 and a high surrogate at index 2, end becomes 2.
    const int end = units > 0 && text.at(units - 1).isHighSurrogate() ? units - 1 : units;
    return text.left(end);
}
