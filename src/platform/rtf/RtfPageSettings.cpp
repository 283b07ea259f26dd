/*
 * Carries page setup from a template into saved documents. templatePageSettings cuts the
 * page-setup keyword span out of a template's RTF, and insertPageSettings splices such a span in
 * right after a document's "{\rtf1" header. pageGeometry reads the paper and margin numbers from
 * keywords, and pageSettingsText writes them back. The functions share no state.
 */
#include "RtfPageSettings.h"

#include "platform/text/TextHelpers.h"

namespace kv::rtf {

std::string templatePageSettings(std::string_view rtf)
{
    const std::size_t paper = rtf.find("\\paperw");
    const std::size_t gutter = rtf.find("\\gutter");
    // Only the first of each keyword is found, so a "\gutter" before the first "\paperw" gives
    // nothing even if another "\gutter" follows.
    if (paper == std::string_view::npos || gutter == std::string_view::npos || gutter < paper)
        return {};
    const std::string_view span = rtf.substr(paper, gutter - paper);
    if (span.find_first_of("{}") != std::string_view::npos)
        return {};
    return std::string(span);
}

QByteArray insertPageSettings(const QByteArray &rtf, std::string_view settings)
{
    constexpr qsizetype kHeaderLength = 6;
    // Input under six bytes has no header to insert after and comes back unchanged.
    if (kv::text::trim(settings).empty() || rtf.size() < kHeaderLength)
        return rtf;
    QByteArray out;
    out.reserve(rtf.size() + qsizetype(settings.size()));
    out.append(rtf.left(kHeaderLength));
    out.append(settings.data(), qsizetype(settings.size()));
    out.append(rtf.mid(kHeaderLength));
    return out;
}

PageGeometry pageGeometry(std::string_view settings)
{
    // The value of the first "\<word>N" whose word is not longer (\margl
    // is not \marglsxn).
    const auto value = [&](std::string_view word) -> std::optional<int> {
        // For "\marglsxn567\margl1134" and "\margl", the first hit is followed by 's', so the
        // search moves on and yields 1134.
        for (std::size_t at = settings.find(word); at != std::string_view::npos;
             at = settings.find(word, at + 1)) {
            std::size_t i = at + word.size();
            if (i < settings.size() && settings[i] == '-')
                ++i;
            const std::size_t digits = i;
            long long n = 0;
            // At most nine digits are read, so n stays below 10^9 and fits an int.
            while (i < settings.size() && settings[i] >= '0' && settings[i] <= '9' &&
                   i - digits < 9)
                n = n * 10 + (settings[i++] - '0');
            if (i == digits)
                continue; // a longer word
            // A minus sign or zero ends the search with no value; later occurrences are not tried.
            if (settings[at + word.size()] == '-' || n <= 0)
                return std::nullopt;
            return int(n);
        }
        return std::nullopt;
    };
    PageGeometry g;
    g.paperWidth = value("\\paperw");
    g.paperHeight = value("\\paperh");
    g.marginLeft = value("\\margl");
    g.marginRight = value("\\margr");
    g.marginTop = value("\\margt");
    g.marginBottom = value("\\margb");
    return g;
}

std::string pageSettingsText(const PageGeometry &page)
{
    std::string out;
    // Only 11906 as paperWidth and 1134 as marginLeft give "\paperw11906\margl1134".
    const auto add = [&](const char *word, const std::optional<int> &value) {
        if (value)
            out += std::string(word) + std::to_string(*value);
    };
    add("\\paperw", page.paperWidth);
    add("\\paperh", page.paperHeight);
    add("\\margl", page.marginLeft);
    add("\\margr", page.marginRight);
    add("\\margt", page.marginTop);
    add("\\margb", page.marginBottom);
    return out;
}

} // namespace kv::rtf
