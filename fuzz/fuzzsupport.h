#ifndef FUZZ_FUZZSUPPORT_H
#define FUZZ_FUZZSUPPORT_H

// What every fuzz target shares: a property check that aborts (so libFuzzer and the corpus replay both
// report it as a finding), quiet Qt logging, and a reader that cuts the input into the pieces a target needs.

#include <QLoggingCategory>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// A broken property is a finding like a crash: say which one, then abort.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);                      \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

namespace fuzz {

// The libraries' diagnostics would only slow the run down.
inline void quietQtLogging()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

// Takes the input apart from the front: single bytes for choices, then texts.
class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_position >= m_size; }
    // 0 when the input is used up.
    uint8_t byte() { return empty() ? 0 : m_data[m_position++]; }
    // A text of up to `maxLength` bytes: its length comes from one byte, so that texts of every length
    // appear; the rest of the input when it is shorter.
    std::string text(size_t maxLength = 255)
    {
        const size_t wanted = std::min<size_t>(byte(), maxLength);
        return take(wanted);
    }
    // Everything that is left.
    std::string rest() { return take(m_size - std::min(m_position, m_size)); }

private:
    std::string take(size_t wanted)
    {
        const size_t n = std::min(wanted, m_size - std::min(m_position, m_size));
        std::string out(reinterpret_cast<const char*>(m_data + m_position), n);
        m_position += n;
        return out;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace fuzz

#endif
