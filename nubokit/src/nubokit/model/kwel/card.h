#ifndef NUBOKIT_MODEL_KWEL_CARD_H
#define NUBOKIT_MODEL_KWEL_CARD_H

#include <string>

class JsonQtValue;

namespace nubokit {

// The note part of a card reference: the note's title. Never fails.
struct CardNote {
    static CardNote fromJsonObject(const JsonQtValue& object);

    std::string title;
};

// The file part of a card reference: the file's name. Never fails.
struct CardFile {
    static CardFile fromJsonObject(const JsonQtValue& object);

    std::string fname;
};

// The card a message refers to. The note and file parts never make it fail; nothing checks `ctype`
// against them.
struct Card {
    static Card fromJsonObject(const JsonQtValue& object);

    CardNote note;
    CardFile file;
    std::string target_id;
    std::string id;
    std::string ctype;
};

} // namespace nubokit

#endif
