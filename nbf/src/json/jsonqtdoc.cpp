/*
 * Keeps a QJsonDocument for parsing and copies its root into the inherited value, which is what
 * readers and inserts work on. Later changes to the root therefore do not reach m_document.
 */
#include "json/jsonqtdoc.h"

#include <QByteArray>

JsonQtDoc::JsonQtDoc() : JsonQtDoc(nullptr)
{}

JsonQtDoc::JsonQtDoc(void* allocator)
{
    m_allocator = allocator ? allocator : this;
    m_flags = kMutable | kDocumentRoot;
    m_parseError.offset = 0;
    m_parseError.error = QJsonParseError::NoError;
}

JsonQtDoc& JsonQtDoc::setObjectType()
{
    m_document.setObject(QJsonObject());
    takeRootFromDocument();
    return *this;
}

JsonQtDoc& JsonQtDoc::setArrayType()
{
    m_document.setArray(QJsonArray());
    takeRootFromDocument();
    return *this;
}

bool JsonQtDoc::parse(const std::string& text)
{
    // The wrapper does not copy the text, which is enough because parsing ends before this call
    // returns.
    return parse(QByteArray::fromRawData(text.data(), static_cast<int>(text.size())));
}

bool JsonQtDoc::parse(const QByteArray& text)
{
    m_document = QJsonDocument::fromJson(text, &m_parseError);
    takeRootFromDocument();
    return !m_document.isNull();
}

void JsonQtDoc::takeRootFromDocument()
{
    if (m_document.isObject()) {
        m_value = m_document.object();
    } else if (m_document.isArray()) {
        m_value = m_document.array();
    }
    // Overwrites all flags, so a root emptied by an insert into another value becomes mutable
    // again.
    m_flags = kMutable | kDocumentRoot;
}

bool JsonQtDoc::isEmpty() const
{
    if (isObject()) {
        return m_value.toObject().isEmpty();
    }
    if (isArray()) {
        return m_value.toArray().isEmpty();
    }
    return true;
}
