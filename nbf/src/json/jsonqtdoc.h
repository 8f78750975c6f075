#ifndef NBF_JSON_JSONQTDOC_H
#define NBF_JSON_JSONQTDOC_H

#include "json/jsonqtvalue.h"

#include <QJsonDocument>
#include <QJsonParseError>

class QByteArray;

// A JSON document: the inherited value is its root, so a document goes wherever a JsonQtValue is expected.
// A fresh document must get setObjectType, setArrayType or parse before anything is added to its root.
class JsonQtDoc : public JsonQtValue {
public:
    // The root's allocator is the document itself.
    JsonQtDoc();
    // The root's allocator is `allocator` (the document itself when null): a sub-document built with the
    // outer document's allocator can then be added into it.
    explicit JsonQtDoc(void* allocator);

    JsonQtDoc& setObjectType();
    JsonQtDoc& setArrayType();
    // True when the text is valid JSON with an object or an array at the top. Otherwise the root keeps
    // its content and the parse error stays in the document.
    bool parse(const std::string& text);
    bool parse(const QByteArray& text);

    void* allocator() const { return m_allocator; }
    // True for an object or array root without entries and for any other root.
    bool isEmpty() const;
    const QJsonParseError& parseError() const { return m_parseError; }

private:
    void takeRootFromDocument();

    QJsonDocument m_document;
    QJsonParseError m_parseError;
};

#endif
