/*
 * Fills the payload so that content() and contentSize() describe the same bytes: text and JSON are
 * copied into m_data with m_buffer left null, while a caller's buffer is only pointed to.
 */
#include "http/requestbody.h"

#include "json/jsonutil.h"

const std::string MEDIA_TYPE_JSON = "application/json; charset=utf-8";

RequestBody::RequestBody() : m_contentType(MEDIA_TYPE_JSON), m_buffer(nullptr), m_size(0), m_type(BODY_TYPE_DATA)
{}

RequestBody::RequestBody(const JsonQtValue& json)
    : m_contentType(MEDIA_TYPE_JSON),
      m_data(nubokit::toString(json)),
      m_buffer(nullptr),
      m_size(static_cast<int>(m_data.size())),
      m_type(BODY_TYPE_DATA)
{}

RequestBody::RequestBody(const std::string& contentType, const char* data, int size, BodyType type)
    : m_contentType(contentType), m_buffer(data), m_size(size), m_type(type)
{}

RequestBody::RequestBody(const std::string& contentType, const std::string& text, BodyType type)
    : m_contentType(contentType), m_data(text), m_buffer(nullptr), m_size(static_cast<int>(text.size())), m_type(type)
{}
