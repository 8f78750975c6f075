#ifndef NBF_HTTP_REQUESTBODY_H
#define NBF_HTTP_REQUESTBODY_H

#include <string>

class JsonQtValue;

// "application/json; charset=utf-8": the content type of a body unless one is given.
extern const std::string MEDIA_TYPE_JSON;

// The payload of a POST, PUT or DELETE: a content type and bytes held inline, borrowed from the caller,
// or named by a file path. The request copies the bytes when its method is set, so a borrowed buffer
// must live only until Request::post, put or del has returned. Adds no header of its own.
class RequestBody {
public:
    enum BodyType {
        BODY_TYPE_FILE_ONLY = 0, // the inline text is a local path; a PUT streams that file
        BODY_TYPE_FILE = 1,      // file content held in memory (a block or a part)
        BODY_TYPE_DATA = 2,      // JSON, form text, XML
    };

    RequestBody();
    // Compact JSON of an object or array.
    explicit RequestBody(const JsonQtValue& json);
    // Borrows `data`; the body never frees it.
    RequestBody(const std::string& contentType, const char* data, int size, BodyType type);
    RequestBody(const std::string& contentType, const std::string& text, BodyType type);

    const std::string& contentType() const { return m_contentType; }
    // The borrowed buffer when there is one, else the inline bytes.
    const char* content() const { return m_buffer ? m_buffer : m_data.c_str(); }
    // For a file-only body, the length of the path text.
    int contentSize() const { return m_size; }
    bool isFile() const { return m_type == BODY_TYPE_FILE_ONLY || m_type == BODY_TYPE_FILE; }
    bool isBodyTypeFileOnly() const { return m_type == BODY_TYPE_FILE_ONLY; }

private:
    std::string m_contentType;
    std::string m_data;
    const char* m_buffer;
    int m_size;
    BodyType m_type;
};

#endif
