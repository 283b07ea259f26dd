/*
 * update redraws the line only when the whole percentage changes. clear erases the line and resets
 * m_shown to -1, so the next update draws it again; the destructor calls clear.
 */
#include "Progress.h"

#include <algorithm>

namespace kv::cli {

TerminalProgress::TerminalProgress(std::ostream &err, bool enabled, std::string what)
    : m_err(err), m_enabled(enabled), m_what(std::move(what))
{
}

TerminalProgress::~TerminalProgress()
{
    clear();
}

void TerminalProgress::update(std::uint64_t done, std::uint64_t total)
{
    if (!m_enabled)
        return;
    // A zero total shows 100, and done is capped at total. For example, 45 of 200 gives 4500 / 200
    // = 22.
    const int percent = total == 0 ? 100 : int(std::min(done, total) * 100 / total);
    if (percent == m_shown)
        return;
    m_shown = percent;
    m_err << '\r' << m_what << ": " << percent << " %" << std::flush;
}

void TerminalProgress::clear()
{
    if (!m_enabled || m_shown < 0)
        return;
    m_shown = -1;
    // Carriage return, erase the line.
    m_err << "\r\033[K" << std::flush;
}

} // namespace kv::cli
