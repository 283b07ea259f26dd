/*
 * Parses one command's arguments in a single pass at construction, sorting each word into the
 * flags seen, the option values or the positional words. After that, has, value and number only
 * look up those results. Names are matched whole against the two given sets, so an unknown option
 * is refused at once.
 */
#include "Args.h"

#include <charconv>

namespace kv::cli {

Args::Args(const std::vector<std::string> &args, const std::set<std::string> &flags,
           const std::set<std::string> &options)
{
    // After "--", every later word is positional, even one that begins with '-'.
    bool onlyPositional = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Empty words and a lone "-" are shorter than two characters, so they count as positional.
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            m_positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a;
        std::optional<std::string> inlineValue;
        // Only words starting with "--" split at their first '=': "--seed=5" gives "--seed" and
        // "5", and "--a=b=c" gives "b=c". A word such as "-s=5" is looked up whole.
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            inlineValue = a.substr(eq + 1);
        }
        if (flags.count(name)) {
            if (inlineValue)
                throw UsageError("параметр " + name + " не принимает значения");
            m_flagsSeen.insert(name);
        } else if (options.count(name)) {
            if (inlineValue) {
                // A repeated option keeps its last value, because the map entry is overwritten.
                m_values[name] = *inlineValue;
            } else {
                if (i + 1 >= args.size())
                    throw UsageError("у параметра " + name + " нет значения");
                // The next word is taken as the value even when it begins with '-', and i skips
                // past it.
                m_values[name] = args[++i];
            }
        } else {
            throw UsageError("неизвестный параметр " + a);
        }
    }
}

bool Args::has(const std::string &name) const
{
    return m_flagsSeen.count(name) || m_values.count(name);
}

std::optional<std::string> Args::value(const std::string &name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<long long> Args::number(const std::string &name) const
{
    const auto text = value(name);
    if (!text)
        return std::nullopt;
    long long n = 0;
    const char *end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(text->data(), end, n);
    // from_chars stops at the first non-digit, so "12x" fails on ptr != end. "-3" parses but is
    // refused by n < 0, and a value too large for long long sets ec.
    if (text->empty() || ec != std::errc() || ptr != end || n < 0)
        throw UsageError("значение " + name +
                         " должно быть целым неотрицательным числом: " + *text);
    return n;
}

} // namespace kv::cli
