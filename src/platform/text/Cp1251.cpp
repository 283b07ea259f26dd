#include "Cp1251.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kv::text {
namespace {

// Characters of the bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Runs of printable ASCII and Russian letters (А..я at 0xC0..0xFF, U+0410
// ..U+044F; Ё and ё at 0xA8 and 0xB8) make up most of the texts of a base:
// they are written sixteen bytes at a time where the processor has the
// byte shuffle of SSSE3.
#if defined(__x86_64__) || defined(__i386__)
#define KV_PLAIN_RUNS_SSSE3 1

constexpr unsigned char kCapitalYo = 0xA8, kSmallYo = 0xB8;

// For the eight bytes of a half widened to 16-bit lanes and the mask of the
// letters among them: which bytes of the lanes make the UTF-8 text (both of
// a letter's lane, the low one of an ASCII byte's; 0x80 for none), and how
// many they are.
struct RunPatterns
{
    std::uint8_t keep[256][16];
    std::uint8_t length[256];
};

constexpr RunPatterns kRunPatterns = [] {
    RunPatterns p{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned n = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            p.keep[mask][n++] = static_cast<std::uint8_t>(2 * lane);
            if (mask & (1u << lane))
                p.keep[mask][n++] = static_cast<std::uint8_t>(2 * lane + 1);
        }
        p.length[mask] = static_cast<std::uint8_t>(n);
        while (n < 16)
            p.keep[mask][n++] = 0x80;
    }
    return p;
}();

// Writes eight characters whose first bytes are the 16-bit lanes' low
// bytes of `lanes` and whose second bytes (letters only, marked in
// `letters`) are the high ones. Stores 16 bytes at `out`.
__attribute__((target("ssse3"))) inline char *writeHalf(char *out, __m128i lanes, unsigned letters)
{
    const __m128i keep =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(kRunPatterns.keep[letters]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(lanes, keep));
    return out + kRunPatterns.length[letters];
}

// Writes the leading blocks of sixteen bytes of `in` that hold only
// printable ASCII other than `unplain` and letters. Returns how many bytes
// it took and how many more, up to the first other byte, go one by one.
// `out` needs room for 3 * in.size() + 4 bytes (it stores 16 at a time).
__attribute__((target("ssse3"))) std::pair<std::size_t, std::size_t>
writePlainRuns(char *&out, std::string_view in, char unplain)
{
    const __m128i zero = _mm_setzero_si128();
    std::size_t done = 0;
    for (; done + 16 <= in.size(); done += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in.data() + done));
        // As signed bytes: printable ASCII is 0x20..0x7E, А..я -64..-1.
        const __m128i printable =
            _mm_andnot_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(unplain)),
                             _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(0x1F)),
                                           _mm_cmplt_epi8(b, _mm_set1_epi8(0x7F))));
        const __m128i yo = _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(char(kCapitalYo))),
                                        _mm_cmpeq_epi8(b, _mm_set1_epi8(char(kSmallYo))));
        const __m128i alphabet =
            _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(char(0xBF))), _mm_cmplt_epi8(b, zero));
        const __m128i letter = _mm_or_si128(alphabet, yo);
        const auto plain =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(printable, letter)));
        if (plain != 0xFFFF)
            return {done, static_cast<std::size_t>(std::countr_one(plain)) + 1};
        // А..п (0xC0..0xEF) are D0 90..D0 BF, р..я (0xF0..0xFF) D1 80..D1 8F,
        // Ё D0 81 and ё D1 91: the first byte D0, one more from р on and for
        // ё; the second the byte less 0x30, 0x40 more from р on, 0x27 for
        // Ё and ё.
        const __m128i upper = _mm_cmpgt_epi8(b, _mm_set1_epi8(char(0xEF)));
        const __m128i one = _mm_set1_epi8(1);
        const __m128i step = _mm_or_si128(_mm_and_si128(upper, one),
                                          _mm_cmpeq_epi8(b, _mm_set1_epi8(char(kSmallYo))));
        const __m128i first =
            _mm_or_si128(_mm_and_si128(letter, _mm_add_epi8(_mm_set1_epi8(char(0xD0)),
                                                            _mm_and_si128(step, one))),
                         _mm_andnot_si128(letter, b));
        const __m128i less = _mm_or_si128(
            _mm_and_si128(yo, _mm_set1_epi8(0x27)),
            _mm_andnot_si128(
                yo, _mm_add_epi8(_mm_set1_epi8(0x30), _mm_and_si128(upper, _mm_set1_epi8(0x40)))));
        const __m128i second = _mm_sub_epi8(b, less);
        const auto letters = static_cast<unsigned>(_mm_movemask_epi8(letter));
        out = writeHalf(out, _mm_unpacklo_epi8(first, second), letters & 0xFF);
        out = writeHalf(out, _mm_unpackhi_epi8(first, second), letters >> 8);
    }
    return {done, 0};
}

bool haveSsse3()
{
    // Also right when asked before the program's constructors have run.
    static const bool have = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return have;
}
#endif

} // namespace

char16_t cp1251ToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80];
}

bool unicodeToCp1251(char16_t ch, unsigned char &byte)
{
    if (ch < 0x80) {
        byte = static_cast<unsigned char>(ch);
        return true;
    }
    if (ch >= 0x0410 && ch <= 0x044F) { // А..я, the common case
        byte = static_cast<unsigned char>(ch - 0x0410 + 0xC0);
        return true;
    }
    for (int i = 0; i < 0x40; ++i) {
        if (kHighHalf[i] == ch) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    }
    return false;
}

QString fromCp1251(std::string_view bytes)
{
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar *dst = out.data();
    for (unsigned char b : bytes)
        *dst++ = QChar(cp1251ToUnicode(b));
    return out;
}

namespace {

// A byte's own UTF-8 text, packed as Utf8Writer keeps it.
constexpr int kLengthShift = 56;
std::uint64_t ownUtf8(unsigned char byte)
{
    const std::uint64_t c = cp1251ToUnicode(byte);
    if (c < 0x80)
        return c | std::uint64_t(1) << kLengthShift;
    if (c < 0x800)
        return (0xC0 | (c >> 6)) | (0x80 | (c & 0x3F)) << 8 | std::uint64_t(2) << kLengthShift;
    return (0xE0 | (c >> 12)) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 |
           std::uint64_t(3) << kLengthShift;
}

} // namespace

Utf8Writer::Utf8Writer()
{
    for (unsigned b = 0; b < 256; ++b)
        m_utf8[b] = ownUtf8(static_cast<unsigned char>(b));
    findPlainRuns();
}

void Utf8Writer::findPlainRuns()
{
#ifdef KV_PLAIN_RUNS_SSSE3
    const auto own = [](unsigned b) { return ownUtf8(static_cast<unsigned char>(b)); };
    m_plainRuns = m_utf8[kCapitalYo] == own(kCapitalYo) && m_utf8[kSmallYo] == own(kSmallYo);
    m_unplain = 0;
    for (unsigned b = 0xC0; b <= 0xFF; ++b)
        m_plainRuns = m_plainRuns && m_utf8[b] == own(b);
    for (unsigned b = 0x20; b < 0x7F; ++b) {
        if (m_utf8[b] == own(b))
            continue;
        if (m_unplain != 0)
            m_plainRuns = false;
        m_unplain = static_cast<char>(b);
    }
#else
    m_plainRuns = false;
#endif
}

void Utf8Writer::replace(char byte, std::string_view replacement)
{
    const std::size_t length = std::min(replacement.size(), kMaxText);
    std::uint64_t word = std::uint64_t(length) << kLengthShift;
    for (std::size_t i = 0; i < length; ++i)
        word |= std::uint64_t(static_cast<unsigned char>(replacement[i])) << (8 * i);
    m_utf8[static_cast<unsigned char>(byte)] = word;
    findPlainRuns();
}

void Utf8Writer::escapeControls(std::string_view keep)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned b = 0; b < 256; ++b) {
        const char16_t c = cp1251ToUnicode(static_cast<unsigned char>(b));
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        if (!control || keep.find(static_cast<char>(b)) != std::string_view::npos)
            continue;
        const char text[] = {'\\', 'x', kHex[b >> 4], kHex[b & 15]};
        replace(static_cast<char>(b), std::string_view(text, sizeof text));
    }
}

void Utf8Writer::append(std::string &out, std::string_view bytes) const
{
    const std::size_t start = out.size();
    out.resize(start + kMaxText * bytes.size() + kSpare);
    out.resize(std::size_t(write(out.data() + start, bytes) - out.data()));
}

char *Utf8Writer::write(char *out, std::string_view bytes) const
{
    // Each byte's word is stored whole (its text, then bytes that the next
    // character overwrites or that lie past the end) and the pointer moves
    // on by the length of its text.
    const auto writeBytes = [&](std::string_view part) {
        for (unsigned char b : part) {
            const std::uint64_t word = m_utf8[b];
            std::uint64_t stored = word;
            if constexpr (std::endian::native == std::endian::big)
                stored = __builtin_bswap64(stored);
            std::memcpy(out, &stored, sizeof stored);
            out += word >> kLengthShift;
        }
    };
#ifdef KV_PLAIN_RUNS_SSSE3
    if (m_plainRuns && haveSsse3()) {
        // Runs a block at a time, any other byte (and those before it in
        // its block) one by one.
        while (bytes.size() >= 16) {
            const auto [done, single] = writePlainRuns(out, bytes, m_unplain);
            bytes.remove_prefix(done);
            const std::size_t other = single ? single : bytes.size();
            writeBytes(bytes.substr(0, other));
            bytes.remove_prefix(other);
        }
    }
#endif
    writeBytes(bytes);
    return out;
}

QString escapeControls(const QString &text, QStringView keep)
{
    const auto escaped = [&](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 || (u >= 0x7F && u < 0xA0)) && !keep.contains(c);
    };
    if (std::none_of(text.begin(), text.end(), escaped))
        return text;
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (escaped(c)) {
            const unsigned u = c.unicode();
            out += QLatin1String("\\x");
            out += QLatin1Char(kHex[u >> 4]);
            out += QLatin1Char(kHex[u & 15]);
        } else {
            out += c;
        }
    }
    return out;
}

void appendCp1251AsUtf8(std::string &out, std::string_view bytes)
{
    static const Utf8Writer writer;
    writer.append(out, bytes);
}

std::string cp1251ToUtf8(std::string_view bytes)
{
    std::string out;
    appendCp1251AsUtf8(out, bytes);
    return out;
}

std::string toCp1251(const QString &text, QString *unconvertible)
{
    std::string out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        unsigned char byte = 0;
        if (unicodeToCp1251(ch.unicode(), byte)) {
            out.push_back(char(byte));
            continue;
        }
        // A surrogate pair is one character and becomes one '?'.
        QString bad(ch);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            bad.append(text.at(++i));
        if (unconvertible && !unconvertible->contains(bad))
            unconvertible->append(bad);
        out.push_back('?');
    }
    return out;
}

QString unconvertibleCharacters(const QString &text)
{
    QString bad;
    toCp1251(text, &bad);
    return bad;
}

} // namespace kv::text
